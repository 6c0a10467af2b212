// What each board's start-up gives the harness, and what the harness gives
// it back.  A board image has no operating system and no C library: its
// console and the end of its run are the board's own (board_*.cpp), the rest
// is the harness's.
#ifndef LDEXPF_TESTS_BOARD_BOARD_H
#define LDEXPF_TESTS_BOARD_BOARD_H

#include <cstdint>

extern "C" {

// Provided by each board: what it sets up before the harness runs (its
// devices' translation, its vectors where the start-up does not set them),
// its console, and the end of the run.
void board_init();
void board_write(const char* text, unsigned length);
[[noreturn]] void board_end();

// Provided by the harness: the start-up calls harness_main once the stack,
// the thread pointer, MSR[FP] and the exception vectors are set and
// board_init has returned; every
// vector it takes ends in board_exception, with the interrupt's name and
// the two registers that say where and in what state it came.
[[noreturn]] void harness_main();
[[noreturn]] void board_exception(const char* interrupt, std::uint32_t srr0,
                                  std::uint32_t srr1);
}

#endif
