# Cross-building for a Debian target with its <triple>-gcc toolchain; test
# programs run under qemu's user-mode emulation against the target's own C
# library.  The preset names the target:
#   LDEXPF_CROSS_TRIPLE  the GNU triple, e.g. aarch64-linux-gnu
#   LDEXPF_CROSS_QEMU    the emulator, e.g. qemu-aarch64
#   LDEXPF_CROSS_COMPILER  gcc (the default) or clang: clang and clang++
#                        with --target=<triple>, which take the binutils,
#                        headers and libraries of the same Debian toolchain
# Nothing else is set: the compilers' own defaults are the target's ABI.
if(NOT LDEXPF_CROSS_TRIPLE OR NOT LDEXPF_CROSS_QEMU)
  message(FATAL_ERROR "cross.cmake needs LDEXPF_CROSS_TRIPLE and LDEXPF_CROSS_QEMU")
endif()
# try_compile projects read this file again, with these two passed on.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES
     LDEXPF_CROSS_TRIPLE LDEXPF_CROSS_QEMU LDEXPF_CROSS_COMPILER)

set(CMAKE_SYSTEM_NAME Linux)
string(REGEX REPLACE "-.*" "" CMAKE_SYSTEM_PROCESSOR "${LDEXPF_CROSS_TRIPLE}")

if(LDEXPF_CROSS_COMPILER STREQUAL "clang")
  set(CMAKE_C_COMPILER clang)
  set(CMAKE_CXX_COMPILER clang++)
  set(CMAKE_C_COMPILER_TARGET ${LDEXPF_CROSS_TRIPLE})
  set(CMAKE_CXX_COMPILER_TARGET ${LDEXPF_CROSS_TRIPLE})
elseif(NOT LDEXPF_CROSS_COMPILER OR LDEXPF_CROSS_COMPILER STREQUAL "gcc")
  set(CMAKE_C_COMPILER ${LDEXPF_CROSS_TRIPLE}-gcc)
  set(CMAKE_CXX_COMPILER ${LDEXPF_CROSS_TRIPLE}-g++)
else()
  message(FATAL_ERROR "LDEXPF_CROSS_COMPILER is gcc or clang, not '${LDEXPF_CROSS_COMPILER}'")
endif()

# The target's headers and libraries live under this prefix; the host's are
# never searched for them (programs, such as the binutils, come from the host).
set(LDEXPF_TARGET_PREFIX /usr/${LDEXPF_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH "${LDEXPF_TARGET_PREFIX}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# ctest (and try_run) start every target program through the emulator, with
# the target's dynamic loader and libraries found under the prefix.
find_program(LDEXPF_QEMU ${LDEXPF_CROSS_QEMU} REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR "${LDEXPF_QEMU};-L;${LDEXPF_TARGET_PREFIX}")
