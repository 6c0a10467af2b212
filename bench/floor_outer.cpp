// The two-call floor: compiled apart from floor_scale, and without sibling
// calls (see CMakeLists.txt), so it makes a real call and returns after it.
#include "floor.h"

extern "C" float floor_outer(float x, int n) noexcept {
  return floor_scale(x, n);
}
