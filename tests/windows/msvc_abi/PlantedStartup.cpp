// Planted for msvc_abi.no_startup: what the library DLL must never hold,
// since its entry is DllMain with no start-up code before it. Never linked.
#include <cstdlib>

namespace {

// A dynamic initialiser: its pointer goes into .CRT$XCU, which only a CRT's
// start-up walks.
int Planted() { return std::rand(); }
int g_planted = Planted();

}  // namespace

// Thread-local data: the TLS directory and its .tls section.
thread_local int t_planted = 1;

int PlantedStartupUse() { return g_planted + t_planted; }
