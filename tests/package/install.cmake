# cmake -DBUILD_DIR=<build tree> -DPREFIX=<dir> -P install.cmake
# Installs the build tree into an empty PREFIX, as a user's `cmake --install`.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(
  COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
  OUTPUT_QUIET
  COMMAND_ERROR_IS_FATAL ANY)
