# Every test carries labels, for what it checks and what it costs, by which
# scripts/test.sh and integrators select tests (ctest -L, -LE):
#   module      the routine's module: its behaviour, its object, its tools' runs
#   platform    the platform layer, and the platform the tests run on
#   kit         the kit's own checks: faulty fixtures rejected, tools' options,
#               records, resumes, shards (they run no module of the build)
#   board       on qemu-system-ppc's boards, with no operating system
#   package     the installed package and its consumers
#   example     the example program as a user runs it
#   sweep       a slice of an exhaustive sweep
#   full_sweep  the full sweep's tool over its domain: the slice, the Slurm runs
#   trace       reads qemu's instruction trace; the same on every core
#   slow        ten seconds or more on some target

# ldexpf_label_tests(<label>...): gives the labels to every test this
# directory added since the last call.
function(ldexpf_label_tests)
  get_property(tests DIRECTORY PROPERTY TESTS)
  get_property(labelled DIRECTORY PROPERTY LDEXPF_LABELLED)
  foreach(test IN LISTS tests)
    if(NOT test IN_LIST labelled)
      set_property(TEST ${test} APPEND PROPERTY LABELS ${ARGN})
      list(APPEND labelled ${test})
    endif()
  endforeach()
  set_property(DIRECTORY PROPERTY LDEXPF_LABELLED "${labelled}")
endfunction()

# ldexpf_add_labels(<test> <label>...): labels for one test, on top of
# those it has or will have from ldexpf_label_tests().
function(ldexpf_add_labels test)
  set_property(TEST ${test} APPEND PROPERTY LABELS ${ARGN})
endfunction()

# ldexpf_check_labels(<directory>): stops configure if the directory, or
# one below it, added a test that ldexpf_label_tests() did not label.
function(ldexpf_check_labels dir)
  get_property(tests DIRECTORY "${dir}" PROPERTY TESTS)
  get_property(labelled DIRECTORY "${dir}" PROPERTY LDEXPF_LABELLED)
  foreach(test IN LISTS tests)
    if(NOT test IN_LIST labelled)
      message(FATAL_ERROR "test ${test} (${dir}) has no label: "
                          "ldexpf_label_tests() (cmake/TestLabels.cmake)")
    endif()
  endforeach()
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    ldexpf_check_labels("${subdir}")
  endforeach()
endfunction()
