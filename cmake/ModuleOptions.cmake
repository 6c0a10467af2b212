# The one list of the options the routine's module is compiled with, for
# the module itself, for its variants (ldexpf_module_variant) and for every
# rebuild of its source by another compiler (tests/CMakeLists.txt).  Each
# function takes the compiler's CMake id (GNU, Clang) and the target's ABI
# (cmake/TargetAbi.cmake), so that a rebuild by another compiler than the
# build's gets that compiler's options.

# ldexpf_plt_options(<var> <compiler id> <abi>): Clang on 32-bit PowerPC
# calls other objects' functions through the old BSS PLT unless told
# otherwise (R_PPC_PLTREL24 with addend 0): the linker then maps the PLT of
# the shared library writable and executable.  The secure PLT, the one
# Debian's GCC makes, keeps code and writable data apart.  For the objects
# the libraries bundle, the module's first.  (Not for the test programs:
# under -frounding-math Clang leaves out the PIC register's set-up in a
# function that needs it only for such a call, which the secure PLT's call
# stubs read; the linker falls back to the BSS PLT for a program with such
# an object in it, and only there.)
function(ldexpf_plt_options var compiler abi)
  set(options "")
  if(compiler STREQUAL "Clang" AND abi STREQUAL "ppc32")
    set(options -msecure-plt)
  endif()
  set(${var} ${options} PARENT_SCOPE)
endfunction()

# ldexpf_fp_options(<var> <compiler id>): for code whose floating-point
# operations must keep their exact flag behaviour: no assumption that NaNs
# are quiet or that the environment is the default one.  GCC says so with
# -fsignaling-nans; clang has no such option (an error under -Werror) and
# says it with strict exception behaviour.
function(ldexpf_fp_options var compiler)
  if(compiler STREQUAL "Clang")
    set(${var} -ffp-exception-behavior=strict -frounding-math PARENT_SCOPE)
  else()
    set(${var} -fsignaling-nans -frounding-math PARENT_SCOPE)
  endif()
endfunction()

# ldexpf_module_options(<var> <compiler id> <abi>): the module's options.
function(ldexpf_module_options var compiler abi)
  set(options -fno-exceptions -fno-rtti -fno-ident)
  if(NOT compiler STREQUAL "Clang")
    # Constants in plain read-only data: a mergeable constant section would
    # keep a local label symbol for every constant in the symbol table.
    # (clang has no such option.  On 32-bit PowerPC the source makes its
    # two constants one object of .rodata; on x86-64 they go to
    # .rodata.cst4 and .rodata.cst16, with .LCPI labels, which the object
    # checks allow for clang's module alone.)
    list(APPEND options -fno-merge-constants)
    # Global CSE (with its load motion) and CSE across jumps would carry the
    # constants and the PIC table's address from the argument's screen over
    # the call to _scalbnf to the result's screen.  Live across a call, they
    # need callee-saved registers, which every path, the early returns
    # included, must then save and restore.  Without the two passes they are
    # loaded again after the call, on the paths that make it.  (GCC's names;
    # clang has neither pass, and no option of its own that shortens its
    # paths: verification/README.md has its counts.)
    list(APPEND options -fno-gcse -fno-cse-follow-jumps)
  endif()
  ldexpf_plt_options(plt ${compiler} "${abi}")
  # The screens' comparisons and the pass-through of x must keep their
  # exact flag behaviour.
  ldexpf_fp_options(fp ${compiler})
  set(${var} ${options} ${plt} ${fp} PARENT_SCOPE)
endfunction()

# ldexpf_module_variant(<target> <source> <option>...): the source built as
# the module is, with the options added, as object library <target>: the
# module for other cores, and faulty modules.
function(ldexpf_module_variant target source)
  add_library(${target} OBJECT ${source})
  target_include_directories(${target} PRIVATE
    $<TARGET_PROPERTY:ldexpf_module,INCLUDE_DIRECTORIES>)
  target_compile_options(${target} PRIVATE
    $<TARGET_PROPERTY:ldexpf_module,COMPILE_OPTIONS> ${ARGN})
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endfunction()
