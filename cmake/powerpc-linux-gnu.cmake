# Cross-building for 32-bit big-endian PowerPC, hard float, SysV ELF ABI,
# with Debian's powerpc-linux-gnu toolchain, tested under qemu-ppc: the
# powerpc preset's target, for builds that name a toolchain file directly.
set(LDEXPF_CROSS_TRIPLE powerpc-linux-gnu)
set(LDEXPF_CROSS_QEMU qemu-ppc)
include("${CMAKE_CURRENT_LIST_DIR}/cross.cmake")
