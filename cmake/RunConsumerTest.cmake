# Installs the build tree into a fresh prefix, then configures, builds and
# runs tests/install against it, as another project would use the package.
# Run by CTest with cmake -P; see Install.cmake for the arguments.
foreach(_var BUILD_DIR WORK_DIR CONSUMER_DIR GENERATOR)
  if(NOT ${_var})
    message(FATAL_ERROR "RunConsumerTest.cmake: ${_var} is not set")
  endif()
endforeach()

function(run)
  execute_process(COMMAND ${ARGV} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    string(REPLACE ";" " " command "${ARGV}")
    message(FATAL_ERROR "failed (${result}): ${command}")
  endif()
endfunction()

set(prefix ${WORK_DIR}/prefix)
set(consumer_build ${WORK_DIR}/consumer)
file(REMOVE_RECURSE ${WORK_DIR})

set(config_args "")
if(CONFIG)
  set(config_args --config ${CONFIG})
endif()
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix} ${config_args})

# The consumer is built with the same compiler and flags as the library (a
# sanitized library needs a sanitized program), and for the same system.
set(configure_args
  -S ${CONSUMER_DIR} -B ${consumer_build} -G ${GENERATOR}
  -DCMAKE_PREFIX_PATH=${prefix}
  -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
  "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}"
  "-DCMAKE_EXE_LINKER_FLAGS=${EXE_LINKER_FLAGS}")
if(CONFIG)
  list(APPEND configure_args -DCMAKE_BUILD_TYPE=${CONFIG})
endif()
if(TOOLCHAIN_FILE)
  # A cross build searches the target system's root only: point it at the
  # installed package directly.
  file(GLOB_RECURSE package_config ${prefix}/QORKSRXHighlightServicesConfig.cmake)
  if(NOT package_config)
    message(FATAL_ERROR "no QORKSRXHighlightServicesConfig.cmake under ${prefix}")
  endif()
  get_filename_component(package_dir "${package_config}" DIRECTORY)
  list(APPEND configure_args -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN_FILE}
    -DQORKSRXHighlightServices_DIR=${package_dir})
endif()
run(${CMAKE_COMMAND} ${configure_args})
run(${CMAKE_COMMAND} --build ${consumer_build})

file(GLOB program LIST_DIRECTORIES false
  ${consumer_build}/qorksrx_consumer ${consumer_build}/qorksrx_consumer.exe)
if(NOT program)
  message(FATAL_ERROR "the consumer program was not built")
endif()
run(${EMULATOR} ${program})

# The package's scenario runner, run as its user runs it: it finds the
# library and the simulated host beside it (in bin/ on Windows, through its
# run path elsewhere).
if(SIM_SCENARIO)
  file(GLOB sim LIST_DIRECTORIES false ${prefix}/bin/qorksrx-sim ${prefix}/bin/qorksrx-sim.exe)
  if(NOT sim)
    message(FATAL_ERROR "qorksrx-sim is not in ${prefix}/bin")
  endif()
  run(${EMULATOR} ${sim} test ${SIM_SCENARIO})
endif()
