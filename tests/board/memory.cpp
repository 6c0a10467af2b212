// The memory and string functions that compiled C++ calls by name even
// when freestanding (GCC emits memcpy, memmove and memset for copies and
// clears; std::string's inline code calls strlen): plain loops, built with
// -fno-builtin so that the compiler does not turn them into calls of
// themselves.

#include <cstddef>

extern "C" {

void* memcpy(void* to, const void* from, std::size_t size) {
  auto* t = static_cast<unsigned char*>(to);
  const auto* f = static_cast<const unsigned char*>(from);
  for (std::size_t i = 0; i < size; ++i) t[i] = f[i];
  return to;
}

void* memmove(void* to, const void* from, std::size_t size) {
  auto* t = static_cast<unsigned char*>(to);
  const auto* f = static_cast<const unsigned char*>(from);
  if (t < f)
    for (std::size_t i = 0; i < size; ++i) t[i] = f[i];
  else
    for (std::size_t i = size; i != 0; --i) t[i - 1] = f[i - 1];
  return to;
}

void* memset(void* to, int value, std::size_t size) {
  auto* t = static_cast<unsigned char*>(to);
  for (std::size_t i = 0; i < size; ++i) t[i] = static_cast<unsigned char>(value);
  return to;
}

std::size_t strlen(const char* text) {
  std::size_t n = 0;
  while (text[n] != '\0') ++n;
  return n;
}

}
