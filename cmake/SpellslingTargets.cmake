# Shared compile settings and the helpers that declare modules, tests and benchmarks.

add_library(spellsling_options INTERFACE)
target_compile_options(spellsling_options INTERFACE
  -Wall -Wextra -Wpedantic -Wno-missing-field-initializers
  $<$<BOOL:${SPELLSLING_WARNINGS_AS_ERRORS}>:-Werror>)
if(SPELLSLING_SANITIZE)
  target_compile_options(spellsling_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer)
  target_link_options(spellsling_options INTERFACE -fsanitize=address,undefined)
endif()
if(SPELLSLING_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "SPELLSLING_FUZZ needs clang (libFuzzer): configure with the fuzz preset")
  endif()
  # Every library is instrumented for coverage, so the fuzzers find their way into the code they
  # call; the fuzzers themselves link libFuzzer's main (fuzz/CMakeLists.txt).
  # clang 14 cannot assemble the function-type check's prologue data together with coverage
  # counters in some files (coroutines): that one check of UBSan is left out.
  target_compile_options(spellsling_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined
    -fno-sanitize=function -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(spellsling_options INTERFACE -fsanitize=address,undefined)
endif()

# spellsling_module(NAME SOURCES ... [DEPS ...] [PRIVATE_DEPS ...])
# One static library per engine module; include paths are rooted at src/.
function(spellsling_module name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE spellsling_options ${ARG_PRIVATE_DEPS})
endfunction()

# spellsling_test(NAME SOURCES ... LIBS ... [LABEL unit|integration] [TIMEOUT seconds]
#                 [ENVIRONMENT VAR=VALUE ...])
function(spellsling_test name)
  cmake_parse_arguments(ARG "" "LABEL;TIMEOUT" "SOURCES;LIBS;ENVIRONMENT" ${ARGN})
  if(NOT ARG_LABEL)
    set(ARG_LABEL unit)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 60)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} spellsling_testkit GTest::gtest_main GTest::gtest GTest::gmock spellsling_options)
  target_compile_definitions(${name} PRIVATE
    SPELLSLING_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    SPELLSLING_CONTENT_DIR="${PROJECT_SOURCE_DIR}/content")
  set(_properties LABELS ${ARG_LABEL} TIMEOUT ${ARG_TIMEOUT})
  if(ARG_ENVIRONMENT)
    list(APPEND _properties ENVIRONMENT "${ARG_ENVIRONMENT}")
  endif()
  gtest_discover_tests(${name} PROPERTIES ${_properties} DISCOVERY_TIMEOUT 60)
endfunction()

# spellsling_benchmark(NAME SOURCES ... LIBS ...)
function(spellsling_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark spellsling_options)
  target_compile_definitions(${name} PRIVATE SPELLSLING_CONTENT_DIR="${PROJECT_SOURCE_DIR}/content")
endfunction()
