// mkdata <output Data folder> <description file>...
//
// Each description line: <kind> <file below the Data folder> [key=value ...].
// Blank lines and lines starting with '#' are skipped. Any problem stops the run
// with an "ERROR: " line naming the description and its line, so a broken
// description breaks the build instead of leaving a file out.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/mkdata/generators.h"

namespace {

bool Fail(const std::string& where, const std::string& message) {
  std::fprintf(stderr, "ERROR: %s: %s\n", where.c_str(), message.c_str());
  return false;
}

// A file name below the Data folder: relative, no "..", '/' between folders.
bool SafeOutputName(const std::string& name) {
  if (name.empty() || name[0] == '/' || name.find('\\') != std::string::npos) return false;
  for (const auto& part : std::filesystem::path(name))
    if (part == "..") return false;
  return true;
}

bool WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  const auto temp = path.string() + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out.good()) return false;
  }
  std::filesystem::rename(temp, path, ec);
  return !ec;
}

bool RunDescription(const std::filesystem::path& outRoot, const std::string& file) {
  std::ifstream in(file);
  if (!in) return Fail(file, "cannot be read");
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    const std::string where = file + ":" + std::to_string(number);
    std::istringstream words(line);
    std::string kind, name, word;
    if (!(words >> kind) || kind[0] == '#') continue;
    if (!(words >> name)) return Fail(where, "no file name after \"" + kind + "\"");
    if (!SafeOutputName(name)) return Fail(where, "\"" + name + "\" must be a relative name with '/'");
    std::map<std::string, std::string> values;
    while (words >> word) {
      const auto eq = word.find('=');
      if (eq == std::string::npos || eq == 0) return Fail(where, "\"" + word + "\" is not key=value");
      values[word.substr(0, eq)] = word.substr(eq + 1);
    }
    const mkdata::Generator* generator = mkdata::FindGenerator(kind);
    if (!generator) return Fail(where, "unknown kind \"" + kind + "\"");
    mkdata::Params params(std::move(values));
    params.folder = std::filesystem::path(file).parent_path().string();
    std::vector<std::uint8_t> bytes;
    if (!generator->generate(params, bytes)) return Fail(where, params.error);
    if (const auto unused = params.Unused(); !unused.empty())
      return Fail(where, "unknown parameter \"" + unused.front() + "\"");
    if (!WriteFile(outRoot / name, bytes)) return Fail(where, "cannot write " + (outRoot / name).string());
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: mkdata <output Data folder> <description file>...\n");
    return 2;
  }
  const std::filesystem::path outRoot(argv[1]);
  for (int i = 2; i < argc; ++i)
    if (!RunDescription(outRoot, argv[i])) return 1;
  return 0;
}
