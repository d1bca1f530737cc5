/*
 * Lets the player pick a screen module and stores its name in the registry, through a dialog or
 * from the terminal. VideoModeSetupMain reads the arguments, enters the game's folder, fills
 * g_videoModeList and then takes one of the two ways. Both choose among OfferedVideoModes and
 * store through StoreVideoMode. The list owns the entries, while the offered vector and the
 * dialog's items hold plain pointers to them, so the list is cleared only after both are done.
 */
#include "gfxprobe/video_mode_setup.h"

#include <cstdio>
#include <string_view>

#include "common/ascii.h"
#include "common/registry.h"
#include "gfxprobe/setup_picture.h"
#include "platform/system/files.h"
#include "platform/system/registry.h"
#include "platform/system/system.h"

ListHead g_videoModeList;
ScreenModuleEntry* g_registeredEntry = nullptr;

namespace {

constexpr const char kTitle[] = "Video Mode Setup";

// Shared by the terminal and the dialog, so both report a failed write in the same words.
std::string NotStoredText() {
  return "GfxDLL could not be stored in " + plat::RegistryFilePath() + "; the game keeps its screen module.";
}

void Usage(std::FILE* to) {
  std::fputs(
      "Usage: gfxprobe [--folder DIR] [--list | --choose NAME | --default]\n"
      "  --folder DIR   the game's folder (default: the folder of gfxprobe)\n"
      "  --list         list the screen modules of Data\\DLL\n"
      "  --choose NAME  store the module NAME (for example gfx_soft) as GfxDLL\n"
      "  --default      store the preselected (best) module as GfxDLL\n"
      "Without these the Video Mode Setup dialog is shown (without a display: the list).\n",
      to);
}

void PrintModules(const std::vector<ScreenModuleEntry*>& offered) {
  // The null default tells a value that is not set from one that is.
  const char* registered = RegGetString("GfxDLL", nullptr);
  std::printf("GfxDLL: %s\n", registered ? registered : "(not set)");
  if (offered.empty()) {
    std::printf("No available screen module in %s.\n", kScreenModuleFolder);
  } else {
    std::printf("Screen modules in %s, best first:\n", kScreenModuleFolder);
    for (std::size_t i = 0; i < offered.size(); ++i)
      std::printf("  %zu. %-16s \"%s\", score %u%s\n", i + 1, offered[i]->fileName.c_str(), offered[i]->info->name,
                  unsigned(offered[i]->info->score), i == 0 ? " (preselected)" : "");
  }
  // Walks the whole list again, because the offered vector has left out the unavailable modules
  // reported here. The node with a null next is the list's end and carries no entry.
  for (ListNode* n = g_videoModeList.first(); n->next; n = n->next) {
    const auto* entry = n->Owner<ScreenModuleEntry>();
    if (!entry->info->availability)
      std::printf("Not available on this machine: %s \"%s\".\n", entry->fileName.c_str(), entry->info->name);
  }
}

// The terminal form of the dialog: store the named (or the preselected) module.
int ChooseFromTerminal(const std::vector<ScreenModuleEntry*>& offered, const std::string* name) {
  const ScreenModuleEntry* chosen = nullptr;
  // A name comes from --choose; null means --default, which takes the front of the best-first
  // list.
  if (name) {
    for (const ScreenModuleEntry* entry : offered)
      if (EqualsIgnoringCase(entry->fileName, *name)) chosen = entry;
    if (!chosen) {
      std::fprintf(stderr, "ERROR: \"%s\" is not an available screen module in %s; nothing stored.\n",
                   name->c_str(), kScreenModuleFolder);
      return 1;
    }
  } else {
    if (offered.empty()) {
      std::fprintf(stderr, "ERROR: no available screen module in %s; nothing stored.\n", kScreenModuleFolder);
      return 1;
    }
    chosen = offered.front();
  }
  if (!StoreVideoMode(*chosen)) {
    std::fprintf(stderr, "ERROR: %s\n", NotStoredText().c_str());
    return 1;
  }
  std::printf("GfxDLL set to %s (\"%s\").\n", chosen->fileName.c_str(), chosen->info->name);
  return 0;
}

// kDialog also means that no mode option has been read yet: the others are accepted only while it
// holds, so "--list --default" is a bad command line.
enum class Mode { kDialog, kList, kChoose, kDefault };

}  // namespace

// The pointers refer to entries of g_videoModeList and are good only until that list is cleared.
std::vector<ScreenModuleEntry*> OfferedVideoModes() {
  std::vector<ScreenModuleEntry*> offered;
  for (ListNode* n = g_videoModeList.first(); n->next; n = n->next) {
    auto* entry = n->Owner<ScreenModuleEntry>();
    if (entry->info->availability) offered.push_back(entry);
  }
  return offered;
}

// Stores the file's base name, not the title shown to the player; --choose and the dialog's
// preselection compare against that same name.
bool StoreVideoMode(const ScreenModuleEntry& entry) { return RegSetString("GfxDLL", entry.fileName.c_str()); }

// Built on the first call and kept. The picture control holds a bare pointer into SetupPicture's
// pixels, which works because that vector is static too and never changes.
const plat::DialogTemplate& VideoModeDialogTemplate() {
  static const plat::DialogTemplate dialog = [] {
    const std::vector<std::uint32_t>& picture = SetupPicture();
    // Id 0 serves the picture and the hint text, which the dialog's procedure never has to find.
    plat::DialogControl image{0, plat::DialogControlKind::kPicture, "", 20, 20, 86, 55};
    image.picture = picture.data();
    image.pictureWidth = kSetupPictureWidth;
    image.pictureHeight = kSetupPictureHeight;
    return plat::DialogTemplate{
        kTitle,
        280,
        125,
        {
            {plat::kDialogOk, plat::DialogControlKind::kDefaultButton, "OK", 79, 94, 50, 14},
            {plat::kDialogCancel, plat::DialogControlKind::kButton, "Cancel", 149, 94, 50, 14},
            image,
            {kVideoModeList, plat::DialogControlKind::kDropList, "", 139, 20, 66, 43},
            {0, plat::DialogControlKind::kStatic, "Press OK to accept the listed video mode, or select a new one.",
             139, 60, 114, 18},
        }};
  }();
  return dialog;
}

void FillVideoModeList(plat::Dialog* dialog) {
  // The module stored now is preselected, so that OK keeps the player's choice; when
  // none is stored or it is no longer offered, the best one is.
  const char* stored = RegGetString("GfxDLL", nullptr);
  int preselected = -1;
  for (ScreenModuleEntry* entry : OfferedVideoModes()) {
    int item = plat::ListBoxAddString(dialog, kVideoModeList, entry->info->name);
    // The entry travels with its item, so "OK" gets it back without searching by title.
    plat::ListBoxSetItemData(dialog, kVideoModeList, item, reinterpret_cast<std::uintptr_t>(entry));
    if (preselected < 0 && stored && EqualsIgnoringCase(entry->fileName.c_str(), stored)) preselected = item;
  }
  // Item 0 is the best module, as the items are added in list order; an empty list gives -1, no
  // selection.
  if (preselected < 0) preselected = plat::ListBoxCount(dialog, kVideoModeList) > 0 ? 0 : -1;
  plat::ListBoxSetSelection(dialog, kVideoModeList, preselected);
}

// The return value only says whether the message was handled. The dialog's own result goes through
// DialogEnd and comes back from DialogRun.
std::intptr_t VideoModeDlgProc(plat::Dialog* dialog, std::uint32_t message, plat::WParam wParam, plat::LParam) {
  if (message == plat::kMsgInitDialog) {
    FillVideoModeList(dialog);
    return 1;
  }
  if (message != plat::kMsgCommand) return 0;
  if (wParam == plat::WParam(plat::kDialogOk)) {
    int item = plat::ListBoxSelection(dialog, kVideoModeList);
    auto* entry = reinterpret_cast<const ScreenModuleEntry*>(plat::ListBoxItemData(dialog, kVideoModeList, item));
    // A null entry, with nothing to store, skips this and ends the dialog with 1 as a stored
    // choice does.
    if (entry && !StoreVideoMode(*entry)) {
      // The player would otherwise believe the game will use this module.
      plat::MessageBox(kTitle, "ERROR: " + NotStoredText(), plat::kMbOk | plat::kMbIconError);
      // The separate answer lets VideoModeSetupMain turn the failed write into exit code 1.
      plat::DialogEnd(dialog, kVideoModeNotStored);
      return 1;
    }
    plat::DialogEnd(dialog, 1);
    return 1;
  }
  if (wParam == plat::WParam(plat::kDialogCancel)) {
    plat::DialogEnd(dialog, 0);
    return 1;
  }
  return 0;
}

// All arguments are read before anything is changed, so a bad one exits with 2 while the current
// folder and the registry are still untouched.
int VideoModeSetupMain(const std::vector<std::string>& args) {
  Mode mode = Mode::kDialog;
  std::string folder = plat::ProgramFolder();
  std::string chosenName;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // An option that needs a value but comes last fails this test and ends in the
    // unexpected-argument branch.
    const bool hasValue = i + 1 < args.size();
    if (a == "--help" || a == "-h") {
      Usage(stdout);
      return 0;
    }
    if (a == "--folder" && hasValue) {
      // Steps over the value so that the loop does not read it as an option; of several --folder
      // options the last one counts.
      folder = args[++i];
    } else if (a == "--list" && mode == Mode::kDialog) {
      mode = Mode::kList;
    } else if (a == "--choose" && hasValue && mode == Mode::kDialog) {
      mode = Mode::kChoose;
      chosenName = args[++i];
    } else if (a == "--default" && mode == Mode::kDialog) {
      mode = Mode::kDefault;
    } else {
      std::fprintf(stderr, "ERROR: gfxprobe: unexpected argument \"%s\".\n", a.c_str());
      Usage(stderr);
      return 2;
    }
  }
  // The module folder is relative to the game's folder, as for the game.
  if (!plat::SetCurrentFolder(folder)) {
    std::fprintf(stderr, "ERROR: gfxprobe: cannot enter the game folder \"%s\".\n", folder.c_str());
    return 1;
  }

  // Must follow the folder change, or the modules would be looked for under the folder the program
  // was started from.
  g_registeredEntry = ListScreenModules(g_videoModeList);
  const std::vector<ScreenModuleEntry*> offered = OfferedVideoModes();
  int code = 0;
  // Without a display the dialog mode takes the other branch: it prints the list, stores nothing
  // and still exits with 0.
  if (mode == Mode::kDialog && plat::HasDisplay()) {
    std::intptr_t answer = plat::DialogRun(VideoModeDialogTemplate(), VideoModeDlgProc, 0);
    // A negative answer means the dialog never ran; 0 (cancelled) and 1 both leave the exit code
    // at 0.
    if (answer < 0) {
      std::fprintf(stderr, "ERROR: gfxprobe: the %s window could not be opened.\n", kTitle);
      code = 1;
    } else if (answer == kVideoModeNotStored) {
      code = 1;
    }
  } else {
    // Printed before any choice is stored, so the GfxDLL line shows the value from before this
    // run.
    PrintModules(offered);
    if (mode == Mode::kChoose) code = ChooseFromTerminal(offered, &chosenName);
    if (mode == Mode::kDefault) code = ChooseFromTerminal(offered, nullptr);
    if (mode == Mode::kDialog)
      std::printf("No display: nothing stored. Choose with --choose NAME or --default.\n");
  }
  // Nothing may use the offered pointers from here on. g_registeredEntry points at an entry too,
  // so it is reset along with the list.
  ClearScreenModuleList(g_videoModeList);
  g_registeredEntry = nullptr;
  return code;
}
