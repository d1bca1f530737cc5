// The shell's inside, for the screens and the tests: the screen history, the
// navigation codes, the video chain and the launch lines, and the program state the
// screens may change (the application state, the exit launch, the quit flag).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/display/window.h"

class MenuScreen;
struct MenuDisplay;
struct UiData;

// The screens visited, for "back": a 0 entry is passed over. At program start the
// single entry 100 (the name screen).
struct ScreenHistory {
  static constexpr int kSize = 256;
  std::uint8_t entries[kSize] = {100};
  std::int32_t depth = 1;

  void Reset() {
    entries[0] = 100;
    depth = 1;
  }
  // A full history drops its oldest entry above the bottom, so that the name screen
  // stays at the bottom and the newest screens stay reachable.
  void Push(std::uint8_t entry);
};
extern ScreenHistory g_ScreenHistory;

// Navigation codes.
inline constexpr int kCodeNameScreen = 100, kCodeMainMenu = 101, kCodeSinglePlayer = 102, kCodeNothing = 107,
                     kCodeMessage = 114;
inline constexpr int kCodeStartGame = 500, kCodeLeave = 501, kCodeQuit = 502, kCodeBack = 503, kCodeBackTo = 504;

// The front-end window's procedure while the menus run.
plat::LResult FrontEndWindowProc(plat::Window* window, std::uint32_t message, plat::WParam wParam,
                                 plat::LParam lParam);
// What a navigation code does (the handling of the change-screen message), also with
// no current screen.
void FrontEndNavigate(int code, plat::WParam wParam);
// Plays a video of "Data\UIArt\" as the current screen, or, with videos off, posts
// its next code at once; the next-code override, when set, replaces the next code and
// is cleared.
void StartVideoScreen(plat::Window* window, const char* file, int nextCode, int frameRate, int clear, int letterbox,
                      int chainSkip);

MenuScreen* FrontEndCurrentScreen();
MenuDisplay* FrontEndDisplay();
plat::Window* FrontEndWindow();
// Posts a navigation code to the front-end window.
void PostScreenCode(int code, plat::WParam wParam = 0);

// The console lines that start the game chosen in `ui`: the banner, the local players'
// names, and (unless this machine joins another's game) the map line and its echo.
// Double quotes are dropped from the names.
std::vector<std::string> FrontEndLaunchLines(const UiData& ui, bool joining);

// The program state the screens change.
int FrontEndAppState();
void FrontEndSetAppState(int state);
void FrontEndSetExitLaunch(int launch);
bool FrontEndMenusRunning();
