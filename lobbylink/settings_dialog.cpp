/*
 * Runs the modal dialog in which a game offer is edited. RunSettingsDialog starts it and
 * SettingsDlgProc passes the messages on: the init message copies the offer into the window's
 * working copy and fills the controls, clicks and selections change that copy, and the destroy
 * message reads the remaining controls into it. FillMapList leads on to OnMapSelected, since the
 * game type decides which files are listed, the selected map gives the player count, and that
 * count bounds the flags list. The handlers find their state through the dialog's user data, which
 * has to be set first.
 */
#include "lobbylink/settings_dialog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "lobbylink/offer_window.h"
#include "platform/system/files.h"

namespace lobby {
namespace {

using plat::DialogControlKind;

SettingsDialogState* StateOf(plat::Dialog* dialog) {
  return static_cast<SettingsDialogState*>(plat::DialogUserData(dialog));
}

// Lengths are compared first, so one index serves both views. Only A to Z are folded, by adding
// 32; other characters must match exactly.
bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Copies at most 15 characters and the terminator into a map name slot.
void SetName(char* slot, std::string_view name) {
  const std::size_t n = std::min(name.size(), kMapNameSize - 1);
  std::memcpy(slot, name.data(), n);
  // The whole rest of the slot is zeroed, so nothing of a longer earlier name stays behind: "Sun"
  // writes 3 characters and then 13 zeros.
  std::memset(slot + n, 0, kMapNameSize - n);
}

// The base name a map file lists under: the file name cut at its first point. Names
// the offer could not carry whole, or that are no plain base name (a launch script
// would read them), are not listed.
bool ListedName(const std::string& file, std::string& name) {
  // A name without a point is taken whole, since find then gives npos; "a.b.map" lists as "a".
  name = file.substr(0, file.find('.'));
  return PlainMapName(name.c_str(), name.size() + 1);
}

}  // namespace

plat::DialogTemplate SettingsDialogTemplate() {
  plat::DialogTemplate t;
  t.title = "TarvexII Game Settings";
  t.width = 287;
  t.height = 106;
  // The returned reference points into t.controls and holds only until the next add, whose
  // push_back may move the controls. Extra properties are therefore set straight away.
  auto add = [&t](int id, DialogControlKind kind, const char* text, int x, int y, int w, int h) -> plat::DialogControl& {
    plat::DialogControl c;
    c.id = id;
    c.kind = kind;
    c.text = text;
    c.x = x, c.y = y, c.width = w, c.height = h;
    t.controls.push_back(c);
    return t.controls.back();
  };
  add(-1, DialogControlKind::kStatic, "Map", 7, 7, 15, 8);
  plat::DialogControl& maps = add(kSettingsMapList, DialogControlKind::kDropList, "", 32, 7, 138, 78);
  maps.sorted = true;
  maps.editable = true;
  add(kSettingsGameTypeBox, DialogControlKind::kGroupBox, "Game Type", 5, 30, 50, 45);
  add(kSettingsRogue, DialogControlKind::kRadio, "Rogue", 10, 40, 37, 10).groupStart = true;
  add(kSettingsTeam, DialogControlKind::kRadio, "Team", 10, 50, 34, 10);
  add(kSettingsJetDuel, DialogControlKind::kRadio, "JetDuel", 10, 60, 40, 10);
  add(-1, DialogControlKind::kStatic, "Flags To Win", 60, 35, 43, 8);
  add(kSettingsTeamsLabel, DialogControlKind::kStatic, "Number Of Teams", 60, 50, 58, 8);
  add(-1, DialogControlKind::kStatic, "Minutes To Join", 60, 65, 51, 8).hidden = true;
  add(plat::kDialogOk, DialogControlKind::kDefaultButton, "OK", 105, 85, 30, 14);
  add(plat::kDialogCancel, DialogControlKind::kButton, "Cancel", 140, 85, 30, 14);
  // The preview at its own size, one screen pixel per picture pixel.
  add(kSettingsPreview, DialogControlKind::kPicture, "", 175, 5, 57, 47).pictureScale = 1;
  // Not marked sorted, because the position carries the value: entry i means i + 1 flags. Text
  // order would put "10" before "2".
  add(kSettingsFlags, DialogControlKind::kDropList, "", 120, 35, 50, 140).rightAligned = true;
  add(kSettingsTeams, DialogControlKind::kDropList, "", 120, 50, 50, 55).sorted = true;
  // Hidden, yet still filled and read back, so the join code has its place in the options after OK
  // too.
  add(kSettingsJoinTime, DialogControlKind::kDropList, "", 120, 65, 50, 40).hidden = true;
  add(kSettingsAutoAssign, DialogControlKind::kCheckBox, "Auto team assign", 5, 80, 70, 10);
  return t;
}

int GameTypeToControl(int gameType) {
  switch (gameType) {
    case kGameRogue: return kSettingsRogue;
    case kGameTeam: return kSettingsTeam;
    case kGameJetDuel: return kSettingsJetDuel;
    // The label is no radio button, so an unknown game type does not pass for one of the three.
    default: return kSettingsTeamsLabel;
  }
}

int ControlToGameType(int id) {
  switch (id) {
    case kSettingsJetDuel: return kGameJetDuel;
    case kSettingsRogue: return kGameRogue;
    case kSettingsTeam: return kGameTeam;
    default: return 3;
  }
}

int MapPlayerCount(const std::uint8_t* head, std::size_t size) {
  // The test is strict because offset 134 needs at least 135 bytes.
  return head && size > kMapPlayerCountOffset ? int(head[kMapPlayerCountOffset]) : 0;
}

int MapFilePlayerCount(const std::string& path) {
  std::FILE* file = std::fopen(plat::ResolvePath(path).c_str(), "rb");
  if (!file) return 0;
  // Just long enough to include the count's byte; from a shorter file fread returns less and the
  // result is 0.
  std::uint8_t head[kMapPlayerCountOffset + 1];
  const std::size_t got = std::fread(head, 1, sizeof head, file);
  std::fclose(file);
  return MapPlayerCount(head, got);
}

std::string MapListEntryName(const std::string& entry) {
  // After ": ", wherever it is: the count before it is two digits, or three at 100
  // players and more.
  const std::size_t colon = entry.find(": ");
  return colon == std::string::npos ? std::string() : entry.substr(colon + 2);
}

void InitSettingsDialog(plat::Dialog* dialog, plat::LParam param) {
  auto* state = reinterpret_cast<SettingsDialogState*>(param);
  if (!state || !state->window) return;
  OfferWindow& window = *state->window;
  // 1. The current offer's preview, rendered anew; the state into the user data.
  window.ForgetPreview();
  window.RenderMapPreview(window.offer().mapName);
  // Has to precede FillMapList, which gets the state from the user data and returns at once when
  // there is none.
  plat::DialogSetUserData(dialog, state);
  // kNone equals neither kind of file, so the first FillMapList looks for the files whatever the
  // game type.
  state->listed = MapListKind::kNone;
  // 2.
  OfferSettings& working = window.working();
  working = window.offer();
  // The name is used as a C string from here on, also through activeName.
  working.mapName[kMapNameSize - 1] = '\0';
  // 3. The two map names.
  if (working.gameType != kGameJetDuel) {
    // JetDuel and the other game types each have their own name slot, so switching the type back
    // and forth loses neither choice.
    state->activeName = working.mapName;
    SetName(state->jetDuelName, "JetDuel");
  } else {
    SetName(state->jetDuelName, working.mapName);
    state->activeName = state->jetDuelName;
    SetName(working.mapName, "Sun");
  }
  // 4. Teams, join time and assignment.
  for (const char* teams : {"2", "3", "4"}) plat::ListBoxAddString(dialog, kSettingsTeams, teams);
  // Position 0 is "2", so a count of 3 selects position 1.
  plat::ListBoxSetSelection(dialog, kSettingsTeams, TeamCount(working) - 2);
  for (const char* minutes : {"1", "5", "10", "20", "Infinite"}) plat::ListBoxAddString(dialog, kSettingsJoinTime, minutes);
  // The join code is itself the position: 0 for "1" up to 4 for "Infinite".
  plat::ListBoxSetSelection(dialog, kSettingsJoinTime, int(JoinCode(working)));
  plat::DialogCheckButton(dialog, kSettingsAutoAssign, AutoAssign(working));
  // 5.
  FillMapList(dialog);
}

void FillMapList(plat::Dialog* dialog) {
  SettingsDialogState* state = StateOf(dialog);
  if (!state || !state->window) return;
  OfferWindow& window = *state->window;
  OfferSettings& working = window.working();
  // 1. The files of the wanted kind, when the list shows the other kind.
  const bool jetDuel = working.gameType == kGameJetDuel;
  const MapListKind wanted = jetDuel ? MapListKind::kJetDuelFiles : MapListKind::kMapFiles;
  // Rogue and Team share the ".map" files, so switching between them leaves the list alone and
  // opens no file again.
  if (wanted != state->listed) {
    plat::ListBoxClear(dialog, kSettingsMapList);
    const char* pattern = window.BuildGamePath("data\\maps", "*", jetDuel ? "maj" : "map");
    if (pattern) {
      // Copied because BuildGamePath returns the window's own text buffer, which a later call
      // overwrites.
      const std::string path = pattern;
      const std::size_t slash = path.find_last_of('\\');
      const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash);
      const std::string wildcard = slash == std::string::npos ? path : path.substr(slash + 1);
      char entry[kMapNameSize + 16];
      std::string name;
      for (const std::string& file : plat::ListFolder(folder, wildcard)) {
        if (!ListedName(file, name)) continue;
        const int players = jetDuel ? kJetDuelPlayers : MapFilePlayerCount(folder + "\\" + file);
        // The width of 2 pads one-digit counts, so text order agrees with the number of players up
        // to 99: " 8: " comes before "12: ".
        std::snprintf(entry, sizeof entry, "%2d: %s", players, name.c_str());
        const int index = plat::ListBoxAddString(dialog, kSettingsMapList, entry);
        // The count is kept with the entry so that OnMapSelected need not open the file again. The
        // returned index is used because a list marked sorted need not put the new entry last.
        plat::ListBoxSetItemData(dialog, kSettingsMapList, index, std::uintptr_t(players));
      }
    }
    state->listed = wanted;
    state->activeName = jetDuel ? state->jetDuelName : working.mapName;
  }
  // 2. The entry of the active name, else the first.
  int selected = 0;
  const int count = plat::ListBoxCount(dialog, kSettingsMapList);
  for (int i = 0; i < count; ++i)
    if (SameNameIgnoringCase(MapListEntryName(plat::ListBoxText(dialog, kSettingsMapList, i)), state->activeName)) {
      selected = i;
      break;
    }
  plat::ListBoxSetSelection(dialog, kSettingsMapList, count > 0 ? selected : -1);
  // 3.
  OnMapSelected(dialog);
  // 4.-5. The game type's radio button and the controls it uses.
  plat::DialogCheckButton(dialog, GameTypeToControl(working.gameType), true);
  // Disabling does not take the controls out of the result: ReadSettingsDialog reads the team
  // count, the assignment box and the flags for every game type.
  const bool team = working.gameType == kGameTeam;
  plat::DialogEnableControl(dialog, kSettingsAutoAssign, team);
  plat::DialogEnableControl(dialog, kSettingsTeams, team);
  plat::DialogEnableControl(dialog, kSettingsTeamsLabel, team);
  plat::DialogEnableControl(dialog, kSettingsFlags, !jetDuel);
}

void OnGameTypeClicked(plat::Dialog* dialog, int id) {
  SettingsDialogState* state = StateOf(dialog);
  if (!state || !state->window) return;
  // Only the working copy changes, so Cancel can drop it. FillMapList then brings the list, the
  // preview and the enabled controls into line.
  state->window->working().gameType = std::uint8_t(ControlToGameType(id));
  FillMapList(dialog);
}

void OnMapSelected(plat::Dialog* dialog) {
  SettingsDialogState* state = StateOf(dialog);
  if (!state || !state->window) return;
  OfferWindow& window = *state->window;
  // 1. The selected entry's name becomes the active name.
  const int selected = plat::ListBoxSelection(dialog, kSettingsMapList);
  if (selected >= 0) {
    const std::string name = MapListEntryName(plat::ListBoxText(dialog, kSettingsMapList, selected));
    if (!name.empty()) SetName(state->activeName, name);
  }
  // 2.
  const int players = int(plat::ListBoxItemData(dialog, kSettingsMapList, selected));
  // 3. Its preview.
  window.RenderMapPreview(state->activeName);
  plat::DialogSetPicture(dialog, kSettingsPreview, window.preview().empty() ? nullptr : window.preview().data(),
                         window.backgroundWidth(), window.backgroundHeight());
  // 4. The flags to win kept, below the players.
  const int flagsSelected = plat::ListBoxSelection(dialog, kSettingsFlags);
  // The selection is read before the list is cleared below. Position i stands for i + 1 flags;
  // with nothing selected the working offer's number is used.
  int kept = flagsSelected >= 0 ? flagsSelected + 1 : int(window.working().flagsToWin);
  // Capped at one below the player count. With 7 flags chosen, a map for 4 players gives 3, and
  // going back to one for 8 keeps 3, because only the selection is remembered.
  if (kept >= players) kept = players - 1;
  // 5.
  plat::ListBoxClear(dialog, kSettingsFlags);
  char text[16];
  for (int flags = 1; flags < players; ++flags) {
    std::snprintf(text, sizeof text, "%d", flags);
    plat::ListBoxAddString(dialog, kSettingsFlags, text);
  }
  // The lower bound of 1 keeps the position from going negative when the map's count is 0 or 1.
  plat::ListBoxSetSelection(dialog, kSettingsFlags, std::max(kept, 1) - 1);
}

// Runs as the dialog is destroyed, after OK and Cancel alike; RunSettingsDialog decides whether
// the result is used. The game type is already up to date, as is the name of a ".map" file. The
// offer has a single map name, so in a JetDuel game the separate slot is copied into it at the
// end.
void ReadSettingsDialog(plat::Dialog* dialog) {
  SettingsDialogState* state = StateOf(dialog);
  if (!state || !state->window) return;
  OfferSettings& working = state->window->working();
  const int flags = plat::ListBoxSelection(dialog, kSettingsFlags);
  const int teams = plat::ListBoxSelection(dialog, kSettingsTeams);
  const int join = plat::ListBoxSelection(dialog, kSettingsJoinTime);
  // 1.-4.
  working.flagsToWin = std::uint8_t(flags >= 0 ? flags + 1 : 1);
  // Just the fields edited here are cleared; other option bits go through unchanged.
  std::uint32_t options = working.options & ~(kOptionTeamMask | kOptionJoinMask | kOptionAutoAssign);
  options |= std::uint32_t(teams >= 0 ? teams + 2 : 2);
  // Teams at position 1 and join time at position 2 give a team field of 3 and a join field of 2.
  // Without selections the fields become 2 and 1.
  options |= std::uint32_t(join >= 0 ? join : 1) << kOptionJoinShift;
  if (plat::DialogButtonChecked(dialog, kSettingsAutoAssign)) options |= kOptionAutoAssign;
  working.options = options;
  // 5.
  if (state->activeName == state->jetDuelName) SetName(working.mapName, state->jetDuelName);
}

std::intptr_t SettingsDlgProc(plat::Dialog* dialog, std::uint32_t message, plat::WParam wParam, plat::LParam lParam) {
  switch (message) {
    case plat::kMsgInitDialog:
      InitSettingsDialog(dialog, lParam);
      return 0;
    case plat::kMsgDestroy:
      ReadSettingsDialog(dialog);
      return 0;
    case plat::kMsgCommand: {
      const int id = int(wParam & 0xFFFF);
      const auto notification = std::uint32_t((wParam >> 16) & 0xFFFF);
      // The radio buttons have consecutive numbers, 1002 to 1004, which makes a range test enough;
      // renumbering them has to keep that.
      if (id >= kSettingsJetDuel && id <= kSettingsTeam) {
        OnGameTypeClicked(dialog, id);
        return 0;
      }
      if (id == kSettingsMapList && notification == plat::kListBoxSelectionChanged) {
        OnMapSelected(dialog);
        return 1;
      }
      // Relies on kMsgDestroy coming before DialogRun returns, since only ReadSettingsDialog
      // brings the flags and teams into the working copy.
      if (id == plat::kDialogOk) plat::DialogEnd(dialog, 1);
      if (id == plat::kDialogCancel) plat::DialogEnd(dialog, 0);
      return 0;
    }
    default:
      return 0;
  }
}

int RunSettingsDialog(OfferWindow& window) {
  SettingsDialogState state;
  state.window = &window;
  // Modal over the offer window: owned by the lobby's window (the offer window's
  // top-level one), which has the keyboard back afterwards; no team is picked below it
  // meanwhile.
  plat::DialogTemplate dialog = SettingsDialogTemplate();
  dialog.owner = window.parent();
  window.SetSettingsOpen(true);
  const std::intptr_t answer = plat::DialogRun(dialog, SettingsDlgProc, plat::LParam(&state));
  window.SetSettingsOpen(false);
  if (answer == 1) {
    window.SetOffer(window.working());
    return 0;
  }
  // Cancelled (or no dialog): the offer's own preview again.
  window.ForgetPreview();
  // OnMapSelected rendered the chosen maps into the window's own preview, so the offer's map has
  // to be put back.
  window.RenderMapPreview(window.offer().mapName);
  return 2;
}

}  // namespace lobby
