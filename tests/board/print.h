// Formatted text for a program with no C library: the subset of printf the
// harness and the protocol sweep's reports use (%d %u %x %s %c %%, with a
// width and zero padding), written to a buffer or to the board's console.
#ifndef LDEXPF_TESTS_BOARD_PRINT_H
#define LDEXPF_TESTS_BOARD_PRINT_H

#include <cstdarg>
#include <cstddef>

extern "C" {
int vsnprintf(char* out, std::size_t size, const char* format,
              std::va_list values);
int snprintf(char* out, std::size_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
}

// Formats into a line of at most 255 characters and writes it to the
// console.
void say(const char* format, ...) __attribute__((format(printf, 1, 2)));

#endif
