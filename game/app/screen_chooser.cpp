/*
 * Lets the player pick a screen module from a modal list and keeps the pick in the registry.
 * ChooseScreenModule fills the shared list and puts the default in g_chosenEntry; the dialog
 * procedure shows the list and moves g_chosenEntry along with the selection. The list box items
 * and g_chosenEntry point into the list, so it is cleared only after the name has been stored.
 */
#include "game/app/screen_chooser.h"

#include "common/registry.h"
#include "game/core/console/console_output.h"
#include "platform/system/files.h"

ListHead g_screenModuleList;
ScreenModuleEntry* g_chosenEntry = nullptr;

namespace {

void ReportToConsole(const char* line) { ConsolePrintf("%s", line); }

// The entry attached to the selected item, when there is one.
void TakeSelection(plat::Dialog* dialog) {
  // A negative index means that no row is selected; g_chosenEntry then keeps its earlier value.
  int item = plat::ListBoxSelection(dialog, kChooserListBox);
  if (item < 0) return;
  auto* entry = reinterpret_cast<ScreenModuleEntry*>(plat::ListBoxItemData(dialog, kChooserListBox, item));
  if (entry) g_chosenEntry = entry;
}

}  // namespace

const plat::DialogTemplate& ChooseModuleDialogTemplate() {
  static const plat::DialogTemplate dialog{
      "Select Graphics Mode",
      186,
      94,
      {
          {plat::kDialogOk, plat::DialogControlKind::kDefaultButton, "OK", 129, 7, 50, 14},
          {plat::kDialogCancel, plat::DialogControlKind::kButton, "Cancel", 129, 24, 50, 14},
          {kChooserListBox, plat::DialogControlKind::kListBox, "", 7, 7, 118, 80},
      }};
  return dialog;
}

std::intptr_t ChooseModuleDialogProc(plat::Dialog* dialog, std::uint32_t message, plat::WParam wParam,
                                     plat::LParam) {
  switch (message) {
    case plat::kMsgInitDialog: {
      int chosenItem = 0;
      // The list ends in a node whose next is null and which owns no entry, hence the test of
      // n->next; an empty list makes no pass.
      for (ListNode* n = g_screenModuleList.first(); n->next; n = n->next) {
        auto* entry = n->Owner<ScreenModuleEntry>();
        int item = plat::ListBoxAddString(dialog, kChooserListBox, entry->info->name);
        plat::ListBoxSetItemData(dialog, kChooserListBox, item, reinterpret_cast<std::uintptr_t>(entry));
        // The row is the index the list box returned, so the default is found wherever the box
        // placed it; row 0 stays when none matches.
        if (entry == g_chosenEntry) chosenItem = item;
      }
      plat::ListBoxSetSelection(dialog, kChooserListBox, chosenItem);
      return 1;
    }
    case plat::kMsgCommand: {
      int id = int(wParam & 0xFFFF);
      if (id == plat::kDialogOk) {
        plat::DialogEnd(dialog, 1);
        return 1;
      }
      if (id == plat::kDialogCancel) {
        plat::DialogEnd(dialog, 0);
        return 1;
      }
      // A command from a control other than the two buttons, such as the list box, reads the
      // selection again.
      TakeSelection(dialog);
      return 0;
    }
    case plat::kMsgDestroy:
      TakeSelection(dialog);
      return 0;
    default:
      return 0;
  }
}

void ChooseScreenModule() {
  SetScreenModuleReport(ReportToConsole);
  g_chosenEntry = ListScreenModules(g_screenModuleList);
  if (!g_chosenEntry)
    ConsolePrintf("ERROR: No screen module can be used: no file \"*.so\" in the folder searched (\"%s\") loads.",
                  plat::ResolvePath(plat::CurrentFolder() + "/" + kScreenModuleFolder).c_str());
  if (g_chosenEntry) {
    std::intptr_t answer = plat::DialogRun(ChooseModuleDialogTemplate(), ChooseModuleDialogProc, 0);
    // Cancelling may leave a changed g_chosenEntry behind, but only the answer 1 stores it.
    if (answer == 1 && g_chosenEntry) RegSetString("GfxDLL", g_chosenEntry->fileName.c_str());
  }
  ClearScreenModuleList(g_screenModuleList);
  g_chosenEntry = nullptr;
  SetScreenModuleReport(nullptr);
}
