#include "game/frontend/control_presets.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "game/core/screen/app_state.h"
#include "game/core/console/console_print.h"
#include "game/core/data/data_files.h"
#include "platform/system/files.h"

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

namespace {

// The (player, slot) group of a binding in list 1, or -1 outside the vocabulary.
int GroupOf(const PresetBinding& b) {
  if (b.player < 1 || b.player > kPresetPlayers || b.slot < kPresetFirstSlot || b.slot > kPresetLastSlot) return -1;
  return (b.player - 1) * (kPresetLastSlot - kPresetFirstSlot + 1) + (b.slot - kPresetFirstSlot);
}

void CountInGroup(PresetBindingSet* set, int group, int delta) {
  for (int i = group + 1; i <= PresetBindingSet::kGroups; i += i & -i) set->groupCounts[i] += delta;
}

// The number of link nodes in the groups up to `group` (with it).
std::int32_t CountUpTo(const PresetBindingSet* set, int group) {
  std::int32_t n = 0;
  for (int i = group + 1; i > 0; i -= i & -i) n += set->groupCounts[i];
  return n;
}

// Puts list 1's cursor where the seek of a binding of `group` has only its own group
// to walk: on the last node of that group or of the nearest group before it. The
// index follows from the groups' counts. Without either the cursor stays.
void CursorNearGroup(PresetBindingSet* set, int group) {
  for (int g = group; g >= 0; --g)
    if (TreeNode* last = set->groupLast[g]) {
      set->list1.cursor = last;
      set->list1.cursorIndex = CountUpTo(set, g);
      return;
    }
  ListFirstCursor(&set->list1);
}

// Takes a binding's link node off list 1, keeping the groups' last nodes and counts.
void RemoveLink(PresetBindingSet* set, PresetBinding* binding) {
  const int group = GroupOf(*binding);
  TreeNode* previous = binding->link.previous;
  if (!ListRemove(&set->list1, &binding->link)) return;
  if (group < 0) {
    --set->strays;
    return;
  }
  CountInGroup(set, group, -1);
  if (set->groupLast[group] == &binding->link)
    set->groupLast[group] =
        previous && GroupOf(*static_cast<const PresetBinding*>(previous->data)) == group ? previous : nullptr;
}

}  // namespace

void PresetBindingSetAdd(PresetBindingSet* set, PresetBinding* binding) {
  const int saved = set->selector;
  const int group = GroupOf(*binding);
  PresetBindingSetSelect(set, 1);
  if (group >= 0 && set->strays == 0) CursorNearGroup(set, group);
  if (group < 0) ++set->strays;
  if (PresetBindingSetSeek(set, binding) < 0)
    ListInsertBeforeCursor(&set->list1, &binding->link);
  else
    ListInsertAfterCursor(&set->list1, &binding->link);  // after an equal one: the older stays first
  if (group >= 0) {
    CountInGroup(set, group, 1);
    const TreeNode* next = binding->link.next;
    if (!next || GroupOf(*static_cast<const PresetBinding*>(next->data)) != group)
      set->groupLast[group] = &binding->link;
  }
  PresetBindingSetSelect(set, 0);
  const int place = PresetBindingSetSeek(set, binding);
  if (place < 0) {
    ListInsertBeforeCursor(set, binding);
  } else if (place > 0) {
    ListInsertAfterCursor(set, binding);
  } else {
    auto* old = static_cast<PresetBinding*>(ListReplaceCursor(set, binding));
    if (old) {
      RemoveLink(set, old);
      delete old;
    }
  }
  PresetBindingSetSelect(set, saved);
}

void PresetBindingSetRemoveEqual(PresetBindingSet* set, const PresetBinding* probe) {
  PresetBindingSetSelect(set, 0);
  if (PresetBindingSetSeek(set, probe) != 0 || !ListCursor(set)) return;
  auto* found = static_cast<PresetBinding*>(ListRemoveCursor(set));
  RemoveLink(set, found);
  delete found;
}

namespace {

// A line's fields: runs of anything but blanks, commas, tabs and line ends, each read
// as a decimal integer (0 when it is not one). Up to six are kept; `first` tells
// whether the first field is the header's "VFG=".
struct LineFields {
  long value[6] = {};
  int count = 0;
  bool header = false;
};

bool IsFieldSeparator(char c) { return c == ' ' || c == ',' || c == '\t' || c == '\n' || c == '\r'; }

LineFields ParseLine(const char* line, std::size_t length) {
  LineFields f;
  std::size_t i = 0;
  while (i < length) {
    while (i < length && IsFieldSeparator(line[i])) ++i;
    if (i >= length) break;
    const std::size_t start = i;
    while (i < length && !IsFieldSeparator(line[i])) ++i;
    const std::size_t size = i - start;
    if (f.count == 0 && size == 4 && std::memcmp(line + start, "VFG=", 4) == 0) f.header = true;
    if (f.count < 6) {
      // strtol's reading of the field: an optional sign and the digits at its start.
      char text[24];
      const std::size_t n = size < sizeof text - 1 ? size : sizeof text - 1;
      std::memcpy(text, line + start, n);
      text[n] = '\0';
      f.value[f.count] = std::strtol(text, nullptr, 10);
    }
    ++f.count;
  }
  return f;
}

// The lines of the text, each cut at 254 characters as the reader's line buffer does:
// where each starts and how long it is.
std::vector<std::pair<std::size_t, std::size_t>> Lines(const std::vector<std::uint8_t>& bytes) {
  std::vector<std::pair<std::size_t, std::size_t>> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= bytes.size(); ++i) {
    if (i < bytes.size() && bytes[i] != '\n') continue;
    if (i > start || i < bytes.size()) lines.emplace_back(start, std::min<std::size_t>(i - start, 254));
    start = i + 1;
  }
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
  const auto lines = Lines(bytes);
  if (lines.empty()) return 0;
  const auto fieldsOf = [&](std::size_t i) {
    return ParseLine(reinterpret_cast<const char*>(bytes.data()) + lines[i].first, lines[i].second);
  };
  std::size_t at = 0;
  {
    const LineFields header = fieldsOf(0);
    if (header.header) {
      const long version = header.count >= 2 ? header.value[1] : 0;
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
    const LineFields f = fieldsOf(at);
    const long player = f.value[0];
    if (player == 0) break;
    const long vehicle = f.value[1], function = f.value[2], device = f.value[3], code = f.value[4];
    // The pair flags are the sixth field when the row has one (the controls screen writes
    // them), so that the script carries the inversions the preset was saved with.
    const long flags = f.count >= 6 ? f.value[5] : 0;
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
