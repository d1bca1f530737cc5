// The serial set-up screen: one side hosts the session "SerialGame" and goes on to the
// host set-up screen, the other lists sessions over the serial cable and joins the
// first one found, which starts the game. The system cursor's show count is raised and
// lowered by exactly one step around each call.
#pragma once

#include <memory>

#include "game/frontend/screens/modem_serial/link_setup_screen.h"

inline constexpr const char* kSerialUnavailableText = "Serial cable play is\nnot available on\nthis computer.";

class SerialSetupScreen : public LinkSetupScreen {
 public:
  static constexpr Area kHostArea{478, 16, 609, 98}, kJoinArea{30, 16, 161, 98};

  explicit SerialSetupScreen(const ScreenContext& context, std::unique_ptr<LinkCalls> calls = nullptr);

  std::uint32_t Draw(WParam, LParam) override;

 private:
  void Release(int x, int y) override;
  void Host();
  void Join();
};

// The serial screen's listing callback: the modem screen's.
bool SerialEnumCallback(const plat::NetSessionDesc* session, std::uint32_t* timeOut, std::uint32_t flags,
                        void* context);
