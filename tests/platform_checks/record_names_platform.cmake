# cmake -DRECORD=<file> "-DFILES=<given>;..." "-DSWEEP=<command>;..."
#       -P record_names_platform.cmake
# Runs full_sweep for one short unit with a fresh record, then checks that
# the record's run line names each platform file given, by its name and
# sha256, and none of our own layer's objects.
file(REMOVE "${RECORD}")
execute_process(COMMAND ${SWEEP} --n 0 --modes nearest --stride 65536
                        --threads 1 --record "${RECORD}"
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "full_sweep failed: ${status}")
endif()
file(STRINGS "${RECORD}" run REGEX "^# run started")
message(STATUS "${run}")
foreach(given IN LISTS FILES)
  get_filename_component(name "${given}" NAME)
  file(SHA256 "${given}" hash)
  string(FIND "${run}" " ${name} sha256 ${hash}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the run line does not name ${name} sha256 ${hash}")
  endif()
endforeach()
foreach(ours scalbnf.cpp.o errno.cpp.o)
  string(FIND "${run}" " ${ours} sha256" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "the run line names our ${ours}")
  endif()
endforeach()
