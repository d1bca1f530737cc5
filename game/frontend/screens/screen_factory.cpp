/*
 * Turns a navigation code into a newly built screen, which the caller owns; each screen gets the
 * same context and nothing else.
 */
#include "game/frontend/screens/screen_factory.h"

#include <new>

#include "game/frontend/menu/menu_screen.h"
#include "game/frontend/screens/browser/game_browser_screen.h"
#include "game/frontend/screens/controls/controls_screen.h"
#include "game/frontend/screens/credits/credits_screen.h"
#include "game/frontend/screens/host_setup/host_setup_screen.h"
#include "game/frontend/screens/map_table/map_table_screen.h"
#include "game/frontend/screens/medals/medals_screen.h"
#include "game/frontend/screens/message_screen.h"
#include "game/frontend/screens/modem_serial/modem_setup_screen.h"
#include "game/frontend/screens/modem_serial/serial_setup_screen.h"
#include "game/frontend/screens/name_screen.h"
#include "game/frontend/screens/options/options_screen.h"
#include "game/frontend/screens/setup_screen.h"
#include "game/frontend/screens/statistics/stats_screen.h"

std::unique_ptr<MenuScreen> CreateMenuScreen(int code, const ScreenContext& context) {
  switch (code) {
    case 100: return std::make_unique<NameScreen>(context);
    case 101: return std::make_unique<SetupScreen>(context);
    case 103:
    // Both codes build the same class, and the code is not passed on, so the browser cannot learn
    // from its constructor arguments which of the two opened it.
    case 104: return std::make_unique<GameBrowserScreen>(context);
    case 105: return std::make_unique<SerialSetupScreen>(context);
    case 106: return std::make_unique<ModemSetupScreen>(context);
    case 108: return std::make_unique<HostSetupScreen>(context);
    case 109: return std::make_unique<MapTableScreen>(context);
    case 110: return std::make_unique<ControlsScreen>(context);
    case 111: return std::make_unique<OptionsScreen>(context);
    case 112: return std::make_unique<MedalsScreen>(context);
    case 113: return std::make_unique<StatsScreen>(context);
    case 114: return std::make_unique<MessageScreen>(context);
    case 115: return std::make_unique<CreditsScreen>(context);
    // Not every number between 100 and 115 has a screen: 102 and 107 also end here, so a caller
    // must test for null before using the result.
    default: return nullptr;
  }
}
