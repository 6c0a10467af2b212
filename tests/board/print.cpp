// vsnprintf and snprintf for the board images: the protocol sweep formats
// its reports with them, as it does with the C library's on Linux.  Only the
// conversions its formats and the harness's use are known; any other is
// copied through as it stands, so a format outside the subset shows in the
// output instead of being read wrongly.

#include "print.h"

#include <cstdint>

#include "board.h"

namespace {

struct Sink {
  char* out;
  std::size_t size;
  std::size_t length = 0;  // as if the buffer were unbounded
  void put(char c) {
    if (length + 1 < size) out[length] = c;
    ++length;
  }
};

void put_number(Sink& s, std::uint32_t magnitude, bool negative,
                unsigned base, unsigned width, bool zero_pad) {
  char digits[12];
  unsigned count = 0;
  do {
    digits[count++] = "0123456789abcdef"[magnitude % base];
    magnitude /= base;
  } while (magnitude != 0);
  const unsigned used = count + (negative ? 1 : 0);
  if (negative && zero_pad) s.put('-');
  for (unsigned i = used; i < width; ++i) s.put(zero_pad ? '0' : ' ');
  if (negative && !zero_pad) s.put('-');
  while (count != 0) s.put(digits[--count]);
}

}  // namespace

extern "C" int vsnprintf(char* out, std::size_t size, const char* format,
                         std::va_list values) {
  Sink s{out, size};
  for (const char* p = format; *p != '\0'; ++p) {
    if (*p != '%') {
      s.put(*p);
      continue;
    }
    const char* start = p++;
    const bool zero_pad = *p == '0';
    unsigned width = 0;
    while (*p >= '0' && *p <= '9') width = width * 10 + unsigned(*p++ - '0');
    switch (*p) {
      case 'd': {
        const int v = va_arg(values, int);
        // The magnitude of INT_MIN, formed without overflow.
        const std::uint32_t m = v < 0 ? 0u - static_cast<std::uint32_t>(v)
                                      : static_cast<std::uint32_t>(v);
        put_number(s, m, v < 0, 10, width, zero_pad);
        break;
      }
      case 'u':
        put_number(s, va_arg(values, unsigned), false, 10, width, zero_pad);
        break;
      case 'x':
        put_number(s, va_arg(values, unsigned), false, 16, width, zero_pad);
        break;
      case 's':
        for (const char* t = va_arg(values, const char*); *t != '\0'; ++t)
          s.put(*t);
        break;
      case 'c': s.put(static_cast<char>(va_arg(values, int))); break;
      case '%': s.put('%'); break;
      default:  // unknown: shown as written
        for (const char* t = start; t <= p && *t != '\0'; ++t) s.put(*t);
        if (*p == '\0') --p;
    }
  }
  if (size != 0) out[s.length < size ? s.length : size - 1] = '\0';
  return static_cast<int>(s.length);
}

extern "C" int snprintf(char* out, std::size_t size, const char* format, ...) {
  std::va_list values;
  va_start(values, format);
  const int n = vsnprintf(out, size, format, values);
  va_end(values);
  return n;
}

void say(const char* format, ...) {
  char line[256];
  std::va_list values;
  va_start(values, format);
  int n = vsnprintf(line, sizeof line, format, values);
  va_end(values);
  if (n > static_cast<int>(sizeof line) - 1) n = sizeof line - 1;
  board_write(line, static_cast<unsigned>(n));
}
