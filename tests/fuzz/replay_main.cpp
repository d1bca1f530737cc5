// Without libFuzzer, a fuzz target replays the seed inputs of the folders it is given.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

// Hands each regular file directly inside the folders named as arguments, whole, to the linked
// target, whose traps end the run before the final count prints.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv) {
  std::printf("fuzz: clang's libFuzzer is not available here; replaying the seed inputs only\n");
  int count = 0;
  for (int i = 1; i < argc; ++i) {
    std::error_code ec;
    // With `ec`, a folder that cannot be opened yields no entries instead of throwing.
    for (const auto& entry : std::filesystem::directory_iterator(argv[i], ec)) {
      if (!entry.is_regular_file()) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      // The extra parentheses keep this from parsing as a function declaration.
      std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
      ++count;
    }
  }
  std::printf("fuzz: %d input(s) replayed\n", count);
  return 0;
}
