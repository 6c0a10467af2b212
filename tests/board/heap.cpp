// operator new and delete for the board images, and the two errors
// std::string's inline code may report.  Only a failing check allocates:
// the protocol sweep builds the text of a mismatch in a std::string, keeps
// the first eight, and frees the rest.  So a small pool of fixed blocks is
// enough; a request larger than a block, or one with every block in use,
// ends the run with a message (the harness cannot go on without it).

#include <cstddef>
#include <cstdint>
#include <new>

#include "board.h"
#include "print.h"

namespace {

constexpr std::size_t block_size = 512;  // a mismatch's text is under 400
constexpr int blocks = 64;

alignas(16) unsigned char pool[blocks][block_size];
bool in_use[blocks];

[[noreturn]] void fail(const char* what) {
  say("FAIL: harness: %s\n", what);
  board_end();
}

}  // namespace

void* operator new(std::size_t size) {
  if (size > block_size) fail("an allocation larger than a pool block");
  for (int i = 0; i < blocks; ++i)
    if (!in_use[i]) {
      in_use[i] = true;
      return pool[i];
    }
  fail("the allocation pool is exhausted");
}

void operator delete(void* p) noexcept {
  if (p == nullptr) return;
  const auto offset = static_cast<unsigned char*>(p) - &pool[0][0];
  if (offset < 0 || offset >= static_cast<std::ptrdiff_t>(sizeof pool) ||
      offset % block_size != 0)
    fail("delete of a pointer not from the pool");
  in_use[offset / block_size] = false;
}

void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

// Built with -fno-exceptions, std::string reports these by calling them.
namespace std {
void __throw_bad_alloc() { fail("std::bad_alloc"); }
void __throw_length_error(const char* what) {
  say("FAIL: harness: std::length_error: %s\n", what);
  board_end();
}
}  // namespace std
