// The menus' shell: one screen at a time on the game's own window, the navigation
// codes the screens post, the screen history that "back" walks, the videos between
// screens, and the console lines that start the chosen game.
#include "game/frontend/front_end.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "game/app/app.h"
#include "game/core/console/console_commands.h"
#include "game/core/console/console_output.h"
#include "game/core/data/ui_record.h"
#include "game/frontend/menu/menu_display.h"
#include "game/frontend/menu/menu_screen.h"
#include "game/frontend/menu/video_screen.h"
#include "game/frontend/screens/screen_factory.h"
#include "game/frontend/shell/front_end_shell.h"
#include "game/net/connection/net_connection.h"
#include "platform/system/system.h"

const char* g_pMessageString = "Please point\ng_pMessageString\nto the message str.";
ScreenHistory g_ScreenHistory;

// With depth 256, entries 2 to 255 move down to 1 to 254, depth becomes 255 and the new entry goes
// into slot 255. Slot 0 is never moved.
void ScreenHistory::Push(std::uint8_t entry) {
  if (depth >= kSize) {
    std::memmove(entries + 1, entries + 2, kSize - 2);
    depth = kSize - 1;
  }
  if (depth < 0) depth = 0;
  entries[depth++] = entry;
}

namespace {

constexpr Result kInitFailed = Result(0x80004005);
constexpr const char* kVideoFolder = "Data\\UIArt\\";
constexpr int kVideoFrameRate = 30;
// Two messages the platform layer does not send of its own, handled for whoever posts
// them.
constexpr std::uint32_t kMsgEraseBackground = 0x0014, kMsgSetCursor = 0x0020;

// Owns the screen and the display; sound, connection and window are borrowed from the caller of
// FrontEndStart. Screens hold a plain pointer to the display, so the teardown code deletes the
// screen first.
struct Shell {
  std::unique_ptr<MenuScreen> screen;
  std::unique_ptr<MenuDisplay> display;
  SoundManager* sound = nullptr;
  NetConnection* connection = nullptr;
  plat::Window* window = nullptr;
  plat::WindowProc previousProc = nullptr;
  // Replaces the next code of one video; 0 means none. StartVideoScreen uses it and clears it.
  std::int32_t nextCodeOverride = 0;
  bool started = false;
};
Shell s_shell;

// The videos between screens.
struct VideoCode {
  const char* file;
  // next is the navigation code that follows the video, or that is posted in its place when videos
  // are off.
  int next, clear, letterbox, chainSkip;
};
constexpr int kFirstVideoCode = 200;
// The position is the code: entry i answers to 200 + i, so inserting or reordering entries changes
// what the codes play. Code 204 leads to 217, that to 205, and that to 100, the name screen.
constexpr VideoCode kVideos[] = {
    {"Kelvory.smk", 201, 1, 0, 1},  {"Dunmarsh.smk", 202, 1, 0, 1}, {"Quendral.smk", 203, 1, 1, 1},
    {"Morvaine.smk", 204, 1, 1, 1}, {"Tarvex2.smk", 217, 1, 1, 1},  {"UI_LBox_W.smk", 100, 1, 0, 0},
    {"UI_Mon1_W.smk", 101, 0, 0, 0}, {"UI_Mon2_W.smk", 103, 0, 0, 0}, {"UI_Mon2_W.smk", 104, 0, 0, 0},
    {"UI_Mon2_W.smk", 102, 0, 0, 0}, {"UI_MapT_W.smk", 109, 0, 0, 0}, {"UI_Mon3_W.smk", 108, 0, 0, 0},
    {"UI_MapT_W.smk", 109, 0, 0, 0}, {"UI_SelM_W.smk", 500, 0, 0, 0}, {"Win.smk", 205, 1, 0, 0},
    {"Lose.smk", 205, 1, 0, 0},     {"Draw.smk", 205, 1, 0, 0},     {"Orv.smk", 205, 1, 0, 1},
};
// 18 entries make this 200 + 18 - 1 = 217.
constexpr int kLastVideoCode = kFirstVideoCode + int(sizeof kVideos / sizeof kVideos[0]) - 1;

// The screens of the screen codes: their history byte and the connection kind they set
// (0 none).
struct ScreenCode {
  int code;
  // Pushed when the screen opens. With 0 the screen still takes a slot, but Back never returns to
  // it.
  std::uint8_t history;
  std::int32_t connectionKind;
  const char* name;
};
// Codes 100, 102 and 107 have no row because FrontEndNavigate deals with them before it searches
// this table.
constexpr ScreenCode kScreens[] = {
    {101, 101, 0, "main menu"},       {103, 103, 301, "TCP/IP game browser"}, {104, 104, 302, "IPX game browser"},
    {105, 105, 304, "serial set-up"}, {106, 106, 303, "modem set-up"},        {108, 108, 0, "host set-up"},
    {109, 109, 0, "map table"},       {110, 110, 0, "controls"},              {111, 111, 0, "options"},
    {112, 112, 0, "medals"},          {113, 0, 0, "statistics"},              {114, 0, 0, "message"},
    {115, 0, 0, "credits"},
};

// Without UI data videos count as off.
bool VideosOn() { return g_pUiData && g_pUiData->videosOn != 0; }

// Built anew for each screen, so that it carries the pointers the shell holds at that moment.
ScreenContext Context() {
  return ScreenContext{s_shell.window, s_shell.display.get(), s_shell.sound, g_pUiData, s_shell.connection};
}

void DeleteScreen() { s_shell.screen.reset(); }

// Opens the name screen at the bottom of the history; when even it cannot be made the
// menus cannot go on, and the program quits.
void OpenNameScreen() {
  // The old screen is destroyed before the new one is made, so two screens never hold their
  // resources at the same time.
  DeleteScreen();
  // Reset already puts 100 at the bottom with depth 1, which is why this screen is not pushed as
  // the others are.
  g_ScreenHistory.Reset();
  s_shell.screen = CreateMenuScreen(kCodeNameScreen, Context());
  if (s_shell.screen) return;
  ConsolePrintf("ERROR: the name screen cannot be opened; the program ends");
  // Called directly, not posted: FrontEndWindowProc ignores a change-screen message when there is
  // no current screen, and here there is none.
  FrontEndNavigate(kCodeQuit, 0);
}

void OpenScreen(const ScreenCode& entry) {
  DeleteScreen();
  // Written before the screen is made, so its constructor can already read the new kind. Rows with
  // 0 leave the earlier choice alone.
  if (entry.connectionKind && g_pUiData) g_pUiData->connectionKind = entry.connectionKind;
  s_shell.screen = CreateMenuScreen(entry.code, Context());
  if (!s_shell.screen) {
    ConsolePrintf("ERROR: the menus' %s screen (%d) cannot be opened; back to the name screen", entry.name,
                  entry.code);
    OpenNameScreen();
    return;
  }
  // Only a screen that opened enters the history; on failure OpenNameScreen has reset it.
  g_ScreenHistory.Push(entry.history);
}

// Opens no screen itself but sets up the UI data and posts where to go: one local player goes
// through video 212 to the map table (109), several go to the host set-up (108).
void SinglePlayer() {
  // Stands for this step in the history, and Back passes over it. From 100, 101, 0, 108, going
  // back from the host set-up leads to the main menu, 101.
  g_ScreenHistory.Push(0);
  if (g_pUiData) g_pUiData->connectionKind = kConnectionKindSingle;
  NetDisconnect(s_shell.connection);
  // The count is stored less one, so 0 means a single local player. Missing UI data takes the same
  // way.
  if (!g_pUiData || g_pUiData->localPlayerCountLess1 == 0) {
    if (g_pUiData) {
      g_pUiData->multiplayer = 0;
      g_pUiData->gameKind = 400;
    }
    PostScreenCode(212);
  } else {
    g_pUiData->multiplayer = 1;
    PostScreenCode(108);
  }
}

// Drops the entry of the current screen, then walks down to the nearest entry that is not 0. With
// 100, 101, 0 and depth 3, depth falls to 2 and then to 1, where 101 is found and posted.
void Back() {
  ScreenHistory& h = g_ScreenHistory;
  if (h.depth <= 0) {
    h.Reset();
    // Stays 0 until the name screen opens and resets it; another Back before then ends in this
    // same branch.
    h.depth = 0;
    PostScreenCode(kCodeNameScreen);
    return;
  }
  if (h.depth > ScreenHistory::kSize) h.depth = ScreenHistory::kSize;
  --h.depth;
  while (h.depth > 0) {
    --h.depth;
    if (h.entries[h.depth] != 0) break;
  }
  // depth now equals the index of the target, so when OpenScreen pushes that screen again it lands
  // in its old slot and does not appear twice. If the walk reaches the bottom, slot 0 gives the
  // name screen.
  PostScreenCode(h.entries[h.depth]);
}

// Goes to the entry before the newest one holding the code, not to the code itself. With 100, 101,
// 103, 109, a call with 109 finds index 3, sets depth to 2 and posts 103, which is then pushed
// into slot 2 again.
void BackTo(int code) {
  ScreenHistory& h = g_ScreenHistory;
  // Capped at 255 because a full history has depth 256, one past the last slot.
  int i = h.depth < ScreenHistory::kSize ? h.depth : ScreenHistory::kSize - 1;
  for (; i >= 0; --i)
    if (h.entries[i] == code) break;
  // Index 0 has nothing before it, so that case and a code not found both go to the name screen.
  if (i >= 1) {
    h.depth = i - 1;
    PostScreenCode(h.entries[i - 1]);
    return;
  }
  h.Reset();
  h.depth = 0;
  PostScreenCode(kCodeNameScreen);
}

// Ends the menu run; g_quitFlag is raised only when the whole program is to end.
void Finish(bool quit) {
  g_menusActive = 0;
  if (quit) g_quitFlag = 1;
  DeleteScreen();
}

// Stops at the terminator or at size, whichever comes first, so a completely filled array is not
// read past its end. Quotes go because the results are placed inside quoted ECHO arguments.
std::string WithoutQuotes(const char* text, std::size_t size) {
  std::string out;
  for (std::size_t i = 0; i < size && text[i]; ++i)
    if (text[i] != '"') out += text[i];
  return out;
}

}  // namespace

// --- Entry points of the menu step --------------------------------------------------

Result FrontEndStart(plat::Window* window, SoundManager* sound, NetConnection* connection) {
  s_shell.started = true;
  s_shell.window = window;
  s_shell.display = MenuDisplayCreate(window);
  if (!s_shell.display) return kInitFailed;
  const Result mode = MenuDisplaySetMode(s_shell.display.get(), 640, 480, 16);
  if (mode != kResultOk) {
    // Released before the pointer is dropped, as everywhere the shell gives up its display.
    MenuDisplayRelease(s_shell.display.get());
    s_shell.display.reset();
    return mode;
  }
  if (!sound) {
    char text[64];
    std::snprintf(text, sizeof text, "Init Failed (%08lx)\n", 0ul);
    ConsolePrintf("ERROR: %s", text);
    plat::MessageBox("ERROR", text, plat::kMbOk);
    return kInitFailed;
  }
  s_shell.sound = sound;
  s_shell.connection = connection;
  if (g_pUiData) std::snprintf(g_pUiData->commandLine, sizeof g_pUiData->commandLine, "%s", "TarvexII.exe");
  if (VideosOn()) {
    auto video = std::make_unique<VideoScreen>(window, s_shell.display.get(), sound, g_pUiData, true);
    // The opening video hands on to code 205, whose own video leads to the name screen.
    video->Start((std::string(kVideoFolder) + "All2.smk").c_str(), 205, kVideoFrameRate, 1);
    s_shell.screen = std::move(video);
  } else {
    s_shell.screen = CreateMenuScreen(kCodeNameScreen, Context());
  }
  return kResultOk;
}

Result EnterFrontEnd(int code, int nextCodeOverride) {
  g_menusActive = 1;
  if (s_shell.window) {
    // Kept so that LeaveFrontEnd can put it back. It has to be read before the next line replaces
    // it, and each entry should be paired with one LeaveFrontEnd.
    s_shell.previousProc = plat::WindowGetProc(s_shell.window);
    plat::WindowSetProc(s_shell.window, FrontEndWindowProc);
  }
  // A negative code asks for BackTo: -109 posts kCodeBackTo with 109 as its argument. Zero starts
  // the video chain at 204.
  if (code < 0)
    PostScreenCode(kCodeBackTo, plat::WParam(-code));
  else
    PostScreenCode(code == 0 ? 204 : code);
  // Setting this after the post is in time, since the posted message is handled only when the
  // window's messages are next processed. With code 0 and override 101, video 204 is followed by
  // the main menu instead of 217.
  s_shell.nextCodeOverride = nextCodeOverride;
  return kResultOk;
}

int FrontEndTick() {
  MenuScreen* screen = s_shell.screen.get();
  if (!screen || !screen->ready) return 0;
  screen->OnTimer(0, 0);
  // Read again from the shell because OnTimer may have replaced or deleted the screen, which would
  // leave the local pointer dangling.
  return s_shell.screen ? int(s_shell.screen->ready) : 0;
}

// True whenever the current screen is not a video, and also with no screen, as the cast of a null
// pointer gives null.
bool FrontEndIdle() { return dynamic_cast<VideoScreen*>(s_shell.screen.get()) == nullptr; }

void LeaveFrontEnd() {
  // The window may already be gone when the menus end, so it is checked before its procedure is
  // restored.
  if (s_shell.window && s_shell.previousProc && plat::WindowExists(s_shell.window))
    plat::WindowSetProc(s_shell.window, s_shell.previousProc);
  // Makes a second call harmless: there is no procedure left to restore.
  s_shell.previousProc = nullptr;
  DeleteScreen();
}

void FrontEndStop() {
  DeleteScreen();
  if (s_shell.display) {
    MenuDisplayRelease(s_shell.display.get());
    s_shell.display.reset();
  }
}

// The order is the order of execution: the names are set before the map line starts the game. Two
// players on map x with kind 401, multiplayer on, teamCountChoice 1, flagsToWin 3 and noLSwitch 0
// give "map x -t2 -f3 -L".
std::vector<std::string> FrontEndLaunchLines(const UiData& ui, bool joining) {
  std::vector<std::string> lines;
  lines.push_back("ECHO \"****** " + WithoutQuotes(ui.gameName, sizeof ui.gameName) + " ******\" \n\n");
  int players = ui.localPlayerCountLess1 + 1;
  // Held within 1 to 4 because the count indexes playerNames below.
  if (players < 1) players = 1;
  if (players > 4) players = 4;
  for (int i = 1; i <= players; ++i) {
    const std::string name = WithoutQuotes(ui.playerNames[i - 1], sizeof ui.playerNames[i - 1]);
    lines.push_back("setname " + std::to_string(i) + " " + name);
    lines.push_back("ECHO \"*** " + name + " ***\" \n");
  }
  if (joining) return lines;
  std::string map = "map " + WithoutQuotes(ui.mapName, sizeof ui.mapName);
  // The first match wins: kind 402 gives -duel even when multiplayer is 0, and -t is added only
  // for kind 401 with multiplayer on.
  if (ui.gameKind == 402)
    map += " -duel";
  else if (ui.multiplayer == 0)
    map += " -1";
  else if (ui.gameKind == 401)
    map += " -t" + std::to_string(ui.teamCountChoice + 1);
  map += " -f" + std::to_string(ui.flagsToWin);
  if (ui.noLSwitch == 0) map += " -L";
  lines.push_back(map);
  lines.push_back("ECHO \"" + map + "\"");
  return lines;
}

// Turns the choices in the UI data into console lines and runs them one by one; does nothing
// without UI data.
void LaunchGameCommands() {
  if (!g_pUiData) return;
  const NetConnection* c = s_shell.connection ? s_shell.connection : &g_netConnection;
  // A machine that is connected but not the host joins, so it runs no map line and its state is
  // left alone below.
  const bool joining = c->isConnected && !c->isHost;
  // Compared after the lines have run; an unchanged value is taken to mean that no game started.
  const std::int32_t before = g_appState;
  for (const std::string& line : FrontEndLaunchLines(*g_pUiData, joining)) ExecuteCommandLine(line.c_str());
  // The next menu run says that the game did not start unless the game has replaced
  // the state: a map that failed to load has said so with a state of its own.
  if (!joining && g_appState == before) g_appState = kAppStateCannotStart;
}

// --- Navigation --------------------------------------------------------------------

void PostScreenCode(int code, plat::WParam wParam) {
  // Posting instead of navigating directly lets a screen ask for a change from inside its own
  // handler: navigation deletes the current screen, which must not happen while its code is still
  // running. The code travels in lParam and its argument in wParam; without a window the request
  // is dropped.
  if (s_shell.window) plat::PostWindowMessage(s_shell.window, kMsgChangeScreen, wParam, plat::LParam(code));
}

void StartVideoScreen(plat::Window* window, const char* file, int nextCode, int frameRate, int clear, int letterbox,
                      int chainSkip) {
  const int next = s_shell.nextCodeOverride ? s_shell.nextCodeOverride : nextCode;
  if (VideosOn()) {
    DeleteScreen();
    auto video = std::make_unique<VideoScreen>(window, s_shell.display.get(), s_shell.sound, g_pUiData, letterbox != 0);
    if (chainSkip) video->SetVideoChainSkip(true);
    VideoScreen* playing = video.get();
    // Made the current screen before Start runs; the plain pointer remains usable because the
    // shell now owns the object.
    s_shell.screen = std::move(video);
    playing->Start((std::string(kVideoFolder) + file).c_str(), next, frameRate, clear);
  } else {
    PostScreenCode(next);
  }
  // Cleared on both paths, so the override affects one step of a chain and the following videos
  // use their own next codes.
  s_shell.nextCodeOverride = 0;
}

// Tries the special codes first, then the screen table, then the video range, and last the
// commands. Most paths delete the current screen, so a caller must not touch it afterwards.
void FrontEndNavigate(int code, plat::WParam wParam) {
  if (code == kCodeNameScreen) {
    OpenNameScreen();
    return;
  }
  if (code == kCodeSinglePlayer) {
    SinglePlayer();
    return;
  }
  if (code == kCodeNothing) return;
  for (const ScreenCode& entry : kScreens) {
    if (entry.code != code) continue;
    OpenScreen(entry);
    return;
  }
  if (code >= kFirstVideoCode && code <= kLastVideoCode) {
    // The range check above keeps the index inside the table: 200 gives 0 and 217 gives 17.
    const VideoCode& v = kVideos[code - kFirstVideoCode];
    StartVideoScreen(s_shell.window, v.file, v.next, kVideoFrameRate, v.clear, v.letterbox, v.chainSkip);
    return;
  }
  switch (code) {
    case kCodeStartGame:
      g_menusActive = 0;
      // Tells the program outside the menus what to do next; the menus themselves only stop and
      // drop their screen.
      g_appState = kAppStateStartGame;
      DeleteScreen();
      return;
    case kCodeLeave:
      Finish(false);
      // Empties the chosen map name by ending the string at its first character.
      if (g_pUiData) g_pUiData->mapName[0] = 0;
      return;
    case kCodeQuit: Finish(true); return;
    case kCodeBack: Back(); return;
    case kCodeBackTo: BackTo(int(wParam)); return;
    default: ConsolePrintf("ERROR: the menus have no screen %d", code); return;
  }
}

// Passes window messages to the current screen. Cases that break go on to the default procedure as
// well; those that return 0 keep the message from it.
plat::LResult FrontEndWindowProc(plat::Window* window, std::uint32_t message, plat::WParam wParam,
                                 plat::LParam lParam) {
  // Each case uses this pointer for a single call at most, since a handler may replace or delete
  // the screen.
  MenuScreen* screen = s_shell.screen.get();
  switch (message) {
    case plat::kMsgCreate: return 0;
    case plat::kMsgDestroy:
      // The screen goes before the display it draws on.
      DeleteScreen();
      if (s_shell.display) {
        MenuDisplayRelease(s_shell.display.get());
        s_shell.display.reset();
      }
      s_shell.sound = nullptr;
      s_shell.connection = nullptr;
      plat::PostQuitMessage(0);
      break;
    case plat::kMsgPaint: break;
    case kMsgEraseBackground: return screen ? screen->OnEraseBackground(wParam, lParam) : 0;
    case plat::kMsgActivateApp:
      if (wParam == 0) {
        // Losing activation is answered by posting an activation to itself, and the screen is not
        // told. Through this route OnActivateApp therefore sees only non-zero values, and the
        // screen goes on drawing.
        plat::PostWindowMessage(window, plat::kMsgActivateApp, 1, lParam);
        return 0;
      }
      {
        // The menus' own window stands in for a hidden game window.
        plat::Window* shown = MenuShownWindow() ? MenuShownWindow() : window;
        // Skipped when the window is already active, so that no needless activation is requested.
        if (plat::ActiveWindow() != shown) plat::WindowActivate(shown);
      }
      if (screen) screen->OnActivateApp(wParam, lParam);
      break;
    case kMsgSetCursor:
      if (screen) screen->OnSetCursor(wParam, lParam);
      break;
    case plat::kMsgKeyDown:
      if (screen) screen->OnKeyDown(wParam, lParam);
      break;
    case plat::kMsgKeyUp:
      if (screen) screen->OnKeyUp(wParam, lParam);
      break;
    case plat::kMsgChar:
      if (screen) screen->OnChar(wParam, lParam);
      break;
    case plat::kMsgSysKeyDown:
      // A screen that takes system keys as its own (1) keeps Alt+F4 from closing.
      if (screen && screen->OnSysKeyDown(wParam, lParam)) return 0;
      break;
    case plat::kMsgSysKeyUp:
      if (screen) screen->OnSysKeyUp(wParam, lParam);
      break;
    case plat::kMsgSysCommand: {
      // The low four bits are masked off before the comparison, so 0xF142 also counts as 0xF140.
      const plat::WParam command = wParam & 0xFFF0;
      if (command == 0xF140 || command == 0xF170) return 0;
      break;
    }
    case plat::kMsgTimer:
      if (screen) screen->OnTimer(wParam, lParam);
      // Timer messages end here, while FrontEndTick drives the same OnTimer directly.
      return 0;
    case plat::kMsgMouseMove:
      if (screen) screen->OnMouseMove(wParam, lParam);
      break;
    case plat::kMsgLButtonDown:
      if (screen) screen->OnLButtonDown(wParam, lParam);
      break;
    case plat::kMsgLButtonUp:
      if (screen) screen->OnLButtonUp(wParam, lParam);
      break;
    case plat::kMsgMouseWheel:
      if (screen) screen->OnMouseWheel(wParam, lParam);
      break;
    case kMsgChangeScreen:
      // Ignored without a current screen, so a code still in the queue after the menus have ended
      // cannot open a screen again.
      if (screen) FrontEndNavigate(int(lParam), wParam);
      break;
    case kMsgModalResult1:
      if (screen) screen->OnModalResult1(wParam, lParam);
      break;
    case kMsgModalResult2:
      if (screen) screen->OnModalResult2(wParam, lParam);
      break;
    case kMsgModalResult3:
      if (screen) screen->OnModalResult3(wParam, lParam);
      break;
    default: break;
  }
  return plat::DefaultWindowProc(window, message, wParam, lParam);
}

// --- What the screens read and change ------------------------------------------------

MenuScreen* FrontEndCurrentScreen() { return s_shell.screen.get(); }
// Null before FrontEndStart and after FrontEndStop or the window's destruction, so callers have to
// check it.
MenuDisplay* FrontEndDisplay() { return s_shell.display.get(); }
plat::Window* FrontEndWindow() { return s_shell.window; }
int FrontEndAppState() { return g_appState; }
void FrontEndSetAppState(int state) { g_appState = state; }
void FrontEndSetExitLaunch(int launch) { g_exitLaunch = launch; }
bool FrontEndMenusRunning() { return g_menusActive != 0; }
