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

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "fp_modes.h"
#include "jobs.h"
#include "record.h"
#include "sweep.h"
#include "sweep_check.h"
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
// More exponents than any domain needs (the decisive range is 556 wide):
// a list that asks for more is a mistake, not a sweep of years.
constexpr std::int64_t most_exponents = 1 << 16;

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
  unsigned threads = kit::worker_threads();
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
      "  --threads N    worker threads (default: LDEXPF_JOBS, else one per core)\n"
      "  --stride K     every K-th block of 2^16 patterns only (default 1)\n"
      "  --beyond K     also K random exponents beyond each end of the\n"
      "                 decisive range, checked against the end's outcomes\n"
      "  --shard K/N    only the K-th of N disjoint parts of the units\n"
      "                 (the same other options on every part)\n"
      "  --record FILE  append each finished unit to FILE; skip those it\n"
      "                 holds as passed\n"
      "  --check FILE...  run nothing: read the records and say whether\n"
      "                 every unit passed, all under the same bytes\n"
      "  -h, --help     print this and exit\n",
      decisive_low - margin, decisive_high + margin);
}

// A command line it cannot follow: the usage, then what is wrong as the
// last line, on standard error, and exit status 2.
[[noreturn]] void usage(const std::string& why) {
  print_usage(stderr);
  std::fprintf(stderr, "full_sweep: %s\n", why.c_str());
  std::exit(2);
}

// Decimal, as the records write it: "010" is ten, not eight, and "0x10",
// "+1" or " 1" no number.
bool parse_int(const std::string& text, std::int32_t& out) {
  char* end;
  errno = 0;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  if (text.empty() || (text[0] != '-' && (text[0] < '0' || text[0] > '9')) ||
      *end != '\0' || errno != 0 || v < INT_MIN || v > INT_MAX)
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

// Each exponent once: a unit asked for twice would be two units of one key,
// which no record can tell apart.
std::vector<std::int32_t> parse_exponents(const std::string& text) {
  std::vector<std::int32_t> ns;
  std::set<std::int32_t> seen;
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
    if (std::int64_t{to} - from + 1 + static_cast<std::int64_t>(ns.size()) >
        most_exponents)
      usage("--n asks for more than " + std::to_string(most_exponents) +
            " exponents");
    for (std::int64_t n = from; n <= to; ++n) {
      if (!seen.insert(static_cast<std::int32_t>(n)).second)
        usage("exponent " + std::to_string(n) + " given twice in --n");
      ns.push_back(static_cast<std::int32_t>(n));
    }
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
    // Each mode once, as each exponent: a unit asked for twice would be
    // recorded twice and checked as one unit present and one missing.
    if (std::find(modes.begin(), modes.end(), *known) != modes.end())
      usage("mode " + item + " given twice in --modes");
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
  if (const std::string fault = record::record_options_fault(
          o.check, o.records_to_check, o.record);
      !fault.empty())
    usage(fault);
  if (static_cast<std::int64_t>(o.ns.size()) + 2 * std::int64_t{o.beyond} >
      most_exponents)
    usage("--n and --beyond ask for more than " +
          std::to_string(most_exponents) + " exponents");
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
  // Each drawn exponent once: one drawn again would be a unit twice, which
  // no record can tell apart.  A draw that repeats is drawn again, so the
  // exponents drawn before the first repeat are those of every earlier
  // run (the first comes at the 11238th draw).
  std::set<std::int32_t> drawn_low, drawn_high;
  const auto draw = [&](auto& from, std::set<std::int32_t>& drawn) {
    std::int32_t n;
    do n = from(rng);
    while (!drawn.insert(n).second);
    return n;
  };
  for (int k = 0; k < o.beyond; ++k) {
    const std::int32_t lo = draw(below, drawn_low), hi = draw(above, drawn_high);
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


// The columns of a unit's line before its cases.
std::vector<std::string> fields_of(const Unit& u, std::uint64_t stride) {
  return {std::to_string(u.n), std::to_string(u.model_n), fp::name(u.mode),
          std::to_string(stride)};
}

std::string key(const Unit& u, std::uint64_t stride) {
  record::UnitLine line;
  line.fields = fields_of(u, stride);
  return line.key();
}

std::string shown(const Unit& u) {
  std::string text = std::to_string(u.n);
  if (u.model_n != u.n) text += " (as " + std::to_string(u.model_n) + ")";
  return text + " " + fp::name(u.mode);
}

}  // namespace

int main(int argc, char** argv) {
  // Past a file-size limit a write fails with EFBIG and is reported, rather
  // than the signal ending the run halfway through a line.
  std::signal(SIGXFSZ, SIG_IGN);
  const Options o = parse(argc, argv);

  std::vector<Unit> units = domain(o);
  std::erase_if(units,
                [&](const Unit& u) { return !in_shard(u, o.shard, o.shards); });
  if (o.check) {
    std::vector<check::Expected> expected;
    for (const Unit& u : units)
      expected.push_back({key(u, o.stride), shown(u), cases_of(u, o.stride)});
    return sweep_run::output_status(
        "full_sweep", check::judge(record::Kind::full, "full_sweep", expected,
                                   o.records_to_check));
  }
  record::Writer writer;
  if (!o.record.empty()) {
    record::Reading held;
    if (!writer.open(o.record, record::Kind::full, held)) {
      std::fprintf(stderr, "full_sweep: %s\n", writer.error().c_str());
      return 2;
    }
    std::map<std::string, std::uint64_t> expected;
    for (const Unit& u : units) expected[key(u, o.stride)] = cases_of(u, o.stride);
    const std::set<std::string> passed =
        sweep_run::resumed("sweep", held, expected);
    const std::size_t skipped = std::erase_if(units, [&](const Unit& u) {
      return passed.count(key(u, o.stride)) != 0;
    });
    std::printf("sweep: %zu unit(s) already passed in %s skipped, %zu to run\n",
                skipped, o.record.c_str(), units.size());
    std::printf("sweep: matched on the code of %s\n",
                record::this_program().module.c_str());
    std::string what = std::to_string(o.threads) + " threads, " +
                       std::to_string(units.size()) + " units";
    if (o.shards > 1)
      what += ", shard " + std::to_string(o.shard) + "/" +
              std::to_string(o.shards);
    if (!writer.run_started(what)) {
      std::fprintf(stderr, "full_sweep: %s\n", writer.error().c_str());
      return 2;
    }
  }
  std::fflush(stdout);

  const std::uint64_t blocks = patterns / block;
  const std::uint64_t blocks_per_chunk = chunk / block;
  const std::uint64_t chunks_per_unit = blocks / blocks_per_chunk;
  const std::uint64_t expected_cases =
      units.size() * ((blocks + o.stride - 1) / o.stride) * block;
  const auto result = sweep_run::run<sweep::Tally>(
      units.size(), chunks_per_unit, o.threads, expected_cases,
      writer.is_open() ? &writer : nullptr,
      [&](std::size_t u, std::uint64_t c, sweep::Tally& tally) {
        const Unit& unit = units[u];
        const std::uint64_t first = c * blocks_per_chunk;
        for (std::uint64_t b = first; b < first + blocks_per_chunk; ++b)
          if (visits(unit, b, o.stride))
            sweep::check(b * block, (b + 1) * block, unit.n, unit.model_n,
                         unit.mode, tally);
      },
      [&](std::size_t u) { return fields_of(units[u], o.stride); });
  sweep_run::print_mismatches(
      result.all, [](const sweep::Mismatch& m) { return sweep::describe(m); });
  std::printf("sweep: %llu cases, %llu mismatches, %.1f s, %u threads\n",
              static_cast<unsigned long long>(result.all.cases),
              static_cast<unsigned long long>(result.all.mismatches),
              result.seconds, o.threads);
  if (!result.error.empty()) {
    std::fprintf(stderr, "full_sweep: %s\n", result.error.c_str());
    sweep_run::output_status("full_sweep", 2);
    return 2;
  }
  return sweep_run::output_status("full_sweep",
                                  result.all.mismatches == 0 ? 0 : 1);
}
