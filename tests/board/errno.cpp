// The board program's __errno: its error number is one plain int, as on a
// single-threaded board with no C library's thread-local errno.  The module
// stores ERANGE through the address returned here; the harness reads the
// same variable.

#include "board_errno.h"
#include "platform.h"

int board_error_number;

extern "C" int* __errno(void) noexcept { return &board_error_number; }
