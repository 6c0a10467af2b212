# source_ident(<file> <header>): writes <header>, defining LDEXPF_IDENT as the
# version-control identification line of <file>:
#   $Id: <name> <short hash> <YYYY-MM-DD HH:MM:SS>Z <committer> Exp $
# taken from the last commit that changed <file>, its date in UTC.  Outside a
# git checkout, or before the file's first commit, a fixed line stands in.
function(source_ident file header)
  get_filename_component(name "${file}" NAME)
  set(line "$Id: ${name} unknown 1970-01-01 00:00:00Z unknown Exp $")
  find_package(Git QUIET)
  if(GIT_FOUND)
    execute_process(
      COMMAND "${CMAKE_COMMAND}" -E env TZ=UTC
              "${GIT_EXECUTABLE}" log -1
              "--date=format-local:%Y-%m-%d %H:%M:%SZ"
              "--format=%h %cd %cn" -- "${file}"
      WORKING_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}"
      RESULT_VARIABLE status
      OUTPUT_VARIABLE commit
      ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(status EQUAL 0 AND NOT commit STREQUAL "")
      set(line "$Id: ${name} ${commit} Exp $")
    endif()
  endif()
  # The line ends up inside a C string literal that is itself an assembler
  # string: a quote or a backslash would need escaping twice, so neither is
  # let through.
  string(REPLACE "\\" "/" line "${line}")
  string(REPLACE "\"" "'" line "${line}")
  # Written through a copy so that an unchanged line leaves the header, and
  # so the object, untouched.
  file(WRITE "${header}.new"
       "// Generated at configure time from git; do not edit.\n"
       "#define LDEXPF_IDENT \"${line}\"\n")
  configure_file("${header}.new" "${header}" COPYONLY)
  set(LDEXPF_IDENT "${line}" PARENT_SCOPE)
endfunction()
