# Checks that every code block of a document (the callers' guide, the
# scenario format) that names its source, on the line before it as
#
#   <!-- from examples/FILE -->
#
# is found in that file, line for line and in one piece (leading blanks
# count). Run with cmake -DGUIDE=... -DSOURCE_DIR=... -P this file.
cmake_minimum_required(VERSION 3.25)

foreach(_var GUIDE SOURCE_DIR)
  if(NOT ${_var})
    message(FATAL_ERROR "CheckGuideSnippets.cmake: ${_var} is not set")
  endif()
endforeach()

# Lines are read whole: a semicolon would split a CMake list and a bracket
# would hide the splits, so each is swapped for a character that the sources
# do not use.
string(ASCII 1 SEMICOLON)
string(ASCII 2 GLUE)
string(ASCII 3 OPEN)
string(ASCII 4 CLOSE)
function(read_lines file out)
  file(READ "${file}" text)
  string(REPLACE ";" "${SEMICOLON}" text "${text}")
  string(REPLACE "[" "${OPEN}" text "${text}")
  string(REPLACE "]" "${CLOSE}" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

read_lines("${GUIDE}" guide)
set(source "")
set(in_block FALSE)
set(block "")
set(blocks 0)
set(failures 0)
foreach(line IN LISTS guide)
  if(in_block)
    if(line MATCHES "^```")
      # The block joined with a marker that no line holds, and the file the
      # same way: the block must be a run of whole lines of the file.
      read_lines("${SOURCE_DIR}/${source}" file_lines)
      list(JOIN file_lines "${GLUE}" joined_file)
      list(JOIN block "${GLUE}" joined_block)
      string(FIND "${GLUE}${joined_file}${GLUE}" "${GLUE}${joined_block}${GLUE}" at)
      math(EXPR blocks "${blocks} + 1")
      if(at EQUAL -1)
        math(EXPR failures "${failures} + 1")
        list(GET block 0 first)
        string(REPLACE "${SEMICOLON}" ";" first "${first}")
        string(REPLACE "${OPEN}" "[" first "${first}")
        string(REPLACE "${CLOSE}" "]" first "${first}")
        message(SEND_ERROR "a code block taken from ${source} is no longer in it; it begins:\n  ${first}")
      endif()
      set(in_block FALSE)
      set(source "")
      set(block "")
    else()
      list(APPEND block "${line}")
    endif()
  elseif(line MATCHES "^<!-- from ([^ ]+) -->$")
    set(source "${CMAKE_MATCH_1}")
    if(NOT EXISTS "${SOURCE_DIR}/${source}")
      message(SEND_ERROR "the guide names ${source}, which does not exist")
      set(source "")
    endif()
  elseif(source AND line MATCHES "^```")
    set(in_block TRUE)
  endif()
endforeach()
if(blocks EQUAL 0)
  message(FATAL_ERROR "no code block of the guide names its source")
endif()
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} of ${blocks} code blocks differ from their sources")
endif()
message(STATUS "${blocks} code blocks of the guide found in their sources")
