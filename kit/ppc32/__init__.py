"""The kit's reader of 32-bit PowerPC machine code: the instructions of a
relocatable object's functions, decoded (decoder); the known bits of a word
as a walk of the code follows them (known_bits); an abstract run of a
function from a given entry, for a given bound of steps (walk); a program
run under qemu, traced one instruction at a time (trace); the machine's
instructions as z3 terms (semantics) and the proof of ldexpf's code for
every input by symbolic execution with them (proof).  The checks of
kit/object are the policies over it."""
