# Test programs in a cross build.
#
# Under an emulator every start of a program is expensive (a wine start
# costs seconds), so a cross build runs each GoogleTest program once, whole,
# as one CTest test named after the program, instead of listing its cases
# and starting it once per case. Call qorksrx_run_test_programs_whole() at
# the end of a test folder's CMakeLists.txt; it does nothing in a native
# build, where each test case stays a CTest test of its own, unless
# QORKSRX_TESTS_WHOLE asks for the same (a native build whose tests run
# under a slow runner such as valgrind).
option(QORKSRX_TESTS_WHOLE "Run each GoogleTest program once, whole, as one CTest test" OFF)
function(qorksrx_run_test_programs_whole)
  if(NOT CMAKE_CROSSCOMPILING AND NOT QORKSRX_TESTS_WHOLE)
    return()
  endif()
  _qorksrx_run_whole_in("${CMAKE_CURRENT_SOURCE_DIR}")
endfunction()

function(_qorksrx_run_whole_in dir)
  get_property(includes DIRECTORY "${dir}" PROPERTY TEST_INCLUDE_FILES)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    # gtest_discover_tests leaves one include file per call for its target.
    set(discovered "${includes}")
    list(FILTER discovered INCLUDE REGEX "/${target}\\[[0-9]+\\]_include\\.cmake$")
    if(NOT discovered)
      continue()
    endif()
    list(FILTER includes EXCLUDE REGEX "/${target}\\[[0-9]+\\]_include\\.cmake$")
    add_test(NAME ${target} COMMAND ${target})
    set_tests_properties(${target} PROPERTIES TIMEOUT 900)
  endforeach()
  set_property(DIRECTORY "${dir}" PROPERTY TEST_INCLUDE_FILES "${includes}")

  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    _qorksrx_run_whole_in("${subdir}")
  endforeach()
endfunction()
