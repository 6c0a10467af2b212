// The floating-point environment as the tests read and write it: the
// rounding mode, the exception flags, and a saved state that brings back the
// mode with every flag clear.
//
// Where a sweep's speed depends on it, the register is read and written
// directly: MXCSR on x86-64 (binary32 arithmetic runs in SSE there) and the
// FPSCR on PowerPC, 32- and 64-bit alike.  Each access is a volatile asm
// with a memory clobber, so the compiler keeps it in order with the calls
// under test around it.  Every other CPU goes through <cfenv>, the C
// library's access to the environment (none of its math functions).
//
// Built with LDEXPF_FP_ENV_CFENV defined, for a platform layer not ours,
// x86-64 goes through <cfenv> too: such a layer may round and raise flags
// in the x87 unit, and fesetround, fetestexcept and feclearexcept act on
// SSE and x87 both.  PowerPC keeps its path, for the FPSCR is the one
// place of the mode and the flags that <cfenv> reads and writes there.
#ifndef LDEXPF_TESTS_FP_ENV_H
#define LDEXPF_TESTS_FP_ENV_H

#include <bit>
#include <cfenv>
#include <cstdint>

#include "fp_modes.h"

namespace fp {

#if defined(__x86_64__) && !defined(LDEXPF_FP_ENV_CFENV)

namespace mxcsr {
inline constexpr std::uint32_t ie = 1u << 0, ze = 1u << 2, oe = 1u << 3,
                               ue = 1u << 4, pe = 1u << 5;
inline constexpr std::uint32_t de = 1u << 1;  // denormal operand: not IEEE
inline constexpr std::uint32_t all_flags = ie | de | ze | oe | ue | pe;
inline constexpr int rc_shift = 13;
inline constexpr std::uint32_t rc_mask = 3u << rc_shift;

inline std::uint32_t read() {
  std::uint32_t v;
  asm volatile("stmxcsr %0" : "=m"(v) : : "memory");
  return v;
}
inline void write(std::uint32_t v) {
  asm volatile("ldmxcsr %0" : : "m"(v) : "memory");
}
inline constexpr std::uint32_t rc(Rounding r) {
  switch (r) {
    case Rounding::nearest: return 0;
    case Rounding::downward: return 1;
    case Rounding::upward: return 2;
    case Rounding::toward_zero: return 3;
  }
  return 0;
}
}  // namespace mxcsr

inline void set_rounding(Rounding r) {
  mxcsr::write((mxcsr::read() & ~mxcsr::rc_mask) |
               (mxcsr::rc(r) << mxcsr::rc_shift));
}
using State = std::uint32_t;
inline State clean_state() { return mxcsr::read() & ~mxcsr::all_flags; }
inline void restore(State s) { mxcsr::write(s); }
inline Flags raised_flags() {
  const std::uint32_t v = mxcsr::read();
  return ((v & mxcsr::ie) ? invalid : 0) | ((v & mxcsr::ze) ? divbyzero : 0) |
         ((v & mxcsr::oe) ? overflow : 0) | ((v & mxcsr::ue) ? underflow : 0) |
         ((v & mxcsr::pe) ? inexact : 0);
}

#elif defined(__powerpc__) && !defined(_SOFT_FLOAT)

namespace fpscr {
// Bits counted from the least significant end (IBM's bit k is 1 << (31-k)).
// On 64-bit PowerPC these are the low word of the register, where mffs puts
// them and which mtfsf 0xff writes.
inline constexpr std::uint32_t fx = 1u << 31, ox = 1u << 28, ux = 1u << 27,
                               zx = 1u << 26, xx = 1u << 25;
// The invalid-operation causes; VX is their OR and cannot be written.
inline constexpr std::uint32_t vx = 1u << 29;
inline constexpr std::uint32_t vx_causes = 0x01f80700u;
inline constexpr std::uint32_t all_flags = fx | ox | ux | zx | xx | vx_causes;
inline constexpr std::uint32_t rn_mask = 3u;

inline std::uint32_t read() {
  double image;
  asm volatile("mffs %0" : "=f"(image) : : "memory");
  return static_cast<std::uint32_t>(std::bit_cast<std::uint64_t>(image));
}
inline void write(std::uint32_t v) {
  const double image = std::bit_cast<double>(static_cast<std::uint64_t>(v));
  asm volatile("mtfsf 0xff, %0" : : "f"(image) : "memory");
}
inline constexpr std::uint32_t rn(Rounding r) {
  switch (r) {
    case Rounding::nearest: return 0;
    case Rounding::toward_zero: return 1;
    case Rounding::upward: return 2;
    case Rounding::downward: return 3;
  }
  return 0;
}
}  // namespace fpscr

inline void set_rounding(Rounding r) {
  fpscr::write((fpscr::read() & ~fpscr::rn_mask) | fpscr::rn(r));
}
using State = std::uint32_t;
inline State clean_state() { return fpscr::read() & ~fpscr::all_flags; }
inline void restore(State s) { fpscr::write(s); }
inline Flags raised_flags() {
  const std::uint32_t v = fpscr::read();
  return ((v & fpscr::vx) ? invalid : 0) | ((v & fpscr::zx) ? divbyzero : 0) |
         ((v & fpscr::ox) ? overflow : 0) | ((v & fpscr::ux) ? underflow : 0) |
         ((v & fpscr::xx) ? inexact : 0);
}

#else

namespace fenv {
inline int mode(Rounding r) {
  switch (r) {
    case Rounding::nearest: return FE_TONEAREST;
    case Rounding::upward: return FE_UPWARD;
    case Rounding::downward: return FE_DOWNWARD;
    case Rounding::toward_zero: return FE_TOWARDZERO;
  }
  return FE_TONEAREST;
}
}  // namespace fenv

inline void set_rounding(Rounding r) { std::fesetround(fenv::mode(r)); }
// The whole environment, control and status: fesetenv writes back the mode
// and the flags together, wherever the CPU keeps each (AArch64 has the mode
// in FPCR and the flags in FPSR, and restoring only one of them would lose
// the other).
using State = std::fenv_t;
// Taken with the flags cleared for the moment, so that the state holds
// none; the flags raised until now are then put back as they were.
inline State clean_state() {
  std::fexcept_t raised;
  std::fegetexceptflag(&raised, FE_ALL_EXCEPT);
  std::feclearexcept(FE_ALL_EXCEPT);
  State s;
  std::fegetenv(&s);
  std::fesetexceptflag(&raised, FE_ALL_EXCEPT);
  return s;
}
inline void restore(const State& s) { std::fesetenv(&s); }
inline Flags raised_flags() {
  const int v = std::fetestexcept(FE_ALL_EXCEPT);
  return ((v & FE_INVALID) ? invalid : 0) |
         ((v & FE_DIVBYZERO) ? divbyzero : 0) |
         ((v & FE_OVERFLOW) ? overflow : 0) |
         ((v & FE_UNDERFLOW) ? underflow : 0) |
         ((v & FE_INEXACT) ? inexact : 0);
}

#endif

// clean_state() is the current control state with every flag clear, and
// leaves the flags as they are; restore(s) writes it back at once (one
// instruction on the fast paths), which is how a loop clears the flags
// cheaply.
inline void clear_flags() { restore(clean_state()); }

// Sets a rounding mode for the lifetime of the object, then restores
// rounding to nearest.
class ScopedRounding {
 public:
  explicit ScopedRounding(Rounding r) { set_rounding(r); }
  ~ScopedRounding() { set_rounding(Rounding::nearest); }
  ScopedRounding(const ScopedRounding&) = delete;
  ScopedRounding& operator=(const ScopedRounding&) = delete;
};

}  // namespace fp

#endif
