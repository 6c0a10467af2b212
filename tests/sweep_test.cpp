// Every x bit pattern against the reference model, for the exponents that
// carry results across each boundary of the binary32 range: out of the
// subnormals and back (±1, -126, -150), past the largest finite value (128)
// and the int extremes.  Each block of 2^16 consecutive patterns runs in one
// rounding mode, the mode turning from block to block, so every binade is
// checked in all four modes and every pattern in one of them.
//
// LDEXPF_SWEEP_STRIDE=k keeps every k-th block only (for slow builds:
// sanitizers, emulation); with k <= 128 every binade is still visited, since
// a binade spans 128 blocks, and the modes still turn from block to block.
// Whatever k is, the values whose class decides what ldexpf does are kept
// too, 4096 at each end of the classes, of either sign: the zero and the
// smallest subnormals, the largest subnormals, the largest finite values,
// the infinity with the first signalling NaNs, the first quiet NaNs, and
// the last NaNs.  A stride meets the signalling NaNs only where it falls on
// one of their 128 blocks, and 127, the stride of the thinned builds
// (emulated, sanitized, Clang's on the host), falls on none.  (A slice, not the whole block, since every call with a signalling
// NaN is checked on its own, for the invalid flag it raises.)

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "fp_modes.h"
#include "jobs.h"
#include "sweep.h"

namespace {

constexpr std::int32_t exponents[] = {0,    1,       -1,     128,
                                      -126, -150, INT_MIN, INT_MAX};
constexpr std::uint64_t block = 1u << 16;
constexpr std::uint64_t blocks_per_n = (std::uint64_t{1} << 32) / block;

// The ends of the classes, kept at every stride: the block, by its top 16
// bits, and whether the slice kept is its first (or else its last): +0 and
// the first subnormals, the last subnormals, the largest finite values,
// +infinity and the first signalling NaNs, the first quiet NaNs, the last
// NaNs; then the same of the negative sign.
struct ClassEnd {
  std::uint64_t top;
  bool first;
};
constexpr ClassEnd every_class[] = {
    {0x0000, true},  {0x007f, false}, {0x7f7f, false}, {0x7f80, true},
    {0x7fc0, true},  {0x7fff, false}, {0x8000, true},  {0x807f, false},
    {0xff7f, false}, {0xff80, true},  {0xffc0, true},  {0xffff, false}};
constexpr std::uint64_t class_slice = 4096;

// A range of x bit patterns, [begin, end).
struct Range {
  std::uint64_t begin, end;
};

// What a sweep at `stride` checks for each exponent, in order: every
// stride-th block whole, and the ends of the classes in the other blocks.
std::vector<Range> kept_ranges(std::uint64_t stride) {
  std::vector<Range> kept;
  for (std::uint64_t i = 0; i < blocks_per_n; i += stride)
    kept.push_back({i * block, (i + 1) * block});
  for (const ClassEnd& c : every_class) {
    if (c.top % stride == 0) continue;  // kept whole already
    const std::uint64_t begin =
        c.first ? c.top * block : (c.top + 1) * block - class_slice;
    kept.push_back({begin, begin + class_slice});
  }
  std::sort(kept.begin(), kept.end(),
            [](const Range& a, const Range& b) { return a.begin < b.begin; });
  return kept;
}

std::uint64_t stride_from_environment() {
  const char* text = std::getenv("LDEXPF_SWEEP_STRIDE");
  const unsigned long long k = text ? std::strtoull(text, nullptr, 10) : 1;
  return k == 0 ? 1 : k;
}

TEST(Sweep, EveryPatternAtTheBoundaryExponents) {
  const std::uint64_t stride = stride_from_environment();
  const std::vector<Range> kept = kept_ranges(stride);
  const std::uint64_t kept_per_n = kept.size();
  const std::uint64_t total = std::size(exponents) * kept_per_n;
  std::uint64_t patterns_per_n = 0;
  for (const Range& r : kept) patterns_per_n += r.end - r.begin;
  // The next range to check.  There are at most 8 * 2^16, so a 32-bit
  // counter holds them: it is lock-free on every target, where a 64-bit one
  // is not on 32-bit PowerPC (it would need libatomic's locks).
  static_assert(std::size(exponents) * blocks_per_n <= UINT32_MAX);
  std::atomic<std::uint32_t> next{0};
  std::mutex merge;
  sweep::Tally all;

  const auto worker = [&] {
    sweep::Tally mine;
    for (std::uint64_t b; (b = next.fetch_add(1)) < total;) {
      const std::uint64_t k = b / kept_per_n, j = b % kept_per_n;
      const fp::Rounding mode = fp::all_roundings[(j + k) % 4];
      sweep::check(kept[j].begin, kept[j].end, exponents[k], mode, mine);
    }
    std::lock_guard<std::mutex> lock(merge);
    all.add(mine);
  };
  const unsigned threads = kit::worker_threads();
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) pool.emplace_back(worker);
  for (std::thread& t : pool) t.join();

  if (stride > 1)
    std::printf("sweep: every %llu-th block and the ends of every class, "
                "%llu patterns for each n\n",
                static_cast<unsigned long long>(stride),
                static_cast<unsigned long long>(patterns_per_n));
  EXPECT_EQ(all.cases, std::size(exponents) * patterns_per_n);
  EXPECT_EQ(all.mismatches, 0u);
  for (std::uint64_t i = 0; i < std::min<std::uint64_t>(all.mismatches,
                                                        sweep::Tally::kept);
       ++i)
    ADD_FAILURE() << sweep::describe(all.first[i]);
}

}  // namespace
