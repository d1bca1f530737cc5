// The language file, from a list of the game's texts:
//   lng UIArt/English.lng source=strings/English.txt
// source: the texts, beside the line's description file. Its lines ('#' lines and
// blank lines skipped):
//   // <heading>                               a comment line of the language file,
//                                              kept before the texts after it
//   <number> <text>                            STRING|<number>|<text> (\n in a text
//                                              breaks the line), numbers rising; a
//                                              text in double quotes keeps the blanks
//                                              at its ends (" NO  "), which the game's
//                                              reader keeps as well
//   tip <section> <left> <top> <right> <bottom> <text>
//                                              FOOLTIP|<section>|...|<text>: a screen's
//                                              tooltip over that rectangle
// The texts come first, in number order; then the tooltips, grouped by section in the
// order the sections first appear, each group in file order. A text holds no "|".
#include <fstream>
#include <map>
#include <sstream>

#include "tools/mkdata/generators.h"

namespace mkdata {

namespace {

std::string Rest(std::istringstream& in) {
  std::string text;
  std::getline(in, text);
  const std::size_t first = text.find_first_not_of(' ');
  text = first == std::string::npos ? std::string() : text.substr(first);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\r')) text.pop_back();
  return text;
}

bool SectionName(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}

}  // namespace

bool GenerateLanguageFile(Params& params, std::vector<std::uint8_t>& out) {
  const std::string source = params.Text("source", "");
  if (!params.error.empty()) return false;
  if (source.empty() || source.find("..") != std::string::npos || source[0] == '/') {
    params.error = "source= must name a list of texts beside this file";
    return false;
  }
  const std::string path = params.folder.empty() ? source : params.folder + "/" + source;
  std::ifstream file(path);
  if (!file) {
    params.error = "cannot read " + path;
    return false;
  }
  std::string texts;
  std::vector<std::string> sections;
  std::map<std::string, std::string> tips;
  long last = -1;
  std::string line;
  for (int number = 1; std::getline(file, line); ++number) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t first = line.find_first_not_of(' ');
    if (first == std::string::npos || line[first] == '#') continue;
    auto fail = [&](const std::string& what) {
      params.error = path + ":" + std::to_string(number) + ": " + what;
      return false;
    };
    if (line.compare(first, 2, "//") == 0) {
      texts += (texts.empty() ? "" : "\n") + line.substr(first) + "\n";
      continue;
    }
    std::istringstream in(line.substr(first));
    std::string word;
    in >> word;
    if (word == "tip") {
      std::string section;
      long l = 0, t = 0, r = 0, b = 0;
      if (!(in >> section >> l >> t >> r >> b)) return fail("tip <SECTION> <left> <top> <right> <bottom> <text>");
      const std::string text = Rest(in);
      if (!SectionName(section)) return fail("a section is capitals, digits and _");
      if (l > r || t > b) return fail("the rectangle is inverted");
      if (text.empty() || text.find('|') != std::string::npos) return fail("a tooltip needs a text without \"|\"");
      if (!tips.count(section)) sections.push_back(section);
      tips[section] += "FOOLTIP|" + section + "|" + std::to_string(l) + "|" + std::to_string(t) + "|" +
                       std::to_string(r) + "|" + std::to_string(b) + "|" + text + "\n";
      continue;
    }
    char* end = nullptr;
    const long n = std::strtol(word.c_str(), &end, 10);
    if (word.empty() || *end != 0 || n < 0 || n > 99999) return fail("a text line is <number 0..99999> <text>");
    if (n <= last) return fail("text " + word + " does not follow " + std::to_string(last) + ": numbers must rise");
    std::string text = Rest(in);
    // A quoted text: what lies between the quotes, blanks at its ends included.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
    if (text.empty() || text.find('|') != std::string::npos) return fail("a text is not empty and holds no \"|\"");
    last = n;
    texts += "STRING|" + std::to_string(n) + "|" + text + "\n";
  }
  std::string all =
      "// Tarvex II language file: English. Made by mkdata from data/generate/strings.\n"
      "// Lines: STRING|number|text, where \\n in a text breaks the line, and a screen's\n"
      "// tooltips: FOOLTIP|section|left|top|right|bottom|text.\n"
      "// A line that begins with \"/\" is a comment; empty lines are skipped.\n\n" +
      texts;
  for (const std::string& section : sections) all += "\n// Tooltips: " + section + "\n" + tips[section];
  out.assign(all.begin(), all.end());
  return true;
}

}  // namespace mkdata
