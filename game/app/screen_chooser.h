// The game's own chooser of the screen module: the "Select Graphics Mode" dialog over
// the list of installed modules, storing the choice as the registry value "GfxDLL".
#pragma once

#include <cstdint>

#include "common/list.h"
#include "common/screen_modules.h"
#include "platform/display/dialog.h"

// Control ids of the dialog.
inline constexpr int kChooserListBox = 1000;

// The module list while the dialog runs (empty otherwise), and the entry chosen.
extern ListHead g_screenModuleList;
extern ScreenModuleEntry* g_chosenEntry;

// Lists the modules and, when there is at least one, runs the dialog; "OK" stores the
// chosen entry's base name as "GfxDLL", "Cancel" leaves it as it was. The list is
// emptied again before it returns. Without a display the dialog takes its default:
// the module "GfxDLL" names when it is listed, else the best-ranked one.
void ChooseScreenModule();

// The dialog's procedure.
std::intptr_t ChooseModuleDialogProc(plat::Dialog* dialog, std::uint32_t message, plat::WParam wParam,
                                     plat::LParam lParam);

// The dialog: "Select Graphics Mode", 186 x 94 dialog units, the list box and the
// buttons "OK" (default) and "Cancel".
const plat::DialogTemplate& ChooseModuleDialogTemplate();
