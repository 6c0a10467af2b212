// The board program's error number, which its __errno hands out.
#ifndef LDEXPF_TESTS_BOARD_BOARD_ERRNO_H
#define LDEXPF_TESTS_BOARD_BOARD_ERRNO_H

extern int board_error_number;

#endif
