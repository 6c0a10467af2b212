// A faulty __errno: one int for the whole process, not the calling thread's
// errno, as a layer written before threads would hand out.  A caller that
// reads errno after a range error does not see what was stored here.

static int error_number;

extern "C" int* __errno(void) noexcept { return &error_number; }
