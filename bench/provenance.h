// Before anything calls ldexpf: that the ldexpf this program calls is ours,
// in the program itself for the static build, in libldexpf.so for the
// shared one (the C library's math library is loaded too, by the C++
// runtime, and must not be the one that answers).
#ifndef LDEXPF_BENCH_PROVENANCE_H
#define LDEXPF_BENCH_PROVENANCE_H

#include <dlfcn.h>

#include <cstdio>
#include <cstring>

#include "contenders.h"

namespace bench {

inline bool lies_in(const void* fn, const char* library) {
  Dl_info where{}, self{};
  if (!dladdr(fn, &where) ||
      !dladdr(reinterpret_cast<const void*>(&lies_in), &self))
    return false;
  const bool ok = library ? std::strstr(where.dli_fname, library) != nullptr
                          : where.dli_fbase == self.dli_fbase;
  if (!ok)
    std::fprintf(stderr, "bench: a contender lies in %s, not in %s\n",
                 where.dli_fname, library ? library : "the program");
  return ok;
}

inline bool ours_are_called() {
#ifdef LDEXPF_BENCH_SHARED
  return lies_in(reinterpret_cast<const void*>(&ldexpf), "/libldexpf.so") &&
         lies_in(reinterpret_cast<const void*>(&floor_scale),
                 "/libldexpf_floor.so");
#else
  return lies_in(reinterpret_cast<const void*>(&ldexpf), nullptr) &&
         lies_in(reinterpret_cast<const void*>(&floor_scale), nullptr);
#endif
}

}  // namespace bench

#endif
