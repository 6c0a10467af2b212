// Reading and writing the sweeps' records (record.h).  The Python reader
// (kit/record/records.py) reads by the same rules; the table of record
// cases in tests/fixtures/records holds both to the same verdicts.

#include "record.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace record {
namespace {

// Both sides work from these constants: Writer puts them into the file and parse picks a line's
// kind by them. A changed text would turn lines of records already on disk into problems.
const std::string started_prefix = "# run started ";
const std::string ended_prefix = "# run ended ";
const std::string note = "# note: ";
const std::string cut_mark =
    "# cut short: the line above was left unfinished by a run that "
    "stopped; it counts for nothing";

// Sweeps are counted in blocks of 2^16 patterns, so the 2^32 patterns of an input make 65536
// blocks; possible_cases does its sums in these.
constexpr std::uint64_t block = 1u << 16;
constexpr std::uint64_t patterns = std::uint64_t{1} << 32;

// Empty pieces are kept, so k separators give k + 1 pieces: "a\n" split at a newline gives "a" and
// "". parse tells a finished last line from an unfinished one by that, and parse_unit counts
// columns by it.
std::vector<std::string> split(const std::string& text,
                               const std::string& separator) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  for (std::size_t at; (at = text.find(separator, start)) != std::string::npos;
       start = at + separator.size())
    pieces.push_back(text.substr(start, at - start));
  pieces.push_back(text.substr(start));
  return pieces;
}

// A text shorter than the prefix compares unequal, so no length check is needed first.
bool starts(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// Lower case only: a hash has one spelling, and entries can then be compared as text.
bool is_hash(const std::string& text) {
  return text.size() == 64 &&
         text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// Space, tab and semicolon separate the parts of run and unit lines, so a word that held one would
// not split back into the same parts.
bool is_word(const std::string& text) {
  return !text.empty() && text.find_first_of(" \t;") == std::string::npos;
}

// Reads text[at] up to text[at + count - 1] without looking at the length, so the caller has to
// know the text is long enough. The range is inclusive at both ends.
bool digits(const std::string& text, std::size_t at, std::size_t count,
            int least, int most) {
  int v = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + (text[i] - '0');
  }
  return v >= least && v <= most;
}

// "YYYY-MM-DDTHH:MM:SSZ", as utc_now writes it.
bool is_time(const std::string& t) {
  // The length test must stay first: the indexing and the digits calls after it rely on the 20
  // characters. Second 60 is let through for a leap second.
  return t.size() == 20 && t[4] == '-' && t[7] == '-' && t[10] == 'T' &&
         t[13] == ':' && t[16] == ':' && t[19] == 'Z' &&
         digits(t, 0, 4, 0, 9999) && digits(t, 5, 2, 1, 12) &&
         digits(t, 8, 2, 1, 31) && digits(t, 11, 2, 0, 23) &&
         digits(t, 14, 2, 0, 59) && digits(t, 17, 2, 0, 60);
}

// "<N> <word>" with N whole and at least `least`.
bool count_of(const std::string& text, const std::string& word,
              std::uint64_t least) {
  const std::string tail = " " + word;
  std::uint64_t v;
  // The text must be longer than the tail, so that at least one character is left for the number:
  // "8 threads" leaves "8". v is compared only after parse_u64 has set it.
  return text.size() > tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0 &&
         parse_u64(text.substr(0, text.size() - tail.size()), v) && v >= least;
}

// "<T> threads, <U> units[, shard K/N]" after the time.
bool parse_description(const std::string& text, std::string& why) {
  // Three pieces are the time, the threads and the units; a fourth can only be the shard.
  const std::vector<std::string> p = split(text, ", ");
  if (p.size() < 3 || p.size() > 4 || !is_time(p[0])) {
    why = "not '<UTC>, <T> threads, <U> units'";
    return false;
  }
  if (!count_of(p[1], "threads", 1) || !count_of(p[2], "units", 0)) {
    why = "not '<T> threads, <U> units' after its time";
    return false;
  }
  if (p.size() == 4) {
    // Once the "shard " prefix has matched, the slash lies at index 6 or later, so slash - 6
    // cannot wrap around. "shard 2/4" gives k = 2 and n = 4; K counts from 1 up to and including
    // N.
    const std::size_t slash = p[3].find('/');
    std::uint64_t k, n;
    if (!starts(p[3], "shard ") || slash == std::string::npos ||
        !parse_u64(p[3].substr(6, slash - 6), k) ||
        !parse_u64(p[3].substr(slash + 1), n) || k < 1 || k > n) {
      why = "its shard is not 'shard K/N'";
      return false;
    }
  }
  return true;
}

// A run line: its description, the module's entry, the platform's, the
// compiler and the target.
bool parse_run(const std::string& line, Identity& id, std::string& why) {
  // The pieces are the description, the module, any number of platform entries, the compiler and
  // the target. The first two are found from the front and the last two from the back, so four is
  // the least.
  const std::vector<std::string> p =
      split(line.substr(started_prefix.size()), "; ");
  if (p.size() < 4) {
    why = "it names no module, compiler and target";
    return false;
  }
  if (!parse_description(p[0], why)) return false;
  const std::vector<std::string> m = split(p[1], " ");
  if (m.size() != 5 || m[0] != "s_ldexpf.o" || m[1] != "sha256" ||
      !is_hash(m[2]) || m[3] != "code" || !is_hash(m[4])) {
    why = "its module is not 's_ldexpf.o sha256 <64 hex digits> code <64 "
          "hex digits>'";
    return false;
  }
  // From here on id is being filled, and a later failure leaves it in part; it is meant to be used
  // only when the result is true.
  id = Identity{};
  id.module = p[1];
  id.module_code = m[4];
  // Stops short of the last two pieces: of six, 2 and 3 are platform entries, 4 the compiler and 5
  // the target. Of four, none is a platform entry.
  for (std::size_t i = 2; i + 2 < p.size(); ++i) {
    const std::vector<std::string> o = split(p[i], " ");
    if (o.size() != 3 || !is_word(o[0]) || o[1] != "sha256" || !is_hash(o[2])) {
      why = "its entry '" + p[i] + "' is not '<object> sha256 <64 hex digits>'";
      return false;
    }
    id.platform.push_back(p[i]);
  }
  const std::string& compiler = p[p.size() - 2];
  const std::string& target = p.back();
  // The compiler is free text and may hold spaces inside, but one at either end means that the
  // separators around it were not exactly "; ".
  if (compiler.empty() || compiler.front() == ' ' || compiler.back() == ' ') {
    why = "it names no compiler";
    return false;
  }
  if (!starts(target, "target ") || !is_word(target.substr(7))) {
    why = "it does not end in 'target <triple>'";
    return false;
  }
  return true;
}

// "# run ended <UTC>: <U> units, <C> cases, <M> mismatches, <S> s".
bool parse_run_ended(const std::string& line) {
  const std::string rest = line.substr(ended_prefix.size());
  // 22 is the 20 characters of the time and the ": " after it; the length is checked before either
  // is cut out.
  if (rest.size() < 22 || !is_time(rest.substr(0, 20)) ||
      rest.compare(20, 2, ": ") != 0)
    return false;
  const std::vector<std::string> p = split(rest.substr(22), ", ");
  if (p.size() != 4 || !count_of(p[0], "units", 0) ||
      !count_of(p[1], "cases", 0) || !count_of(p[2], "mismatches", 0))
    return false;
  const std::string& s = p[3];
  const std::size_t dot = s.find('.');
  std::uint64_t whole;
  // Exactly one decimal, as run_ended prints it. "12.3 s" has its dot at 2 and 6 characters, and 2
  // + 4 = 6; the shortest that passes is "0.0 s". The length tests come before s[dot + 1] is read.
  return s.size() >= 5 && dot != std::string::npos && dot + 4 == s.size() &&
         s.compare(dot + 2, 2, " s") == 0 && s[dot + 1] >= '0' &&
         s[dot + 1] <= '9' && parse_u64(s.substr(0, dot), whole);
}

const char* const modes[] = {"nearest", "upward", "downward", "towardzero"};

// The columns before cases, for each kind.
bool parse_key(Kind kind, const std::vector<std::string>& f,
               std::string& why) {
  // Here n only receives the parsed value; the key keeps the text. parse_unit has already checked
  // the number of columns, which the fixed indexes below depend on.
  std::int32_t n;
  if (kind == Kind::full) {
    if (!parse_i32(f[0], n) || !parse_i32(f[1], n)) {
      why = "its n or model_n is not a whole int";
      return false;
    }
    for (const char* m : modes)
      if (f[2] == m) return true;
    why = "its mode '" + f[2] + "' is none of nearest, upward, downward, "
          "towardzero";
    return false;
  }
  if (f[0] == "x") {
    if (parse_i32(f[1], n)) return true;
    why = "its held n is not a whole int";
    return false;
  }
  if (f[0] == "n" || f[0] == "r") {
    // The search starts at 2, past the "0x", whose x is no hex digit.
    if (f[1].size() == 10 && starts(f[1], "0x") &&
        f[1].find_first_not_of("0123456789abcdef", 2) == std::string::npos)
      return true;
    why = "its held x is not 0x and 8 hex digits";
    return false;
  }
  why = "its sweep '" + f[0] + "' is none of x, n, r";
  return false;
}

bool parse_unit(Kind kind, const std::string& line, UnitLine& u,
                std::string& why) {
  const std::vector<std::string> f = split(line, "\t");
  const std::size_t width = kind == Kind::full ? 7 : 6;
  if (f.size() != width) {
    why = std::to_string(f.size()) + " tab-separated fields, want " +
          std::to_string(width);
    return false;
  }
  if (!parse_key(kind, f, why)) return false;
  // The last four columns are the same for both kinds: stride, cases, mismatches, finish time.
  // What comes before them is the key, so the stride is at 3 in a full record and at 2 in a
  // protocol one.
  const std::size_t at = width - 4;  // stride
  // A stride of 0 has to be refused here, because possible_cases divides by it.
  if (!parse_u64(f[at], u.stride) || u.stride < 1) {
    why = "its stride '" + f[at] + "' is not a whole number of at least 1";
    return false;
  }
  if (!parse_u64(f[at + 1], u.cases) || !parse_u64(f[at + 2], u.mismatches)) {
    why = "its cases or mismatches are not whole numbers";
    return false;
  }
  if (u.mismatches > u.cases) {
    why = "more mismatches than cases";
    return false;
  }
  if (!is_time(f[at + 3])) {
    why = "its finish time '" + f[at + 3] + "' is not YYYY-MM-DDTHH:MM:SSZ";
    return false;
  }
  // The range takes in the stride but none of the counts. The same sweep at two strides therefore
  // has two keys and is judged separately in outcomes.
  u.fields.assign(f.begin(), f.begin() + at + 1);
  u.finished = f[at + 3];
  return true;
}

std::string kind_of_file(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISFIFO(mode)) return "a pipe";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a plain file";
}

// r.kind must be set before the call, since it decides the header and the columns wanted. Faults
// are gathered in r.problems and the reading goes on past a bad line, so that one pass finds them
// all; only a wrong first line ends it.
void parse(Reading& r, const std::string& data) {
  r.size = data.size();
  if (data.empty()) {
    r.fresh = true;
    return;
  }
  std::vector<std::string> lines = split(data, "\n");
  // The piece after the last newline: empty, or a line left unfinished.
  if (lines.back().empty()) {
    lines.pop_back();
  } else {
    r.unfinished = lines.size();
    lines.pop_back();
  }
  const Kind other = r.kind == Kind::full ? Kind::protocol : Kind::full;
  // No newline at all: the start of a first line, which the run that
  // wrote it did not finish.  Its own header's start holds no unit and
  // is no fault; the start of the other kind's header, or of anything
  // else, is not this kind's record.
  const auto starts_header = [&](Kind k) {
    // The whole header without its newline counts as a start too, as its line was not finished
    // either.
    return data.size() <= header(k).size() &&
           header(k).compare(0, data.size(), data) == 0;
  };
  if (lines.empty() && starts_header(r.kind)) {
    r.first_line_cut = true;
    // Set back to 0 because this case is mended in another way: run_started empties the file and
    // writes the header anew, where an unfinished later line is ended and marked.
    r.unfinished = 0;
    return;
  }
  // The emptiness test guards lines[0], here and in the chain below, which asks for lines.empty()
  // before it looks at the first line.
  if (lines.empty() || lines[0] != header(r.kind)) {
    std::string what;
    if (lines.empty() && starts_header(other))
      what = std::string("a ") + name(other) + " record cut within its first "
             "line, not a " + name(r.kind) + " record";
    else if (lines.empty())
      what = "its first line is unfinished: not a record";
    else if (!lines[0].empty() && lines[0].back() == '\r')
      what = "ends in a carriage return (a CRLF line end)";
    else if (lines[0] == header(other))
      what = std::string("a ") + name(other) + " record, not a " +
             name(r.kind) + " record";
    else
      what = std::string("not a ") + name(r.kind) + " record: its first line "
             "is not '" + header(r.kind) + "'";
    r.problems.push_back({1, what});
    return;
  }
  // The run the unit lines are credited to: none before the first run
  // line, and none after a run line that does not parse.
  constexpr std::size_t none = static_cast<std::size_t>(-1);
  // An index into r.runs, which stays good while the vector grows; a pointer would not.
  std::size_t current = none;
  bool current_bad = false, after_cut = false;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    const std::size_t number = i + 1;
    const auto problem = [&](const std::string& what) {
      r.problems.push_back({number, what});
    };
    // A mark is passed over only straight after the line it cuts. This is asked before the look
    // ahead below, so that a mark is not itself taken for a cut line when a second one follows.
    const bool marks = after_cut && line == cut_mark;
    after_cut = false;
    if (marks) continue;
    if (i + 1 < lines.size() && lines[i + 1] == cut_mark) {
      r.cut.push_back(number);
      after_cut = true;
      // The run that this line was to name is unknown, so units below it must not fall to the run
      // before. current_bad keeps them from being reported one by one.
      if (starts(line, started_prefix)) current = none, current_bad = true;
      continue;
    }
    if (!line.empty() && line.back() == '\r') {
      problem("ends in a carriage return (a CRLF line end)");
      continue;
    }
    if (line.find('\0') != std::string::npos) {
      problem("holds a NUL byte");
      continue;
    }
    if (starts(line, started_prefix)) {
      Identity id;
      std::string why;
      if (parse_run(line, id, why)) {
        r.runs.push_back(id);
        current = r.runs.size() - 1;
        current_bad = false;
      } else {
        problem("a run line that does not parse: " + why);
        current = none;
        current_bad = true;
      }
      continue;
    }
    if (starts(line, ended_prefix)) {
      if (!parse_run_ended(line))
        problem("a run-ended line that does not parse");
      continue;
    }
    if (starts(line, note)) continue;
    // Reached by a mark that voids nothing: one right below the header, or one that follows
    // another mark.
    if (line == cut_mark) {
      problem("a cut-short mark after the first line or another mark");
      continue;
    }
    if (starts(line, "#")) {
      problem("a comment of no known kind (# run started, # run ended, "
              "# note:)");
      continue;
    }
    UnitLine u;
    std::string why;
    if (!parse_unit(r.kind, line, u, why)) {
      problem("not a unit line: " + why);
      continue;
    }
    if (current == none) {
      // After a run line that does not parse its problem stands alone.
      if (!current_bad) problem("a unit line before any run line");
      continue;
    }
    // Only units with a known run are kept, so outcomes can index r.runs by u.run without a check.
    u.run = current;
    u.line = number;
    r.units.push_back(u);
  }
}

}  // namespace

const char* name(Kind k) {
  return k == Kind::full ? "full_sweep" : "protocol_sweep";
}

// parse compares the first line with this text whole, tabs included, so any change here makes
// existing records foreign. The columns stand in the order parse_key and parse_unit read them.
std::string header(Kind k) {
  return k == Kind::full
             ? "# full_sweep record: n\tmodel_n\tmode\tstride\tcases\t"
               "mismatches\tfinished"
             : "# protocol_sweep record: sweep\theld\tstride\tcases\t"
               "mismatches\tfinished";
}

// Only the module and the platform objects are joined; the compiler and the target are checked by
// parse_run but not kept in the identity.
std::string Identity::text() const {
  std::string joined = module;
  for (const std::string& o : platform) joined += "; " + o;
  return joined;
}

// Passes this program's own identity through the parser used for records, with a made-up time and
// counts, so that it can be compared with the runs read from a file. A failure is not told here;
// Writer::open makes the same parse and refuses to go on.
Identity this_program() {
  Identity id;
  std::string why;
  parse_run(started_prefix + "2000-01-01T00:00:00Z, 1 threads, 0 units; " +
                identity_text,
            id, why);
  return id;
}

std::string UnitLine::key() const {
  std::string k;
  for (const std::string& f : fields) k += (k.empty() ? "" : "\t") + f;
  return k;
}

// The case count a complete unit can have when no exact one is known. At stride 3, 65536 / 3 gives
// 21845 or 21846 blocks, depending on where the steps begin; at stride 1 a full sweep must have
// all 65536.
bool possible_cases(Kind kind, std::uint64_t stride, std::uint64_t cases) {
  const std::uint64_t all_blocks = patterns / block, blocks = cases / block;
  std::uint64_t least = all_blocks / stride,
                most = (all_blocks + stride - 1) / stride;
  if (kind == Kind::protocol) {
    // The kept blocks may all fall on the stride's own or all beside them. So the least is the
    // larger of the two numbers, and the most is their sum, held to the number of blocks there
    // are.
    least = std::max(least, protocol_kept_blocks);
    most = std::min(all_blocks, most + protocol_kept_blocks);
  }
  // The remainder test is needed because the division above drops it: a count one short of a whole
  // block is no complete unit.
  return cases % block == 0 && least <= blocks && blocks <= most;
}

std::string Reading::describe(const Problem& p) const {
  return p.line == 0 ? path + ": " + p.what
                     : path + ":" + std::to_string(p.line) + ": " + p.what;
}

namespace {

// The whole of an open file, or a problem.
bool slurp(int fd, Reading& r, std::string& data) {
  char buffer[1 << 16];
  for (;;) {
    // Reads at the offset reached so far and leaves the descriptor's own position alone. A short
    // read is simply followed by another, until 0 tells the end.
    const ssize_t n = ::pread(fd, buffer, sizeof buffer,
                              static_cast<off_t>(data.size()));
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR) continue;
      r.problems.push_back({0, std::string("cannot read: ") +
                                   std::strerror(errno)});
      return false;
    }
    data.append(buffer, static_cast<std::size_t>(n));
  }
}

// Back to the size before a failed write.  The write's failure is what is
// reported; should this fail too, the part written is an unfinished last
// line, which every reader names and none counts.
void truncate_to(int fd, off_t size) {
  if (::ftruncate(fd, size) != 0) return;
}

}  // namespace

Reading read(const std::string& path, Kind kind, bool missing_is_fresh) {
  Reading r;
  r.path = path;
  r.kind = kind;
  struct stat st;
  // Asked before the open, since opening a pipe for reading would wait until something opens it
  // for writing. A missing file counts as a fresh record only if the caller allows it.
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT && missing_is_fresh) {
      r.fresh = true;
    } else {
      r.problems.push_back({0, std::string("cannot read: ") +
                                   std::strerror(errno)});
    }
    return r;
  }
  if (!S_ISREG(st.st_mode)) {
    r.problems.push_back({0, "not a regular file (" + kind_of_file(st.st_mode) +
                                 "): a record is a regular file"});
    return r;
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    r.problems.push_back({0, std::string("cannot read: ") +
                                 std::strerror(errno)});
    return r;
  }
  std::string data;
  const bool whole = slurp(fd, r, data);
  ::close(fd);
  // A file read only in part is not parsed: its last piece would look like an unfinished line. The
  // read problem is already in r.
  if (whole) parse(r, data);
  return r;
}

std::map<std::string, Outcome> outcomes(
    const Reading& r, const Identity& id,
    const std::map<std::string, std::uint64_t>& expected) {
  // The outcomes hold pointers into r.units, so the Reading must outlive the map and stay
  // unchanged.
  std::map<std::string, Outcome> out;
  for (const UnitLine& u : r.units) {
    // Units of another build of the module or platform say nothing about this one.
    if (!(r.runs[u.run] == id)) continue;
    const std::string k = u.key();
    const auto want = expected.find(k);
    // Where the caller gives a count for the key, the cases must equal it; otherwise they need
    // only be a possible count for the stride. Any mismatch fails the line in either case.
    const bool good =
        u.mismatches == 0 && (want == expected.end()
                                  ? possible_cases(r.kind, u.stride, u.cases)
                                  : u.cases == want->second);
    Outcome& o = out[k];
    ++o.lines;
    // Points at the key's first line until one fails, then at the first that failed; later
    // failures do not replace it. One bad line fails the key, however many good ones there are.
    if (!o.worst) o.worst = &u;
    if (!good && o.passed) {
      o.passed = false;
      o.worst = &u;
    }
  }
  return out;
}

Writer::~Writer() {
  // Closing the descriptor also gives up the lock that open took on it.
  if (fd_ >= 0) ::close(fd_);
}

// The error number is handed in because cleanup between the failing call and this one may change
// errno. The result is false throughout, so a caller can return it directly.
bool Writer::fail(const std::string& what, int error_number) {
  error_ = path_ + ": " + what + ": " + std::strerror(error_number);
  return false;
}

bool Writer::open(const std::string& path, Kind kind, Reading& reading) {
  path_ = path;
  kind_ = kind;
  reading = Reading{};
  reading.path = path;
  reading.kind = kind;
  struct stat st;
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    error_ = path + ": not a regular file (" + kind_of_file(st.st_mode) +
             "): a record is a regular file";
    return false;
  }
  Identity ours;
  std::string why;
  // Tried before the file is opened with O_CREAT, so that a refusal leaves no new empty record
  // behind.
  if (!parse_run(started_prefix + "2000-01-01T00:00:00Z, 1 threads, 0 units; " +
                     identity_text,
                 ours, why)) {
    error_ = path + ": this program's own run line would not parse: " + why;
    return false;
  }
  fd_ = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd_ < 0) return fail("cannot open", errno);
  // Asked again of the descriptor, because the path may have come to name something else since the
  // stat above.
  if (::fstat(fd_, &st) != 0) return fail("cannot open", errno);
  if (!S_ISREG(st.st_mode)) {
    error_ = path + ": not a regular file (" + kind_of_file(st.st_mode) +
             "): a record is a regular file";
    return false;
  }
  // Two runs appending at once would credit each other's units to their
  // own run lines.
  if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    // LOCK_NB makes a held lock an immediate error, so a second run stops with a message and does
    // not wait.
    if (errno == EWOULDBLOCK) {
      error_ = path + ": another run is appending to this record";
      return false;
    }
    return fail("cannot lock", errno);
  }
  // Read only once the lock is held: what is learnt here about the header and the last line must
  // still be true when run_started acts on it.
  std::string data;
  if (!slurp(fd_, reading, data)) {
    error_ = reading.describe(reading.problems.front());
    return false;
  }
  parse(reading, data);
  // A record with any problem is not appended to. An unfinished last line is not among the
  // problems; run_started deals with it.
  if (!reading.sound()) {
    error_ = reading.describe(reading.problems.front());
    if (reading.problems.size() > 1)
      error_ += " (and " + std::to_string(reading.problems.size() - 1) +
                " more problem(s))";
    return false;
  }
  fresh_ = reading.fresh || reading.first_line_cut;
  restart_ = reading.first_line_cut;
  unfinished_ = reading.unfinished;
  return true;
}

bool Writer::write_line(const std::string& line) {
  // The size before the write, to which a failure cuts the file back. It stays right because the
  // lock keeps other runs out.
  const off_t before = ::lseek(fd_, 0, SEEK_END);
  if (before < 0) return fail("cannot write", errno);
  std::size_t done = 0;
  while (done < line.size()) {
    const ssize_t n = ::write(fd_, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A write of 0 bytes would repeat forever, so it is taken as a full disk. The number is saved
    // before truncate_to, which may set errno itself.
    if (n <= 0) {
      const int e = n < 0 ? errno : ENOSPC;
      // What was written before stays whole: a part of this line would be
      // an unfinished last line.
      truncate_to(fd_, before);
      return fail("cannot write", e);
    }
    done += static_cast<std::size_t>(n);
  }
  // A line counts as written only once its data has reached the disk. If that fails the whole line
  // is taken back, so the caller's false and the file agree.
  if (::fdatasync(fd_) != 0) {
    const int e = errno;
    truncate_to(fd_, before);
    return fail("cannot write", e);
  }
  return true;
}

bool Writer::run_started(const std::string& what) {
  // The part of a first line a stopped run left is cut off, and the line
  // written whole in its place: should that write fail, the record is
  // left empty, which holds no unit either.
  if (restart_) {
    if (::ftruncate(fd_, 0) != 0)
      return fail("cannot cut off its unfinished first line", errno);
    // Cleared as soon as the file is empty, or a later call would wipe the lines written since.
    restart_ = false;
  }
  std::string text;
  if (fresh_) text += header(kind_) + "\n";
  // A line an earlier run left unfinished is ended and marked, so that
  // the run line starts a line of its own and the part counts for nothing.
  if (unfinished_) text += "\n" + cut_mark + "\n";
  // The flags change only after the write has succeeded, so a call repeated after a failure writes
  // the header or the mark again.
  if (!text.empty()) {
    if (!write_line(text)) return false;
    fresh_ = false;
    unfinished_ = 0;
  }
  // The caller's text has to read "8 threads, 20 units", with ", shard 2/4" after it if need be,
  // or parse_description will refuse the line when the record is next read.
  return write_line(started_prefix + utc_now() + ", " + what + "; " +
                    identity_text + "\n");
}

bool Writer::unit(const std::vector<std::string>& fields, std::uint64_t cases,
                  std::uint64_t mismatches) {
  // The fields must be the key columns and the stride, in the header's order; nothing is checked
  // here. Each is followed by a tab, so the cases can be joined straight on.
  std::string line;
  for (const std::string& f : fields) line += f + "\t";
  return write_line(line + std::to_string(cases) + "\t" +
                    std::to_string(mismatches) + "\t" + utc_now() + "\n");
}

bool Writer::run_ended(std::size_t units, std::uint64_t cases,
                       std::uint64_t mismatches, double seconds) {
  char text[200];
  std::snprintf(text, sizeof text,
                "%s%s: %zu units, %llu cases, %llu mismatches, %.1f s\n",
                ended_prefix.c_str(), utc_now().c_str(), units,
                static_cast<unsigned long long>(cases),
                static_cast<unsigned long long>(mismatches), seconds);
  return write_line(text);
}

bool Writer::close() {
  if (fd_ < 0) return true;
  const int fd = fd_;
  // Forgotten before the close, so that the destructor does not close the same number again, even
  // when this close fails.
  fd_ = -1;
  if (::close(fd) != 0) return fail("cannot close", errno);
  return true;
}

std::string utc_now() {
  const std::time_t t = std::time(nullptr);
  char text[32];
  // gmtime and the closing Z make it UTC in any time zone; is_time accepts just this form.
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", std::gmtime(&t));
  return text;
}

// An empty result means the options go together. Loose arguments are records to check, so without
// --check the first of them is reported as unexpected.
std::string record_options_fault(bool check,
                                 const std::vector<std::string>& to_check,
                                 const std::string& record) {
  if (!check && !to_check.empty())
    return "unexpected argument '" + to_check.front() + "'";
  if (check && to_check.empty()) return "--check needs at least one record";
  if (check && !record.empty())
    return "--check reads records; it takes no --record";
  return "";
}

bool parse_u64(const std::string& text, std::uint64_t& out) {
  // One spelling for each number: no sign, no space, no leading zero. Keys are compared as text,
  // so "07" beside "7" would split a unit in two. 20 digits are as many as UINT64_MAX has, and out
  // is untouched on failure.
  if (text.empty() || text.size() > 20 ||
      text.find_first_not_of("0123456789") != std::string::npos ||
      (text.size() > 1 && text[0] == '0'))
    return false;
  std::uint64_t v = 0;
  for (char c : text) {
    const std::uint64_t d = static_cast<std::uint64_t>(c - '0');
    // Asks whether v * 10 + d would pass UINT64_MAX without computing it. With v =
    // 1844674407370955161 a last digit of 5 just fits, the limit being that same number; for 6 the
    // limit is one less, and the text is refused.
    if (v > (UINT64_MAX - d) / 10) return false;
    v = v * 10 + d;
  }
  out = v;
  return true;
}

bool parse_i32(const std::string& text, std::int32_t& out) {
  const bool negative = !text.empty() && text[0] == '-';
  std::uint64_t magnitude;
  if (!parse_u64(negative ? text.substr(1) : text, magnitude)) return false;
  if (negative && magnitude == 0) return false;  // "-0"
  // The negative side reaches one further, so -2147483648 is accepted and 2147483648 is not.
  if (magnitude > (negative ? 2147483648u : 2147483647u)) return false;
  // Negated in 64 bits, because 2147483648 has no positive form in an int32_t.
  out = negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(magnitude))
                 : static_cast<std::int32_t>(magnitude);
  return true;
}

}  // namespace record
