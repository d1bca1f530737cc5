// Modal dialogs: the few small dialogs of the game and its tools (the graphics-mode
// choice, connection and lobby dialogs), built from a template of controls and run
// with a dialog procedure, as a Windows dialog box is.
//
// The dialog is drawn in a window of its own with the layer's bitmap font. Positions
// in a template are dialog units (a quarter of the font's average character width
// across, an eighth of its height down). Keyboard: Tab and shift+Tab move the focus,
// the arrow keys, Home, End, Page Up and Page Down move a list box's selection, Space
// presses the focused button, Return presses the default button and Escape presses
// "Cancel" (id kDialogCancel). Mouse: a click selects a list item or presses a
// button, the wheel scrolls a list, and the window's close button counts as Cancel.
//
// The procedure sees kMsgInitDialog once the controls exist (answer nonzero to keep
// the focus where it is), kMsgCommand for every button press (wParam = the control
// id) and list-box notification (wParam = id | notification << 16) and kMsgDestroy
// when the dialog goes; it ends the dialog with DialogEnd. Without a display no window
// is made: the dialog is initialised, its default button is pressed (the answer is
// what the procedure then does) and a line on the log tells what was taken.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/window.h"

namespace plat {

struct Dialog;  // opaque; valid while the dialog runs

enum DialogMessage : std::uint32_t { kMsgInitDialog = 0x0110 };

// Ids of the standard buttons.
inline constexpr int kDialogOk = 1;
inline constexpr int kDialogCancel = 2;

// List-box notifications (high word of the command's wParam).
enum ListBoxNotification : std::uint32_t {
  kListBoxSelectionChanged = 1,
  kListBoxDoubleClick = 2,
};

enum class DialogControlKind { kButton, kDefaultButton, kListBox };

struct DialogControl {
  int id = 0;
  DialogControlKind kind = DialogControlKind::kButton;
  std::string text;
  int x = 0, y = 0, width = 0, height = 0;  // dialog units
};

struct DialogTemplate {
  std::string title;
  int width = 0, height = 0;  // dialog units
  std::vector<DialogControl> controls;
};

using DialogProc = std::intptr_t (*)(Dialog* dialog, std::uint32_t message, WParam wParam, LParam lParam);

// Runs the dialog until the procedure ends it; answers the value given to DialogEnd
// (or -1 when the dialog could not be made). `param` is the lParam of kMsgInitDialog.
std::intptr_t DialogRun(const DialogTemplate& dialogTemplate, DialogProc proc, LParam param);

// Ends the dialog with that answer (it goes once the current message is handled).
void DialogEnd(Dialog* dialog, std::intptr_t answer);

// The dialog's window (null without a display).
Window* DialogWindow(Dialog* dialog);

// List boxes. Items keep the order they are added in; an index out of range is refused
// (-1, or no change).
int ListBoxAddString(Dialog* dialog, int id, std::string_view text);
bool ListBoxSetItemData(Dialog* dialog, int id, int index, std::uintptr_t data);
std::uintptr_t ListBoxItemData(Dialog* dialog, int id, int index);  // 0 when out of range
int ListBoxCount(Dialog* dialog, int id);
bool ListBoxSetSelection(Dialog* dialog, int id, int index);  // -1 clears it
int ListBoxSelection(Dialog* dialog, int id);                 // -1: none
std::string ListBoxText(Dialog* dialog, int id, int index);

// For tests: make the window even without a display (frames are then only kept in
// memory, and synthetic messages drive it), and a call once the dialog is shown.
struct DialogTestHooks {
  bool showWithoutDisplay = false;
  std::function<void(Dialog* dialog)> onShown;
};
void SetDialogTestHooks(DialogTestHooks hooks);

}  // namespace plat
