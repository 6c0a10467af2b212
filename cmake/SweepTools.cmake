# What every sweep tool needs, the front ends of tools/ and the faulty
# modules' tools of tests/ alike.

# The identity of the bytes the tools are linked with, for their records;
# the module's code identity is read with pyelftools.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} --version
  OUTPUT_VARIABLE compiler_banner OUTPUT_STRIP_TRAILING_WHITESPACE)
string(REGEX REPLACE "\n.*" "" compiler_banner "${compiler_banner}")
# A compiler that is told its target (clang --target=...) names it only when
# told it again.
set(target_flag "")
if(CMAKE_CXX_COMPILER_TARGET)
  set(target_flag "--target=${CMAKE_CXX_COMPILER_TARGET}")
endif()
execute_process(COMMAND ${CMAKE_CXX_COMPILER} ${target_flag} -dumpmachine
  OUTPUT_VARIABLE compiler_target OUTPUT_STRIP_TRAILING_WHITESPACE)
# object_identity(<tool> <platform target> <file>...): gives the tool a
# source object_identity.cpp of its own, the identity its records name
# (record::identity_text): the routine's module and the platform files it
# is linked with (the objects of the platform target, or the files of a
# platform layer given with LDEXPF_PLATFORM).
function(object_identity tool platform)
  set(dir "${PROJECT_BINARY_DIR}/generated/${tool}")
  add_custom_command(
    OUTPUT "${dir}/object_identity.cpp"
    COMMAND "${CMAKE_COMMAND}" "-DOUT=${dir}/object_identity.cpp"
            "-DMODULE=${LDEXPF_MODULE_OBJECT}"
            "-DPLATFORM=${ARGN}"
            "-DCOMPILER=${compiler_banner}" "-DTARGET=${compiler_target}"
            "-DPYTHON=${LDEXPF_ELF_PYTHON}" "-DKIT=${PROJECT_SOURCE_DIR}/kit"
            -P "${PROJECT_SOURCE_DIR}/cmake/ObjectIdentity.cmake"
    DEPENDS ${LDEXPF_MODULE_DEPENDS} ${platform} ${ARGN}
            "${PROJECT_SOURCE_DIR}/cmake/ObjectIdentity.cmake"
            "${PROJECT_SOURCE_DIR}/kit/record/code_identity.py"
            "${PROJECT_SOURCE_DIR}/kit/elf/files.py"
            "${PROJECT_SOURCE_DIR}/kit/elf/code_identity.py"
    VERBATIM)
  target_sources(${tool} PRIVATE "${dir}/object_identity.cpp")
endfunction()

# 32-bit targets such as PowerPC have no 64-bit atomic instructions: GCC
# calls libatomic for the sweeps' 64-bit counters (LDEXPF_ATOMIC64_INLINE
# off: link atomic).
include(CheckCXXSourceCompiles)
check_cxx_source_compiles([[
#include <atomic>
#include <cstdint>
std::atomic<std::uint64_t> c;
int main() { return static_cast<int>(c.fetch_add(1)); }
]] LDEXPF_ATOMIC64_INLINE)
