# Writes FILE: a scenario whose description is LEVELS arrays nested in one
# another, then runs it through ExpectStatus.cmake (PROGRAM, EMULATOR,
# STATUS, MESSAGE as there). Written at test time: the file is too large to
# keep in the sources.
string(REPEAT "[" ${LEVELS} _open)
string(REPEAT "]" ${LEVELS} _close)
file(WRITE ${FILE} "{\"description\": ${_open}${_close}, \"objects\": [], \"steps\": []}\n")
include(${CMAKE_CURRENT_LIST_DIR}/ExpectStatus.cmake)
