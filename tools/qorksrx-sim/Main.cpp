// qorksrx-sim: runs scenarios of the simulated host through the module.
#include <iostream>

#include "Cli.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  return qorksrx::sim::Main(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
