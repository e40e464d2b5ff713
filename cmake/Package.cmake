# The archives of the package (CPack), one per group of components:
#
#   ...-Library    Runtime and Development: what a module team links and ships
#   ...-Simulation the simulated host, its headers, qorksrx-sim, the scenario
#                  format (not made by the build for the host compiler's ABI)
#
# a ZIP from a Windows build, a .tar.gz from a Linux one. The archives hold
# bin/, lib/, include/ (and share/) at their top: unpacked into one folder,
# both make the full install. tools/package makes them for every platform;
# in one build tree, cpack --config CPackConfig.cmake (or the target
# "package") does.
set(CPACK_PACKAGE_NAME QORKSRXHighlightServices)
set(CPACK_PACKAGE_VENDOR QORKSRX)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Highlights PLM entities in the host application's editors")
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  if(QORKSRX_MSVC_ABI)
    set(CPACK_SYSTEM_NAME win64-msvc-abi)
  else()
    set(CPACK_SYSTEM_NAME win64-mingw)
  endif()
else()
  set(CPACK_GENERATOR TGZ)
  set(CPACK_SYSTEM_NAME ${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR})
endif()
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ONE_PER_GROUP)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_COMPONENTS_ALL Runtime Development)
if(TARGET QORSimHost AND NOT QORKSRX_MSVC_ABI)
  list(APPEND CPACK_COMPONENTS_ALL Simulation)
endif()
set(CPACK_VERBATIM_VARIABLES ON)
include(CPack)
cpack_add_component_group(Library DESCRIPTION "The library, for a module of the host")
cpack_add_component(Runtime GROUP Library)
cpack_add_component(Development GROUP Library DEPENDS Runtime)
if(Simulation IN_LIST CPACK_COMPONENTS_ALL)
  cpack_add_component_group(Simulation DESCRIPTION "The simulated host and qorksrx-sim")
  cpack_add_component(Simulation GROUP Simulation DEPENDS Runtime)
endif()

# The archives as their users get them: each unpacked into an empty folder
# and held to its list of files, then both in one folder with the callers'
# guide's examples built and run against them (cmake/RunConsumerTest.cmake).
# QORKSRX_ARCHIVE_CHECK, when a build sets it, is a command run on the
# unpacked Library archive's folder.
# Under valgrind (memcheck) it would only run the examples more slowly.
if((QORKSRX_BUILD_TESTS OR QORKSRX_MSVC_ABI)
   AND NOT CMAKE_CROSSCOMPILING_EMULATOR MATCHES "valgrind")
  add_test(NAME package.archives
    COMMAND ${CMAKE_COMMAND} ${_qorksrx_consumer_args}
      -DWORK_DIR=${PROJECT_BINARY_DIR}/package-test -DWHAT=archives
      -DCPACK_COMMAND=${CMAKE_CPACK_COMMAND}
      -DCPACK_CONFIG=${PROJECT_BINARY_DIR}/CPackConfig.cmake
      -DEXAMPLES_DIR=${PROJECT_SOURCE_DIR}/examples
      "-DARCHIVE_CHECK=${QORKSRX_ARCHIVE_CHECK}"
      -P ${CMAKE_CURRENT_LIST_DIR}/RunConsumerTest.cmake)
  set_tests_properties(package.archives PROPERTIES TIMEOUT 300 LABELS install)
endif()
