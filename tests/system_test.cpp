// The platform under the tests, as the tests find it: byte order, how a
// float travels through the calling convention, evaluation method and the
// rounding mode a program starts in.  Every bit pattern here is built and
// read through memory or through a real call, so a wrong toolchain (another
// byte order, soft float, a different ABI) or an emulator that gets them
// wrong shows up here first, with a plain message.

#include <cfloat>
#include <cstdint>
#include <cstring>

#include <gtest/gtest.h>

#include "bits.h"

namespace {

#if defined(__powerpc__) && !defined(__powerpc64__)
constexpr bool big_endian = true;  // 32-bit PowerPC, SysV ELF: big-endian
#elif defined(__x86_64__)
constexpr bool big_endian = false;
#else
#error "no expectations for this platform"
#endif

// 1.5f is 0x3fc00000: a sign and exponent byte 0x3f, then 0xc0, 0x00, 0x00.
constexpr unsigned char big_endian_bytes[4] = {0x3f, 0xc0, 0x00, 0x00};
constexpr unsigned char little_endian_bytes[4] = {0x00, 0x00, 0xc0, 0x3f};

// Kept out of line and out of interprocedural analysis, so that each call
// really passes its argument and its result through the registers (or the
// stack) the calling convention names.
[[gnu::noipa]] float pass_through(float v) { return v; }
[[gnu::noipa]] float float_from_word(std::uint32_t u) {
  float v;
  std::memcpy(&v, &u, sizeof v);
  return v;
}
[[gnu::noipa]] std::uint32_t word_from_float(float v) {
  std::uint32_t u;
  std::memcpy(&u, &v, sizeof u);
  return u;
}
// Stores v through a pointer the compiler cannot follow.
[[gnu::noipa]] void store(float v, volatile float* to) { *to = v; }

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
  EXPECT_EQ(word_from_float(-2.0f), 0xc0000000u);
}

TEST(System, FloatsKeepTheirBitsThroughACall) {
  // A signalling NaN in particular: an ABI or an emulator that moved floats
  // through an arithmetic operation, or through double, would quiet it.
  const std::uint32_t patterns[] = {
      0x7fa00000, 0xff800001, 0x7fbfffff,  // signalling NaNs
      0x7fc00000, 0xffd23456,              // quiet NaNs
      0x7f800000, 0xff800000, 0x00000000, 0x80000000,
      0x00000001, 0x807fffff, 0x7f7fffff, 0x3f800000};
  for (std::uint32_t u : patterns) {
    EXPECT_EQ(word_from_float(pass_through(float_from_word(u))), u)
        << std::hex << "0x" << u;
    EXPECT_EQ(bits_of(pass_through(float_of(u))), u) << std::hex << "0x" << u;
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
  EXPECT_EQ(bits_of(one + above_half), 0x3f800001u);
  EXPECT_EQ(bits_of(-one - above_half), 0xbf800001u);
  EXPECT_EQ(bits_of(one + half), 0x3f800000u);
}

}  // namespace
