# cmake -DNM=<nm> -DPATTERN=<regex> -P sanitized_objects.cmake <object>...
# Fails unless each object's undefined symbols include a call into the
# sanitizer runtime matching PATTERN: proof that the object itself was built
# instrumented, not only the programs around it.
math(EXPR last "${CMAKE_ARGC} - 1")
set(checked 0)
foreach(i RANGE ${last})
  if(NOT CMAKE_ARGV${i} MATCHES "\\.o(bj)?$")
    continue()
  endif()
  set(object "${CMAKE_ARGV${i}}")
  execute_process(COMMAND "${NM}" -u "${object}"
                  OUTPUT_VARIABLE undefined RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${NM} failed on ${object}")
  endif()
  if(NOT undefined MATCHES "${PATTERN}[A-Za-z0-9_]*")
    message(FATAL_ERROR "${object}: no reference to ${PATTERN}*: not instrumented")
  endif()
  message(STATUS "${object}: ${CMAKE_MATCH_0}")
  math(EXPR checked "${checked} + 1")
endforeach()
if(checked EQUAL 0)
  message(FATAL_ERROR "no object given")
endif()
