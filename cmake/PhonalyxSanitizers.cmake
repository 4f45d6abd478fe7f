# PHONALYX_SANITIZE: a comma-separated list of sanitizers (for instance
# "address,undefined") that every target of the build is compiled and linked
# with. Any finding ends the program, so a test that triggers one fails.
# PHONALYX_FUZZ adds libFuzzer's coverage instrumentation (clang only); the
# fuzz targets link the fuzzer itself.
set(PHONALYX_SANITIZE "" CACHE STRING "Sanitizers for every target, e.g. address,undefined")
option(PHONALYX_FUZZ "Build the libFuzzer targets under fuzz/ (clang)" OFF)

if(PHONALYX_FUZZ AND NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "PHONALYX_FUZZ needs clang (libFuzzer); use the fuzz preset")
endif()

set(phonalyx_sanitize_list ${PHONALYX_SANITIZE})
if(PHONALYX_FUZZ)
  list(PREPEND phonalyx_sanitize_list fuzzer-no-link)
  # libFuzzer's convention: lets the code skip checksums a fuzzer cannot forge.
  add_compile_definitions(FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION)
endif()
if(phonalyx_sanitize_list)
  list(JOIN phonalyx_sanitize_list "," phonalyx_sanitizers)
  add_compile_options(-fsanitize=${phonalyx_sanitizers} -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${phonalyx_sanitizers} -fno-sanitize-recover=all)
endif()

# What a sanitized test needs in its environment: every finding aborts the
# test, and LeakSanitizer skips what Qt and the system libraries keep until
# exit (tests/support/lsan-suppressions.txt says which and why).
set(PHONALYX_SANITIZER_ENV "")
if(PHONALYX_SANITIZE)
  set(PHONALYX_SANITIZER_ENV
      "ASAN_OPTIONS=abort_on_error=1:detect_stack_use_after_return=1:strict_init_order=1"
      "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
      "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/support/lsan-suppressions.txt:print_suppressions=0")
endif()
