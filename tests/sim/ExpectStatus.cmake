# Runs PROGRAM test FILE (under EMULATOR, when given) and checks its exit
# status (STATUS) and that its error output matches MESSAGE.
execute_process(COMMAND ${EMULATOR} ${PROGRAM} test ${FILE} RESULT_VARIABLE status
                OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL STATUS)
  message(FATAL_ERROR "exit status ${status}, expected ${STATUS}\nout: ${out}\nerr: ${err}")
endif()
if(NOT err MATCHES "${MESSAGE}")
  message(FATAL_ERROR "error output does not match '${MESSAGE}':\n${err}")
endif()
if(NOT out STREQUAL "")
  message(FATAL_ERROR "something ran:\n${out}")
endif()
