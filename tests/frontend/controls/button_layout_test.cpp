// The button layout: the generated "BtnData.dat" and damaged ones, finding and hit
// testing records, the events of pressing, moving and releasing, drawing records and
// panels, slides and the tooltip lines.
#include "game/frontend/controls/button_layout.h"

#include <cstring>
#include <filesystem>
#include <optional>

#include "platform/system/files.h"
#include "platform/display/surface.h"
#include "tests/frontend/controls/layout_fixture.h"

namespace {

using namespace layouttest;

// Root of the data folder the tests read directly: the parts bitmap and the tooltip text. It
// starts from a folder fixed at compile time, so it does not depend on the current folder, which
// the first test changes for a moment.
const std::string kGameData = std::string(TARVEX_TEST_GAME_DIR) + "/Data/";

TEST_F(LayoutTest, GeneratedLayoutHoldsEveryFixedButtonControlAndFunction) {
  // The screen's own name for it, from the program's folder.
  const std::string saved = plat::CurrentFolder();
  // LoadButtonLayout is given only the screen, so the file is looked up from the current folder.
  // The old folder is put back before the result is asserted, because a failing ASSERT returns
  // from the test at once and would leave later tests in the wrong folder.
  ASSERT_TRUE(plat::SetCurrentFolder(TARVEX_TEST_GAME_DIR));
  const int loaded = LoadButtonLayout(screen_.get());
  plat::SetCurrentFolder(saved);
  ASSERT_GT(loaded, 0) << testsupport::ConsoleText();
  EXPECT_FALSE(testsupport::ConsoleSaid("Warning")) << testsupport::ConsoleText();
  // The panels in file order, 1 to 7.
  int expected = 1;
  for (TreeNode* n = First(); n; n = n->next) EXPECT_EQ(static_cast<LayoutPanel*>(n)->id, expected++);
  // The loop alone would also pass with too few panels. Ending at 8 proves that exactly seven were
  // walked.
  EXPECT_EQ(expected, 8);
  const struct {
    int panel;
    std::vector<int> ids;
  } fixed[] = {{1, {9}}, {2, {11, 12, 13}}, {3, {15, 16, 17, 18, 260}}};
  for (const auto& f : fixed)
    for (int id : f.ids) {
      ASSERT_NE(Id(id), nullptr) << id;
      EXPECT_EQ(Id(id)->parentId, f.panel) << id;
      // The walk through the panel tree and the direct id table must lead to the same record.
      EXPECT_EQ(LayoutFindById(First(), id, 0), Id(id)) << id;
      EXPECT_EQ(LayoutFindPanelOf(First(), id)->id, f.panel) << id;
    }
  auto parts = plat::LoadBitmapFile(kGameData + "UIArt/UIS2_DPRTS.bmp");
  ASSERT_TRUE(parts);
  // A usable sprite lies on surface 5, has a positive size and stays within the bitmap. Right and
  // bottom are exclusive edges, so they may equal the width and height.
  auto inParts = [&](int sprite) {
    const LayoutSprite& s = screen_->sprites[std::size_t(sprite)];
    return s.surface == 5 && s.right > s.left && s.bottom > s.top && s.right <= parts->width && s.bottom <= parts->height;
  };
  int functions = 0;
  // A slot packs vehicle and function as 20 + vehicle * 17 + function. Slot 83, for example, gives
  // 63 / 17 = 3 and 63 % 17 = 12: vehicle 3, function 12.
  for (int slot = kPresetFirstSlot; slot <= kPresetLastSlot; ++slot) {
    LayoutRecord* r = Id(slot);
    ASSERT_NE(r, nullptr) << slot;
    EXPECT_EQ(r->parentId, kPanelFunctions);
    // A function the vehicle lacks still has its record, but disabled. Such a record needs only a
    // disabled sprite, while a real one needs the sprite numbered like its slot and a highlight.
    const bool real = std::string(PresetFunctionAction((slot - 20) / 17, (slot - 20) % 17)) != "BADCODE";
    EXPECT_EQ(r->enabled(), real) << slot;
    EXPECT_TRUE(real ? inParts(slot) && inParts(r->highlightSprite) : inParts(r->disabledSprite)) << slot;
    ++functions;
  }
  // 6 vehicles of 17 functions each, so the slots run from 20 to 121.
  EXPECT_EQ(functions, 102);
  for (int code = 123; code <= 259; ++code) {
    // Gaps in the code range must stay gaps in the layout: a record there would offer a code that
    // the presets reject.
    if (!PresetCodeIsValid(code)) {
      EXPECT_EQ(Id(code), nullptr) << code;
      continue;
    }
    LayoutRecord* r = Id(code);
    ASSERT_NE(r, nullptr) << code;
    EXPECT_EQ(r->parentId, code <= kLastKeyCode ? kPanelKeys : code <= kLastMouseCode ? kPanelMouse : kPanelJoystick);
    EXPECT_TRUE(inParts(r->labelSprite)) << code;
    // Keys are left out of this check: they show their state as a colour, not with highlight and
    // assigned sprites.
    if (code > kLastKeyCode) EXPECT_TRUE(inParts(r->highlightSprite) && inParts(r->assignedSprite)) << code;
    // The halves of the axes are pairs, the first half before the second.
    const bool axis = (code >= 225 && code <= 228) || code >= 248;
    // The parity of the first half differs between the devices. Among the mouse axes odd codes
    // come first (225 first, 226 second); from 248 on even codes do (248 first, 249 second).
    EXPECT_EQ(r->pairFlags, !axis ? 0 : (code % 2 == (code >= 248 ? 0 : 1)) ? kPairFirstHalf : kPairSecondHalf) << code;
  }
  for (int d = 0; d < 20; ++d) EXPECT_TRUE(inParts(kDigitSprites + d)) << d;
  // Every record lies inside its panel, every panel on the screen.
  for (LayoutRecord* r : screen_->ids) {
    if (!r || r->parentId == 0) continue;
    const LayoutRecord* panel = Id(r->parentId);
    // A record's x and y count from its panel's corner, so the panel's size is the limit and its
    // place on the screen plays no part.
    EXPECT_TRUE(r->x >= 0 && r->y >= 0 && r->x + r->width() <= panel->width() && r->y + r->height() <= panel->height())
        << r->id;
  }
}

// Damaged files load what is sound: each line names what is skipped, and the records
// and sprites that are left.
TEST_F(LayoutTest, DamagedLayoutsLoadWhatIsSoundAndNameTheSkippedLines) {
  const std::string panel = Line(0, 2, 9, 0, 100, 50, 0, 0);
  // After END come the sprites: surface, index, left, top, right, bottom and two more fields.
  // Sprite 20 follows the damage in most cases, so its presence proves that reading went on past
  // the bad line.
  const std::string sprites = "END\n5, 20, 0, 0, 10, 10, 0, 0\n";
  const struct Case {
    const char* what;
    std::string text;
    int records;
    const char* warning;  // null: none
    bool sprite20;
  } cases[] = {
      {"sound", panel + Line(2, 11, 1, 0, 10, 10, 0, 0) + sprites, 2, nullptr, true},
      {"version 2", "VFG= 2\n" + panel + sprites, 0, nullptr, false},
      {"id 600", panel + Line(2, 600, 1, 0, 10, 10, 0, 0) + sprites, 1, "test.dat line 2", true},
      {"parent 600", panel + Line(600, 11, 1, 0, 10, 10, 0, 0) + sprites, 1, "test.dat line 2", true},
      {"parent after child", panel + Line(3, 11, 1, 0, 10, 10, 0, 0) + Line(0, 3, 1, 0, 10, 10, 0, 0) + sprites, 2,
       "test.dat line 2", true},
      {"sprite 600 of a record", panel + Line(2, 11, 1, 0, 10, 10, 0, 0, 600) + sprites, 1, "test.dat line 2", true},
      {"negative size", panel + Line(2, 11, 1, 0, -5, 10, 0, 0) + sprites, 1, "test.dat line 2", true},
      {"cut record", panel + "2, 11, 0, 1, 0, 0, 0, 10\n" + sprites, 1, "test.dat line 2", true},
      {"huge number", panel + "2, 11, 0, 1, 0, 0, 0, 99999999999, 10, 0, 0, 0, 0, 0, 0, 0\n" + sprites, 1,
       "test.dat line 2", true},
      {"sprite index 600", panel + "END\n5, 600, 0, 0, 10, 10, 0, 0\n5, 20, 0, 0, 10, 10, 0, 0\n", 1,
       "test.dat line 3", true},
      {"surface 7", panel + "END\n7, 20, 0, 0, 10, 10, 0, 0\n", 1, "test.dat line 3", false},
      {"inverted sprite", panel + "END\n5, 20, 10, 0, 0, 10, 0, 0\n", 1, "test.dat line 3", false},
      {"cut sprite", panel + "END\n5, 20, 0, 0\n", 1, "test.dat line 3", false},
      {"no END", panel + Line(2, 11, 1, 0, 10, 10, 0, 0), 2, nullptr, false},
      {"repeated id keeps the first", panel + Line(2, 11, 1, 0, 10, 10, 0, 0) + Line(2, 11, 1, 0, 99, 99, 0, 0) + sprites,
       2, nullptr, true},
      {"long line", panel + std::string(2500, '1') + "\n" + sprites, 1, "test.dat line 2", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::ClearConsoleLines();
    // Empties the id and sprite tables first, otherwise records and sprites of the case before
    // would be counted in this one.
    FreeButtonLayout(screen_.get());
    EXPECT_EQ(Load(c.text), c.records);
    int records = 0;
    for (LayoutRecord* r : screen_->ids) records += r != nullptr;
    EXPECT_EQ(records, c.records);
    if (c.warning)
      EXPECT_TRUE(testsupport::ConsoleSaid(std::string("Warning: ") + c.warning)) << testsupport::ConsoleText();
    else
      EXPECT_FALSE(testsupport::ConsoleSaid("Warning")) << testsupport::ConsoleText();
    EXPECT_EQ(screen_->sprites[20].surface != 0, c.sprite20);
    // Surface 0 marks an unused entry. A rejected sprite line must not have written to some other
    // index.
    for (int i = 0; i < kLayoutIds; ++i)
      if (i != 20) EXPECT_EQ(screen_->sprites[std::size_t(i)].surface, 0) << i;
    // For the repeated id this tells the two records apart: the first is 10 wide, the second 99.
    if (Id(11)) EXPECT_EQ(Id(11)->width(), 10);
  }
}

TEST_F(LayoutTest, FieldsSixAndSevenMoveNothing) {
  // The panel and a record with fields 6 and 7 as given.
  auto text = [](int six, int seven) {
    // The lines are written out by hand here because the test needs to set fields 6 and 7 itself;
    // they sit between the flags group and the width.
    char lines[300];
    std::snprintf(lines, sizeof lines,
                  "0, 2, 0, 9, 0, %d, %d, 100, 50, 10, 20, 0, 0, 0, 0, 0\n"
                  "2, 11, 0, 1, 0, %d, %d, 30, 12, 5, 6, 40, 41, 42, 43, 44\n",
                  six, seven, six, seven);
    return std::string(lines);
  };
  const std::string a = text(0, 0), b = text(77, -9);
  std::vector<std::vector<int>> seen;
  // Inside the loop the name text means the string and hides the lambda above. The layout is freed
  // each time so that the second load cannot find the first one's records.
  for (const std::string& text : {a, b}) {
    FreeButtonLayout(screen_.get());
    ASSERT_EQ(Load(text), 2);
    const LayoutRecord* r = Id(11);
    seen.push_back({r->x, r->y, r->width(), r->height(), int(r->flags), r->normalSprite, r->highlightSprite,
                    r->disabledSprite, r->assignedSprite, r->labelSprite, Id(2)->x, Id(2)->y});
    // The panel at (10, 20) plus the record at (5, 6) gives (15, 26), the record's first pixel. A
    // shift by field 6 or 7 would make this miss.
    EXPECT_EQ(LayoutHitTest(First(), First(), 15, 26, 1), r);
  }
  EXPECT_EQ(seen[0], seen[1]);
}

// A group (a record with children) is never found by id and never hit; its children
// are, and a miss inside the group goes on to the next sibling.
TEST_F(LayoutTest, GroupsAreSearchedButNeverAnswered) {
  // On the screen, group 30 covers 110 to 209 both ways, its child 31 covers 115 to 134, and the
  // sibling 32 covers 150 to 249. Group and sibling overlap, which the points below rely on.
  ASSERT_EQ(Load(Line(0, 3, 5, 0, 300, 200, 100, 100) + Line(3, 30, 1, 0, 100, 100, 10, 10) +
                 Line(30, 31, 1, 0, 20, 20, 5, 5) + Line(3, 32, 1, 0, 100, 100, 50, 50)),
            4);
  EXPECT_EQ(LayoutFindById(First(), 30, 0), nullptr);
  EXPECT_EQ(LayoutFindById(First(), 31, 0), Id(31));
  EXPECT_EQ(LayoutFindById(First(), 32, 1), Id(32));
  // The search climbs past the group to the panel, not just to the direct parent.
  EXPECT_EQ(LayoutFindPanelOf(First(), 31), Id(3));
  int x = 0, y = 0;
  // The offset is the sum of the groups between record and panel. It holds neither the record's
  // own (5, 5) nor the panel's (100, 100), so only the group's (10, 10) remains.
  LayoutParentOffset(Id(31), &x, &y);
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, 10);
  const struct {
    int x, y, hit;
  } points[] = {
      {100 + 10 + 5, 100 + 10 + 5, 31},  // the child's corner
      {100 + 10 + 25, 100 + 10 + 25, -1},  // the child's right and bottom edges lie outside it
      {100 + 70, 100 + 70, 32},  // inside the group, off its child: the next sibling
      {100 + 20, 100 + 80, -1},  // inside the group only
      {99, 99, -1},
  };
  for (const auto& p : points) {
    LayoutRecord* hit = LayoutHitTest(First(), First(), p.x, p.y, 1);
    EXPECT_EQ(hit ? hit->id : -1, p.hit) << p.x << "," << p.y;
  }
}

// Fixture for mouse input on two enabled panels that treat a click differently, with the events
// that reach the window collected in g_events.
class PressTest : public LayoutTest {
 protected:
  void SetUp() override {
    LayoutTest::SetUp();
    // Panel 2 selects one record at a time; panel 5 assigns; record 13 is disabled.
    ASSERT_EQ(Load(Line(0, 2, 9, 0, 200, 100, 10, 10) + Line(2, 11, 1, 0, 50, 20, 5, 5) +
                   Line(2, 12, 1, 0, 50, 20, 5, 40) + Line(2, 13, 0, 0, 50, 20, 100, 5) +
                   Line(0, 5, 17, 0, 300, 100, 10, 200) + Line(5, 161, 1, 0, 20, 20, 10, 10)),
              6);
    // State bits and events left from loading are wiped, so that what a test sees comes from its
    // own presses and releases.
    for (LayoutRecord* r : screen_->ids)
      if (r) r->state = 0;
    g_events.clear();
  }
  // Screen points inside the records. Record 11 starts at panel (10, 10) plus (5, 5), so (20, 20)
  // is in it; record 12 starts at (15, 50), and record 161 at (20, 210).
  static constexpr int kX11 = 20, kY11 = 20, kX12 = 20, kY12 = 55, kXQ = 25, kYQ = 215;
};

TEST_F(PressTest, PressMoveOffAndBackReleaseActivates) {
  EXPECT_EQ(LayoutPress(First(), kX11, kY11), Id(11));
  EXPECT_TRUE(Id(11)->state & kStatePressed);
  EXPECT_TRUE(Id(11)->state & kStateDirty);
  EXPECT_TRUE(Id(2)->state & kStatePanelDirty);
  // Dragging off the record lifts it but does not forget it: coming back presses it again without
  // a new LayoutPress, and neither move sends an event.
  LayoutTrack(First(), 300, 300);
  EXPECT_FALSE(Id(11)->state & kStatePressed);
  LayoutTrack(First(), kX11 + 3, kY11);
  EXPECT_TRUE(Id(11)->state & kStatePressed);
  EXPECT_EQ(LayoutRelease(First(), kX11, kY11), Id(11));
  EXPECT_FALSE(Id(11)->state & kStatePressed);
  EXPECT_EQ(First()->pressedItem, nullptr);
  // Posted messages wait in the queue until they are pumped, while sent ones are recorded during
  // the call. That is why press and release come before activate and selection in the expected
  // list.
  Pump();
  const std::vector<Event> expected = {
      Sent(kMsgModalResult1, kLayoutPress, 11),
      Sent(kMsgModalResult1, kLayoutRelease, 11),
      Posted(kMsgModalResult1, kLayoutActivate, 11),
      Posted(kMsgModalResult2, kLayoutNotice, 11),
  };
  EXPECT_EQ(g_events, expected);
  EXPECT_TRUE(Id(11)->state & kStateSelected);
}

TEST_F(PressTest, ReleasingElsewhereOnlyUnpresses) {
  LayoutPress(First(), kX11, kY11);
  // The answer is the record under the pointer, not the one pressed. The release event names 12 as
  // well, yet nothing is activated or selected because the two differ.
  EXPECT_EQ(LayoutRelease(First(), kX12, kY12), Id(12));  // released on another record
  Pump();
  const std::vector<Event> expected = {Sent(kMsgModalResult1, kLayoutPress, 11),
                                       Sent(kMsgModalResult1, kLayoutRelease, 12)};
  EXPECT_EQ(g_events, expected);
  EXPECT_FALSE(Id(11)->state & (kStatePressed | kStateSelected));
  EXPECT_FALSE(Id(12)->state & kStateSelected);
  g_events.clear();
  LayoutPress(First(), kX11, kY11);
  EXPECT_EQ(LayoutRelease(First(), 600, 400), nullptr);
  Pump();
  // Only the press of 11 remains: with no record under the pointer there is no release event, but
  // the pressed state is still taken back.
  EXPECT_EQ(g_events.size(), 1u);
  EXPECT_FALSE(Id(11)->state & kStatePressed);
  // A disabled record neither presses nor releases.
  g_events.clear();
  // Record 13 starts at (110, 15) and is 50 by 20, so this point is inside it and only its missing
  // enabled flag makes the press fail.
  EXPECT_EQ(LayoutPress(First(), 115, 20), nullptr);
  EXPECT_EQ(LayoutRelease(First(), 115, 20), nullptr);
  Pump();
  EXPECT_TRUE(g_events.empty());
}

TEST_F(PressTest, ClickingTheSelectedRecordAgainPostsTheSelectionAgain) {
  // The second click finds record 12 selected already. It must post the selection all the same,
  // since a receiver may count on one notice per click.
  for (int click = 0; click < 2; ++click) {
    LayoutPress(First(), kX12, kY12);
    LayoutRelease(First(), kX12, kY12);
  }
  LayoutPress(First(), kX11, kY11);
  LayoutRelease(First(), kX11, kY11);
  Pump();
  int selections12 = 0;
  // Filtering by message matters, as each click also posts an activate for the same id under
  // another message.
  for (const Event& e : g_events) selections12 += e.message == kMsgModalResult2 && e.id == 12;
  EXPECT_EQ(selections12, 2);
  EXPECT_EQ(First()->selectedItem, Id(11));
  EXPECT_FALSE(Id(12)->state & kStateSelected);
  EXPECT_TRUE(Id(11)->state & kStateSelected);
}

TEST_F(PressTest, AnAssignmentPanelPostsTheAssignAfterTheActivate) {
  LayoutPress(First(), kXQ, kYQ);
  LayoutRelease(First(), kXQ, kYQ);
  Pump();
  // The events match those of a selecting panel except for the last, which arrives as
  // kMsgModalResult3 in place of kMsgModalResult2.
  const std::vector<Event> expected = {
      Sent(kMsgModalResult1, kLayoutPress, 161),
      Sent(kMsgModalResult1, kLayoutRelease, 161),
      Posted(kMsgModalResult1, kLayoutActivate, 161),
      Posted(kMsgModalResult3, kLayoutNotice, 161),
  };
  EXPECT_EQ(g_events, expected);
  // A disabled panel is passed over.
  g_events.clear();
  // Clearing the panel's flag alone shuts off its records, although record 161 is still enabled
  // itself.
  Id(5)->flags &= ~kLayoutEnabled;
  EXPECT_EQ(LayoutPress(First(), kXQ, kYQ), nullptr);
  EXPECT_TRUE(g_events.empty());
}

// Drawing records on a page of sprites (7, the joystick) and on the keyboard page of
// frames (5), with surfaces of known colours.
class DrawTest : public LayoutTest {
 protected:
  // One plain colour per sprite, so a single pixel tells which was drawn. Each uses just the top
  // bits of its channel (5 red, 6 green, 5 blue), which a 16-bit 5-6-5 pixel can hold exactly.
  static constexpr std::uint32_t kNormal = 0xF80000, kHigh = 0x00FC00, kAssigned = 0x0000F8;
  // Each digit sprite gets its own red, in steps of 8: index 0 is 0x08A000 and index 2 is
  // 0x18A000. Steps of 8 stay distinct even with five bits of red.
  static std::uint32_t DigitColor(int d) { return 0x080000u * std::uint32_t(d + 1) | 0x00A000; }
  void SetUp() override {
    LayoutTest::SetUp();
    // The parts sheet has three 30 by 30 blocks in its top row and ten digit blocks, 5 by 8 and 6
    // apart, from y 40. The sprite lines below must name these same rectangles.
    parts_ = Filled(200, 100, kMenuColorRgb[kColorTransparent]);
    Paint(parts_.get(), {0, 0, 30, 30}, kNormal);
    Paint(parts_.get(), {30, 0, 60, 30}, kHigh);
    Paint(parts_.get(), {60, 0, 90, 30}, kAssigned);
    for (int d = 0; d < 10; ++d) Paint(parts_.get(), {d * 6, 40, d * 6 + 5, 48}, DigitColor(d));
    page_ = Filled(540, 150, kMenuColorRgb[kColorTransparent]);
    // The screen gets plain pointers; the fixture's unique_ptrs stay the owners, so they have to
    // live for as long as anything is drawn. The 5 that starts each sprite line refers to the
    // second of these.
    screen_->surfaces[4] = page_.get();
    screen_->surfaces[5] = parts_.get();
    // Both panels share the same place on the screen, which is why tests that draw to the screen
    // disable panel 5. Records 232 and 244 name 301 as highlight and 302 as assigned sprite; their
    // normal look is the sprite with their own id.
    std::string text = Line(0, 7, 17, 0, 540, 150, 0, 300) + Line(7, 232, 1, 0, 26, 24, 10, 10, 0, 301, 0, 302) +
                       Line(7, 244, 1, 0, 26, 24, 60, 10, 0, 301, 0, 302) +
                       Line(0, 5, 17, 0, 540, 150, 0, 300) + Line(5, 161, 1, 0, 20, 20, 10, 10) +
                       Line(5, 128, 1, 0, 20, 20, 40, 10) + "END\n";
    text += "5, 232, 0, 0, 30, 30, 0, 0\n5, 244, 0, 0, 30, 30, 0, 0\n5, 301, 30, 0, 60, 30, 0, 0\n"
            "5, 302, 60, 0, 90, 30, 0, 0\n";
    // Gives each painted digit block its sprite; index 3, for example, covers x 18 to 23.
    for (int d = 0; d < 10; ++d) {
      char line[80];
      std::snprintf(line, sizeof line, "5, %d, %d, 40, %d, 48, 0, 0\n", kDigitSprites + d, d * 6, d * 6 + 5);
      text += line;
    }
    ASSERT_EQ(Load(text), 6);
  }
  void Paint(plat::Surface* s, plat::SurfaceRect r, std::uint32_t rgb) {
    s->Blt(&r, nullptr, nullptr, plat::kBltColorFill, s->PixelValueOf(rgb));
  }
  // Reads the panel's own surface, so the coordinates count from the panel's corner and not from
  // the screen's.
  std::uint32_t At(int panel, int x, int y) { return static_cast<LayoutPanel*>(Id(panel))->surface->GetPixelRgb(x, y); }
  std::unique_ptr<plat::Surface> parts_, page_;
};

// The number shown is the code minus 231: 232 gives 1 and 244 gives 13. Digit sprites start at the
// numeral 1, so the numeral 3 has DigitColor(2).
TEST_F(DrawTest, JoystickButtonsShowTheirNumbers) {
  screen_->currentDevice = 2;
  LayoutDrawRecord(screen_.get(), Id(232));
  LayoutDrawRecord(screen_.get(), Id(244));
  EXPECT_EQ(At(7, 10, 10), Shown(kNormal));
  // 232 shows "1": the digit 1 at (+11, +9), nothing at (+6, +9).
  EXPECT_EQ(At(7, 10 + 11, 10 + 9), Shown(DigitColor(0)));
  EXPECT_EQ(At(7, 10 + 6, 10 + 9), Shown(kNormal));
  // 244 shows "13": the digit 3 at (+11, +9) behind the digit 1 at (+6, +9).
  EXPECT_EQ(At(7, 60 + 11, 10 + 9), Shown(DigitColor(2)));
  EXPECT_EQ(At(7, 60 + 6, 10 + 9), Shown(DigitColor(0)));
}

TEST_F(DrawTest, SpritesFollowTheStateAndThePlayerMask) {
  const struct {
    int device, player;
    std::uint32_t state, flags;
    std::uint32_t shown;
  } cases[] = {
      {2, 1, 0, 1, kNormal},
      {2, 1, kStatePressed, 1, kHigh},
      {2, 1, kStateSelected, 1, kHigh},
      {2, 1, PlayerBit(1), 1, kAssigned},
      {2, 1, PlayerBit(2), 1, kNormal},  // another player's mark is not this page's
      {0, 1, PlayerBit(2), 1, kAssigned},  // on the keyboard every player's mark shows
  };
  for (const auto& c : cases) {
    screen_->currentDevice = c.device, screen_->currentPlayer = c.player;
    Id(232)->state = c.state, Id(232)->flags = c.flags;
    LayoutDrawRecord(screen_.get(), Id(232));
    // This pixel is 2 inside the record, clear of the digits, which start 6 across and 9 down, and
    // of the frame tested below.
    EXPECT_EQ(At(7, 12, 12), Shown(c.shown)) << c.state << " " << c.device;
  }
  // Disabled: its disabled sprite, and without one a frame in colour 0 (black).
  Id(232)->flags = 0;
  LayoutDrawRecord(screen_.get(), Id(232));
  EXPECT_EQ(At(7, 10, 10), Shown(kMenuColorRgb[0]));
  // The record is 26 by 24, so (+25, +23) is its last pixel: the frame runs along the inside of
  // the edge.
  EXPECT_EQ(At(7, 10 + 25, 10 + 23), Shown(kMenuColorRgb[0]));
  // The colour is left from the table's last case, so the order of the cases matters here.
  EXPECT_EQ(At(7, 12, 12), Shown(kAssigned));  // inside the frame: as it was
}

TEST_F(DrawTest, KeysShowTheirStateColourThroughThePicture) {
  screen_->currentDevice = 0;
  // The colour column is an index into kMenuColorRgb. A press outranks the resting colour, a press
  // on an owned key has a colour of its own, and selection alone changes nothing.
  const struct {
    int code;
    std::uint32_t state;
    int colour;
  } cases[] = {
      {161, 0, 1},  // Q at rest
      {128, 0, 2},  // F5 at rest: grey
      {161, kStatePressed, 12},
      {161, kStatePressed | PlayerBit(3), 9},  // pressed while player 3's
      {161, PlayerBit(2) | PlayerBit(4), 4},  // the lowest player's colour
      {161, kStateSelected, 1},
  };
  for (const auto& c : cases) {
    Id(c.code)->state = c.state;
    LayoutDrawRecord(screen_.get(), Id(c.code));
    const int x = Id(c.code)->x + 5, y = Id(c.code)->y + 5;
    EXPECT_EQ(At(5, x, y), Shown(kMenuColorRgb[c.colour])) << c.code << " " << c.state;
  }
  // Away from the keyboard the keys are not drawn.
  screen_->currentDevice = 1;
  // Drawn, the pressed key would take colour 12. The check finds colour 1 instead, which the last
  // table case left on the surface.
  Id(161)->state = kStatePressed;
  LayoutDrawRecord(screen_.get(), Id(161));
  EXPECT_EQ(At(5, 15, 15), Shown(kMenuColorRgb[1]));
}

TEST_F(DrawTest, PanelsDrawTheirDirtyRecordsOntoTheTarget) {
  auto target = Filled(640, 480, 0x204060);
  screen_->currentDevice = 2;
  Id(5)->flags &= ~kLayoutEnabled;
  // A patch on the page picture. The panel sits at (0, 300), so the patch's (105, 105) must appear
  // at (105, 405) of the target.
  Paint(page_.get(), {100, 100, 110, 110}, 0x800080);
  LayoutDrawPanel(static_cast<LayoutPanel*>(Id(7)), target.get());
  EXPECT_EQ(screen_->pageShown, 2);
  EXPECT_EQ(target->GetPixelRgb(12, 312), Shown(kNormal));        // record 232 at (10, 10) of the panel
  EXPECT_EQ(target->GetPixelRgb(105, 405), Shown(0x800080));      // the page picture
  EXPECT_EQ(target->GetPixelRgb(300, 310), Shown(0x000000));      // the black under the picture
  EXPECT_EQ(target->GetPixelRgb(500, 440), Shown(0x204060));      // transparent: the target as it was
  EXPECT_FALSE(Id(232)->state & kStateDirty);
  // A clean record is not drawn again; a dirty one is.
  Paint(static_cast<LayoutPanel*>(Id(7))->surface.get(), {10, 10, 36, 34}, 0x404040);
  // The grey was painted straight onto the panel's surface without marking the record. That it
  // survives shows the record was skipped, while the surface was still copied to the target.
  LayoutDrawPanel(static_cast<LayoutPanel*>(Id(7)), target.get());
  EXPECT_EQ(target->GetPixelRgb(12, 312), Shown(0x404040));
  LayoutMarkDirty(Id(232));
  LayoutDrawPanel(static_cast<LayoutPanel*>(Id(7)), target.get());
  EXPECT_EQ(target->GetPixelRgb(12, 312), Shown(kNormal));
}

// The screen's frame step: the changed panels' home rectangles come back from the clean
// copy (not the top bar's, which clears itself), then the panels are drawn.
TEST_F(DrawTest, RedrawingRestoresTheHomeRectanglesOfChangedPanels) {
  // The two copies differ in colour, so a pixel shows whether it was restored from the clean copy
  // or left alone.
  auto composed = Filled(640, 480, 0x204060);
  auto clean = Filled(640, 480, 0x602040);
  screen_->currentDevice = 2;
  Id(5)->flags &= ~kLayoutEnabled;
  LayoutMarkDirty(Id(232));
  LayoutMarkDirty(Id(161));
  EXPECT_TRUE(LayoutRedrawPanels(screen_.get(), composed.get(), clean.get()));
  EXPECT_EQ(composed->GetPixelRgb(500, 440), Shown(0x602040));  // a transparent part of panel 7
  EXPECT_EQ(composed->GetPixelRgb(12, 312), Shown(kNormal));
  EXPECT_EQ(composed->GetPixelRgb(12, 100), Shown(0x204060));  // outside every panel
  EXPECT_FALSE(Id(7)->state & kStatePanelDirty);
  EXPECT_FALSE(Id(5)->state & kStatePanelDirty);  // disabled: cleared, not drawn
  // The first call cleared the dirty marks, so with nothing changed since then the answer is 0
  // redraws, told as false.
  EXPECT_FALSE(LayoutRedrawPanels(screen_.get(), composed.get(), clean.get()));
  // Only a changed panel is restored.
  Paint(composed.get(), {0, 300, 640, 480}, 0x00FC00);
  LayoutMarkDirty(Id(232));
  EXPECT_TRUE(LayoutRedrawPanels(screen_.get(), composed.get(), clean.get()));
  EXPECT_EQ(composed->GetPixelRgb(500, 440), Shown(0x602040));
  // With its panel disabled, a dirty record neither causes a redraw nor a restore, so the green
  // just painted has to stay.
  Id(7)->flags &= ~kLayoutEnabled;
  Paint(composed.get(), {0, 300, 640, 480}, 0x00FC00);
  LayoutMarkDirty(Id(232));
  EXPECT_FALSE(LayoutRedrawPanels(screen_.get(), composed.get(), clean.get()));
  EXPECT_EQ(composed->GetPixelRgb(500, 440), Shown(0x00FC00));
}

// The step is the whole distance divided by the steps, rounded down, and stays the same for the
// entire slide. From 100 to 479 that is 379 / 10 = 37: ten calls reach 470, and an eleventh stops
// at 479 instead of passing it.
TEST(LayoutSlideTest, SlidesMoveByTheDistanceOverTheStepsAndStopAtTheEnd) {
  const struct {
    int direction, towardHome, start;
    std::vector<int> positions;
  } cases[] = {
      {2, 0, 100, {137, 174, 211, 248, 285, 322, 359, 396, 433, 470, 479}},  // 379 / 10
      {1, 1, 479, {442, 405, 368, 331, 294, 257, 220, 183, 146, 109, 100}},
      {1, 0, 100, {75, 50, 25, 0, -25, -50}},  // to -height: 150 / 6
      {3, 1, 639, {585, 531, 477, 423, 369, 315, 261, 207, 153, 99, 97}},  // (639 - 97) / 10
      {4, 0, 97, {151, 205, 259, 313, 367, 421, 475, 529, 583, 637, 639}},
  };
  for (const auto& c : cases) {
    LayoutPanel panel;
    panel.homeX = panel.x = 97, panel.homeY = panel.y = 100, panel.panelWidth = 540, panel.panelHeight = 50;
    LayoutSetSlideSteps(&panel, c.direction == 1 && !c.towardHome ? 6 : 10);
    // Directions 1 and 2 move y, 3 and 4 move x. The other coordinate stays at home.
    int* coordinate = c.direction <= 2 ? &panel.y : &panel.x;
    *coordinate = c.start;
    std::vector<int> seen;
    int arrived = 0;
    // The cap of 20 ends the loop should a slide never report its arrival; the positions then
    // differ and the case fails.
    while (!arrived && seen.size() < 20) {
      arrived = LayoutSlide(&panel, c.direction, c.towardHome);
      seen.push_back(*coordinate);
    }
    EXPECT_EQ(seen, c.positions) << c.direction << " " << c.towardHome;
  }
  LayoutPanel panel;
  panel.y = 5;
  // Zero steps are raised to one, since the step count is a divisor. An unknown direction moves
  // nothing and never reports arrival.
  LayoutSetSlideSteps(&panel, 0);
  EXPECT_EQ(panel.slideSteps, 1);
  EXPECT_EQ(LayoutSlide(&panel, 5, 1), 0);
  EXPECT_EQ(panel.y, 5);
  EXPECT_EQ(LayoutSlide(&panel, 2, 0), 1);  // one step: at once
  EXPECT_EQ(panel.y, 479);
}

// A carriage return is what ends a line. Text behind the last one is dropped, as "four" is, an
// empty line counts, and in "\r\r" the second return is not swallowed as a line feed but ends a
// line of its own.
TEST(TextLineTableTest, LinesEndInCarriageReturnAndLineFeed) {
  const struct {
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"one\r\ntwo\r\nthree\r\nfour", {"one", "two", "three"}},
      {"one\r\n\r\nthree\r\n", {"one", "", "three"}},
      {"no ending", {}},
      {"cut\r", {"cut"}},
      {"\r\r", {"", ""}},
  };
  for (const auto& c : cases) {
    TextLineTable table;
    // One byte more than the text for the closing zero. The table takes over the buffer, so the
    // test must not touch it after the move.
    auto buffer = std::make_unique<char[]>(c.text.size() + 1);
    std::memcpy(buffer.get(), c.text.data(), c.text.size());
    buffer[c.text.size()] = 0;
    EXPECT_EQ(TextLineTableFromText(&table, std::move(buffer), c.text.size()), int(c.lines.size()));
    for (int i = 0; i < int(c.lines.size()); ++i) EXPECT_EQ(TextLineTableLine(&table, i), c.lines[std::size_t(i)]);
    // Both ends are checked: an index equal to the count and a negative one answer null.
    EXPECT_EQ(TextLineTableLine(&table, int(c.lines.size())), nullptr);
    EXPECT_EQ(TextLineTableLine(&table, -1), nullptr);
    EXPECT_EQ(table.current, -1);
  }
  TextLineTable generated;
  EXPECT_EQ(TextLineTableLoad(&generated, (kGameData + "UIArt/TOOLTIP.TXT").c_str()), 3);
  // A failed load also drops what the table held before, so the three lines just read are gone.
  EXPECT_EQ(TextLineTableLoad(&generated, (kGameData + "UIArt/none.txt").c_str()), 0);
  EXPECT_EQ(TextLineTableLine(&generated, 0), nullptr);
}

}  // namespace
