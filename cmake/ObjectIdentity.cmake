# cmake -DOUT=<source> -DMODULE=<object> "-DPLATFORM=<object>;..."
#       "-DCOMPILER=<text>" -DTARGET=<text> -DPYTHON=<python3> -DKIT=<kit/>
#       -P ObjectIdentity.cmake
# Writes <source>, the definition of record::identity_text
# (kit/record/record.h) naming the exact bytes a verification tool is
# linked with: the sha256 of the routine's object module and its code
# identity (kit/record/code_identity.py: the module without its
# identification sections), the sha256 of each object of the platform
# layer, then the compiler and the target, which describe the bytes but
# are not them.
# Run at build time, after the objects, so the hashes are those of the
# files linked.
foreach(var OUT MODULE PLATFORM COMPILER TARGET PYTHON KIT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "ObjectIdentity.cmake: ${var} not given")
  endif()
endforeach()
file(SHA256 "${MODULE}" module_hash)
execute_process(
  COMMAND "${CMAKE_COMMAND}" -E env "PYTHONPATH=${KIT}"
          "${PYTHON}" -B "${KIT}/record/code_identity.py" "${MODULE}"
  OUTPUT_VARIABLE module_code ERROR_VARIABLE why RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT module_code MATCHES "^([0-9a-f]+)  ")
  message(FATAL_ERROR "ObjectIdentity.cmake: no code identity for ${MODULE}: ${why}")
endif()
set(module_code "${CMAKE_MATCH_1}")
set(platform "")
foreach(object IN LISTS PLATFORM)
  get_filename_component(name "${object}" NAME)
  file(SHA256 "${object}" hash)
  string(APPEND platform " ${name} sha256 ${hash};")
endforeach()
string(REGEX REPLACE ";$" "" platform "${platform}")
string(REPLACE "\"" "'" compiler "${COMPILER}")
file(WRITE "${OUT}.new"
  "// Generated at build time from the objects linked; do not edit.\n"
  "#include \"record.h\"\n"
  "\n"
  "const char* const record::identity_text =\n"
  "    \"s_ldexpf.o sha256 ${module_hash} code ${module_code};\"\n"
  "    \"${platform}; ${compiler}; target ${TARGET}\";\n")
file(COPY_FILE "${OUT}.new" "${OUT}" ONLY_IF_DIFFERENT)
