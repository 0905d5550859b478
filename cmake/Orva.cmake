# Helpers shared by every component's CMakeLists.txt.

# orva_add_tests(<label> <target-libraries...>)
# Builds every tests/*.cpp of the calling folder into one GoogleTest executable named
# <label>_tests, registers its cases with CTest under the label, and runs them from the
# folder so that tests can find tests/data/.
function(orva_add_tests label)
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(NOT _srcs)
    return()
  endif()
  if(ORVA_TSAN AND NOT label IN_LIST ORVA_THREADED_COMPONENTS)
    return()
  endif()
  add_executable(${label}_tests ${_srcs})
  target_link_libraries(${label}_tests PRIVATE ${ARGN} GTest::gtest GTest::gtest_main Threads::Threads)
  target_compile_definitions(${label}_tests PRIVATE
    ORVA_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/tests/data"
    ORVA_SHARED_TESTDATA="${PROJECT_SOURCE_DIR}/../shared/testdata")
  gtest_discover_tests(${label}_tests
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
    PROPERTIES LABELS ${label} ${ORVA_TEST_ENVIRONMENT}
    DISCOVERY_TIMEOUT 60)
endfunction()

# Sanitizer builds run every test with the leak suppressions of fuzz/lsan.supp (faults of
# third-party libraries, each named by a function of the library itself).
set(ORVA_TEST_ENVIRONMENT)
if(ORVA_SANITIZE)
  set(ORVA_TEST_ENVIRONMENT ENVIRONMENT "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/fuzz/lsan.supp:print_suppressions=0")
endif()
# ThreadSanitizer runs fail on the first report; races inside outside libraries are suppressed by
# cmake/tsan.supp (each entry names a function of the library itself).
if(ORVA_TSAN)
  set(ORVA_TEST_ENVIRONMENT ENVIRONMENT
    "TSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/cmake/tsan.supp:halt_on_error=1:second_deadlock_stack=1:history_size=4")
endif()

# orva_add_bench(<component> <target-libraries...>)
# Builds bench/<component>_bench.cpp into the Google Benchmark program <component>_bench.
# Benchmarks are built by the normal build (unless ORVA_BENCH is off) but never run by ctest.
function(orva_add_bench component)
  set(_src ${PROJECT_SOURCE_DIR}/bench/${component}_bench.cpp)
  if(NOT ORVA_BENCH OR ORVA_TSAN OR NOT EXISTS ${_src})
    return()
  endif()
  find_package(benchmark REQUIRED)
  add_executable(${component}_bench ${_src})
  set_target_properties(${component}_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench_bin)
  target_link_libraries(${component}_bench PRIVATE ${ARGN} benchmark::benchmark Threads::Threads)
  target_compile_definitions(${component}_bench PRIVATE
    ORVA_SHARED_TESTDATA="${PROJECT_SOURCE_DIR}/../shared/testdata")
endfunction()

# orva_add_fuzz(<component> <target-libraries...>)
# fuzz/<component>_fuzz.cpp defines LLVMFuzzerTestOneInput. With clang and ORVA_FUZZ on it becomes
# the libFuzzer program <component>_fuzz; with every compiler it is also linked with a small driver
# that replays fuzz/corpus/<component>/ through the same entry point, as the ctest
# <component>_fuzz_replay (label <component>), so every crash once found stays a test.
option(ORVA_FUZZ "Build the libFuzzer programs (needs clang)" OFF)
function(orva_add_fuzz component)
  set(_src ${PROJECT_SOURCE_DIR}/fuzz/${component}_fuzz.cpp)
  # A component that names a fuzz target has one: a missing source stops the configuration
  # instead of leaving the parsers quietly unfuzzed.
  if(NOT EXISTS ${_src})
    message(FATAL_ERROR "orva_add_fuzz(${component}): ${_src} does not exist")
  endif()
  if(NOT IS_DIRECTORY ${PROJECT_SOURCE_DIR}/fuzz/corpus/${component})
    message(FATAL_ERROR "orva_add_fuzz(${component}): no seed corpus in fuzz/corpus/${component}")
  endif()
  # The ThreadSanitizer build runs the threaded components' tests only.
  if(ORVA_TSAN)
    return()
  endif()
  add_executable(${component}_fuzz_replay ${_src} ${PROJECT_SOURCE_DIR}/fuzz/replay_main.cpp)
  target_link_libraries(${component}_fuzz_replay PRIVATE ${ARGN})
  add_test(NAME ${component}_fuzz_replay
    COMMAND ${component}_fuzz_replay ${PROJECT_SOURCE_DIR}/fuzz/corpus/${component})
  set_tests_properties(${component}_fuzz_replay PROPERTIES LABELS ${component} ${ORVA_TEST_ENVIRONMENT})
  if(ORVA_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    add_executable(${component}_fuzz ${_src})
    target_compile_options(${component}_fuzz PRIVATE -fsanitize=fuzzer)
    target_link_options(${component}_fuzz PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${component}_fuzz PRIVATE ${ARGN})
  endif()
endfunction()
