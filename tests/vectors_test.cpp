// Other projects' binary32 ldexp/scalbn vectors (data/ldexpf_vectors.tsv,
// sources and licences in its header): result, flags and errno, row by row.
// The sources write NaNs in the IEEE 754-2008 encoding; on a platform that
// reads the quiet bit the other way round, the invalid flag a NaN argument
// raises follows the platform's encoding instead.

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "fp_modes.h"
#include "nan_encoding.h"
#include "observed_call.h"

namespace {

using namespace fp;
using nan_encoding::is_nan;

// Whether a NaN is signalling under IEEE 754-2008: its quiet bit is clear.
bool signalling_in_754_2008(std::uint32_t x) {
  return is_nan(x) && (x & nan_encoding::quiet_bit) == 0;
}

bool parse_rounding(const char* text, Rounding& r) {
  for (Rounding candidate : all_roundings)
    if (std::strcmp(text, name(candidate)) == 0) {
      r = candidate;
      return true;
    }
  return false;
}

// "inexact,overflow" or "none", in the names flag_names writes.
bool parse_flags(const std::string& text, Flags& flags) {
  flags = none;
  if (text == "none") return true;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t comma = std::min(text.find(',', start), text.size());
    const std::string word = text.substr(start, comma - start);
    Flags bit = none;
    for (Flags f : {invalid, divbyzero, overflow, underflow, inexact})
      if (flag_names(f) == word) bit = f;
    if (bit == none) return false;
    flags |= bit;
    start = comma + 1;
  }
  return true;
}

constexpr int sentinel = EDOM;

TEST(Vectors, EveryRowMatches) {
  std::FILE* table = std::fopen(LDEXPF_VECTORS, "r");
  ASSERT_NE(table, nullptr) << LDEXPF_VECTORS;
  char line[512];
  int rows = 0;
  bool header_seen = false;
  while (std::fgets(line, sizeof line, table)) {
    if (line[0] == '#') continue;
    if (!header_seen) {  // the column names
      header_seen = true;
      continue;
    }
    char mode_text[16], flags_text[64], errno_text[16], source[128];
    unsigned x, expected;
    int n;
    ASSERT_EQ(std::sscanf(line, "%15s %x %d %x %63s %15s %127s", mode_text,
                          &x, &n, &expected, flags_text, errno_text, source),
              7)
        << line;
    Rounding mode;
    Flags want_flags;
    ASSERT_TRUE(parse_rounding(mode_text, mode)) << line;
    ASSERT_TRUE(parse_flags(flags_text, want_flags)) << line;
    const bool want_erange = std::strcmp(errno_text, "ERANGE") == 0;
    ++rows;
    if (is_nan(x)) {
      // Only a signalling NaN raises invalid: the row says so in its
      // sources' encoding, the call in the platform's.
      ASSERT_EQ((want_flags & invalid) != 0, signalling_in_754_2008(x)) << line;
      want_flags = (want_flags & ~invalid) |
                   (nan_encoding::is_signalling(x) ? invalid : none);
    }

    const Observed got = observe_ldexpf(x, n, mode, sentinel);
    SCOPED_TRACE(source);
    if (is_nan(expected))
      EXPECT_TRUE(is_nan(got.bits)) << std::hex << "got 0x" << got.bits;
    else
      EXPECT_EQ(got.bits, expected) << std::hex << "got 0x" << got.bits
                                    << " want 0x" << expected;
    EXPECT_EQ(flag_names(got.flags), flag_names(want_flags));
    EXPECT_EQ(got.error_number, want_erange ? ERANGE : sentinel);
  }
  std::fclose(table);
  EXPECT_EQ(rows, 265);  // every row of the table was read
}

}  // namespace
