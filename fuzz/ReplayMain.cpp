// Runs a fuzz target without a fuzzing engine: over the files named on the
// command line (every file of a directory named there), over `--random N` inputs drawn from a fixed
// seed, or over
// `--mutate N` variations of those files (bytes deleted, inserted, replaced,
// ranges repeated or spliced from another file), so that every build can
// replay a corpus and smoke-test the target.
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

namespace {

using Bytes = std::vector<std::uint8_t>;

// One variation of a seed: a few edits of the kinds a fuzzer makes.
Bytes Mutate(const std::vector<Bytes>& seeds, std::mt19937& random) {
  Bytes input = seeds[random() % seeds.size()];
  static const char kJson[] = "{}[],:\"0123456789-.tfnue ";
  const int edits = 1 + static_cast<int>(random() % 4);
  for (int e = 0; e < edits; ++e) {
    const std::size_t at = input.empty() ? 0 : random() % (input.size() + 1);
    const std::size_t span = 1 + random() % 8;
    switch (random() % 5) {
      case 0:  // delete
        if (at < input.size()) {
          input.erase(
              input.begin() + static_cast<std::ptrdiff_t>(at),
              input.begin() + static_cast<std::ptrdiff_t>(std::min(input.size(), at + span)));
        }
        break;
      case 1:  // insert a character that matters to JSON
        input.insert(input.begin() + static_cast<std::ptrdiff_t>(at),
                     static_cast<std::uint8_t>(kJson[random() % (sizeof kJson - 1)]));
        break;
      case 2:  // replace with any byte
        if (at < input.size()) input[at] = static_cast<std::uint8_t>(random());
        break;
      case 3: {  // repeat a range
        const std::size_t end = std::min(input.size(), at + span * 4);
        const Bytes range(input.begin() + static_cast<std::ptrdiff_t>(at),
                          input.begin() + static_cast<std::ptrdiff_t>(end));
        input.insert(input.begin() + static_cast<std::ptrdiff_t>(at), range.begin(), range.end());
        break;
      }
      default: {  // splice a range of another seed
        const Bytes& other = seeds[random() % seeds.size()];
        if (other.empty()) break;
        const std::size_t from = random() % other.size();
        const std::size_t end = std::min(other.size(), from + span * 8);
        input.insert(input.begin() + static_cast<std::ptrdiff_t>(at),
                     other.begin() + static_cast<std::ptrdiff_t>(from),
                     other.begin() + static_cast<std::ptrdiff_t>(end));
        break;
      }
    }
  }
  return input;
}

}  // namespace

int main(int argc, char** argv) {
  long random = 0;
  long mutations = 0;
  std::vector<Bytes> files;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--random") == 0 && i + 1 < argc) {
      random = std::strtol(argv[++i], nullptr, 10);
      continue;
    }
    if (std::strcmp(argv[i], "--mutate") == 0 && i + 1 < argc) {
      mutations = std::strtol(argv[++i], nullptr, 10);
      continue;
    }
    std::vector<std::filesystem::path> names;
    if (std::filesystem::is_directory(argv[i])) {
      for (const auto& entry : std::filesystem::directory_iterator(argv[i])) {
        if (entry.is_regular_file()) names.push_back(entry.path());
      }
      std::sort(names.begin(), names.end());
    } else {
      names.emplace_back(argv[i]);
    }
    for (const std::filesystem::path& name : names) {
      std::ifstream file(name, std::ios::binary);
      if (!file) {
        std::fprintf(stderr, "replay: cannot read %s\n", name.string().c_str());
        return 2;
      }
      files.emplace_back((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    }
  }
  long runs = 0;
  for (const Bytes& input : files) {
    LLVMFuzzerTestOneInput(input.data(), input.size());
    ++runs;
  }
  std::mt19937 generator(20261222u);
  for (long n = 0; n < random; ++n) {
    Bytes input(generator() % 96);
    for (std::uint8_t& b : input) b = static_cast<std::uint8_t>(generator());
    LLVMFuzzerTestOneInput(input.data(), input.size());
    ++runs;
  }
  if (mutations > 0 && files.empty()) {
    std::fprintf(stderr, "replay: --mutate needs seed files\n");
    return 2;
  }
  for (long n = 0; n < mutations; ++n) {
    const Bytes input = Mutate(files, generator);
    LLVMFuzzerTestOneInput(input.data(), input.size());
    ++runs;
  }
  std::printf("replay: %ld inputs, all clean\n", runs);
  return 0;
}
