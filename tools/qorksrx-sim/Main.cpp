// qorksrx-sim: runs scenarios of the simulated host through the module.
#include <csignal>
#include <cstdio>
#include <iostream>

#include "Cli.h"

#if defined(_WIN32)
#include <io.h>
#define QORKSRX_ISATTY _isatty
#define QORKSRX_STDERR 2
#else
#include <unistd.h>
#define QORKSRX_ISATTY isatty
#define QORKSRX_STDERR STDERR_FILENO
#endif

int main(int argc, char** argv) {
#if defined(SIGPIPE)
  // A reader that goes away (`| head`) ends the program quietly, as it does
  // other tools, even when the parent ignored the signal.
  std::signal(SIGPIPE, SIG_DFL);
#endif
  std::ios::sync_with_stdio(false);
  qorksrx::sim::Console console;
  console.in = &std::cin;
  console.inFd = 0;
  console.progress = QORKSRX_ISATTY(QORKSRX_STDERR) != 0;
  return qorksrx::sim::Main(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr,
                            qorksrx::sim::RunOptions(), console);
}
