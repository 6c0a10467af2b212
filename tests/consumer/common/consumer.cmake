# The body shared by the C and the C++ consumer projects: set
# consumer_sources, then include this file.
find_package(ldexpf 1 REQUIRED)

# Position-independent, so that the address the program takes of ldexpf is
# the definition itself rather than a stub inside the program.
include(CheckPIESupported)
check_pie_supported()
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
# No builtins: the compiler would otherwise fold ldexpf with constant
# arguments and the library would never be asked.
add_compile_options(-Wall -Wextra -Werror -fno-builtin)

enable_testing()
# ldexpf::ldexpf links the static library, ldexpf::shared the shared one.
# The C library's math library is linked too, after ours, as a program that
# includes <math.h> would: ours must still be the ldexpf that answers.
foreach(kind ldexpf shared)
  add_executable(consumer_${kind} ${consumer_sources})
  target_include_directories(consumer_${kind} PRIVATE ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(consumer_${kind} PRIVATE ldexpf::${kind} m ${CMAKE_DL_LIBS})
endforeach()
add_test(NAME static COMMAND consumer_ldexpf static)
add_test(NAME shared COMMAND consumer_shared $<TARGET_FILE:ldexpf::shared>)
