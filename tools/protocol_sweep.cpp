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
// program is linked with (sweep_record.h).

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "fp_modes.h"
#include "protocol_sweep.h"
#include "sweep_record.h"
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

struct Options {
  std::vector<Swept> sweeps{Swept::x, Swept::n, Swept::r};
  unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  std::uint64_t stride = 1;
  std::string record;
};

void print_usage(std::FILE* to) {
  std::fprintf(to,
      "usage: protocol_sweep [--sweeps LIST] [--threads N] [--stride K]\n"
      "                      [--record FILE]\n"
      "  --sweeps LIST  x,n,r or all (default): which input runs over all\n"
      "                 2^32 values\n"
      "  --threads N    worker threads (default: one per core)\n"
      "  --stride K     every K-th block of 2^16 values only, and the blocks\n"
      "                 of the zeros, infinities and NaN ends (default 1)\n"
      "  --record FILE  append each passed unit to FILE; skip those in it\n"
      "  -h, --help     print this and exit\n");
}

[[noreturn]] void usage(const std::string& why) {
  std::fprintf(stderr, "protocol_sweep: %s\n", why.c_str());
  print_usage(stderr);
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
    } else {
      usage(flag.rfind('-', 0) == 0 ? "unknown option '" + flag + "'"
                                    : "unexpected argument '" + flag + "'");
    }
  }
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

// A record line: sweep, held value, stride, cases, mismatches, finish time.
// The held value is an n for the x sweep and an x bit pattern otherwise.
std::string record_key(const Unit& u, std::uint64_t stride) {
  char held[16];
  if (u.swept == Swept::x)
    std::snprintf(held, sizeof held, "%d", static_cast<std::int32_t>(u.held));
  else
    std::snprintf(held, sizeof held, "0x%08x", static_cast<unsigned>(u.held));
  return std::string(protocol::name(u.swept)) + "\t" + held + "\t" +
         std::to_string(stride);
}

// The units recorded as passed in runs against these very bytes: the same
// module, linked with the same recording platform.
std::set<std::string> passed_units(const std::string& path) {
  std::set<std::string> passed;
  std::FILE* f = path.empty() ? nullptr : std::fopen(path.c_str(), "r");
  if (!f) return passed;
  const record::Identity ours = record::this_program();
  char line[4096];
  bool of_ours = false;
  while (std::fgets(line, sizeof line, f)) {
    if (std::strncmp(line, "# run started", 13) == 0)
      of_ours = record::parse_identity(line) == ours;
    if (line[0] == '#' || !of_ours) continue;
    // sweep, held, stride | cases | mismatches | finished
    const std::vector<std::string> fields = record::split(line, '\t');
    if (fields.size() == 6 && fields[4] == "0")
      passed.insert(fields[0] + "\t" + fields[1] + "\t" + fields[2]);
  }
  std::fclose(f);
  return passed;
}

bool kept(std::uint64_t b, std::uint64_t place, std::uint64_t stride) {
  return (b + place) % stride == 0 ||
         std::find(std::begin(always_kept), std::end(always_kept), b) !=
             std::end(always_kept);
}

}  // namespace

int main(int argc, char** argv) {
  const Options o = parse(argc, argv);

  std::vector<Placed> units = units_of(o.sweeps);
  const std::set<std::string> passed = passed_units(o.record);
  const std::size_t skipped = std::erase_if(units, [&](const Placed& p) {
    return passed.count(record_key(p.unit, o.stride)) != 0;
  });
  if (!o.record.empty()) {
    std::printf("protocol sweep: %zu unit(s) already passed in %s skipped, "
                "%zu to run\n", skipped, o.record.c_str(), units.size());
    std::printf("protocol sweep: matched on the code of %s\n",
                record::this_program().module.c_str());
  }

  std::FILE* record = nullptr;
  if (!o.record.empty()) {
    record = std::fopen(o.record.c_str(), "a");
    if (!record) usage("cannot open --record file");
    if (std::ftell(record) == 0)
      std::fprintf(record, "# protocol_sweep record: sweep\theld\tstride\t"
                           "cases\tmismatches\tfinished\n");
    record::write_run_started(record, std::to_string(o.threads) +
                                          " threads, " +
                                          std::to_string(units.size()) +
                                          " units");
  }

  const std::uint64_t chunks_per_unit = blocks / chunk_blocks;
  const std::uint64_t total_chunks = units.size() * chunks_per_unit;
  std::atomic<std::uint64_t> next_chunk{0};
  std::vector<std::uint64_t> chunks_left(units.size(), chunks_per_unit);
  std::vector<protocol::Tally> unit_tallies(units.size());
  std::mutex lock;

  const auto worker = [&] {
    for (std::uint64_t c; (c = next_chunk.fetch_add(1)) < total_chunks;) {
      const std::uint64_t u = c / chunks_per_unit;
      const std::uint64_t first = (c % chunks_per_unit) * chunk_blocks;
      protocol::Tally tally;
      const Placed& p = units[u];
      for (std::uint64_t b = first; b < first + chunk_blocks; ++b) {
        if (!kept(b, p.place, o.stride)) continue;
        protocol::check(p.unit, b * block, (b + 1) * block,
                        fp::all_roundings[(b + p.place) % 4], tally);
      }
      std::lock_guard<std::mutex> guard(lock);
      unit_tallies[u].add(tally);
      if (--chunks_left[u] == 0 && record) {
        std::fprintf(record, "%s\t%llu\t%llu\t%s\n",
                     record_key(p.unit, o.stride).c_str(),
                     static_cast<unsigned long long>(unit_tallies[u].cases),
                     static_cast<unsigned long long>(unit_tallies[u].mismatches),
                     record::utc_now().c_str());
        std::fflush(record);
      }
    }
  };

  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < o.threads; ++t) pool.emplace_back(worker);
  for (std::thread& t : pool) t.join();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
          .count();

  const protocol::Tally all =
      finish_run(unit_tallies, record, seconds,
                 [](const protocol::Mismatch& m) { return protocol::describe(m); });
  std::printf("protocol sweep: %zu units, %llu cases, %llu mismatches, "
              "%.1f s, %u threads\n",
              units.size(), static_cast<unsigned long long>(all.cases),
              static_cast<unsigned long long>(all.mismatches), seconds,
              o.threads);
  return all.mismatches == 0 ? 0 : 1;
}
