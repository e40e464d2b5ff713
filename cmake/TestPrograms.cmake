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

# A test program's files compiled four at a time (a unity build): they
# instantiate much the same GoogleTest and GoogleMock templates, and each
# tree that tools/test builds compiles the tests, so this saves about a third
# of their compile. So the helpers in a file's anonymous namespace have
# names of their own, and a test stays in the namespace of its fixture (GCC
# warns of a base of anonymous type otherwise). QORKSRX_TESTS_UNITY=OFF
# compiles file by file.
option(QORKSRX_TESTS_UNITY "Compile the test programs' files a few at a time (unity build)" ON)
function(qorksrx_test_unity target)
  if(QORKSRX_TESTS_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 4)
  endif()
endfunction()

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
