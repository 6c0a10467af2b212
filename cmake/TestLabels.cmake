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
# and, for a test that judges the module, the properties of its contract
# it checks, each a label checks:<property> (ldexpf_test_checks()), by which
# the verification report (tools/verification_report.py) gives each
# property its tests and scripts/test.sh selects them:
#   rounding     x*2^n rounded once, correctly, in each mode, with its flags
#   specials     a NaN, an infinity or a zero x back unchanged, no call
#   erange       ERANGE for an infinite, zero or NaN r, errno alone otherwise
#   calls        _scalbnf once with x and n as received; __errno after it
#   quiet        quiet comparisons: invalid only for a signalling NaN
#   threads      no state: any number of threads, each its own errno
#   fast_path    (32-bit PowerPC) specials within two comparisons, no call
#   object       the object module's file: symbols, data, relocations, .ident
#   isa          (32-bit PowerPC) only instructions of the cores it is for
#   coverage     (32-bit PowerPC) every instruction and branch both ways
#   path_counts  (32-bit PowerPC) instructions per path within the bounds
#   proof        (32-bit PowerPC) the machine-code proof: every x, n and r
#   layer        the platform layer against what the module asks of it
#   platform     the platform the tests run on
#   interface    the header, the libraries, the example, the package
#   boards       the module on qemu-system-ppc's boards, with the kit's own
#                freestanding layer, not the one given
#   records      the records in verification/ that cover the module's code
#   other_compilers  other compilers' modules of the same source
set(LDEXPF_PROPERTIES rounding specials erange calls quiet threads fast_path
    object isa coverage path_counts proof layer platform interface boards
    records other_compilers)

# A test with no TIMEOUT of its own is given this one: a hanging check (a
# layer that never returns, a qemu that never ends) is named, not waited on.
set(LDEXPF_DEFAULT_TIMEOUT 300)

# ldexpf_label_tests(<label>...): gives the labels to every test this
# directory added since the last call.
function(ldexpf_label_tests)
  get_property(tests DIRECTORY PROPERTY TESTS)
  get_property(labelled DIRECTORY PROPERTY LDEXPF_LABELLED)
  foreach(test IN LISTS tests)
    if(NOT test IN_LIST labelled)
      set_property(TEST ${test} APPEND PROPERTY LABELS ${ARGN})
      get_property(timeout TEST ${test} PROPERTY TIMEOUT)
      if(NOT timeout)
        set_property(TEST ${test} PROPERTY TIMEOUT ${LDEXPF_DEFAULT_TIMEOUT})
      endif()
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

# ldexpf_test_checks(<test> <property>...): the properties of the contract
# the test checks (LDEXPF_PROPERTIES), as labels checks:<property>.
function(ldexpf_test_checks test)
  foreach(property IN LISTS ARGN)
    if(NOT property IN_LIST LDEXPF_PROPERTIES)
      message(FATAL_ERROR "test ${test}: no property '${property}' "
                          "(LDEXPF_PROPERTIES, cmake/TestLabels.cmake)")
    endif()
    set_property(TEST ${test} APPEND PROPERTY LABELS checks:${property})
  endforeach()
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
