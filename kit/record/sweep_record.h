// The record of a full sweep: a text file of runs, each opened by a line
// naming the bytes it ran against, followed by one line per finished unit.
//
//   # run started <UTC>, <T> threads, <U> units;
//     s_ldexpf.o sha256 <hex> code <hex>; <obj> sha256 <hex>; ...;
//     <compiler>; target <triple>                          (one line)
//   <n> <model_n> <mode> <stride> <cases> <mismatches> <UTC>   (tabs)
//   # run ended <UTC>: <totals>
//
// The first entry of a run line is the routine's object module: the sha256
// of its file and its code identity, the sha256 of the module without its
// identification sections (.ident, .comment; kit/record/code_identity.py).  The
// other "<name> sha256 <hex>" entries are the platform layer's objects.
// Runs ran against the same bytes when they name the same code identity
// and the same platform objects: a module that differs only in its
// identification line or its compiler's banner is the same code.  Every
// other line that starts with '#' is a comment.  Reading and writing live
// here so that every tool that keeps such a record writes and reads the
// same thing.
#ifndef LDEXPF_TOOLS_SWEEP_RECORD_H
#define LDEXPF_TOOLS_SWEEP_RECORD_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace record {

// The bytes a run ran against, as its run line names them.
struct Identity {
  std::string module;                 // the module's entry, as written
  std::string module_code;            // its code identity (64 hex digits)
  std::vector<std::string> platform;  // "<name> sha256 <hex>" entries

  // The same code: the module's code identity and the platform objects.
  // The module's whole sha256 is not compared.
  bool operator==(const Identity& other) const {
    return module_code == other.module_code && platform == other.platform;
  }
  // Units under a run line that names no code identity (none at all, or
  // a module entry without one) are of unknown code.
  bool known() const { return !module_code.empty(); }
  // The entries joined with "; ", as in a run line; or words saying that
  // units came before any run line, or under one without a code identity.
  std::string text() const;
};

// The identity this program writes: the objects it is linked with.
Identity this_program();

// A unit's place in a record: what was run, how it came out, and where.
struct UnitLine {
  std::int32_t n = 0, model_n = 0;
  std::string mode;
  std::uint64_t stride = 0, cases = 0, mismatches = 0;
  std::string finished;
  std::size_t run = 0;   // index into Record::runs
  std::size_t line = 0;  // 1-based line number in the file
};

struct Record {
  std::string path;
  bool readable = false;
  // runs[0] stands for units before any run line (no identity).
  std::vector<Identity> runs{Identity{}};
  std::vector<UnitLine> units;
  std::vector<std::size_t> malformed;  // line numbers that parse as nothing
};

// What identifies a unit across records, whichever run holds it.
std::string key(std::int32_t n, std::int32_t model_n, const std::string& mode,
                std::uint64_t stride);
inline std::string key(const UnitLine& u) {
  return key(u.n, u.model_n, u.mode, u.stride);
}

Record read(const std::string& path);

// The identity named by a run line: its module and platform entries.
Identity parse_identity(const std::string& run_line);

// Appending to a record, each line flushed as a whole so that a run killed
// at any point leaves only whole lines behind.  `what` describes the run
// ("14 threads, 2288 units", say).
void write_run_started(std::FILE* f, const std::string& what);
void write_unit(std::FILE* f, const UnitLine& u);
// The run's totals: units, cases, mismatches and wall time.
void write_run_ended(std::FILE* f, std::size_t units, std::uint64_t cases,
                     std::uint64_t mismatches, double seconds);

std::string utc_now();

// The fields of a line between the separators, an empty one where two
// separators meet (none after a last separator).
std::vector<std::string> split(const std::string& text, char separator);

}  // namespace record

#endif
