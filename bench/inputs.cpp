#include "inputs.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>

namespace bench {
namespace {

// std::mt19937's output sequence is fixed by the C++ standard; the mapping
// to ranges below is our own, so the tables do not depend on how a library
// implements its distributions.
class Draw {
 public:
  explicit Draw(std::uint32_t seed) : engine_(seed) {}
  std::uint32_t bits() { return static_cast<std::uint32_t>(engine_()); }
  // Uniform in [lo, hi], to within 2^-32 of uniform.
  int between(int lo, int hi) {
    const std::uint64_t span = static_cast<std::uint64_t>(hi - lo) + 1;
    return lo + static_cast<int>((bits() * span) >> 32);
  }

 private:
  std::mt19937 engine_;
};

float float_of(std::uint32_t u) {
  float f;
  std::memcpy(&f, &u, sizeof f);
  return f;
}
std::uint32_t bits_of(float f) {
  std::uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

// A normal x with unbiased exponent e, random sign and fraction, and the n
// that puts x * 2^n in [2^t, 2^(t+1)), t drawn from [t_lo, t_hi].  When
// n_normal is set, e is drawn so that 2^n is normal too: the floors build
// 2^n from its exponent bits and are right only then.
void scaled_pair(Draw& d, int t_lo, int t_hi, float& x, int& n,
                 bool n_normal = false) {
  const int t = d.between(t_lo, t_hi);
  const int e = n_normal ? d.between(std::max(-126, t - 127),
                                     std::min(127, t + 126))
                         : d.between(-126, 127);
  const std::uint32_t sign = d.bits() & 0x80000000u;
  const std::uint32_t fraction = d.bits() & 0x007fffffu;
  x = float_of(sign | static_cast<std::uint32_t>(e + 127) << 23 | fraction);
  n = t - e;
}

Inputs make(Class c) {
  Inputs in{};
  Draw d(0x5eed0000u + static_cast<std::uint32_t>(c));
  for (int i = 0; i < count; ++i) {
    float& x = in.x[i];
    int& n = in.n[i];
    const std::uint32_t sign = d.bits() & 0x80000000u;
    switch (c) {
      // [2^t, 2^(t+1)) with t in [-126, 127]: normal, and rounding cannot
      // leave the range since the scaling is exact.
      case Class::normal: scaled_pair(d, -126, 127, x, n, true); break;
      // t in [-149, -128]: below 2^-127, so subnormal even if rounded up,
      // and at least 2^-149, so never zero.
      case Class::subnormal: scaled_pair(d, -149, -128, x, n); break;
      // At least 2^128: past the largest finite value.
      case Class::overflow: scaled_pair(d, 128, 400, x, n); break;
      // Below 2^-150, half the smallest subnormal: rounds to zero.
      case Class::underflow: scaled_pair(d, -400, -151, x, n); break;
      // The arguments that come back as they are; n is kept in the normal
      // range so that the floors do an ordinary multiplication.
      case Class::zero: x = float_of(sign); n = d.between(-100, 100); break;
      case Class::infinity:
        x = float_of(sign | 0x7f800000u);
        n = d.between(-100, 100);
        break;
      case Class::nan:
        x = float_of(sign | 0x7fc00000u | (d.bits() & 0x003fffffu));
        n = d.between(-100, 100);
        break;
    }
  }
  in.x[count] = in.x[0];
  return in;
}

const Inputs tables[] = {make(Class::normal),    make(Class::subnormal),
                         make(Class::overflow),  make(Class::underflow),
                         make(Class::zero),      make(Class::infinity),
                         make(Class::nan)};

const char* const names[] = {"normal", "subnormal", "overflow", "underflow",
                             "zero",   "infinity",  "nan"};

}  // namespace

const char* name(Class c) { return names[static_cast<int>(c)]; }

bool class_of(const char* s, Class& c) {
  for (Class k : all_classes)
    if (std::strcmp(s, name(k)) == 0) {
      c = k;
      return true;
    }
  return false;
}

const Inputs& inputs(Class c) { return tables[static_cast<int>(c)]; }

bool belongs(Class c, float x, float r) {
  switch (c) {
    case Class::normal: return std::fpclassify(r) == FP_NORMAL;
    case Class::subnormal: return std::fpclassify(r) == FP_SUBNORMAL;
    case Class::overflow: return std::fpclassify(r) == FP_INFINITE;
    case Class::underflow: return std::fpclassify(r) == FP_ZERO;
    case Class::zero:
    case Class::infinity:
    case Class::nan: return bits_of(r) == bits_of(x);
  }
  return false;
}

}  // namespace bench
