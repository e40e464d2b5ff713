# Keeps the direction of the library's includes (cmake -P, run by CTest):
#  - every include of a library header names its folder ("rflp/RFLPServices.h");
#  - frame/ may include every folder; structure_editor/, rflp/ and selection/
#    include common/, selection/PLMIDPaths.h and their own folder, never
#    frame/ nor each other; common/ includes only common/;
#  - nothing in src/ includes the simulated host or the tools.
# Platform headers and the public header are on their own include paths.
#
#   cmake -DROOT=<src folder> [-DPLANT=<file>:<header>] -P IncludeDirection.cmake
#
# PLANT first copies ROOT into the binary folder and adds `#include "<header>"`
# to <file> of the copy: the check of the check, which must fail on it.
cmake_minimum_required(VERSION 3.25)
if(NOT ROOT)
  message(FATAL_ERROR "IncludeDirection: ROOT not given")
endif()

if(PLANT)
  string(REPLACE ":" ";" _plant "${PLANT}")
  list(GET _plant 0 _file)
  list(GET _plant 1 _header)
  string(MAKE_C_IDENTIFIER "${PLANT}" _name)
  set(_copy "${CMAKE_CURRENT_BINARY_DIR}/planted-${_name}")
  file(REMOVE_RECURSE "${_copy}")
  file(COPY "${ROOT}/" DESTINATION "${_copy}")
  file(APPEND "${_copy}/${_file}" "#include \"${_header}\"\n")
  set(ROOT "${_copy}")
endif()

file(GLOB _folders LIST_DIRECTORIES true RELATIVE "${ROOT}" "${ROOT}/*")
set(_library_headers "")
foreach(_folder IN LISTS _folders)
  file(GLOB _headers RELATIVE "${ROOT}/${_folder}" "${ROOT}/${_folder}/*.h")
  list(APPEND _library_headers ${_headers})
endforeach()

set(_errors 0)
file(GLOB_RECURSE _sources RELATIVE "${ROOT}" "${ROOT}/*.h" "${ROOT}/*.cpp")
list(SORT _sources)
foreach(_source IN LISTS _sources)
  string(REGEX MATCH "^[^/]+" _from "${_source}")
  file(STRINGS "${ROOT}/${_source}" _lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
  foreach(_line IN LISTS _lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]*)[\">].*" "\\1" _inc "${_line}")
    string(REGEX MATCH "^[^/]+" _to "${_inc}")
    set(_why "")
    if(_inc MATCHES "^(qorsim|simhost|tools)/" OR _inc MATCHES "(^|/)\\.\\./")
      set(_why "src/ never includes the simulated host, the tools or a relative path")
    elseif(NOT _inc MATCHES "/")
      if(_inc IN_LIST _library_headers)
        set(_why "a library header is included by its folder")
      endif()
    elseif(_to IN_LIST _folders)
      if(_from STREQUAL "frame" OR _to STREQUAL _from OR _to STREQUAL "common")
        # allowed
      elseif(_from STREQUAL "common")
        set(_why "common/ includes only common/")
      elseif(_inc STREQUAL "selection/PLMIDPaths.h")
        # the identifier paths are shared by every subsystem
      elseif(_to STREQUAL "frame")
        set(_why "only frame/ may include frame/")
      else()
        set(_why "${_from}/ includes common/, selection/PLMIDPaths.h and its own folder only")
      endif()
    endif()
    if(_why)
      message("src/${_source}: wrong-way include \"${_inc}\": ${_why}")
      math(EXPR _errors "${_errors} + 1")
    endif()
  endforeach()
endforeach()

list(LENGTH _sources _count)
if(_errors GREATER 0)
  message(FATAL_ERROR "${_errors} wrong-way include(s) in ${_count} files")
endif()
message("include direction kept in ${_count} files")
