# Run by ctest as it starts (a test directory's include file, made by
# qorksrx_discover_tests): adds a CTest test for each test suite of
# QORKSRX_SUITES_PROGRAM. The list is made again whenever the program is newer
# than QORKSRX_SUITES_FILE, which keeps it.
if(NOT EXISTS "${QORKSRX_SUITES_PROGRAM}")
  get_filename_component(_name "${QORKSRX_SUITES_PROGRAM}" NAME)
  add_test("${_name}_NOT_BUILT" "${_name}_NOT_BUILT")
  return()
endif()

if(NOT EXISTS "${QORKSRX_SUITES_FILE}" OR
   NOT "${QORKSRX_SUITES_FILE}" IS_NEWER_THAN "${QORKSRX_SUITES_PROGRAM}" OR
   NOT "${QORKSRX_SUITES_FILE}" IS_NEWER_THAN "${CMAKE_CURRENT_LIST_FILE}")
  execute_process(COMMAND "${QORKSRX_SUITES_PROGRAM}" --gtest_list_tests
    WORKING_DIRECTORY "${QORKSRX_SUITES_DIR}"
    OUTPUT_VARIABLE _listed ERROR_VARIABLE _errors RESULT_VARIABLE _status TIMEOUT 60)
  if(NOT _status EQUAL 0)
    message(FATAL_ERROR "listing the tests of ${QORKSRX_SUITES_PROGRAM} failed (${_status}):\n${_listed}${_errors}")
  endif()
  # A suite's line starts in the first column: its name, a period, perhaps a
  # comment on its type parameter. Its cases follow, indented.
  string(REGEX MATCHALL "\n[^ \n#][^\n]*" _lines "\n${_listed}")
  set(_tests "")
  foreach(_line IN LISTS _lines)
    if(NOT _line MATCHES "^\n([^ ]+)\\.")
      continue()
    endif()
    set(_suite "${CMAKE_MATCH_1}")
    # Each suite writes its files in a folder of its own: suites run side by
    # side, and so do other trees' runs of the same program.
    string(MAKE_C_IDENTIFIER "${_suite}" _folder)
    set(_tmp "${QORKSRX_SUITES_DIR}/tmp/${_folder}/")
    string(APPEND _tests
      "file(MAKE_DIRECTORY [==[${_tmp}]==])\n"
      "add_test([==[${_suite}]==] [==[${QORKSRX_SUITES_PROGRAM}]==] [==[--gtest_filter=${_suite}.*]==])\n"
      "set_tests_properties([==[${_suite}]==] PROPERTIES WORKING_DIRECTORY [==[${QORKSRX_SUITES_DIR}]==]"
      " ENVIRONMENT [==[TEST_TMPDIR=${_tmp}]==])\n")
  endforeach()
  if(_tests STREQUAL "")
    message(FATAL_ERROR "${QORKSRX_SUITES_PROGRAM} lists no test suite:\n${_listed}")
  endif()
  file(WRITE "${QORKSRX_SUITES_FILE}" "${_tests}")
endif()
include("${QORKSRX_SUITES_FILE}")
