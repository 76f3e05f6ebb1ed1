# The standard library's and Box2D's headers, precompiled once for every library, tool and benchmark:
# about a quarter of a library batch's compile time went into parsing them again in every batch.
# Those that reuse the header are compiled with the same options (only definitions of their own may
# come on top). A source still includes every header it uses: builds without precompiled headers
# (CMAKE_DISABLE_PRECOMPILE_HEADERS) must compile too.
find_package(box2d REQUIRED)
add_library(quillow_library_pch OBJECT "${CMAKE_CURRENT_LIST_DIR}/Precompiled.cpp")
target_link_libraries(quillow_library_pch PRIVATE box2d::box2d)
target_precompile_headers(quillow_library_pch PRIVATE
  <algorithm> <array> <cmath> <cstddef> <cstdint> <cstdio> <cstdlib> <cstring> <deque> <filesystem>
  <fstream> <functional> <iterator> <limits> <map> <memory> <optional> <set> <span> <string>
  <string_view> <unordered_map> <unordered_set> <utility> <vector> <box2d/box2d.h>)

# Lets the target's C++ sources use the libraries' precompiled header (see above).
function(quillow_use_library_pch name)
  target_precompile_headers(${name} REUSE_FROM quillow_library_pch)
endfunction()

# The same for every program and library made in the given folders and the folders below them that
# has no precompiled header yet and only C++ sources (the tools, the program, the benchmarks).
function(quillow_use_library_pch_below)
  quillow_reuse_pch_below(quillow_library_pch ${ARGN})
endfunction()

# quillow_reuse_pch_below(<pch target> <folders>... [OPTIONS <compile options>...]): every program and
# library made in the folders and the folders below them that has no precompiled header yet and only
# C++ sources reuses the target's precompiled header, and compiles with the options given (those the
# header was made with).
function(quillow_reuse_pch_below pch)
  cmake_parse_arguments(ARG "" "" "OPTIONS" ${ARGN})
  foreach(dir ${ARG_UNPARSED_ARGUMENTS})
    get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
      get_target_property(type ${target} TYPE)
      get_target_property(reused ${target} PRECOMPILE_HEADERS_REUSE_FROM)
      get_target_property(sources ${target} SOURCES)
      list(FILTER sources INCLUDE REGEX "\\.c$")
      if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY)$" AND NOT reused AND NOT sources)
        target_precompile_headers(${target} REUSE_FROM ${pch})
        target_compile_options(${target} PRIVATE ${ARG_OPTIONS})
      endif()
    endforeach()
    get_property(below DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
    if(below)
      quillow_reuse_pch_below(${pch} ${below} OPTIONS ${ARG_OPTIONS})
    endif()
  endforeach()
endfunction()

# One static library per source folder: every .cpp of the folder belongs to it.
# quillow_library(<name> [DEPS <libs>...])
function(quillow_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  if(NOT sources)
    # A folder whose code has not been written yet.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE "${PROJECT_SOURCE_DIR}")
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${sources})
  quillow_use_library_pch(${name})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# CTest runs every test program through tests/support/run-test (it reruns a program when
# LeakSanitizer's tracer faulted at exit, see there).
set(QUILLOW_TEST_LAUNCHER "${PROJECT_SOURCE_DIR}/tests/support/run-test")

# How long one test program may run, in seconds, before CTest stops it. A program runs all its tests
# in one process; the slowest ones (GL under the sanitizers on two loaded cores) take a few minutes.
set(QUILLOW_TEST_PROGRAM_TIMEOUT 1200 CACHE STRING "Seconds one test program may run")

# The optimisation of the test programs' own sources (their files, the GoogleTest header and the
# shared fixtures), when it should differ from the build type's: most of a build's time goes into
# generating the test files' code, and the sanitizers' checks double it at -O1 against -O0.
# scripts/test compiles them at -O0 in both passes (with the sanitizers every check stays); the
# libraries keep the build type's.
set(QUILLOW_TEST_OPTIMIZE "" CACHE STRING "Optimisation flag for the test programs' own sources (empty: the build type's)")

# Where every test program finds the fixtures and the golden pictures.
set(QUILLOW_TEST_DEFINITIONS
  QUILLOW_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures"
  QUILLOW_GOLDEN="${PROJECT_SOURCE_DIR}/tests/golden")

# One test program per source folder, from every .cpp in the matching tests/ folder.
# quillow_tests(<name> [ONE_PROCESS_PER_TEST] [SHARDS <n>] [LABELS <labels>...] [DEPS <libs>...]
#               [SOURCES <files>...])
# Tests that need a GL context go in a program of their own labelled "gl".
# A program is one CTest entry, named after it, that runs all of its tests in one process: starting a
# process (the sanitizers' runtime, Mesa, an X connection) costs more than most tests. Its output
# names each test and every failure; `ctest -R <program> --output-on-failure` shows it, and
# GTEST_FILTER picks single tests. ONE_PROCESS_PER_TEST makes one entry per test, each in a fresh
# process, for programs whose tests need one. SHARDS n splits a long program into n entries, each
# running every n-th of its tests (GoogleTest's sharding), so that CTest spreads it over the cores.
function(quillow_tests name)
  cmake_parse_arguments(ARG "ONE_PROCESS_PER_TEST" "SHARDS" "LABELS;DEPS;SOURCES" ${ARGN})
  if(ARG_SOURCES)
    set(sources ${ARG_SOURCES})
  else()
    file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  endif()
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}")
  target_compile_definitions(${name} PRIVATE ${QUILLOW_TEST_DEFINITIONS})
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${QUILLOW_TEST_LAUNCHER}")
  # Test files are batched like the libraries' files (see CMakeLists.txt): most of a test file's
  # compile time goes into the code GoogleTest's and our headers' templates generate, which a batch
  # generates once. The files of one program therefore share one scope: helpers in anonymous
  # namespaces need names of their own across the program's files (a file that cannot share a batch
  # sets SKIP_UNITY_BUILD_INCLUSION). Their batches are twice the libraries' size: unoptimised test
  # code costs little past its headers, and 16 files to a batch compile in about 30 % less time
  # than 8 (the libraries' optimised files gain nothing from larger batches).
  set_target_properties(${name} PROPERTIES UNITY_BUILD_BATCH_SIZE 16)
  target_precompile_headers(${name} REUSE_FROM quillow_test_pch)
  target_compile_options(${name} PRIVATE ${QUILLOW_TEST_OPTIMIZE})
  # CTest starts the costliest entries first, so that no long one is left alone at the end of a
  # parallel run (a build folder's later runs go by the times CTest recorded). GL programs run
  # longest; a GL test in a process of its own plays the whole program for a minute or more of game
  # time, longer still than most GL programs.
  set(cost 1)
  if("gl" IN_LIST ARG_LABELS)
    set(cost 10)
    if(ARG_ONE_PROCESS_PER_TEST)
      set(cost 20)
    endif()
  endif()
  if(ARG_ONE_PROCESS_PER_TEST)
    # Each entry is a whole program run for one test: it may take as long as a program.
    set(props PROPERTIES TIMEOUT ${QUILLOW_TEST_PROGRAM_TIMEOUT} COST ${cost})
    if(ARG_LABELS)
      list(APPEND props LABELS "${ARG_LABELS}")
    endif()
    # The listing runs the program too: under the sanitizers on a loaded machine its start alone can
    # pass GoogleTest's default of five seconds.
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 300 ${props})
    return()
  endif()
  set(entries ${name})
  if(ARG_SHARDS GREATER 1)
    set(entries)
    math(EXPR last "${ARG_SHARDS} - 1")
    foreach(shard RANGE ${last})
      math(EXPR number "${shard} + 1")
      set(entry ${name}.${number}-of-${ARG_SHARDS})
      add_test(NAME ${entry} COMMAND ${name})
      set_tests_properties(${entry} PROPERTIES
        ENVIRONMENT "GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${shard}")
      list(APPEND entries ${entry})
    endforeach()
  else()
    add_test(NAME ${name} COMMAND ${name})
  endif()
  set_tests_properties(${entries} PROPERTIES TIMEOUT ${QUILLOW_TEST_PROGRAM_TIMEOUT} COST ${cost})
  if(ARG_LABELS)
    set_tests_properties(${entries} PROPERTIES LABELS "${ARG_LABELS}")
  endif()
endfunction()

# The tests of one source folder: the unit tests in tests/<folder>/ make one program, and the tests
# that need a GL context, in tests/<folder>/gpu/, another one labelled "gl".
# quillow_folder_tests(<name> <folder> [GPU_SHARDS <n>] [UNIT_PROGRAM <program>] DEPS <libs>...)
# UNIT_PROGRAM puts the folder's unit tests into a program shared by several folders, made by
# quillow_family_tests(<program>) once all of them are named: every test program costs a link, and
# every batch of files the fixed work of GoogleTest's and the standard library's headers, both slow
# under the sanitizers.
function(quillow_folder_tests name folder)
  cmake_parse_arguments(ARG "" "GPU_SHARDS;UNIT_PROGRAM" "DEPS" ${ARGN})
  set(dir "${CMAKE_CURRENT_SOURCE_DIR}/${folder}")
  file(GLOB unit CONFIGURE_DEPENDS "${dir}/*.cpp")
  if(unit AND ARG_UNIT_PROGRAM)
    quillow_family_sources(${ARG_UNIT_PROGRAM} DEPS ${ARG_DEPS} SOURCES ${unit})
  elseif(unit)
    quillow_tests(${name}_tests DEPS ${ARG_DEPS} SOURCES ${unit})
  endif()
  file(GLOB gpu CONFIGURE_DEPENDS "${dir}/gpu/*.cpp")
  if(gpu)
    # The GL fixtures come from the test support libraries (tests/CMakeLists.txt); the scene fixtures
    # only go with programs that link the scene graph.
    set(support quillow_gl_test_support)
    if(ARG_DEPS MATCHES "engine_scene")
      set(support quillow_scene_test_support)
    endif()
    set(shards 1)
    if(ARG_GPU_SHARDS)
      set(shards ${ARG_GPU_SHARDS})
    endif()
    quillow_tests(${name}_gpu_tests SHARDS ${shards} LABELS gl DEPS ${ARG_DEPS} ${support} SOURCES ${gpu})
  endif()
endfunction()

# The unit tests of a family of folders, gathered into one program (see quillow_folder_tests).
# quillow_family_sources(<program> [DEPS <libs>...] SOURCES <files>...) adds files and the libraries
# they need; quillow_family_tests(<program> [SHARDS <n>]) then makes the program from all of them. Its
# files share batches across the folders: file-local names must differ across the whole family, and
# its tests run in one process one after another, so none may rely on a process of its own.
function(quillow_family_sources program)
  cmake_parse_arguments(ARG "" "" "DEPS;SOURCES" ${ARGN})
  set_property(GLOBAL APPEND PROPERTY QUILLOW_FAMILY_${program}_SOURCES ${ARG_SOURCES})
  set_property(GLOBAL APPEND PROPERTY QUILLOW_FAMILY_${program}_DEPS ${ARG_DEPS})
endfunction()

function(quillow_family_tests program)
  cmake_parse_arguments(ARG "" "SHARDS" "" ${ARGN})
  get_property(sources GLOBAL PROPERTY QUILLOW_FAMILY_${program}_SOURCES)
  get_property(deps GLOBAL PROPERTY QUILLOW_FAMILY_${program}_DEPS)
  list(REMOVE_DUPLICATES deps)
  set(shards 1)
  if(ARG_SHARDS)
    set(shards ${ARG_SHARDS})
  endif()
  quillow_tests(${program} SHARDS ${shards} DEPS ${deps} SOURCES ${sources})
endfunction()
