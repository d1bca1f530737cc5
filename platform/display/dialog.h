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
// A drop-down list shows its selected item in a field; a click on it, F4 or alt+Down
// opens the list below it (over the other controls), where a click or Return takes
// an item and Escape closes it unchanged. While it is closed the arrow keys step
// through the items. Static texts and pictures only show; they take no focus.
//
// The procedure sees kMsgInitDialog once the controls exist (answer nonzero to keep
// the focus where it is), kMsgCommand for every button press (wParam = the control
// id) and list-box notification (wParam = id | notification << 16) and kMsgDestroy
// when the dialog goes; it ends the dialog with DialogEnd. Without a display no window
// is made: the dialog is initialised, its default button is pressed (the answer is
// what the procedure then does; a disabled one counts as "Cancel") and a line on the
// log tells what was taken. A dialog that set a timer runs its timers instead, until it
// ends or 15 s of program time pass, and is then cancelled.
//
// An edit field takes typed characters up to its limit (Backspace, Delete, Home, End
// and the arrows edit) and tells every change (kEditChanged). A disabled control is
// drawn greyed and takes neither the focus nor presses. Timers send kMsgTimer (wParam:
// the timer id). A message box owned by a dialog is a small dialog of its own with an
// "OK" button; without a display its text goes to the log.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/display/window.h"

namespace plat {

struct Dialog;  // opaque; valid while the dialog runs

enum DialogMessage : std::uint32_t { kMsgInitDialog = 0x0110 };
// kMsgTimer (window.h) reaches the procedure with wParam = the dialog timer's id.

// Ids of the standard buttons.
inline constexpr int kDialogOk = 1;
inline constexpr int kDialogCancel = 2;

// List-box notifications (high word of the command's wParam).
enum ListBoxNotification : std::uint32_t {
  kListBoxSelectionChanged = 1,
  kListBoxDoubleClick = 2,
};
// Edit-field notification: the text changed.
inline constexpr std::uint32_t kEditChanged = 0x0300;

// kRadio is an automatic radio button (a click checks it and unchecks the others of
// its group), kCheckBox an automatic check box (a click toggles it), kGroupBox a frame
// with a caption around other controls.
enum class DialogControlKind { kButton, kDefaultButton, kListBox, kDropList, kStatic, kPicture, kEdit, kRadio,
                               kCheckBox, kGroupBox };

struct DialogControl {
  int id = 0;
  DialogControlKind kind = DialogControlKind::kButton;
  std::string text;
  // Dialog units. A drop-down list's height includes its opened list; a static text
  // wraps at blanks within its width (lines beyond its height still show, as the
  // font is wider than the one templates are laid out for); a picture shows at its
  // own size, from its top-left corner.
  int x = 0, y = 0, width = 0, height = 0;
  // A picture's pixels (0x00RRGGBB, rows top down), valid while the dialog runs.
  const std::uint32_t* picture = nullptr;
  int pictureWidth = 0, pictureHeight = 0;
  // A radio button that starts a group: the group is it and the radio buttons that
  // follow it in the template, up to the next control of another kind or group start.
  bool groupStart = false;
  // How the control starts: not shown (nor clicked, nor focused), or greyed (shown,
  // never clicked nor focused).
  bool hidden = false;
  bool disabled = false;
  bool centred = false;  // a static text centred in its width
  // Lists: items kept in ascending order of their text (ASCII case ignored).
  bool sorted = false;
  // Drop-down lists: the field takes typed text; Return or leaving the field selects
  // the item of that text (or the first beginning with it); text matching none
  // leaves the selection as it was.
  bool editable = false;
  // Drop-down lists: the selected item shown at the field's right.
  bool rightAligned = false;
  // Pictures: screen pixels per picture pixel (0: the dialog's drawing scale).
  int pictureScale = 0;
};

struct DialogTemplate {
  std::string title;
  int width = 0, height = 0;  // dialog units
  std::vector<DialogControl> controls;
  // The window the dialog belongs to (none: the program's): the dialog's window is
  // owned by it, and the keyboard goes back to it when the dialog goes.
  Window* owner = nullptr;
};

using DialogProc = std::intptr_t (*)(Dialog* dialog, std::uint32_t message, WParam wParam, LParam lParam);

// Runs the dialog until the procedure ends it; answers the value given to DialogEnd
// (or -1 when the dialog could not be made). `param` is the lParam of kMsgInitDialog.
std::intptr_t DialogRun(const DialogTemplate& dialogTemplate, DialogProc proc, LParam param);

// Ends the dialog with that answer (it goes once the current message is handled).
void DialogEnd(Dialog* dialog, std::intptr_t answer);

// The dialog's window (null without a display).
Window* DialogWindow(Dialog* dialog);

// List boxes and drop-down lists. Items keep the order they are added in; an index
// out of range is refused (-1, or no change).
int ListBoxAddString(Dialog* dialog, int id, std::string_view text);
bool ListBoxSetItemData(Dialog* dialog, int id, int index, std::uintptr_t data);
std::uintptr_t ListBoxItemData(Dialog* dialog, int id, int index);  // 0 when out of range
int ListBoxCount(Dialog* dialog, int id);
bool ListBoxSetSelection(Dialog* dialog, int id, int index);  // -1 clears it
int ListBoxSelection(Dialog* dialog, int id);                 // -1: none
std::string ListBoxText(Dialog* dialog, int id, int index);
// Empties a list box or drop-down list, its selection too (its item data is the
// caller's to free first).
bool ListBoxClear(Dialog* dialog, int id);

// Radio buttons and check boxes. Checking a radio button unchecks the others of its
// group; neither sends a command.
bool DialogCheckButton(Dialog* dialog, int id, bool checked);
bool DialogButtonChecked(Dialog* dialog, int id);

// Shown and enabled controls. A control hidden or disabled gives the focus on to the
// next control that takes it.
bool DialogShowControl(Dialog* dialog, int id, bool shown);
bool DialogEnableControl(Dialog* dialog, int id, bool enabled);
bool DialogControlShown(Dialog* dialog, int id);
bool DialogControlEnabled(Dialog* dialog, int id);

// A picture's pixels changed while the dialog runs (valid until the next call or the
// dialog's end); shown from the next frame.
bool DialogSetPicture(Dialog* dialog, int id, const std::uint32_t* pixels, int width, int height);

// The procedure's own value, kept with the dialog (null at first).
void DialogSetUserData(Dialog* dialog, void* data);
void* DialogUserData(Dialog* dialog);

// Cancels the dialog as Escape does (the procedure sees "Cancel"; a dialog that does
// not end on it ends with 0).
void DialogCancel(Dialog* dialog);

// Control texts (a button's caption, a static text, an edit field's contents).
bool DialogSetText(Dialog* dialog, int id, std::string_view text);
std::string DialogText(Dialog* dialog, int id);
// The most characters an edit field takes (0: no limit); a longer text is cut.
bool DialogSetTextLimit(Dialog* dialog, int id, int limit);
// Timers of the dialog: kMsgTimer every `intervalMs` (at least 1); setting an id
// again restarts it. They go with the dialog.
bool DialogSetTimer(Dialog* dialog, std::uintptr_t id, std::uint32_t intervalMs);
bool DialogKillTimer(Dialog* dialog, std::uintptr_t id);
// A modal message box owned by the dialog (null: none), with one "OK" button.
void DialogMessageBox(Dialog* owner, std::string_view text, std::string_view caption);

// The program's own hook into every dialog's modal loop (a scripted run's steps):
// `onFrame` runs at the start of every frame of a shown dialog (and once per timer
// round of a dialog without a display); with `drawWithoutDisplay` dialogs are shown
// even without a display, their frames kept in memory.
struct DialogFrameHooks {
  bool drawWithoutDisplay = false;
  std::function<void(Dialog* dialog)> onFrame;
};
void SetDialogFrameHooks(DialogFrameHooks hooks);
// The dialog's last drawn frame (0x00RRGGBB, rows top down); false before the first.
bool DialogFrame(Dialog* dialog, const std::uint32_t*& pixels, int& width, int& height);

// For tests: make the window even without a display (frames are then only kept in
// memory, and synthetic messages drive it), a call once the dialog is shown, and a
// call after every later frame (the messages posted so far are handled by then).
struct DialogTestHooks {
  bool showWithoutDisplay = false;
  std::function<void(Dialog* dialog)> onShown;
  std::function<void(Dialog* dialog)> onDrawn;
};
void SetDialogTestHooks(DialogTestHooks hooks);

// For tests and tools: what the player does, through the paths his mouse and keys
// take (the procedure sees the same commands). Each answers false, doing nothing, for
// a control that is not there, hidden or disabled.
// A click on a button, radio button or check box.
bool DialogClickControl(Dialog* dialog, int id);
// An item taken from a list (a drop-down list's opened list): index in range.
bool DialogChooseItem(Dialog* dialog, int id, int index);
// Text typed into an edit field (at its caret, as the keys type it), or into an
// editable drop-down list's field, then Return.
bool DialogTypeText(Dialog* dialog, int id, std::string_view text);

}  // namespace plat
