// An object the build's compiler makes for its target, whose ELF header says
// which machine, word size and byte order a given platform layer or module
// must match.  It passes a float, so that on PowerPC GCC records the float
// ABI it passes it by (Tag_GNU_Power_ABI_FP) for the given files to match.
extern "C" float ldexpf_platform_reference(float x) { return x; }
