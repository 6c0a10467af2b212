// The routine's screen, as math/s_ldexpf.cpp has it, for the faulty
// variants of the routine beside this file: each differs from the sound
// routine by its one fault, and none by its screens.
#ifndef LDEXPF_TESTS_PROTOCOL_FAULTS_SCREEN_H
#define LDEXPF_TESTS_PROTOCOL_FAULTS_SCREEN_H

// True for a finite, non-zero v, by quiet comparisons of its magnitude.
inline bool finite_nonzero(float v) {
  const float magnitude = __builtin_fabsf(v);
  return !(__builtin_isgreater(magnitude, 0x1.fffffep127f) ||
           __builtin_isunordered(magnitude, 0x1.fffffep127f)) &&
         __builtin_isgreater(magnitude, 0.0f);
}

#endif
