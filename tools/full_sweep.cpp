// full_sweep: ldexpf against the reference model for every x bit pattern,
// every exponent n that decides a result, and every rounding mode: result
// bits, errno and flags of each call.
//
// The work is split into units, one per (n, rounding mode), each covering
// the 2^32 patterns of x.  Finished units can be appended to a record file,
// and a later run with the same file skips the units already passed, so a
// long run can be done in pieces.  Each run's part of the record begins with
// the sha256 of the object module, its code identity, and the sha256 of the
// platform layer's objects this program is linked with; a unit counts as
// passed only for the code it passed against (sweep_record.h).
//
// The units can be dealt into shards (--shard K/N), one per machine or
// batch task, each with its own record; --check then reads the records of
// all of them and says whether every unit passed, under one set of bytes.

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "fp_modes.h"
#include "sweep.h"
#include "sweep_check.h"
#include "sweep_record.h"
#include "sweep_run.h"

namespace {

// Beyond these ends every exponent behaves as the end does
// (docs/arguments.md, "The decisive range of n"): from n = -278 down,
// every finite non-zero x scales strictly below half the smallest
// subnormal; from n = 277 up, every one overflows.
constexpr std::int32_t decisive_low = -278, decisive_high = 277;
constexpr std::int32_t margin = 2;

constexpr std::uint64_t patterns = std::uint64_t{1} << 32;
constexpr std::uint64_t block = 1u << 16;            // the unit of --stride
constexpr std::uint64_t chunk = std::uint64_t{1} << 24;  // handed to a thread

struct Unit {
  std::int32_t n;        // the exponent ldexpf is called with
  std::int32_t model_n;  // the exponent the model is asked about
  fp::Rounding mode;
  // Its place among all the units asked for, before sharding or skipping:
  // it sets which blocks a strided run visits, so that a unit checks the
  // same x whichever shard or resumed run it falls to.
  std::size_t place;
};

struct Options {
  std::vector<std::int32_t> ns;
  std::vector<fp::Rounding> modes{fp::all_roundings.begin(),
                                  fp::all_roundings.end()};
  unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  std::uint64_t stride = 1;
  int beyond = 0;
  std::string record;
  std::uint32_t shard = 1, shards = 1;  // the K-th of N parts of the units
  bool check = false;
  std::vector<std::string> records_to_check;
};

void print_usage(std::FILE* to) {
  std::fprintf(to,
      "usage: full_sweep [--n LIST] [--modes LIST] [--threads N]\n"
      "                  [--stride K] [--beyond K] [--shard K/N]\n"
      "                  [--record FILE | --check FILE...]\n"
      "  --n LIST       exponents, comma-separated numbers or FROM:TO ranges\n"
      "                 (default: %d:%d and INT_MIN, INT_MIN+1, INT_MAX-1,\n"
      "                 INT_MAX)\n"
      "  --modes LIST   nearest,upward,downward,towardzero or all (default)\n"
      "  --threads N    worker threads (default: one per core)\n"
      "  --stride K     every K-th block of 2^16 patterns only (default 1)\n"
      "  --beyond K     also K random exponents beyond each end of the\n"
      "                 decisive range, checked against the end's outcomes\n"
      "  --shard K/N    only the K-th of N disjoint parts of the units\n"
      "                 (the same other options on every part)\n"
      "  --record FILE  append each passed unit to FILE; skip those in it\n"
      "  --check FILE...  run nothing: read the records and say whether\n"
      "                 every unit passed, all under the same bytes\n"
      "  -h, --help     print this and exit\n",
      decisive_low - margin, decisive_high + margin);
}

// A command line it cannot follow: what is wrong, then the usage, on
// standard error, and exit status 2.
[[noreturn]] void usage(const std::string& why) {
  std::fprintf(stderr, "full_sweep: %s\n", why.c_str());
  print_usage(stderr);
  std::exit(2);
}

bool parse_int(const std::string& text, std::int32_t& out) {
  char* end;
  errno = 0;
  const long long v = std::strtoll(text.c_str(), &end, 0);
  if (text.empty() || *end != '\0' || errno != 0 || v < INT_MIN || v > INT_MAX)
    return false;
  out = static_cast<std::int32_t>(v);
  return true;
}

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  for (std::size_t at; (at = text.find(separator, start)) != std::string::npos;
       start = at + 1)
    pieces.push_back(text.substr(start, at - start));
  pieces.push_back(text.substr(start));
  return pieces;
}

std::vector<std::int32_t> parse_exponents(const std::string& text) {
  std::vector<std::int32_t> ns;
  for (const std::string& item : split(text, ',')) {
    // A range's colon is the first one after the first character, so that
    // a negative lower end parses.
    const std::size_t colon = item.find(':', 1);
    std::int32_t from, to;
    if (colon == std::string::npos) {
      if (!parse_int(item, from)) usage("bad exponent in --n: '" + item + "'");
      to = from;
    } else if (!parse_int(item.substr(0, colon), from) ||
               !parse_int(item.substr(colon + 1), to) || from > to) {
      usage("bad range in --n: '" + item + "'");
    }
    for (std::int64_t n = from; n <= to; ++n)
      ns.push_back(static_cast<std::int32_t>(n));
  }
  return ns;
}

std::vector<fp::Rounding> parse_modes(const std::string& text) {
  if (text == "all") return {fp::all_roundings.begin(), fp::all_roundings.end()};
  std::vector<fp::Rounding> modes;
  for (const std::string& item : split(text, ',')) {
    const auto known = std::find_if(
        fp::all_roundings.begin(), fp::all_roundings.end(),
        [&](fp::Rounding r) { return item == fp::name(r); });
    if (known == fp::all_roundings.end())
      usage("bad mode in --modes: '" + item + "'");
    modes.push_back(*known);
  }
  return modes;
}

Options parse(int argc, char** argv) {
  Options o;
  o.ns = parse_exponents(std::to_string(decisive_low - margin) + ":" +
                         std::to_string(decisive_high + margin));
  for (std::int32_t extreme : {INT_MIN, INT_MIN + 1, INT_MAX - 1, INT_MAX})
    o.ns.push_back(extreme);
  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    if (flag == "-h" || flag == "--help") {
      print_usage(stdout);
      std::exit(0);
    }
    // The option's value: the next argument, which must be there.
    const auto value = [&]() -> std::string {
      if (i + 1 >= argc) usage("option " + flag + " needs a value");
      return argv[++i];
    };
    // A value that must be a whole number of at least `least`.
    const auto number = [&](std::int32_t least) {
      const std::string text = value();
      std::int32_t v;
      if (!parse_int(text, v) || v < least)
        usage("bad " + flag + " '" + text + "'");
      return v;
    };
    if (flag == "--n") {
      o.ns = parse_exponents(value());
    } else if (flag == "--modes") {
      o.modes = parse_modes(value());
    } else if (flag == "--threads") {
      o.threads = static_cast<unsigned>(number(1));
    } else if (flag == "--stride") {
      o.stride = static_cast<std::uint64_t>(number(1));
    } else if (flag == "--beyond") {
      o.beyond = number(0);
    } else if (flag == "--record") {
      o.record = value();
    } else if (flag == "--shard") {
      const std::string text = value();
      const std::size_t slash = text.find('/');
      std::int32_t k, n;
      if (slash == std::string::npos || !parse_int(text.substr(0, slash), k) ||
          !parse_int(text.substr(slash + 1), n) || n < 1 || k < 1 || k > n)
        usage("bad --shard '" + text + "': want K/N with 1 <= K <= N");
      o.shard = static_cast<std::uint32_t>(k);
      o.shards = static_cast<std::uint32_t>(n);
    } else if (flag == "--check") {
      o.check = true;
    } else if (flag.rfind('-', 0) == 0) {
      usage("unknown option '" + flag + "'");
    } else {
      o.records_to_check.push_back(flag);
    }
  }
  if (!o.check && !o.records_to_check.empty())
    usage("unexpected argument '" + o.records_to_check.front() + "'");
  if (o.check && o.records_to_check.empty())
    usage("--check needs at least one record");
  if (o.check && !o.record.empty())
    usage("--check reads records; it takes no --record");
  return o;
}

// The units asked for: every exponent in every mode, then the exponents
// beyond the decisive range, each checked against its end.  The seed is
// fixed, so every run (every shard, every check) draws the same ones.
std::vector<Unit> domain(const Options& o) {
  std::vector<Unit> units;
  for (std::int32_t n : o.ns)
    for (fp::Rounding m : o.modes) units.push_back({n, n, m, units.size()});
  std::mt19937_64 rng(0x1d5e7f);
  std::uniform_int_distribution<std::int32_t> below(INT_MIN, decisive_low - 1);
  std::uniform_int_distribution<std::int32_t> above(decisive_high + 1, INT_MAX);
  for (int k = 0; k < o.beyond; ++k) {
    const std::int32_t lo = below(rng), hi = above(rng);
    for (fp::Rounding m : o.modes) {
      units.push_back({lo, decisive_low, m, units.size()});
      units.push_back({hi, decisive_high, m, units.size()});
    }
  }
  return units;
}

// Whether the unit falls to shard k of `count`.  Units are dealt in
// order, but the deal turns by one seat with every round: any `count`
// consecutive units go to as many different shards, and the cost of a
// unit follows its place (it grows with the share of x whose results raise
// flags, which changes with the exponent from one end of the range to the
// other), so every shard gets its share of the cheap units and of the dear
// ones.  The turn keeps a shard from taking one rounding mode alone when
// `count` is a multiple of the number of modes.
bool in_shard(const Unit& u, std::uint32_t k, std::uint32_t count) {
  return (u.place + u.place / count) % count == k - 1;
}

// The blocks of 2^16 x a unit visits: every stride-th one, the first at an
// offset set by its place, so that strided runs visit different binades
// per unit.
bool visits(const Unit& u, std::uint64_t b, std::uint64_t stride) {
  return (b + u.place) % stride == 0;
}

std::uint64_t cases_of(const Unit& u, std::uint64_t stride) {
  const std::uint64_t blocks = patterns / block;
  const std::uint64_t first = (stride - u.place % stride) % stride;
  return first >= blocks ? 0 : ((blocks - 1 - first) / stride + 1) * block;
}

std::string key(const Unit& u, std::uint64_t stride) {
  return record::key(u.n, u.model_n, fp::name(u.mode), stride);
}

// The units recorded as passed, in full, in runs against the very objects
// this program is linked with.
std::set<std::string> passed_units(const std::string& path,
                                   const std::vector<Unit>& units,
                                   std::uint64_t stride) {
  std::set<std::string> passed;
  if (path.empty()) return passed;
  const record::Record r = record::read(path);
  const record::Identity ours = record::this_program();
  std::set<std::string> wanted;
  for (const Unit& u : units)
    wanted.insert(key(u, stride) + "\t" + std::to_string(cases_of(u, stride)));
  for (const record::UnitLine& line : r.units)
    if (r.runs[line.run] == ours && line.mismatches == 0 &&
        wanted.count(record::key(line) + "\t" + std::to_string(line.cases)))
      passed.insert(record::key(line));
  return passed;
}

std::string duration(double seconds) {
  const long s = static_cast<long>(seconds);
  char text[32];
  std::snprintf(text, sizeof text, "%ldh%02ldm%02lds", s / 3600, s / 60 % 60,
                s % 60);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  const Options o = parse(argc, argv);

  std::vector<Unit> units = domain(o);
  std::erase_if(units,
                [&](const Unit& u) { return !in_shard(u, o.shard, o.shards); });
  if (o.check) {
    std::vector<check::Expected> expected;
    for (const Unit& u : units)
      expected.push_back({u.n, u.model_n, fp::name(u.mode), o.stride,
                          cases_of(u, o.stride)});
    return check::judge(expected, o.records_to_check);
  }
  const std::set<std::string> passed = passed_units(o.record, units, o.stride);
  const std::size_t skipped = std::erase_if(units, [&](const Unit& u) {
    return passed.count(key(u, o.stride)) != 0;
  });
  if (!o.record.empty()) {
    std::printf("sweep: %zu unit(s) already passed in %s skipped, %zu to run\n",
                skipped, o.record.c_str(), units.size());
    std::printf("sweep: matched on the code of %s\n",
                record::this_program().module.c_str());
  }

  const std::uint64_t blocks = patterns / block;
  const std::uint64_t blocks_per_chunk = chunk / block;
  const std::uint64_t chunks_per_unit = blocks / blocks_per_chunk;
  const std::uint64_t total_chunks = units.size() * chunks_per_unit;

  std::atomic<std::uint64_t> next_chunk{0}, done_cases{0};
  std::vector<std::atomic<std::uint64_t>> chunks_left(units.size());
  for (auto& c : chunks_left) c = chunks_per_unit;
  std::vector<sweep::Tally> unit_tallies(units.size());
  std::mutex lock;
  std::FILE* record = nullptr;
  if (!o.record.empty()) {
    record = std::fopen(o.record.c_str(), "a");
    if (!record) usage("cannot open --record file");
    std::string what = std::to_string(o.threads) + " threads, " +
                       std::to_string(units.size()) + " units";
    if (o.shards > 1)
      what += ", shard " + std::to_string(o.shard) + "/" +
              std::to_string(o.shards);
    record::write_run_started(record, what);
  }

  const auto worker = [&] {
    for (std::uint64_t c; (c = next_chunk.fetch_add(1)) < total_chunks;) {
      const std::uint64_t u = c / chunks_per_unit;
      const std::uint64_t first_block = (c % chunks_per_unit) * blocks_per_chunk;
      const Unit& unit = units[u];
      sweep::Tally tally;
      for (std::uint64_t b = first_block; b < first_block + blocks_per_chunk;
           ++b) {
        if (!visits(unit, b, o.stride)) continue;
        sweep::check(b * block, (b + 1) * block, unit.n, unit.model_n,
                     unit.mode, tally);
      }
      done_cases += tally.cases;
      std::lock_guard<std::mutex> guard(lock);
      unit_tallies[u].add(tally);
      if (--chunks_left[u] == 0 && record) {
        record::UnitLine line;
        line.n = unit.n;
        line.model_n = unit.model_n;
        line.mode = fp::name(unit.mode);
        line.stride = o.stride;
        line.cases = unit_tallies[u].cases;
        line.mismatches = unit_tallies[u].mismatches;
        record::write_unit(record, line);
      }
    }
  };

  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < o.threads; ++t) pool.emplace_back(worker);

  // Progress on a terminal: cases done, rate, time left.
  const std::uint64_t expected_cases =
      units.size() * ((blocks + o.stride - 1) / o.stride) * block;
  std::atomic<bool> finished{false};
  std::thread progress([&] {
    if (!isatty(STDERR_FILENO)) return;
    while (!finished) {
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      const double s = std::chrono::duration<double>(
                           std::chrono::steady_clock::now() - start).count();
      const double done = static_cast<double>(done_cases.load());
      const double fraction = expected_cases ? done / expected_cases : 1;
      const int width = 30, filled = static_cast<int>(fraction * width);
      const double rate = s > 0 ? done / s : 0;
      std::fprintf(stderr, "\r[%s%s] %5.1f%% %.3e cases, %.3e/s, %s left  ",
                   std::string(filled, '#').c_str(),
                   std::string(width - filled, '.').c_str(), 100 * fraction,
                   done, rate,
                   rate > 0 ? duration((expected_cases - done) / rate).c_str()
                            : "?");
    }
    std::fprintf(stderr, "\n");
  });

  for (std::thread& t : pool) t.join();
  finished = true;
  progress.join();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
          .count();

  const sweep::Tally all =
      finish_run(unit_tallies, record, seconds,
                 [](const sweep::Mismatch& m) { return sweep::describe(m); });
  std::printf("sweep: %llu cases, %llu mismatches, %.1f s, %u threads\n",
              static_cast<unsigned long long>(all.cases),
              static_cast<unsigned long long>(all.mismatches), seconds,
              o.threads);
  return all.mismatches == 0 ? 0 : 1;
}
