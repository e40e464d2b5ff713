// Runs the fuzz target without a fuzzing engine: over the files named on the
// command line (every file of a directory named there), or over `--random N`
// inputs drawn from a fixed seed, so that every build can replay a corpus and
// smoke-test the target.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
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
    std::vector<std::filesystem::path> files;
    if (std::filesystem::is_directory(argv[i])) {
      for (const auto& entry : std::filesystem::directory_iterator(argv[i])) {
        if (entry.is_regular_file()) files.push_back(entry.path());
      }
      std::sort(files.begin(), files.end());
    } else {
      files.emplace_back(argv[i]);
    }
    for (const std::filesystem::path& name : files) {
      std::ifstream file(name, std::ios::binary);
      if (!file) {
        std::fprintf(stderr, "replay: cannot read %s\n", name.string().c_str());
        return 2;
      }
      std::vector<std::uint8_t> input((std::istreambuf_iterator<char>(file)),
                                      std::istreambuf_iterator<char>());
      LLVMFuzzerTestOneInput(input.data(), input.size());
      ++runs;
    }
  }
  std::printf("replay: %ld inputs, all clean\n", runs);
  return 0;
}
