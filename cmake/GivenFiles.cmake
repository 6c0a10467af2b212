# What configure's checks of the files an integrator gives share
# (ForeignPlatform.cmake for LDEXPF_PLATFORM, ForeignModule.cmake for
# LDEXPF_MODULE).

# ldexpf_check_given_paths(<option> <path>...): stops configure, with one
# line naming the option, the path and the problem, unless every path is
# absolute and names an existing file; configure runs again whenever one of
# them changes.
function(ldexpf_check_given_paths option)
  foreach(path IN LISTS ARGN)
    if(NOT IS_ABSOLUTE "${path}")
      message(FATAL_ERROR "${option}: '${path}' is not an absolute path: "
                          "give each file by its absolute path")
    endif()
    if(NOT EXISTS "${path}")
      message(FATAL_ERROR "${option}: ${path}: no such file")
    endif()
    if(IS_DIRECTORY "${path}")
      message(FATAL_ERROR "${option}: ${path}: a directory, not a file")
    endif()
  endforeach()
  set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY
               CMAKE_CONFIGURE_DEPENDS ${ARGN})
endfunction()

# ldexpf_reference_object(<var>): sets <var> to an archive holding one object
# the build's compiler makes now for its target (platform_reference/), the
# reference the given files are compared with (kit/elf/given.py).
function(ldexpf_reference_object var)
  set(reference_dir "${CMAKE_BINARY_DIR}/platform_reference")
  set(reference "${reference_dir}/reference.a")
  if(NOT LDEXPF_REFERENCE_BUILT)
    set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
    try_compile(built "${reference_dir}/build"
      SOURCES "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/platform_reference/reference.cpp"
      COPY_FILE "${reference}"
      OUTPUT_VARIABLE log)
    if(NOT built)
      message(FATAL_ERROR "the compiler could not build the reference "
                          "object:\n${log}")
    endif()
    set(LDEXPF_REFERENCE_BUILT ON PARENT_SCOPE)
  endif()
  set(${var} "${reference}" PARENT_SCOPE)
endfunction()

# ldexpf_check_given_files(<option> <var> <script> <arg>...): runs the
# Python check <script> (pyelftools) with <arg>...; stops configure with
# "<option>: <the line it printed>" if it fails, else sets <var> to what it
# printed on standard output, one list item a line.
function(ldexpf_check_given_files option var script)
  include("${CMAKE_CURRENT_FUNCTION_LIST_DIR}/ElfPython.cmake")
  ldexpf_kit_python()
  execute_process(
    COMMAND ${LDEXPF_PYTHON} "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/${script}"
            ${ARGN}
    RESULT_VARIABLE status
    OUTPUT_VARIABLE printed OUTPUT_STRIP_TRAILING_WHITESPACE
    ERROR_VARIABLE problem ERROR_STRIP_TRAILING_WHITESPACE)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${option}: ${problem}")
  endif()
  string(REPLACE "\n" ";" printed "${printed}")
  set(${var} "${printed}" PARENT_SCOPE)
endfunction()
