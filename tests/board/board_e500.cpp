// The ppce500 board with an e500mc core.  Its devices lie in CCSR, at
// physical 0xF_E000_0000, beyond what the initial TLB1 entry maps (the
// first 64 MiB): a second TLB1 entry maps 16 MiB of it, cache-inhibited and
// guarded, at 0xE000_0000.  The console is the 16550 at CCSR + 0x4500; the
// run ends by a reset request (RSTCR, CCSR + 0xE00B0), which qemu started
// with -no-reboot takes as the end.

#include <cstdint>

#include "board.h"
#include "uart_16550.h"

namespace {

constexpr std::uint32_t ccsr = 0xe0000000u;  // where the entry maps it

}  // namespace

extern "C" void board_init() {
  constexpr std::uint32_t mas0 = 0x10000000u | (1u << 16);  // TLB1, entry 1
  constexpr std::uint32_t mas1 = 0x80000000u | 0x40000000u  // valid, protected
                                 | (14u << 7);              // 2^14 KiB
  constexpr std::uint32_t mas2 = ccsr | 0x8u | 0x2u;  // inhibited, guarded
  constexpr std::uint32_t mas3 = ccsr | 0x5u;  // supervisor read and write
  constexpr std::uint32_t mas7 = 0xfu;         // physical address bits 32-35
  asm volatile(
      "mtspr 624, %0\n\tmtspr 625, %1\n\tmtspr 626, %2\n\t"
      "mtspr 627, %3\n\tmtspr 944, %4\n\tisync\n\ttlbwe\n\tisync"
      :
      : "r"(mas0), "r"(mas1), "r"(mas2), "r"(mas3), "r"(mas7)
      : "memory");
}

extern "C" void board_write(const char* text, unsigned length) {
  uart_16550_write(ccsr + 0x4500, text, length);
}

extern "C" void board_end() {
  *reinterpret_cast<volatile std::uint32_t*>(ccsr + 0xe00b0) = 2;  // reset
  for (;;) {
  }
}
