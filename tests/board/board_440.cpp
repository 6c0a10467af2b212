// The 440-family boards: bamboo (440EP) and sam460ex (460EX).  The console
// is the 16550 at 0xEF60_0300.  On bamboo qemu's initial TLB maps all 4 GiB
// one to one, so the address reaches it as it stands; the 460EX has its
// UART at physical 0x4_EF60_0300, so on sam460ex a TLB entry of our own
// maps that 4 KiB page, cache-inhibited and guarded, at 0xEF60_0000.  The
// run ends by a system reset requested through DBCR0, which qemu started
// with -no-reboot takes as the end.

#include <cstdint>

#include "board.h"
#include "uart_16550.h"

namespace {

constexpr std::uint32_t uart_page = 0xef600000u;

}  // namespace

extern "C" void board_init() {
#if defined(LDEXPF_BOARD_SAM460EX)
  // 440 TLB entry 63: word 0 the page (valid, 4 KiB), word 1 the physical
  // page and its upper four bits, word 2 inhibited, guarded, supervisor
  // read and write.
  constexpr std::uint32_t entry = 63;
  constexpr std::uint32_t word0 = uart_page | 0x200u | (1u << 4);
  constexpr std::uint32_t word1 = uart_page | 0x4u;
  constexpr std::uint32_t word2 = 0x400u | 0x100u | 0x3u;
  asm volatile(
      "tlbwe %0, %3, 0\n\ttlbwe %1, %3, 1\n\ttlbwe %2, %3, 2\n\tisync"
      :
      : "r"(word0), "r"(word1), "r"(word2), "r"(entry)
      : "memory");
#endif
}

extern "C" void board_write(const char* text, unsigned length) {
  uart_16550_write(uart_page + 0x300, text, length);
}

extern "C" void board_end() {
  asm volatile("mtspr 308, %0" : : "r"(0x30000000u) : "memory");  // DBCR0
  for (;;) {
  }
}
