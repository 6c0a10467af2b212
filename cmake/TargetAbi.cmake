# The ABI the target's compiler builds for, told by the processor's name:
# LDEXPF_ABI is the name of its entry in kit/elf/abis.py (empty for a
# processor the object checks do not know), LDEXPF_PPC32 whether it is
# 32-bit PowerPC, the delivery target.  Clang's module has an entry of its
# own where it differs (ppc32-clang, x86_64-clang), which the object checks
# choose.
set(LDEXPF_ABI "")
set(processor "${CMAKE_SYSTEM_PROCESSOR}")
if(processor MATCHES "^(powerpc|ppc)$")
  set(LDEXPF_ABI ppc32)
elseif(processor MATCHES "^(powerpc64|ppc64)$")
  set(LDEXPF_ABI ppc64)
elseif(processor MATCHES "^(powerpc64le|ppc64le)$")
  set(LDEXPF_ABI ppc64le)
elseif(processor MATCHES "^(x86_64|AMD64|amd64)$")
  set(LDEXPF_ABI x86_64)
elseif(processor MATCHES "^(aarch64|arm64)$")
  set(LDEXPF_ABI aarch64)
elseif(processor MATCHES "^arm")
  set(LDEXPF_ABI armhf)
elseif(processor MATCHES "^(s390x|riscv64|mips)$")
  set(LDEXPF_ABI ${processor})
endif()
unset(processor)
if(LDEXPF_ABI STREQUAL "ppc32")
  set(LDEXPF_PPC32 ON)
else()
  set(LDEXPF_PPC32 OFF)
endif()
