# How a GoogleTest program becomes CTest tests: qorksrx_discover_tests(TARGET).
#
#  - Natively, each test suite of the program is a CTest test, named after
#    the suite ("SelectionTest" runs SelectionTest.*), listed when ctest
#    starts (cmake/GTestSuites.cmake). A start of a sanitized test program
#    costs about 50 ms; with a CTest test per case, the dev tree's 600 cases
#    spent a quarter of its test time starting programs.
#    QORKSRX_TESTS_BY_CASE=ON makes each case a CTest test of its own.
#  - Under an emulator every start of a program is expensive (a wine start
#    costs seconds, valgrind's tenths), so a cross build, or a native build
#    whose programs run under an emulator such as valgrind
#    (QORKSRX_TESTS_WHOLE), runs each program once, whole, as one CTest test
#    named after the program.
include_guard(GLOBAL)
option(QORKSRX_TESTS_BY_CASE "Make each GoogleTest case a CTest test of its own" OFF)
option(QORKSRX_TESTS_WHOLE "Run each GoogleTest program once, whole, as one CTest test" OFF)
include(GoogleTest)

function(qorksrx_discover_tests target)
  if(CMAKE_CROSSCOMPILING OR QORKSRX_TESTS_WHOLE)
    add_test(NAME ${target} COMMAND ${target})
    set_tests_properties(${target} PROPERTIES TIMEOUT 900)
  elseif(QORKSRX_TESTS_BY_CASE)
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST)
  else()
    set(prefix "${CMAKE_CURRENT_BINARY_DIR}/${target}[suites]")
    file(GENERATE OUTPUT "${prefix}_include.cmake" CONTENT
"set(QORKSRX_SUITES_PROGRAM [==[$<TARGET_FILE:${target}>]==])
set(QORKSRX_SUITES_DIR [==[${CMAKE_CURRENT_BINARY_DIR}]==])
set(QORKSRX_SUITES_FILE [==[${prefix}_tests.cmake]==])
include([==[${PROJECT_SOURCE_DIR}/cmake/GTestSuites.cmake]==])
")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${prefix}_include.cmake")
  endif()
endfunction()
