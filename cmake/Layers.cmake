# One static library per subsystem folder. A library may link only the layers
# listed before it in BB_LAYER_ORDER; tests/layering checks the includes too.
set(BB_WARNINGS -Wall -Wextra -Wpedantic -Werror -Wno-missing-field-initializers)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  # GCC 12 at -O3 reports its own std::string copies as overlapping and
  # std::variant members as maybe uninitialized (known false positives of
  # -Wrestrict and -Wmaybe-uninitialized), which would fail release builds.
  list(APPEND BB_WARNINGS -Wno-restrict -Wno-maybe-uninitialized)
endif()

function(bb_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PUBLIC_LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(${name} PRIVATE ${BB_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} ${ARG_PUBLIC_LIBS})
endfunction()

# A test executable registered with ctest through gtest discovery.
function(bb_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${BB_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} bb_testsupport GTest::gtest GTest::gtest_main GTest::gmock)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
endfunction()
