// The records of the sweeps, full_sweep's and protocol_sweep's: the one
// reader and writer of both kinds (docs/sweeps.md, "Records").
//
//   # full_sweep record: n<TAB>model_n<TAB>mode<TAB>stride<TAB>cases<TAB>mismatches<TAB>finished
//   # run started <UTC>, <T> threads, <U> units[, shard K/N];
//     s_ldexpf.o sha256 <hex> code <hex>; <obj> sha256 <hex>; ...;
//     <compiler>; target <triple>                               (one line)
//   <unit line>                                                 (tabs)
//   # run ended <UTC>: <U> units, <C> cases, <M> mismatches, <S> s
//
// A protocol_sweep record has its own first line and unit lines of sweep,
// held value, stride, cases, mismatches and finish time.  The first line
// says which kind a record is; every other line is a run line, a unit
// line, a run-ended line, a note ("# note: " and free text, written by
// hand), or the mark a resume leaves after a line an earlier run left
// unfinished.  Anything else, a field that does not parse whole, a unit
// line before any run line or a line ended by "\r\n", makes the record
// malformed, named by its file and line: a reader refuses what it cannot
// parse rather than guess.  A unit is credited to the run line it follows.
// A last line without its newline is unfinished: named, never counted.
// A record that holds nothing but the start of its first line (no
// newline), the part of its header a run wrote before it stopped, holds no
// unit: every reader names it as cut within its first line, none passes
// it, and a resume by its own tool starts it afresh.  The start of the
// other kind's first line, or of anything else, is not a record.
//
// Runs ran against the same bytes when they name the same code identity
// (the module without its identification and debug sections,
// kit/record/code_identity.py) and the same platform objects.
#ifndef LDEXPF_KIT_RECORD_H
#define LDEXPF_KIT_RECORD_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace record {

enum class Kind { full, protocol };
const char* name(Kind k);    // "full_sweep", "protocol_sweep"
std::string header(Kind k);  // the first line, without its newline

// The bytes a run ran against, as its run line names them.
struct Identity {
  std::string module;                 // "s_ldexpf.o sha256 <hex> code <hex>"
  std::string module_code;            // its code identity
  std::vector<std::string> platform;  // "<name> sha256 <hex>" entries

  // The same code: the module's code identity and the platform objects;
  // the module file's whole sha256 is not compared.
  bool operator==(const Identity& other) const {
    return module_code == other.module_code && platform == other.platform;
  }
  std::string text() const;  // the entries joined with "; "
};

// The identity this program writes: the objects it is linked with.
Identity this_program();

// What follows the run's description on the run lines this program
// writes: the module's sha256 and code identity, the platform's objects,
// the compiler and the target.  Each tool links its own definition, in the
// source object_identity() generates for it (cmake/SweepTools.cmake), so
// that this reader and writer is compiled once for every tool.
extern const char* const identity_text;

struct UnitLine {
  std::vector<std::string> fields;  // the columns before cases
  std::uint64_t stride = 0, cases = 0, mismatches = 0;
  std::string finished;
  std::size_t run = 0;   // index into Reading::runs
  std::size_t line = 0;  // 1-based line number in the file
  std::string key() const;  // the columns before cases, joined by tabs
};

// Whether a unit of this kind and stride can have this many cases: a whole
// number of blocks of 2^16, every stride-th block (one more or one less as
// the unit's place falls; all 2^32 at stride 1), and for the protocol sweep
// the blocks it always keeps besides.  A line that fails this is a failed
// unit, whatever its mismatches.
constexpr std::uint64_t protocol_kept_blocks = 10;
bool possible_cases(Kind kind, std::uint64_t stride, std::uint64_t cases);

struct Problem {
  std::size_t line;  // 0: the file as a whole
  std::string what;
};

struct Reading {
  std::string path;
  Kind kind = Kind::full;
  bool fresh = false;  // no such file, or an empty one
  // Nothing but the start of this kind's first line, without its newline.
  bool first_line_cut = false;
  std::vector<Problem> problems;  // the record cannot be trusted if any
  std::size_t unfinished = 0;     // line number of an unfinished last line
  std::vector<std::size_t> cut;   // lines a resume marked as cut short
  std::vector<Identity> runs;
  std::vector<UnitLine> units;
  std::uint64_t size = 0;  // bytes read

  bool sound() const { return problems.empty(); }
  // "<path>:<line>: <what>" for a problem.
  std::string describe(const Problem& p) const;
};

// Reads the record at `path`, expected to be of kind `kind`.  A missing
// file is a problem unless `missing_is_fresh`.
Reading read(const std::string& path, Kind kind, bool missing_is_fresh = false);

// How each unit came out under one identity, its worst line standing: a
// unit with any line of mismatches, or of a count of cases other than
// `expected` gives (a count no unit of its stride can have when the unit is
// not in `expected`), failed.
struct Outcome {
  bool passed = true;
  const UnitLine* worst = nullptr;  // the first failed line, or the first
  std::size_t lines = 0;
};
std::map<std::string, Outcome> outcomes(
    const Reading& r, const Identity& id,
    const std::map<std::string, std::uint64_t>& expected);

// Appending to a record: each line with one write(2), then fdatasync.
// Every call returns false on failure, with error() naming the file and
// the system's reason, and leaves the file as it was before the call.
class Writer {
 public:
  Writer() = default;
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;
  ~Writer();

  // Opens the record for a run of kind `kind`, creating it, and reads it:
  // `reading` is what it holds.  Refuses (false) a path that is not a
  // regular file and a record that is not sound or of the other kind.  A
  // record cut within its first line is taken as fresh: run_started
  // writes it anew.
  bool open(const std::string& path, Kind kind, Reading& reading);
  // Writes the first line to a fresh record (in place of the part of it a
  // record cut within its first line holds), the mark after a line left
  // unfinished, then the run line; `what` is "<T> threads, <U> units...".
  bool run_started(const std::string& what);
  // A unit line: `fields` are its columns before cases, stride last.
  bool unit(const std::vector<std::string>& fields, std::uint64_t cases,
            std::uint64_t mismatches);
  bool run_ended(std::size_t units, std::uint64_t cases,
                 std::uint64_t mismatches, double seconds);
  bool close();
  const std::string& error() const { return error_; }
  bool is_open() const { return fd_ >= 0; }

 private:
  bool write_line(const std::string& line);
  bool fail(const std::string& what, int error_number);

  int fd_ = -1;
  std::string path_, error_;
  Kind kind_ = Kind::full;
  bool fresh_ = false, restart_ = false;
  std::size_t unfinished_ = 0;
};

std::string utc_now();
// What is wrong with a tool's record options, "" when nothing is: records
// named on the command line are for --check, which needs one and, reading
// records, writes no --record.
std::string record_options_fault(bool check,
                                 const std::vector<std::string>& to_check,
                                 const std::string& record);
// The decimal text of a field, and a field parsed whole: the text must be
// exactly what the writer writes for the value.
bool parse_u64(const std::string& text, std::uint64_t& out);
bool parse_i32(const std::string& text, std::int32_t& out);

}  // namespace record

#endif
