// Runs the fuzz target without a fuzzing engine: over the files named on the
// command line, or over `--random N` inputs drawn from a fixed seed, so that
// every build can replay a corpus and smoke-test the target.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv) {
  long runs = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--random") == 0 && i + 1 < argc) {
      const long count = std::strtol(argv[++i], nullptr, 10);
      std::mt19937 random(20261222u);
      for (long n = 0; n < count; ++n) {
        std::vector<std::uint8_t> input(random() % 96);
        for (std::uint8_t& b : input) b = static_cast<std::uint8_t>(random());
        LLVMFuzzerTestOneInput(input.data(), input.size());
        ++runs;
      }
      continue;
    }
    std::ifstream file(argv[i], std::ios::binary);
    if (!file) {
      std::fprintf(stderr, "replay: cannot read %s\n", argv[i]);
      return 2;
    }
    std::vector<std::uint8_t> input((std::istreambuf_iterator<char>(file)),
                                    std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(input.data(), input.size());
    ++runs;
  }
  std::printf("replay: %ld inputs, all clean\n", runs);
  return 0;
}
