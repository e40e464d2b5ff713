# Installation and the CMake package, in three components:
#
#   Runtime      the library (the DLL, or the shared library and its soname)
#   Development  the public and platform headers, the import library (or the
#                shared library's link name) and the package config
#   Simulation   the simulated host with its headers, qorksrx-sim, the
#                scenario format and its schema
#
# A module of the host installs Runtime and Development:
#
#   find_package(QORKSRXHighlightServices REQUIRED)
#   target_link_libraries(my_module PRIVATE QORKSRX::QORKSRXHighlightServices)
#
# A program that runs the library outside the host adds Simulation and asks
# for it: find_package(QORKSRXHighlightServices REQUIRED COMPONENTS Simulation)
# gives QORKSRX::SimHost too. The build for the host compiler's ABI installs
# the library alone (and its PDB).
include(CMakePackageConfigHelpers)

set(QORKSRX_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/QORKSRXHighlightServices)
set(QORKSRX_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/QORKSRXHighlightServices)

set_target_properties(QORPlatform PROPERTIES EXPORT_NAME Platform)
install(TARGETS QORKSRXHighlightServices QORPlatform
  EXPORT QORKSRXHighlightServicesTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Runtime
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Runtime
    NAMELINK_COMPONENT Development
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Development)
install(FILES ${PROJECT_SOURCE_DIR}/include/QORKSRXManagerServices.h
  DESTINATION ${QORKSRX_INSTALL_INCLUDEDIR} COMPONENT Development)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/platform/
  DESTINATION ${QORKSRX_INSTALL_INCLUDEDIR}/platform COMPONENT Development
  FILES_MATCHING PATTERN "*.h")
install(EXPORT QORKSRXHighlightServicesTargets
  NAMESPACE QORKSRX::
  DESTINATION ${QORKSRX_INSTALL_CMAKEDIR} COMPONENT Development)

if(TARGET QORSimHost AND NOT QORKSRX_MSVC_ABI)
  set_target_properties(QORSimHost PROPERTIES EXPORT_NAME SimHost)
  install(TARGETS QORSimHost
    EXPORT QORKSRXSimulationTargets
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Simulation
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Simulation
      NAMELINK_COMPONENT Simulation
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Simulation)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/simhost/include/
    DESTINATION ${QORKSRX_INSTALL_INCLUDEDIR} COMPONENT Simulation
    FILES_MATCHING PATTERN "*.h")
  install(FILES ${PROJECT_SOURCE_DIR}/docs/scenario-format.md
                ${PROJECT_SOURCE_DIR}/docs/scenario.schema.json
    DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT Simulation)
  install(EXPORT QORKSRXSimulationTargets
    NAMESPACE QORKSRX::
    DESTINATION ${QORKSRX_INSTALL_CMAKEDIR} COMPONENT Simulation)
endif()

configure_package_config_file(
  ${CMAKE_CURRENT_LIST_DIR}/QORKSRXHighlightServicesConfig.cmake.in
  ${PROJECT_BINARY_DIR}/QORKSRXHighlightServicesConfig.cmake
  INSTALL_DESTINATION ${QORKSRX_INSTALL_CMAKEDIR})
write_basic_package_version_file(
  ${PROJECT_BINARY_DIR}/QORKSRXHighlightServicesConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES
  ${PROJECT_BINARY_DIR}/QORKSRXHighlightServicesConfig.cmake
  ${PROJECT_BINARY_DIR}/QORKSRXHighlightServicesConfigVersion.cmake
  DESTINATION ${QORKSRX_INSTALL_CMAKEDIR} COMPONENT Development)

# The consumer tests: install into a prefix inside the build tree, by
# component, then configure, build and run tests/install against it, as a
# module team (library only) and a tester (everything) would. The archives'
# test (Package.cmake) takes the same arguments.
set(_qorksrx_consumer_args
  -DBUILD_DIR=${PROJECT_BINARY_DIR}
  -DCONSUMER_DIR=${PROJECT_SOURCE_DIR}/tests/install
  -DGENERATOR=${CMAKE_GENERATOR}
  -DCONFIG=$<CONFIG>
  -DCXX_COMPILER=${CMAKE_CXX_COMPILER}
  "-DCXX_FLAGS=${CMAKE_CXX_FLAGS}"
  "-DEXE_LINKER_FLAGS=${CMAKE_EXE_LINKER_FLAGS}"
  "-DSHARED_LINKER_FLAGS=${CMAKE_SHARED_LINKER_FLAGS}"
  "-DMODULE_LINKER_FLAGS=${QORKSRX_CONSUMER_MODULE_LINKER_FLAGS}"
  "-DTOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE}"
  "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}"
  -DMANIFEST_DIR=${PROJECT_SOURCE_DIR}/tests/install/manifests
  -DVERSION=${PROJECT_VERSION}
  -DPLATFORM=${QORKSRX_PACKAGE_PLATFORM}
  -DSOURCE_DIR=${PROJECT_SOURCE_DIR})
if(TARGET qorksrx-sim)
  list(APPEND _qorksrx_consumer_args -DSIM_SCENARIO=${PROJECT_SOURCE_DIR}/examples/bike.json)
endif()
if(QORKSRX_BUILD_TESTS)
  add_test(NAME install.find_package
    COMMAND ${CMAKE_COMMAND} ${_qorksrx_consumer_args}
      -DWORK_DIR=${PROJECT_BINARY_DIR}/install-test -DWHAT=full
      -P ${CMAKE_CURRENT_LIST_DIR}/RunConsumerTest.cmake)
  add_test(NAME install.library_only
    COMMAND ${CMAKE_COMMAND} ${_qorksrx_consumer_args}
      -DWORK_DIR=${PROJECT_BINARY_DIR}/install-test-library -DWHAT=library
      -P ${CMAKE_CURRENT_LIST_DIR}/RunConsumerTest.cmake)
  set_tests_properties(install.find_package install.library_only PROPERTIES
    TIMEOUT 300 LABELS install)
endif()
