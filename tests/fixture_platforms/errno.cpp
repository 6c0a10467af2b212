// The sound fixture's __errno: the calling thread's errno, the C library's
// own thread-local lvalue.

#include <cerrno>

extern "C" int* __errno(void) noexcept { return &errno; }
