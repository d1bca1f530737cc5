// The game's console commands. Each handler splits its argument text, checks the
// state it needs (a game, a local player, the computer player, a network game),
// calls the part of the game that owns the effect and reports in the console. Help
// texts are the database's "help" entries, shown by executing "help <topic>".
#include "game/app/game_commands.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "common/ascii.h"
#include "common/registry.h"
#include "common/terrain.h"
#include "game/app/app.h"
#include "game/core/console/console_commands.h"
#include "game/core/console/console_number.h"
#include "game/core/console/console_output.h"
#include "game/core/data/data_files.h"
#include "game/core/data/db_schema.h"
#include "game/core/data/file_service.h"
#include "game/core/screen/frame_meter.h"
#include "game/core/input/key_bindings.h"
#include "game/core/sound/music.h"
#include "game/core/screen/screen_binding.h"
#include "game/core/sound/sound_manager.h"
#include "game/frontend/ui_data.h"
#include "game/net/connection/net_connection.h"
#include "game/players/session/session.h"
#include "game/world/objects.h"
#include "interface/map_data.h"
#include "platform/system/files.h"
#include "platform/net/host_address.h"
#include "platform/system/system.h"

// Turns lines typed or bound in the console into changes of the running game, its players, the
// network and the settings. RegisterGameCommands hands the table at the end to the console, which
// then calls a handler with the command's name and argument text; handlers serving several names
// tell them apart by that name. The handlers work on shared globals such as g_currentGame,
// g_computerPlayer and g_worldSettings. They return kResultOk even when they refuse, so a refusal
// shows only in the console text, or not at all.
std::int32_t g_screenshotCounter = 1;
// One entry for each local player slot, in real frame time: the moment from which letting go of
// the self-destruct key counts. KillSelfCommand writes it on the press, reads it on the release
// and does not clear it afterwards.
std::uint32_t g_selfDestructTimes[4] = {};
// Set by FubarCommand and cleared nowhere in these commands. While it is set GodCommand refuses to
// work, so whoever ends the special jeep has to put it back to 0.
std::uint8_t g_fubarJeep = 0;
std::uint8_t g_easterBits = 0;

// MapCommand launches through this pointer and calls it without a null test, so a replacement must
// be a real function that answers kResultOk when the game has started.
MapLaunchFn g_mapCommandLaunch = GameSessionLaunch;

namespace {

constexpr int kPlayers = 4;       // local player numbers 1..4
constexpr int kMaxColour = 19;    // player colours 0..19
constexpr int kColourNone = 255;  // no colour asked for
// PlayerCommand stores a typed team as 0..3, so 16 cannot be mistaken for one. The colour marker
// 255 lies outside 0..19 for the same reason.
constexpr int kTeamNone = 16;     // no team asked for

// Vehicle kinds (object types) and the self-destruct request.
constexpr int kSelfDestruct = 12;
constexpr int kKindJeep = 17;

// The map header: the parameter block and its level byte, and the player count.
constexpr std::size_t kMapParams = 0x34;
// Counted from the start of the parameter block, so the level is byte 0x34 + 15 = 67 of the
// header. The player count below is counted from the start of the header itself.
constexpr std::size_t kMapParamLevel = 15;
constexpr std::size_t kMapPlayerCount = 134;

// The frame clock: the real time at the start of the frame.
std::uint32_t FrameClock() { return g_worldSettings.frameRealTimeMs; }
// The game clock.
std::uint32_t GameTime() { return g_worldSettings.gameTimeMs; }

bool NetworkGame() { return g_netConnection.isConnected != 0; }
bool LobbyLaunch() { return g_netConnection.lobbyConnected != 0; }
bool HostHere() { return g_netConnection.isHost != 0; }

// A null word matches nothing, so callers need no test of their own.
bool Is(const char* word, const char* what) { return word && EqualsIgnoringCase(word, what); }

// Runs the "help" command as if it had been typed. The handlers here return straight after calling
// it, so none of them reads its split words again once another command line has run.
void Help(const char* topic) {
  char line[64];
  std::snprintf(line, sizeof line, "help %s", topic);
  ExecuteCommandLine(line);
}

// Counts, times and sizes are whole words read by ConsoleInt and ConsoleReal: a word
// that is not a number the command can mean is refused with its usage or help line.
constexpr int kIntMax = 0x7FFFFFFF;

// A player number 1..4 as a slot 0..3, or -1.
int PlayerSlotOf(const char* word) {
  const std::optional<int> n = ConsoleInt(word, 1, kPlayers);
  return n ? *n - 1 : -1;
}

// "on" 1, "off" 0, anything else -1.
int OnOff(const char* word) {
  if (Is(word, "on")) return 1;
  if (Is(word, "off")) return 0;
  return -1;
}

const char* OnOffText(bool on) { return on ? "on" : "off"; }
const char* OnOffUpper(bool on) { return on ? "ON" : "OFF"; }

void PlayerNumberError() { ConsolePrintf("ERROR: Player number must be between 1 and %d", kPlayers); }

// ---------------------------------------------------------------------------
// Starting and leaving a game

// A count of a "map" option (-f, -m, -t): a byte; another word shows "help map".
bool MapCount(const char* word, int* out) {
  const std::optional<int> n = ConsoleInt(word, 0, 255);
  // The help is on the console by now and *out keeps its old value, so MapCommand only has to stop
  // and prints nothing more.
  if (!n) {
    Help("map");
    return false;
  }
  *out = *n;
  return true;
}

// The answer to "map" without a map name. An empty or absent folder prints nothing, not even the
// heading.
void ListMaps() {
  // The pattern "Data\Maps\*.map" in the working folder.
  std::vector<std::string> files = plat::ListFolder("Data\\Maps", "*.map");
  if (files.empty()) return;
  ConsolePrintf("Available maps:");
  for (std::string& f : files) {
    // The length test comes first because size() - 4 would wrap for a shorter name. "Island.MAP"
    // has 10 characters, its last four match whatever their case, and "Island" is left.
    if (f.size() >= 4 && EqualsIgnoringCase(std::string_view(f).substr(f.size() - 4), ".map")) f.resize(f.size() - 4);
    ConsolePrintf("%s", f.c_str());
  }
}

void ShowCurrentMap() {
  if (!g_currentGame) {
    ConsolePrintf("No map loaded");
    return;
  }
  int level = 0;
  const MapData* map = TerrainBoundMap();
  // The byte is read as signed, so 0xFF would show as -1. With no map bound, or one without a
  // header, the level stays 0.
  if (map && map->header) level = std::int8_t(map->header[kMapParams + kMapParamLevel]);
  // The name is a fixed-size field that may be filled to its last byte without a terminator; the
  // precision keeps the print inside the field.
  ConsolePrintf("Current map: %.*s", int(sizeof g_currentGame->info.mapName), g_currentGame->info.mapName);
  ConsolePrintf("Max Players: %d", g_currentGame->info.playerCount);
  ConsolePrintf("Map Level:   %d", level);
}

// Reads the whole line before it touches the game, so a refused word leaves the players and the
// running game as they were. Words may come in any order: "map Island -t2 -sW -f3" gives the name
// "Island", teams 2, season 'W' and flagsToWin 3. "?" and "!" act as soon as they are reached, and
// words after them are not looked at.
Result MapCommand(const char*, const char* args, std::uintptr_t, ConsoleCommand*) {
  char* argv[7];
  const int argc = SplitArguments(args, argv, 6);
  // A count above the limit given to SplitArguments means the line held too many words. Dropping
  // the surplus silently could start a game with options other than those typed.
  if (argc > 6) {
    Help("map");
    return kResultOk;
  }
  std::string name;
  bool haveName = false;
  int teams = 0, gameKind = 0, flagsToWin = 0, optionByte = 0;
  // Handed to the launch unchanged when no usable -s option was given, so the launch function has
  // to accept 'z' beside 'D', 'W' and 'S'.
  char season = 'z';
  std::uint32_t bits = 0;
  for (int i = 0; i < argc; ++i) {
    const char* a = argv[i];
    if (std::strcmp(a, "?") == 0) {
      Help("map");
      return kResultOk;
    }
    if (std::strcmp(a, "!") == 0) {
      ShowCurrentMap();
      return kResultOk;
    }
    if (a[0] != '-') {
      if (haveName) {
        Help("map");
        return kResultOk;
      }
      name = a;
      haveName = true;
      continue;
    }
    // For a lone "-" this points past the terminator, but a[1] is then 0 and the default case
    // returns before rest is read.
    const char* rest = a + 2;
    switch (AsciiLower(a[1])) {
      case '1':
        if (!LobbyLaunch()) gameKind = 1;
        break;
      case 'a':
        bits |= kLaunchAutoTeams;
        break;
      case 'd':
        // Only the full word "-duel" picks kind 4, and it does so in a lobby launch too. Any other
        // word starting with -d acts like -1: kind 1, and ignored in a lobby launch. The last of
        // these options on the line wins.
        if (EqualsIgnoringCase(a, "-duel"))
          gameKind = 4;
        else if (!LobbyLaunch())
          gameKind = 1;
        break;
      case 'f':
        if (!MapCount(rest, &flagsToWin)) return kResultOk;
        break;
      case 'l':
        if (LobbyLaunch()) bits |= kLaunchLobbyGame;
        break;
      case 'm':
        if (!MapCount(rest, &optionByte)) return kResultOk;
        break;
      case 's': {
        // A bare "-s" gives the terminator here and matches no season. Like any other letter it is
        // passed over without a message, and the season keeps its value.
        const char s = AsciiUpper(rest[0]);
        if (s == 'D' || s == 'W' || s == 'S') season = s;
        break;
      }
      case 't':
        if (!MapCount(rest, &teams)) return kResultOk;
        break;
      default:
        Help("map");
        return kResultOk;
    }
  }
  if (!haveName) {
    ListMaps();
    return kResultOk;
  }
  if (LobbyLaunch() && !HostHere()) {
    ConsolePrintf("Only the host can start a game");
    return kResultOk;
  }
  // The checks all stand above this line because the removal is not undone when the launch fails.
  RemoveLocalPlayers();
  if (g_mapCommandLaunch(name.c_str(), teams, season, gameKind, flagsToWin, optionByte, bits) == kResultOk)
    ConsolePrintf("Game started.");
  else
    ConsolePrintf("Can't start game.");
  return kResultOk;
}

Result LeaveCommand(const char*, const char*, std::uintptr_t, ConsoleCommand*) {
  if (!g_currentGame) return kResultOk;
  ConsolePrintf("Leaving the Game...");
  GameSessionDelete();
  return kResultOk;
}

Result MapInfoCommand(const char*, const char*, std::uintptr_t, ConsoleCommand*) {
  // Walks the bound terrain cell by cell and counts the surface kinds, then loads the map file a
  // second time for one header byte. Without a usable map it prints nothing.
  const MapData* map = TerrainBoundMap();
  if (!map || map->width <= 0 || map->height <= 0) return kResultOk;
  // Surface kinds 0 road, 1 grass, 2 sand, 3 shallow water, 4 deep water, 5 rock,
  // 6 dirt, 8 other; 7 and kinds above 8 are not counted.
  int counts[9] = {};
  const float s = map->cellSize;
  for (int z = 0; z < map->height; ++z)
    for (int x = 0; x < map->width; ++x) {
      // The half steps sample the middle of a cell, away from the borders where two kinds meet.
      // With a cell size of 4, cell x = 2, z = 0 is sampled at (10, 2).
      const int kind = TerrainSurfaceKind(map, (float(x) + 0.5f) * s, (float(z) + 0.5f) * s);
      if (kind <= 8 && kind != 7) ++counts[kind];
    }
  int total = 0;
  // Adds up only the kinds that were counted, so the total falls short of width times height when
  // the map holds kind 7 or kinds above 8.
  for (int k = 0; k <= 8; ++k) total += counts[k];
  ConsolePrintf("Map tile analysis");
  ConsolePrintf("Grass........... %d", counts[1]);
  ConsolePrintf("Rock............ %d", counts[5]);
  ConsolePrintf("Sand............ %d", counts[2]);
  ConsolePrintf("Dirt............ %d", counts[6]);
  ConsolePrintf("Road............ %d", counts[0]);
  ConsolePrintf("Shallow Water... %d", counts[3]);
  ConsolePrintf("Deep Water...... %d", counts[4]);
  ConsolePrintf("Other........... %d", counts[8]);
  ConsolePrintf("Total Tiles..... %d", total);
  if (g_currentGame) {
    // One byte longer than the field and cleared first, so the copy is terminated even when the
    // name fills the whole field.
    char mapName[sizeof g_currentGame->info.mapName + 1] = {};
    std::memcpy(mapName, g_currentGame->info.mapName, sizeof g_currentGame->info.mapName);
    std::uint8_t* block = LoadMapFile(mapName, 'p');
    if (block) {
      // Byte 134 exists only in a header of at least 135 bytes; a shorter one gets no "Bunkers"
      // line. The block is given back with FreeMapFile in either case.
      if (MapHeaderSize(block) > kMapPlayerCount) ConsolePrintf("Bunkers: %d", std::int8_t(block[kMapPlayerCount]));
      FreeMapFile(block);
    }
  }
  return kResultOk;
}

// ---------------------------------------------------------------------------
// Players and vehicles

Result PlayerCommand(const char*, const char* args, std::uintptr_t, ConsoleCommand*) {
  // Reads options and plain words in one pass and changes players only after the whole line was
  // accepted. Options do not count as words and may stand anywhere: "player -c5 2 on" gives colour
  // 5, slot 1 and on = 1.
  char* argv[9];
  const int argc = SplitArguments(args, argv, 8);
  if (argc > 8) {
    Help("Player");
    return kResultOk;
  }
  int colour = kColourNone, team = kTeamNone;
  int on = -1;  // -1 toggles
  int first = -1, last = -1;
  int words = 0;
  for (int i = 0; i < argc; ++i) {
    const char* a = argv[i];
    if (a[0] == '-') {
      const char option = AsciiLower(a[1]);
      if (option == 'c') {
        if (const std::optional<int> n = ConsoleInt(a + 2, 0, kMaxColour))
          colour = *n;
        else
          ConsolePrintf("ERROR: Player Color must be between 0 and %d", kMaxColour);
      } else if (option == 't') {
        // Teams are typed from 1 and kept from 0, so "-t3" gives 2. A number out of range is
        // reported but does not end the command, unlike an unknown option; the player is then made
        // with the team left as it was, and colours work the same way.
        if (const std::optional<int> n = ConsoleInt(a + 2, 1, kPlayers))
          team = *n - 1;
        else
          ConsolePrintf("ERROR: Team number must be between 1 and %d", kPlayers);
      } else {
        ConsolePrintf("ERROR: Unknown color entry.");
        Help("Player");
        return kResultOk;
      }
      continue;
    }
    if (words == 0) {
      if (Is(a, "all")) {
        first = 0;
        last = kPlayers - 1;
      } else {
        first = last = PlayerSlotOf(a);
        if (first < 0) {
          PlayerNumberError();
          return kResultOk;
        }
      }
    } else if (words == 1) {
      on = OnOff(a);
      if (on < 0) {
        ConsolePrintf("ERROR: Unknown argument, \"%s\"", a);
        return kResultOk;
      }
    } else {
      ConsolePrintf("ERROR: Unkown argument, \"%s\"", a);
      return kResultOk;
    }
    ++words;
  }
  // Reached when the line held only options or nothing: slot numbers start at 0, so -1 still means
  // that no player was named.
  if (first < 0) {
    ConsolePrintf("ERROR: Must supply a Player number");
    ConsolePrintf("       between 1 and %d", kPlayers);
    return kResultOk;
  }
  // Each slot is decided by itself. A taken slot is emptied unless "on" was asked for, and a free
  // slot is filled unless "off" was. With no on/off word, "player all" therefore swaps the two:
  // with only player 1 present, player 1 goes and 2 to 4 are started.
  for (int slot = first; slot <= last; ++slot) {
    if (LocalPlayer* p = LocalPlayerSlot(slot)) {
      if (on != 1) {
        delete p;  // frees its slot
        ConsolePrintf("Player %d off.", slot + 1);
      }
      continue;
    }
    if (on == 0) continue;
    LocalPlayer* p = LocalPlayerCreate(slot, colour, team);
    if (p) p->JoinGame();
    // A state of 9 or more after JoinGame counts as a failed join. The object has to be deleted
    // then, or it would go on holding the slot; deleting a null pointer does nothing.
    if (!p || p->state >= 9) {
      delete p;
      ConsolePrintf("CAN'T START:  player %d.", slot + 1);
    } else {
      ConsolePrintf("Player %d on.", slot + 1);
    }
  }
  return kResultOk;
}

Result VehicleCommand(const char*, const char* args, std::uintptr_t, ConsoleCommand*) {
  char* argv[2];
  if (SplitArguments(args, argv, 2) < 2) {
    Help("start_vehicle");
    return kResultOk;
  }
  const int slot = PlayerSlotOf(argv[0]);
  if (slot < 0) {
    PlayerNumberError();
    return kResultOk;
  }
  LocalPlayer* p = LocalPlayerSlot(slot);
  // A missing game, player or participant ends the command without a message, since the command
  // may be bound to a key.
  if (!g_currentGame || !p || !p->participant) return kResultOk;
  static const struct {
    const char* word;
    int kind;
  } kKinds[] = {{"heli", 13}, {"jet", 14}, {"ptboat", 15}, {"tank", 16}, {"jeep", 17}, {"asv", 18}};
  // A word that is not in the list matches no entry, so the vehicle choice stays as it is and
  // nothing is printed.
  for (const auto& k : kKinds)
    if (Is(argv[1], k.word)) p->LocalPlayerChooseVehicle(k.kind);
  return kResultOk;
}

// Serves the press and the release of one key, so that a vehicle is destroyed only after the key
// was held long enough. "+killself 2" at frame time 5000 stores 5000 + 1000 = 6000 for slot 1; a
// release at 5600 does nothing, and one at 6200 requests the self-destruct.
Result KillSelfCommand(const char* name, const char* args, std::uintptr_t, ConsoleCommand*) {
  char* argv[2];
  const int argc = SplitArguments(args, argv, 2);
  if (argc == 0) {
    Help("killself");
    return kResultOk;
  }
  const int slot = PlayerSlotOf(argv[0]);
  if (slot < 0) {
    ConsolePrintf("%s Error: <player number> must be\n   from 1 to %d", name, kPlayers);
    return kResultOk;
  }
  Participant* participant = LocalPlayerParticipant(slot);
  if (!g_currentGame || !participant) return kResultOk;
  if (name[0] == '+') {
    // A delay in milliseconds; a negative one or a word that is not a number shows the help.
    const std::optional<int> delay = argc > 1 ? ConsoleInt(argv[1], 0, kIntMax) : std::optional<int>(1000);
    if (!delay) {
      Help("killself");
      return kResultOk;
    }
    // Uses the real frame clock and not the game clock, so the time the key must be held does not
    // change with the game speed.
    g_selfDestructTimes[slot] = FrameClock() + std::uint32_t(*delay);
  } else if (g_selfDestructTimes[slot] < FrameClock()) {
    // Also without an earlier press: the time is then 0 and the vehicle goes at once.
    g_currentGame->GameSessionRequestVehicle(participant, kSelfDestruct);
  }
  return kResultOk;
}

// Scans the text by hand instead of splitting it. The first digit is the player and an optional
// second one the weapon, with or without blanks between them: "1 3" and "13" both mean slot 0 and
// weapon 2. Without a weapon digit -1 is passed on. Bad text is ignored silently.
Result FireCommand(const char* name, const char* args, std::uintptr_t, ConsoleCommand*) {
  const char* p = args;
  while (*p == ' ' || *p == '\t') ++p;
  if (*p < '1' || *p > '4') return kResultOk;
  LocalPlayer* player = LocalPlayerSlot(*p - '1');
  if (!player) return kResultOk;
  ++p;
  while (*p == ' ' || *p == '\t') ++p;
  const int weapon = (*p >= '1' && *p <= '4') ? *p - '1' : -1;
  // The sign in the command's name tells press from release, so both table entries can share this
  // handler.
  player->LocalPlayerSetFire(name[0] == '+' ? 1 : 0, weapon);
  return kResultOk;
}

// Camera words: "sky" 1, "chase" 2, "inside" 3; 0 for another word.
int CameraModeOf(const char* word) {
  if (Is(word, "sky")) return 1;
  if (Is(word, "chase")) return 2;
  if (Is(word, "inside")) return 3;
  return 0;
}

Result CameraCommand(const char*, const char* args, std::uintptr_t, ConsoleCommand*) {
  char* argv[2];
  const int argc = SplitArguments(args, argv, 2);
  if (argc == 0) {
    Help("camera");
    return kResultOk;
  }
  // A camera word in first place means player 1, so "camera chase" equals "camera 1 chase".
  if (const int mode = CameraModeOf(argv[0])) {
    if (LocalPlayer* p = LocalPlayerSlot(0)) p->LocalPlayerSetCameraMode(mode);
    return kResultOk;
  }
  // The wide range separates two mistakes: "camera 7" is a number and gets the player number error
  // below, while "camera foo" is none and gets the help.
  const std::optional<int> read = ConsoleInt(argv[0], -kIntMax, kIntMax);
  const int number = read.value_or(0);
  if (!read) {
    Help("camera");
    return kResultOk;
  }
  if (number < 1 || number > kPlayers) {
    PlayerNumberError();
    return kResultOk;
  }
  int mode = 0;
  if (argc > 1) {
    mode = CameraModeOf(argv[1]);
    if (mode == 0) {
      Help("camera");
      return kResultOk;
    }
  }
  LocalPlayer* p = LocalPlayerSlot(number - 1);
  if (!p) return kResultOk;
  // Without a camera word the view steps from 1 to 2 to 3 and back to 1; any other current mode
  // also goes to 1.
  if (mode == 0) mode = p->cameraMode == 1 ? 2 : p->cameraMode == 2 ? 3 : 1;
  p->LocalPlayerSetCameraMode(mode);
  return kResultOk;
}

// The per-player switches: a player number or "all" and an optional "on" / "off".
// False (after showing the help topic) for bad arguments.
bool PerPlayerArguments(const char* args, const char* topic, int* first, int* last, int* on) {
  // Shared by the HUD, jet, helicopter and turret commands. "2 off" gives first = last = 1 and on
  // = 0, "all" gives 0..3, and a missing second word gives on = -1, which the callers take as a
  // toggle. After a false answer the outputs may be only partly set, so a caller must return at
  // once.
  char* argv[3];
  const int argc = SplitArguments(args, argv, 2);
  if (argc < 1 || argc > 2) {
    Help(topic);
    return false;
  }
  if (Is(argv[0], "all")) {
    *first = 0;
    *last = kPlayers - 1;
  } else {
    *first = *last = PlayerSlotOf(argv[0]);
    if (*first < 0) {
      Help(topic);
      return false;
    }
  }
  *on = -1;
  if (argc == 2) {
    *on = OnOff(argv[1]);
    if (*on < 0) {
      Help(topic);
      return false;
    }
  }
  return true;
}

// The local player of a slot unless it is the computer player.
LocalPlayer* HumanLocalPlayer(int slot) {
  LocalPlayer* p = LocalPlayerSlot(slot);
  // Keeps "all" from changing the computer player's settings when it sits in one of the four
  // slots.
  if (!p || p == g_computerPlayer) return nullptr;
  return p;
}

Result HudCommand(const char*, const char* args, std::uintptr_t, ConsoleCommand*) {
  int first, last, on;
  if (!PerPlayerArguments(args, "HUD", &first, &last, &on)) return kResultOk;
  for (int slot = first; slot <= last; ++slot) {
    LocalPlayer* p = HumanLocalPlayer(slot);
    if (!p) continue;
    // The toggle looks at each player's own value, so "hud all" turns a shown HUD off and a hidden
    // one on instead of making them equal.
    p->hudShown = std::uint8_t(on < 0 ? (p->hudShown ? 0 : 1) : on);
    ConsolePrintf("HUD %d %s", slot + 1, OnOffText(p->hudShown != 0));
  }
  return kResultOk;
}

// The participant of a slot's human local player, or null.
Participant* HumanParticipant(int slot) {
  LocalPlayer* p = HumanLocalPlayer(slot);
  return p ? p->participant : nullptr;
}

Result JetModeCommand(const char*, const char* args, std::uintptr_t, ConsoleCommand*) {
  int first, last, on;
  if (!PerPlayerArguments(args, "jetmode", &first, &last, &on)) return kResultOk;
  for (int slot = first; slot <= last; ++slot) {
    Participant* part = HumanParticipant(slot);
    if (!part) continue;
    // The field holds the opposite of the word: "on" means the pro mode and stores 0, "off" stores
    // 1. The message is built from the stored field, so it reports the new state.
    part->jetEasy = std::uint8_t(on < 0 ? (part->jetEasy == 0 ? 1 : 0) : (on ? 0 : 1));
    ConsolePrintf("Jetmode %d %s", slot + 1, part->jetEasy == 0 ? "on (pro)" : "off (easy)");
  }
  return kResultOk;
}

Result HeliModeCommand(const char*, const char* args, std::uintptr_t, ConsoleCommand*) {
  int first, last, on;
  if (!PerPlayerArguments(args, "helimode", &first, &last, &on)) return kResultOk;
  for (int slot = first; slot <= last; ++slot) {
    Participant* part = HumanParticipant(slot);
    if (!part) continue;
    // Only 1 and 3 are ever stored here, 1 for classic and 3 for airplane. A toggle turns 1 into 3
    // and any other value into 1.
    part->heliScheme = std::uint8_t(on < 0 ? (part->heliScheme == 1 ? 3 : 1) : (on ? 3 : 1));
    ConsolePrintf("helimode %d %s", slot + 1, part->heliScheme == 3 ? "on (airplane)" : "off (classic)");
  }
  return kResultOk;
}

Result CenterTurretCommand(const char*, const char* args, std::uintptr_t, ConsoleCommand*) {
  int first, last, on;
  if (!PerPlayerArguments(args, "centerturret", &first, &last, &on)) return kResultOk;
  for (int slot = first; slot <= last; ++slot) {
    Participant* part = HumanParticipant(slot);
    if (!part) continue;
    // Inverted like the jet mode: gunMode 0 means the turret centres, so "on" stores 0 and the
    // message tests for 0.
    part->gunMode = std::uint8_t(on < 0 ? (part->gunMode == 1 ? 0 : 1) : (on ? 0 : 1));
    ConsolePrintf("Centerturret %d %s", slot + 1, OnOffText(part->gunMode == 0));
  }
  return kResultOk;
}

Result ViewCommand(const char*, const char* args, std::uintptr_t, ConsoleCommand*) {
  char* argv[1];
  if (SplitArguments(args, argv, 1) == 0) {
    SetViewLayout(g_viewLayout == 0 ? 1 : 0);
    return kResultOk;
  }
  // Only the first letter counts, so "h" and "horizontal" are the same. Without a word the two
  // layouts are swapped.
  const char c = AsciiLower(argv[0][0]);
  if (c == 'h')
    SetViewLayout(0);
  else if (c == 'v')
    SetViewLayout(1);
  else
    Help("view");
  return kResultOk;
}

Result SizeCommand(const char*, const char* args, std::uintptr_t, ConsoleCommand*) {
  char* argv[1];
  if (SplitArguments(args, argv, 1) == 0) {
    Help("size");
    return kResultOk;
  }
  // The signs are compared before the number is read because a sign alone is no number. With a
  // size of 80 and a step of 10, "size -" asks SetViewSize for 70.
  const int step = g_worldSettings.prefs.window_scale_step;
  if (std::strcmp(argv[0], "+") == 0)
    SetViewSize(g_viewSize + step);
  else if (std::strcmp(argv[0], "-") == 0)
    SetViewSize(g_viewSize - step);
  else if (const std::optional<int> n = ConsoleInt(argv[0], 0, kIntMax))
    SetViewSize(*n);
  else
    Help("size");
  return kResultOk;
}

// ---------------------------------------------------------------------------
// The computer player

Result CpuPlayerCommand(const char*, const char* args, std::uintptr_t, ConsoleCommand*) {
  char* argv[1];
  int on;
  if (SplitArguments(args, argv, 1) == 0) {
    on = g_computerPlayer ? 0 : 1;
  } else {
    on = OnOff(argv[0]);
    if (on < 0) {
      Help("cpuplayer");
      return kResultOk;
    }
  }
  if (on == 0) {
    if (!g_computerPlayer) return kResultOk;
    delete g_computerPlayer;  // frees its slot and clears g_computerPlayer
    ConsolePrintf("Computer player off.");
    // Removing the opponent from a running game whose kind bits are not 0 marks the game as
    // altered. Without a game, or with kind 0, nothing is marked.
    if (g_currentGame && (g_currentGame->info.mode & kGameKindMask) != 0) g_cheatUsed = 1;
    return kResultOk;
  }
  // A computer player can be added only to a running game that is still open to join, not from a
  // network client, and only while its slot is free. One that is already there fails the slot
  // test, so "cpuplayer on" twice reports an error and does not make a second one.
  if (!g_currentGame || (g_currentGame->info.mode & kGameJoinClosed) || (NetworkGame() && !HostHere()) ||
      LocalPlayerSlot(kComputerPlayerSlot)) {
    ConsolePrintf("Can't start computer player");
    return kResultOk;
  }
  ComputerPlayer* cp = ComputerPlayerCreate(kComputerPlayerSlot);
  if (cp) cp->JoinGame();
  // The same limit as state >= 9 in PlayerCommand: the join failed, and the object must go to free
  // the slot.
  if (!cp || cp->state > 8) {
    delete cp;
    ConsolePrintf("Can't start computer player");
    return kResultOk;
  }
  ConsolePrintf("Computer player on");
  return kResultOk;
}

Result CpCamCommand(const char*, const char* args, std::uintptr_t, ConsoleCommand*) {
  ComputerPlayer* cp = g_computerPlayer;
  if (!cp) return kResultOk;
  char* argv[1];
  // "on" shows a hidden view, "off" hides a shown one; no word (or another) toggles.
  const int on = SplitArguments(args, argv, 1) == 0 ? -1 : OnOff(argv[0]);
  if (on < 0 || (on == 1) != (cp->viewShown != 0)) ComputerPlayerToggleView(cp);
  return kResultOk;
}

Result CpCamSizeCommand(const char* name, const char* args, std::uintptr_t, ConsoleCommand*) {
  char* argv[1];
  // The -1 only fills the variable and is not passed on, because a word that was not read leaves
  // valid false.
  double size = -1.0;
  bool valid = false;
  if (SplitArguments(args, argv, 1) > 0) {
    const std::optional<double> read = ConsoleReal(argv[0], 0.0, 1.0);
    valid = read.has_value();
    size = read.value_or(size);
  }
  // Comes before the test for a computer player, so the command without a word explains itself
  // even when none is running and shows the present size when one is.
  if (!valid) {
    ConsolePrintf("usage: %s 0 - 1", name);
    if (g_computerPlayer) ConsolePrintf("Current size = %g", double(g_computerPlayer->viewSize));
    return kResultOk;
  }
  ComputerPlayer* cp = g_computerPlayer;
  if (!cp) {
    ConsolePrintf("No computer player");
    return kResultOk;
  }
  ComputerPlayerSetViewSize(cp, float(size));
  return kResultOk;
}

// Attack modes 1..6 are accepted; the usage text says so (the listing below it
// describes the first four).
constexpr int kMaxAttackMode = 6;
// The usage names the modes the list below explains; 5 and 6 are taken as well.
constexpr int kListedAttackModes = 4;

void CpModeUsage(const char* name) {
  ConsolePrintf("usage: %s 1 - %d", name, kListedAttackModes);
  ConsolePrintf("Current mode = %d", g_worldSettings.cp_ctrl.def_mode);
}

Result CpModeCommand(const char* name, const char* args, std::uintptr_t, ConsoleCommand*) {
  char* argv[1];
  if (SplitArguments(args, argv, 1) == 0) {
    CpModeUsage(name);
    ConsolePrintf("M#  AI switches to attack mode when");
    ConsolePrintf("1:  Never in attack mode");
    ConsolePrintf("2:  Enemy has AI's flag in jeep");
    ConsolePrintf("3:  Enemy is driving jeep to AI's flag");
    ConsolePrintf("4:  AI's flag is exposed");
    return kResultOk;
  }
  const std::optional<int> read = ConsoleInt(argv[0], 1, kMaxAttackMode);
  if (!read) {
    CpModeUsage(name);
    return kResultOk;
  }
  const int mode = *read;
  // Both places are written because CpModeUsage prints the default. Setting only the running
  // player would make the mode shown differ from the one in use, and without a computer player the
  // default is all there is to set.
  if (g_computerPlayer) g_computerPlayer->attackCondition = mode;
  g_worldSettings.cp_ctrl.def_mode = mode;
  return kResultOk;
}

// ---------------------------------------------------------------------------
// Test switches

Result GodCommand(const char*, const char* args, std::uintptr_t, ConsoleCommand*) {
  // God mode and the special jeep exclude each other. FubarCommand holds the other half of the
  // rule, and a change to one side needs the same change to the other.
  if (g_fubarJeep) {
    ConsolePrintf("Cannot set God mode for FUBAR! Jeep.");
    return kResultOk;
  }
  char* argv[2];
  const int argc = SplitArguments(args, argv, 1);
  if (argc > 1) {
    Help("god!");
    return kResultOk;
  }
  if (!g_currentGame) {
    ConsolePrintf("ERROR: No game running.");
    return kResultOk;
  }
  if (NetworkGame()) {
    ConsolePrintf("ERROR: Cannot set god mode during a network game");
    return kResultOk;
  }
  int value = -1;  // -1: the first human participant decides
  if (argc == 1) {
    value = OnOff(argv[0]);
    if (value < 0) {
      Help("god!");
      return kResultOk;
    }
  }
  // The slots are brought to one common value. When toggling, the first human participant settles
  // it and the rest follow: with player 1 on and player 2 off, value becomes 0 and both end up
  // off. Participants that are not human are passed over, so the computer player gains nothing.
  for (int slot = 0; slot < kPlayers; ++slot) {
    Participant* part = LocalPlayerParticipant(slot);
    if (!part || !part->player || !part->player->IsHuman()) continue;
    if (value < 0) value = part->godMode ? 0 : 1;
    part->godMode = std::uint8_t(value);
  }
  if (value < 0) value = 0;  // toggling without a human participant changes nothing
  if (value == 1) g_cheatUsed = 1;
  ConsolePrintf("God mode %s for all players", OnOffText(value == 1));
  return kResultOk;
}

Result FubarCommand(const char*, const char*, std::uintptr_t, ConsoleCommand*) {
  // Network games, a missing game and game kinds above 3 are turned away silently. After that only
  // the player in slot 0 is considered.
  if (NetworkGame() || !g_currentGame || (g_currentGame->info.mode & kGameKindMask) > 3) return kResultOk;
  LocalPlayer* p = LocalPlayerSlot(0);
  if (!p) return kResultOk;
  // The attempt marks the game as altered even though no jeep is given. Outside god mode the jeep
  // is given only to a human player in state 3; in any other state nothing happens and nothing is
  // marked.
  if (p->participant && p->participant->godMode) {
    ConsolePrintf("Cannot start FUBAR! jeep in God mode!");
    g_cheatUsed = 1;
  } else if (p->IsHuman() && p->state == 3) {
    g_fubarJeep = 1;
    p->LocalPlayerChooseVehicle(kKindJeep);
    g_cheatUsed = 1;
  }
  return kResultOk;
}

Result EasterCommand(const char*, const char*, std::uintptr_t, ConsoleCommand*) {
  // This is one switch for the whole program and needs no running game.
  g_easterBits = g_easterBits ? 0 : 1;
  ConsolePrintf("Easter bits are %s", OnOffText(g_easterBits != 0));
  return kResultOk;
}

// One game switch: its command, its label, the switch and the value that marks the
// game as altered.
struct GameSwitch {
  const char* command;
  const char* label;
  // A pointer to a member of GameSession, so one handler can read and write whichever switch the
  // entry names.
  std::uint8_t GameSession::*field;
  // For the unlimited and impervious switches the game is altered by turning them on, for turrets,
  // sams and guns by turning them off, which is why the value is kept for each entry.
  std::uint8_t alteredValue;
};

// The names have to match those that kGameCommands registers with SwitchCommand. A new switch
// needs an entry in both tables; with only the registration the command would do nothing and say
// nothing.
constexpr GameSwitch kGameSwitches[] = {
    {"ammo!", "Unlimited Ammo", &GameSession::unlimitedAmmo, 1},
    {"fuel!", "Unlimited Fuel", &GameSession::unlimitedFuel, 1},
    {"carrier!", "Impervious Carrier", &GameSession::imperviousCarrier, 1},
    {"vehicles!", "Unlimited Vehicles", &GameSession::unlimitedVehicles, 1},
    {"turrets!", "Turrets", &GameSession::turretsOn, 0},
    {"sams!", "Sams", &GameSession::samSitesOn, 0},
    {"guns!", "Machine Guns", &GameSession::machineGunsOn, 0},
};

Result SwitchCommand(const char* name, const char* args, std::uintptr_t, ConsoleCommand*) {
  const GameSwitch* sw = nullptr;
  for (const GameSwitch& s : kGameSwitches)
    if (std::strcmp(name, s.command) == 0) sw = &s;
  if (!sw) return kResultOk;
  if (!g_currentGame) {
    ConsolePrintf("ERROR: No game running.");
    return kResultOk;
  }
  if (NetworkGame()) {
    ConsolePrintf("ERROR: Cannot set %s durring a network game", sw->label);
    return kResultOk;
  }
  // A reference into the running game, so the assignments below change the game directly. It is
  // taken only after the test for a game.
  std::uint8_t& value = g_currentGame->*(sw->field);
  char* argv[1];
  // A word other than "on" or "off" leaves the value alone, and the line printed at the end then
  // simply shows the present state.
  if (SplitArguments(args, argv, 1) == 0)
    value = value == 0 ? 1 : 0;
  else if (Is(argv[0], "on"))
    value = 1;
  else if (Is(argv[0], "off"))
    value = 0;
  // Looks at the resulting value and not at whether it changed: "turrets! off" marks the game even
  // when the turrets were off already, while "turrets! on" does not mark it.
  if (value == sw->alteredValue) g_cheatUsed = 1;
  ConsolePrintf("%s: %s", sw->label, OnOffUpper(value != 0));
  return kResultOk;
}

// ---------------------------------------------------------------------------
// The game's clock

Result PauseCommand(const char*, const char* args, std::uintptr_t, ConsoleCommand*) {
  if (!g_currentGame) {
    ConsolePrintf("Can only pause when game is going");
    return kResultOk;
  }
  // In a network game the pause belongs to the host, and a client is refused before its argument
  // is read.
  if (NetworkGame() && !HostHere()) {
    ConsolePrintf("Only the host may pause the game.");
    return kResultOk;
  }
  char* argv[1];
  if (SplitArguments(args, argv, 1) == 0) {
    // Only the request is noted here; the handler does not stop the clock itself.
    g_pauseRequested = g_pauseRequested ? 0 : 1;
    return kResultOk;
  }
  const int on = OnOff(argv[0]);
  if (on < 0)
    Help("pause");
  else
    g_pauseRequested = std::uint8_t(on);
  return kResultOk;
}

Result GameSpeedCommand(const char* name, const char* args, std::uintptr_t, ConsoleCommand*) {
  char* argv[1];
  if (SplitArguments(args, argv, 1) == 0) {
    ConsolePrintf("usage: %s <num>", name);
    return kResultOk;
  }
  // Refused for the host as well as for clients, unlike the pause.
  if (NetworkGame()) {
    ConsolePrintf("ERROR: Cannot set game speed during a network game");
    return kResultOk;
  }
  // The frame clock multiplies real time by the factor: it must be a finite number.
  const std::optional<double> read = ConsoleReal(argv[0], -1.0e6, 1.0e6);
  if (!read) {
    ConsolePrintf("usage: %s <num>", name);
    return kResultOk;
  }
  const double factor = *read;
  // Negative numbers pass the reading above so that they get this answer instead of the usage
  // line. 0 is accepted and lets no game time pass; with 2 a frame of 16 real milliseconds counts
  // as 32.
  if (factor < 0) {
    ConsolePrintf("SORRY: No traveling back in time!!!");
    return kResultOk;
  }
  g_gameSpeed = float(factor);
  return kResultOk;
}

// The "jointime" argument, minutes or hours:minutes, in milliseconds; none for a word
// that is not such a time or one past what the 32-bit millisecond clock holds.
std::optional<std::int32_t> JoinTimeOf(char* word) {
  // 2147483647 / 60000 gives 35791 whole minutes, and 35791 * 60000 = 2147460000 still fits in 32
  // signed bits, so the product at the end cannot overflow.
  constexpr int kMaxMinutes = kIntMax / 60000;
  std::optional<int> minutes;
  if (char* colon = std::strchr(word, ':')) {
    *colon = '\0';
    // The word is cut at the colon to read both halves, and the colon is put back because the text
    // belongs to the caller. Hours stop at 596, so the sum of the two parts stays small enough for
    // an int before it is compared with the limit.
    const std::optional<int> h = ConsoleInt(word, 0, kMaxMinutes / 60);
    const std::optional<int> m = ConsoleInt(colon + 1, 0, kMaxMinutes);
    *colon = ':';
    // "1:30" gives 90 minutes, or 5400000 ms. The minutes may go past 59: "1:90" is taken as 150.
    if (h && m && *h * 60 + *m <= kMaxMinutes) minutes = *h * 60 + *m;
  } else {
    minutes = ConsoleInt(word, 0, kMaxMinutes);
  }
  if (!minutes) return std::nullopt;
  return std::int32_t(*minutes * 60000);
}

Result JoinTimeCommand(const char* name, const char* args, std::uintptr_t, ConsoleCommand*) {
  char* argv[1];
  if (SplitArguments(args, argv, 1) > 0) {
    const std::optional<std::int32_t> time = JoinTimeOf(argv[0]);
    if (!time) {
      ConsolePrintf("usage: %s [minutes | hours:minutes]", name);
      return kResultOk;
    }
    const std::int32_t ms = *time;
    // With a game running the time counts from now on the game clock and the session may refuse
    // it. Without one it becomes the stored preference, as a length of time and not as a deadline.
    if (g_currentGame) {
      if (!g_currentGame->GameSessionSetJoinDeadline(GameTime() + std::uint32_t(ms))) {
        ConsolePrintf("Cannot adjust the join time.");
        return kResultOk;
      }
    } else {
      g_worldSettings.prefs.join_time = std::int32_t(ms);
    }
  }
  // Reached after a change as well as for the bare command, so a new time is confirmed by printing
  // what is now in force.
  if (g_currentGame) {
    const std::uint32_t now = GameTime(), deadline = g_currentGame->joinDeadline;
    // The comparison comes first because the unsigned difference would wrap once the deadline has
    // passed. At game time 5000 with a deadline of 5405000, 5400 seconds are left and " 1:30:00"
    // is printed.
    const std::uint32_t left = deadline > now ? (deadline - now) / 1000 : 0;
    ConsolePrintf("Time to join: %2d:%02d:%02d", int(left / 3600), int(left / 60 % 60), int(left % 60));
  } else {
    // A negative preference is shown as 0; converted to unsigned directly it would turn into a
    // huge number of minutes.
    const std::uint32_t minutes = std::uint32_t(g_worldSettings.prefs.join_time < 0 ? 0 : g_worldSettings.prefs.join_time) / 60000;
    ConsolePrintf("Join time set to : %2d:%02d", int(minutes / 60), int(minutes % 60));
  }
  return kResultOk;
}

// ---------------------------------------------------------------------------
// Network play

// Connection kinds: "ipx" 1, "tcpip" 2, "serial" 3, "modem" 4; 0 for another word.
int ConnectionKindOf(const char* word) {
  if (Is(word, "ipx")) return kNetKindIpx;
  if (Is(word, "tcpip")) return kNetKindTcpIp;
  if (Is(word, "serial")) return kNetKindSerial;
  if (Is(word, "modem")) return kNetKindModem;
  return kNetKindNone;
}

Result HostCommand(const char*, const char* args, std::uintptr_t, ConsoleCommand*) {
  char* argv[3];
  const int argc = SplitArguments(args, argv, 2);
  if (argc > 2) {
    // More than a kind and a name: the third word cannot be either.
    ConsolePrintf("ERROR: Unrecognized connection type.");
    ConsolePrintf("    Valid types are: ipx,tcpip,modem or serial.");
    return kResultOk;
  }
  int kind = kNetKindNone;
  std::string name;
  bool haveName = false;
  for (int i = 0; i < argc; ++i) {
    const int k = ConnectionKindOf(argv[i]);
    // Only the first kind word sets the kind, and a second one becomes the name: "host ipx modem"
    // hosts over ipx under the name "modem". Two words that are no kinds end in the error below.
    if (k != kNetKindNone && kind == kNetKindNone) {
      kind = k;
    } else if (!haveName) {
      name = argv[i];
      haveName = true;
    } else {
      ConsolePrintf("ERROR: Unrecognized connection type.");
      ConsolePrintf("    Valid types are: ipx,tcpip,modem or serial.");
      return kResultOk;
    }
  }
  if (NetHostCommand(haveName ? name.c_str() : nullptr, kind) != kResultOk)
    ConsolePrintf("ERROR: Can't start server.");
  else
    ConsolePrintf("\n*** HOST STARTED ***\n");
  return kResultOk;
}

Result ConnectCommand(const char* cmd, const char* args, std::uintptr_t, ConsoleCommand*) {
  char* argv[3];
  const int argc = SplitArguments(args, argv, 2);
  if (argc > 2) {
    ConsolePrintf("Usage: %s [{ipx|tcpip|modem|serial}] [auto]", cmd);
    return kResultOk;
  }
  int kind = kNetKindNone;
  int mode = kNetConnectDefault;
  std::string name;
  bool haveName = false;
  for (int i = 0; i < argc; ++i) {
    // Relies on kNetKindNone being 0. Unlike in HostCommand a kind word is not taken as a name
    // here, so of two kinds the last one counts.
    if (const int k = ConnectionKindOf(argv[i])) {
      kind = k;
    } else if (Is(argv[i], "auto")) {
      mode = kNetConnectAuto;
    } else if (!haveName) {
      name = argv[i];
      haveName = true;
    } else {
      ConsolePrintf("Usage: %s [{ipx|tcpip|modem|serial}] [auto]", cmd);
      return kResultOk;
    }
  }
  // A name wins over "auto" wherever the two stand on the line, so this is settled after the loop.
  if (haveName) mode = kNetConnectNamed;
  if (NetConnectCommand(haveName ? name.c_str() : nullptr, mode, kind) != kResultOk)
    ConsolePrintf("ERROR: Can't start remote system");
  else
    ConsolePrintf("\n*** CONNECTED ***\n");
  return kResultOk;
}

Result DisconnectCommand(const char* name, const char*, std::uintptr_t, ConsoleCommand*) {
  ConsolePrintf("%s: Currently out of order.", name);
  return kResultOk;
}

Result NetPlayersCommand(const char*, const char*, std::uintptr_t, ConsoleCommand*) {
  NetDumpPlayers();
  return kResultOk;
}

Result PingCommand(const char*, const char*, std::uintptr_t, ConsoleCommand*) {
  if (NetworkGame()) NetSendPing(1);
  return kResultOk;
}

Result AddressCommand(const char*, const char*, std::uintptr_t, ConsoleCommand*) {
  std::string host;
  std::vector<std::string> addresses;
  // When the lookup fails nothing is printed, not even an empty host name.
  if (!plat::HostNameAddresses(host, addresses)) return kResultOk;
  ConsolePrintf("Host Name: \"%s\"", host.c_str());
  for (const std::string& a : addresses) ConsolePrintf("   %s", a.c_str());
  return kResultOk;
}

Result SetNameCommand(const char*, const char* args, std::uintptr_t, ConsoleCommand*) {
  char* argv[3];
  // Exactly two words are needed, so a name containing a blank has to arrive as one word. A third
  // word makes the count differ from 2 and shows the help.
  if (SplitArguments(args, argv, 2) != 2 || PlayerSlotOf(argv[0]) < 0) {
    Help("setname");
    return kResultOk;
  }
  char value[8];
  // "setname 2 Ann" writes "Ann" to the registry value "NAME2". The buffer of 8 is enough because
  // the number is a single digit. A player already in the game is not touched here.
  std::snprintf(value, sizeof value, "NAME%d", PlayerSlotOf(argv[0]) + 1);
  RegSetString(value, argv[1]);
  return kResultOk;
}

// ---------------------------------------------------------------------------
// Sound, music and detail

Result VolumeCommand(const char* name, const char* args, std::uintptr_t, ConsoleCommand*) {
  SoundManager* sound = SoundManager::Current();
  if (!sound) return kResultOk;
  char* argv[1];
  if (SplitArguments(args, argv, 1) > 0) {
    // Any finite percentage: 0 or below switches the sound off.
    const std::optional<double> n = ConsoleReal(argv[0], -1.0e6, 1.0e6);
    if (!n) {
      ConsolePrintf("usage: %s [percent]", name);
      return kResultOk;
    }
    // "volume 50" gives 0.5, which sets the level to 2 and the master volume to 0.5. With 0 or
    // less the level becomes 0, and the query below then shows 0% without asking for the master
    // volume.
    const float v = float(*n * 0.01);
    sound->SoundSetLevel(v > 0 ? 2 : 0);
    sound->SoundSetMasterVolume(v);
    return kResultOk;
  }
  const float v = sound->level > 1 ? sound->SoundGetMasterVolume() : 0.0f;
  ConsolePrintf("Volume Level: %d%%", int(v * 100.0f));
  return kResultOk;
}

Result CdAudioCommand(const char*, const char* args, std::uintptr_t, ConsoleCommand*) {
  char* argv[1];
  const int on = SplitArguments(args, argv, 1) == 0 ? -1 : OnOff(argv[0]);
  // The state is asked for again after the restart, so the printed line tells whether music is
  // enabled now and not what was requested.
  MusicRestart(on < 0 ? (MusicEnabled() ? 0 : 1) : on);
  ConsolePrintf("CD Audio: %s", OnOffUpper(MusicEnabled() != 0));
  return kResultOk;
}

Result DetailCommand(const char*, const char* args, std::uintptr_t, ConsoleCommand*) {
  char* argv[3];
  const int argc = SplitArguments(args, argv, 2);
  UiData* ui = g_pUiData;
  // When no value was typed the 0 only keeps read filled, so that the test below turns away bad
  // values and not a plain query such as "detail fog".
  const std::optional<int> read = argc == 2 ? ConsoleInt(argv[1], 0, 100) : std::optional<int>(0);
  if (argc < 1 || argc > 2 || !ui || !read) {
    Help("detail");
    return kResultOk;
  }
  const int value = *read;
  const bool set = argc == 2;
  std::int32_t* word = nullptr;
  const char* label = nullptr;
  // Only the first letter of the topic counts. Apart from 'A' the cases just choose a field of the
  // UI data and its label, and the code after the switch shows or sets it in one place.
  switch (AsciiUpper(argv[0][0])) {
    case 'A':
      // Automatic detail is a switch and not a scale: 50 and above turns it on, 49 and below turns
      // it off.
      if (set)
        g_frameMeter.autoDetail = value > 49 ? 1 : 0;
      else
        ConsolePrintf("Auto detail = %s", OnOffUpper(g_frameMeter.autoDetail != 0));
      return kResultOk;
    case 'F':
      word = &ui->fogDetail, label = "Fog detail";
      break;
    case 'L':
      word = &ui->lineOfSightDetail, label = "Line-of-sight detail";
      break;
    case 'O':
      word = &ui->objectDetail, label = "Object detail";
      break;
    case 'P':
      word = &ui->pyroDetail, label = "Pyrotechnic detail";
      break;
    case 'S':
      word = &ui->shadowDetail, label = "Shadow detail";
      break;
    case 'T':
      word = &ui->terrainDetail, label = "Terrain detail";
      break;
    default:
      Help("detail");
      return kResultOk;
  }
  if (!set) {
    ConsolePrintf("%s = %d", label, *word);
    return kResultOk;
  }
  *word = value;
  // Fewer objects: the nature complexes are thinned to keep 100 - value percent.
  if (word == &ui->objectDetail) NatureThin(100 - value);
  return kResultOk;
}

// ---------------------------------------------------------------------------
// Screenshots, keys and text files

Result ScreenShotCommand(const char*, const char*, std::uintptr_t, ConsoleCommand*) {
  // Screenshots go below the user's folder, never into the program folder (which may
  // be read-only and is shared by every user).
  const std::string folder = plat::UserDataFolder();
  plat::CreateFolder(folder);
  // The counter starts at 1 every run: a number whose picture an earlier run left is
  // passed over, so that no picture is overwritten.
  constexpr int kMostSkipped = 10000;
  // Relative to the user folder, both for the existence test and for the screen module.
  // "ScreenShots\Scr" with up to ten digits and ".bmp" fits well within the 64 bytes.
  char path[64];
  for (int skipped = 0;; ++skipped) {
    std::snprintf(path, sizeof path, "ScreenShots\\Scr%03d.bmp", int(g_screenshotCounter));
    // Moves on before the existence test, so the next screenshot starts behind the number used
    // now. At the largest value the counter stays put instead of overflowing.
    if (g_screenshotCounter < INT32_MAX) ++g_screenshotCounter;
    // The limit keeps a full folder from holding up the program for long: after 10000 taken
    // numbers the search stops with the path it has, whether or not that picture exists.
    if (skipped == kMostSkipped || !plat::FileExists(folder + "/" + path)) break;
  }
  // The module writes below the first search folder: the user's folder, for this write.
  FolderEntry userFolder = nullptr;
  const bool added = g_fileService && g_fileService->FileServiceAddFolder(folder.c_str(), nullptr, kFolderMustExist,
                                                                          &userFolder) == kResultOk;
  // Without a screen module that offers the call, this counts as a failed write and is reported
  // below.
  const Result r = g_screenApi.ScreenShot ? g_screenApi.ScreenShot(path) : kResultFail;
  // Undone at once and only if the folder was really added, so that later file searches and writes
  // find the search folders as they were before.
  if (added) g_fileService->FileServiceRemoveFolder(userFolder);
  if (r == kResultOk)
    ConsolePrintf("Wrote screenshot \"%s\"", path);
  else
    ConsolePrintf("ERROR: writing screenshot to \"%s\"", path);
  return kResultOk;
}

void PrintKeyBinding(const KeyName& key) {
  CommandList* list = g_keyBindings[key.code];
  // A key with nothing bound prints nothing, so the full listing holds only the keys in use.
  if (!list) return;
  char text[kCommandBufferSize] = {};
  CommandListText(list, text, sizeof text);
  ConsolePrintf("%s %s", key.name, text);
}

Result KeyCommand(const char*, const char* args, std::uintptr_t, ConsoleCommand*) {
  char* argv[1];
  const bool one = SplitArguments(args, argv, 1) > 0;
  // The table ends at an entry with a null name. With a key name given, the loop stops at the
  // first match; a name that is not in the table prints nothing.
  for (const KeyName* k = KeyNameTable(); k->name; ++k) {
    if (one && !EqualsIgnoringCase(k->name, argv[0])) continue;
    PrintKeyBinding(*k);
    if (one) break;
  }
  return kResultOk;
}

// Prints a text held in memory line by line, as a text file is printed: a line ends
// at a line feed (a carriage return before it is dropped), and a line longer than 510
// characters comes in pieces.
void PrintTextLines(const char* text, std::size_t size) {
  constexpr std::size_t kPiece = 510;
  std::size_t at = 0;
  while (at < size) {
    std::size_t end = at;
    while (end < size && text[end] != '\n' && end - at < kPiece) ++end;
    std::size_t len = end - at;
    // Tells a real line end from a cut at the piece limit. A line of exactly 510 characters stops
    // on its line feed and counts as ended, so no empty line follows it.
    const bool lineEnd = end < size && text[end] == '\n';
    if (lineEnd && len > 0 && text[end - 1] == '\r') --len;
    // The text has no terminator, so the length is given with each print.
    ConsolePrintf("%.*s", int(len), text + at);
    // A line feed is stepped over, but at a cut nothing may be skipped. A line of 1100 characters
    // is printed in pieces of 510, 510 and 80.
    at = lineEnd ? end + 1 : end;
  }
}

Result TypeCommand(const char* name, const char* args, std::uintptr_t, ConsoleCommand*) {
  constexpr int kMaxFiles = 32;
  char* argv[kMaxFiles + 1];
  int argc = SplitArguments(args, argv, kMaxFiles);
  if (argc == 0) {
    ConsolePrintf("usage: %s <filename> [<filename> ...]", name);
    return kResultOk;
  }
  // Names after the first 32 are dropped without a message; the clamp keeps the copy below inside
  // argv.
  if (argc > kMaxFiles) argc = kMaxFiles;
  // The names are copied first: printing may run other commands' argument splitting.
  std::vector<std::string> files(argv, argv + argc);
  for (const std::string& file : files) {
    void* data = nullptr;
    std::uint32_t size = 0;
    // Through the file service: only files below its search folders can be read.
    const Result r = g_fileService ? g_fileService->FileServiceLoad(file.c_str(), kFileRead, &data, &size)
                                   : kResultFail;
    if (r == kResultFail && InSearchFolders(file.c_str())) continue;  // there, but empty: nothing to print
    // A denied name that DataNameIsSafe turns down does not get this message but falls through to
    // "Can't open file".
    if (r == kResultAccessDenied && DataNameIsSafe(file.c_str())) {
      // The name is there but its bytes could not be read (a folder, no permission, a disk error).
      ConsolePrintf("ERROR: Reading file \"%s\".", file.c_str());
      return kResultOk;
    }
    // The first file that fails ends the command: those before it are already printed, and those
    // after it are not tried.
    if (r != kResultOk) {
      ConsolePrintf("ERROR: Can't open file \"%s\".", file.c_str());
      return kResultOk;
    }
    PrintTextLines(static_cast<const char*>(data), size);
    // The file service made the buffer, so it goes back there, and only after the text has been
    // printed from it.
    g_fileService->FileServiceFree(data);
  }
  return kResultOk;
}

// The table, in its registration order.
const ConsoleCommandTable kGameCommands[] = {
    {"jointime", JoinTimeCommand, 0},
    {"cdaudio", CdAudioCommand, 0},
    {"setname", SetNameCommand, 0},
    {"size", SizeCommand, 0},
    {"pause", PauseCommand, 0},
    {"camera", CameraCommand, 0},
    {"screenshot", ScreenShotCommand, 0},
    {"mapinfo", MapInfoCommand, 0},
    {"gamespeed", GameSpeedCommand, 0},
    {"map", MapCommand, 0},
    {"leave", LeaveCommand, 0},
    {"player", PlayerCommand, 0},
    {"vehicle", VehicleCommand, 0},
    {"+killself", KillSelfCommand, 0},
    {"-killself", KillSelfCommand, 0},
    {"cpuplayer", CpuPlayerCommand, 0},
    {"cpcam", CpCamCommand, 0},
    {"cpcamsize", CpCamSizeCommand, 0},
    {"jetmode", JetModeCommand, 0},
    {"helimode", HeliModeCommand, 0},
    {"centerturret", CenterTurretCommand, 0},
    {"+fire", FireCommand, 0},
    {"-fire", FireCommand, 0},
    {"host", HostCommand, 0},
    {"connect", ConnectCommand, 0},
    {"disconnect", DisconnectCommand, 0},
    {"address", AddressCommand, 0},
    {"net_players", NetPlayersCommand, 0},
    {"ping", PingCommand, 0},
    {"fubar!", FubarCommand, 0},
    {"easter!", EasterCommand, 0},
    {"god!", GodCommand, 0},
    {"ammo!", SwitchCommand, 0},
    {"fuel!", SwitchCommand, 0},
    {"carrier!", SwitchCommand, 0},
    {"vehicles!", SwitchCommand, 0},
    {"turrets!", SwitchCommand, 0},
    {"sams!", SwitchCommand, 0},
    {"guns!", SwitchCommand, 0},
    {"volume", VolumeCommand, 0},
    {"view", ViewCommand, 0},
    {"key", KeyCommand, 0},
    {"hud", HudCommand, 0},
    {"detail", DetailCommand, 0},
    {"type", TypeCommand, 0},
    {"p", PlayerCommand, 0},
    {"cpmode", CpModeCommand, 0},
    {nullptr, nullptr, 0},
};
// 47 commands and the closing null row. The number must be changed together with the table, which
// makes a row lost or added by accident stop the build.
static_assert(sizeof kGameCommands / sizeof kGameCommands[0] == 47 + 1);

}  // namespace

// The table's address is passed a second time as the tag of this registration. GameCommandsTag
// answers the same address, so the two functions have to go on naming the same table.
Result RegisterGameCommands() { return RegisterCommandTable(kGameCommands, kGameCommands); }

const void* GameCommandsTag() { return kGameCommands; }
