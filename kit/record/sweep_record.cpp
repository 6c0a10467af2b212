// Reading and writing full-sweep records (sweep_record.h).

#include "sweep_record.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>

#include "object_identity.h"

namespace record {
namespace {

// Shared by write_run_started and the readers, which match it at the very start of a line. If the
// two differed, run lines would be skipped as comments and their units credited to an earlier run.
const char* const run_started = "# run started ";

// What follows the run's description on its run line: the objects, then
// the compiler and target, which describe the bytes but are not them.
const char* const identity_text =
    "s_ldexpf.o sha256 " LDEXPF_MODULE_SHA256 " code " LDEXPF_MODULE_CODE
    ";" LDEXPF_PLATFORM_SHA256 "; " LDEXPF_COMPILER "; target " LDEXPF_TARGET;

bool is_hash(const std::string& text) {
  return text.size() == 64 &&
         text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// Carriage return is in the set, so a record with CRLF line ends parses the same. Text that is all
// blanks gives "".
std::string trim(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// "<name> sha256 <64 hex digits>", nothing more.
bool is_object_entry(const std::string& piece) {
  const std::string tag = " sha256 ";
  const std::size_t at = piece.find(tag);
  if (at == std::string::npos || at == 0) return false;
  if (piece.find(' ') != at) return false;  // the name is one word
  return is_hash(piece.substr(at + tag.size()));
}

// "<name> sha256 <64 hex digits> code <64 hex digits>": the code identity,
// or "" for a piece of another form.
std::string module_code_of(const std::string& piece) {
  const std::string tag = " code ";
  // Splits at the last " code ", and what stands before it must itself be a whole object entry:
  // "a.o sha256 H code C" gives "a.o sha256 H" and C.
  const std::size_t at = piece.rfind(tag);
  if (at == std::string::npos || !is_object_entry(piece.substr(0, at)))
    return "";
  const std::string code = piece.substr(at + tag.size());
  return is_hash(code) ? code : "";
}

// A decimal field that must be all of the text: a short or garbled line is
// malformed, never read as zero.
template <typename Int>
bool parse_field(const std::string& text, Int& out) {
  if (text.empty()) return false;
  char* end;
  // strtoll reports overflow only through errno and never clears it, so an old value would reject
  // a good number.
  errno = 0;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  // The cast back catches values too wide for Int: 4294967296 read into a 32-bit field becomes 0,
  // which differs from v, so the field is refused.
  if (*end != '\0' || errno != 0 || static_cast<Int>(v) != v) return false;
  out = static_cast<Int>(v);
  return true;
}

// The identity named by "<module entry>; <entry>; ...": the first entry
// that names an object is the module's.
Identity parse_entries(const std::string& text) {
  Identity id;
  bool first = true;
  for (const std::string& untrimmed : split(text, ';')) {
    const std::string piece = trim(untrimmed);
    const std::string code = module_code_of(piece);
    // Drops the pieces that name no object, such as the compiler and the target, so they take no
    // part in comparing identities.
    if (!is_object_entry(piece) && code.empty()) continue;
    if (first) {
      id.module = piece;
      // Empty when the first entry has a file hash but no code hash; the run then counts as not
      // known().
      id.module_code = code;
      first = false;
    } else {
      // Kept in the order written, and operator== compares in that order: the same objects listed
      // differently are another identity.
      id.platform.push_back(piece);
    }
  }
  return id;
}

bool parse_unit(const std::string& line, UnitLine& u) {
  // Trimming also takes trailing tabs, so a line cut just before its time has six fields, not
  // seven, and is refused.
  const std::vector<std::string> f = split(trim(line), '\t');
  if (f.size() != 7 || f[2].empty() || f[6].empty()) return false;
  std::int64_t stride, cases, mismatches;
  // A failure here may leave u partly filled; the caller must discard it.
  if (!parse_field(f[0], u.n) || !parse_field(f[1], u.model_n) ||
      !parse_field(f[3], stride) || !parse_field(f[4], cases) ||
      !parse_field(f[5], mismatches) || stride < 1 || cases < 0 ||
      mismatches < 0)
    return false;
  u.mode = f[2];
  u.stride = static_cast<std::uint64_t>(stride);
  u.cases = static_cast<std::uint64_t>(cases);
  u.mismatches = static_cast<std::uint64_t>(mismatches);
  u.finished = f[6];
  return true;
}

}  // namespace

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> pieces;
  std::istringstream in(text);
  // "a;;b" gives three pieces, "a;" gives one and empty text gives none.
  for (std::string piece; std::getline(in, piece, separator);)
    pieces.push_back(piece);
  return pieces;
}

std::string Identity::text() const {
  if (module.empty()) return "no run line (unidentified bytes)";
  std::string joined = module;
  if (!known()) joined += " (no code identity: unidentified code)";
  for (const std::string& o : platform) joined += "; " + o;
  return joined;
}

// Goes through the same parser as a run line read from a file, so the two compare like for like.
Identity this_program() { return parse_entries(identity_text); }

// Also the first four columns of a unit's line, as write_unit prints them.
std::string key(std::int32_t n, std::int32_t model_n, const std::string& mode,
                std::uint64_t stride) {
  return std::to_string(n) + "\t" + std::to_string(model_n) + "\t" + mode +
         "\t" + std::to_string(stride);
}

Identity parse_identity(const std::string& run_line) {
  // Before the first ';' is the run's description (time, threads, units).
  const std::size_t end = run_line.find(';');
  if (run_line.rfind(run_started, 0) != 0 || end == std::string::npos)
    return {};
  return parse_entries(run_line.substr(end + 1));
}

Record read(const std::string& path) {
  Record r;
  r.path = path;
  std::ifstream in(path);
  if (!in) return r;
  r.readable = true;
  std::string line;
  for (std::size_t number = 1; std::getline(in, line); ++number) {
    // Must come before the test for '#', which would skip a run line as a comment.
    if (line.rfind(run_started, 0) == 0) {
      // Pushed even when the line names no object, so the units below it are not credited to the
      // run before.
      r.runs.push_back(parse_identity(line));
      continue;
    }
    if (trim(line).empty() || line[0] == '#') continue;
    UnitLine u;
    if (parse_unit(line, u)) {
      // runs starts with its placeholder, so this never wraps below zero; units ahead of any run
      // line get index 0.
      u.run = r.runs.size() - 1;
      u.line = number;
      r.units.push_back(u);
    } else {
      r.malformed.push_back(number);
    }
  }
  return r;
}

void write_run_started(std::FILE* f, const std::string& what) {
  std::fprintf(f, "%s%s, %s; %s\n", run_started, utc_now().c_str(),
               what.c_str(), identity_text);
  std::fflush(f);
}

void write_unit(std::FILE* f, const UnitLine& u) {
  // The key's four columns, two counts and the time make the seven fields parse_unit requires. The
  // time is taken now; u.finished is not used.
  std::fprintf(f, "%s\t%llu\t%llu\t%s\n", key(u).c_str(),
               static_cast<unsigned long long>(u.cases),
               static_cast<unsigned long long>(u.mismatches),
               utc_now().c_str());
  std::fflush(f);
}

void write_run_ended(std::FILE* f, std::size_t units, std::uint64_t cases,
                     std::uint64_t mismatches, double seconds) {
  std::fprintf(f, "# run ended %s: %zu units, %llu cases, %llu mismatches, "
               "%.1f s\n", utc_now().c_str(), units,
               static_cast<unsigned long long>(cases),
               static_cast<unsigned long long>(mismatches), seconds);
  std::fflush(f);
}

std::string utc_now() {
  const std::time_t t = std::time(nullptr);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", std::gmtime(&t));
  return text;
}

}  // namespace record
