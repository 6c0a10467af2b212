// A slice of the protocol sweeps on the board: the module linked with the
// recording stand-ins, checked by the same engine as on Linux
// (tests/protocol), at both ends of the blocks of 2^16 values where the
// module's decisions change, in all four rounding modes.
//
// Each image checks one held value of each sweep, picked by the board's
// place among the five (LDEXPF_BOARD_PLACE), so that the five boards
// together hold n at 0, +-1, 128 and INT_MAX in the x sweep, five kinds of x
// in the n sweep and four in the r sweep.

#include <climits>
#include <cstdint>

#include "checks.h"
#include "fp_modes.h"
#include "print.h"
#include "protocol_sweep.h"

#ifndef LDEXPF_BOARD_PLACE
#error "LDEXPF_BOARD_PLACE gives the board's place among the five, 0 to 4"
#endif

namespace {

using protocol::Swept;

constexpr std::int32_t x_sweep_ns[] = {0, 1, -1, 128, INT_MAX};
constexpr std::uint32_t n_sweep_xs[] = {0x3f800000, 0x80000001, 0x7f7fffff,
                                        0x00800000, 0xbf800000};
constexpr std::uint32_t r_sweep_xs[] = {0x3f800000, 0x00000001, 0xff7fffff,
                                        0x80800000, 0x12345678};

// The blocks of the zeros, the largest finite values, the infinities, the
// first quiet NaNs and the last NaNs of either sign; as n, those of 0 and
// the small exponents of both signs, INT_MIN and INT_MAX.  Each holds its
// deciding values at one end (0x00000000, 0x7f7fffff, 0x7f800000,
// 0x7fc00000, 0x7fffffff, ...): 2^12 values are checked at either end, so
// that a board's run takes a second or so (the 440 boards' emulation is the
// slowest, some 350 000 calls a second).
constexpr std::uint32_t blocks[] = {0x0000, 0x7f7f, 0x7f80, 0x7fc0, 0x7fff,
                                    0x8000, 0xff7f, 0xff80, 0xffc0, 0xffff};
constexpr std::uint64_t block = 1u << 16, end_run = 1u << 12;

}  // namespace

Verdict run_checks() {
  constexpr int p = LDEXPF_BOARD_PLACE;
  const protocol::Unit units[] = {
      {Swept::x, static_cast<std::uint32_t>(x_sweep_ns[p])},
      {Swept::n, n_sweep_xs[p]},
      {Swept::r, r_sweep_xs[p]}};
  protocol::Tally all;
  unsigned turn = p;
  for (const protocol::Unit& u : units)
    for (const std::uint32_t b : blocks) {
      const std::uint64_t first = b * block, last = first + block;
      for (const std::uint64_t begin : {first, last - end_run}) {
        protocol::Tally tally;
        protocol::check(u, begin, begin + end_run,
                        fp::all_roundings[turn++ % 4], tally);
        all.add(tally);
      }
    }
  const std::uint64_t shown =
      all.mismatches < protocol::Tally::kept ? all.mismatches
                                             : protocol::Tally::kept;
  for (std::uint64_t i = 0; i < shown; ++i)
    say("FAIL: %s\n", protocol::describe(all.first[i]).c_str());
  return {"protocol sweeps, both ends of 30 blocks", static_cast<unsigned>(all.cases),
          static_cast<unsigned>(all.mismatches)};
}
