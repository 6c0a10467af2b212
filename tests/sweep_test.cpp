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
// Whatever k is, the blocks of the values whose class decides what ldexpf
// does are kept too: both zeros and the smallest subnormals, the largest
// subnormals, the largest finite values, the infinities with the first
// signalling NaNs, the first quiet NaNs, and the last NaNs, of either sign.
// A stride meets the signalling NaNs only where it falls on one of their
// 128 blocks, and 127, the emulated builds' stride, falls on none.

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
#include "sweep.h"

namespace {

constexpr std::int32_t exponents[] = {0,    1,       -1,     128,
                                      -126, -150, INT_MIN, INT_MAX};
constexpr std::uint64_t block = 1u << 16;
constexpr std::uint64_t blocks_per_n = (std::uint64_t{1} << 32) / block;

// The blocks kept at every stride, by their top 16 bits: +0 and the first
// subnormals, the last subnormals, the largest finite values, +infinity
// and the first signalling NaNs, the first quiet NaNs, the last NaNs; then
// the same of the negative sign.
constexpr std::uint64_t every_class[] = {0x0000, 0x007f, 0x7f7f, 0x7f80,
                                         0x7fc0, 0x7fff, 0x8000, 0x807f,
                                         0xff7f, 0xff80, 0xffc0, 0xffff};

// The blocks a sweep at `stride` checks for each exponent, in order.
std::vector<std::uint64_t> kept_blocks(std::uint64_t stride) {
  std::vector<std::uint64_t> kept(std::begin(every_class),
                                  std::end(every_class));
  for (std::uint64_t i = 0; i < blocks_per_n; i += stride) kept.push_back(i);
  std::sort(kept.begin(), kept.end());
  kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
  return kept;
}

std::uint64_t stride_from_environment() {
  const char* text = std::getenv("LDEXPF_SWEEP_STRIDE");
  const unsigned long long k = text ? std::strtoull(text, nullptr, 10) : 1;
  return k == 0 ? 1 : k;
}

TEST(Sweep, EveryPatternAtTheBoundaryExponents) {
  const std::uint64_t stride = stride_from_environment();
  const std::vector<std::uint64_t> kept = kept_blocks(stride);
  const std::uint64_t kept_per_n = kept.size();
  const std::uint64_t total = std::size(exponents) * kept_per_n;
  // The next block to check.  There are at most 8 * 2^16 blocks, so a 32-bit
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
      const std::uint64_t i = kept[j];
      const fp::Rounding mode = fp::all_roundings[(j + k) % 4];
      sweep::check(i * block, (i + 1) * block, exponents[k], mode, mine);
    }
    std::lock_guard<std::mutex> lock(merge);
    all.add(mine);
  };
  const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) pool.emplace_back(worker);
  for (std::thread& t : pool) t.join();

  if (stride > 1)
    std::printf("sweep: every %llu-th block and those of every class, %llu "
                "blocks for each n\n",
                static_cast<unsigned long long>(stride),
                static_cast<unsigned long long>(kept_per_n));
  EXPECT_EQ(all.cases, total * block);
  EXPECT_EQ(all.mismatches, 0u);
  for (std::uint64_t i = 0; i < std::min<std::uint64_t>(all.mismatches,
                                                        sweep::Tally::kept);
       ++i)
    ADD_FAILURE() << sweep::describe(all.first[i]);
}

}  // namespace
