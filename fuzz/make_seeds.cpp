// make_seeds DIR: writes the fuzzer's seed corpus into DIR, one 9-byte input
// (see ldexpf_fuzzer.cpp) per file: every boundary x against every boundary
// n, so that fuzzing starts from each edge of the binary32 range and mutates
// outward.  The rounding mode turns from pair to pair, so each x and each n
// meets all four modes; a mode is one byte, the cheapest thing to mutate.

#include <climits>
#include <cstdint>
#include <cstdio>
#include <iterator>

namespace {

// x at the edges of the zeros, the subnormals, the normals and the
// significand patterns that round differently; the NaNs quiet and
// signalling.  Each is also written with the sign bit set.
constexpr std::uint32_t xs[] = {
    0x00000000, 0x00000001, 0x00000002, 0x00000003, 0x00400000, 0x007fffff,
    0x00800000, 0x00800001, 0x00ffffff, 0x3f800000, 0x3f800001, 0x3fc00000,
    0x3fffffff, 0x7f000000, 0x7f7fffff, 0x7f800000, 0x7fc00000, 0x7fffffff,
    0x7fa00000, 0x7f800001};

// n that move those x across a boundary, the clamp of the platform's
// scaling (300) and the int extremes.
constexpr std::int32_t ns[] = {
    0,    1,    -1,   127,  128,  149,  253,  254,  276,     277,
    278,  -126, -127, -149, -150, -151, -252, -276, -277,    -278,
    300,  301,  -300, -301, INT_MAX, INT_MIN, INT_MAX - 1, INT_MIN + 1};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  int written = 0;
  for (std::uint32_t sign : {0u, 0x80000000u})
    for (std::uint32_t i = 0; i < std::size(xs); ++i)
      for (std::uint32_t j = 0; j < std::size(ns); ++j) {
        const std::uint32_t x = sign | xs[i];
        const auto n = static_cast<std::uint32_t>(ns[j]);
        const unsigned mode = (i + j + (sign >> 31)) % 4;
        const unsigned char bytes[9] = {
            static_cast<unsigned char>(x), static_cast<unsigned char>(x >> 8),
            static_cast<unsigned char>(x >> 16),
            static_cast<unsigned char>(x >> 24),
            static_cast<unsigned char>(n), static_cast<unsigned char>(n >> 8),
            static_cast<unsigned char>(n >> 16),
            static_cast<unsigned char>(n >> 24),
            static_cast<unsigned char>(mode)};
        char path[4096];
        std::snprintf(path, sizeof path, "%s/x%08x_n%08x_m%u", argv[1],
                      static_cast<unsigned>(x), static_cast<unsigned>(n), mode);
        std::FILE* f = std::fopen(path, "wb");
        if (!f || std::fwrite(bytes, 1, sizeof bytes, f) != sizeof bytes ||
            std::fclose(f) != 0) {
          std::perror(path);
          return 1;
        }
        ++written;
      }
  std::printf("%d seeds in %s\n", written, argv[1]);
  return 0;
}
