// __errno(): the address of the calling thread's errno.  errno is the C
// library's own thread-local lvalue, so a caller reading errno after ldexpf
// reads exactly what was stored here.

#include <cerrno>

#include "platform.h"

extern "C" int* __errno(void) noexcept { return &errno; }
