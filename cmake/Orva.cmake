# Helpers shared by every component's CMakeLists.txt.

# orva_test_paths(<target> <NAME> <path> [<NAME> <path>...])
# The paths a test program finds its data, its snapshot folder and its helper programs by: each
# becomes a macro (a string literal; generator expressions allowed) of the header "TestPaths.h"
# generated for the target, which the files that use one include. They are not compile
# definitions because they hold the checkout's own folder: a definition that differs in every
# clone would make the compiler cache miss every file of the target, not only those few files.
function(orva_test_paths target)
  set_property(TARGET ${target} APPEND PROPERTY ORVA_TEST_PATHS ${ARGN})
endfunction()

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
  # Every test program fails a test that breaks a rule of the window layer (TestFailureHook.cpp),
  # compiled once for all of them.
  if(NOT TARGET orva_test_failure_hook)
    add_library(orva_test_failure_hook OBJECT ${PROJECT_SOURCE_DIR}/cmake/TestFailureHook.cpp)
    target_link_libraries(orva_test_failure_hook PRIVATE GTest::gtest)
  endif()
  add_executable(${label}_tests ${_srcs} $<TARGET_OBJECTS:orva_test_failure_hook>)
  target_link_libraries(${label}_tests PRIVATE ${ARGN} GTest::gtest GTest::gtest_main Threads::Threads)
  orva_test_paths(${label}_tests
    ORVA_TEST_DATA "${CMAKE_CURRENT_SOURCE_DIR}/tests/data"
    ORVA_SHARED_TESTDATA "${PROJECT_SOURCE_DIR}/../shared/testdata")
  # A case that skips itself (GTEST_SKIP, e.g. for test data or a tool that is missing) is
  # reported by ctest as skipped, with its reason in the output, not as passed.
  gtest_discover_tests(${label}_tests
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
    PROPERTIES LABELS ${label} ${ORVA_TEST_ENVIRONMENT} SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]"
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
  orva_test_paths(${component}_bench ORVA_SHARED_TESTDATA "${PROJECT_SOURCE_DIR}/../shared/testdata")
endfunction()

# orva_add_fuzz(<component> <target-libraries...>)
# fuzz/<component>_fuzz.cpp defines LLVMFuzzerTestOneInput. With clang and ORVA_FUZZ on it becomes
# the libFuzzer program <component>_fuzz; with every compiler it is also linked with a small driver
# that replays fuzz/corpus/<component>/ through the same entry point, as the ctest
# <component>_fuzz_replay (label <component>), so every crash once found stays a test.
option(ORVA_FUZZ "Build the libFuzzer programs (needs clang)" OFF)
option(ORVA_FUZZ_REPLAY "Build the fuzz corpus replays and register them with ctest" ON)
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
  # The ThreadSanitizer build runs the threaded components' tests only; a build that does not
  # run the replays (the Release build of test.sh, whose pass runs the test programs) can leave
  # them out with ORVA_FUZZ_REPLAY=OFF.
  if(ORVA_TSAN OR NOT ORVA_FUZZ_REPLAY)
    return()
  endif()
  # The replay driver is compiled once and linked into every replay program.
  if(NOT TARGET orva_fuzz_replay_main)
    add_library(orva_fuzz_replay_main OBJECT ${PROJECT_SOURCE_DIR}/fuzz/replay_main.cpp)
  endif()
  add_executable(${component}_fuzz_replay ${_src} $<TARGET_OBJECTS:orva_fuzz_replay_main>)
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

# Precompiled headers. Nearly every file includes the core string and object headers, most of the
# program's files the window layer's, and every test file GoogleTest: each target compiles these
# once into a precompiled header instead of once per file, which is most of the cost of a small
# file. The lists hold only headers that most files of such a target include anyway (a header
# few files need would make the others slower). ORVA_PCH=OFF compiles without them, to check
# that every file includes what it uses.
option(ORVA_PCH "Precompile the headers that most files include" ON)
# A precompiled header costs about as much as two or three compiles of the headers it holds, so
# only a target with at least this many compiles gets one (in a unity build most targets compile
# in one to three batches and are quicker without).
set(ORVA_PCH_MIN_UNITS 4 CACHE STRING "Fewest compiles of a target that gets precompiled headers")
set(ORVA_PCH_CORE <algorithm> <cmath> <cstring> <functional> <memory> <string> <unordered_map> <vector>
  <core/WinTypes.h> <core/CString.h> <core/CObject.h> <core/Time.h>)
set(ORVA_PCH_UI ${ORVA_PCH_CORE} <core/Messages.h> <ui/Wnd.h> <ui/GdiApi.h> <ui/Controls.h> <ui/Dialog.h>
  <ui/Menu.h>)
set(ORVA_PCH_TESTS <gtest/gtest.h> <filesystem> <fstream> <thread>)
set(ORVA_PCH_UI_TESTS <ui/TestDriver.h> <ui/WinApp.h> <core/Thread.h> <core/Registry.h>)
# Folders whose targets see only the core headers (they do not link the window layer).
set(ORVA_PCH_CORE_DIRS platform/core platform/geometry libs/dgn)

# orva_finish_targets(): called once, after every folder was added. Gives every library and test
# program of the tree with at least ORVA_PCH_MIN_UNITS compiles the precompiled headers of its
# layer, and compiles the test programs' own files of the Release build without optimisation: the
# code under test (the libraries) keeps the Release optimisation, and the tests' files
# (GoogleTest's macros) compile in a fraction of the time.
function(orva_finish_targets)
  set(_dirs ${PROJECT_SOURCE_DIR})
  set(_targets)
  while(_dirs)
    list(POP_FRONT _dirs _dir)
    get_property(_sub DIRECTORY ${_dir} PROPERTY SUBDIRECTORIES)
    get_property(_here DIRECTORY ${_dir} PROPERTY BUILDSYSTEM_TARGETS)
    list(APPEND _dirs ${_sub})
    list(APPEND _targets ${_here})
  endwhile()
  foreach(_t ${_targets})
    get_target_property(_type ${_t} TYPE)
    if(NOT _type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    get_target_property(_paths ${_t} ORVA_TEST_PATHS)
    if(_paths)
      set(_content "// Generated by CMake for ${_t}: where it finds its data and helper programs.\n#pragma once\n")
      while(_paths)
        list(POP_FRONT _paths _name _value)
        string(APPEND _content "#define ${_name} \"${_value}\"\n")
      endwhile()
      get_target_property(_bin ${_t} BINARY_DIR)
      file(GENERATE OUTPUT ${_bin}/${_t}.paths/TestPaths.h CONTENT "${_content}")
      target_include_directories(${_t} PRIVATE ${_bin}/${_t}.paths)
    endif()
    if(_t MATCHES "_tests$")
      target_compile_options(${_t} PRIVATE $<$<CONFIG:Release>:-O0>)
    endif()
    # Test programs, and every program of the sanitizer builds, are linked at a fixed address:
    # a position-independent program relocates its data at every start, which for the sanitizer
    # builds' tables of checked globals and checks is most of the cost of starting a test case,
    # and ctest starts a process for each. The shipped program keeps its position independence.
    if(_type STREQUAL "EXECUTABLE" AND (_t MATCHES "_tests$" OR ORVA_SANITIZE OR ORVA_TSAN))
      set_target_properties(${_t} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
      target_link_options(${_t} PRIVATE -no-pie)
    endif()
    get_target_property(_srcs ${_t} SOURCES)
    list(FILTER _srcs INCLUDE REGEX "\\.cpp$")
    # The compiles the target needs: one for every batch of a unity build, one for every file
    # left out of the batches.
    get_target_property(_unity ${_t} UNITY_BUILD)
    if(_unity)
      set(_batched 0)
      set(_units 0)
      foreach(_s ${_srcs})
        get_source_file_property(_skip ${_s} TARGET_DIRECTORY ${_t} SKIP_UNITY_BUILD_INCLUSION)
        if(_skip)
          math(EXPR _units "${_units} + 1")
        else()
          math(EXPR _batched "${_batched} + 1")
        endif()
      endforeach()
      math(EXPR _units "${_units} + (${_batched} + ${ORVA_UNITY_BATCH} - 1) / ${ORVA_UNITY_BATCH}")
    else()
      list(LENGTH _srcs _units)
    endif()
    if(NOT ORVA_PCH OR _units LESS ORVA_PCH_MIN_UNITS)
      continue()
    endif()
    get_target_property(_dir ${_t} SOURCE_DIR)
    file(RELATIVE_PATH _rel ${PROJECT_SOURCE_DIR} ${_dir})
    if(_rel IN_LIST ORVA_PCH_CORE_DIRS)
      set(_headers ${ORVA_PCH_CORE})
      set(_ui_tests)
    else()
      set(_headers ${ORVA_PCH_UI})
      set(_ui_tests ${ORVA_PCH_UI_TESTS})
    endif()
    if(_t MATCHES "_tests$")
      list(APPEND _headers ${ORVA_PCH_TESTS} ${_ui_tests})
    endif()
    target_precompile_headers(${_t} PRIVATE ${_headers})
  endforeach()
endfunction()
