# A platform layer given by the integrator (LDEXPF_PLATFORM): objects or
# static archives that define _scalbnf and __errno with C linkage, linked
# with the routine's module in place of our stand-ins.  Checked here, at
# configure time, so that a wrong file stops configure with one line that
# names it and the problem:
#  * every path absolute and an existing file;
#  * every file a relocatable ELF object or an archive of them, for the
#    machine, word size and byte order of this build's compiler, and on
#    PowerPC its float ABI (compared with an object it makes now);
#  * no absolute relocation in any object's code, since the shared library
#    links them too;
#  * _scalbnf and __errno defined, as functions, once each.
# Sets LDEXPF_PLATFORM_OBJECTS, the objects to link: the objects given and
# the members of the archives given (written under the build tree, and
# written again whenever a given file changes, which makes configure run
# again).
include("${CMAKE_CURRENT_LIST_DIR}/GivenFiles.cmake")
ldexpf_check_given_paths(LDEXPF_PLATFORM ${LDEXPF_PLATFORM})
ldexpf_reference_object(reference)
ldexpf_check_given_files(LDEXPF_PLATFORM LDEXPF_PLATFORM_OBJECTS
  check_platform.py --position-independent
  "${reference}" "${CMAKE_BINARY_DIR}/platform_objects" ${LDEXPF_PLATFORM})
message(STATUS "Platform layer: ${LDEXPF_PLATFORM}")
