// How ldexpf uses _scalbnf and __errno, seen from recording stand-ins: which
// arguments skip the call, what is passed on, what comes back, and when the
// error number is written.

#include <cerrno>
#include <climits>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "bits.h"
#include "ldexpf.h"
#include "recording_platform.h"
#include "shown.h"

namespace {

using recording::Callee;

constexpr int sentinel = 12345;  // what the error number holds before a call
constexpr int erange = ERANGE;

constexpr int exponents[] = {0, 1, -1, 149, -149, 128, -150, INT_MAX, INT_MIN};

TEST(Protocol, NaNInfinityAndZeroReturnAtOnceUntouched) {
  const std::uint32_t arguments[] = {
      // NaNs with the quiet bit set, then with it clear
      0x7fc00000, 0xffc00000, 0x7fd23456, 0xffffffff, 0x7fffffff,
      0x7fa00000, 0x7f800001, 0xff800001, 0x7fbfffff, 0xffa5a5a5,
      0x7f800000, 0xff800000,                                      // infinities
      0x00000000, 0x80000000};                                     // zeros
  for (std::uint32_t x : arguments)
    for (int n : exponents) {
      recording::reset(0x3f800000, sentinel);
      const std::uint32_t r = bits_of(ldexpf(float_of(x), n));
      SCOPED_TRACE(testing::Message() << "x=" << shown::bits(x) << " n=" << n);
      EXPECT_EQ(Bits{r}, Bits{x});
      EXPECT_EQ(recording::callees(), std::vector<Callee>());
      EXPECT_EQ(ErrorNumber{recording::error_number()}, ErrorNumber{sentinel});
    }
}

TEST(Protocol, FiniteNonZeroIsScaledOnceWithArgumentsUnchanged) {
  const std::uint32_t arguments[] = {0x3f800000, 0xbf800000, 0x00000001,
                                     0x80000001, 0x007fffff, 0x00800000,
                                     0x7f7fffff, 0xff7fffff, 0x12345678};
  constexpr std::uint32_t chosen = 0x40490fdb;  // what the stand-in returns
  for (std::uint32_t x : arguments)
    for (int n : exponents) {
      recording::reset(chosen, sentinel);
      const std::uint32_t r = bits_of(ldexpf(float_of(x), n));
      SCOPED_TRACE(testing::Message() << "x=" << shown::bits(x) << " n=" << n);
      EXPECT_EQ(Bits{r}, Bits{chosen});
      const recording::Log& log = recording::log();
      ASSERT_EQ(recording::callees(), std::vector<Callee>(1, Callee::scalbnf));
      EXPECT_EQ(Bits{log.calls[0].x_bits}, Bits{x});
      EXPECT_EQ(log.calls[0].n, n);
      EXPECT_EQ(ErrorNumber{recording::error_number()}, ErrorNumber{sentinel});
    }
}

// Whatever _scalbnf returns is returned as it is; an infinity, a zero or a
// NaN also stores ERANGE, once, after _scalbnf has returned.
TEST(Protocol, ResultIsReturnedAndOnlyOutOfRangeStoresErange) {
  struct Case {
    std::uint32_t result;
    bool range_error;
  };
  const Case cases[] = {
      {0x40490fdb, false}, {0xc0490fdb, false},  // normal
      {0x7f7fffff, false}, {0xff7fffff, false},  // largest finite
      {0x00800000, false}, {0x00000001, false},  // smallest normal, subnormal
      {0x807fffff, false},
      {0x7f800000, true},  {0xff800000, true},   // overflow
      {0x00000000, true},  {0x80000000, true},   // underflow to zero
      {0x7fc00000, true},  {0xffc00001, true},   // NaN, quiet bit set
      {0x7fa00001, true},                        // NaN, quiet bit clear
  };
  for (const Case& c : cases) {
    recording::reset(c.result, sentinel);
    const std::uint32_t r = bits_of(ldexpf(1.0f, 7));
    SCOPED_TRACE(testing::Message() << "result=" << shown::bits(c.result));
    EXPECT_EQ(Bits{r}, Bits{c.result});
    const recording::Log& log = recording::log();
    const std::vector<Callee> want =
        c.range_error
            ? std::vector<Callee>{Callee::scalbnf, Callee::errno_accessor}
            : std::vector<Callee>{Callee::scalbnf};
    ASSERT_EQ(recording::callees(), want);
    EXPECT_EQ(ErrorNumber{log.calls[0].error_number}, ErrorNumber{sentinel});
    if (c.range_error) {
      // nothing stored early
      EXPECT_EQ(ErrorNumber{log.calls[1].error_number}, ErrorNumber{sentinel});
      EXPECT_EQ(ErrorNumber{recording::error_number()}, ErrorNumber{erange});
    } else {
      EXPECT_EQ(ErrorNumber{recording::error_number()}, ErrorNumber{sentinel});
    }
  }
}

}  // namespace
