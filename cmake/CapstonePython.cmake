# Checks that the interpreter found for the ELF checks can also import
# Debian's capstone bindings (package python3-capstone), which the checks
# of PowerPC machine code disassemble with.
function(ldexpf_require_capstone python)
  execute_process(COMMAND "${python}" -c "import capstone"
    RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${python} cannot import capstone: install the "
                        "Debian package python3-capstone")
  endif()
endfunction()

# And Debian's z3 bindings (package python3-z3), with which the machine-code
# proof runs the module's code on symbolic values.
function(ldexpf_require_z3 python)
  execute_process(COMMAND "${python}" -c "import z3"
    RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${python} cannot import z3: install the "
                        "Debian package python3-z3")
  endif()
endfunction()
