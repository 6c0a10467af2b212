// The checks a board image runs: each image links one set of them, with
// the platform layer that set needs (outcome_table.cpp with ours built
// freestanding, protocol_slice.cpp with the recording stand-ins).
#ifndef LDEXPF_TESTS_BOARD_CHECKS_H
#define LDEXPF_TESTS_BOARD_CHECKS_H

struct Verdict {
  const char* what;
  unsigned cases;
  unsigned mismatches;
};

// Runs the checks, writing a FAIL line for each of the first mismatches.
Verdict run_checks();

// FAIL lines written for one set of checks before the rest are only
// counted.
inline constexpr unsigned shown_mismatches = 16;

#endif
