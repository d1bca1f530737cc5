// Dialog controls beyond buttons and lists: radio groups, check boxes, group boxes,
// hidden and disabled controls, sorted and editable drop-down lists, pictures changed
// while the dialog runs, and the hooks that click, choose and type as a player does
// (into an editable drop-down list and into an edit field alike).
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/display/dialog.h"
#include "platform/input/keys.h"
#include "platform/display/window.h"

namespace {

using plat::DialogControlKind;

// Ids of the fixture dialog.
enum : int {
  kRadioA = 10, kRadioB, kRadioC,  // one group
  kRadioD = 20, kRadioE,           // a second group right after it
  kCheck = 30,
  kFrame = 31,
  kHidden = 40,
  kDisabled = 41,
  kSorted = 50,
  kEditable = 51,
  kPicture = 60,
  kField = 70,
};

// What the procedure heard: every command's wParam (id | notification << 16).
std::vector<plat::WParam> g_commands;

std::intptr_t RecordingProc(plat::Dialog*, std::uint32_t message, plat::WParam wParam, plat::LParam) {
  if (message == plat::kMsgCommand) g_commands.push_back(wParam);
  return 0;
}

plat::DialogControl Control(int id, DialogControlKind kind, const char* text, int x, int y, int w, int h) {
  plat::DialogControl c;
  c.id = id;
  c.kind = kind;
  c.text = text;
  c.x = x, c.y = y, c.width = w, c.height = h;
  return c;
}

// Dialog units are 3 pixels across and 2.5 down: the controls sit on round pixels.
plat::DialogTemplate Fixture() {
  plat::DialogTemplate t;
  t.title = "Controls";
  t.width = 200;
  t.height = 120;
  t.controls.push_back(Control(kFrame, DialogControlKind::kGroupBox, "Kind", 2, 2, 60, 60));
  t.controls.push_back(Control(kRadioA, DialogControlKind::kRadio, "A", 6, 12, 40, 8));
  t.controls.back().groupStart = true;
  t.controls.push_back(Control(kRadioB, DialogControlKind::kRadio, "B", 6, 24, 40, 8));
  t.controls.push_back(Control(kRadioC, DialogControlKind::kRadio, "C", 6, 36, 40, 8));
  t.controls.push_back(Control(kRadioD, DialogControlKind::kRadio, "D", 70, 12, 40, 8));
  t.controls.back().groupStart = true;
  t.controls.push_back(Control(kRadioE, DialogControlKind::kRadio, "E", 70, 24, 40, 8));
  t.controls.push_back(Control(kCheck, DialogControlKind::kCheckBox, "Check", 70, 36, 60, 8));
  t.controls.push_back(Control(kHidden, DialogControlKind::kButton, "Hidden", 6, 68, 40, 12));
  t.controls.back().hidden = true;
  t.controls.push_back(Control(kDisabled, DialogControlKind::kButton, "Off", 50, 68, 40, 12));
  t.controls.back().disabled = true;
  t.controls.push_back(Control(plat::kDialogCancel, DialogControlKind::kButton, "Cancel", 100, 100, 40, 12));
  t.controls.push_back(Control(kSorted, DialogControlKind::kDropList, "", 120, 12, 60, 40));
  t.controls.back().sorted = true;
  t.controls.push_back(Control(kEditable, DialogControlKind::kDropList, "", 120, 50, 60, 40));
  t.controls.back().editable = true;
  t.controls.push_back(Control(kPicture, DialogControlKind::kPicture, "", 150, 90, 10, 10));
  t.controls.push_back(Control(kField, DialogControlKind::kEdit, "", 6, 90, 60, 12));
  return t;
}

// Runs the fixture: stage 0 once it is shown, each later stage after the next frame
// (the messages the stage before posted are handled by then); the dialog ends with 0
// after the last.
void RunFixture(std::vector<std::function<void(plat::Dialog*)>> stages) {
  g_commands.clear();
  std::size_t next = 0;
  auto stage = [&](plat::Dialog* d) {
    if (next < stages.size()) {
      stages[next++](d);
    } else {
      ++next;
      plat::DialogEnd(d, 0);
    }
  };
  plat::DialogTestHooks hooks;
  hooks.showWithoutDisplay = true;
  hooks.onShown = stage;
  hooks.onDrawn = stage;
  plat::SetDialogTestHooks(hooks);
  EXPECT_EQ(plat::DialogRun(Fixture(), RecordingProc, 0), 0);
  plat::SetDialogTestHooks({});
  EXPECT_GT(next, stages.size()) << "the dialog ended before its last stage";
}

void Click(plat::Dialog* d, int x, int y) {
  const auto at = plat::LParam(plat::MousePosition(x, y));
  plat::PostWindowMessage(plat::DialogWindow(d), plat::kMsgLButtonDown, 0, at);
  plat::PostWindowMessage(plat::DialogWindow(d), plat::kMsgLButtonUp, 0, at);
}
void Key(plat::Dialog* d, std::uint8_t key) { plat::PostWindowMessage(plat::DialogWindow(d), plat::kMsgKeyDown, key, 0); }
void Chars(plat::Dialog* d, const std::string& text) {
  for (char c : text) plat::PostWindowMessage(plat::DialogWindow(d), plat::kMsgChar, static_cast<unsigned char>(c), 0);
}

std::vector<bool> Checks(plat::Dialog* d) {
  std::vector<bool> checks;
  for (int id : {kRadioA, kRadioB, kRadioC, kRadioD, kRadioE, kCheck}) checks.push_back(plat::DialogButtonChecked(d, id));
  return checks;
}

std::vector<int> Ids() {
  std::vector<int> ids;
  for (plat::WParam w : g_commands) ids.push_back(int(w & 0xFFFF));
  return ids;
}

TEST(DialogControlsTest, RadioGroupsCheckOneEachAndCheckBoxesToggle) {
  RunFixture({[](plat::Dialog* d) {
         // Mouse clicks on the marks of B and then E, and twice on the check box.
         Click(d, 6 * 3 + 5, 24 * 5 / 2 + 10);
         Click(d, 70 * 3 + 5, 24 * 5 / 2 + 10);
         Click(d, 70 * 3 + 5, 36 * 5 / 2 + 10);
         Click(d, 70 * 3 + 5, 36 * 5 / 2 + 10);
       },
       [](plat::Dialog* d) {
         EXPECT_EQ(Checks(d), (std::vector<bool>{false, true, false, false, true, false}));
         EXPECT_EQ(Ids(), (std::vector<int>{kRadioB, kRadioE, kCheck, kCheck}));
         // The focus is on the check box: Space toggles it; a program's check of A
         // unchecks B and sends nothing.
         Key(d, plat::kKeySpace);
         EXPECT_TRUE(plat::DialogCheckButton(d, kRadioA, true));
         EXPECT_FALSE(plat::DialogCheckButton(d, kSorted, true));
       },
       [](plat::Dialog* d) {
         EXPECT_EQ(Checks(d), (std::vector<bool>{true, false, false, false, true, true}));
         EXPECT_EQ(Ids().size(), 5u);
         // The arrow keys move the check within the focused radio's group only, and
         // pass over a disabled radio button.
         EXPECT_TRUE(plat::DialogClickControl(d, kRadioA));
         EXPECT_TRUE(plat::DialogEnableControl(d, kRadioB, false));
         Key(d, plat::kKeyDown);
       },
       [](plat::Dialog* d) {
         EXPECT_EQ(Checks(d), (std::vector<bool>{false, false, true, false, true, true}));
         Key(d, plat::kKeyDown);  // wraps round to A
       },
       [](plat::Dialog* d) { EXPECT_EQ(Checks(d), (std::vector<bool>{true, false, false, false, true, true})); }});
}

TEST(DialogControlsTest, HiddenAndDisabledControlsTakeNoClickNoFocusAndShowAsSuch) {
  plat::Frame shown;
  RunFixture({[&](plat::Dialog* d) {
         EXPECT_FALSE(plat::DialogControlShown(d, kHidden));
         EXPECT_FALSE(plat::DialogControlEnabled(d, kDisabled));
         EXPECT_FALSE(plat::DialogClickControl(d, kHidden));
         EXPECT_FALSE(plat::DialogClickControl(d, kDisabled));
         ASSERT_TRUE(plat::WindowLastFrame(plat::DialogWindow(d), shown));
         Click(d, 6 * 3 + 20, 68 * 5 / 2 + 10);
         Click(d, 50 * 3 + 20, 68 * 5 / 2 + 10);
         // Round every control that takes the focus, pressing each: the hidden and
         // the disabled button are never among them.
         for (int i = 0; i < 12; ++i) {
           Key(d, plat::kKeyTab);
           Key(d, plat::kKeySpace);
         }
       },
       [&](plat::Dialog* d) {
         for (int id : Ids()) {
           EXPECT_NE(id, kHidden);
           EXPECT_NE(id, kDisabled);
         }
         g_commands.clear();
         // Shown and enabled, both answer clicks.
         EXPECT_TRUE(plat::DialogShowControl(d, kHidden, true));
         EXPECT_TRUE(plat::DialogEnableControl(d, kDisabled, true));
         Click(d, 6 * 3 + 20, 68 * 5 / 2 + 10);
         Click(d, 50 * 3 + 20, 68 * 5 / 2 + 10);
       },
       [&](plat::Dialog*) { EXPECT_EQ(Ids(), (std::vector<int>{kHidden, kDisabled})); }});
  // The hidden button's place was the plain face; the disabled one's text was grey.
  ASSERT_GT(shown.width, 0);
  auto pixel = [&](int x, int y) { return shown.pixels[std::size_t(y) * std::size_t(shown.width) + std::size_t(x)] & 0xFFFFFF; };
  int hiddenInk = 0, greyInk = 0, blackInk = 0;
  for (int y = 68 * 5 / 2; y < 80 * 5 / 2; ++y)
    for (int x = 0; x < 40 * 3; ++x) hiddenInk += pixel(6 * 3 + x, y) != 0xC0C0C0;
  // Inside the disabled button's edges.
  for (int y = 68 * 5 / 2 + 3; y < 80 * 5 / 2 - 3; ++y)
    for (int x = 50 * 3 + 3; x < 90 * 3 - 3; ++x) {
      greyInk += pixel(x, y) == 0x808080;
      blackInk += pixel(x, y) == 0x000000;
    }
  EXPECT_EQ(hiddenInk, 0);
  EXPECT_GT(greyInk, 20);
  EXPECT_EQ(blackInk, 0);
}

TEST(DialogControlsTest, SortedListsKeepTheirItemsInOrderWithTheirDataAndSelection) {
  RunFixture({[](plat::Dialog* d) {
    struct Add { const char* text; int index; };
    const Add adds[] = {{"pear", 0}, {"Apple", 0}, {"zebra", 2}, {"apple", 1}, {"Mango", 2}};
    for (const Add& a : adds) {
      const int index = plat::ListBoxAddString(d, kSorted, a.text);
      EXPECT_EQ(index, a.index) << a.text;
      plat::ListBoxSetItemData(d, kSorted, index, std::uintptr_t(a.text[0]));
      if (std::string(a.text) == "pear") plat::ListBoxSetSelection(d, kSorted, index);
    }
    const char* order[] = {"Apple", "apple", "Mango", "pear", "zebra"};
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(plat::ListBoxText(d, kSorted, i), order[i]);
      EXPECT_EQ(plat::ListBoxItemData(d, kSorted, i), std::uintptr_t(order[i][0]));
    }
    EXPECT_EQ(plat::ListBoxSelection(d, kSorted), 3);  // still "pear"
    // The hook takes an item as the opened list does: the procedure hears of it.
    EXPECT_TRUE(plat::DialogChooseItem(d, kSorted, 4));
    EXPECT_FALSE(plat::DialogChooseItem(d, kSorted, 5));
    EXPECT_EQ(g_commands, (std::vector<plat::WParam>{plat::WParam(kSorted) | plat::WParam(plat::kListBoxSelectionChanged) << 16}));
    EXPECT_TRUE(plat::ListBoxClear(d, kSorted));
    EXPECT_EQ(plat::ListBoxCount(d, kSorted), 0);
    EXPECT_EQ(plat::ListBoxSelection(d, kSorted), -1);
  }});
}

struct TypedCase {
  const char* typed;
  int selection;  // afterwards; the list starts on item 1
  bool heard;     // a selection change reached the procedure
};

TEST(DialogControlsTest, TypedTextSelectsTheItemItNamesOrKeepsTheSelection) {
  const TypedCase cases[] = {
      {"TINY", 2, true},      // the whole text, case ignored
      {" 4", 0, true},        // the first item beginning with it
      {"Nowhere", 1, false},  // none: the selection stays
      {"", 1, false},
      {"Sun", 1, false},      // already selected: nothing to hear
  };
  for (const TypedCase& c : cases) {
    SCOPED_TRACE(c.typed);
    RunFixture({[&](plat::Dialog* d) {
      for (const char* item : {" 4: Sun", "Sun", "Tiny"}) plat::ListBoxAddString(d, kEditable, item);
      plat::ListBoxSetSelection(d, kEditable, 1);
      EXPECT_TRUE(plat::DialogTypeText(d, kEditable, c.typed));
      EXPECT_EQ(plat::ListBoxSelection(d, kEditable), c.selection);
      EXPECT_EQ(!g_commands.empty(), c.heard);
      // A list that is not editable takes no text.
      EXPECT_FALSE(plat::DialogTypeText(d, kSorted, "x"));
    }});
  }
  // Typed through the keyboard: characters, Backspace, then Return.
  RunFixture({[](plat::Dialog* d) {
         for (const char* item : {"alpha", "beta"}) plat::ListBoxAddString(d, kEditable, item);
         Click(d, 120 * 3 + 20, 50 * 5 / 2 + 10);  // opens the list; a second click closes it
         Click(d, 120 * 3 + 20, 50 * 5 / 2 + 10);
         Chars(d, "bex");
         Chars(d, "\b");
         Chars(d, "t");
       },
       [](plat::Dialog* d) {
         EXPECT_EQ(plat::ListBoxSelection(d, kEditable), -1);  // not yet committed
         Key(d, plat::kKeyReturn);
       },
       [](plat::Dialog* d) { EXPECT_EQ(plat::ListBoxSelection(d, kEditable), 1); }});
}

int EditNotices() {
  int n = 0;
  for (plat::WParam w : g_commands) n += w == (plat::WParam(kField) | (plat::WParam(plat::kEditChanged) << 16));
  return n;
}

// The typing hook and the keyboard reach an edit field through one path: text at the
// caret up to the limit, a change notice for each character taken, and Backspace
// (which the window sends both as a key and as a character) taking one, not two.
TEST(DialogControlsTest, TextTypedIntoAnEditFieldGoesAtItsCaretUpToItsLimit) {
  RunFixture({[](plat::Dialog* d) {
         EXPECT_TRUE(plat::DialogSetTextLimit(d, kField, 6));
         EXPECT_TRUE(plat::DialogSetText(d, kField, "ab"));
         g_commands.clear();
         EXPECT_TRUE(plat::DialogTypeText(d, kField, "cd"));
         EXPECT_EQ(plat::DialogText(d, kField), "abcd");
         EXPECT_EQ(EditNotices(), 2);
         Key(d, plat::kKeyHome);
         Chars(d, "xyz");  // only two fit
       },
       [](plat::Dialog* d) {
         EXPECT_EQ(plat::DialogText(d, kField), "xyabcd");
         EXPECT_EQ(EditNotices(), 4);
         Key(d, plat::kKeyEnd);
         Key(d, plat::kKeyBackspace);
         Chars(d, "\b");
       },
       [](plat::Dialog* d) {
         EXPECT_EQ(plat::DialogText(d, kField), "xyabc");
         // A disabled field takes no typing, from the hook or the keys.
         EXPECT_TRUE(plat::DialogEnableControl(d, kField, false));
         EXPECT_FALSE(plat::DialogTypeText(d, kField, "q"));
         Chars(d, "q");
       },
       [](plat::Dialog* d) {
         EXPECT_EQ(plat::DialogText(d, kField), "xyabc");
         EXPECT_FALSE(plat::DialogControlEnabled(d, kField));
       }});
}

TEST(DialogControlsTest, APictureChangedWhileRunningShowsFromTheNextFrame) {
  const std::uint32_t red[4] = {0xFF0000, 0xFF0000, 0xFF0000, 0xFF0000};
  const std::uint32_t blue[4] = {0x0000FF, 0x0000FF, 0x0000FF, 0x0000FF};
  auto at = [](plat::Dialog* d) {
    plat::Frame f;
    EXPECT_TRUE(plat::WindowLastFrame(plat::DialogWindow(d), f));
    return f.width > 0 ? f.pixels[std::size_t(90 * 5 / 2 + 1) * std::size_t(f.width) + 150 * 3 + 1] & 0xFFFFFF : 0u;
  };
  RunFixture({[&](plat::Dialog* d) { EXPECT_TRUE(plat::DialogSetPicture(d, kPicture, red, 2, 2)); },
       [&](plat::Dialog* d) {
         EXPECT_EQ(at(d), 0xFF0000u);
         EXPECT_TRUE(plat::DialogSetPicture(d, kPicture, blue, 2, 2));
         EXPECT_FALSE(plat::DialogSetPicture(d, kCheck, blue, 2, 2));
       },
       [&](plat::Dialog* d) {
         EXPECT_EQ(at(d), 0x0000FFu);
         EXPECT_TRUE(plat::DialogSetPicture(d, kPicture, nullptr, 0, 0));
       },
       [&](plat::Dialog* d) { EXPECT_EQ(at(d), 0xC0C0C0u); }});
}

}  // namespace
