// gfxprobe, "Video Mode Setup": offers the installed screen modules that can run on
// this machine, best first, and stores the one chosen as the registry value "GfxDLL",
// which the game reads at its next start. It shares the game's module list and
// registry code and calls nothing of the game.
//
// Command line:
//   gfxprobe [--folder DIR] [--list | --choose NAME | --default]
//   --folder DIR   the game's folder (its "Data\DLL" holds the modules); by default
//                  the folder gfxprobe is in
//   --list         only list the modules on standard output
//   --choose NAME  store the module NAME (its file's base name, such as "gfx_soft";
//                  case ignored) without showing the dialog
//   --default      store the preselected (best) module without showing the dialog
// With none of these the dialog is shown; without a display the modules are listed
// and nothing is stored. Exit code 0 when done (also after "Cancel"), 1 when a choice
// cannot be made or stored, 2 for a bad command line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/list.h"
#include "common/screen_modules.h"
#include "platform/display/dialog.h"

// The drop-down list of the dialog.
inline constexpr int kVideoModeList = 1006;
// The dialog's answer when "OK" could not store the choice.
inline constexpr std::intptr_t kVideoModeNotStored = 3;

// Every module found, best first; lives until the program ends.
extern ListHead g_videoModeList;
// The entry of the module "GfxDLL" names, else the first; kept, not used by the dialog.
extern ScreenModuleEntry* g_registeredEntry;

// The modules offered: those of the list whose availability byte is nonzero, in list
// order. The first is the one preselected.
std::vector<ScreenModuleEntry*> OfferedVideoModes();

// Stores the entry's base name as "GfxDLL"; false when the registry cannot be written.
bool StoreVideoMode(const ScreenModuleEntry& entry);

// The dialog: "Video Mode Setup", 280 x 125 dialog units: the picture, the drop-down
// list, the hint text, "OK" (default) and "Cancel".
const plat::DialogTemplate& VideoModeDialogTemplate();

// Fills the drop-down list with the offered modules and selects the first.
void FillVideoModeList(plat::Dialog* dialog);

// The dialog's procedure: "OK" stores the selected module (ends with 1, or with
// kVideoModeNotStored after reporting a failed write), "Cancel" stores nothing (0).
std::intptr_t VideoModeDlgProc(plat::Dialog* dialog, std::uint32_t message, plat::WParam wParam,
                               plat::LParam lParam);

// The program: the arguments without the program's name; answers the exit code.
int VideoModeSetupMain(const std::vector<std::string>& args);
