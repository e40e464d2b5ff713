// The scenario reader alone, for the schema agreement test: for each file,
// "accepted FILE" or "rejected FILE: message", one line each.
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "ScenarioReader.h"

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    if (!in) {
      std::cerr << "qorksrx_sim_check: cannot open " << argv[i] << "\n";
      return 2;
    }
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    qorksrx::sim::Scenario scenario;
    qorksrx::sim::ReadError error;
    if (qorksrx::sim::ReadScenario(text, scenario, error)) {
      std::cout << "accepted " << argv[i] << "\n";
    } else {
      std::cout << "rejected " << argv[i] << ": " << error.message << "\n";
    }
  }
  return 0;
}
