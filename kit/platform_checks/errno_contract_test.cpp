// The platform's __errno against its contract (platform/platform.h), on its
// own: it returns the address of the calling thread's errno, the C
// library's own (the same address as &errno, and a store through it is what
// errno then reads), the same on every call from a thread and another in
// every other thread.  Each failure is one line naming the platform.

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform.h"

// The platform under test, as its reports name it: defined for each
// program, beside the platform's objects it is linked with.
extern const char platform_name[];

namespace {

constexpr int thread_count = 4;

std::string where(const void* p) {
  char text[32];
  std::snprintf(text, sizeof text, "%p", p);
  return text;
}

// What one thread saw: the addresses, and whether stores went through.
struct Seen {
  int* first;
  int* changed_to;  // a later call's address, when it differed
  int* own;         // &errno in that thread
  bool store_seen, errno_seen;
};

// Nothing is stored through an address that is not the thread's errno: it
// may be no address at all (a layer's __errno that returns errno's value,
// say), and the check must name that, not die of it.
Seen look() {
  Seen s{__errno(), nullptr, &errno, false, false};
  for (int i = 0; i < 1000; ++i) {
    int* again = __errno();
    if (again != s.first && !s.changed_to) s.changed_to = again;
  }
  if (s.first != s.own) return s;
  *s.first = 4321;
  s.store_seen = errno == 4321;
  errno = 1234;
  s.errno_seen = *s.first == 1234;
  errno = 0;
  return s;
}

std::string platform() {
  return std::string("platform ") + platform_name + ": __errno()";
}

void expect_thread_errno(const Seen& s, const std::string& thread) {
  if (s.first != s.own)
    ADD_FAILURE() << platform() << " in " << thread << " returned "
                  << where(s.first) << ", &errno is " << where(s.own)
                  << ": not the calling thread's errno, and nothing was "
                     "stored through it";
  else if (!s.store_seen || !s.errno_seen)
    ADD_FAILURE() << platform() << " in " << thread
                  << ": a store through it and errno do not see each other"
                  << ": not the calling thread's errno";
  if (s.changed_to)
    ADD_FAILURE() << platform() << " in " << thread << " returned "
                  << where(s.first) << ", then " << where(s.changed_to)
                  << ": not the same on every call from a thread";
}

TEST(PlatformErrno, IsTheCallingThreadsErrno) {
  expect_thread_errno(look(), "the main thread");
}

TEST(PlatformErrno, DiffersBetweenThreads) {
  // Every thread stays alive until all have looked: a thread that ended
  // could leave its errno's place to the next one.
  std::vector<Seen> seen(thread_count);
  std::latch all_looked(thread_count);
  std::vector<std::thread> threads;
  for (int t = 0; t < thread_count; ++t)
    threads.emplace_back([&seen, &all_looked, t] {
      seen[t] = look();
      all_looked.arrive_and_wait();
    });
  for (std::thread& t : threads) t.join();
  const Seen main_thread = look();
  for (int t = 0; t < thread_count; ++t) {
    const std::string name = "thread " + std::to_string(t + 1);
    expect_thread_errno(seen[t], name);
    if (seen[t].first == main_thread.first)
      ADD_FAILURE() << platform() << " in " << name << " returned "
                    << where(seen[t].first)
                    << ", as in the main thread: not the calling thread's "
                       "errno (one int for the whole process?)";
    for (int u = 0; u < t; ++u)
      if (seen[t].first == seen[u].first)
        ADD_FAILURE() << platform() << " in " << name << " and thread "
                      << u + 1 << " returned the same address "
                      << where(seen[t].first)
                      << ": not the calling thread's errno";
  }
}

}  // namespace
