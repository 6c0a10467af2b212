// binary32 values as their bit patterns, and back.
#ifndef LDEXPF_TESTS_BITS_H
#define LDEXPF_TESTS_BITS_H

#include <bit>
#include <cstdint>

inline std::uint32_t bits_of(float v) { return std::bit_cast<std::uint32_t>(v); }
inline float float_of(std::uint32_t u) { return std::bit_cast<float>(u); }

#endif
