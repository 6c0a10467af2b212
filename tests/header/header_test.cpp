// The header beside the C library's <math.h> and <cmath>, in either order,
// compiled as C99 and as C++11: each translation unit calls ldexpf, and every
// call must reach this library's ldexpf (an overflow that sets ERANGE).

#include <cerrno>
#include <cstdint>

#include <gtest/gtest.h>

#include "bits.h"
#include "shown.h"

extern "C" float c_math_first(float, int);
extern "C" float c_ours_first(float, int);
float cpp_cmath_first(float, int);
float cpp_ours_first(float, int);

namespace {

TEST(Header, EveryInclusionOrderCallsThisLibrary) {
  for (auto call : {c_math_first, c_ours_first, cpp_cmath_first,
                    cpp_ours_first}) {
    errno = 0;
    EXPECT_EQ(Bits{bits_of(call(1.0f, 128))}, Bits{0x7f800000u});
    EXPECT_EQ(ErrorNumber{errno}, ErrorNumber{ERANGE});
    EXPECT_EQ(Bits{bits_of(call(0x1p-149f, 149))}, Bits{0x3f800000u});
  }
}

}  // namespace
