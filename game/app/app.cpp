#include "game/app/app.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "common/ascii.h"
#include "common/registry.h"
#include "common/screen_modules.h"
#include "common/tokens.h"
#include "game/core/console/console.h"
#include "game/core/console/console_commands.h"
#include "game/core/console/console_output.h"
#include "game/core/console/console_script.h"
#include "game/core/data/crc.h"
#include "game/core/data/data_files.h"
#include "game/core/data/database.h"
#include "game/core/data/db_schema.h"
#include "game/core/data/file_service.h"
#include "game/core/screen/frame_meter.h"
#include "game/app/frame_pacing.h"
#include "game/app/game_commands.h"
#include "game/core/input/joystick.h"
#include "game/core/input/key_bindings.h"
#include "game/core/sound/music.h"
#include "game/core/screen/panels.h"
#include "game/core/data/preload.h"
#include "game/app/scripted_run.h"
#include "game/core/screen/screen_binding.h"
#include "game/app/screen_chooser.h"
#include "game/core/sound/sound_manager.h"
#include "game/core/sound/sound_startup.h"
#include "game/core/console/terminal_console.h"
#include "game/frontend/front_end.h"
#include "game/frontend/string_table.h"
#include "game/frontend/ui_data.h"
#include "game/net/chat/chat.h"
#include "game/net/transport/net_buffer.h"
#include "game/net/connection/net_connection.h"
#include "game/net/transport/net_transport.h"
#include "game/players/cameras/joy_cam.h"
#include "game/players/session/game_session.h"
#include "game/players/players.h"
#include "game/players/scene.h"
#include "game/world/effects/strings/effect_strings.h"
#include "game/world/map/map_load.h"
#include "interface/module_info.h"
#include "platform/system/clock.h"
#include "platform/system/files.h"
#include "platform/display/screen_saver.h"
#include "platform/system/system.h"
#include "platform/input/keys.h"
#include "platform/system/registry.h"
#include "platform/display/window.h"

// g_quitFlag, g_frontEndFlag, g_mainWindow, g_controlsPending and g_screenModuleName are the
// engine's (game/core/screen/app_state.h).
std::int32_t g_appState = 0;
std::int32_t g_requestedScreen = 0;
std::int32_t g_returnScreen = 0;
std::int32_t g_menusActive = 0;
std::int32_t g_skipFrameTime = 0;
float g_gameSpeed = 1.0f;
std::int32_t g_exitLaunch = 0;
std::int32_t g_lobbyPrepared = 0;
std::int32_t g_setupSwitch = 0;
char g_screenModulePath[260] = {};
char g_lobbyPlayerName[5] = {};
Prompt* g_quitPrompt = nullptr;

namespace {

// The screen-saver switch as the program found it.
bool s_screenSaverWasAllowed = true;
bool s_screenSaverHeld = false;

// The quit prompt's keys: ESC, C and N go back, Q quits, E leaves the game.
const PromptKey kQuitKeys[] = {
    {plat::kKeyEscape, 2}, {'Q', 6}, {'E', 7}, {'C', 2}, {'N', 2}, {0, 0},
};
inline constexpr int kQuitPromptZ = 25000;

// Message states and their language-file strings.
struct MessageState {
  std::int32_t state;
  int string;
  const char* text;
};
const MessageState kMessageStates[] = {
    {kAppStateCannotStart, 201, "Unable to start\nthe game."},
    {kAppStateCannotLoadMap, 202, "Cannot load\nthe map."},
    {kAppStateCannotJoin, 203, "Cannot join\nthe game."},
    {kAppStateMapDiffers, 204, "Map is different\nfrom the\nhost's map."},
    {kAppStateDisconnected, 205, "Disconnected."},
    {kAppStateClientTooOld, 207, "Can't join game.\nYou need\nan update."},
    {kAppStateHostTooOld, 206, "Can't join game.\nHost needs\nan update."},
};
char s_messageText[256];

const char* ResultText(Result r) {
  switch (r) {
    case kResultFail: return "it failed";
    case kResultNotImplemented: return "a screen-module export is missing";
    case kResultOutOfMemory: return "out of memory";
    case kResultBadArgument: return "a bad argument";
    case kResultAccessDenied: return "a file could not be opened or the settings version is wrong";
    case kResultAlreadyRegistered: return "a console command name is taken";
    case kResultWindowFailed: return "the game window could not be made";
    case kResultScreenOpenFailed: return "the screen could not be opened";
    case kResultBadFileData: return "a file is damaged";
    default: return "it failed";
  }
}

// A start step that must succeed: true when it did; otherwise says which step failed
// and why, on the console and on standard error, so that a player can tell why the
// game did not start.
bool MustSucceed(Result r, const char* step) {
  if (r == kResultOk) return true;
  char line[kConsoleLineMax];
  std::snprintf(line, sizeof line, "ERROR: The game cannot start: %s failed (%s, code 0x%08X).", step,
                ResultText(r), unsigned(r));
  ConsolePrintf("%s", line);
  std::fprintf(stderr, "%s\n", line);
  std::fflush(stderr);
  return false;
}

// When the loop last took a message other than a timer's (input, a window change, a
// post): the loop is busy for a while after each.
std::uint32_t s_lastMessageMs = 0;

void PumpUntilEmpty(bool quitStops) {
  plat::Message message;
  while (plat::PeekWindowMessage(message)) {
    if (message.message != plat::kMsgTimer) s_lastMessageMs = plat::TimeMs();
    if (quitStops && message.message == plat::kMsgQuit) {
      g_quitFlag = 1;
      return;
    }
    plat::DispatchWindowMessage(message);
  }
}

// Nothing on the screen moves but the console's edit cursor: no game, no network
// session, no fade under way, no scripted run, and no message for a while. Such frames
// are drawn at the cursor's steps only.
bool LoopIsIdle() {
  return !g_currentGame && !g_netConnection.lobbyConnected && g_fade.current == g_fade.target && g_skipFrameTime == 0 &&
         !ScriptedRunActive() && plat::TimeMs() - s_lastMessageMs >= kIdleAfterMs;
}

void ScreenUpdateIfBound() {
  if (g_screenApi.ScreenUpdate) g_screenApi.ScreenUpdate();
}

}  // namespace

int ScreenForState(std::int32_t state, std::int32_t* returnScreen) {
  switch (state) {
    case kAppStateStart: return 200;
    case kAppStateLobbyHostMenus: return 503;
    case kAppStateLobbyHost: return 108;
    case kAppStateGameLeft:
    case kAppStateGameLeftToo: return 112;
    case kAppStateGameWon: *returnScreen = 112; return 214;
    case kAppStateGameLost: *returnScreen = 112; return 215;
    case kAppStateGameDrawn: *returnScreen = 112; return 216;
    default: break;
  }
  for (const MessageState& m : kMessageStates) {
    if (m.state != state) continue;
    g_pMessageString = GetString(m.string, s_messageText, sizeof s_messageText, m.text);
    return 114;
  }
  return 0;
}

namespace {

// Steps 1 to 6 of the start: which screen module to start. False when none is chosen.
bool ChooseModule(const char* commandLine) {
  g_setupSwitch = CommandLineHasSetup(commandLine) ? 1 : 0;
  const char* name = RegGetString("GfxDLL", nullptr);
  ModuleInfo* info = nullptr;
  std::string relative;
  if (name) {
    relative = std::string("Data\\DLL\\") + name + ".dll";
    if (!g_setupSwitch) info = ProbeScreenModule(relative.c_str());
  }
  // The module the settings name answered its probe: that answer stands (probing it
  // again would load and free the same file once more, at the same result).
  const bool probed = info != nullptr;
  if (!name || g_setupSwitch || !info) {
    FreeModuleInfo(info);
    info = nullptr;
    ChooseScreenModule();
    name = RegGetString("GfxDLL", nullptr);
    if (!name) {
      // A module may have been chosen but not kept: then the settings store is the trouble.
      const std::string problem = plat::RegistryProblem();
      const std::string text =
          problem.empty() ? std::string("There is no Graphics DLL specified.")
                          : problem + ": the screen module to start with cannot be kept.";
      ConsolePrintf("ERROR: %s", text.c_str());
      plat::MessageBox("Tarvex II", text, plat::kMbOk | plat::kMbIconError);
      return false;
    }
  }
  if (!probed) {
    FreeModuleInfo(info);
    relative = std::string("Data\\DLL\\") + name + ".dll";
    info = ProbeScreenModule(relative.c_str());
  }
  std::snprintf(g_screenModuleName, sizeof g_screenModuleName, "%s",
                info && info->name ? info->name : "gfx_soft.dll");
  FreeModuleInfo(info);
  MakeScreenModulePath(nullptr, relative.c_str());
  return true;
}

std::string ModuleStep() { return std::string("starting the screen module \"") + g_screenModulePath + "\""; }

void RunCommandLineCommands(const char* commandLine) {
  // Words that neither start a command nor are "-setup" would otherwise go unnoticed.
  const std::vector<std::string> untaken = CommandLineUntaken(commandLine);
  if (!untaken.empty()) {
    std::string words;
    for (const std::string& w : untaken) words += (words.empty() ? "\"" : " \"") + w + "\"";
    ConsolePrintf("Warning: not taken from the command line: %s (commands begin with \"+\"; TarvexII --help shows "
                  "the forms)",
                  words.c_str());
  }
  for (const std::string& piece : CommandLinePieces(commandLine)) ExecuteCommandLine(piece.c_str());
}

}  // namespace

std::vector<std::string> CommandLinePieces(const char* commandLine) {
  std::vector<std::string> pieces;
  if (!commandLine) return pieces;
  std::string text = ' ' + std::string(commandLine);
  for (char& c : text)
    if (c == '\t') c = ' ';
  std::size_t start = text.find(" +");
  if (start == std::string::npos) return pieces;
  ++start;  // at the '+'
  for (;;) {
    std::size_t cut = text.find(" -", start);
    if (cut == std::string::npos) cut = text.find(" +", start);
    if (cut == std::string::npos) {
      pieces.push_back(text.substr(start + 1));
      return pieces;
    }
    pieces.push_back(text.substr(start + 1, cut - start - 1));
    start = cut + 1;
  }
}

std::vector<std::string> CommandLineUntaken(const char* commandLine) {
  std::vector<std::string> words;
  if (!commandLine) return words;
  std::string text = ' ' + std::string(commandLine);
  for (char& c : text)
    if (c == '\t') c = ' ';
  const std::size_t first = text.find(" +");
  if (first != std::string::npos) text.resize(first);
  const char* cursor = text.c_str();
  char token[256];
  while (NextToken(&cursor, token, sizeof token))
    if (!(token[0] == '-' && EqualsIgnoringCase(token + 1, "setup"))) words.emplace_back(token);
  return words;
}

bool CommandLineHasSetup(const char* commandLine) {
  if (!commandLine) return false;
  const char* cursor = commandLine;
  char token[256];
  while (NextToken(&cursor, token, sizeof token)) {
    if (token[0] == '-' && EqualsIgnoringCase(token + 1, "setup")) return true;
  }
  return false;
}

void MakeScreenModulePath(const char* path, const char* relative) {
  std::string folder;
  if (path) {
    folder = path;
    const std::size_t slash = folder.find_last_of("/\\");
    folder = slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
  } else {
    folder = plat::ProgramFolder();
    if (!folder.empty()) folder += '/';
  }
  std::snprintf(g_screenModulePath, sizeof g_screenModulePath, "%s%s", folder.c_str(), relative ? relative : "");
}

void SetTickTime(std::uint32_t ms) {
  g_worldSettings.stepMs = ms;
  float seconds = float(ms) * 0.001f;
  if (seconds == 0.0f) seconds = 0.1f;
  g_worldSettings.stepSeconds = seconds;
  g_worldSettings.stepRate = 1.0f / seconds;
}

std::uint32_t AdvanceFrameClock(std::uint32_t now) {
  WorldSettings& ws = g_worldSettings;
  const std::uint32_t real = now - ws.frameRealTimeMs;
  const auto scaled = std::int32_t(float(real) * g_gameSpeed);
  FrameMeterAdd(&g_frameMeter, real);
  ws.framesPerSecond1000 = std::uint32_t(FrameMeterFps(&g_frameMeter) * 1000.0);
  ws.frameTimeSumMs += std::uint32_t(scaled);
  ws.frameMs = std::uint32_t(scaled);
  ws.frameSeconds = float(scaled) * 0.001f;
  ws.frameRealTimeMs = now;
  return real;
}

Result QuitCommand(const char*, const char* args, std::uintptr_t, ConsoleCommand*) {
  char* argv[1] = {};
  if (SplitArguments(args, argv, 1) == 1 && EqualsIgnoringCase(argv[0], "now")) {
    g_quitFlag = 1;
    return kResultOk;
  }
  if (g_quitPrompt) return kResultOk;
  auto* prompt = new (std::nothrow) Prompt;
  if (!prompt) return kResultOutOfMemory;
  if (PromptCreate(prompt, kPanelQuit, nullptr, kQuitKeys, QuitPromptResult, 0, kQuitPromptZ) != kResultOk) {
    delete prompt;
    return kResultOutOfMemory;
  }
  g_quitPrompt = prompt;
  return kResultOk;
}

int QuitPromptResult(std::uint32_t result, std::uint32_t) {
  // The prompt is deleted after every answer.
  g_quitPrompt = nullptr;
  if (result == 6) {
    g_quitFlag = 1;
  } else if (result == 7 && g_currentGame) {
    GameSessionDelete();
    NetDisconnect(&g_netConnection);
    g_appState = kAppStateGameLeft;
  }
  return 1;
}

bool StartExitProgram(int exitLaunch, const std::string& programFolder) {
  std::string name;
  std::vector<std::string> args;
  if (exitLaunch == 2) {
    name = "MPlayNow.exe";
  } else if (exitLaunch == 1) {
    name = "AUTORUN.EXE";
    args.push_back("1");
  } else {
    return false;
  }
  const std::string path = plat::ResolvePath(programFolder + "/" + name);
  if (!plat::FileExists(path)) {
    ConsolePrintf("The program \"%s\" is not there beside the game: nothing was started.", name.c_str());
    return false;
  }
  if (!plat::StartProcess(path, args)) {
    ConsolePrintf("ERROR: The program \"%s\" could not be started.", name.c_str());
    return false;
  }
  return true;
}

Result StartUp(const char* commandLine) {
  // Data is found relative to the program folder, wherever the program was started.
  plat::SetCurrentFolder(plat::ProgramFolder());

  // The network's two message buffers come before anything else of the network.
  if (!MustSucceed(NetMessageBuffersInit(), "allocating the network message buffers")) return kResultFail;

  g_lobbyPrepared = std::int32_t(RegGetDword("Lobby", 0));
  RegSetDword("Lobby", 0);

  // The screen saver and the display's power saving are held off while the game runs.
  s_screenSaverWasAllowed = plat::ScreenSaverAllowed();
  s_screenSaverHeld = plat::SetScreenSaverAllowed(false);

  if (!ChooseModule(commandLine)) return kResultFail;

  // COM has no counterpart here: there is nothing to initialise.
  g_fileService = CreateFileService();
  if (!MustSucceed(g_fileService ? kResultOk : kResultFail, "creating the file service")) return kResultFail;
  if (FindGameCd()) {
    const std::string cdData = std::string(CdRootPath()) + "DATA";
    if (!MustSucceed(g_fileService->FileServiceAddFolder(cdData.c_str(), nullptr, 0, nullptr),
                     "adding the CD's DATA folder to the search folders"))
      return kResultFail;
  }
  if (!MustSucceed(g_fileService->FileServiceAddFolder("Data", nullptr, 0, nullptr),
                   "adding the Data folder to the search folders"))
    return kResultFail;
  // The program folder may be read-only and is shared by every user: what the game
  // writes goes to the user's folders, which are searched first so that a written file
  // (a converted texture, a script) is found again. Files made through the service go
  // to the first folder: the cache folder.
  const std::string userData = plat::UserDataFolder(), userCache = plat::UserCacheFolder();
  for (const std::string* folder : {&userData, &userCache}) {
    if (folder == &userCache && userCache == userData) break;
    if (!plat::CreateFolderPath(*folder))
      ConsolePrintf("ERROR: Can't make the user's folder \"%s\"; files written there will fail.", folder->c_str());
    if (!MustSucceed(g_fileService->FileServiceAddFolder(folder->c_str(), nullptr, 0, nullptr),
                     "adding the user's folders to the search folders"))
      return kResultFail;
  }
  InitConfigFolder();

  if (!MustSucceed(RegisterCoreCommands(), "registering the console's core commands") ||
      !MustSucceed(RegisterCommand("quit", QuitCommand, 0, nullptr), "registering the command \"quit\"") ||
      !MustSucceed(BindKey("ESC", "quit"), "binding ESC to \"quit\"") ||
      !MustSucceed(DbInit(), "starting the settings database"))
    return kResultFail;
  // Without its settings database the game runs on its built-in values; that is said
  // once here, not by a warning for every model and sound the database would name.
  const bool settingsFound = InSearchFolders("TarvexII.dat");
  if (!settingsFound)
    ReportMissingDataFile("the settings database", "TarvexII.dat", "the game runs on its built-in values");
  DbLoadFile("TarvexII.dat", nullptr);
  if (!InSearchFolders("objfxstr.dat")) ReportMissingDataFile("the effect strings", "objfxstr.dat", nullptr);
  if (!MustSucceed(ObjectEffectStringsLoad("objfxstr.dat"), "loading the effect strings \"objfxstr.dat\"") ||
      !MustSucceed(ConsoleInit(), "starting the console") || !MustSucceed(ChatInit(), "starting the chat") ||
      !MustSucceed(StartScreenModule(g_screenModulePath), ModuleStep().c_str()) ||
      !MustSucceed(ConsoleCreateView(), "creating the console view") ||
      !MustSucceed(ChatCreateViews(), "creating the chat views") ||
      !MustSucceed(SoundInit(), "starting the sound") || !MustSucceed(KeyBindInit(), "starting the key bindings"))
    return kResultFail;
  ScriptedRunLoad();
  for (Joystick*& slot : g_joysticks) slot = nullptr;
  if (!MustSucceed(JoystickInit(), "starting the joysticks") ||
      !MustSucceed(RegisterGameCommands(), "registering the game's console commands") ||
      !MustSucceed(LoadLanguageFile("Data\\UIArt\\English.lng"), "loading the language file \"Data\\UIArt\\English.lng\""))
    return kResultFail;
  PreloadResources();
  if (!MustSucceed(!settingsFound || LoadBoundResources() ? kResultOk : kResultFail,
                   "loading the models and sounds of the settings") ||
      !MustSucceed(NetSetWindowAndApp(g_mainWindow, kApplicationGuid), "setting up the network connection"))
    return kResultFail;
  NetLoadPrefs();
  SetNetAppHooks({[] { return int(g_appState); }, [](int state) { g_appState = state; },
                  [] { return g_menusActive != 0; }});
  LoadActionWords();
  LoadChatFile();
  if (!MustSucceed(LoadBunkerScenes(), "loading the bunker scenes \"Scenes\\Bunker.lws\" and \"Scenes\\AccBunk.lws\""))
    return kResultFail;
  GetMachineId();
  g_soundManager.SetMaxPlaying(g_worldSettings.prefs.max_sound_channels);

  VersionCommand("version", "", 0, nullptr);
  PrintTextFile("data\\vxnotice.txt");
  Crc16Init();
  JoyCamRegister();
  if (g_screenApi.ViewSetBackdrop && g_screenHost.baseView)
    g_screenApi.ViewSetBackdrop(g_screenHost.baseView, "bak", 64, 64, 1);

  // The menus' record starts from its defaults before any script or the command line
  // sets a part of it; the player's file is read over it below (InitUiData).
  UiDataDefaults();
  ExecuteCommandLine("exec AutoExec.cfg");
  ExecuteCommandLine("exec Local.cfg noerror");
  RunCommandLineCommands(commandLine);
  StartTerminalConsole();

  g_worldSettings.frameRealTimeMs = plat::TimeMs();
  g_worldSettings.frameTimeSumMs = 0;
  FrameMeterReset(&g_frameMeter);
  NetStartFromLobby();
  InitUiData();
  plat::SetEnv("FX_GLIDE_NO_SPLASH", "1");

  g_appState = kAppStateStart;
  if (g_netConnection.lobbyConnected) {
    g_pUiData->netComputerOpponent = 0;
    g_pUiData->computerOpponent = 0;
    g_pUiData->multiplayer = 1;
    if (g_lobbyPrepared) {
      g_pUiData->localPlayerTeam[0] = std::int32_t(RegGetDword("LobbyTeam", 0));
      const char* player = NetGetPlayerName(0);
      std::snprintf(g_lobbyPlayerName, sizeof g_lobbyPlayerName, "%.4s", player ? player : "");
    }
    if (g_netConnection.isHost) {
      g_appState = kAppStateLobbyHostMenus;
      g_requestedScreen = 108;
      if (g_lobbyPrepared) ExecuteCommandLine("exec lobby.cfg");
    } else {
      g_appState = kAppStateLobbyClient;
    }
  } else if (g_netConnection.isConnected) {
    // A machine the command line connected stays outside the menus: a client waits
    // there for the host's game, as a client the lobby started does (in the menus its
    // game would never launch), and a host starts its game from the console.
    g_appState = g_netConnection.isHost ? kAppStateMenusClosed : kAppStateLobbyClient;
  }
  g_worldSettings.frameRealTimeMs = plat::TimeMs();
  return kResultOk;
}

void FrontEndStep() {
  WorldSettings& ws = g_worldSettings;
  GameSessionDelete();
  ExecuteCommandLine("p all off");

  // The fade to black before the menus. Its frames pump the window's messages, so that
  // a quit (the close button, a stop signal, a script's) ends it; and it ends when
  // something else takes the fade over: a game started meanwhile (from the console or
  // a script) fades in, and then waiting for black would never end.
  FadeTo(1.0f, 500);
  for (std::uint32_t last = plat::TimeMs(); g_fade.current < 1.0f && g_fade.target >= 1.0f && !g_quitFlag;) {
    ScriptedRunFrame();
    const std::uint32_t now = plat::TimeMs();
    FadeStep(int(now - last));
    last = now;
    ScreenUpdateIfBound();
    PumpUntilEmpty(true);
    PaceFrame();
  }
  // Quitting leaves at once; a game that was started meanwhile is played, not left for
  // the menus.
  if (g_quitFlag || g_currentGame) return;

  JoystickShutdown();
  if (g_screenApi.ScreenOnOff) g_screenApi.ScreenOnOff(0);
  PumpUntilEmpty(false);

  if (FrontEndStart(g_mainWindow, &g_soundManager, &g_netConnection) != kResultOk) {
    g_quitFlag = 1;
    return;
  }
  int screen = g_requestedScreen;
  if (g_requestedScreen == 0) {
    g_returnScreen = 0;
    screen = ScreenForState(g_appState, &g_returnScreen);
  }
  EnterFrontEnd(screen, g_returnScreen);
  JoystickInit();
  g_requestedScreen = 0;
  g_returnScreen = 0;

  while (g_menusActive && !g_quitFlag) {
    ScriptedRunFrame();
    PumpUntilEmpty(true);
    FrontEndTick();
    SoundUpdate();
    NetPoll();
    NetRefreshSessions(&g_netConnection);
    ws.frameRealTimeMs = plat::TimeMs();
    // A screen that waits for the player draws at the idle steps only, and any message
    // wakes it at once; a video keeps its frame rate.
    PaceFrame(LoopIsIdle() && FrontEndIdle());
  }

  SaveUiConfig();
  JoystickShutdown();
  PumpUntilEmpty(false);
  LeaveFrontEnd();
  FrontEndStop();
  // A client connected from the console syncs and launches between menu runs too,
  // not only while a lobby started the program.
  if (!g_quitFlag && !g_currentGame && g_netConnection.isConnected) NetPoll();
  // The system is not told that a screen saver runs: the desktop keeps its keys.

  if (g_quitFlag || g_appState < kAppStateMenusClosed) return;
  if (g_controlsPending) {
    ExecuteCommandLine("exec controls.cfg");
    g_controlsPending = 0;
  }
  FadeTo(0.0f, 1500);
  if (g_screenApi.ScreenOnOff) g_screenApi.ScreenOnOff(1);
  g_mainWindow = g_screenHost.window;
  ScreenUpdateIfBound();
  JoystickInit();
  LaunchGameCommands();
}

void MainLoopFrame() {
  WorldSettings& ws = g_worldSettings;
  ScriptedRunFrame();
  AdvanceFrameClock(plat::TimeMs());

  if (g_appState < kAppStateMenusClosed && !g_currentGame) {
    FrontEndStep();
    ws.frameRealTimeMs = plat::TimeMs();
    g_skipFrameTime = 1;
    return;
  }

  PumpUntilEmpty(true);
  PollMouse();
  PollAllJoysticks();
  ChatAutoHide();
  if (g_currentGame) g_appState = kAppStateGameRuns;
  UpdateAllPlayers();
  const bool lobbyBefore = g_netConnection.lobbyConnected != 0;
  if (g_currentGame) {
    g_currentGame->GameSessionFrame();
    if (g_appState != kAppStateGameRuns) GameSessionDelete();
  } else if (lobbyBefore || g_netConnection.directPlay) {
    NetPoll();
  }
  if (lobbyBefore && !g_netConnection.lobbyConnected) NetLeaveGame();

  if (g_gamePaused && g_panel.kind != kPanelPaused)
    PanelShow(&g_panel, kPanelPaused, 0, 1500);
  else if (!g_gamePaused && g_panel.kind == kPanelPaused)
    PanelHide(&g_panel);

  FadeStep(int(ws.frameMs));
  MusicUpdate();
  ScreenUpdateIfBound();
  SoundUpdate();

  if (g_skipFrameTime > 0) {
    --g_skipFrameTime;
    ws.frameRealTimeMs = plat::TimeMs();
  }
  // The mouse stays in the window only while a game is driven: the console, a
  // prompt, a pause or no game at all give it back to the desktop.
  const bool capture = g_currentGame && g_appState == kAppStateGameRuns && !g_gamePaused && g_textEntryMode == 0 &&
                       PromptCount() == 0 && g_mainWindow;
  if (capture != plat::MouseCaptured()) plat::WindowCaptureMouse(g_mainWindow, capture);
  PaceFrame(LoopIsIdle());
}

void MainLoop() {
  while (!g_quitFlag) MainLoopFrame();
}

void Shutdown() {
  g_appState = kAppStateLeaving;
  StopTerminalConsole();
  PanelHide(&g_panel);
  DeleteAllPrompts();
  g_quitPrompt = nullptr;
  NetLeaveGame();
  MapUnload();
  DeleteAllPlayers();
  // The joystick camera holds a view, a sound listener and a joystick binding.
  JoyCamShutdown();
  FreeBunkerScenes();
  FrontEndStop();
  JoystickShutdown();
  UnbindAllKeys();
  SoundShutdown();
  StopScreenModule();
  g_mainWindow = nullptr;
  ConsoleShutdown();
  ChatShutdown();
  DbFreeAll();
  FreeCommandRegistry();
  if (g_fileService) g_fileService->Release();
  g_fileService = nullptr;
  FreeStringTable();
  NetMessageBuffersFree();

  // The switch goes back to what it was before the start: a screen saver the user had
  // switched off stays off.
  if (s_screenSaverHeld) plat::SetScreenSaverAllowed(s_screenSaverWasAllowed);
  s_screenSaverHeld = false;

  StartExitProgram(g_exitLaunch, plat::ProgramFolder());
  ScriptedRunShutdown();
}

int WinMain(const char* commandLine) {
  ScriptedRunConfigure();
  // A start that failed has said why; its exit status says that it failed.
  const bool started = StartUp(commandLine) == kResultOk;
  if (started) {
    MainLoop();
    ScriptedRunFinish();
  }
  Shutdown();
  return started ? g_exitLaunch : 1;
}
