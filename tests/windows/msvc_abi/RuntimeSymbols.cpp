// Two symbols that the compiler's output refers to and that the host's
// toolchain links from the static part of its runtime import library:
//  - the vftable of type_info, to which every RTTI type descriptor points
//    (classes with virtual members have them, as does the exception
//    machinery). Types are matched by their names; nothing calls through it.
//  - _fltused, which every object that uses floating point names, to pull
//    in the runtime's floating-point support (the universal CRT has it all).
extern "C" const void* const qorksrx_type_info_vftable[1] __asm__("??_7type_info@@6B@") = {nullptr};
extern "C" const int _fltused = 0x9875;
