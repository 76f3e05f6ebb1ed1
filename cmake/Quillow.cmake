# One static library per source folder: every .cpp of the folder belongs to it.
# quillow_library(<name> [DEPS <libs>...])
function(quillow_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# One test program per source folder, from every .cpp in the matching tests/ folder.
# quillow_tests(<name> [LABELS <labels>...] [DEPS <libs>...])
# Tests that need a GL context go in a program of their own labelled "gl".
function(quillow_tests name)
  cmake_parse_arguments(ARG "" "" "LABELS;DEPS;SOURCES" ${ARGN})
  if(ARG_SOURCES)
    set(sources ${ARG_SOURCES})
  else()
    file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    QUILLOW_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures"
    QUILLOW_GOLDEN="${PROJECT_SOURCE_DIR}/tests/golden")
  set(props)
  if(ARG_LABELS)
    set(props PROPERTIES LABELS "${ARG_LABELS}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST ${props})
endfunction()
