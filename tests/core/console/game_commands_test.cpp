// The game's console commands, driven by scripted command lines against recording
// stand-ins of the game, the players, the network, the screen module, the sound
// device and the nature thinning: each case checks the printed lines and the calls.
#include "game/app/game_commands.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/registry.h"
#include "game/app/app.h"
#include "game/core/console/console_commands.h"
#include "game/core/console/console_output.h"
#include "game/core/data/database.h"
#include "game/core/data/db_schema.h"
#include "game/core/data/file_service.h"
#include "game/core/screen/frame_meter.h"
#include "game/core/input/key_bindings.h"
#include "game/core/sound/music.h"
#include "game/core/screen/screen_binding.h"
#include "game/frontend/ui_data.h"
#include "game/net/connection/net_connection.h"
#include "game/players/session/session.h"
#include "game/world/objects.h"
#include "platform/display/dialog.h"
#include "platform/system/files.h"
#include "tests/core/sound/sound_test_util.h"
#include "tests/support/temp_folder.h"

namespace {

// Printed lines since the last clear, without their line feeds. Run compares the whole list with a
// case's expected list, so an extra line or a changed order fails the case just as a wrong text
// does.
std::vector<std::string> g_printed;
std::vector<std::string> g_calls;

void Call(const std::string& text) { g_calls.push_back(text); }

// Each line feed closes one entry, and text after the last one becomes an entry of its own.
// "a\n\nb" gives "a", "" and "b", while "a\n" gives just "a", because start then equals the size
// and the loop ends. An empty line therefore shows up as "" in the expected lists, and a line
// printed in two pieces would appear as two entries.
void Capture(const char* text, void*) {
  std::string t = text;
  std::size_t start = 0;
  while (start < t.size()) {
    std::size_t lf = t.find('\n', start);
    if (lf == std::string::npos) lf = t.size();
    g_printed.push_back(t.substr(start, lf - start));
    start = lf + 1;
  }
}

// Reset registers this as the "help" command. A command that refuses its arguments and shows its
// help thus leaves "help <topic>" in the calls and no printed line. The topic is kept with the
// letter case it was asked with, as in "help Player" and "help HUD".
Result HelpStandIn(const char*, const char* args, std::uintptr_t, ConsoleCommand*) {
  Call(std::string("help ") + args);
  return kResultOk;
}

// The game: records vehicle requests, join deadlines and joins; answers as told.
class FakeGame : public GameSession {
 public:
  // The colour names the participant in the record. World::Player gives a participant its slot
  // number as colour, so "request 1 12" is a request for slot 1, the player that the console calls
  // 2.
  int GameSessionRequestVehicle(Participant* p, int kind) override {
    Call("request " + std::to_string(p->colour) + " " + std::to_string(kind));
    return 1;
  }
  // The request is recorded before the refusal is decided, so a refused deadline is still found in
  // the calls. The value is stored just on acceptance, which lets a case read joinDeadline to see
  // whether a command moved it.
  int GameSessionSetJoinDeadline(std::int32_t deadline) override {
    Call("deadline " + std::to_string(deadline));
    if (!acceptDeadline) return 0;
    joinDeadline = deadline;
    return 1;
  }
  // The record gives the colour before the team, the reverse of the parameters: "join 255 3" is
  // colour 255 and team 3. A player that is not human gets " cpu" at the end. With joinState at 9
  // or more the player is told that its join failed. What comes back is the player's own state,
  // not joinState, so values below 9 all act alike.
  int GameSessionJoinPlayer(Player* player, int team, int colour) override {
    Call("join " + std::to_string(colour) + " " + std::to_string(team) + (player->IsHuman() ? "" : " cpu"));
    if (joinState >= 9) player->JoinFailed(2);
    return player->state;
  }
  bool acceptDeadline = true;
  int joinState = 3;
};

// A local player that records what the commands ask of it.
class FakePlayer : public LocalPlayer {
 public:
  using LocalPlayer::LocalPlayer;
  // Records the slot counted from 1, as the console does. Storing the mode is what lets a bare
  // "camera 2" move on: three in a row are expected to ask for 2, 3 and 1, since each one starts
  // from the mode the one before it left. Without the assignment the same request would come
  // again.
  void LocalPlayerSetCameraMode(int mode) override {
    Call("camera " + std::to_string(localSlot + 1) + " " + std::to_string(mode));
    cameraMode = mode;  // as if it drove a vehicle
  }
  // The last number is the weapon as the command passed it: "+fire 1 2" arrives as weapon 1, and a
  // command without a weapon as -1. A command for a slot without a player leaves no record, which
  // is how "+fire 2" is checked when slots 0 and 2 are filled.
  void LocalPlayerSetFire(int pressed, int weapon) override {
    Call("fire " + std::to_string(localSlot + 1) + " " + std::to_string(pressed) + " " + std::to_string(weapon));
  }
  int LocalPlayerChooseVehicle(int kind) override {
    Call("choose " + std::to_string(localSlot + 1) + " " + std::to_string(kind));
    return 1;
  }
};

// Takes the place of GameSessionLaunch behind g_mapCommandLaunch, so "map" can be tested without
// starting a game. The fields are written in parameter order: "map sun -sW -t3" gives "launch sun
// 3 W 0 0 0 0". The season is appended as a character, 'z' when none was chosen. The map name
// "broken" is the one that fails.
Result LaunchStandIn(const char* map, int teams, char season, int kind, int flags, int option, std::uint32_t bits) {
  Call(std::string("launch ") + map + " " + std::to_string(teams) + " " + season + " " + std::to_string(kind) +
       " " + std::to_string(flags) + " " + std::to_string(option) + " " + std::to_string(bits));
  return std::string(map) == "broken" ? kResultFail : kResultOk;
}
// Receives the share to take away, not the share to keep: "detail O 40" is expected to arrive here
// as "thin 60".
int ThinStandIn(int percent) {
  Call("thin " + std::to_string(percent));
  return 0;
}
// The connection dialog the host and connect commands open, drawn in memory: what it
// was asked for is recorded ("host NAME KIND", "connect NAME MODE KIND") and the
// player cancels it (a kind that hosts at once has hosted by then). Any other dialog,
// the host-address question or an error box, is cancelled too.
void RecordConnectDialog(plat::Dialog* dialog) {
  // The filled list box is what tells the connection dialog from the others. A dialog without it
  // skips the recording and goes straight to the cancel below, so question and error boxes leave
  // no entry in the calls.
  if (plat::ListBoxCount(dialog, 1003) > 0) {
    const NetDialogArgs& a = g_netConnection.dialogArgs;
    // The session name may be null when the command was given none. The "-" keeps the record
    // readable and avoids building a string from a null pointer: a bare "host" is recorded as
    // "host - 0".
    const std::string name = a.sessionName ? a.sessionName : "-";
    // A host record leaves the mode out, since the word "host" already says it. A connect record
    // carries mode and kind: "connect auto modem" gives "connect - 3 4" and "connect Base serial"
    // gives "connect Base 4 3".
    Call(a.mode == kNetConnectHost ? "host " + name + " " + std::to_string(a.kind)
                                   : "connect " + name + " " + std::to_string(a.mode) + " " + std::to_string(a.kind));
  }
  plat::DialogCancel(dialog);
}
char g_viewHandle = 0;  // the address every stand-in view has
int g_shotsToFail = 0;  // the screenshot number that the stand-in fails to write
std::string g_shotFolder;  // the first search folder when the stand-in was called
// The -1 ends the walk at the first folder, so g_shotFolder holds the one that is searched first.
// The counting callback in the screenshot test returns 0 instead, to be called for the folders
// that follow as well.
int FirstFolder(FolderEntry, FileRecord* folder, std::uint32_t, void*) {
  g_shotFolder = folder->path;
  return -1;
}
Result ScreenShotStandIn(const char* path) {
  Call(std::string("shot ") + path);
  // Cleared first so that a folder noted by an earlier screenshot cannot pass for this one's. It
  // stays empty when there is no file service or no search folder.
  g_shotFolder.clear();
  if (g_fileService) g_fileService->FileServiceForEachFolder(FirstFolder, nullptr);
  // The match is on the end of the number: g_shotsToFail of 2 looks for "2.bmp" and so finds
  // "Scr002.bmp". It would find "Scr012.bmp" as well, and the reset value 0 would find
  // "Scr010.bmp". The cases stay below ten pictures, so keep to single digits here or match the
  // padded number.
  return std::string(path).find(std::to_string(g_shotsToFail) + ".bmp") != std::string::npos ? kResultFail
                                                                                                : kResultOk;
}

// What a case starts from.
struct World {
  Participant parts[4];
  FakeGame* game = nullptr;

  // The game goes to g_currentGame as well, which is where the commands find it, and Reset ends it
  // through GameSessionDelete before the next case. The mode matters to the g_cheatUsed checks:
  // switching the computer player in a game of mode 0 is expected to leave the mark at 0, in mode
  // 1 to set it.
  FakeGame* Game(std::uint8_t mode = 1) {
    game = new FakeGame;
    game->info.mode = mode;
    std::snprintf(game->info.mapName, sizeof game->info.mapName, "Sun");
    game->info.playerCount = 8;
    g_currentGame = game;
    return game;
  }
  // Slots count from 0 here and from 1 on the console, so Player(0) is the one that "camera 1"
  // addresses. Player and participant are linked in both directions, as the commands may start
  // from either. Passing false leaves the player without a participant, for the cases that need a
  // slot with a view but nothing to switch in it.
  FakePlayer* Player(int slot, bool withParticipant = true) {
    auto* p = new FakePlayer(slot);
    g_localPlayers[slot] = p;
    if (withParticipant) {
      parts[slot].colour = std::uint8_t(slot);
      parts[slot].player = p;
      p->participant = &parts[slot];
    }
    return p;
  }
};

// One row of a test table. Run carries out setup, script, comparison and check in that order. Both
// functions may be null. The expected lists cover what the script does and not what setup does. A
// printed list of just "*" leaves the output uncompared, for cases whose check looks at it
// instead, but the calls are compared in any case.
struct Case {
  const char* title;
  std::function<void(World&)> setup;
  std::vector<const char*> script;
  std::vector<std::string> printed;
  std::vector<std::string> calls;
  std::function<void(World&)> check = nullptr;
};

// Holds what is costly or tied to the whole process: the temporary folders, the file service and
// the sound device are made once per test. What a command can change is put back for each case by
// Reset. A new global that a command writes therefore belongs in Reset, or one case will leak into
// the next.
class GameCommandsTest : public testsupport::TempHomeTest {
 protected:
  void SetUp() override {
    TempHomeTest::SetUp();
    // The current folder belongs to the whole process, so it is remembered here and restored in
    // TearDown, before the base class ends its part.
    previousFolder_ = plat::CurrentFolder();
    ASSERT_TRUE(plat::SetCurrentFolder(root_.str()));
    // These three files fix what "map" must list. "Alpine.MAP" shows that the extension matches in
    // either letter case, "readme.txt" must not appear, and "Sun" is written first but expected
    // second, so the list has to be sorted.
    root_.Write("Data/Maps/Sun.map", "x");
    root_.Write("Data/Maps/Alpine.MAP", "x");
    root_.Write("Data/Maps/readme.txt", "x");
    // The three lines end in three ways: carriage return and line feed, line feed alone, and
    // nothing. "type" must print them alike, without a stray carriage return and without losing
    // the last one.
    root_.Write("Data/notes.txt", "first line\r\nsecond line\nlast without end");
    fs_ = CreateFileService();
    ASSERT_NE(fs_, nullptr);
    ASSERT_EQ(fs_->FileServiceAddFolder((root_.str() + "/Data").c_str(), nullptr, 0, nullptr), kResultOk);
    g_fileService = fs_;
    auto device = std::make_unique<soundtest::FakeDevice>();
    ASSERT_EQ(sound_.SoundManagerInitDevice(nullptr, std::move(device)), kResultOk);
  }
  void TearDown() override {
    Reset();
    g_mapCommandLaunch = GameSessionLaunch;
    SetConsoleOutputHook(nullptr, nullptr);
    FreeCommandRegistry();
    sound_.SoundManagerFree();
    // The global is cleared before the release, so that it does not point to a service that may be
    // gone.
    g_fileService = nullptr;
    fs_->Release();
    plat::SetCurrentFolder(previousFolder_);
    TempHomeTest::TearDown();
  }

  // Every service back at its start, the commands registered afresh.
  void Reset() {
    // The old game and players go while the rest is still as the last case left it. Keys,
    // commands, settings and hooks follow. The ASSERT lines below leave just this function when
    // they fail, so the case that called Reset still runs and will fail on its own as well.
    GameSessionDelete();
    RemoveLocalPlayers();
    UnbindAllKeys();
    FreeCommandRegistry();
    ASSERT_EQ(RegisterGameCommands(), kResultOk);
    ASSERT_EQ(RegisterCommand("help", HelpStandIn, 0, &tag_), kResultOk);
    SetConsoleOutputHook(Capture, nullptr);
    // The hook of the last case was still in place while its game and players were removed above.
    // Clearing after that drops whatever this may have printed or recorded.
    g_printed.clear();
    g_calls.clear();
    // The next screenshot number to try. Starting from 1 in each case is what makes "Scr001.bmp" a
    // fixed expectation.
    g_screenshotCounter = 1;
    for (auto& t : g_selfDestructTimes) t = 0;
    g_fubarJeep = 0;
    g_easterBits = 0;
    g_worldSettings = WorldSettings{};
    g_gameSpeed = 1.0f;
    g_netConnection.isConnected = g_netConnection.lobbyConnected = g_netConnection.isHost = 0;
    g_viewLayout = 0;
    g_viewSize = 100;
    *g_pUiData = UiData{};
    g_frameMeter = FrameMeter{};
    g_mapCommandLaunch = LaunchStandIn;
    g_natureThinHook = ThinStandIn;
    g_screenApi = ScreenApi{};
    g_screenApi.ScreenShot = ScreenShotStandIn;
    // A local player comes into being only with a view: views that are handles only.
    g_screenApi.ViewCreate = [](int, int, int, int, int) { return reinterpret_cast<View*>(&g_viewHandle); };
    // Gives back the view it was given, so a null view stays null and is not mistaken for a
    // created one.
    g_screenApi.ViewOn = [](View* view, int) { return view; };
    g_screenApi.ViewSetText = [](View*, int, int, int, int, TextInputLine*, int, std::uint32_t) { return kResultOk; };
    g_shotsToFail = 0;
    g_musicEnabled = 1;
  }

  // Each case starts from Reset and gets its own World, which lives until check has run. Lists are
  // cleared after setup, so commands used there, such as "cpuplayer on", do not count. The
  // comparison comes before check, which may therefore run more commands and look at the new
  // output without disturbing the expected lists. A failed comparison does not stop the cases that
  // follow.
  void Run(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.title);
      Reset();
      World world;
      if (c.setup) c.setup(world);
      g_printed.clear();
      g_calls.clear();
      for (const char* line : c.script) ExecuteCommandLine(line);
      if (c.printed != std::vector<std::string>{"*"}) EXPECT_EQ(g_printed, c.printed);
      EXPECT_EQ(g_calls, c.calls);
      if (c.check) c.check(world);
    }
  }

  testsupport::TempFolder root_;
  std::string previousFolder_;
  FileService* fs_ = nullptr;
  SoundManager sound_;
  // The address of this member is what RegisterCommand receives as the tag, its value plays no
  // part.
  const char tag_ = 0;
};

// The launch records show how options add up. "map Sun -duel -F5 -m2 -A -sq" gives kind 4, then 5,
// then 2, and 64 in the last field, while the unknown season q leaves 'z'. In the lobby "-1 -l"
// leaves the kind at 0 and puts 128 in the last field. A launch that fails does not bring the
// local players back, and a second "leave" finds no game and prints nothing.
TEST_F(GameCommandsTest, StartsListsAndShowsGames) {
  Run({
      {"map alone lists the map files without their extension", nullptr, {"map"},
       {"Available maps:", "Alpine", "Sun"}, {}},
      {"two names show the help", nullptr, {"map x y"}, {}, {"help map"}},
      {"an unknown option shows the help", nullptr, {"map sun -q"}, {}, {"help map"}},
      {"option orders that mean the same", nullptr, {"map sun -sW -t3", "map sun -t3 -sw"},
       {"Game started.", "Game started."}, {"launch sun 3 W 0 0 0 0", "launch sun 3 W 0 0 0 0"}},
      {"every option", nullptr, {"map Sun -duel -F5 -m2 -A -sq", "map Sun -1", "map Sun -dx"},
       {"Game started.", "Game started.", "Game started."},
       {"launch Sun 0 z 4 5 2 64", "launch Sun 0 z 1 0 0 0", "launch Sun 0 z 1 0 0 0"}},
      {"a lobby launch keeps its kind and marks the lobby game",
       [](World&) { g_netConnection.lobbyConnected = g_netConnection.isHost = 1; }, {"map Sun -1 -l"}, {"Game started."},
       {"launch Sun 0 z 0 0 0 128"}},
      {"a lobby launch keeps the automatic teams and the duel; -d alone is no single game",
       [](World&) { g_netConnection.lobbyConnected = g_netConnection.isHost = 1; },
       {"map Sun -t2 -A -d", "map Sun -duel -f3"}, {"Game started.", "Game started."},
       {"launch Sun 2 z 0 0 0 64", "launch Sun 0 z 4 3 0 0"}},
      {"only the lobby's host starts a game", [](World&) { g_netConnection.lobbyConnected = 1; }, {"map sun"},
       {"Only the host can start a game"}, {}},
      {"a failed launch, after the local players were removed", [](World& w) { w.Player(0); }, {"map broken"},
       {"Can't start game."}, {"launch broken 0 z 0 0 0 0"},
       [](World&) { EXPECT_EQ(LocalPlayerSlot(0), nullptr); }},
      {"the current map", nullptr, {"map !"}, {"No map loaded"}, {}},
      {"the current map of a game", [](World& w) { w.Game(); }, {"map !"},
       {"Current map: Sun", "Max Players: 8", "Map Level:   0"}, {}},
      {"leave", [](World& w) { w.Game(); }, {"leave", "leave"}, {"Leaving the Game..."}, {},
       [](World&) { EXPECT_EQ(g_currentGame, nullptr); }},
  });
}

// Console numbers start at 1 and stored ones at 0: "-t4" reaches the join as team 3. A player
// without a usable colour joins with 255, one without a usable team with 16, and neither error
// stops the player from coming. Cases without a game expect no join at all. "player all" turns
// each slot the other way, whereas "on" and "off" touch just the slots that are not yet so.
TEST_F(GameCommandsTest, AddsAndRemovesLocalPlayers) {
  Run({
      {"bad player numbers", nullptr, {"player 5", "p 0", "player x", "player"},
       {"ERROR: Player number must be between 1 and 4", "ERROR: Player number must be between 1 and 4",
        "ERROR: Player number must be between 1 and 4", "ERROR: Must supply a Player number",
        "       between 1 and 4"},
       {}},
      {"a team and a bad colour: the player still comes, without a colour", [](World& w) { w.Game(); },
       {"player 1 -t4 -c20"}, {"ERROR: Player Color must be between 0 and 19", "Player 1 on."}, {"join 255 3"},
       [](World&) {
         // The fatal check guards the line after it, which reads through the same pointer.
         ASSERT_NE(LocalPlayerSlot(0), nullptr);
         EXPECT_EQ(LocalPlayerSlot(0)->requestedTeam, 3);
       }},
      {"bad team, unknown option, bad words", nullptr, {"p 2 -t5 -c7", "p 1 -x", "p 1 maybe", "p 1 on x"},
       {"ERROR: Team number must be between 1 and 4", "Player 2 on.", "ERROR: Unknown color entry.",
        "ERROR: Unknown argument, \"maybe\"", "ERROR: Unkown argument, \"x\""},
       {"help Player"}},
      {"'player all' removes those that exist and adds the others", [](World& w) { w.Player(1); },
       {"player all"}, {"Player 1 on.", "Player 2 off.", "Player 3 on.", "Player 4 on."}, {}},
      {"on and off leave the other kind of slot alone", [](World& w) { w.Player(0); },
       {"p all on", "p 1 off", "p 1 off"}, {"Player 2 on.", "Player 3 on.", "Player 4 on.", "Player 1 off."}, {}},
      {"a player the game refuses is removed again",
       [](World& w) { w.Game()->joinState = 9; }, {"player 2"}, {"CAN'T START:  player 2."}, {"join 255 16"},
       [](World&) { EXPECT_EQ(LocalPlayerSlot(1), nullptr); }},
  });
}

TEST_F(GameCommandsTest, DrivesVehiclesCamerasAndViews) {
  Run({
      {"vehicle kinds", [](World& w) { w.Game(), w.Player(0); },
       {"vehicle 1 JEEP", "vehicle 1 heli", "vehicle 1 boat", "vehicle 1", "vehicle 7 jet"},
       {"ERROR: Player number must be between 1 and 4"}, {"choose 1 17", "choose 1 13", "help start_vehicle"}},
      {"vehicle without a game does nothing", [](World& w) { w.Player(0); }, {"vehicle 1 tank"}, {}, {}},
      {"-killself without a press destroys at once; a short press does not", [](World& w) {
         w.Game(), w.Player(0);
         // A clock of 5000 is needed for the first "-killself 1": the slot's entry in
         // g_selfDestructTimes is still 0, so the release counts as long overdue and destroys at
         // once. The later presses and releases happen at this same reading, so no time passes
         // between them and no second request follows.
         g_worldSettings.frameRealTimeMs = 5000;
       },
       {"-killself 1", "+killself 1", "-killself 1", "+killself 1 0", "-killself 1"}, {},
       {"request 0 12"},
       [](World&) { EXPECT_EQ(g_selfDestructTimes[0], 5000u); }},
      {"a held +killself destroys after its delay", [](World& w) { w.Game(), w.Player(1); },
       {"+killself 2", "-killself 2"}, {}, {},
       [](World&) {
         // Nothing in a script moves the clock, so it is moved here by hand. The release in the
         // script came at the same reading as the press, 0, and did nothing. This one comes 1001
         // ms after the press and must send the request.
         g_worldSettings.frameRealTimeMs = 1001;
         ExecuteCommandLine("-killself 2");
         EXPECT_EQ(g_calls, std::vector<std::string>{"request 1 12"});
       }},
      {"killself arguments", nullptr, {"-killself", "+killself 9"},
       {"+killself Error: <player number> must be", "   from 1 to 4"}, {"help killself"}},
      {"fire buttons by characters", [](World& w) { w.Player(0), w.Player(2); },
       {"+fire 1 2", "-fire \t1", "+fire 3x", "+fire 2", "+fire 5", "+fire"}, {},
       {"fire 1 1 1", "fire 1 0 -1", "fire 3 1 -1"}},
      {"camera modes", [](World& w) { w.Player(0), w.Player(1); },
       {"camera inside", "camera 2", "camera 2", "camera 2", "camera 2 sky", "camera 5", "camera", "camera 1 up"},
       {"ERROR: Player number must be between 1 and 4"},
       {"camera 1 3", "camera 2 2", "camera 2 3", "camera 2 1", "camera 2 1", "help camera", "help camera"}},
      {"the HUD per player", [](World& w) { w.Player(0), w.Player(3); }, {"hud all", "hud 1 on", "hud 1 2 3", "hud"},
       {"HUD 1 off", "HUD 4 off", "HUD 1 on"}, {"help HUD", "help HUD"}},
      {"helimode twice, whatever the jet mode",
       [](World& w) {
         Participant* p = w.Player(0)->participant;
         // The stored values do not read like the printed words. With jetEasy at 1, toggling
         // prints "on (pro)". With heliScheme at 1, the first toggle prints "on (airplane)" and
         // the second goes back to "off (classic)". With gunMode at 0, toggling prints "off".
         p->jetEasy = 1;
         p->heliScheme = 1;
         p->gunMode = 0;
       },
       {"helimode 1", "helimode 1", "jetmode 1", "jetmode all off", "centerturret all", "helimode 1 up"},
       {"helimode 1 on (airplane)", "helimode 1 off (classic)", "Jetmode 1 on (pro)", "Jetmode 1 off (easy)",
        "Centerturret 1 off"},
       {"help helimode"}},
      {"per-player switches skip the computer player and players without a participant",
       [](World& w) {
         // Slot 1 has a player but no participant, so "jetmode" finds nothing to switch there,
         // while "hud" works on the player itself and reports "HUD 2 off". The computer player is
         // placed in slot 3 by hand, with g_computerPlayer and both participant links set, so that
         // it is passed over for being the computer and not for lacking a participant.
         w.Player(1, false);
         auto* cp = new ComputerPlayer(3);
         g_localPlayers[3] = cp;
         g_computerPlayer = cp;
         w.parts[3].player = cp;
         cp->participant = &w.parts[3];
       },
       {"jetmode all", "hud all"}, {"HUD 2 off"}, {}},
      {"view layout and size", nullptr, {"view", "view", "view Vertical", "size 50", "size -", "size +", "size 5"},
       {}, {},
       [](World&) {
         EXPECT_EQ(g_viewLayout, 1);
         // The script ends with "size 5", which is below the smallest scale. Such a size is raised
         // to the limit and not refused, unlike a word that is no number.
         EXPECT_EQ(g_viewSize, g_worldSettings.prefs.min_window_scale);
       }},
      {"view help", nullptr, {"view x", "size"}, {}, {"help view", "help size"}},
  });
}

// A refused value leaves the old one: after "cpcamsize 2" the size is still 0.5, and after "cpmode
// 7" the mode is still 5. Both are shown with the usage line, and "cpmode" without a value adds
// the list of modes. Values that are taken print nothing.
TEST_F(GameCommandsTest, RunsTheComputerPlayer) {
  Run({
      {"no computer player without a game", nullptr, {"cpuplayer on", "cpuplayer"},
       {"Can't start computer player", "Can't start computer player"}, {}},
      {"on, then toggled off in a game of another kind than 0", [](World& w) { w.Game(1); },
       {"cpuplayer", "cpuplayer on", "cpuplayer"},
       {"Computer player on", "Can't start computer player", "Computer player off."}, {"join 4 16 cpu"},
       [](World& w) {
         EXPECT_EQ(g_computerPlayer, nullptr);
         EXPECT_EQ(g_cheatUsed, 1);
       }},
      {"refused while a client of a network game", [](World& w) {
         w.Game();
         g_netConnection.isConnected = 1;
       },
       {"cpuplayer on"}, {"Can't start computer player"}, {}},
      {"camera size and mode", [](World& w) { w.Game(0), ExecuteCommandLine("cpuplayer on"); },
       {"cpcamsize 0.5", "cpcamsize", "cpcamsize 2", "cpcam", "cpmode 5", "cpmode 7", "cpmode"},
       {"usage: cpcamsize 0 - 1", "Current size = 0.5", "usage: cpcamsize 0 - 1", "Current size = 0.5",
        "usage: cpmode 1 - 4", "Current mode = 5", "usage: cpmode 1 - 4", "Current mode = 5",
        "M#  AI switches to attack mode when", "1:  Never in attack mode", "2:  Enemy has AI's flag in jeep",
        "3:  Enemy is driving jeep to AI's flag", "4:  AI's flag is exposed"},
       {},
       [](World& w) {
         ASSERT_NE(g_computerPlayer, nullptr);
         EXPECT_EQ(g_computerPlayer->attackCondition, 5);
         EXPECT_EQ(g_computerPlayer->viewShown, 1);
         EXPECT_EQ(g_computerPlayer->viewSize, 0.5f);
         // Run here and not in the script, since check needs the computer player alive for the
         // lines above. The game was made with mode 0, so switching the player on and off must
         // leave g_cheatUsed at 0.
         ExecuteCommandLine("cpuplayer off");
         EXPECT_EQ(g_cheatUsed, 0);  // a game of kind 0
       }},
      {"no computer player for its camera", nullptr, {"cpcamsize 0.2"}, {"No computer player"}, {}},
  });
}

// Toggling a switch back does not take the mark back: "ammo!" twice ends with unlimitedAmmo at 0
// but g_cheatUsed at 1. A word other than on or off, as in "turrets! maybe", just reports the
// present state.
TEST_F(GameCommandsTest, SetsTestSwitchesWithTheAlteredMark) {
  Run({
      {"a switch toggled twice keeps the mark", [](World& w) { w.Game(); }, {"ammo!", "AMMO!"},
       {"Unlimited Ammo: ON", "Unlimited Ammo: OFF"}, {},
       [](World& w) {
         EXPECT_EQ(w.game->unlimitedAmmo, 0);
         EXPECT_EQ(g_cheatUsed, 1);
       }},
      {"turning a feature off marks the game; another word leaves the switch", [](World& w) { w.Game(); },
       {"turrets! maybe", "sams! on", "guns! off"}, {"Turrets: ON", "Sams: ON", "Machine Guns: OFF"}, {},
       [](World& w) {
         EXPECT_EQ(w.game->machineGunsOn, 0);
         EXPECT_EQ(g_cheatUsed, 1);
       }},
      {"no game, network game", nullptr, {"fuel!", "god!"}, {"ERROR: No game running.", "ERROR: No game running."},
       {}},
      {"network game", [](World& w) {
         w.Game();
         g_netConnection.isConnected = 1;
       },
       {"carrier! on", "god! on"},
       {"ERROR: Cannot set Impervious Carrier durring a network game",
        "ERROR: Cannot set god mode during a network game"},
       {}},
      {"god mode: the first human participant decides the toggle", [](World& w) {
         w.Game(0);
         w.Player(0);
         // The second player has god mode and the first has not, so the two would toggle in
         // different directions. The expected "on" shows that the first one decides. The mark is
         // set even though this game has mode 0.
         w.Player(1)->participant->godMode = 1;
       },
       {"god!", "god! off", "god! x", "god! on off"},
       {"God mode on for all players", "God mode off for all players"}, {"help god!", "help god!"},
       [](World& w) {
         EXPECT_EQ(w.parts[1].godMode, 0);
         EXPECT_EQ(g_cheatUsed, 1);
       }},
      {"FUBAR! jeep while choosing a vehicle, then god mode refused", [](World& w) {
         w.Game(1);
         // State 3 stands for a player who is choosing a vehicle, so "fubar!" must hand over the
         // jeep at once. It is recorded as kind 17, the same number that "vehicle 1 JEEP" gives.
         w.Player(0)->state = 3;
       },
       {"fubar!", "god!", "easter!", "easter!"},
       {"Cannot set God mode for FUBAR! Jeep.", "Easter bits are on", "Easter bits are off"}, {"choose 1 17"},
       [](World& w) {
         EXPECT_EQ(g_fubarJeep, 1);
         EXPECT_EQ(g_cheatUsed, 1);
       }},
      {"no FUBAR! jeep in god mode", [](World& w) {
         w.Game(1);
         w.Player(0)->participant->godMode = 1;
       },
       {"fubar!"}, {"Cannot start FUBAR! jeep in God mode!"}, {}},
  });
}

// Join times are entered in minutes or hours:minutes and kept in milliseconds: "1:30" is 90
// minutes, so 90 * 60000. In a running game the time counts from the game clock, so "jointime 2"
// at 1000 ms asks for the deadline 1000 + 120000 = 121000, and "jointime 0" for 1000 itself.
TEST_F(GameCommandsTest, PausesTimesAndNetworks) {
  Run({
      {"pause", [](World& w) { w.Game(); }, {"pause", "pause on", "pause on", "pause x"}, {}, {"help pause"},
       [](World& w) { EXPECT_EQ(g_pauseRequested, 1); }},
      {"pause without a game, and by a client", nullptr, {"pause"}, {"Can only pause when game is going"}, {},
       [](World& w) {
         // The game is made in check because the script needed to run without one first. The same
         // command then meets the other refusal, the one for a client.
         w.Game();
         g_netConnection.isConnected = 1;
         ExecuteCommandLine("pause");
         EXPECT_EQ(g_printed.back(), "Only the host may pause the game.");
       }},
      {"game speed", nullptr, {"gamespeed", "gamespeed -1", "gamespeed nan", "gamespeed 0.5"},
       {"usage: gamespeed <num>", "SORRY: No traveling back in time!!!", "usage: gamespeed <num>"}, {},
       [](World&) { EXPECT_FLOAT_EQ(g_gameSpeed, 0.5f); }},
      {"jointime without a game sets the setting", nullptr, {"jointime 1:30", "jointime"},
       {"Join time set to :  1:30", "Join time set to :  1:30"}, {},
       [](World&) { EXPECT_EQ(g_worldSettings.prefs.join_time, 90 * 60000); }},
      {"jointime with a game moves the deadline", [](World& w) {
         w.Game();
         g_worldSettings.gameTimeMs = 1000;
       },
       {"jointime 2", "jointime 0"}, {"Time to join:  0:02:00", "Time to join:  0:00:00"},
       {"deadline 121000", "deadline 1000"}},
      {"a game that refuses the join time", [](World& w) { w.Game()->acceptDeadline = false; }, {"jointime 5"},
       {"Cannot adjust the join time."}, {"deadline 300000"}},
      // The commands open the connection dialog with what they were given: a host
      // command with a kind hosts at once (on loopback here), and the next command
      // leaves that session first; the player cancels every other dialog.
      {"host and connect arguments",
       [](World&) {
         plat::DialogTestHooks hooks;
         hooks.showWithoutDisplay = true;
         // The hooks stay installed until someone replaces them, and Reset does not do so. The
         // check of this case takes them out again with an empty set, so a case that installs
         // hooks has to remove them itself.
         hooks.onShown = RecordConnectDialog;
         plat::SetDialogTestHooks(hooks);
       },
       {"host", "host tcpip Base", "host Base ipx", "host a b", "host tcpip a b", "connect", "connect auto modem", "connect Base serial",
        "connect a b", "connect a b c", "connect nowhere"},
       {"ERROR: Can't start server.", "*** HOSTING ***", "", "*** HOST STARTED ***", "*** DISCONNECTED ***",
        "*** HOSTING ***", "", "*** HOST STARTED ***",
        "ERROR: Unrecognized connection type.", "    Valid types are: ipx,tcpip,modem or serial.",
        "ERROR: Unrecognized connection type.", "    Valid types are: ipx,tcpip,modem or serial.",
        "*** DISCONNECTED ***", "ERROR: Can't start remote system", "ERROR: Can't start remote system",
        "ERROR: Can't start remote system",
        "Usage: connect [{ipx|tcpip|modem|serial}] [auto]", "Usage: connect [{ipx|tcpip|modem|serial}] [auto]",
        "ERROR: Can't start remote system"},
       {"host - 0", "host Base 2", "host Base 1", "connect - 2 0", "connect - 3 4", "connect Base 4 3",
        "connect nowhere 4 0"},
       [](World&) {
         plat::SetDialogTestHooks({});
         EXPECT_FALSE(g_netConnection.isConnected);
       }},
      // The ping itself belongs to the game protocol: here it only must not answer.
      {"ping only in a network game; disconnect", nullptr, {"ping", "disconnect"},
       {"disconnect: Currently out of order."}, {},
       [](World&) {
         // Sets the flag alone, with no real connection behind it. It goes back to 0 before the
         // case ends because the next Reset deletes the game before it clears the flag.
         g_netConnection.isConnected = 1;
         g_printed.clear();
         ExecuteCommandLine("ping");
         EXPECT_TRUE(g_printed.empty());
         g_netConnection.isConnected = 0;
       }},
  });
}

// Setting a value prints nothing, and the bare form reports it. The letters of "detail" work in
// both cases, and 50 is the lowest automatic detail that counts as ON, since 49 gives OFF.
// "setname 2 Kira" stores under "name2", with the number as typed.
TEST_F(GameCommandsTest, SetsSoundDetailAndNames) {
  Run({
      {"volume", nullptr, {"volume 50", "volume", "volume 0", "volume", "volume 100", "volume"},
       {"Volume Level: 50%", "Volume Level: 0%", "Volume Level: 100%"}, {},
       [](World&) { EXPECT_EQ(SoundManager::Current()->level, 2); }},
      {"detail values", nullptr,
       {"detail O 40", "detail o", "detail terrain 70", "detail T", "detail a 50", "detail A", "detail auto 49",
        "detail A"},
       {"Object detail = 40", "Terrain detail = 70", "Auto detail = ON", "Auto detail = OFF"}, {"thin 60"},
       [](World&) {
         EXPECT_EQ(g_pUiData->objectDetail, 40);
         EXPECT_EQ(g_pUiData->terrainDetail, 70);
       }},
      {"detail refusals", nullptr, {"detail", "detail x", "detail F 101", "detail F x", "detail F 1 2"}, {},
       {"help detail", "help detail", "help detail", "help detail", "help detail"}},
      {"cdaudio", nullptr, {"cdaudio off", "cdaudio", "cdaudio off"}, {"CD Audio: OFF", "CD Audio: ON", "CD Audio: OFF"},
       {}},
      {"setname", nullptr, {"setname 2 Kira", "setname 5 Kira", "setname 1"}, {}, {"help setname", "help setname"},
       [](World&) { EXPECT_STREQ(RegGetString("name2", nullptr), "Kira"); }},
  });
}

// A number is used up even when its picture fails: 002 fails and the next is 003. Existing
// pictures are passed over regardless of letter case. With 001 and "scr003.BMP" present, two
// screenshots take 002 and 004 and leave the counter at 5.
TEST_F(GameCommandsTest, WritesScreenshotsListsKeysAndTypesFiles) {
  Run({
      {"screenshots are numbered from 1, also past a failure", [](World&) { g_shotsToFail = 2; },
       {"screenshot", "screenshot", "screenshot"},
       {"Wrote screenshot \"ScreenShots\\Scr001.bmp\"", "ERROR: writing screenshot to \"ScreenShots\\Scr002.bmp\"",
        "Wrote screenshot \"ScreenShots\\Scr003.bmp\""},
       {"shot ScreenShots\\Scr001.bmp", "shot ScreenShots\\Scr002.bmp", "shot ScreenShots\\Scr003.bmp"}},
      {"screenshots go to the user's folder and pass over the pictures of earlier runs",
       [this](World&) {
         home_.Write("ScreenShots/Scr001.bmp", "earlier");
         home_.Write("ScreenShots/scr003.BMP", "earlier");
       },
       {"screenshot", "screenshot"},
       {"Wrote screenshot \"ScreenShots\\Scr002.bmp\"", "Wrote screenshot \"ScreenShots\\Scr004.bmp\""},
       {"shot ScreenShots\\Scr002.bmp", "shot ScreenShots\\Scr004.bmp"},
       [this](World&) {
         // Compared as paths and not as strings, so a different but equal way of writing the
         // separators does not fail the test.
         EXPECT_EQ(std::filesystem::path(g_shotFolder), home_.path());
         EXPECT_EQ(g_screenshotCounter, 5);
         int folders = 0;
         // The lambda captures nothing, so that it can be passed as a plain function pointer. The
         // counter travels through the last argument instead.
         fs_->FileServiceForEachFolder([](FolderEntry, FileRecord*, std::uint32_t, void* n) {
           ++*static_cast<int*>(n);
           return 0;
         }, &folders);
         EXPECT_EQ(folders, 1) << "the user's folder is a search folder only while the picture is written";
       }},
      {"key bindings", [](World&) {
         // The keys are bound out of order and one in lower case. The bare "key" must list "B"
         // before "F1", and "key F2" prints nothing because that key is not bound.
         ASSERT_EQ(BindKey("F1", "+fire 1"), kResultOk);
         ASSERT_EQ(BindKey("b", "view h"), kResultOk);
       },
       {"key f1", "key F2", "key"}, {"F1 +fire 1", "B view h", "F1 +fire 1"}, {}},
      {"type prints text files from the search folders", nullptr, {"type", "type notes.txt"},
       {"usage: type <filename> [<filename> ...]", "first line", "second line", "last without end"}, {}},
      {"type stops at a file it cannot open and refuses names outside the data", nullptr,
       {"type missing.txt notes.txt", "type ../Data/notes.txt"}, {"*"}, {},
       [](World&) {
         // Guards the reads of the first and last line below. The name in the second command leads
         // to a file that does exist, so its error comes from the form of the name and not from a
         // missing file.
         ASSERT_GE(g_printed.size(), 2u);
         EXPECT_EQ(g_printed[0], "ERROR: Can't open file \"missing.txt\".");
         EXPECT_EQ(g_printed.back(), "ERROR: Can't open file \"../Data/notes.txt\".");
         for (const std::string& l : g_printed) EXPECT_NE(l, "first line");
       }},
      {"type tells a file it cannot read from a missing one and prints nothing for an empty one",
       [this](World&) {
         // A folder with a file's name is there to be found but cannot be read, which brings out
         // the reading error. The lines of notes.txt are expected once, from the first command, so
         // the second one must stop at the folder.
         std::filesystem::create_directories(root_.path() / "Data" / "folder.txt");
         root_.Write("Data/empty.txt", "");
       },
       {"type empty.txt notes.txt", "type folder.txt notes.txt"},
       {"first line", "second line", "last without end", "ERROR: Reading file \"folder.txt\"."}, {}},
  });
}

// Every number a command reads is read whole: each bad word below (empty, not a number,
// negative, huge, NaN, a number with something after it) is refused with the command's
// usage or help line and leaves what the command sets as it was. Where a command gives
// a sign its own meaning (a negative game speed, a volume of 0 or below, a view
// priority) the other tests hold that rule.
TEST_F(GameCommandsTest, RefusesBadNumbersWithTheUsageAndChangesNothing) {
  // One command with a gap for the bad word, tried with each word in a fresh World. The same lines
  // and calls are expected for every word of a row, so a word that gets a different answer needs a
  // row of its own.
  struct Row {
    const char* command;  // %s: the bad word
    std::function<void(World&)> setup;
    std::vector<const char*> words;
    std::vector<std::string> printed;
    std::vector<std::string> calls;
    std::function<std::string()> value;  // what the command would change
  };
  // The words catch different ways of reading a number badly: "5x" a reader that stops at the
  // first letter, "0x10" one that takes other bases, and 99999999999 one that overflows, since 32
  // signed bits end at 2147483647.
  const std::vector<const char*> all = {"", "abc", "-1", "1e30", "99999999999", "nan", "5x", "\"", "0x10"};
  // For commands where an empty word means no value at all and is allowed, as a bare "cpmode" or
  // "size" has a meaning or answer of its own.
  const std::vector<const char*> noEmpty(all.begin() + 1, all.end());
  // For rows that have no single value to watch. The comparison before and after then holds by
  // itself, and the printed lines and calls do the checking.
  auto nothing = [] { return std::string(); };
  auto viewSize = [] { return std::to_string(g_viewSize); };
  // Each command text serves as a printf format, so it needs exactly one %s and no other percent
  // sign. In the "jointime" row, "596:99" would come to 35859 minutes or 2151540000 ms, more than
  // a signed 32-bit number holds.
  const std::vector<Row> rows = {
      {"map Sun -f%s", nullptr, all, {}, {"help map"}, nothing},
      {"map Sun -m%s", nullptr, all, {}, {"help map"}, nothing},
      {"map Sun -t%s", nullptr, all, {}, {"help map"}, nothing},
      // The colour and team errors let the player come without them.
      {"player 1 -c%s", [](World& w) { w.Game(); }, all,
       {"ERROR: Player Color must be between 0 and 19", "Player 1 on."}, {"join 255 16"}, nothing},
      {"player 1 -t%s", [](World& w) { w.Game(); }, all,
       {"ERROR: Team number must be between 1 and 4", "Player 1 on."}, {"join 255 16"}, nothing},
      // (A lone quote would take the rest of the line as one word: that is "help start_vehicle".)
      {"vehicle %s jeep", [](World& w) { w.Game(), w.Player(0); }, {"abc", "-1", "1e30", "99999999999", "nan", "5x", "0x10"},
       {"ERROR: Player number must be between 1 and 4"}, {}, nothing},
      {"+killself 1 %s", [](World& w) { w.Game(), w.Player(0); }, noEmpty, {}, {"help killself"},
       [] { return std::to_string(g_selfDestructTimes[0]); }},
      {"size %s", nullptr, noEmpty, {}, {"help size"}, viewSize},
      {"cpcamsize %s", [](World& w) { w.Game(0), ExecuteCommandLine("cpuplayer on"); }, all,
       {"usage: cpcamsize 0 - 1", "Current size = 0.3"}, {},
       [] { return std::to_string(g_computerPlayer->viewSize); }},
      {"cpmode %s", nullptr, noEmpty, {"usage: cpmode 1 - 4", "Current mode = 1"}, {},
       [] { return std::to_string(g_worldSettings.cp_ctrl.def_mode); }},
      {"gamespeed %s", nullptr, {"", "abc", "1e30", "nan", "-nan", "inf", "5x", "\"", "0x10"}, {"usage: gamespeed <num>"},
       {}, [] { return std::to_string(g_gameSpeed); }},
      {"jointime %s", nullptr, {"abc", "-1", "1e30", "99999999999", "nan", "5x", "1:x", "x:5", "1:-1", "596:99", "0x10"},
       {"usage: jointime [minutes | hours:minutes]"}, {},
       [] { return std::to_string(g_worldSettings.prefs.join_time); }},
      {"jointime %s", [](World& w) { w.Game(); }, {"abc", "-1", "nan", "5x"},
       {"usage: jointime [minutes | hours:minutes]"}, {}, [] { return std::to_string(g_currentGame->joinDeadline); }},
      {"volume %s", nullptr, {"abc", "1e30", "-1e30", "99999999999", "nan", "5x", "\"", "0x10"}, {"usage: volume [percent]"}, {},
       [] { return std::to_string(SoundManager::Current()->level) + " " +
                   std::to_string(SoundManager::Current()->SoundGetMasterVolume()); }},
      {"detail F %s", nullptr, noEmpty, {}, {"help detail"}, [] { return std::to_string(g_pUiData->fogDetail); }},
      {"setname %s Kira", nullptr, noEmpty, {}, {"help setname"},
       [] { return std::string(RegGetString("name1", "-")); }},
  };
  for (const Row& row : rows) {
    for (const char* word : row.words) {
      char line[96];
      std::snprintf(line, sizeof line, row.command, word);
      SCOPED_TRACE(line);
      Reset();
      World world;
      // Set after Reset, which puts the settings and UI data back. The values differ from what a
      // careless reader would make of the bad words, for instance 5 from "5x", so a wrongly
      // accepted word shows up as a change. The mode of 1 is also what "Current mode = 1" expects.
      g_worldSettings.cp_ctrl.def_mode = 1;
      g_worldSettings.prefs.join_time = 120000;
      g_viewSize = 80;
      g_pUiData->fogDetail = 30;
      if (row.setup) row.setup(world);
      // Gives the camera a known size, so that the refusal can be expected to report "Current size
      // = 0.3".
      if (g_computerPlayer) ExecuteCommandLine("cpcamsize 0.3");
      // Taken after the setup and the size above, so that the one command under test is all that
      // lies between the two readings.
      const std::string before = row.value();
      g_printed.clear();
      g_calls.clear();
      ExecuteCommandLine(line);
      EXPECT_EQ(g_printed, row.printed);
      EXPECT_EQ(g_calls, row.calls);
      EXPECT_EQ(row.value(), before);
    }
  }
}

// Every help topic the commands show has its text in the sample settings database.
TEST(GameCommandsHelp, EveryTopicHasASampleText) {
  FileService* fs = CreateFileService();
  ASSERT_NE(fs, nullptr);
  ASSERT_EQ(fs->FileServiceAddFolder((std::string(TARVEX_TEST_GAME_DIR) + "/Data").c_str(), nullptr, 0, nullptr),
            kResultOk);
  g_fileService = fs;
  ASSERT_EQ(DbInit(), kResultOk);
  ASSERT_EQ(DbLoadFile("TarvexII.dat", nullptr), kResultOk);
  DbNode* help = DbFindNode("help", nullptr);
  // Has to be fatal: a null parent would make the topic searches below start from the same place
  // as this one, instead of under "help".
  ASSERT_NE(help, nullptr);
  for (const char* topic : {"map", "player", "camera", "start_vehicle", "killself", "hud", "cpuplayer", "jetmode",
                            "helimode", "centerturret", "god!", "view", "size", "setname", "pause", "detail"})
    EXPECT_NE(DbFindNode(topic, help), nullptr) << topic;
  // Taken down in the reverse order: first the database, then the global pointer, then the file
  // service itself.
  DbFreeAll();
  g_fileService = nullptr;
  fs->Release();
}

}  // namespace
