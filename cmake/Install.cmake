# What `cmake --install` puts where.  Destinations are relative to the
# install prefix (CMAKE_INSTALL_PREFIX, or --prefix at install time), laid
# out by GNUInstallDirs when the build is configured: <libdir> is lib, or
# lib/<multiarch> on Debian when CMAKE_INSTALL_PREFIX was /usr at configure
# time (a --prefix given at install time does not change it).
include(CMakePackageConfigHelpers)

set(LDEXPF_CMAKE_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/ldexpf")
set(LDEXPF_MODULE_DIR "${CMAKE_INSTALL_LIBDIR}/ldexpf")

# The exported names match the aliases a project sees when it adds this tree
# as a subdirectory: ldexpf::ldexpf is the static library, ldexpf::shared the
# shared one.
set_target_properties(ldexpf_static PROPERTIES EXPORT_NAME ldexpf)
set_target_properties(ldexpf_shared PROPERTIES EXPORT_NAME shared)

# <includedir>/ldexpf.h: the declaration, for C and C++.
install(FILES include/ldexpf.h DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}")

# share/man/man3/ldexpf.3: the manual page, ldexpf(3).
install(FILES man/ldexpf.3 DESTINATION "${CMAKE_INSTALL_MANDIR}/man3")

# <libdir>/libldexpf.a, and <libdir>/libldexpf.so.1.0.0 with its links
# libldexpf.so.1 (the SONAME, what a program loads) and libldexpf.so (the
# name the linker finds for -lldexpf).
install(TARGETS ldexpf_static ldexpf_shared
  EXPORT ldexpfTargets
  ARCHIVE DESTINATION "${CMAKE_INSTALL_LIBDIR}"
  LIBRARY DESTINATION "${CMAKE_INSTALL_LIBDIR}"
  INCLUDES DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}")

# <libdir>/ldexpf/s_ldexpf.o: the routine's object module on its own, with
# _scalbnf and __errno left undefined for the platform that takes it in.
install(FILES "${CMAKE_CURRENT_BINARY_DIR}/s_ldexpf.o"
  DESTINATION "${LDEXPF_MODULE_DIR}")

# <libdir>/cmake/ldexpf/: the CMake package.  ldexpfTargets*.cmake define the
# imported targets, with paths relative to wherever the package ends up;
# ldexpfConfig.cmake loads them and names the object module;
# ldexpfConfigVersion.cmake accepts requests for the same major version.
install(EXPORT ldexpfTargets
  NAMESPACE ldexpf::
  DESTINATION "${LDEXPF_CMAKE_DIR}")
configure_package_config_file(cmake/ldexpfConfig.cmake.in
  "${CMAKE_CURRENT_BINARY_DIR}/ldexpfConfig.cmake"
  INSTALL_DESTINATION "${LDEXPF_CMAKE_DIR}"
  PATH_VARS LDEXPF_MODULE_DIR)
write_basic_package_version_file(
  "${CMAKE_CURRENT_BINARY_DIR}/ldexpfConfigVersion.cmake"
  COMPATIBILITY SameMajorVersion)
install(FILES
  "${CMAKE_CURRENT_BINARY_DIR}/ldexpfConfig.cmake"
  "${CMAKE_CURRENT_BINARY_DIR}/ldexpfConfigVersion.cmake"
  DESTINATION "${LDEXPF_CMAKE_DIR}")

# <libdir>/pkgconfig/ldexpf.pc.  The prefix in it is the one in force when
# installing, which --prefix may change after configuration, so the file is
# written by the install step itself, then installed like any other file.
set(LDEXPF_PC_IN "${CMAKE_CURRENT_SOURCE_DIR}/cmake/ldexpf.pc.in")
set(LDEXPF_PC "${CMAKE_CURRENT_BINARY_DIR}/ldexpf.pc")
install(CODE "
  set(PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
  set(PC_LIBDIR \"${CMAKE_INSTALL_LIBDIR}\")
  set(PC_INCLUDEDIR \"${CMAKE_INSTALL_INCLUDEDIR}\")
  set(PC_VERSION \"${PROJECT_VERSION}\")
  set(PC_DESCRIPTION \"${PROJECT_DESCRIPTION}\")
  configure_file(\"${LDEXPF_PC_IN}\" \"${LDEXPF_PC}\" @ONLY)")
install(FILES "${LDEXPF_PC}" DESTINATION "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
