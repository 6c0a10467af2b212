// count_<link> CLASS CONTENDER: calls CONTENDER once on every entry of
// CLASS's table, for callgrind to count the instructions inside it.  The
// count is taken with --toggle-collect on the contender's symbol, so only
// the contender's own instructions (and those of what it calls) are
// counted, never this loop's.

#include <cstdio>
#include <cstring>

#include "contenders.h"
#include "provenance.h"

int main(int argc, char** argv) {
  using namespace bench;
  Class k;
  if (argc != 3 || !class_of(argv[1], k)) {
    std::fprintf(stderr, "usage: %s CLASS CONTENDER\n", argv[0]);
    return 2;
  }
  if (!ours_are_called()) return 1;
  static float out[count];
  for (const Contender& c : contenders)
    if (std::strcmp(c.name, argv[2]) == 0) {
      c.independent(inputs(k), out);
      std::printf("%s %d calls\n", c.symbol, count);
      return 0;
    }
  std::fprintf(stderr, "%s: no contender %s\n", argv[0], argv[2]);
  return 2;
}
