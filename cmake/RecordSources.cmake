# The sources a scenario record is made from, named in the record: the
# library, the platform's declarations, the simulated host and the catalog
# with its record program. Records of builds of other sources are refused
# (tests/windows/msvc_abi/compare-records.sh).
#
#   qorksrx_record_sources(TARGET)   TARGET's record can name them; the hash
#                                    is QORKSRX_RECORD_SOURCES_FILE
#
# Run as a script (cmake -DROOT=... -DOUTPUT=... -P RecordSources.cmake), it
# writes "sources sha256 HEX": the hash of each file's path and contents,
# in path order.
set(_qorksrx_record_source_dirs src platform simhost)
set(_qorksrx_record_source_files
  tests/reliability/Scenarios.cpp tests/reliability/Scenarios.h
  tests/reliability/ScenarioRecord.cpp)

if(CMAKE_SCRIPT_MODE_FILE)
  cmake_minimum_required(VERSION 3.25)
  set(files ${_qorksrx_record_source_files})
  foreach(dir IN LISTS _qorksrx_record_source_dirs)
    file(GLOB_RECURSE found LIST_DIRECTORIES false RELATIVE ${ROOT} ${ROOT}/${dir}/*)
    list(APPEND files ${found})
  endforeach()
  list(SORT files)
  set(lines "")
  foreach(file IN LISTS files)
    file(SHA256 ${ROOT}/${file} hash)
    string(APPEND lines "${file} ${hash}\n")
  endforeach()
  string(SHA256 hash "${lines}")
  set(text "sources sha256 ${hash}\n")
  if(EXISTS ${OUTPUT})
    file(READ ${OUTPUT} old)
  endif()
  if(NOT old STREQUAL text)
    file(WRITE ${OUTPUT} "${text}")
  endif()
  return()
endif()

set(QORKSRX_RECORD_SOURCES_FILE ${PROJECT_BINARY_DIR}/reliability/record-sources.txt)
function(qorksrx_record_sources target)
  if(NOT TARGET qorksrx_record_sources)
    set(depends "")
    foreach(file IN LISTS _qorksrx_record_source_files)
      list(APPEND depends ${PROJECT_SOURCE_DIR}/${file})
    endforeach()
    foreach(dir IN LISTS _qorksrx_record_source_dirs)
      file(GLOB_RECURSE found LIST_DIRECTORIES false CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/*)
      list(APPEND depends ${found})
    endforeach()
    add_custom_command(OUTPUT ${QORKSRX_RECORD_SOURCES_FILE}
      COMMAND ${CMAKE_COMMAND} -DROOT=${PROJECT_SOURCE_DIR} -DOUTPUT=${QORKSRX_RECORD_SOURCES_FILE}
        -P ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
      DEPENDS ${depends} ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
      COMMENT "Hash of the sources the scenario record is made from"
      VERBATIM)
    add_custom_target(qorksrx_record_sources DEPENDS ${QORKSRX_RECORD_SOURCES_FILE})
  endif()
  add_dependencies(${target} qorksrx_record_sources)
endfunction()
