"""The kit's reader of ELF files, with pyelftools: symbols, relocations and
their targets, .ident, the GNU attributes, the code identity (files); the
one-line-per-property report (report); each ABI's contract (abis)."""
