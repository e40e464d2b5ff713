# Puts the package into fresh folders as its users get it, then configures,
# builds and runs tests/install against it. Run by CTest with cmake -P; see
# Install.cmake and Package.cmake for the arguments. WHAT is one of:
#
#   full      cmake --install of every component; the consumer program with
#             the simulated host, and the installed qorksrx-sim
#   library   cmake --install of Runtime and Development alone; a module that
#             links the library, and component Simulation refused by name
#   archives  CPack's archives of the build tree, each unpacked into an empty
#             folder and its files compared with its list; the module built
#             against the Library archive alone; then both in one folder,
#             the callers' guide's examples built and run against it
#
# Each folder's files must be exactly those its list in MANIFEST_DIR names
# (PLATFORM-library.txt, PLATFORM-simulation.txt): nothing missing, no test
# program, no build path.
cmake_minimum_required(VERSION 3.25)
foreach(_var BUILD_DIR WORK_DIR CONSUMER_DIR GENERATOR WHAT MANIFEST_DIR PLATFORM VERSION)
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

string(TOLOWER "${CONFIG}" config_lower)
if(NOT config_lower)
  set(config_lower noconfig)
endif()

# The files a list names, with the version and the build type filled in.
function(read_manifest out)
  set(files "")
  foreach(part IN LISTS ARGN)
    file(STRINGS ${MANIFEST_DIR}/${PLATFORM}-${part}.txt lines)
    foreach(line IN LISTS lines)
      # "[qorksrx-sim] FILE": only where the build made the scenario runner.
      if(line MATCHES "^\\[qorksrx-sim\\] (.*)$")
        if(NOT SIM_SCENARIO)
          continue()
        endif()
        set(line "${CMAKE_MATCH_1}")
      endif()
      if(line AND NOT line MATCHES "^#")
        string(REPLACE "@VERSION@" "${VERSION}" line "${line}")
        string(REPLACE "@CONFIG@" "${config_lower}" line "${line}")
        list(APPEND files "${line}")
      endif()
    endforeach()
  endforeach()
  list(SORT files)
  set(${out} "${files}" PARENT_SCOPE)
endfunction()

# Fails unless DIR holds exactly the files of the named lists.
function(check_files dir what)
  read_manifest(expected ${ARGN})
  file(GLOB_RECURSE found LIST_DIRECTORIES false RELATIVE ${dir} ${dir}/*)
  list(SORT found)
  if(NOT found STREQUAL expected)
    set(extra ${found})
    list(REMOVE_ITEM extra ${expected})
    set(missing ${expected})
    list(REMOVE_ITEM missing ${found})
    string(REPLACE ";" "\n  " extra "${extra}")
    string(REPLACE ";" "\n  " missing "${missing}")
    message(FATAL_ERROR "${what} (${dir}) does not hold the files of its list "
      "(${MANIFEST_DIR}/${PLATFORM}-*.txt)\nextra:\n  ${extra}\nmissing:\n  ${missing}")
  endif()
  # No path of the machine that built it: a package config, a run path or a
  # debug directory that names one works only there. Debug information names
  # the sources and objects it describes, as it should: a debug build's
  # binaries and a PDB are passed over.
  foreach(file IN LISTS found)
    if(file MATCHES "\\.pdb$" OR
       (config_lower STREQUAL "debug" AND NOT file MATCHES "\\.(cmake|h|md|json)$"))
      continue()
    endif()
    file(STRINGS ${dir}/${file} strings)
    foreach(root ${BUILD_DIR} ${SOURCE_DIR})
      string(FIND "${strings}" "${root}" at)
      if(NOT at EQUAL -1)
        message(FATAL_ERROR "${what}: ${file} names a path of the build machine (${root})")
      endif()
    endforeach()
  endforeach()
  list(LENGTH found count)
  message(STATUS "${what}: the ${count} files of its list, nothing else")
endfunction()

set(config_args "")
if(CONFIG)
  set(config_args --config ${CONFIG})
endif()

# The consumer is built with the same compiler and flags as the library (a
# sanitized library needs a sanitized program), and for the same system.
# configure(PREFIX BUILD [-DVAR=VALUE...]): the consumer's configure output
# is kept in BUILD/configure.log.
function(configure prefix consumer_build)
  set(configure_args
    -S ${CONSUMER_DIR} -B ${consumer_build} -G ${GENERATOR}
    -DCMAKE_PREFIX_PATH=${prefix}
    -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
    "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}"
    "-DCMAKE_EXE_LINKER_FLAGS=${EXE_LINKER_FLAGS}"
    "-DCMAKE_SHARED_LINKER_FLAGS=${SHARED_LINKER_FLAGS}"
    ${ARGN})
  if(CONFIG)
    list(APPEND configure_args -DCMAKE_BUILD_TYPE=${CONFIG})
  endif()
  if(TOOLCHAIN_FILE)
    # A cross build searches the target system's root only: point it at the
    # installed package directly.
    list(APPEND configure_args -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN_FILE}
      -DQORKSRXHighlightServices_DIR=${prefix}/lib/cmake/QORKSRXHighlightServices)
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} ${configure_args}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  file(MAKE_DIRECTORY ${consumer_build})
  file(WRITE ${consumer_build}/configure.log "${output}")
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "configuring the consumer failed:\n${output}")
  endif()
  set(configure_output "${output}" PARENT_SCOPE)
endfunction()

# Runs a built program (under the emulator, if any), its output through a
# file: wine's server, started by the first program, keeps a pipe open for
# seconds after the program ends, and a pipe's reader waits for it.
function(run_built)
  set(log ${WORK_DIR}/program-output.txt)
  execute_process(COMMAND ${EMULATOR} ${ARGV} RESULT_VARIABLE result
    OUTPUT_FILE ${log} ERROR_FILE ${log}.err)
  file(READ ${log} output)
  file(READ ${log}.err errors)
  message("${output}${errors}")
  if(NOT result EQUAL 0)
    string(REPLACE ";" " " command "${ARGV}")
    message(FATAL_ERROR "failed (${result}): ${command}")
  endif()
endfunction()

function(run_program consumer_build name)
  file(GLOB program LIST_DIRECTORIES false ${consumer_build}/${name} ${consumer_build}/${name}.exe)
  if(NOT program)
    message(FATAL_ERROR "${name} was not built in ${consumer_build}")
  endif()
  run_built(${program})
endfunction()

# The package's scenario runner, run as its user runs it: it finds the
# library and the simulated host beside it (in bin/ on Windows, through its
# run path elsewhere).
function(run_sim prefix)
  if(SIM_SCENARIO)
    file(GLOB sim LIST_DIRECTORIES false ${prefix}/bin/qorksrx-sim ${prefix}/bin/qorksrx-sim.exe)
    if(NOT sim)
      message(FATAL_ERROR "qorksrx-sim is not in ${prefix}/bin")
    endif()
    run_built(${sim} test ${SIM_SCENARIO})
  endif()
endfunction()

# A module of the host against the library alone, compiled at C++14 by its
# own choice: the package's targets raise it to the C++17 their headers
# need. Asking for component Simulation must fail, and say why; so must
# asking for a component the package does not have.
function(build_module prefix consumer_build)
  configure(${prefix} ${consumer_build} -DQORKSRX_CONSUMER_SIMULATION=OFF -DCMAKE_CXX_STANDARD=14
    "-DCMAKE_SHARED_LINKER_FLAGS=${SHARED_LINKER_FLAGS} ${MODULE_LINKER_FLAGS}")
  string(REGEX REPLACE "[ \t\r\n]+" " " flat "${configure_output}")
  if(NOT flat MATCHES "component Simulation \\(QORKSRX::SimHost, the simulated host\\) is not installed")
    message(FATAL_ERROR "find_package(... COMPONENTS Simulation) without the Simulation component "
      "did not say why it failed:\n${configure_output}")
  endif()
  if(NOT flat MATCHES "unknown component NoSuchPart; the package has one component to ask for: Simulation")
    message(FATAL_ERROR "find_package(... COMPONENTS NoSuchPart) did not name the unknown "
      "component:\n${configure_output}")
  endif()
  run(${CMAKE_COMMAND} --build ${consumer_build})
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)
set(consumer_build ${WORK_DIR}/consumer)

if(WHAT STREQUAL "full")
  run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix} ${config_args})
  check_files(${prefix} "the full install" library simulation)
  configure(${prefix} ${consumer_build})
  run(${CMAKE_COMMAND} --build ${consumer_build})
  run_program(${consumer_build} qorksrx_consumer)
  run_sim(${prefix})

elseif(WHAT STREQUAL "library")
  foreach(component Runtime Development)
    run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix} ${config_args}
      --component ${component})
  endforeach()
  check_files(${prefix} "the library-only install" library)
  build_module(${prefix} ${consumer_build})

elseif(WHAT STREQUAL "archives")
  if(NOT CPACK_CONFIG OR NOT EXAMPLES_DIR)
    message(FATAL_ERROR "RunConsumerTest.cmake: archives needs CPACK_CONFIG and EXAMPLES_DIR")
  endif()
  set(packages ${WORK_DIR}/packages)
  run(${CMAKE_COMMAND} -E make_directory ${packages})
  set(cpack_config_args "")
  if(CONFIG)
    set(cpack_config_args -C ${CONFIG})
  endif()
  execute_process(COMMAND ${CPACK_COMMAND} --config ${CPACK_CONFIG} -B ${packages}
    ${cpack_config_args} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "cpack failed:\n${output}")
  endif()
  file(GLOB archives LIST_DIRECTORIES false ${packages}/*.zip ${packages}/*.tar.gz)
  set(library_archive "")
  set(simulation_archive "")
  foreach(archive IN LISTS archives)
    if(archive MATCHES "-Library\\.(zip|tar\\.gz)$")
      set(library_archive ${archive})
    elseif(archive MATCHES "-Simulation\\.(zip|tar\\.gz)$")
      set(simulation_archive ${archive})
    else()
      message(FATAL_ERROR "cpack made an archive of no known group: ${archive}")
    endif()
  endforeach()
  if(NOT library_archive)
    message(FATAL_ERROR "cpack made no Library archive in ${packages}:\n${output}")
  endif()

  # Each archive alone, in an empty folder named after its list.
  foreach(part library simulation)
    set(archive ${${part}_archive})
    if(NOT archive)
      continue()
    endif()
    set(unpacked ${WORK_DIR}/${part})
    run(${CMAKE_COMMAND} -E make_directory ${unpacked})
    run(${CMAKE_COMMAND} -E chdir ${unpacked} ${CMAKE_COMMAND} -E tar xf ${archive})
    get_filename_component(name ${archive} NAME)
    check_files(${unpacked} ${name} ${part})
  endforeach()
  # The Library archive alone is what a module team builds against.
  build_module(${WORK_DIR}/library ${WORK_DIR}/module)
  if(ARCHIVE_CHECK)
    # The build's own check of what it ships (@UNPACKED@: the Library
    # archive's folder).
    string(REPLACE "@UNPACKED@" "${WORK_DIR}/library" check "${ARCHIVE_CHECK}")
    run(${check})
  endif()
  if(NOT simulation_archive)
    return()
  endif()

  # Both in one folder, as a tester unpacks them: the guide's examples run.
  foreach(archive ${library_archive} ${simulation_archive})
    run(${CMAKE_COMMAND} -E make_directory ${prefix})
    run(${CMAKE_COMMAND} -E chdir ${prefix} ${CMAKE_COMMAND} -E tar xf ${archive})
  endforeach()
  configure(${prefix} ${consumer_build} -DQORKSRX_CONSUMER_EXAMPLES=${EXAMPLES_DIR})
  run(${CMAKE_COMMAND} --build ${consumer_build})
  foreach(program qorksrx_consumer select_picked_objects select_one_object
      highlight_paths_in_editor select_in_rflp_editor read_the_result)
    run_program(${consumer_build} ${program})
  endforeach()
  run_sim(${prefix})

else()
  message(FATAL_ERROR "RunConsumerTest.cmake: WHAT is full, library or archives, not ${WHAT}")
endif()
