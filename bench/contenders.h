// The contenders, and the two ways of calling them over a table of inputs.
// Each loop is instantiated for one function, so every call in it is a
// direct call to that function's symbol, just as in a user's program: into
// the program itself for the static build, through the PLT for the shared
// build.
#ifndef LDEXPF_BENCH_CONTENDERS_H
#define LDEXPF_BENCH_CONTENDERS_H

#include "floor.h"
#include "inputs.h"
#include "ldexpf.h"

extern "C" float _scalbnf(float, int) noexcept;  // in the static library only

namespace bench {

using Scale = float(float, int) noexcept;

// Independent calls: nothing links one call to the next.
template <Scale* F>
void independent(const Inputs& in, float* out) {
  for (int i = 0; i < count; ++i) out[i] = F(in.x[i], in.n[i]);
}

// Dependent calls: the next x is the next table entry, made to wait for the
// previous result by OR-ing in (result AND 0).  Two bitwise instructions,
// opaque to the compiler, raise no flag for any operand; the chain adds
// their latency to every contender alike.
template <Scale* F>
float chained(const Inputs& in, float x) {
  float zero = 0.0f;
  asm("" : "+x"(zero));
  for (int i = 0; i < count; ++i) {
    float r = F(x, in.n[i]);
    x = in.x[i + 1];
    asm("andps %[zero], %[r]\n\torps %[r], %[x]"
        : [x] "+x"(x), [r] "+x"(r)
        : [zero] "x"(zero));
  }
  return x;
}

struct Contender {
  const char* name;   // as in the table
  const char* symbol; // what callgrind collects on
  void (*independent)(const Inputs&, float*);
  float (*chained)(const Inputs&, float);
};

#define LDEXPF_CONTENDER(label, fn) \
  Contender { label, #fn, &independent<fn>, &chained<fn> }

inline constexpr Contender contenders[] = {
    LDEXPF_CONTENDER("ldexpf", ldexpf),
#ifndef LDEXPF_BENCH_SHARED
    LDEXPF_CONTENDER("_scalbnf", _scalbnf),
#endif
    LDEXPF_CONTENDER("floor1", floor_scale),
    LDEXPF_CONTENDER("floor2", floor_outer),
};

#ifdef LDEXPF_BENCH_SHARED
inline constexpr const char* link_kind = "shared";
#else
inline constexpr const char* link_kind = "static";
#endif

}  // namespace bench

#endif
