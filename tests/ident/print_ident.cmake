# cmake -DROOT=<tree> -DFILE=<file in tree> -DRECORD=<record> -DOUT=<file>
#       [-DHEADER=<header>] -P print_ident.cmake
# Writes to OUT the identification line SourceIdent.cmake (the one beside
# this tree's tests/) determines for FILE, then a line saying where it came
# from: what configure would put in the module, for ident_test to compare;
# and, given HEADER, the header configure would write for the module.
include("${CMAKE_CURRENT_LIST_DIR}/../../cmake/SourceIdent.cmake")
ldexpf_source_ident("${ROOT}" "${FILE}" "${RECORD}" line how)
file(WRITE "${OUT}" "${line}\n${how}\n")
if(HEADER)
  ldexpf_ident_header("${line}" "${HEADER}")
endif()
