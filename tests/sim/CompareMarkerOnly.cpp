// A library with the module's marker and none of its members under this
// compiler's names: what a build for another ABI looks like to compare.
#if defined(_WIN32)
#define MARKER_API __declspec(dllexport)
#else
#define MARKER_API __attribute__((visibility("default")))
#endif

extern "C" MARKER_API int BREVALON_OXL2_INTERNAL_QORKSRXHighlightServices() { return 1; }
