"""The kit's reader of 32-bit PowerPC machine code: the instructions of a
relocatable object's functions, decoded (decoder); the known bits of a word
as a walk of the code follows them (known_bits)."""
