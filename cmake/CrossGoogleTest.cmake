# GoogleTest and GoogleMock for a cross build.
#
# Debian's prebuilt GoogleTest is for the build machine only. A cross build
# compiles it from the sources that Debian ships (package googletest) with
# the cross compiler, and every later find_package(GTest) gets these targets
# (GTest::gtest, GTest::gtest_main, GTest::gmock, GTest::gmock_main).
#
# The windows preset includes this file right after the project() call.
# The tests option is declared after this file runs: unset means on.
if(NOT CMAKE_CROSSCOMPILING OR (DEFINED QORKSRX_BUILD_TESTS AND NOT QORKSRX_BUILD_TESTS))
  return()
endif()

set(QORKSRX_GOOGLETEST_SOURCE_DIR /usr/src/googletest
  CACHE PATH "GoogleTest sources to build with the cross compiler")
if(NOT EXISTS "${QORKSRX_GOOGLETEST_SOURCE_DIR}/CMakeLists.txt")
  message(FATAL_ERROR
    "No GoogleTest sources in ${QORKSRX_GOOGLETEST_SOURCE_DIR}: apt-get install googletest")
endif()

# Static libraries, built into the tests, and nothing of them installed.
set(BUILD_SHARED_LIBS OFF)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)

include(FetchContent)
FetchContent_Declare(GTest
  SOURCE_DIR "${QORKSRX_GOOGLETEST_SOURCE_DIR}"
  OVERRIDE_FIND_PACKAGE)
FetchContent_MakeAvailable(GTest)

# Test code: see QORKSRX_TESTS_UNOPTIMISED.
if(QORKSRX_TESTS_UNOPTIMISED)
  foreach(_target gtest gtest_main gmock gmock_main)
    target_compile_options(${_target} PRIVATE -O0)
  endforeach()
endif()
