# source_ident(<file> <header>): writes <header>, defining LDEXPF_IDENT as the
# version-control identification line of <file>:
#   $Id: <name> <short hash> <YYYY-MM-DD HH:MM:SS>Z <committer> Exp $
# taken from the last commit that changed <file>, its date in UTC, and sets
# LDEXPF_IDENT to the line in the caller's scope.  Configure says where the
# line came from, and warns when it is not known.
#
# ldexpf_source_ident(<root> <file> <record> <line-var> <how-var>): the line
# alone, for <file> relative to <root>, with <record> for trees git cannot
# read; <how-var> says where it came from, and begins with "unknown" when
# nothing could tell.  Usable in script mode.
#
# A tree git cannot read (a source export made by git archive, or a checkout
# owned by another user, which git refuses) carries its identification in
# the record, cmake/source-ident.txt:
#  * "module <hash> <time> <committer>" and "module-sha256 <sha256>": the
#    last commit that changed the file, for the file with that sha256.  A
#    commit cannot name itself, so the record is brought up to date by the
#    commit after the one that changes the file (scripts/ident-record.sh
#    writes it).
#  * "archive <hash> <time> <committer>": git archive fills it in with the
#    archived commit (export-subst, .gitattributes); elsewhere it stays a
#    placeholder.
# If the file still has the recorded sha256, the record names its last
# commit.  If not, the file changed after the record was written; in an
# archive of a commit whose checkout passes ident_test, that can only be the
# archived commit itself, since ident_test builds an archive of HEAD and
# fails wherever a later commit (a merge included) left the record stale.
# Otherwise the line is not known.
# Times are Unix times, written as UTC dates here.

set(LDEXPF_IDENT_RECORD "${CMAKE_CURRENT_LIST_DIR}/source-ident.txt")

# "<hash> <unix time> <committer>" -> "<hash> <YYYY-MM-DD HH:MM:SS>Z <committer>"
function(ldexpf_ident_fields fields out)
  if(NOT fields MATCHES "^([0-9a-f]+) ([0-9]+) (.+)$")
    set(${out} "" PARENT_SCOPE)
    return()
  endif()
  set(hash "${CMAKE_MATCH_1}")
  set(committer "${CMAKE_MATCH_3}")
  # string(TIMESTAMP) formats SOURCE_DATE_EPOCH instead of the current time.
  set(saved "$ENV{SOURCE_DATE_EPOCH}")
  set(ENV{SOURCE_DATE_EPOCH} "${CMAKE_MATCH_2}")
  string(TIMESTAMP date "%Y-%m-%d %H:%M:%S" UTC)
  set(ENV{SOURCE_DATE_EPOCH} "${saved}")
  set(${out} "${hash} ${date}Z ${committer}" PARENT_SCOPE)
endfunction()

function(ldexpf_source_ident root file record line_var how_var)
  get_filename_component(name "${file}" NAME)
  set(why "git not found")
  find_package(Git QUIET)
  if(GIT_FOUND)
    execute_process(
      COMMAND "${CMAKE_COMMAND}" -E env TZ=UTC
              "${GIT_EXECUTABLE}" log -1
              "--date=format-local:%Y-%m-%d %H:%M:%SZ"
              "--format=%h %cd %cn" -- "${file}"
      WORKING_DIRECTORY "${root}"
      RESULT_VARIABLE status
      OUTPUT_VARIABLE commit
      ERROR_VARIABLE error
      OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_STRIP_TRAILING_WHITESPACE)
    if(status EQUAL 0 AND NOT commit STREQUAL "")
      set(${line_var} "$Id: ${name} ${commit} Exp $" PARENT_SCOPE)
      set(${how_var} "git log" PARENT_SCOPE)
      return()
    endif()
    string(REGEX REPLACE "\n.*" "" why "${error}")
    if(why STREQUAL "")
      set(why "no commit has changed ${file}")
    endif()
  endif()

  set(module "")
  set(module_sha256 "")
  set(archive "")
  if(EXISTS "${record}")
    file(STRINGS "${record}" entries REGEX "^(module|module-sha256|archive) ")
    foreach(entry IN LISTS entries)
      if(entry MATCHES "^module (.*)$")
        ldexpf_ident_fields("${CMAKE_MATCH_1}" module)
      elseif(entry MATCHES "^module-sha256 ([0-9a-f]+)$")
        set(module_sha256 "${CMAKE_MATCH_1}")
      elseif(entry MATCHES "^archive (.*)$")
        ldexpf_ident_fields("${CMAKE_MATCH_1}" archive)
      endif()
    endforeach()
  endif()
  file(SHA256 "${root}/${file}" sha256)
  get_filename_component(record_name "${record}" NAME)
  if(NOT module STREQUAL "" AND sha256 STREQUAL module_sha256)
    set(${line_var} "$Id: ${name} ${module} Exp $" PARENT_SCOPE)
    set(${how_var} "${record_name}, the record of ${file}'s last commit (git: ${why})"
        PARENT_SCOPE)
  elseif(NOT archive STREQUAL "")
    set(${line_var} "$Id: ${name} ${archive} Exp $" PARENT_SCOPE)
    set(${how_var} "the archived commit, which changed ${file} after ${record_name} was written (git: ${why})"
        PARENT_SCOPE)
  else()
    set(${line_var} "$Id: ${name} unknown 1970-01-01 00:00:00Z unknown Exp $"
        PARENT_SCOPE)
    set(${how_var} "unknown (git: ${why}; ${record_name} does not record ${file} as it is, and the tree is no git archive)"
        PARENT_SCOPE)
  endif()
endfunction()

# ldexpf_ident_header(<line> <header>): writes <header>, defining
# LDEXPF_IDENT as a C string literal that math/s_ldexpf.cpp puts inside the
# assembler's string of its .ident directive.  A quote or a backslash in the
# line (a committer may have either in their name) is escaped twice, for
# the assembler and then for C, so that the section holds the line as it is.
# Written through a copy so that an unchanged line leaves the header, and so
# the object, untouched.  Usable in script mode.
function(ldexpf_ident_header line header)
  set(literal "${line}")
  foreach(language assembler C)
    string(REPLACE "\\" "\\\\" literal "${literal}")
    string(REPLACE "\"" "\\\"" literal "${literal}")
  endforeach()
  file(WRITE "${header}.new"
       "// Generated at configure time (cmake/SourceIdent.cmake); do not edit.\n"
       "#define LDEXPF_IDENT \"${literal}\"\n")
  configure_file("${header}.new" "${header}" COPYONLY)
endfunction()

function(source_ident file header)
  ldexpf_source_ident("${CMAKE_CURRENT_SOURCE_DIR}" "${file}"
                      "${LDEXPF_IDENT_RECORD}" line how)
  if(how MATCHES "^unknown")
    message(WARNING "${file}: identification ${how}; the module says: ${line}")
  else()
    message(STATUS "${file}: identification from ${how}: ${line}")
  endif()
  ldexpf_ident_header("${line}" "${header}")
  set(LDEXPF_IDENT "${line}" PARENT_SCOPE)
endfunction()
