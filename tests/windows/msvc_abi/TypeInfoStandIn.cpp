// The vftable of type_info, to which every RTTI type descriptor points (the
// library's classes with virtual members have them, as do the exception
// machinery's): the host's toolchain links it from the static part of its
// runtime import library. Types are matched by their names; nothing calls
// through this table.
extern "C" const void* const qorksrx_type_info_vftable[1] __asm__("??_7type_info@@6B@") = {nullptr};
