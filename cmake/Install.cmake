# Installation and the CMake package.
#
# Installs the public header, the platform's declarations (the public header
# includes them), the library and the simulated host, with a package config:
#
#   find_package(QORKSRXHighlightServices REQUIRED)
#   target_link_libraries(my_module PRIVATE QORKSRX::QORKSRXHighlightServices)
#
# QORKSRX::Platform carries the platform headers; QORKSRX::SimHost is the
# simulated host, for a program that runs the library outside the real host.
include(CMakePackageConfigHelpers)

set(QORKSRX_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/QORKSRXHighlightServices)
set(QORKSRX_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/QORKSRXHighlightServices)

set_target_properties(QORPlatform PROPERTIES EXPORT_NAME Platform)
set_target_properties(QORSimHost PROPERTIES EXPORT_NAME SimHost)

install(TARGETS QORKSRXHighlightServices QORPlatform QORSimHost
  EXPORT QORKSRXHighlightServicesTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES ${PROJECT_SOURCE_DIR}/include/QORKSRXManagerServices.h
  DESTINATION ${QORKSRX_INSTALL_INCLUDEDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/platform/
  DESTINATION ${QORKSRX_INSTALL_INCLUDEDIR}/platform
  FILES_MATCHING PATTERN "*.h")
install(DIRECTORY ${PROJECT_SOURCE_DIR}/simhost/include/
  DESTINATION ${QORKSRX_INSTALL_INCLUDEDIR}
  FILES_MATCHING PATTERN "*.h")

install(EXPORT QORKSRXHighlightServicesTargets
  NAMESPACE QORKSRX::
  DESTINATION ${QORKSRX_INSTALL_CMAKEDIR})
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
  DESTINATION ${QORKSRX_INSTALL_CMAKEDIR})

# The consumer test: install into a prefix inside the build tree, then
# configure, build and run a small project that finds the package.
if(QORKSRX_BUILD_TESTS)
  set(_qorksrx_consumer_args
    -DBUILD_DIR=${PROJECT_BINARY_DIR}
    -DWORK_DIR=${PROJECT_BINARY_DIR}/install-test
    -DCONSUMER_DIR=${PROJECT_SOURCE_DIR}/tests/install
    -DGENERATOR=${CMAKE_GENERATOR}
    -DCONFIG=$<CONFIG>
    -DCXX_COMPILER=${CMAKE_CXX_COMPILER}
    "-DCXX_FLAGS=${CMAKE_CXX_FLAGS}"
    "-DEXE_LINKER_FLAGS=${CMAKE_EXE_LINKER_FLAGS}"
    "-DTOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE}"
    "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}")
  if(TARGET qorksrx-sim)
    list(APPEND _qorksrx_consumer_args -DSIM_SCENARIO=${PROJECT_SOURCE_DIR}/examples/bike.json)
  endif()
  add_test(NAME install.find_package
    COMMAND ${CMAKE_COMMAND} ${_qorksrx_consumer_args}
      -P ${CMAKE_CURRENT_LIST_DIR}/RunConsumerTest.cmake)
  set_tests_properties(install.find_package PROPERTIES TIMEOUT 300)
endif()
