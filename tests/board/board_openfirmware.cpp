// The Open Firmware boards: g3beige (750) and mac99 (7400) under OpenBIOS.
// Everything goes through the client interface whose entry point OpenBIOS
// passed in r5: the console is the instance /chosen's "stdout" names, and
// the run ends by having Open Firmware interpret "reset-all", which qemu
// started with -no-reboot takes as the end.

#include <cstdint>

#include "board.h"

// Set by _start before .bss is cleared, so it lives in .data.
extern "C" {
__attribute__((section(".data"))) std::uint32_t openfirmware_entry = 0;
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
