# One set of warnings for every target of the build (the client, the engine,
# the demo service, tests, benchmarks, fuzzers and build tools), included
# before any of them. LEGAL_WERROR turns every warning into an error; the
# build that ./test makes sets it, so a warning cannot land unseen.
option(LEGAL_WERROR "Treat compiler warnings as errors" OFF)
add_compile_options(-Wall -Wextra)
if(LEGAL_WERROR)
  add_compile_options(-Werror)
endif()
