# Finds a Python 3 interpreter that can import Debian's pyelftools (package
# python3-pyelftools), for the checks that read ELF files, and sets
# LDEXPF_ELF_PYTHON to it.  The system's interpreter comes first: another
# python3 found first on PATH (a virtual environment, say) need not see the
# system's packages.
function(ldexpf_find_elf_python)
  if(LDEXPF_ELF_PYTHON)
    return()
  endif()
  find_program(system_python python3 PATHS /usr/bin NO_DEFAULT_PATH)
  find_program(path_python python3)
  foreach(candidate IN ITEMS "${system_python}" "${path_python}")
    if(candidate)
      execute_process(COMMAND "${candidate}" -c "import elftools"
        RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
      if(status EQUAL 0)
        set(LDEXPF_ELF_PYTHON "${candidate}" CACHE FILEPATH
            "Python 3 with pyelftools, for the ELF checks")
        return()
      endif()
    endif()
  endforeach()
  message(FATAL_ERROR "no python3 that can import elftools: install the "
                      "Debian package python3-pyelftools")
endfunction()

# ldexpf_kit_python(): sets LDEXPF_PYTHON to the command that runs a Python
# script of the kit or a check of it: that interpreter, with the kit's
# packages (kit/elf, kit/record) on PYTHONPATH, writing no bytecode into
# the source tree.
macro(ldexpf_kit_python)
  ldexpf_find_elf_python()
  set(LDEXPF_PYTHON "${CMAKE_COMMAND}" -E env
      "PYTHONPATH=${PROJECT_SOURCE_DIR}/kit" "${LDEXPF_ELF_PYTHON}" -B)
endmacro()
