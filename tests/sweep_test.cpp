// Every x bit pattern against the reference model, for the exponents that
// carry results across each boundary of the binary32 range: out of the
// subnormals and back (±1, -126, -150), past the largest finite value (128)
// and the int extremes.  Each block of 2^16 consecutive patterns runs in one
// rounding mode, the mode turning from block to block, so every binade is
// checked in all four modes and every pattern in one of them.

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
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

TEST(Sweep, EveryPatternAtTheBoundaryExponents) {
  constexpr std::uint64_t total = std::size(exponents) * blocks_per_n;
  std::atomic<std::uint64_t> next{0};
  std::mutex merge;
  sweep::Tally all;

  const auto worker = [&] {
    sweep::Tally mine;
    for (std::uint64_t b; (b = next.fetch_add(1)) < total;) {
      const std::uint64_t k = b / blocks_per_n, i = b % blocks_per_n;
      const fp::Rounding mode = fp::all_roundings[(i + k) % 4];
      sweep::check(i * block, (i + 1) * block, exponents[k], mode, mine);
    }
    std::lock_guard<std::mutex> lock(merge);
    all.add(mine);
  };
  const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) pool.emplace_back(worker);
  for (std::thread& t : pool) t.join();

  EXPECT_EQ(all.cases, total * block);
  EXPECT_EQ(all.mismatches, 0u);
  for (std::uint64_t i = 0; i < std::min<std::uint64_t>(all.mismatches,
                                                        sweep::Tally::kept);
       ++i)
    ADD_FAILURE() << sweep::describe(all.first[i]);
}

}  // namespace
