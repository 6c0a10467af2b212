// A 16550 UART's transmitter, the console of the Book E boards: a byte is
// written to THR once LSR says the holding register is empty.
#ifndef LDEXPF_TESTS_BOARD_UART_16550_H
#define LDEXPF_TESTS_BOARD_UART_16550_H

#include <cstdint>

inline void uart_16550_write(std::uintptr_t base, const char* text,
                             unsigned length) {
  volatile auto* uart = reinterpret_cast<volatile std::uint8_t*>(base);
  constexpr unsigned thr = 0, lsr = 5;
  constexpr std::uint8_t thr_empty = 0x20;
  for (unsigned i = 0; i < length; ++i) {
    if (text[i] == '\n') {
      while (!(uart[lsr] & thr_empty)) {
      }
      uart[thr] = '\r';
    }
    while (!(uart[lsr] & thr_empty)) {
    }
    uart[thr] = static_cast<std::uint8_t>(text[i]);
  }
}

#endif
