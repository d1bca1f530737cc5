// The game settings dialog: the hosting player edits the offer's map, game type,
// flags to win, team count and team assignment, with a preview of the chosen map. It
// works on the offer window's working copy of the offer and hands it over on OK only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "lobbylink/offer_settings.h"
#include "platform/display/dialog.h"

namespace lobby {

class OfferWindow;

// The controls of the dialog (resource 102).
inline constexpr int kSettingsPreview = 1000;
inline constexpr int kSettingsMapList = 1001;
inline constexpr int kSettingsJetDuel = 1002;
inline constexpr int kSettingsRogue = 1003;
inline constexpr int kSettingsTeam = 1004;
inline constexpr int kSettingsFlags = 1005;
inline constexpr int kSettingsTeams = 1006;
inline constexpr int kSettingsJoinTime = 1007;
inline constexpr int kSettingsGameTypeBox = 1008;
inline constexpr int kSettingsAutoAssign = 1009;
inline constexpr int kSettingsTeamsLabel = 1010;

// Every ".maj" file (the jet duel's maps) allows this many players.
inline constexpr int kJetDuelPlayers = 16;
// Where a ".map" file keeps the number of players it allows.
inline constexpr std::size_t kMapPlayerCountOffset = 134;

enum class MapListKind { kNone, kMapFiles, kJetDuelFiles };

// What the dialog holds while it runs (its user data): the offer window, the JetDuel
// name slot beside the working offer's map name, which of the two the list shows,
// and which files it lists.
struct SettingsDialogState {
  OfferWindow* window = nullptr;
  char jetDuelName[kMapNameSize] = {};
  char* activeName = nullptr;
  MapListKind listed = MapListKind::kNone;
};

// Resource 102: "TarvexII Game Settings", 287 x 106 dialog units.
plat::DialogTemplate SettingsDialogTemplate();

// 0 -> 1003, 1 -> 1004, 2 -> 1002, any other -> 1010; and back: 1002 -> 2, 1003 -> 0,
// 1004 -> 1, any other -> 3.
int GameTypeToControl(int gameType);
int ControlToGameType(int id);

// The players a map allows from the first bytes of its file: the byte at offset 134,
// 0 when there are fewer bytes.
int MapPlayerCount(const std::uint8_t* head, std::size_t size);
// The same for a ".map" file: 0 when it cannot be opened or read that far.
int MapFilePlayerCount(const std::string& path);

// The map's base name of a list entry ("%2d: %s"): the text after ": ", empty when
// there is none.
std::string MapListEntryName(const std::string& entry);

std::intptr_t SettingsDlgProc(plat::Dialog* dialog, std::uint32_t message, plat::WParam wParam,
                              plat::LParam lParam);
// `state` is the SettingsDialogState (with its window) the dialog runs with.
void InitSettingsDialog(plat::Dialog* dialog, plat::LParam state);
void FillMapList(plat::Dialog* dialog);
void OnGameTypeClicked(plat::Dialog* dialog, int id);
void OnMapSelected(plat::Dialog* dialog);
void ReadSettingsDialog(plat::Dialog* dialog);

// The modal dialog over the offer window's offer: 0 OK (the working offer becomes the
// offer), 2 cancelled (the offer stays; its preview is rendered again).
int RunSettingsDialog(OfferWindow& window);

}  // namespace lobby
