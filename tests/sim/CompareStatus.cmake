# Runs PROGRAM compare --baseline LIBRARY FILE (under EMULATOR, when given)
# and checks its exit status (STATUS) and that its output matches OUTPUT and
# its error output ERROR (each a regular expression, empty: nothing).
execute_process(COMMAND ${EMULATOR} ${PROGRAM} compare --baseline ${LIBRARY} ${FILE}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
# A Windows program's text output ends its lines with CR LF.
string(REPLACE "\r" "" out "${out}")
string(REPLACE "\r" "" err "${err}")
if(NOT status EQUAL STATUS)
  message(FATAL_ERROR "exit status ${status}, expected ${STATUS}\nout: ${out}\nerr: ${err}")
endif()
function(expect_stream name text want)
  if(want STREQUAL "" AND NOT text STREQUAL "")
    message(FATAL_ERROR "${name} should be empty:\n${text}")
  elseif(NOT want STREQUAL "" AND NOT text MATCHES "${want}")
    message(FATAL_ERROR "${name} does not match '${want}':\n${text}")
  endif()
endfunction()
expect_stream(stdout "${out}" "${OUTPUT}")
expect_stream(stderr "${err}" "${ERROR}")
