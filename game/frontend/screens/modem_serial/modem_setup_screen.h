// The modem set-up screen: one player answers by hosting the session "ModemGame" and
// goes on to the host set-up screen, the other dials by listing sessions over the
// modem and joins the first one found, which starts the game. Two lights beside Dial
// and Answer (paused at their first frame) and ten blank text lines. The system cursor
// shows while a call runs, for the line's own dialogs.
#pragma once

#include <array>
#include <memory>

#include "game/frontend/screens/modem_serial/link_setup_screen.h"
#include "platform/display/surface.h"

class IndicatorLight;
struct TextField;

inline constexpr const char* kModemUnavailableText = "Modem play is not\navailable on this\ncomputer.";

class ModemSetupScreen : public LinkSetupScreen {
 public:
  static constexpr Area kDialArea{85, 24, 175, 64}, kAnswerArea{85, 83, 175, 123};
  static constexpr int kFields = 10;

  explicit ModemSetupScreen(const ScreenContext& context, std::unique_ptr<LinkCalls> calls = nullptr);
  ~ModemSetupScreen() override;

  std::uint32_t Draw(WParam, LParam) override;

  // For tests.
  const IndicatorLight* light(int i) const { return lights_[std::size_t(i)].get(); }

 private:
  void Release(int x, int y) override;
  void Dial();
  void Answer();
  void HideMenuCursorAndDraw();

  std::array<std::unique_ptr<IndicatorLight>, 2> lights_;
  std::array<std::unique_ptr<TextField>, kFields> fields_;
  std::unique_ptr<plat::Surface> parts_;
};

// The modem screen's listing callback (the shared one).
bool ModemEnumCallback(const plat::NetSessionDesc* session, std::uint32_t* timeOut, std::uint32_t flags,
                       void* context);
