// Rounding modes and IEEE 754 exception flags, as plain values shared by the
// reference model and by the code that reads them off the hardware.
#ifndef LDEXPF_TESTS_FP_MODES_H
#define LDEXPF_TESTS_FP_MODES_H

#include <array>
#include <string>

namespace fp {

enum class Rounding { nearest, upward, downward, toward_zero };

inline constexpr std::array<Rounding, 4> all_roundings = {
    Rounding::nearest, Rounding::upward, Rounding::downward,
    Rounding::toward_zero};

// A set of exception flags, one bit each.
using Flags = unsigned;
inline constexpr Flags none = 0;
inline constexpr Flags invalid = 1u << 0;
inline constexpr Flags divbyzero = 1u << 1;
inline constexpr Flags overflow = 1u << 2;
inline constexpr Flags underflow = 1u << 3;
inline constexpr Flags inexact = 1u << 4;

inline const char* name(Rounding r) {
  switch (r) {
    case Rounding::nearest: return "nearest";
    case Rounding::upward: return "upward";
    case Rounding::downward: return "downward";
    case Rounding::toward_zero: return "towardzero";
  }
  return "?";
}

// "inexact,overflow" style, or "none".
inline std::string flag_names(Flags f) {
  static constexpr std::array<std::pair<Flags, const char*>, 5> names = {{
      {invalid, "invalid"}, {divbyzero, "divbyzero"}, {overflow, "overflow"},
      {underflow, "underflow"}, {inexact, "inexact"}}};
  std::string s;
  for (const auto& [bit, text] : names) {
    if (!(f & bit)) continue;
    if (!s.empty()) s += ',';
    s += text;
  }
  return s.empty() ? "none" : s;
}

}  // namespace fp

#endif
