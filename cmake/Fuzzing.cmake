# libFuzzer targets. With LEGAL_FUZZ on (the default under clang) every
# target is compiled with fuzzer coverage (-fsanitize=fuzzer-no-link), so one
# build -- normally the sanitizer build, build-san/ -- holds the tests and the
# fuzzers alike, and
#
#   legal_add_fuzzer(NAME <n> SOURCES <files...> LIBS <targets...> [CORPUS <dir>])
#
# builds the program fuzz_<n> (libFuzzer's main, plus the sanitizers of the
# build) and adds the ctest fuzz.<n>: a few seconds of fuzzing
# (LEGAL_FUZZ_SECONDS) on a scratch copy of the seed corpus, so the committed
# corpus stays as it is; any crash, leak, timeout or sanitizer report fails it
# and leaves the input in the test's folder. bench/fuzz/run.sh runs every
# fuzz_* for millions of executions.
include_guard(GLOBAL)
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  set(_legal_fuzz_default ON)
else()
  set(_legal_fuzz_default OFF)
endif()
option(LEGAL_FUZZ "Build the libFuzzer targets (clang only)" ${_legal_fuzz_default})
set(LEGAL_FUZZ_SECONDS 5 CACHE STRING "Seconds each fuzz.* ctest fuzzes")

if(LEGAL_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "LEGAL_FUZZ needs clang (libFuzzer)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
  add_link_options(-fsanitize=fuzzer-no-link)
  set(LEGAL_FUZZ_RUNNER ${CMAKE_CURRENT_LIST_DIR}/run-fuzzer.sh)

  function(legal_add_fuzzer)
    cmake_parse_arguments(PARSE_ARGV 0 F "" "NAME;CORPUS" "SOURCES;LIBS")
    if(NOT F_NAME OR NOT F_SOURCES)
      message(FATAL_ERROR "legal_add_fuzzer: NAME and SOURCES are required")
    endif()
    set(target fuzz_${F_NAME})
    add_executable(${target} ${F_SOURCES})
    target_link_libraries(${target} PRIVATE ${F_LIBS})
    target_link_options(${target} PRIVATE -fsanitize=fuzzer)
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
    if(F_CORPUS)
      get_filename_component(corpus ${F_CORPUS} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    else()
      set(corpus "")
    endif()
    # bench/fuzz/run.sh finds each target's seeds here.
    file(WRITE ${CMAKE_BINARY_DIR}/fuzz-corpora/${F_NAME} "${corpus}\n")
    add_test(NAME fuzz.${F_NAME}
             COMMAND ${LEGAL_FUZZ_RUNNER} $<TARGET_FILE:${target}>
                     ${CMAKE_CURRENT_BINARY_DIR}/fuzz.${F_NAME} ${LEGAL_FUZZ_SECONDS} ${corpus})
    set_tests_properties(fuzz.${F_NAME} PROPERTIES LABELS fuzz TIMEOUT 120)
  endfunction()
endif()
