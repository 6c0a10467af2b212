// The number of worker threads a sweep starts: the job count of the run
// that started it (LDEXPF_JOBS, which scripts/report.sh and scripts/test.sh
// export from their -j), or else one for each core.  The tests that sweep
// ask ctest for every job slot (PROCESSORS), so that a run given N jobs
// runs N threads at a time, not N tests beside a sweep of one per core.
#ifndef LDEXPF_KIT_JOBS_H
#define LDEXPF_KIT_JOBS_H

#include <algorithm>
#include <cstdlib>
#include <thread>

namespace kit {

inline unsigned worker_threads() {
  if (const char* given = std::getenv("LDEXPF_JOBS")) {
    char* end = nullptr;
    const unsigned long n = std::strtoul(given, &end, 10);
    if (end != given && *end == '\0' && n >= 1 && n <= 4096)
      return static_cast<unsigned>(n);
  }
  return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace kit

#endif
