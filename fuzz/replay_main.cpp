// Replays fuzzer inputs without libFuzzer, so any compiler builds it:
//   literal_replay [--random N] FILE_OR_FOLDER ...
// Checks every file (folders: every file in them), then N inputs from a fixed
// pseudo-random sequence. Exits 1 when any literal is wrong.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "literal_check.h"

namespace {

int failures = 0;

void Check(const std::vector<std::uint8_t>& input, const std::string& name) {
  const std::string fault = pasaje::fuzz::CheckLiteral(input.data(), input.size());
  if (fault.empty()) return;
  ++failures;
  std::fprintf(stderr, "%s: %s\n", name.c_str(), fault.c_str());
}

void CheckFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<std::uint8_t> input((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Check(input, path.string());
}

}  // namespace

int main(int argc, char** argv) {
  long random = 0;
  int files = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--random" && i + 1 < argc) {
      random = std::stol(argv[++i]);
      continue;
    }
    const std::filesystem::path path(argument);
    if (std::filesystem::is_directory(path)) {
      for (const auto& entry : std::filesystem::recursive_directory_iterator(path))
        if (entry.is_regular_file() && entry.path().filename().string()[0] != '.') {
          CheckFile(entry.path());
          ++files;
        }
    } else {
      CheckFile(path);
      ++files;
    }
  }
  std::mt19937_64 generator(20260305);
  for (long n = 0; n < random; ++n) {
    std::vector<std::uint8_t> input(4 + generator() % 40);
    for (auto& byte : input) byte = static_cast<std::uint8_t>(generator());
    // Mostly zero or small scales and common apostrophes, where the interesting literals are;
    // now and then a scale of any size.
    if (const auto choice = generator() % 16; choice < 8) {
      input[2] = input[3] = 0;
    } else if (choice < 15) {
      const auto scale = static_cast<std::int16_t>(static_cast<int>(generator() % 48) - 38);
      input[2] = static_cast<std::uint8_t>(scale & 0xff);
      input[3] = static_cast<std::uint8_t>((scale >> 8) & 0xff);
    }
    for (std::size_t b = 4; b < input.size(); ++b)
      if (generator() % 8 == 0) input[b] = '\'';
    Check(input, "random input " + std::to_string(n));
  }
  std::printf("%d files and %ld random inputs, %d wrong literals\n", files, random, failures);
  return failures == 0 ? 0 : 1;
}
