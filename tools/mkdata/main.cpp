// mkdata <output Data folder> <description file>...
//
// Each description line: <kind> <file below the Data folder> [key=value ...].
// Blank lines and lines starting with '#' are skipped. A line with series=N stands for
// N lines, numbered 0..N-1: in its file name and values "{nn}" becomes the two-digit
// number and "{a..b}" the number running from a to b over the series (whole numbers
// when a and b are, rounded). Any problem stops the run
// with an "ERROR: " line naming the description and its line, so a broken
// description breaks the build instead of leaving a file out.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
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

// The text of line `i` of a series of `count`: "{nn}" and "{a..b}" filled in.
bool ExpandSeries(const std::string& text, int i, int count, std::string& out, std::string& error) {
  out.clear();
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t open = text.find('{', at);
    if (open == std::string::npos) {
      out += text.substr(at);
      break;
    }
    out += text.substr(at, open - at);
    const std::size_t close = text.find('}', open);
    if (close == std::string::npos) {
      error = "\"" + text + "\" has a '{' without '}'";
      return false;
    }
    const std::string inner = text.substr(open + 1, close - open - 1);
    char number[32];
    if (inner == "nn") {
      std::snprintf(number, sizeof number, "%02d", i);
    } else {
      const std::size_t dots = inner.find("..");
      const std::string first = dots == std::string::npos ? std::string() : inner.substr(0, dots);
      const std::string second = dots == std::string::npos ? std::string() : inner.substr(dots + 2);
      char* endA = nullptr;
      char* endB = nullptr;
      const double a = std::strtod(first.c_str(), &endA);
      const double b = std::strtod(second.c_str(), &endB);
      if (first.empty() || second.empty() || *endA || *endB) {
        error = "\"{" + inner + "}\" is neither {nn} nor {a..b}";
        return false;
      }
      const double v = count > 1 ? a + (b - a) * i / (count - 1) : a;
      const bool whole = first.find('.') == std::string::npos && second.find('.') == std::string::npos;
      if (whole)
        std::snprintf(number, sizeof number, "%ld", std::lround(v));
      else
        std::snprintf(number, sizeof number, "%.4g", v);
    }
    out += number;
    at = close + 1;
  }
  return true;
}

bool RunLine(const std::filesystem::path& outRoot, const std::string& file, const std::string& where,
             const std::string& kind, const std::string& name, std::map<std::string, std::string> values) {
  if (!SafeOutputName(name)) return Fail(where, "\"" + name + "\" must be a relative name with '/'");
  const mkdata::Generator* generator = mkdata::FindGenerator(kind);
  if (!generator) return Fail(where, "unknown kind \"" + kind + "\"");
  mkdata::Params params(std::move(values));
  params.folder = std::filesystem::path(file).parent_path().string();
  std::vector<std::uint8_t> bytes;
  if (!generator->generate(params, bytes)) return Fail(where, params.error);
  if (const auto unused = params.Unused(); !unused.empty())
    return Fail(where, "unknown parameter \"" + unused.front() + "\"");
  if (!WriteFile(outRoot / name, bytes)) return Fail(where, "cannot write " + (outRoot / name).string());
  return true;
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
    std::map<std::string, std::string> values;
    while (words >> word) {
      const auto eq = word.find('=');
      if (eq == std::string::npos || eq == 0) return Fail(where, "\"" + word + "\" is not key=value");
      values[word.substr(0, eq)] = word.substr(eq + 1);
    }
    int count = 0;
    if (const auto series = values.find("series"); series != values.end()) {
      char* end = nullptr;
      const long n = std::strtol(series->second.c_str(), &end, 10);
      if (*end || n < 1 || n > 100) return Fail(where, "series=" + series->second + " is not 1..100");
      count = int(n);
      values.erase(series);
    }
    if (count == 0) {
      if (!RunLine(outRoot, file, where, kind, name, std::move(values))) return false;
      continue;
    }
    for (int i = 0; i < count; ++i) {
      std::string error, expandedName;
      std::map<std::string, std::string> expanded;
      if (!ExpandSeries(name, i, count, expandedName, error)) return Fail(where, error);
      for (const auto& [key, value] : values)
        if (!ExpandSeries(value, i, count, expanded[key], error)) return Fail(where, error);
      if (!RunLine(outRoot, file, where + " #" + std::to_string(i), kind, expandedName, std::move(expanded))) return false;
    }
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
