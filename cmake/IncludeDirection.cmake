# Keeps the direction of the library's includes (cmake -P, run by CTest):
#  - every include of a library header names its folder ("rflp/RFLPServices.h");
#  - frame/ may include every folder; request/ (the entries that serve a whole
#    request) includes structure_editor/, rflp/, selection/ and common/;
#    structure_editor/ includes rflp/RFLPServices.h, the RFLP members its
#    instance branch calls, and rflp/ never includes structure_editor/;
#    structure_editor/, rflp/ and selection/ include common/,
#    selection/PLMIDPaths.h and their own folder besides, never frame/ nor
#    request/; common/ includes only common/;
#  - nothing in src/ includes the simulated host or the tools;
#  - the public header includes platform headers only and declares no friend:
#    nothing outside the class reaches its private members.
# Platform headers are on their own include path.
#
#   cmake -DROOT=<src folder> -DPUBLIC=<include folder> -DPLATFORM=<platform folder>
#         [-DPLANT=<file>:<header>] -P IncludeDirection.cmake
#
# PLANT first copies ROOT and PUBLIC into the binary folder and adds
# `#include "<header>"` to <file> of the copy (a path under src/ or
# include/); `<file>:=<text>` adds the line <text> instead. The check of the
# check, which must fail on it.
cmake_minimum_required(VERSION 3.25)
foreach(_given ROOT PUBLIC PLATFORM)
  if(NOT ${_given})
    message(FATAL_ERROR "IncludeDirection: ${_given} not given")
  endif()
endforeach()

if(PLANT)
  string(FIND "${PLANT}" ":" _colon)
  string(SUBSTRING "${PLANT}" 0 ${_colon} _file)
  math(EXPR _rest "${_colon} + 1")
  string(SUBSTRING "${PLANT}" ${_rest} -1 _header)
  if(_header MATCHES "^=(.*)")
    set(_line "${CMAKE_MATCH_1}")
  else()
    set(_line "#include \"${_header}\"")
  endif()
  string(MAKE_C_IDENTIFIER "${PLANT}" _name)
  set(_copy "${CMAKE_CURRENT_BINARY_DIR}/planted-${_name}")
  file(REMOVE_RECURSE "${_copy}")
  file(COPY "${ROOT}/" DESTINATION "${_copy}/src")
  file(COPY "${PUBLIC}/" DESTINATION "${_copy}/include")
  file(APPEND "${_copy}/${_file}" "${_line}\n")
  set(ROOT "${_copy}/src")
  set(PUBLIC "${_copy}/include")
endif()

set(_errors 0)
macro(_wrong _where _inc _why)
  message("${_where}: wrong-way include \"${_inc}\": ${_why}")
  math(EXPR _errors "${_errors} + 1")
endmacro()

# The public header: what the host's modules compile against.
file(GLOB _platform_headers RELATIVE "${PLATFORM}" "${PLATFORM}/*.h")
file(GLOB _public RELATIVE "${PUBLIC}" "${PUBLIC}/*.h")
foreach(_header IN LISTS _public)
  file(STRINGS "${PUBLIC}/${_header}" _lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
  foreach(_line IN LISTS _lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]*)[\">].*" "\\1" _inc "${_line}")
    if(NOT _inc IN_LIST _platform_headers)
      _wrong("include/${_header}" "${_inc}" "the public header includes platform headers only")
    endif()
  endforeach()
  file(STRINGS "${PUBLIC}/${_header}" _friends REGEX "(^|[^A-Za-z0-9_])friend([^A-Za-z0-9_]|$)")
  foreach(_friend IN LISTS _friends)
    if(NOT _friend MATCHES "^[ \t]*//")
      string(STRIP "${_friend}" _friend)
      _wrong("include/${_header}" "${_friend}"
             "the public header declares no friend: its private members stay the class's own")
    endif()
  endforeach()
endforeach()

file(GLOB _folders LIST_DIRECTORIES true RELATIVE "${ROOT}" "${ROOT}/*")
set(_library_headers "")
foreach(_folder IN LISTS _folders)
  file(GLOB _headers RELATIVE "${ROOT}/${_folder}" "${ROOT}/${_folder}/*.h")
  list(APPEND _library_headers ${_headers})
endforeach()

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
      elseif(_to STREQUAL "frame")
        set(_why "only frame/ may include frame/")
      elseif(_from STREQUAL "request")
        # above the subsystems: it serves whole requests through them
      elseif(_to STREQUAL "request")
        set(_why "only frame/ may include request/")
      elseif(_inc STREQUAL "selection/PLMIDPaths.h")
        # the identifier paths are shared by every subsystem
      elseif(_from STREQUAL "structure_editor" AND _inc STREQUAL "rflp/RFLPServices.h")
        # the instance branch's RFLP way
      elseif(_from STREQUAL "rflp" AND _to STREQUAL "structure_editor")
        set(_why "rflp/ never includes structure_editor/, which includes rflp/RFLPServices.h")
      elseif(_from STREQUAL "structure_editor")
        set(_why "structure_editor/ includes common/, selection/PLMIDPaths.h, rflp/RFLPServices.h and its own folder only")
      else()
        set(_why "${_from}/ includes common/, selection/PLMIDPaths.h and its own folder only")
      endif()
    endif()
    if(_why)
      _wrong("src/${_source}" "${_inc}" "${_why}")
    endif()
  endforeach()
endforeach()

list(LENGTH _sources _count)
list(LENGTH _public _public_count)
math(EXPR _count "${_count} + ${_public_count}")
if(_errors GREATER 0)
  message(FATAL_ERROR "${_errors} wrong-way include(s) in ${_count} files")
endif()
message("include direction kept in ${_count} files")
