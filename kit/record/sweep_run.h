// The runner every sweep tool shares: its units cut into chunks, handed to
// a pool of threads, progress on a terminal, each finished unit's line
// written to the record under the lock, the run's closing line, and the
// first mismatches printed.  A tool gives what one chunk checks and what a
// unit's line says; the runner knows neither the domain nor the check.
#ifndef LDEXPF_KIT_SWEEP_RUN_H
#define LDEXPF_KIT_SWEEP_RUN_H

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "record.h"

namespace sweep_run {

template <class Tally>
struct Result {
  Tally all;
  double seconds = 0;
  // Why the run stopped short: the record could not be written, or a
  // thread could not be started.
  std::string error;
};

inline std::string duration(double seconds) {
  const long s = static_cast<long>(seconds);
  char text[32];
  std::snprintf(text, sizeof text, "%ldh%02ldm%02lds", s / 3600, s / 60 % 60,
                s % 60);
  return text;
}

// Runs `units` units of `chunks` chunks each on `threads` threads.
// check(unit, chunk, tally) checks one chunk; fields(unit) gives the
// columns of a unit's line before its cases.  `record` may be null (a run
// without a record); when a write to it fails the threads stop taking
// chunks and the result says why.  `expected_cases` is for the progress.
template <class Tally, class Check, class Fields>
Result<Tally> run(std::size_t units, std::uint64_t chunks, unsigned threads,
                  std::uint64_t expected_cases, record::Writer* record,
                  Check check, Fields fields) {
  const std::uint64_t total = units * chunks;
  std::atomic<std::uint64_t> next{0}, done_cases{0};
  std::atomic<bool> stop{false};
  std::vector<std::uint64_t> left(units, chunks);
  std::vector<Tally> tallies(units);
  std::mutex lock;
  Result<Tally> result;

  const auto worker = [&] {
    for (std::uint64_t c; !stop && (c = next.fetch_add(1)) < total;) {
      const std::size_t u = static_cast<std::size_t>(c / chunks);
      Tally tally;
      check(u, c % chunks, tally);
      done_cases += tally.cases;
      std::lock_guard<std::mutex> guard(lock);
      tallies[u].add(tally);
      if (--left[u] == 0 && record && !stop &&
          !record->unit(fields(u), tallies[u].cases, tallies[u].mismatches)) {
        result.error = record->error();
        stop = true;
      }
    }
  };

  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> pool;
  // A thread the system cannot start (a limit on threads or on memory)
  // stops the run with its reason rather than ending the program.
  const auto cannot_start = [&](std::size_t number, const std::system_error& e) {
    std::lock_guard<std::mutex> guard(lock);
    if (result.error.empty())
      result.error = "cannot start thread " + std::to_string(number) + " of " +
                     std::to_string(threads) + ": " + e.code().message();
    stop = true;
  };
  for (unsigned t = 0; t < threads && !stop; ++t) {
    try {
      pool.emplace_back(worker);
    } catch (const std::system_error& e) {
      cannot_start(t + 1, e);
    }
  }

  // Progress on a terminal: cases done, rate, time left.
  std::atomic<bool> finished{false};
  const auto show_progress = [&] {
    while (!finished) {
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      const double s = std::chrono::duration<double>(
                           std::chrono::steady_clock::now() - start).count();
      const double done = static_cast<double>(done_cases.load());
      const double fraction = expected_cases ? done / expected_cases : 1;
      const int width = 30, filled = static_cast<int>(fraction * width);
      const double rate = s > 0 ? done / s : 0;
      std::fprintf(stderr, "\r[%s%s] %5.1f%% %.3e cases, %.3e/s, %s left  ",
                   std::string(filled, '#').c_str(),
                   std::string(width - filled, '.').c_str(), 100 * fraction,
                   done, rate,
                   rate > 0 ? duration((expected_cases - done) / rate).c_str()
                            : "?");
    }
    std::fprintf(stderr, "\n");
  };
  std::thread progress;
  if (isatty(STDERR_FILENO)) {
    try {
      progress = std::thread(show_progress);
    } catch (const std::system_error&) {
      // No progress shown: the sweep itself does not need it.
    }
  }
  for (std::thread& t : pool) t.join();
  finished = true;
  if (progress.joinable()) progress.join();
  result.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
          .count();

  for (const Tally& t : tallies) result.all.add(t);
  if (record && result.error.empty()) {
    if (!record->run_ended(units, result.all.cases, result.all.mismatches,
                           result.seconds) ||
        !record->close())
      result.error = record->error();
  }
  return result;
}

// What a resume takes from its record: the units that passed under this
// program's bytes, each with the count of cases `expected` gives it, every
// line of it passed; and those that failed under them, a failure standing
// whatever a later line says.  Says so on standard output, with any line
// an earlier run left unfinished.
inline std::set<std::string> resumed(
    const char* tool, const record::Reading& r,
    const std::map<std::string, std::uint64_t>& expected) {
  std::set<std::string> passed;
  std::size_t failed = 0;
  const record::UnitLine* first_failed = nullptr;
  for (const auto& [key, o] :
       record::outcomes(r, record::this_program(), expected)) {
    if (!expected.count(key)) continue;
    if (o.passed) {
      passed.insert(key);
    } else if (++failed == 1) {
      first_failed = o.worst;
    }
  }
  if (r.first_line_cut)
    std::printf("%s: %s:1 is cut within its first line, left by a run that "
                "stopped while writing it: it holds no unit; starting it "
                "afresh\n", tool, r.path.c_str());
  if (r.unfinished)
    std::printf("%s: %s:%zu is unfinished, left by a run that stopped: it "
                "counts for nothing\n", tool, r.path.c_str(), r.unfinished);
  for (std::size_t line : r.cut)
    std::printf("%s: %s:%zu was cut short by a run that stopped: it counts "
                "for nothing\n", tool, r.path.c_str(), line);
  if (failed)
    std::printf("%s: %zu unit(s) failed in %s under this code, first at "
                "line %zu: run again, but a failure recorded stands\n",
                tool, failed, r.path.c_str(), first_failed->line);
  return passed;
}

// The first mismatches in full, one line each.
template <class Tally, class Describe>
void print_mismatches(const Tally& all, Describe describe) {
  for (std::uint64_t i = 0;
       i < std::min<std::uint64_t>(all.mismatches, Tally::kept); ++i)
    std::printf("mismatch: %s\n", describe(all.first[i]).c_str());
}

// Standard output written whole, or the tool's status for a failed write:
// a verdict that did not reach its reader is no verdict.
inline int output_status(const char* tool, int status) {
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "%s: standard output: cannot write: %s\n", tool,
                 std::strerror(errno));
    return 2;
  }
  return status;
}

}  // namespace sweep_run

#endif
