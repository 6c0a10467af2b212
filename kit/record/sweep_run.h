// The end of a sweep tool's run, the same for every sweep: the units'
// tallies added up, the record's closing line, and the first mismatches
// printed in full.
#ifndef LDEXPF_TOOLS_SWEEP_RUN_H
#define LDEXPF_TOOLS_SWEEP_RUN_H

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "sweep_record.h"

// `record` may be null (a run without --record); it is closed here.
// `describe` turns a kept mismatch into its line of text.
template <class Tally, class Describe>
Tally finish_run(const std::vector<Tally>& unit_tallies, std::FILE* record,
                 double seconds, Describe describe) {
  Tally all;
  for (const Tally& t : unit_tallies) all.add(t);
  if (record) {
    record::write_run_ended(record, unit_tallies.size(), all.cases,
                            all.mismatches, seconds);
    std::fclose(record);
  }
  for (std::uint64_t i = 0;
       i < std::min<std::uint64_t>(all.mismatches, Tally::kept); ++i)
    std::printf("mismatch: %s\n", describe(all.first[i]).c_str());
  return all;
}

#endif
