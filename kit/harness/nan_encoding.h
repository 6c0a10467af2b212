// Which binary32 NaNs are quiet on the platform.  IEEE 754-2008 makes a NaN
// quiet when the top bit of its fraction, the quiet bit, is set; the legacy
// MIPS encoding (before NaN2008, and still that of Debian's mips ABI) reads
// the same bit the other way round.  The encoding is the compiler's: its
// quiet NaN for the target shows which way the bit is read, and system_test
// checks that the hardware's own default NaN and its comparisons agree.
#ifndef LDEXPF_TESTS_NAN_ENCODING_H
#define LDEXPF_TESTS_NAN_ENCODING_H

#include <bit>
#include <cstdint>
#include <limits>

namespace nan_encoding {

inline constexpr std::uint32_t quiet_bit = 0x00400000u;

// The platform's quiet and signalling NaNs as the compiler makes them.
inline constexpr std::uint32_t default_quiet =
    std::bit_cast<std::uint32_t>(std::numeric_limits<float>::quiet_NaN());
inline constexpr std::uint32_t default_signalling =
    std::bit_cast<std::uint32_t>(std::numeric_limits<float>::signaling_NaN());

// True where a set quiet bit marks a quiet NaN, as IEEE 754-2008 has it.
inline constexpr bool quiet_bit_set_is_quiet = (default_quiet & quiet_bit) != 0;

constexpr bool is_nan(std::uint32_t x) {
  return (x & 0x7fffffffu) > 0x7f800000u;
}
constexpr bool is_signalling(std::uint32_t x) {
  return is_nan(x) && ((x & quiet_bit) != 0) != quiet_bit_set_is_quiet;
}

// What an operation makes of the NaN x: a quiet NaN passes through; a
// signalling one is quieted, under 754-2008 by setting the quiet bit, which
// keeps the payload as the standard recommends, and under the legacy
// encoding into the default quiet NaN (clearing the bit could leave no NaN
// at all: 0x7fc00000 would become an infinity).
constexpr std::uint32_t quieted(std::uint32_t x) {
  if (!is_signalling(x)) return x;
  return quiet_bit_set_is_quiet ? x | quiet_bit : default_quiet;
}

static_assert(is_nan(default_quiet) && !is_signalling(default_quiet));
static_assert(is_signalling(default_signalling));

}  // namespace nan_encoding

#endif
