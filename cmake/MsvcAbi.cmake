# The library DLL for the host compiler's ABI (preset windows-msvc-abi,
# toolchain cmake/clang-msvc-x86_64.cmake), with what proves it: the export
# check and, under wine, the loader, import and unwinding tests and the
# library's behaviour against the simulated host, built for the same ABI.
#
# Without Microsoft's runtime the library's DLL has no CRT start-up code, so
# its entry is DllMain itself (the library has no static initialisers and no
# thread-local data). What Microsoft's runtime and C++ library would give the
# binaries comes from stand-ins (tests/windows/msvc_abi), each saying what
# the host's toolchain replaces it with.
set(_qorksrx_abi_dir ${PROJECT_SOURCE_DIR}/tests/windows/msvc_abi)
set(_qorksrx_abi_lib ${CMAKE_BINARY_DIR}/lib)
set(_qorksrx_system_libs
  ${QORKSRX_MINGW_ROOT}/lib/libucrt.a
  ${QORKSRX_MINGW_ROOT}/lib/libkernel32.a)

find_program(QORKSRX_DLLTOOL NAMES llvm-dlltool llvm-dlltool-14 REQUIRED)
find_program(QORKSRX_UNDNAME NAMES llvm-undname llvm-undname-14 REQUIRED)

# mingw's C headers read __GNUC__ to pick attribute spellings that clang
# understands; without it they define __attribute__ away and break clang's
# own headers. The library's one translation unit that includes C headers
# (through <windows.h>) gets it, and so does every other target here.
set(QORKSRX_MINGW_C_HEADER_DEFINITIONS __GNUC__=4 __GNUC_MINOR__=2 __GNUC_PATCHLEVEL__=1)
set_property(SOURCE src/frame/QORKSRXModule.cpp APPEND PROPERTY
  COMPILE_DEFINITIONS ${QORKSRX_MINGW_C_HEADER_DEFINITIONS})

# Everything but the library prints and formats with the universal CRT's
# printf family (_UCRT: mingw's headers in the universal CRT's mode), not
# with mingw's own formatting code (libmingwex), which libstdc++'s
# configuration header selects: <stdio.h> is read first, with that off.
set(QORKSRX_UCRT_STDIO_OPTIONS -D_UCRT -D__USE_MINGW_ANSI_STDIO=0 "SHELL:-include stdio.h")

# Import library of Microsoft's C++ runtime DLL, from the entry points the
# binaries call.
set(QORKSRX_VCRUNTIME_IMPLIB ${_qorksrx_abi_lib}/vcruntime140.lib)
add_custom_command(OUTPUT ${QORKSRX_VCRUNTIME_IMPLIB}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_qorksrx_abi_lib}
  COMMAND ${QORKSRX_DLLTOOL} -m i386:x86-64 -d ${_qorksrx_abi_dir}/vcruntime140.def
    -l ${QORKSRX_VCRUNTIME_IMPLIB}
  DEPENDS ${_qorksrx_abi_dir}/vcruntime140.def
  COMMENT "Import library for vcruntime140.dll"
  VERBATIM)
add_custom_target(qorksrx_vcruntime_implib DEPENDS ${QORKSRX_VCRUNTIME_IMPLIB})

# A target of this build other than the library: the C headers' definitions
# and the universal CRT's printf.
function(qorksrx_abi_target target)
  target_compile_definitions(${target} PRIVATE ${QORKSRX_MINGW_C_HEADER_DEFINITIONS})
  target_compile_options(${target} PRIVATE ${QORKSRX_UCRT_STDIO_OPTIONS})
endfunction()

# The stand-ins, by what links them:
#  - every binary: operator new and delete, type_info's vftable, _fltused;
#  - the simulated host and the test programs: the compiled pieces of the
#    C++ standard library, the TLS directory and the guards of function
#    statics; and the start-up of a DLL or of a program.
add_library(qorksrx_abi_runtime STATIC
  ${_qorksrx_abi_dir}/OperatorNew.cpp
  ${_qorksrx_abi_dir}/RuntimeSymbols.cpp)
add_library(qorksrx_abi_stdlib STATIC
  ${_qorksrx_abi_dir}/StandardLibraryPieces.cpp
  ${_qorksrx_abi_dir}/ThreadSafeStatics.cpp
  ${_qorksrx_abi_dir}/TlsDirectory.cpp)
add_library(qorksrx_abi_dll_start STATIC ${_qorksrx_abi_dir}/DllStart.cpp)
add_library(qorksrx_abi_program_entry STATIC ${_qorksrx_abi_dir}/ProgramEntry.cpp)
foreach(_target qorksrx_abi_runtime qorksrx_abi_stdlib qorksrx_abi_dll_start
    qorksrx_abi_program_entry)
  qorksrx_abi_target(${_target})
endforeach()
# What a binary beyond the library links, after its own start-up.
set(QORKSRX_ABI_RUNTIME_LINKS
  qorksrx_abi_stdlib qorksrx_abi_runtime ${QORKSRX_VCRUNTIME_IMPLIB} ${_qorksrx_system_libs})

# The simulated host, from its own target: its sources as they are, over
# the stand-ins.
add_subdirectory(simhost)
qorksrx_abi_target(QORSimHost)
target_link_libraries(QORSimHost PRIVATE qorksrx_abi_dll_start ${QORKSRX_ABI_RUNTIME_LINKS})
target_link_options(QORSimHost PRIVATE LINKER:/entry:QorksrxDllStart)
set_target_properties(QORSimHost PROPERTIES ARCHIVE_OUTPUT_DIRECTORY ${_qorksrx_abi_lib})
add_dependencies(QORSimHost qorksrx_vcruntime_implib)

# The host's import library by its file, as another host's would be named:
# the library's package does not carry the simulated host.
target_link_libraries(QORKSRXHighlightServices PRIVATE
  $<TARGET_LINKER_FILE:QORSimHost>
  qorksrx_abi_runtime
  ${QORKSRX_VCRUNTIME_IMPLIB}
  ${_qorksrx_system_libs})
add_dependencies(QORKSRXHighlightServices qorksrx_vcruntime_implib QORSimHost)
target_link_options(QORKSRXHighlightServices PRIVATE LINKER:/entry:DllMain)
set_target_properties(QORKSRXHighlightServices PROPERTIES
  ARCHIVE_OUTPUT_DIRECTORY ${_qorksrx_abi_lib})
# A PDB beside the DLL, with the library's CodeView debug information, so
# that a crash dump from the host can be symbolised. The DLL's debug
# directory names it by file name alone (/pdbaltpath), not by a path of
# this machine; its identity (GUID and age) ties the two together.
target_compile_options(QORKSRXHighlightServices PRIVATE -g -gcodeview)
target_link_options(QORKSRXHighlightServices PRIVATE LINKER:/debug LINKER:/pdbaltpath:%_PDB%)
set(QORKSRX_LIBRARY_PDB $<TARGET_FILE_DIR:QORKSRXHighlightServices>/QORKSRXHighlightServices.pdb)

enable_testing()
add_subdirectory(tests/windows/msvc_abi)

# The export table holds exactly the marker and the six members under their
# Microsoft names; the imports come from the host and the system only.
add_test(NAME msvc_abi.exports
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/check-msvc-exports.sh
    --objdump ${CMAKE_OBJDUMP} --undname ${QORKSRX_UNDNAME}
    --library $<TARGET_FILE:QORKSRXHighlightServices>
    --host $<TARGET_FILE:QORSimHost>
    --expected ${CMAKE_CURRENT_LIST_DIR}/msvc-exported-symbols.txt)

find_program(QORKSRX_PYTHON3 NAMES python3 HINTS /usr/bin REQUIRED)
set(_qorksrx_pe_check ${QORKSRX_PYTHON3} ${CMAKE_CURRENT_LIST_DIR}/pe-check.py)

# The DLL's version resource, read back from the built file.
add_test(NAME msvc_abi.version_resource
  COMMAND ${_qorksrx_pe_check} version $<TARGET_FILE:QORKSRXHighlightServices>
    --version ${PROJECT_VERSION} --name QORKSRXHighlightServices
    "--description=${QORKSRX_FILE_DESCRIPTION}")

# The DLL names its PDB, and the PDB beside it is that one.
add_test(NAME msvc_abi.pdb
  COMMAND ${_qorksrx_pe_check} pdb $<TARGET_FILE:QORKSRXHighlightServices>)

# The DLL's entry is DllMain, with no start-up code before it: a dynamic
# initialiser or thread-local data would link and never run. Neither the
# DLL nor its objects may hold one; the check must name those of a planted
# object.
add_test(NAME msvc_abi.no_startup
  COMMAND ${_qorksrx_pe_check} no-startup $<TARGET_FILE:QORKSRXHighlightServices>
    $<TARGET_OBJECTS:QORKSRXHighlightServices>)
add_library(qorksrx_abi_planted_startup OBJECT
  ${_qorksrx_abi_dir}/PlantedStartup.cpp)
qorksrx_abi_target(qorksrx_abi_planted_startup)
add_test(NAME msvc_abi.no_startup.planted
  COMMAND ${_qorksrx_pe_check} no-startup $<TARGET_FILE:QORKSRXHighlightServices>
    $<TARGET_OBJECTS:qorksrx_abi_planted_startup>)
set_tests_properties(msvc_abi.no_startup.planted PROPERTIES
  PASS_REGULAR_EXPRESSION "section \\.tls.*section \\.CRT\\$XCU, an initialiser")

# The library's package: the DLL with its PDB, the import library, the
# headers and the package config, and its archive, whose test also reads the
# unpacked DLL's PDB and version resource.
# The archive's test builds a module DLL against it; without a C runtime
# here, the module has no entry.
set(QORKSRX_CONSUMER_MODULE_LINKER_FLAGS "-Xlinker /noentry")
include(${CMAKE_CURRENT_LIST_DIR}/Install.cmake)
install(FILES ${QORKSRX_LIBRARY_PDB} DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Runtime)
set(QORKSRX_ARCHIVE_CHECK ${_qorksrx_pe_check} pdb @UNPACKED@/bin/QORKSRXHighlightServices.dll)
include(${CMAKE_CURRENT_LIST_DIR}/Package.cmake)
