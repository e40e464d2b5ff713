# The library DLL for the host compiler's ABI (preset windows-msvc-abi,
# toolchain cmake/clang-msvc-x86_64.cmake), with what proves it: the export
# check and, under wine, the loader, import and unwinding tests against a
# stand-in host.
#
# Without Microsoft's runtime the DLL has no CRT start-up code, so its entry
# is DllMain itself (the library has no static initialisers and no
# thread-local data), and the few runtime pieces it needs come from
# stand-ins (tests/windows/msvc_abi), each saying what the host's toolchain
# replaces it with.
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
# (through <windows.h>) gets it, and so does every stand-in and test.
set(QORKSRX_MINGW_C_HEADER_DEFINITIONS __GNUC__=4 __GNUC_MINOR__=2 __GNUC_PATCHLEVEL__=1)
set_property(SOURCE src/frame/QORKSRXModule.cpp APPEND PROPERTY
  COMPILE_DEFINITIONS ${QORKSRX_MINGW_C_HEADER_DEFINITIONS})

# The stand-ins and tests print with the universal CRT's printf family, not
# with mingw's own formatting code (libmingwex), which libstdc++'s
# configuration header selects: <stdio.h> is read first, with that off.
set(QORKSRX_UCRT_STDIO_OPTIONS -D__USE_MINGW_ANSI_STDIO=0 "SHELL:-include stdio.h")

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

# operator new and delete, and type_info's vftable, for every binary of this
# build.
add_library(qorksrx_abi_runtime STATIC
  ${_qorksrx_abi_dir}/OperatorNew.cpp
  ${_qorksrx_abi_dir}/TypeInfoStandIn.cpp)
target_compile_definitions(qorksrx_abi_runtime PRIVATE ${QORKSRX_MINGW_C_HEADER_DEFINITIONS})
target_compile_options(qorksrx_abi_runtime PRIVATE ${QORKSRX_UCRT_STDIO_OPTIONS})

# The stand-in host's import library: the host DLL is generated from the
# library's objects (tests/windows/msvc_abi), so the library names the file
# rather than the target.
set(QORKSRX_STANDIN_HOST_IMPLIB ${_qorksrx_abi_lib}/QORStandInHost.lib)

target_link_libraries(QORKSRXHighlightServices PRIVATE
  qorksrx_abi_runtime
  ${QORKSRX_STANDIN_HOST_IMPLIB}
  ${QORKSRX_VCRUNTIME_IMPLIB}
  ${_qorksrx_system_libs})
add_dependencies(QORKSRXHighlightServices qorksrx_vcruntime_implib)
target_link_options(QORKSRXHighlightServices PRIVATE LINKER:/entry:DllMain)
set_target_properties(QORKSRXHighlightServices PROPERTIES
  ARCHIVE_OUTPUT_DIRECTORY ${_qorksrx_abi_lib})

enable_testing()
add_subdirectory(tests/windows/msvc_abi)

# The export table holds exactly the marker and the six members under their
# Microsoft names; the imports come from the host and the system only.
add_test(NAME msvc_abi.exports
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/check-msvc-exports.sh
    --objdump ${CMAKE_OBJDUMP} --undname ${QORKSRX_UNDNAME}
    --library $<TARGET_FILE:QORKSRXHighlightServices>
    --host $<TARGET_FILE:QORStandInHost>
    --expected ${CMAKE_CURRENT_LIST_DIR}/msvc-exported-symbols.txt)
