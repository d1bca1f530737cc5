#include "game/frontend/control_presets.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "game/core/app.h"
#include "game/core/console_print.h"
#include "game/core/data_files.h"
#include "platform/files.h"

namespace {

const PresetBinding* BindingOf(const TreeNode* node) { return static_cast<const PresetBinding*>(node->data); }

int Sign(long long d) { return d < 0 ? -1 : d > 0 ? 1 : 0; }

}  // namespace

PresetBinding::PresetBinding(std::int32_t player_, std::int32_t slot_, std::int32_t device_, std::int32_t code_,
                             std::int32_t pairFlags_)
    : TreeNode(), link(this), player(player_), slot(slot_), vehicle((slot_ - kPresetFirstSlot) / kPresetFunctions),
      device(device_), code(code_), pairFlags(pairFlags_) {}

PresetBindingSet::~PresetBindingSet() {
  // List 1 holds only the link nodes inside the bindings: it is emptied, and list 0's
  // own destructor then deletes the bindings.
  ListForget(&list1);
}

void PresetBindingSetSelect(PresetBindingSet* set, int selector) {
  set->selector = selector ? 1 : 0;
  set->selected = selector ? &set->list1 : static_cast<NodeList*>(set);
}

int PresetBindingCompare(const PresetBinding& a, const PresetBinding& b, int selector) {
  if (selector) {
    if (a.player != b.player) return Sign(static_cast<long long>(a.player) - b.player);
    if (a.slot != b.slot) return Sign(static_cast<long long>(a.slot) - b.slot);
  }
  if (a.device != b.device) return Sign(static_cast<long long>(a.device) - b.device);
  if (a.code != b.code) return Sign(static_cast<long long>(a.code) - b.code);
  return Sign(static_cast<long long>(a.vehicle) - b.vehicle);
}

int PresetBindingSetSeek(PresetBindingSet* set, const PresetBinding* binding) {
  NodeList* list = set->selected;
  if (!ListCursor(list)) return 1;
  int c = PresetBindingCompare(*binding, *BindingOf(ListCursor(list)), set->selector);
  if (c < 0) {
    while (ListPrevious(list)) {
      const int earlier = PresetBindingCompare(*binding, *BindingOf(ListCursor(list)), set->selector);
      if (earlier >= 0) return earlier;
      c = earlier;
    }
  } else if (c > 0) {
    while (ListNext(list)) {
      const int later = PresetBindingCompare(*binding, *BindingOf(ListCursor(list)), set->selector);
      if (later <= 0) return later;
      c = later;
    }
  }
  return c;
}

void PresetBindingSetAdd(PresetBindingSet* set, PresetBinding* binding) {
  const int saved = set->selector;
  PresetBindingSetSelect(set, 1);
  if (PresetBindingSetSeek(set, binding) < 0)
    ListInsertBeforeCursor(&set->list1, &binding->link);
  else
    ListInsertAfterCursor(&set->list1, &binding->link);  // after an equal one: the older stays first
  PresetBindingSetSelect(set, 0);
  const int place = PresetBindingSetSeek(set, binding);
  if (place < 0) {
    ListInsertBeforeCursor(set, binding);
  } else if (place > 0) {
    ListInsertAfterCursor(set, binding);
  } else {
    auto* old = static_cast<PresetBinding*>(ListReplaceCursor(set, binding));
    if (old) {
      ListRemove(&set->list1, &old->link);
      delete old;
    }
  }
  PresetBindingSetSelect(set, saved);
}

void PresetBindingSetRemoveEqual(PresetBindingSet* set, const PresetBinding* probe) {
  PresetBindingSetSelect(set, 0);
  if (PresetBindingSetSeek(set, probe) != 0 || !ListCursor(set)) return;
  auto* found = static_cast<PresetBinding*>(ListRemoveCursor(set));
  ListRemove(&set->list1, &found->link);
  delete found;
}

namespace {

// The decimal fields of a line: runs of anything but blanks, commas, tabs and line
// ends, each read as a decimal integer (0 when it is not one).
std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::string field;
  for (char c : line) {
    if (c == ' ' || c == ',' || c == '\t' || c == '\n' || c == '\r') {
      if (!field.empty()) fields.push_back(std::move(field));
      field.clear();
    } else {
      field += c;
    }
  }
  if (!field.empty()) fields.push_back(std::move(field));
  return fields;
}

long FieldNumber(const std::vector<std::string>& fields, std::size_t i) {
  if (i >= fields.size()) return 0;
  char* end = nullptr;
  const long v = std::strtol(fields[i].c_str(), &end, 10);
  return v;
}

// The lines of the text, each cut at 254 characters as the reader's line buffer does.
std::vector<std::string> Lines(const std::vector<std::uint8_t>& bytes) {
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = char(bytes[i]);
    if (c == '\n') {
      lines.push_back(std::move(line));
      line.clear();
    } else if (line.size() < 254) {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

bool RowInVocabulary(long player, long vehicle, long function, long device, long code, long flags) {
  return player >= 1 && player <= kPresetPlayers && vehicle >= 0 && vehicle < kPresetVehicles && function >= 0 &&
         function < kPresetFunctions && device >= 0 && device < kPresetDevices && PresetCodeIsValid(int(code)) &&
         flags >= 0 && flags <= (kPairFirstHalf | kPairSecondHalf);
}

// A preset far larger than every binding the vocabulary allows is not one.
constexpr std::uint64_t kPresetFileMax = 1u << 20;

}  // namespace

int PresetRead(const std::string& path, PresetBindingSet* set, bool* headerOnly) {
  if (headerOnly) *headerOnly = false;
  const auto size = plat::FileSize(path);
  std::vector<std::uint8_t> bytes;
  if (!size) return 0;
  if (*size > kPresetFileMax) {
    ConsolePrintf("ERROR: The control preset \"%s\" is too large to be one.", path.c_str());
    return 0;
  }
  if (!plat::ReadWholeFile(path, bytes)) return 0;
  const std::vector<std::string> lines = Lines(bytes);
  if (lines.empty()) return 0;
  std::size_t at = 0;
  {
    const auto header = Fields(lines[0]);
    if (!header.empty() && header[0] == "VFG=") {
      const long version = FieldNumber(header, 1);
      if (version != 1) {
        ConsolePrintf("ERROR: The control preset \"%s\" is of version %ld, not 1: nothing was applied.",
                      path.c_str(), version);
        return 0;
      }
      at = 1;
      if (lines.size() == 1) {
        if (headerOnly) *headerOnly = true;
        return 1;
      }
    }
  }
  int skipped = 0;
  for (; at < lines.size(); ++at) {
    const auto f = Fields(lines[at]);
    const long player = FieldNumber(f, 0);
    if (player == 0) break;
    const long vehicle = FieldNumber(f, 1), function = FieldNumber(f, 2), device = FieldNumber(f, 3),
               code = FieldNumber(f, 4);
    // The pair flags are the sixth field when the row has one (the controls screen writes
    // them), so that the script carries the inversions the preset was saved with.
    const long flags = f.size() >= 6 ? FieldNumber(f, 5) : 0;
    if (!RowInVocabulary(player, vehicle, function, device, code, flags)) {
      ++skipped;
      continue;
    }
    auto* binding = new (std::nothrow)
        PresetBinding(std::int32_t(player), std::int32_t(kPresetFirstSlot + vehicle * kPresetFunctions + function),
                      std::int32_t(device), std::int32_t(code), std::int32_t(flags));
    if (!binding) continue;
    PresetBindingSetAdd(set, binding);
  }
  if (skipped)
    ConsolePrintf("Warning: The control preset \"%s\" has %d rows outside the controls' vocabulary; they were skipped.",
                  path.c_str(), skipped);
  return 1;
}

std::string PresetText(const PresetBindingSet& set) {
  std::string text = "VFG= 001\r\n";
  char row[96];
  for (const TreeNode* node = ListFirst(&set); node; node = NodeNextOf(node)) {
    const PresetBinding& b = *BindingOf(node);
    std::snprintf(row, sizeof row, "%d, %d, %d, %d, %d, %d\r\n", b.player, b.vehicle,
                  (b.slot - kPresetFirstSlot) % kPresetFunctions, b.device, b.code, b.pairFlags);
    text += row;
  }
  text += "0, 0, 0, 0, 0, 0 \r\n";
  return text;
}

namespace {

bool Inverted(const PresetBinding& b) {
  const int function = (b.slot - kPresetFirstSlot) % kPresetFunctions;
  if (function >= 10 || b.pairFlags == 0) return false;
  return (function % 2 == 0) != ((b.pairFlags & kPairFirstHalf) != 0);
}

}  // namespace

std::string ControlsScriptText(const PresetBindingSet& set) {
  std::string text;
  int player = 0;
  char line[128];
  for (const TreeNode* node = ListFirst(&set); node; node = NodeNextOf(node)) {
    const PresetBinding& b = *BindingOf(node);
    if (b.player != player) {
      std::snprintf(line, sizeof line, "P%d = JOY%d\r\n", b.player, b.player);
      text += line;
      player = b.player;
    }
    const char* vehicle = PresetVehicleName(b.vehicle);
    const char* control = PresetControlName(b.code);
    const char* device = b.device == 0 ? "KEY" : b.device == 1 ? "MOUSE" : "JOY";
    std::snprintf(line, sizeof line, "%s.%s = %s.%s%s\r\n", vehicle ? vehicle : "BADCODE",
                  PresetFunctionAction(b.vehicle, (b.slot - kPresetFirstSlot) % kPresetFunctions), device,
                  control ? control : "NONE", b.device != 0 && Inverted(b) ? " -1" : "");
    text += line;
  }
  text += "ECHO \"**Controls.cfg executed**\" \r\n";
  return text;
}

int WriteControlsScript(const PresetBindingSet& set) {
  const std::string folder = GetConfigFolder();
  const std::string path = folder + "CONTROLS.CFG";
  const std::string text = ControlsScriptText(set);
  if (!plat::CreateFolderPath(folder) || !plat::WriteFileAtomic(path, text.data(), text.size())) {
    ConsolePrintf("ERROR: The controls script \"%s\" could not be written.", path.c_str());
    return 0;
  }
  return 1;
}

int ControlsApplyPreset(const char* name) {
  if (!name || !*name || !DataNameIsSafe(name)) return 0;
  const std::string path = FindConfigFile((std::string(name) + ".vfg").c_str());
  PresetBindingSet set;
  bool headerOnly = false;
  if (!PresetRead(path, &set, &headerOnly)) return 0;
  // A header with nothing behind it applies nothing: the script stays as it is.
  if (headerOnly) return 1;
  if (!WriteControlsScript(set)) return 0;
  g_controlsPending = 1;
  return 1;
}
