// The tests' own access to the floating-point environment (fp_env.h), on
// whichever path the CPU takes: each rounding mode, set and then seen in
// the results of arithmetic; each flag, raised by arithmetic and then read;
// and a saved state that brings back its mode and clears the flags, with the
// mode and the flags kept apart everywhere else.  Every other test trusts
// these, so a port that confused the two (AArch64 keeps them in different
// registers) is stopped here with a plain message.

#include <cstdint>

#include <gtest/gtest.h>

#include "bits.h"
#include "fp_env.h"
#include "fp_modes.h"
#include "shown.h"

namespace {

using namespace fp;

// The rounding mode in force, told from results: 1 + 3 * 2^-25 lies between
// 1 and 1 + 2^-23, nearer the upper, and so does its negative on the other
// side; each mode rounds the pair differently.
Rounding observed_rounding() {
  volatile float one = 1.0f, above_half = 0x3p-25f;
  const std::uint32_t up = bits_of(one + above_half);
  const std::uint32_t down = bits_of(-one - above_half);
  const bool up_away = up == 0x3f800001u, down_away = down == 0xbf800001u;
  if (up_away && down_away) return Rounding::nearest;
  if (up_away) return Rounding::upward;
  if (down_away) return Rounding::downward;
  return Rounding::toward_zero;
}

TEST(FpEnv, EachRoundingModeIsSetAndSeenInResults) {
  for (Rounding r : all_roundings) {
    set_rounding(r);
    EXPECT_STREQ(name(observed_rounding()), name(r));
  }
  set_rounding(Rounding::nearest);
  {
    ScopedRounding scoped(Rounding::downward);
    EXPECT_STREQ(name(observed_rounding()), name(Rounding::downward));
  }
  EXPECT_STREQ(name(observed_rounding()), name(Rounding::nearest));
}

// Each operation raises exactly the flags listed.  Operands and result go
// through volatile variables, so that every operation is really carried out.
struct Raising {
  const char* what;
  float (*operation)();
  Flags flags;
};
volatile float zero = 0.0f, one = 1.0f, largest = 0x1.fffffep127f,
               smallest = 0x1p-149f, tie = 0x1p-24f;
volatile float result;
void perform(const Raising& r) { result = r.operation(); }
const Raising raisings[] = {
    {"0 / 0", [] { return zero / zero; }, invalid},
    {"1 / 0", [] { return one / zero; }, divbyzero},
    {"largest * 2", [] { return largest * 2.0f; }, overflow | inexact},
    {"smallest subnormal / 2", [] { return smallest / 2.0f; },
     underflow | inexact},
    {"1 + 2^-24", [] { return one + tie; }, inexact},
    {"1 + 1", [] { return one + one; }, none},
};

TEST(FpEnv, EachFlagRaisedIsReadAndClearedAgain) {
  for (const Raising& r : raisings) {
    SCOPED_TRACE(r.what);
    clear_flags();
    ASSERT_EQ(FlagSet{raised_flags()}, FlagSet{none});
    perform(r);
    EXPECT_EQ(flag_names(raised_flags()), flag_names(r.flags));
    clear_flags();
    EXPECT_EQ(flag_names(raised_flags()), flag_names(none));
  }
}

TEST(FpEnv, AStateBringsBackItsModeAndNoFlagAndLeavesTheRestAlone) {
  for (Rounding saved : all_roundings)
    for (Rounding other : all_roundings) {
      SCOPED_TRACE(testing::Message() << "saved " << name(saved) << ", then "
                                      << name(other));
      set_rounding(saved);
      clear_flags();
      perform(raisings[0]);  // invalid, raised before the state is taken
      const State s = clean_state();
      // Taking the state changed neither the flags nor the mode.
      EXPECT_EQ(flag_names(raised_flags()), flag_names(invalid));
      EXPECT_STREQ(name(observed_rounding()), name(saved));

      // Changing the mode keeps the flags; clearing them keeps the mode.
      set_rounding(other);
      perform(raisings[2]);  // overflow and inexact
      EXPECT_EQ(flag_names(raised_flags()),
                flag_names(invalid | overflow | inexact));
      clear_flags();
      EXPECT_EQ(FlagSet{raised_flags()}, FlagSet{none});
      EXPECT_STREQ(name(observed_rounding()), name(other));

      // Restoring brings back the saved mode with no flag raised.
      perform(raisings[1]);  // divbyzero
      restore(s);
      EXPECT_EQ(flag_names(raised_flags()), flag_names(none));
      EXPECT_STREQ(name(observed_rounding()), name(saved));
    }
  set_rounding(Rounding::nearest);
  clear_flags();
}

}  // namespace
