// Runs each case of semantics_cases.py's generated snippets: the snippet
// loads the case's state from its block, runs its one instruction and
// stores the state after into the block, which is printed whole, with its
// address, for semantics_cases.py check to compare with the semantics.
#include <cstdint>
#include <cstdio>

#include "fp_env.h"

extern "C" {
extern unsigned char proof_semantics_blocks[];
extern void (*const proof_semantics_table[])(unsigned char*);
extern const std::uint32_t proof_semantics_count;
}

int main() {
  constexpr unsigned block = 184;
  for (std::uint32_t k = 0; k < proof_semantics_count; ++k) {
    unsigned char* b = proof_semantics_blocks + k * block;
    proof_semantics_table[k](b);
    fp::fpscr::write(0);
    std::printf("case %u %08x", k, static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(b)));
    for (unsigned i = 0; i < block; i += 4)
      std::printf(" %02x%02x%02x%02x", b[i], b[i + 1], b[i + 2], b[i + 3]);
    std::printf("\n");
  }
  return 0;
}
