/*
 * Turns the settings file into a list of Line records, edits that list and writes it back, while
 * each open key answers queries from its own copy of one section. Open parses the file and lets
 * ValuesOf fill the key's values and index; Query then touches no file. A change runs through
 * Store, which takes the lock, parses the file afresh, edits one line, saves the list and refills
 * the key's copy. Lock, load and save must stay in that order, or one writer could undo another's
 * change.
 */
#include "platform/system/registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <unordered_map>

#include "common/ascii.h"
#include "platform/system/files.h"
#include "platform/system/system.h"

namespace plat {
namespace {

// One line of the store file: a section header, a value, or a line kept verbatim
// (comments, blank lines and anything the store cannot read).
struct Line {
  enum Kind { Section, Value, Other } kind = Other;
  std::string section;  // for Section
  RegistryKey::Entry entry;
  std::string raw;  // for Other
};

// Backslashes are doubled and control bytes become \xNN, so a value holding a line feed still fits
// on one row: a, line feed, b is stored as a\x0Ab. The loop variable is unsigned so that bytes
// from 0x80 up, as in UTF-8, pass unchanged instead of comparing as negative.
std::string Escape(std::string_view text) {
  std::string out;
  for (unsigned char c : text) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c < 0x20 || c == 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    } else {
      out += char(c);
    }
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = AsciiLower(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Undoes Escape. A backslash that starts neither a doubled backslash nor \x with two hex digits
// gives nullopt, which makes ParseLine refuse the whole row rather than guess at its text.
std::optional<std::string> Unescape(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    if (i + 1 < text.size() && text[i + 1] == '\\') {
      out += '\\';
      ++i;
    } else if (i + 3 < text.size() && text[i + 1] == 'x' && HexDigit(text[i + 2]) >= 0 && HexDigit(text[i + 3]) >= 0) {
      out += char(HexDigit(text[i + 2]) * 16 + HexDigit(text[i + 3]));
      i += 3;
    } else {
      return std::nullopt;
    }
  }
  return out;
}

// Comments and blank rows come back as Other lines, while nullopt marks a row that fits no form;
// LoadLines keeps both as raw text but counts only the latter as bad.
std::optional<Line> ParseLine(std::string_view text) {
  Line line;
  if (text.empty() || text[0] == '#') {
    line.raw = std::string(text);
    return line;
  }
  if (text.front() == '[') {
    if (text.size() < 2 || text.back() != ']') return std::nullopt;
    line.kind = Line::Section;
    line.section = std::string(text.substr(1, text.size() - 2));
    return line;
  }
  std::size_t eq = text.find('=');
  if (eq == 0 || eq == std::string_view::npos) return std::nullopt;
  line.kind = Line::Value;
  auto name = Unescape(text.substr(0, eq));
  if (!name || name->empty()) return std::nullopt;
  line.entry.name = *name;
  std::string_view rest = text.substr(eq + 1);
  if (rest.starts_with("sz:")) {
    auto value = Unescape(rest.substr(3));
    if (!value) return std::nullopt;
    line.entry.value.type = RegType::String;
    line.entry.value.text = *value;
  } else if (rest.starts_with("dword:")) {
    std::string_view digits = rest.substr(6);
    // Eight hex digits are exactly 32 bits, so v cannot overflow. Fewer are accepted too: 1F gives
    // 1 * 16 + 15 = 31.
    if (digits.empty() || digits.size() > 8) return std::nullopt;
    std::uint32_t v = 0;
    for (char c : digits) {
      int d = HexDigit(c);
      if (d < 0) return std::nullopt;
      v = v * 16 + std::uint32_t(d);
    }
    line.entry.value.type = RegType::Dword;
    line.entry.value.dword = v;
  } else {
    return std::nullopt;
  }
  return line;
}

std::string FormatValue(const RegistryKey::Entry& e) {
  // Escaping comes first: done after the '=' replacement, it would double the backslash of \x3D
  // and the name would read back wrong.
  std::string name = Escape(e.name);
  // '=' ends the name on reading; names never hold it in the game, but keep it sound.
  for (std::size_t p; (p = name.find('=')) != std::string::npos;) name.replace(p, 1, "\\x3D");
  if (e.value.type == RegType::Dword) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08X", e.value.dword);
    return name + "=dword:" + buf;
  }
  return name + "=sz:" + Escape(e.value.text);
}

// Missing counts as an empty store that a writer may create; Unreadable makes writers give up
// before saving.
enum class LoadResult { Ok, Missing, Unreadable };

// Reads the whole store file into lines; unparseable lines are kept as raw lines.
// Trouble is reported once per run, not at every one of the many opens.
LoadResult LoadLines(std::vector<Line>& lines) {
  static bool reportedUnreadable = false, reportedBadLines = false;
  lines.clear();
  const std::string path = RegistryFilePath();
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return errno == ENOENT ? LoadResult::Missing : LoadResult::Unreadable;
  std::vector<std::uint8_t> bytes;
  if (!S_ISREG(st.st_mode) || !ReadWholeFile(path, bytes)) {
    if (!reportedUnreadable) Log("Warning: cannot read the settings file " + path + "; using empty settings");
    reportedUnreadable = true;
    return LoadResult::Unreadable;
  }
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  int bad = 0;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view row = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!row.empty() && row.back() == '\r') row.remove_suffix(1);
    if (auto line = ParseLine(row)) {
      lines.push_back(std::move(*line));
    } else {
      ++bad;
      Line raw;
      raw.raw = std::string(row);
      lines.push_back(std::move(raw));
    }
  }
  if (bad && !reportedBadLines) {
    reportedBadLines = true;
    Log("Warning: " + std::to_string(bad) + " unreadable line(s) in the settings file " + path + " ignored");
  }
  return LoadResult::Ok;
}

// The name a value is found by: ASCII case folded.
std::string FoldedName(std::string_view name) {
  std::string out(name);
  for (char& c : out) c = AsciiLower(c);
  return out;
}

// Values of one key out of the loaded lines (a later line of the same name replaces
// the earlier one), and the index of each folded name in them.
void ValuesOf(const std::vector<Line>& lines, std::string_view subkey, std::vector<RegistryKey::Entry>& values,
              std::unordered_map<std::string, std::size_t>& index) {
  values.clear();
  index.clear();
  bool in = false;
  for (const Line& l : lines) {
    if (l.kind == Line::Section) in = EqualsIgnoringCase(l.section, subkey);
    if (in && l.kind == Line::Value) {
      // The index given is the place push_back is about to fill. For rows A, B, a the third finds
      // "a" at 0 and overwrites that entry, leaving two values.
      auto [at, added] = index.try_emplace(FoldedName(l.entry.name), values.size());
      if (added) {
        values.push_back(l.entry);
      } else {
        values[at->second] = l.entry;
      }
    }
  }
}

bool HasSection(const std::vector<Line>& lines, std::string_view subkey) {
  for (const Line& l : lines)
    if (l.kind == Line::Section && EqualsIgnoringCase(l.section, subkey)) return true;
  return false;
}

bool SaveLines(const std::vector<Line>& lines) {
  std::string text;
  for (const Line& l : lines) {
    if (l.kind == Line::Section) {
      text += "[" + l.section + "]";
    } else if (l.kind == Line::Value) {
      text += FormatValue(l.entry);
    } else {
      text += l.raw;
    }
    text += '\n';
  }
  return WriteFileAtomic(RegistryFilePath(), text.data(), text.size());
}

// Holds an exclusive lock on the store while a change is read, made and written.
class StoreLock {
 public:
  StoreLock() {
    // The lock sits on a file of its own because saving renames a new file over the store, and a
    // lock on the replaced file would no longer hold off others.
    fd_ = ::open((ConfigFolder() + "/registry.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    // Waits until the other holder lets go. The lock belongs to this one open of the file, so a
    // second StoreLock made while the first lives, even in the same thread, would wait forever.
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
  }
  ~StoreLock() {
    if (fd_ >= 0) {
      ::flock(fd_, LOCK_UN);
      ::close(fd_);
    }
  }

 private:
  int fd_ = -1;
};

bool FolderWritable(const std::string& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  return ::access(folder.c_str(), W_OK | X_OK) == 0;
}

}  // namespace

std::string RegistryFilePath() { return ConfigFolder() + "/registry.txt"; }

// A missing file is no problem, since a writer makes it, but the folder must then accept it.
// Asking creates the folder as a side effect.
std::string RegistryProblem() {
  const std::string path = RegistryFilePath();
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) {
    std::vector<std::uint8_t> bytes;
    if (!S_ISREG(st.st_mode) || !ReadWholeFile(path, bytes)) return "The settings file " + path + " cannot be read";
  } else if (errno != ENOENT) {
    return "The settings file " + path + " cannot be read";
  }
  if (!FolderWritable(ConfigFolder())) return "The settings folder " + ConfigFolder() + " cannot be written";
  return {};
}

std::unique_ptr<RegistryKey> RegistryKey::Open(std::string_view subkey, RegAccess access) {
  std::vector<Line> lines;
  LoadResult loaded;
  if (access == RegAccess::Full) {
    // Must come before the lock, whose file lives in this folder.
    if (!FolderWritable(ConfigFolder())) return nullptr;
    StoreLock lock;
    loaded = LoadLines(lines);
    if (loaded == LoadResult::Unreadable) return nullptr;  // never overwrite what we cannot read
    if (!HasSection(lines, subkey)) {
      Line section;
      section.kind = Line::Section;
      section.section = std::string(subkey);
      if (lines.empty()) {
        Line head;
        head.raw = "# Tarvex II settings";
        lines.push_back(std::move(head));
      }
      lines.push_back(std::move(section));
      if (!SaveLines(lines)) return nullptr;
    }
  } else {
    loaded = LoadLines(lines);
    // A missing file in an existing folder still opens, as a key with no values.
    if (loaded == LoadResult::Missing && !std::filesystem::is_directory(ConfigFolder())) return nullptr;
  }
  std::unique_ptr<RegistryKey> key(new RegistryKey(std::string(subkey), access));
  ValuesOf(lines, subkey, key->values_, key->index_);
  return key;
}

bool RegistryKey::Query(std::string_view name, RegValue& out) const {
  auto at = index_.find(FoldedName(name));
  if (at == index_.end()) {
    out = RegValue{};
    return false;
  }
  out = values_[at->second].value;
  return true;
}

bool RegistryKey::Store(std::string_view name, const RegValue* value) {
  if (access_ != RegAccess::Full || name.empty()) return false;
  StoreLock lock;
  std::vector<Line> lines;
  if (LoadLines(lines) == LoadResult::Unreadable) return false;
  // Find the key's section (creating it at the end when another program removed it)
  // and the value inside it.
  std::size_t sectionAt = lines.size(), valueAt = lines.size(), insertAt = lines.size();
  // lines.size() stands for not found in all three positions, so a set sectionAt with an unset
  // insertAt means the scan is inside the key's section. The next header closes it, and a later
  // header of the same name opens it again, so the last matching value wins, as in ValuesOf.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const Line& l = lines[i];
    if (l.kind == Line::Section) {
      if (sectionAt != lines.size() && insertAt == lines.size()) insertAt = i;
      if (EqualsIgnoringCase(l.section, subkey_)) {
        sectionAt = i;
        insertAt = lines.size();
      }
    } else if (l.kind == Line::Value && sectionAt != lines.size() && insertAt == lines.size() &&
               EqualsIgnoringCase(l.entry.name, name)) {
      valueAt = i;
    }
  }
  if (value) {
    if (valueAt != lines.size()) {
      const RegValue& kept = lines[valueAt].entry.value;
      if (kept.type == value->type && kept.dword == value->dword && kept.text == value->text) {
        // Already so: the file is left as it is (no write, no flush to the disk, as
        // the start's "Lobby" reset meets it every time).
        ValuesOf(lines, subkey_, values_, index_);
        return true;
      }
      lines[valueAt].entry.value = *value;
    } else {
      if (sectionAt == lines.size()) {
        Line section;
        section.kind = Line::Section;
        section.section = subkey_;
        lines.push_back(std::move(section));
        // sectionAt still holds the old size, which is now the new header's index, so the step
        // back below stops at once and the value lands right behind the header.
        insertAt = lines.size();
      }
      // Insert behind the section's last value line, before blank lines ending it.
      while (insertAt > 0 && insertAt - 1 > sectionAt && lines[insertAt - 1].kind == Line::Other &&
             lines[insertAt - 1].raw.empty())
        --insertAt;
      Line v;
      v.kind = Line::Value;
      v.entry.name = std::string(name);
      v.entry.value = *value;
      lines.insert(lines.begin() + std::ptrdiff_t(insertAt), std::move(v));
    }
  } else if (valueAt != lines.size()) {
    lines.erase(lines.begin() + std::ptrdiff_t(valueAt));
  } else {
    return false;
  }
  if (!SaveLines(lines)) return false;
  // Refilled from the whole list, so values other programs changed since the key was opened show
  // up too.
  ValuesOf(lines, subkey_, values_, index_);
  return true;
}

bool RegistryKey::SetString(std::string_view name, std::string_view text) {
  RegValue v;
  v.type = RegType::String;
  v.text = std::string(text);
  return Store(name, &v);
}

bool RegistryKey::SetDword(std::string_view name, std::uint32_t value) {
  RegValue v;
  v.type = RegType::Dword;
  v.dword = value;
  return Store(name, &v);
}

bool RegistryKey::DeleteValue(std::string_view name) { return Store(name, nullptr); }

}  // namespace plat
