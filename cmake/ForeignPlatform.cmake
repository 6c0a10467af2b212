# A platform layer given by the integrator (LDEXPF_PLATFORM): objects or
# static archives that define _scalbnf and __errno with C linkage, linked
# with the routine's module in place of our stand-ins.  Checked here, at
# configure time, so that a wrong file stops configure with one line that
# names it and the problem:
#  * every path absolute and an existing file;
#  * every file a relocatable ELF object or an archive of them, for the
#    machine, word size and byte order of this build's compiler (compared
#    with an object it makes now);
#  * _scalbnf and __errno defined, as functions, once each.
# Sets LDEXPF_PLATFORM_OBJECTS, the objects to link: the objects given and
# the members of the archives given (written under the build tree, and
# written again whenever a given file changes, which makes configure run
# again).
foreach(path IN LISTS LDEXPF_PLATFORM)
  if(NOT IS_ABSOLUTE "${path}")
    message(FATAL_ERROR "LDEXPF_PLATFORM: '${path}' is not an absolute path: "
                        "give each object or archive by its absolute path")
  endif()
  if(NOT EXISTS "${path}")
    message(FATAL_ERROR "LDEXPF_PLATFORM: ${path}: no such file")
  endif()
  if(IS_DIRECTORY "${path}")
    message(FATAL_ERROR "LDEXPF_PLATFORM: ${path}: a directory, not an "
                        "object or archive")
  endif()
endforeach()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${LDEXPF_PLATFORM})

set(reference_dir "${CMAKE_BINARY_DIR}/platform_reference")
set(reference "${reference_dir}/reference.a")
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
try_compile(reference_built "${reference_dir}/build"
  SOURCES "${CMAKE_CURRENT_LIST_DIR}/platform_reference/reference.cpp"
  COPY_FILE "${reference}"
  OUTPUT_VARIABLE reference_log)
unset(CMAKE_TRY_COMPILE_TARGET_TYPE)
if(NOT reference_built)
  message(FATAL_ERROR "LDEXPF_PLATFORM: the compiler could not build the "
                      "reference object:\n${reference_log}")
endif()

include("${CMAKE_CURRENT_LIST_DIR}/ElfPython.cmake")
ldexpf_find_elf_python()
execute_process(
  COMMAND "${LDEXPF_ELF_PYTHON}" -B "${CMAKE_CURRENT_LIST_DIR}/check_platform.py"
          "${reference}" "${CMAKE_BINARY_DIR}/platform_objects" ${LDEXPF_PLATFORM}
  RESULT_VARIABLE status
  OUTPUT_VARIABLE objects OUTPUT_STRIP_TRAILING_WHITESPACE
  ERROR_VARIABLE problem ERROR_STRIP_TRAILING_WHITESPACE)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "LDEXPF_PLATFORM: ${problem}")
endif()
string(REPLACE "\n" ";" LDEXPF_PLATFORM_OBJECTS "${objects}")
message(STATUS "Platform layer: ${LDEXPF_PLATFORM}")
