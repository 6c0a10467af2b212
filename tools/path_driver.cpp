// path_driver CLASS: calls ldexpf exactly once, with an argument of the
// given class, so that an instruction trace of the run holds one pass
// through each path of the routine and nothing else of it.  The classes are
// named by what the call returns in the default rounding mode:
//   nan infinity zero normal subnormal overflow underflow

#include <cstdio>
#include <cstring>

#include "ldexpf.h"

namespace {

struct Path {
  const char* name;
  float x;
  int n;
};

// Each x is an ordinary value of its class; NaN, infinity and zero return
// before any call, so their n is a plain one.
constexpr Path paths[] = {
    {"nan", __builtin_nanf(""), 1},
    {"infinity", __builtin_inff(), 1},
    {"zero", 0.0f, 1},
    {"normal", 1.5f, 3},           // 12
    {"subnormal", 1.5f, -140},     // 1.5 * 2^-140, exact as a subnormal
    {"overflow", 1.5f, 128},       // past the largest finite value
    {"underflow", 1.5f, -200},     // below half the smallest subnormal
};

}  // namespace

int main(int argc, char** argv) {
  for (const Path& p : paths)
    if (argc == 2 && std::strcmp(argv[1], p.name) == 0) {
      // volatile: the arguments are not known to the compiler at the call.
      volatile float x = p.x;
      volatile int n = p.n;
      const float r = ldexpf(x, n);
      std::printf("%s %a\n", p.name, static_cast<double>(r));
      return 0;
    }
  std::fprintf(stderr,
               "usage: path_driver nan|infinity|zero|normal|subnormal|"
               "overflow|underflow\n");
  return 2;
}
