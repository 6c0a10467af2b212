// The platform under the tests, as the tests find it: byte order, how a
// float travels through the calling convention, evaluation method, the
// rounding mode a program starts in and how the hardware reads NaNs.  Every bit pattern here is built and
// read through memory or through a real call, so a wrong toolchain (another
// byte order, soft float, a different ABI) or an emulator that gets them
// wrong shows up here first, with a plain message.

#include <cfloat>
#include <cstdint>
#include <cstring>

#include <gtest/gtest.h>

#include "bits.h"
#include "fp_env.h"
#include "nan_encoding.h"
#include "shown.h"

// Kept out of line and out of interprocedural analysis, so that each call
// really passes its argument and its result through the registers (or the
// stack) the calling convention names.  Clang has no noipa: a weak
// definition may be replaced at link time, so no caller may assume anything
// of its body (and a weak definition needs external linkage, hence these
// stand outside the anonymous namespace).
#if defined(__clang__)
#define OUT_OF_ANALYSIS [[gnu::noinline, gnu::weak]]
#else
#define OUT_OF_ANALYSIS [[gnu::noipa]]
#endif
OUT_OF_ANALYSIS float pass_through(float v) { return v; }
OUT_OF_ANALYSIS float float_from_word(std::uint32_t u) {
  float v;
  std::memcpy(&v, &u, sizeof v);
  return v;
}
OUT_OF_ANALYSIS std::uint32_t word_from_float(float v) {
  std::uint32_t u;
  std::memcpy(&u, &v, sizeof u);
  return u;
}
// Stores v through a pointer the compiler cannot follow.
OUT_OF_ANALYSIS void store(float v, volatile float* to) { *to = v; }

namespace {

// The byte order the compiler builds for; the tests below check that memory
// holds floats and integers that way.
constexpr bool big_endian = __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__;
static_assert(big_endian || __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "floats and integers in one byte order, either way round");

// 1.5f is 0x3fc00000: a sign and exponent byte 0x3f, then 0xc0, 0x00, 0x00.
constexpr unsigned char big_endian_bytes[4] = {0x3f, 0xc0, 0x00, 0x00};
constexpr unsigned char little_endian_bytes[4] = {0x00, 0x00, 0xc0, 0x3f};

TEST(System, ByteOrderOfAFloatInMemory) {
  volatile float stored;
  store(1.5f, &stored);
  unsigned char bytes[4];
  const float copy = stored;
  std::memcpy(bytes, &copy, sizeof bytes);
  const unsigned char* want = big_endian ? big_endian_bytes : little_endian_bytes;
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(bytes[i], want[i]) << "byte " << i << " of 1.5f";

  // The same order for an integer: the word order is the byte order.
  const std::uint32_t word = 0x01020304;
  std::memcpy(bytes, &word, sizeof bytes);
  EXPECT_EQ(bytes[0], big_endian ? 0x01 : 0x04);
  EXPECT_EQ(bytes[3], big_endian ? 0x04 : 0x01);
}

TEST(System, KnownPatternsDecodeToKnownValues) {
  // Bytes in memory order, assembled into a float through memcpy.
  unsigned char bytes[4];
  std::memcpy(bytes, big_endian ? big_endian_bytes : little_endian_bytes, 4);
  float from_bytes;
  std::memcpy(&from_bytes, bytes, sizeof from_bytes);
  EXPECT_EQ(pass_through(from_bytes), 1.5f);

  EXPECT_EQ(float_from_word(0x40490fdb), 0x1.921fb6p+1f);  // pi to float
  EXPECT_EQ(float_from_word(0x00000001), 0x1p-149f);       // smallest subnormal
  EXPECT_EQ(float_from_word(0xff7fffff), -0x1.fffffep127f);
  EXPECT_EQ(Bits{word_from_float(-2.0f)}, Bits{0xc0000000u});
}

TEST(System, FloatsKeepTheirBitsThroughACall) {
  // A signalling NaN in particular: an ABI or an emulator that moved floats
  // through an arithmetic operation, or through double, would quiet it.
  // NaNs with the quiet bit clear and set are signalling in one encoding or
  // the other; the platform's own signalling NaN is among them.
  const std::uint32_t patterns[] = {
      0x7fa00000, 0xff800001, 0x7fbfffff,  // NaNs, quiet bit clear
      0x7fc00000, 0xffd23456,              // NaNs, quiet bit set
      nan_encoding::default_signalling,
      0x7f800000, 0xff800000, 0x00000000, 0x80000000,
      0x00000001, 0x807fffff, 0x7f7fffff, 0x3f800000};
  for (std::uint32_t u : patterns) {
    EXPECT_EQ(Bits{word_from_float(pass_through(float_from_word(u)))}, Bits{u});
    EXPECT_EQ(Bits{bits_of(pass_through(float_of(u)))}, Bits{u});
  }
}

TEST(System, FloatArithmeticIsEvaluatedInFloat) {
  // Each float operation rounds to binary32 at once, so a double rounding
  // cannot make a result differ between platforms.
  EXPECT_EQ(FLT_EVAL_METHOD, 0);
  // In float, the tie 1 + 2^-24 rounds back to 1 and the difference is 0;
  // kept wider within the expression, it would be 2^-24.
  volatile float one = 1.0f, tiny = 0x1p-24f;
  const float back = (one + tiny) - one;
  EXPECT_EQ(back, 0.0f);
}

TEST(System, ProgramStartsRoundingToNearest) {
  // This test touches no rounding control: whatever it sees is the mode the
  // program was started in.  1 + 3 * 2^-25 lies between 1 and 1 + 2^-23,
  // nearer the upper: only rounding to nearest rounds both signs away from
  // zero.  1 + 2^-24 is a tie: to nearest (even) it goes back to 1.
  volatile float one = 1.0f, above_half = 0x3p-25f, half = 0x1p-24f;
  EXPECT_EQ(Bits{bits_of(one + above_half)}, Bits{0x3f800001u});
  EXPECT_EQ(Bits{bits_of(-one - above_half)}, Bits{0xbf800001u});
  EXPECT_EQ(Bits{bits_of(one + half)}, Bits{0x3f800000u});
}

TEST(System, TheHardwareReadsNaNsAsTheCompilerDoes) {
  // The tests expect of each NaN what the compiler's encoding says
  // (nan_encoding.h: quiet bit set is quiet, or the legacy MIPS reverse).
  // The hardware must agree: the NaN it makes for an invalid operation is
  // quiet in that encoding, and a quiet comparison raises invalid for
  // exactly the NaNs the encoding calls signalling.
  volatile float zero = 0.0f;
  fp::clear_flags();
  const std::uint32_t made = bits_of(zero / zero);
  EXPECT_EQ(fp::flag_names(fp::raised_flags()), fp::flag_names(fp::invalid));
  EXPECT_TRUE(nan_encoding::is_nan(made)) << std::hex << "0x" << made;
  EXPECT_FALSE(nan_encoding::is_signalling(made))
      << std::hex << "0x" << made << ", the hardware's default NaN, is "
      << "signalling in the encoding the tests assume";

  const std::uint32_t nans[] = {
      nan_encoding::default_quiet, nan_encoding::default_signalling,
      0x7fc00000, 0xffc12345, 0x7fa00000, 0xff800001, made};
  for (std::uint32_t x : nans) {
    volatile float v = float_of(x);
    fp::clear_flags();
    const bool unordered = __builtin_isunordered(v, zero);
    const fp::Flags raised = fp::raised_flags();
    SCOPED_TRACE(testing::Message() << std::hex << "x=0x" << x);
    EXPECT_TRUE(unordered);
    EXPECT_EQ(fp::flag_names(raised),
              fp::flag_names(nan_encoding::is_signalling(x) ? fp::invalid
                                                            : fp::none));
  }
  fp::clear_flags();
}

}  // namespace
