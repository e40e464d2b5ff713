# Tests that read the built library's symbols: what it exports and imports,
# and that its code keeps no global or static data.
if(NOT QORKSRX_BUILD_TESTS)
  return()
endif()

set(_qorksrx_checks ${CMAKE_CURRENT_LIST_DIR})
# The demangler of the same binutils as nm (a cross build has its own).
string(REGEX REPLACE "nm(\\.exe)?$" "c++filt" _qorksrx_cxxfilt "${CMAKE_NM}")
if(NOT EXISTS "${_qorksrx_cxxfilt}")
  find_program(QORKSRX_CXXFILT NAMES c++filt REQUIRED)
  set(_qorksrx_cxxfilt "${QORKSRX_CXXFILT}")
endif()

if(WIN32)
  set(_qorksrx_format pe)
  set(_qorksrx_data_tool "${CMAKE_NM}")
  # Nothing is instrumented in the cross build: the library's own objects
  # are the ones to read.
  set(_qorksrx_data_objects $<TARGET_OBJECTS:QORKSRXHighlightServices>)
else()
  set(_qorksrx_format elf)
  set(_qorksrx_data_tool "${CMAKE_OBJDUMP}")
  # Sanitizers add data of their own to every object: the data check reads
  # a copy of the library's code compiled like the library but without them.
  get_target_property(_qorksrx_sources QORKSRXHighlightServices SOURCES)
  add_library(qorksrx_symbol_check_objects OBJECT ${_qorksrx_sources})
  foreach(_property INCLUDE_DIRECTORIES COMPILE_DEFINITIONS COMPILE_OPTIONS
                    CXX_VISIBILITY_PRESET VISIBILITY_INLINES_HIDDEN)
    get_target_property(_value QORKSRXHighlightServices ${_property})
    if(_value)
      set_property(TARGET qorksrx_symbol_check_objects PROPERTY ${_property} "${_value}")
    endif()
  endforeach()
  get_target_property(_qorksrx_links QORKSRXHighlightServices LINK_LIBRARIES)
  target_link_libraries(qorksrx_symbol_check_objects PRIVATE ${_qorksrx_links})
  set_target_properties(qorksrx_symbol_check_objects PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_compile_definitions(qorksrx_symbol_check_objects PRIVATE QORKSRXHighlightServices_EXPORTS)
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(qorksrx_symbol_check_objects PRIVATE -fno-sanitize=all)
  endif()
  set(_qorksrx_data_objects $<TARGET_OBJECTS:qorksrx_symbol_check_objects>)
endif()

add_test(NAME symbols.exports
  COMMAND bash ${_qorksrx_checks}/check-exports.sh
    --format ${_qorksrx_format} --nm "${CMAKE_NM}" --objdump "${CMAKE_OBJDUMP}"
    --cxxfilt "${_qorksrx_cxxfilt}"
    --library $<TARGET_FILE:QORKSRXHighlightServices>
    --host $<TARGET_FILE:QORSimHost>
    --expected ${_qorksrx_checks}/exported-symbols.txt
    --platform-dir ${PROJECT_SOURCE_DIR}/platform
    -- $<TARGET_OBJECTS:QORKSRXHighlightServices>)

add_test(NAME symbols.no_static_data
  COMMAND bash ${_qorksrx_checks}/check-no-static-data.sh
    --format ${_qorksrx_format} --tool "${_qorksrx_data_tool}" --cxxfilt "${_qorksrx_cxxfilt}"
    -- ${_qorksrx_data_objects})

# The DLL's version resource, read back from the built file.
if(WIN32)
  find_program(QORKSRX_PYTHON3 NAMES python3 HINTS /usr/bin REQUIRED)
  add_test(NAME windows.version_resource
    COMMAND ${QORKSRX_PYTHON3} ${_qorksrx_checks}/pe-check.py version
      $<TARGET_FILE:QORKSRXHighlightServices> --version ${PROJECT_VERSION}
      --name QORKSRXHighlightServices "--description=${QORKSRX_FILE_DESCRIPTION}")
endif()
