# The sanitizer build: -DLEGAL_SANITIZE=address,undefined builds every target
# (libraries, tests, tools, the client and the demo service) with those
# sanitizers. UBSan stops at its first report, so a report fails its test.
# The run-time options (tools/sanitizers/defaults.cpp) are linked into every
# program, with the suppression files beside them, so ctest, the build's own
# test discovery and a program started by hand all run under the same rules.
include_guard(GLOBAL)
set(LEGAL_SANITIZE "" CACHE STRING "Sanitizers to build with, e.g. address,undefined (empty: none)")

if(LEGAL_SANITIZE)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang|GNU")
    message(FATAL_ERROR "LEGAL_SANITIZE needs clang or gcc")
  endif()
  set(_legal_san_flags -fsanitize=${LEGAL_SANITIZE} -fno-omit-frame-pointer)
  if(LEGAL_SANITIZE MATCHES "undefined")
    list(APPEND _legal_san_flags -fno-sanitize-recover=undefined)
  endif()
  add_compile_options(${_legal_san_flags})
  add_link_options(-fsanitize=${LEGAL_SANITIZE})
  # Line tables give symbolized stacks at a fraction of full debug info's
  # build and link time.
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    add_compile_options(-gline-tables-only)
  else()
    add_compile_options(-g1)
  endif()

  set(LEGAL_SANITIZER_DIR ${CMAKE_CURRENT_LIST_DIR}/../tools/sanitizers)
  get_filename_component(LEGAL_SANITIZER_DIR ${LEGAL_SANITIZER_DIR} ABSOLUTE)
  add_library(legal_sanitizer_defaults OBJECT ${LEGAL_SANITIZER_DIR}/defaults.cpp)
  target_compile_definitions(legal_sanitizer_defaults PRIVATE LEGAL_SANITIZER_DIR="${LEGAL_SANITIZER_DIR}")
  # Its code runs while the sanitizers start, before their shadow memory
  # exists, so it is not instrumented itself.
  target_compile_options(legal_sanitizer_defaults PRIVATE -fno-sanitize=all)
  # Every target made after this point links the options object; a static
  # library's copy is never pulled into a program, which holds its own.
  link_libraries(legal_sanitizer_defaults)

  # The build catches what it is for: each test runs one planted fault and
  # passes only when the sanitizer reported it and the program failed.
  if(LEGAL_BUILD_TESTS)
    add_executable(sanitizer_selfcheck ${LEGAL_SANITIZER_DIR}/selfcheck.cpp)
    set(_checks "signed-integer-overflow=runtime error: signed integer overflow")
    if(LEGAL_SANITIZE MATCHES "address")
      list(APPEND _checks "heap-buffer-overflow=AddressSanitizer: heap-buffer-overflow"
                          "heap-use-after-free=AddressSanitizer: heap-use-after-free"
                          "leak=LeakSanitizer: detected memory leaks")
    endif()
    foreach(check ${_checks})
      string(REGEX REPLACE "=.*" "" fault "${check}")
      string(REGEX REPLACE "^[^=]*=" "" report "${check}")
      add_test(NAME sanitizers.${fault}
               COMMAND sh -c "\"$0\" ${fault}; echo \"exit status $?\"" $<TARGET_FILE:sanitizer_selfcheck>)
      set_tests_properties(sanitizers.${fault} PROPERTIES
        PASS_REGULAR_EXPRESSION "${report}.*exit status [1-9]")
    endforeach()
  endif()
  message(STATUS "Sanitizers: ${LEGAL_SANITIZE}")
endif()
