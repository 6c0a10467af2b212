// A sweep's count of cases and mismatches, with the first few mismatches
// kept in full for the report.
#ifndef LDEXPF_TESTS_TALLY_H
#define LDEXPF_TESTS_TALLY_H

#include <cstdint>
#include <utility>

template <class Mismatch>
struct Tally {
  static constexpr int kept = 8;  // mismatches kept in full
  std::uint64_t cases = 0;
  std::uint64_t mismatches = 0;
  Mismatch first[kept];

  // No more mismatches are kept in full: another is only counted, so the
  // words for it need not be made.
  bool full() const { return mismatches >= kept; }

  void keep(Mismatch m) {
    if (mismatches < kept) first[mismatches] = std::move(m);
    ++mismatches;
  }

  // Another tally's counts and kept mismatches, after this one's.
  void add(const Tally& other) {
    cases += other.cases;
    const std::uint64_t shown =
        other.mismatches < kept ? other.mismatches : std::uint64_t{kept};
    for (std::uint64_t i = 0; i < shown; ++i) keep(other.first[i]);
    mismatches += other.mismatches - shown;
  }
};

#endif
