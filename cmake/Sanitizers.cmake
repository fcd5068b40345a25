# OV_SANITIZE: the sanitizers every target of the tree is built with.
# A finding stops the test that meets it: undefined behaviour aborts instead of
# printing and going on, so a sanitized test run cannot pass over one.
if(OV_SANITIZE STREQUAL "")
  return()
elseif(OV_SANITIZE STREQUAL "address")
  set(ov_sanitize_flags -fsanitize=address,undefined -fno-sanitize-recover=undefined)
elseif(OV_SANITIZE STREQUAL "thread")
  set(ov_sanitize_flags -fsanitize=thread)
else()
  message(FATAL_ERROR "OV_SANITIZE is \"${OV_SANITIZE}\": use address or thread (or leave it empty)")
endif()
# Whole stacks in the reports; the programs stay optimised so the suite keeps
# its time limits.
add_compile_options(${ov_sanitize_flags} -fno-omit-frame-pointer)
# The checks the sanitizers add give GCC's flow-based warnings paths that
# cannot happen (a vector cut by 8 bytes "may" shrink below zero); they stay
# warnings here, and errors in the normal build, which has the same code.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-Wno-error=stringop-overflow)
endif()
add_link_options(${ov_sanitize_flags})
message(STATUS "Sanitizers: ${OV_SANITIZE}")
