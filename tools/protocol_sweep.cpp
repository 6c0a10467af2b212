// protocol_sweep: the routine's object module against the recording
// stand-ins for its platform, over every value of each of the three 32-bit
// inputs it sees: x, n, and the r that _scalbnf returns
// (kit/protocol/protocol_sweep.h says what each sweep holds and checks).
//
// Work is split into units, one per sweep and held value, each over the
// 2^32 values of the swept input.  Each block of 2^16 values runs in one
// rounding mode, the mode turning from block to block.  Passed units can be
// appended to a record file; a later run given the same file skips the units
// already passed against the same code, so a long run can be done in
// pieces.  Each run's part of a record begins with the sha256 of the object
// module, its code identity, and the sha256 of the recording platform this
// program is linked with (kit/record/record.h); --check reads records and
// says whether every unit passed, under one set of bytes.

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "fp_modes.h"
#include "jobs.h"
#include "protocol_sweep.h"
#include "record.h"
#include "sweep_check.h"
#include "sweep_run.h"

namespace {

using protocol::Swept;
using protocol::Unit;

// The held values: for the x sweep, exponents that pass the int extremes and
// the ends of the decisive range; for the n sweep, x of every kind of
// magnitude and both signs; for the r sweep, x of both signs and several
// magnitudes, none of them equal to the r values that decide a range error.
constexpr std::int32_t x_sweep_ns[] = {0,   1,    -1,   128,     -150,
                                       277, -278, INT_MIN, INT_MAX};
constexpr std::uint32_t n_sweep_xs[] = {
    0x3f800000, 0xbf800000,  // +-1
    0x00000001, 0x80000001,  // +-smallest subnormal
    0x7f7fffff, 0xff7fffff,  // +-largest finite
    0x00800000, 0x12345678};  // smallest normal, an ordinary value
constexpr std::uint32_t r_sweep_xs[] = {0x3f800000, 0x00000001, 0xff7fffff,
                                        0x80800000};

constexpr std::uint64_t values = std::uint64_t{1} << 32;
constexpr std::uint64_t block = 1u << 16;  // the unit of --stride
constexpr std::uint64_t blocks = values / block;
constexpr std::uint64_t chunk_blocks = 256;  // handed to a thread at a time

// Blocks every strided run keeps whatever the stride: those of the zeros,
// the largest finite values, the infinities, the first quiet NaNs and the
// last NaNs of either sign, which as n are 0, 1..65535, INT_MIN, INT_MAX
// and -65536..-1.
constexpr std::uint64_t always_kept[] = {0x0000, 0x7f7f, 0x7f80, 0x7fc0, 0x7fff,
                                         0x8000, 0xff7f, 0xff80, 0xffc0, 0xffff};
// The coverage reader, which knows no unit's place, bounds a unit's cases
// by this count (record::possible_cases).
static_assert(std::size(always_kept) == record::protocol_kept_blocks);

struct Options {
  std::vector<Swept> sweeps{Swept::x, Swept::n, Swept::r};
  unsigned threads = kit::worker_threads();
  std::uint64_t stride = 1;
  std::string record;
  bool check = false;
  std::vector<std::string> records_to_check;
};

void print_usage(std::FILE* to) {
  std::fprintf(to,
      "usage: protocol_sweep [--sweeps LIST] [--threads N] [--stride K]\n"
      "                      [--record FILE | --check FILE...]\n"
      "  --sweeps LIST  x,n,r or all (default): which input runs over all\n"
      "                 2^32 values\n"
      "  --threads N    worker threads (default: LDEXPF_JOBS, else one per core)\n"
      "  --stride K     every K-th block of 2^16 values only, and the blocks\n"
      "                 of the zeros, infinities and NaN ends (default 1)\n"
      "  --record FILE  append each finished unit to FILE; skip those it\n"
      "                 holds as passed\n"
      "  --check FILE...  run nothing: read the records and say whether\n"
      "                 every unit passed, all under the same bytes\n"
      "  -h, --help     print this and exit\n");
}

// The usage, then what is wrong as the last line, and exit status 2.
[[noreturn]] void usage(const std::string& why) {
  print_usage(stderr);
  std::fprintf(stderr, "protocol_sweep: %s\n", why.c_str());
  std::exit(2);
}

std::vector<Swept> parse_sweeps(const std::string& text) {
  if (text == "all") return {Swept::x, Swept::n, Swept::r};
  std::vector<Swept> sweeps;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = text.find(',', start);
    const std::string item = text.substr(start, comma - start);
    const Swept known[] = {Swept::x, Swept::n, Swept::r};
    const auto it = std::find_if(std::begin(known), std::end(known),
                                 [&](Swept s) { return item == protocol::name(s); });
    if (it == std::end(known)) usage("bad sweep in --sweeps: '" + item + "'");
    sweeps.push_back(*it);
    if (comma == std::string::npos) return sweeps;
    start = comma + 1;
  }
}

Options parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    if (flag == "-h" || flag == "--help") {
      print_usage(stdout);
      std::exit(0);
    }
    const auto value = [&]() -> std::string {
      if (i + 1 >= argc) usage("option " + flag + " needs a value");
      return argv[++i];
    };
    const auto positive = [&] {
      const std::string text = value();
      char* end;
      errno = 0;
      const unsigned long long v = std::strtoull(text.c_str(), &end, 10);
      if (text.empty() || text[0] == '-' || *end != '\0' || errno != 0 ||
          v == 0 || v > UINT32_MAX)
        usage("bad " + flag + " '" + text + "'");
      return static_cast<std::uint64_t>(v);
    };
    if (flag == "--sweeps") {
      o.sweeps = parse_sweeps(value());
    } else if (flag == "--threads") {
      o.threads = static_cast<unsigned>(positive());
    } else if (flag == "--stride") {
      o.stride = positive();
    } else if (flag == "--record") {
      o.record = value();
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
  return o;
}

// A unit with its place among all 21: the place, not the unit's index among
// those a run has left to do, sets which blocks a strided run keeps and the
// mode of each block, so that a unit checks the same values, in the same
// modes, whichever sweeps are asked for and whether or not a run resumes.
struct Placed {
  Unit unit;
  std::uint64_t place;
};

std::vector<Placed> units_of(const std::vector<Swept>& sweeps) {
  std::vector<Unit> all;
  for (std::int32_t n : x_sweep_ns)
    all.push_back({Swept::x, static_cast<std::uint32_t>(n)});
  for (std::uint32_t x : n_sweep_xs) all.push_back({Swept::n, x});
  for (std::uint32_t x : r_sweep_xs) all.push_back({Swept::r, x});
  std::vector<Placed> units;
  for (std::uint64_t i = 0; i < all.size(); ++i)
    if (std::find(sweeps.begin(), sweeps.end(), all[i].swept) != sweeps.end())
      units.push_back({all[i], i});
  return units;
}

bool kept(std::uint64_t b, std::uint64_t place, std::uint64_t stride) {
  return (b + place) % stride == 0 ||
         std::find(std::begin(always_kept), std::end(always_kept), b) !=
             std::end(always_kept);
}

// The cases of a unit: the values of the blocks it keeps.
std::uint64_t cases_of(const Placed& p, std::uint64_t stride) {
  std::uint64_t count = 0;
  for (std::uint64_t b = 0; b < blocks; ++b) count += kept(b, p.place, stride);
  return count * block;
}

std::string key(const Placed& p, std::uint64_t stride) {
  record::UnitLine line;
  line.fields = protocol::record_fields(p.unit, stride);
  return line.key();
}

}  // namespace

int main(int argc, char** argv) {
  // Past a file-size limit a write fails with EFBIG and is reported, rather
  // than the signal ending the run halfway through a line.
  std::signal(SIGXFSZ, SIG_IGN);
  const Options o = parse(argc, argv);

  std::vector<Placed> units = units_of(o.sweeps);
  if (o.check) {
    std::vector<check::Expected> expected;
    for (const Placed& p : units)
      expected.push_back({key(p, o.stride), protocol::shown(p.unit),
                          cases_of(p, o.stride)});
    return sweep_run::output_status(
        "protocol_sweep",
        check::judge(record::Kind::protocol, "protocol_sweep", expected,
                     o.records_to_check));
  }
  record::Writer writer;
  if (!o.record.empty()) {
    record::Reading held;
    if (!writer.open(o.record, record::Kind::protocol, held)) {
      std::fprintf(stderr, "protocol_sweep: %s\n", writer.error().c_str());
      return 2;
    }
    std::map<std::string, std::uint64_t> expected;
    for (const Placed& p : units) expected[key(p, o.stride)] = cases_of(p, o.stride);
    const std::set<std::string> passed =
        sweep_run::resumed("protocol sweep", held, expected);
    const std::size_t skipped = std::erase_if(units, [&](const Placed& p) {
      return passed.count(key(p, o.stride)) != 0;
    });
    std::printf("protocol sweep: %zu unit(s) already passed in %s skipped, "
                "%zu to run\n", skipped, o.record.c_str(), units.size());
    std::printf("protocol sweep: matched on the code of %s\n",
                record::this_program().module.c_str());
    if (!writer.run_started(std::to_string(o.threads) + " threads, " +
                            std::to_string(units.size()) + " units")) {
      std::fprintf(stderr, "protocol_sweep: %s\n", writer.error().c_str());
      return 2;
    }
  }
  std::fflush(stdout);

  std::uint64_t expected_cases = 0;
  for (const Placed& p : units) expected_cases += cases_of(p, o.stride);
  const auto result = sweep_run::run<protocol::Tally>(
      units.size(), blocks / chunk_blocks, o.threads, expected_cases,
      writer.is_open() ? &writer : nullptr,
      [&](std::size_t u, std::uint64_t c, protocol::Tally& tally) {
        const Placed& p = units[u];
        const std::uint64_t first = c * chunk_blocks;
        for (std::uint64_t b = first; b < first + chunk_blocks; ++b)
          if (kept(b, p.place, o.stride))
            protocol::check(p.unit, b * block, (b + 1) * block,
                            fp::all_roundings[(b + p.place) % 4], tally);
      },
      [&](std::size_t u) {
        return protocol::record_fields(units[u].unit, o.stride);
      });
  sweep_run::print_mismatches(result.all, [](const protocol::Mismatch& m) {
    return protocol::describe(m);
  });
  std::printf("protocol sweep: %zu units, %llu cases, %llu mismatches, "
              "%.1f s, %u threads\n",
              units.size(), static_cast<unsigned long long>(result.all.cases),
              static_cast<unsigned long long>(result.all.mismatches),
              result.seconds, o.threads);
  if (!result.error.empty()) {
    std::fprintf(stderr, "protocol_sweep: %s\n", result.error.c_str());
    sweep_run::output_status("protocol_sweep", 2);
    return 2;
  }
  return sweep_run::output_status("protocol_sweep",
                                  result.all.mismatches == 0 ? 0 : 1);
}
