// One answer from many sweep records: did every unit of a domain pass, all
// under the same bytes, with nothing missing?
#ifndef LDEXPF_TOOLS_SWEEP_CHECK_H
#define LDEXPF_TOOLS_SWEEP_CHECK_H

#include <cstdint>
#include <string>
#include <vector>

namespace check {

// A unit the domain holds, and the cases a run of it must have counted.
struct Expected {
  std::int32_t n, model_n;
  std::string mode;
  std::uint64_t stride, cases;
};

// Reads the records at `paths` and prints, on standard output, what they
// say of `domain`: the units passed, and by name those missing, failed
// (mismatches, or a count of cases other than the unit's), recorded more
// than once, or run under bytes other than those most units passed under.
// Returns 0 when every unit passed and every line of the domain names the
// same module and platform objects, 1 when not, 2 when a record cannot be
// read.
int judge(const std::vector<Expected>& domain,
          const std::vector<std::string>& paths);

}  // namespace check

#endif
