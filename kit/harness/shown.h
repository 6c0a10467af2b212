// Values as every test shows them: a binary32 value as its bit pattern
// with its class (and its value, where it has one), an error number by its
// name, a set of flags by theirs.  The wrappers Bits, ErrorNumber and
// FlagSet compare as the values they hold, and gtest prints them through
// their PrintTo, so that an assertion on them shows
// "0x7fc00000 (quiet NaN)" and "ERANGE", not 2143289344 and 34.
#ifndef LDEXPF_TESTS_SHOWN_H
#define LDEXPF_TESTS_SHOWN_H

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>

#include "bits.h"
#include "fp_modes.h"
#include "nan_encoding.h"

namespace shown {

// "0x7fa00000 (signalling NaN)", "0x80000000 (-0)", "0xff800000 (-infinity)",
// "0x3f800000 (0x1.000000p+0)", "0x00000001 (0x0.000002p-126, subnormal)":
// a finite value exactly, as a hexadecimal significand and a power of 2.
// Integer conversions only, which the board images' formatting has too.
inline std::string bits(std::uint32_t u) {
  const std::uint32_t magnitude = u & 0x7fffffffu;
  const char* sign = (u >> 31) != 0 ? "-" : "+";
  const unsigned hex = static_cast<unsigned>(u);
  char text[64];
  if (magnitude > 0x7f800000u) {
    std::snprintf(text, sizeof text, "0x%08x (%s NaN)", hex,
                  nan_encoding::is_signalling(u) ? "signalling" : "quiet");
  } else if (magnitude == 0x7f800000u) {
    std::snprintf(text, sizeof text, "0x%08x (%sinfinity)", hex, sign);
  } else if (magnitude == 0) {
    std::snprintf(text, sizeof text, "0x%08x (%s0)", hex, sign);
  } else {
    const int biased = static_cast<int>(magnitude >> 23);
    const int power = biased == 0 ? -126 : biased - 127;
    std::snprintf(text, sizeof text, "0x%08x (%s0x%d.%06xp%s%d%s)", hex,
                  sign[0] == '-' ? "-" : "", biased == 0 ? 0 : 1,
                  static_cast<unsigned>((magnitude & 0x7fffffu) << 1),
                  power < 0 ? "-" : "+", power < 0 ? -power : power,
                  biased == 0 ? ", subnormal" : "");
  }
  return text;
}

// "ERANGE", "EDOM", "0"; any other number as it is.
inline std::string error_number(int e) {
  if (e == ERANGE) return "ERANGE";
  if (e == EDOM) return "EDOM";
  return std::to_string(e);
}

}  // namespace shown

struct Bits {
  std::uint32_t value;
  friend bool operator==(Bits, Bits) = default;
  friend void PrintTo(Bits b, std::ostream* out) { *out << shown::bits(b.value); }
};

struct ErrorNumber {
  int value;
  friend bool operator==(ErrorNumber, ErrorNumber) = default;
  friend void PrintTo(ErrorNumber e, std::ostream* out) {
    *out << shown::error_number(e.value);
  }
};

struct FlagSet {
  fp::Flags value;
  friend bool operator==(FlagSet, FlagSet) = default;
  friend void PrintTo(FlagSet f, std::ostream* out) {
    *out << fp::flag_names(f.value);
  }
};

#endif
