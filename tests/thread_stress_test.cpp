// Many threads call ldexpf at once, each checking every result, its raised
// flags and its errno against the model.  errno and the floating-point
// environment belong to the calling thread: each thread keeps a sentinel of
// its own in errno, which must survive every call without a range error
// while the other threads keep storing ERANGE in theirs, and must read
// ERANGE right after each of its own range errors (the thread then puts its
// sentinel back).  The main thread's errno must come through untouched.
//
// LDEXPF_STRESS_CALLS=k sets the calls per thread (for slow builds:
// emulation), 4096 at least, so that every thread still meets every class
// of input and result.

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <latch>
#include <random>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "bits.h"
#include "fp_env.h"
#include "ldexpf.h"
#include "ldexpf_model.h"
#include "shown.h"
#include "sweep.h"

namespace {

constexpr int thread_count = 16;
constexpr std::uint64_t default_calls = 1u << 18;  // per thread: 4M in all
constexpr std::uint64_t fewest_calls = 4096;

std::uint64_t calls_from_environment() {
  const char* text = std::getenv("LDEXPF_STRESS_CALLS");
  const unsigned long long k = text ? std::strtoull(text, nullptr, 10) : 0;
  return k == 0 ? default_calls : std::max<std::uint64_t>(k, fewest_calls);
}

// The outcomes a thread must have met for its errno checks to mean
// anything: range errors both ways, and calls that must leave errno alone.
enum Outcome { pass_through, normal, subnormal, overflow, to_zero, kinds };

Outcome classify(std::uint32_t x, const model::Outcome& r) {
  if ((x & 0x7fffffffu) == 0 || (x & 0x7f800000u) == 0x7f800000u)
    return pass_through;  // zero, infinity, NaN
  if (r.erange) return (r.bits & 0x7fffffffu) == 0 ? to_zero : overflow;
  return (r.bits & 0x7f800000u) == 0 ? subnormal : normal;
}

// A call drawn from a mix of every class of x (zeros, infinities, NaNs with
// the quiet bit set and clear, so quiet and signalling ones whichever way
// the platform reads the bit, with random payloads, subnormals, normals,
// edges of the range) and of n (near the range, the whole int range, the
// boundaries with INT_MIN and INT_MAX), in a random rounding mode.
struct Call {
  std::uint32_t x;
  std::int32_t n;
  int mode;
};

class Mix {
 public:
  explicit Mix(unsigned seed) : rng_(seed) {}

  Call next() {
    const std::uint32_t r = rng_(), sign = r & 0x80000000u;
    const std::uint32_t fraction = r & 0x007fffffu;
    std::uint32_t x;
    switch (rng_() % 16) {
      case 0: x = sign; break;
      case 1: x = sign | 0x7f800000u; break;
      case 2: x = sign | 0x7fc00000u | (r & 0x003fffffu); break;
      case 3: x = sign | 0x7f800000u | ((r & 0x003fffffu) | 1u); break;
      case 4: case 5: x = sign | (fraction | 1u); break;
      case 6: x = sign | edge_x[rng_() % std::size(edge_x)]; break;
      default: x = sign | (1 + rng_() % 254) << 23 | fraction; break;
    }
    std::int32_t n;
    switch (rng_() % 8) {
      case 0: n = edge_n[rng_() % std::size(edge_n)]; break;
      case 1: n = static_cast<std::int32_t>(rng_()); break;
      default: n = static_cast<std::int32_t>(rng_() % 601) - 300; break;
    }
    return {x, n, static_cast<int>(rng_() % 4)};
  }

 private:
  static constexpr std::uint32_t edge_x[] = {
      0x00000001, 0x007fffff, 0x00800000, 0x00ffffff, 0x3f800000,
      0x3fffffff, 0x7f000000, 0x7f7fffff};
  static constexpr std::int32_t edge_n[] = {
      INT_MIN, INT_MIN + 1, INT_MAX, INT_MAX - 1, 0,    1,    -1,   127,
      128,     149,         -126,    -149,        -150, 277,  -277, -278};
  std::mt19937 rng_;
};

struct Report {
  std::uint64_t seen[kinds] = {};
  std::uint64_t mismatches = 0;
  sweep::Mismatch first[sweep::Tally::kept];
  int sentinel = 0;
};

void hammer(int index, std::uint64_t calls, std::latch& start, Report& out) {
  // Distinct in every thread, and never a value ldexpf could store.
  const int sentinel = 100000 + index;
  fp::State clean[4];
  for (int m = 0; m < 4; ++m) {
    fp::set_rounding(fp::all_roundings[m]);
    clean[m] = fp::clean_state();
  }
  fp::set_rounding(fp::Rounding::nearest);
  Mix mix(20260101u + static_cast<unsigned>(index));
  out.sentinel = sentinel;
  start.arrive_and_wait();  // every thread calls at the same time
  // Only now: waiting may leave errno changed (a futex that returned
  // EAGAIN), as any library call other than ldexpf may.
  errno = sentinel;

  for (std::uint64_t i = 0; i < calls; ++i) {
    const Call c = mix.next();
    const fp::Rounding mode = fp::all_roundings[c.mode];
    const model::Outcome want = model::ldexpf(c.x, c.n, mode);
    fp::restore(clean[c.mode]);  // this rounding mode, no flag raised
    const float r = ldexpf(float_of(c.x), c.n);
    const fp::Flags raised = fp::raised_flags();
    const int error = errno;
    const model::Outcome got{bits_of(r), raised, error == ERANGE};
    if (got != want || error != (want.erange ? ERANGE : sentinel)) {
      if (out.mismatches < sweep::Tally::kept)
        out.first[out.mismatches] = {mode, c.x, c.n, got, want, error};
      ++out.mismatches;
    }
    ++out.seen[classify(c.x, want)];
    if (error != sentinel) errno = sentinel;
    // Hand the core over now and then, so that the threads interleave
    // however few cores there are.
    if (i % 4096 == 4095) {
      std::this_thread::yield();
      errno = sentinel;
    }
  }
  fp::set_rounding(fp::Rounding::nearest);
}

TEST(ThreadStress, ErrnoAndFlagsArePerThreadAndEveryCallMatchesTheModel) {
  const std::uint64_t calls = calls_from_environment();
  constexpr int main_sentinel = 99999;
  errno = main_sentinel;

  std::vector<Report> reports(thread_count);
  std::latch start(thread_count);
  std::vector<std::thread> pool;
  for (int t = 0; t < thread_count; ++t)
    pool.emplace_back(hammer, t, calls, std::ref(start), std::ref(reports[t]));
  for (std::thread& t : pool) t.join();

  EXPECT_EQ(ErrorNumber{errno}, ErrorNumber{main_sentinel})
      << "a thread wrote the main thread's errno";
  for (const Report& r : reports) {
    SCOPED_TRACE(testing::Message() << "thread with sentinel " << r.sentinel);
    std::uint64_t total = 0;
    for (int k = 0; k < kinds; ++k) {
      EXPECT_GT(r.seen[k], 0u) << "no call of outcome class " << k;
      total += r.seen[k];
    }
    EXPECT_EQ(total, calls);
    EXPECT_EQ(r.mismatches, 0u);
    for (std::uint64_t i = 0;
         i < std::min<std::uint64_t>(r.mismatches, sweep::Tally::kept); ++i)
      ADD_FAILURE() << sweep::describe(r.first[i]);
  }
}

}  // namespace
