// Not a routine: ldexpf defined as a data object with C linkage, a float,
// as a wrong declaration makes it.  A program would branch into its four
// bytes; configure's check of a given module refuses it by the symbol's
// type.

extern "C" {
extern const float ldexpf;
const float ldexpf = 1.0f;
}
