// The routine's protocol with its platform, checked over whole 32-bit
// ranges against the recording stand-ins: what ldexpf passes to _scalbnf,
// what it makes of what comes back, when it calls __errno and what it stores
// there, which flags it raises itself, and that it clears none: the first
// call of every block of 2^16 is made with every other flag raised.
//
// ldexpf sees three 32-bit inputs: x, n and the r that _scalbnf returns.
// Each sweep runs one of them over its 2^32 values with the other two held
// (or, where the held input would decide nothing, derived from the swept
// one), so that the three together try every value of every input.
#ifndef LDEXPF_TESTS_PROTOCOL_SWEEP_H
#define LDEXPF_TESTS_PROTOCOL_SWEEP_H

#include <cstdint>
#include <string>
#include <vector>

#include "fp_modes.h"
#include "tally.h"

namespace protocol {

enum class Swept { x, n, r };

// One sweep: the input that runs over 2^32 values and the value held fixed
// for it, an x bit pattern or an n.
//  * x swept, n held: _scalbnf answers with x's sign flipped, a finite
//    non-zero value whose bits differ from x's in every case.
//  * n swept, x held (finite, non-zero): _scalbnf answers with a finite
//    non-zero value that changes with n.
//  * r swept, x held (finite, non-zero) with n derived from it: _scalbnf
//    answers with r itself, every bit pattern in turn, NaNs, infinities and
//    zeros of both signs among them.
struct Unit {
  Swept swept;
  std::uint32_t held;
};

// Everything ldexpf is given and the answer _scalbnf gives it, for the value
// v of the swept input.
struct Inputs {
  std::uint32_t x;
  std::int32_t n;
  std::uint32_t r;
};
Inputs inputs(const Unit& u, std::uint32_t v);

struct Mismatch {
  Unit unit;
  Inputs in;
  fp::Rounding mode;
  std::string what;  // which expectation failed, with what was seen
};

using Tally = ::Tally<Mismatch>;

// Calls ldexpf for every value v in [begin, end) of the unit's swept input,
// in rounding mode `mode`, with the error number holding a sentinel before
// each call, and checks each call against the protocol.  The rounding mode is
// back to nearest on return.
void check(const Unit& u, std::uint64_t begin, std::uint64_t end,
           fp::Rounding mode, Tally& tally);

const char* name(Swept s);
std::string describe(const Mismatch& m);

// A unit's columns in a record, before its cases: the input swept, the
// value held (an n for the x sweep, an x bit pattern otherwise) and the
// stride (kit/record/record.h).
std::vector<std::string> record_fields(const Unit& u, std::uint64_t stride);
// The unit as a verdict names it: "r sweep, x 0x3f800000".
std::string shown(const Unit& u);

}  // namespace protocol

#endif
