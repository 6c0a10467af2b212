// One answer from many sweep records: did every unit of a domain pass, all
// under the same bytes, with nothing missing?  The same for both kinds of
// record.
#ifndef LDEXPF_KIT_SWEEP_CHECK_H
#define LDEXPF_KIT_SWEEP_CHECK_H

#include <cstdint>
#include <string>
#include <vector>

#include "record.h"

namespace check {

// A unit the domain holds: its key (the columns of its line before the
// cases), how it is named, and the cases a run of it must have counted.
struct Expected {
  std::string key;
  std::string shown;
  std::uint64_t cases;
};

// Reads the records at `paths` and prints, on standard output, what they
// say of `domain`: the units passed, and by name those missing, failed
// (mismatches, or a count of cases other than the unit's, in any of its
// lines: a unit's worst line stands), recorded more than once, or run under
// bytes other than those most units passed under, and every line that is
// not whole.  Returns 0 when every unit passed and every line of the
// domain names the same module and platform objects, 1 when not, 2 when a
// record cannot be read at all (`tool` names the program in that message).
int judge(record::Kind kind, const char* tool,
          const std::vector<Expected>& domain,
          const std::vector<std::string>& paths);

}  // namespace check

#endif
