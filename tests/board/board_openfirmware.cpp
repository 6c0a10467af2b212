// The Open Firmware boards: g3beige (750) and mac99 (7400) under OpenBIOS.
// Everything goes through the client interface whose entry point OpenBIOS
// passed in r5: the console is the instance /chosen's "stdout" names, and
// the run ends by having Open Firmware interpret "reset-all", which qemu
// started with -no-reboot takes as the end.  The interrupts a fault of the
// program raises are taken from OpenBIOS, whose own handlers would stop
// the run without a word.

#include <cstdint>

#include "board.h"

extern "C" {
// Set by _start before .bss is cleared, so it lives in .data.
__attribute__((section(".data"))) std::uint32_t openfirmware_entry = 0;
// The machine state board_exception runs in (_start's own).
std::uint32_t openfirmware_msr;
// The code each vector taken is given (start_openfirmware.S).
extern const std::uint32_t classic_vector[], classic_vector_end[];
}

namespace {

// One client interface call: service name, argument and result counts,
// then the arguments and room for the results, one cell each.
std::uint32_t call(const char* service, std::uint32_t nargs,
                   std::uint32_t nret, const std::uint32_t* args,
                   std::uint32_t* rets) {
  std::uint32_t cells[3 + 8] = {reinterpret_cast<std::uint32_t>(service),
                                nargs, nret};
  for (std::uint32_t i = 0; i < nargs; ++i) cells[3 + i] = args[i];
  using Entry = int (*)(std::uint32_t*);
  const int status = reinterpret_cast<Entry>(openfirmware_entry)(cells);
  for (std::uint32_t i = 0; i < nret; ++i) rets[i] = cells[3 + nargs + i];
  return static_cast<std::uint32_t>(status);
}

std::uint32_t stdout_instance() {
  static std::uint32_t instance = 0;
  if (instance != 0) return instance;
  std::uint32_t chosen;
  const std::uint32_t path[] = {reinterpret_cast<std::uint32_t>("/chosen")};
  call("finddevice", 1, 1, path, &chosen);
  std::uint32_t size;
  const std::uint32_t get[] = {chosen,
                               reinterpret_cast<std::uint32_t>("stdout"),
                               reinterpret_cast<std::uint32_t>(&instance),
                               sizeof instance};
  call("getprop", 4, 1, get, &size);
  return instance;
}

}  // namespace

// The classic vectors lie at their offsets from physical 0, which OpenBIOS
// maps one to one.  The vectors of data and instruction storage stay
// OpenBIOS's: it fills its page table on demand through them.
extern "C" void board_init() {
  struct Vector {
    std::uintptr_t offset;
    const char* interrupt;
  };
  static constexpr Vector taken[] = {
      {0x200, "machine check"}, {0x600, "alignment"}, {0x700, "program"},
      {0x800, "floating-point unavailable"}, {0xf20, "AltiVec unavailable"}};
  const auto words = static_cast<unsigned>(classic_vector_end - classic_vector);
  for (const Vector& v : taken) {
    auto* code = reinterpret_cast<volatile std::uint32_t*>(v.offset);
    for (unsigned i = 0; i < words; ++i) code[i] = classic_vector[i];
    // lis r3, name@h; ori r3, r3, name@l
    const auto name = reinterpret_cast<std::uint32_t>(v.interrupt);
    code[0] = 0x3c600000u | (name >> 16);
    code[1] = 0x60630000u | (name & 0xffffu);
    // The new code reaches memory before the instruction cache is told.
    for (unsigned i = 0; i < words; i += 8)
      asm volatile("dcbst 0, %0\n\tsync\n\ticbi 0, %0"
                   : : "r"(code + i) : "memory");
    asm volatile("sync\n\tisync" : : : "memory");
  }
}

extern "C" void board_write(const char* text, unsigned length) {
  std::uint32_t written;
  const std::uint32_t args[] = {stdout_instance(),
                                reinterpret_cast<std::uint32_t>(text), length};
  call("write", 3, 1, args, &written);
}

extern "C" void board_end() {
  std::uint32_t catch_result;
  const std::uint32_t args[] = {reinterpret_cast<std::uint32_t>("reset-all")};
  call("interpret", 1, 1, args, &catch_result);
  for (;;) {
  }
}
