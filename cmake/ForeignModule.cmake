# An object module given by the integrator (LDEXPF_MODULE), their own build
# of the routine, used in place of the one built from math/ by the
# libraries, the example, every test and tool and the benchmarks.  Checked
# here, at configure time, so that a wrong file stops configure with one
# line that names it and the problem:
#  * the path absolute and an existing file, not a directory;
#  * one relocatable ELF object (not an archive) for the machine, word size
#    and byte order of this build's compiler, and on PowerPC its float ABI
#    (compared with an object it makes now);
#  * no absolute relocation in its code, since the shared library links it;
#  * ldexpf defined, as a function with C linkage;
#  * _scalbnf and __errno needed from outside, and nothing else: any other
#    symbol would be bound to whatever defines it, the C library's public
#    scalbnf running in every test program in the platform's place, or
#    found nowhere halfway through the build (libgcc's register saves).
# What the routine's contract asks beyond that is the test suite's to check.
# Sets LDEXPF_MODULE_OBJECT (the file to link), LDEXPF_MODULE_DEPENDS and
# LDEXPF_MODULE_SHA256.
include("${CMAKE_CURRENT_LIST_DIR}/GivenFiles.cmake")
list(LENGTH LDEXPF_MODULE count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "LDEXPF_MODULE: '${LDEXPF_MODULE}': give one object "
                      "module, by its absolute path")
endif()
ldexpf_check_given_paths(LDEXPF_MODULE "${LDEXPF_MODULE}")
ldexpf_reference_object(reference)
ldexpf_check_given_files(LDEXPF_MODULE checked check_given_module.py
  "${reference}" "${CMAKE_BINARY_DIR}/module_object" "${LDEXPF_MODULE}")
list(GET checked 0 LDEXPF_MODULE_OBJECT)
list(GET checked 1 LDEXPF_MODULE_SHA256)
set(LDEXPF_MODULE_DEPENDS "${LDEXPF_MODULE}")
message(STATUS "Object module: ${LDEXPF_MODULE} sha256 ${LDEXPF_MODULE_SHA256} (given)")
# Whether the records of verification/ cover its code: a module with the
# code of a recorded one (another identification line, a compiler's banner)
# is covered by that record's sweeps; module_covered_by_records says so too.
file(GLOB records "${PROJECT_SOURCE_DIR}/verification/*.tsv")
include("${CMAKE_CURRENT_LIST_DIR}/ElfPython.cmake")
ldexpf_kit_python()
execute_process(
  COMMAND ${LDEXPF_PYTHON} "${PROJECT_SOURCE_DIR}/kit/record/covering_records.py"
          "${LDEXPF_MODULE}" ${records}
  OUTPUT_VARIABLE coverage OUTPUT_STRIP_TRAILING_WHITESPACE)
string(REPLACE "${PROJECT_SOURCE_DIR}/" "" coverage "${coverage}")
string(REGEX REPLACE "^module: [^\n]*\n" "" coverage "${coverage}")
string(REPLACE ";" "," coverage "${coverage}")
string(REPLACE "\n" ";" coverage "${coverage}")
foreach(line IN LISTS coverage)
  message(STATUS "Object module: ${line}")
endforeach()
# A module no record covers: on 32-bit PowerPC, whether the machine-code
# proof holds for it (kit/object/check_proof.py; machine_code_proof says
# the same among the tests).
if(LDEXPF_PPC32 AND coverage MATCHES "^not covered")
  execute_process(
    COMMAND ${LDEXPF_PYTHON} "${PROJECT_SOURCE_DIR}/kit/object/check_proof.py"
            "${LDEXPF_MODULE}"
    OUTPUT_VARIABLE proof ERROR_VARIABLE proof_error
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  string(REGEX MATCHALL "(^|\n)(FAIL|cannot prove|proof holds|proof fails)[^\n]*" proof "${proof}")
  if(NOT proof)
    set(proof "machine-code proof not run: ${proof_error}")
  endif()
  foreach(line IN LISTS proof)
    string(STRIP "${line}" line)
    message(STATUS "Object module: ${line}")
  endforeach()
endif()
