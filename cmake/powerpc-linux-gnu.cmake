# Cross-building for 32-bit big-endian PowerPC, hard float, SysV ELF ABI,
# with Debian's powerpc-linux-gnu toolchain; test programs run under
# qemu-ppc's user-mode emulation against the target's C library.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR powerpc)

set(CMAKE_C_COMPILER powerpc-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER powerpc-linux-gnu-g++)

# The target's headers and libraries live under this prefix; the host's are
# never searched for them (programs, such as the binutils, come from the host).
set(LDEXPF_TARGET_PREFIX /usr/powerpc-linux-gnu)
set(CMAKE_FIND_ROOT_PATH "${LDEXPF_TARGET_PREFIX}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)


# ctest (and try_run) start every target program through the emulator, with
# the target's dynamic loader and libraries found under the prefix.
find_program(LDEXPF_QEMU_PPC qemu-ppc REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR "${LDEXPF_QEMU_PPC};-L;${LDEXPF_TARGET_PREFIX}")
