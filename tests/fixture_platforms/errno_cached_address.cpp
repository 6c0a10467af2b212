// A faulty __errno: errno's address looked up on the first call and kept
// in one variable for the whole process, where the sound one (errno.cpp)
// keeps it for each thread.  It is right in the thread that called first
// (the main thread, in a program that calls before it starts threads) and
// hands every other thread that thread's errno.

#include <cerrno>

static int* address;

extern "C" int* __errno(void) noexcept {
  if (!address) address = &errno;
  return address;
}
