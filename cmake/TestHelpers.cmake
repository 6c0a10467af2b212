# Helpers of the tests' CMake files.

# ldexpf_split_case(<case> <name-var> <checks-var> <rest-var>): a case of a
# table of expected answers, "name|check|...|argument|...", split into its
# name, the checks of kit/run/expect_run.sh (status=, out=, err=, last=,
# last_err=, stdout=)
# and the rest, the command and its arguments.
function(ldexpf_split_case case name_var checks_var rest_var)
  string(REPLACE "|" ";" case "${case}")
  list(POP_FRONT case name)
  # A case whose name is no test's name is a row split in the wrong place:
  # a list (";") inside a field makes several cases of one.
  if(NOT name MATCHES "^[A-Za-z0-9_]+$")
    message(FATAL_ERROR "a case named '${name}' (${case}): a list inside a "
                        "field of a table of cases? join it with \"|\"")
  endif()
  if(NOT case)
    message(FATAL_ERROR "the case ${name} runs no command")
  endif()
  set(checks "")
  while(case MATCHES "^(status|out|err|last|last_err|stdout)=")
    list(POP_FRONT case check)
    list(APPEND checks "${check}")
  endwhile()
  # A case that wants a failure asks for the verdict line it must end with,
  # as kit/run/expect_run.sh would refuse it at run time: said here, the
  # table stops configure at the row that lacks it.
  set(failing "${checks}")
  list(FILTER failing INCLUDE REGEX "^status=")
  list(FILTER failing EXCLUDE REGEX "^status=0$")
  set(verdict "${checks}")
  list(FILTER verdict INCLUDE REGEX "^last(_err)?=.")
  if(failing AND NOT verdict)
    message(FATAL_ERROR "the case ${name} wants ${failing} and asks for no "
                        "last line (last= or last_err=): a failure is asked "
                        "for its own verdict line")
  endif()
  set(${name_var} "${name}" PARENT_SCOPE)
  set(${checks_var} "${checks}" PARENT_SCOPE)
  set(${rest_var} "${case}" PARENT_SCOPE)
endfunction()

# ldexpf_test(<name> SOURCES ... [LIBS ...]): one GoogleTest binary, one
# ctest entry.
function(ldexpf_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_compile_options(${name} PRIVATE ${LDEXPF_TEST_FLAGS})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest_main)
  add_test(NAME ${name} COMMAND ${LDEXPF_WITH_MODULE}
           ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:${name}>)
  if(T_TIMEOUT)
    set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT})
  endif()
endfunction()
