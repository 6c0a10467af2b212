"""The kit's reader of 32-bit PowerPC machine code: the instructions of a
relocatable object's functions, decoded (decoder); the known bits of a word
as a walk of the code follows them (known_bits); an abstract run of a
function from a given entry, for a given bound of steps (walk); a program
run under qemu, traced one instruction at a time (trace).  The checks of
kit/object are the policies over it."""
