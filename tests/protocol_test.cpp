// How ldexpf uses _scalbnf and __errno, seen from recording stand-ins: which
// arguments skip the call, what is passed on, what comes back, and when the
// error number is written.

#include <cerrno>
#include <climits>
#include <cstdint>

#include <gtest/gtest.h>

#include "bits.h"
#include "ldexpf.h"
#include "recording_platform.h"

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
      SCOPED_TRACE(testing::Message() << std::hex << "x=0x" << x << std::dec
                                      << " n=" << n);
      EXPECT_EQ(r, x);
      EXPECT_EQ(recording::log().count, 0);
      EXPECT_EQ(recording::error_number(), sentinel);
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
      SCOPED_TRACE(testing::Message() << std::hex << "x=0x" << x << std::dec
                                      << " n=" << n);
      EXPECT_EQ(r, chosen);
      const recording::Log& log = recording::log();
      ASSERT_EQ(log.count, 1);
      EXPECT_EQ(log.calls[0].callee, Callee::scalbnf);
      EXPECT_EQ(log.calls[0].x_bits, x);
      EXPECT_EQ(log.calls[0].n, n);
      EXPECT_EQ(recording::error_number(), sentinel);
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
    SCOPED_TRACE(testing::Message() << std::hex << "result=0x" << c.result);
    EXPECT_EQ(r, c.result);
    const recording::Log& log = recording::log();
    ASSERT_EQ(log.count, c.range_error ? 2 : 1);
    EXPECT_EQ(log.calls[0].callee, Callee::scalbnf);
    EXPECT_EQ(log.calls[0].error_number, sentinel);
    if (c.range_error) {
      EXPECT_EQ(log.calls[1].callee, Callee::errno_accessor);
      EXPECT_EQ(log.calls[1].error_number, sentinel);  // nothing stored early
      EXPECT_EQ(recording::error_number(), erange);
    } else {
      EXPECT_EQ(recording::error_number(), sentinel);
    }
  }
}

}  // namespace
