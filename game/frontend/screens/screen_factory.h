// The menu screens the shell opens by navigation code.
#pragma once

#include <memory>

class MenuScreen;
class SoundManager;
struct MenuDisplay;
struct NetConnection;
struct UiData;
namespace plat {
struct Window;
}

// What every screen is built with.
struct ScreenContext {
  plat::Window* window = nullptr;
  MenuDisplay* display = nullptr;
  SoundManager* sound = nullptr;
  UiData* ui = nullptr;
  NetConnection* connection = nullptr;
};

// The screen of a screen code (100..115); null for a code whose screen is not built.
std::unique_ptr<MenuScreen> CreateMenuScreen(int code, const ScreenContext& context);
