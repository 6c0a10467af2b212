// The sound fixture's __errno: the calling thread's errno, the C library's
// own, its address looked up on a thread's first call and kept in a
// variable of that thread's own.  The thread-local storage is what makes
// the layer need more than the C library proper: a shared library that
// bundles it reaches its variable through the loader (__tls_get_addr).

#include <cerrno>

static thread_local int* address;

extern "C" int* __errno(void) noexcept {
  if (!address) address = &errno;
  return address;
}
