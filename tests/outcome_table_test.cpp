// ldexpf with the real scaling, case by case: result bits, errno and the
// raised flags, in each rounding mode.

#include <cerrno>
#include <climits>
#include <cstdint>

#include <gtest/gtest.h>

#include "fp_modes.h"
#include "observed_call.h"
#include "outcome_cases.h"
#include "shown.h"

namespace {

using namespace fp;
using outcome::cases;
using outcome::Case;
using outcome::Expected;

// errno holds this before every call: a range error must replace it with
// ERANGE and anything else must leave it as it is.
constexpr int sentinel = EDOM;

TEST(OutcomeTable, ResultErrnoAndFlagsInEveryRoundingMode) {
  for (const Case& c : cases)
    for (int m = 0; m < 4; ++m) {
      const Rounding mode = all_roundings[m];
      const Observed got = observe_ldexpf(c.x, c.n, mode, sentinel);
      const Expected& want = c.by_mode[m];
      SCOPED_TRACE(testing::Message() << c.what << ", " << name(mode));
      EXPECT_EQ(Bits{got.bits}, Bits{want.bits});
      EXPECT_EQ(ErrorNumber{got.error_number},
                ErrorNumber{want.erange ? ERANGE : sentinel});
      EXPECT_EQ(flag_names(got.flags), flag_names(c.flags));
    }
}

}  // namespace
