// An object the build's compiler makes for its target, whose ELF header says
// which machine, word size and byte order a given platform layer must match.
extern "C" int ldexpf_platform_reference() { return 0; }
