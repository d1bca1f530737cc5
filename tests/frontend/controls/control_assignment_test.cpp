// The control assignment rules on the generated layout: pairs, toggles, refusals, the
// one player of a key and of the mouse, the marks of a page and the labels of a
// function, and the script that the bindings give.
#include "game/frontend/controls/control_assignment.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "game/core/data/data_files.h"
#include "platform/system/files.h"
#include "tests/frontend/controls/layout_fixture.h"
#include "tests/frontend/menu_fixtures.h"

namespace {

using namespace layouttest;

const std::string kGameData = std::string(TARVEX_TEST_GAME_DIR) + "/Data/";

constexpr int kQ = 161, kW = 162, kE = 163, kR = 164;
// Each vehicle owns 17 consecutive record ids from 20 on, so kSlot(kTank, 10) is 30 and
// kSlot(kJet, 10) is 20 + 3 * 17 + 10 = 81. The bare 20, 21, 30 and 31 in the tests are tank
// functions 0, 1, 10 and 11.
constexpr int kSlot(int vehicle, int function) { return 20 + vehicle * 17 + function; }
constexpr int kTank = 0, kJeep = 2, kJet = 3, kBoat = 5;

// A file that cannot be opened gives an empty string and no error here; the count check after Load
// is what catches it.
std::string GeneratedLayout() {
  std::ifstream in(kGameData + "BtnData.dat", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class AssignTest : public LayoutTest {
 protected:
  void SetUp() override {
    LayoutTest::SetUp();
    InitConfigFolder();
    const std::string text = GeneratedLayout();
    // A fatal failure in SetUp keeps the test body from running, so the tests may dereference Id()
    // of the records they name.
    ASSERT_GT(Load(text), 200);
  }
  // Loads the generated layout without the record lines of these ids.
  void LoadWithout(std::initializer_list<int> ids) {
    std::istringstream in(GeneratedLayout());
    std::string line, kept;
    while (std::getline(in, line)) {
      // Record lines have 16 fields, sprite lines 8.
      bool drop = false;
      int parent = 0, record = 0;
      // The second number of a line is compared with the ids. The comma count spares a sprite line
      // whose second number happens to equal one of them.
      for (int id : ids)
        drop |= std::sscanf(line.c_str(), "%d, %d,", &parent, &record) == 2 && record == id &&
                std::count(line.begin(), line.end(), ',') == 15;
      if (!drop) kept += line + "\n";
    }
    // SetUp has already loaded a full layout, which has to go before the reduced one is loaded.
    // Record pointers taken before this call must not be used after it.
    FreeButtonLayout(screen_.get());
    ASSERT_GT(Load(kept), 200);
  }
  // Takes record ids and returns 0 when the click is accepted or one of the kAssign refusals.
  // Device 0 is the keyboard, 1 the mouse, 2 player 1's joystick. Id() gives null for a record the
  // layout lacks, and that null is passed on.
  int Assign(int slot, int device, int player, int code) {
    return AssignControl(screen_.get(), Id(slot), device, player, Id(code));
  }
  // The bindings as (player, slot, device, code, pair flags).
  std::vector<std::vector<int>> Bound() {
    // The rows come in the list's own order, which is not the order of assignment: a key bound
    // after an axis pair still stands before it. Expected lists have to follow that order.
    std::vector<std::vector<int>> out;
    for (TreeNode* n = ListFirst(&bindings_); n; n = NodeNextOf(n)) {
      const auto* b = static_cast<const PresetBinding*>(NodeData(n));
      out.push_back({b->player, b->slot, b->device, b->code, b->pairFlags});
    }
    return out;
  }
  std::uint32_t Players(int id) { return Id(id)->state & kStatePlayers; }
  void Clean() {
    // With both dirty bits cleared, a later Dirty() can only be the work of the call under test.
    // Ids without a record are null in the table.
    for (LayoutRecord* r : screen_->ids)
      if (r) r->state &= ~(kStateDirty | kStatePanelDirty);
  }
  bool Dirty(int id) { return (Id(id)->state & kStateDirty) != 0; }
  std::vector<std::uint32_t> States() {
    std::vector<std::uint32_t> out;
    // A missing record adds a 0, so an index in the result remains the record id.
    for (LayoutRecord* r : screen_->ids) out.push_back(r ? r->state : 0);
    return out;
  }
};

TEST_F(AssignTest, AnAxisHalfBindsTheDirectionPairAndASecondClickUnbindsBoth) {
  Clean();
  // One click on half 250 for function 0 (slot 20) also binds the other half, 251, to function 1
  // (slot 21).
  EXPECT_EQ(Assign(kSlot(kTank, 0), 2, 1, 250), 0);
  const std::vector<std::vector<int>> pair = {{1, 20, 2, 250, kPairFirstHalf}, {1, 21, 2, 251, kPairSecondHalf}};
  EXPECT_EQ(Bound(), pair);
  EXPECT_EQ(Players(250), PlayerBit(1));
  EXPECT_EQ(Players(251), PlayerBit(1));
  EXPECT_TRUE(Dirty(250) && Dirty(251) && Dirty(20) && Dirty(21));
  EXPECT_EQ(screen_->presetChanged, 1);
  // A key for the gun, and the script says what is bound.
  EXPECT_EQ(Assign(kSlot(kTank, 10), 0, 1, kQ), 0);
  ASSERT_EQ(WriteControlsScript(bindings_), 1);
  // Both halves belong to one axis, so the two directions name the same JOY.VAXIS. The key's line
  // comes first although it was assigned last.
  EXPECT_EQ(home_.Read("CONFIG/CONTROLS.CFG"),
            "P1 = JOY1\r\nTANK.SHELL = KEY.Q\r\nTANK.FORWARD = JOY.VAXIS\r\nTANK.BACKWARD = JOY.VAXIS\r\n"
            "ECHO \"**Controls.cfg executed**\" \r\n");
  // The second click on the same half, with the same function selected, unbinds both.
  Clean();
  screen_->presetChanged = 0;
  EXPECT_EQ(Assign(kSlot(kTank, 0), 2, 1, 250), 0);
  // Only the pair goes; the key on slot 30 is not touched by the second click.
  const std::vector<std::vector<int>> key = {{1, 30, 0, kQ, 0}};
  EXPECT_EQ(Bound(), key);
  EXPECT_EQ(Players(250) | Players(251), 0u);
  EXPECT_TRUE(Dirty(250) && Dirty(251) && Dirty(20) && Dirty(21));
  EXPECT_EQ(screen_->presetChanged, 1);
  // The second half clicked on the second function binds the same pair.
  EXPECT_EQ(Assign(kSlot(kTank, 1), 2, 1, 251), 0);
  EXPECT_EQ(Bound().size(), 3u);
  // The key holds index 0, so the pair starts at index 1, with the same first half as when 250 was
  // clicked.
  EXPECT_EQ(Bound()[1], pair[0]);
}

// A refusal leaves the set, every mark and the changed flag as they were.
TEST_F(AssignTest, RefusalsChangeNothing) {
  // The assignments in before run in order and must all succeed. The limit is two controls for a
  // function, and it also counts for the partner: in the last case the two buttons sit on slot 21,
  // yet the pair clicked for slot 20 is refused.
  const struct Case {
    const char* what;
    std::vector<std::vector<int>> before;  // assignments first: slot, device, player, code
    std::vector<int> refused;
    int answer;
  } cases[] = {
      {"an axis half on a weapon", {}, {kSlot(kTank, 10), 2, 1, 250}, kAssignPairsOnly},
      {"a third key", {{30, 0, 1, kQ}, {30, 0, 1, kW}}, {30, 0, 1, kE}, kAssignTooMany},
      {"a second axis pair", {{20, 2, 1, 250}}, {20, 2, 1, 248}, kAssignPairTaken},
      {"a second axis pair on the partner", {{21, 2, 1, 251}}, {21, 2, 1, 249}, kAssignPairTaken},
      {"an axis pair beside two keys", {{20, 2, 1, 232}, {20, 2, 1, 233}}, {20, 2, 1, 248}, kAssignTooMany},
      {"an axis pair beside two keys of the partner", {{21, 2, 1, 232}, {21, 2, 1, 233}}, {20, 2, 1, 248},
       kAssignTooMany},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PresetBindingSet fresh;
    screen_->bindings = &fresh;
    // Player marks live in the records and not in the binding set, so an empty set alone would
    // leave those of the previous case.
    for (LayoutRecord* r : screen_->ids)
      if (r) r->state &= ~kStatePlayers;
    for (const auto& a : c.before) ASSERT_EQ(Assign(a[0], a[1], a[2], a[3]), 0);
    // The preparing assignments set the flag and dirty bits themselves; both are cleared so that
    // the comparison covers the refused call alone.
    screen_->presetChanged = 0;
    Clean();
    const std::string set = PresetText(fresh);
    const auto states = States();
    EXPECT_EQ(Assign(c.refused[0], c.refused[1], c.refused[2], c.refused[3]), c.answer);
    EXPECT_EQ(PresetText(fresh), set);
    EXPECT_EQ(States(), states);
    EXPECT_EQ(screen_->presetChanged, 0);
    // The local set dies at the end of this pass, so the screen goes back to the fixture's own
    // set.
    screen_->bindings = &bindings_;
  }
}

// A layout whose control pair or direction pair lacks its partner's record: the
// assignment is refused, and nothing changes.
TEST_F(AssignTest, APairWhosePartnerHasNoRecordIsRefused) {
  // In three cases the partner of the clicked control is missing, such as 251 for 250. In the
  // third it is the partner function: slot 21 is gone when 250 is clicked for slot 20.
  const struct {
    int missing, slot, code;
  } cases[] = {{251, 20, 250}, {248, 21, 249}, {21, 20, 250}, {226, 20, 225}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.missing);
    // Each pass starts from the full text again, so the record dropped by the previous case is
    // back.
    LoadWithout({c.missing});
    ASSERT_EQ(Id(c.missing), nullptr);
    screen_->presetChanged = 0;
    const auto states = States();
    // Among these cases, codes from 232 up are joystick controls and 225 is a mouse one, so 250
    // gives device 2 and 225 gives device 1.
    const int device = c.code >= 232 ? 2 : 1;
    EXPECT_EQ(Assign(c.slot, device, 1, c.code), kAssignUnexpected);
    EXPECT_TRUE(Bound().empty());
    EXPECT_EQ(States(), states);
    EXPECT_EQ(screen_->presetChanged, 0);
  }
  // No function selected at all.
  EXPECT_EQ(AssignControl(screen_.get(), nullptr, 0, 1, Id(kQ)), kAssignUnexpected);
}

TEST_F(AssignTest, AKeyBelongsToOnePlayerOnEveryVehicle) {
  RefreshControlMarks(screen_.get(), 0, kJet, 1);
  ASSERT_EQ(Assign(kSlot(kJet, 10), 0, 1, kQ), 0);
  RefreshControlMarks(screen_.get(), 0, kTank, 1);
  EXPECT_EQ(Players(kQ), 0u);  // player 1's Q is the jet's
  // The same player may use Q on the jet and on the tank at once: the jet's binding stays, which
  // makes three with W.
  ASSERT_EQ(Assign(kSlot(kTank, 13), 0, 1, kQ), 0);
  ASSERT_EQ(Assign(kSlot(kTank, 15), 0, 1, kW), 0);
  ASSERT_EQ(Bound().size(), 3u);
  // Player 2 sees player 1's marks on every vehicle and takes Q.
  RefreshControlMarks(screen_.get(), 0, kTank, 2);
  EXPECT_EQ(Players(kQ), PlayerBit(1));
  Clean();
  EXPECT_EQ(Assign(kSlot(kTank, 10), 0, 2, kQ), 0);
  // Player 2's claim removes both of player 1's Q bindings, jet and tank, while W stays. The new
  // row comes first although it was added last.
  const std::vector<std::vector<int>> left = {{2, 30, 0, kQ, 0}, {1, 35, 0, kW, 0}};
  EXPECT_EQ(Bound(), left);
  EXPECT_EQ(Players(kQ), PlayerBit(2));
  EXPECT_TRUE(Dirty(kSlot(kJet, 10)) && Dirty(kSlot(kTank, 13)) && Dirty(kSlot(kTank, 10)));
}

TEST_F(AssignTest, TheMouseBelongsToOnePlayer) {
  // The arguments here run player, device, code, slot, pair flags, unlike Assign, which takes
  // slot, device, player, code.
  AddPresetBinding(screen_.get(), 1, 1, 229, kSlot(kTank, 10), 0);
  AddPresetBinding(screen_.get(), 1, 1, 225, kSlot(kJeep, 0), kPairFirstHalf);
  AddPresetBinding(screen_.get(), 1, 1, 226, kSlot(kJeep, 1), kPairSecondHalf);
  AddPresetBinding(screen_.get(), 1, 0, kQ, kSlot(kTank, 10), 0);
  screen_->currentDevice = 1;
  RefreshControlMarks(screen_.get(), 1, kTank, 2);
  EXPECT_EQ(Players(229) | Players(225) | Players(226), PlayerBit(1));
  // Button 230 was free, yet taking it strips player 1 of every mouse binding, the jeep's
  // direction pair included. Player 1's key on slot 30 is another device and stays.
  EXPECT_EQ(Assign(kSlot(kTank, 11), 1, 2, 230), 0);
  const std::vector<std::vector<int>> left = {{1, 30, 0, kQ, 0}, {2, 31, 1, 230, 0}};
  EXPECT_EQ(Bound(), left);
  EXPECT_EQ(Players(229) | Players(225) | Players(226), 0u);
}

TEST_F(AssignTest, MovingAKeyToAnotherFunctionTakesTwoPresses) {
  ASSERT_EQ(Assign(kSlot(kTank, 11), 0, 1, kQ), 0);
  RefreshControlMarks(screen_.get(), 0, kTank, 1);
  Clean();
  // The answer is 0 although nothing is bound afterwards, so 0 means that the click was accepted,
  // not that a binding exists.
  EXPECT_EQ(Assign(kSlot(kTank, 10), 0, 1, kQ), 0);  // the first press frees it
  EXPECT_TRUE(Bound().empty());
  EXPECT_EQ(Players(kQ), 0u);
  EXPECT_TRUE(Dirty(kSlot(kTank, 11)));
  EXPECT_EQ(Assign(kSlot(kTank, 10), 0, 1, kQ), 0);
  const std::vector<std::vector<int>> bound = {{1, 30, 0, kQ, 0}};
  EXPECT_EQ(Bound(), bound);
  EXPECT_EQ(Players(kQ), PlayerBit(1));
}

TEST_F(AssignTest, MarksShowOwnBindingsOfTheVehicleAndEveryOtherPlayersOnes) {
  AddPresetBinding(screen_.get(), 1, 0, kQ, kSlot(kTank, 10), 0);
  AddPresetBinding(screen_.get(), 1, 0, kW, kSlot(kJet, 10), 0);
  AddPresetBinding(screen_.get(), 2, 0, kE, kSlot(kJet, 11), 0);
  AddPresetBinding(screen_.get(), 3, 2, 232, kSlot(kTank, 10), 0);  // another device
  // No binding backs this bit, so the refresh has to clear old marks as well as set new ones.
  Id(kR)->state |= PlayerBit(4);  // a stale mark
  Clean();
  RefreshControlMarks(screen_.get(), 0, kTank, 1);
  EXPECT_EQ(Players(kQ), PlayerBit(1));
  EXPECT_EQ(Players(kW), 0u);
  EXPECT_EQ(Players(kE), PlayerBit(2));
  EXPECT_EQ(Players(kR), 0u);
  EXPECT_EQ(Players(232), 0u);
  // Slot 20 + 5 * 17 + 16 = 121 has no binding and belongs to a vehicle that is not shown, yet the
  // refresh marks it for redrawing too.
  EXPECT_TRUE(Dirty(kR) && Dirty(kSlot(kBoat, 16)));
}

TEST_F(AssignTest, TheScreenAssignsOnlyControlsOfTheCurrentPage) {
  LayoutPanel* functions = LayoutFindPanel(First(), kPanelFunctions);
  // ControlsOnAssign is not given a function; it works on the item selected in the function panel,
  // with the screen's current player and device.
  functions->selectedItem = Id(kSlot(kTank, 10));
  screen_->currentDevice = 1;
  EXPECT_EQ(ControlsOnAssign(screen_.get(), kLayoutNotice, Id(kQ)), -1);  // a key on the mouse page
  screen_->currentDevice = 0;
  // Any notice code other than the expected one is ignored with -1, which is distinct from the
  // refusals and binds nothing.
  EXPECT_EQ(ControlsOnAssign(screen_.get(), 0x10002, Id(kQ)), -1);
  EXPECT_TRUE(Bound().empty());
  screen_->currentPlayer = 3;
  EXPECT_EQ(ControlsOnAssign(screen_.get(), kLayoutNotice, Id(kQ)), 0);
  const std::vector<std::vector<int>> bound = {{3, 30, 0, kQ, 0}};
  EXPECT_EQ(Bound(), bound);
  screen_->currentDevice = 4;  // player 3's joystick
  EXPECT_EQ(ControlsOnAssign(screen_.get(), kLayoutNotice, Id(250)), kAssignPairsOnly);
  EXPECT_EQ(Bound(), bound);
}

TEST(AssignRefusalTextTest, EachRefusalHasItsText) {
  // An answer without a text of its own, such as 77, falls back to the text of kAssignUnexpected.
  const struct {
    int answer;
    const char* text;
  } cases[] = {
      {kAssignPairTaken, "A control pair has\nalready been\nassigned."},
      {kAssignTooMany, "Only two controls\nmay be assigned\nto a function."},
      {kAssignPairsOnly, "These may be\nassigned only\nin pairs."},
      {kAssignUnexpected, "An unanticipated\nerror\nhas occurred."},
      {77, "An unanticipated\nerror\nhas occurred."},
  };
  for (const auto& c : cases) {
    char buffer[128];
    EXPECT_STREQ(AssignRefusalText(c.answer, buffer, sizeof buffer), c.text) << c.answer;
  }
}

// A refusal opens the prompt box with its OK button only, over the screen.
class AssignPromptTest : public AssignTest {
 protected:
  void SetUp() override {
    AssignTest::SetUp();
    saved_ = plat::CurrentFolder();
    ASSERT_TRUE(plat::SetCurrentFolder(TARVEX_TEST_GAME_DIR));
    box_ = ModalBoxCreate(window_, display_.get(), nullptr);
    // The frame hook is a plain function without arguments, so it reaches the box through this
    // global. The box and the empty prompt list are ready before the hook is set.
    g_box = box_.get();
    screen_->promptBox = box_.get();
    s_prompts.clear();
    SetModalFrameHook(Answer);
  }
  void TearDown() override {
    // The hook goes first, then both raw pointers to the box, then the box itself, so nothing can
    // reach it once it is freed. The base fixture is torn down last.
    SetModalFrameHook(nullptr);
    g_box = nullptr;
    screen_->promptBox = nullptr;
    box_.reset();
    plat::SetCurrentFolder(saved_);
    AssignTest::TearDown();
  }
  // Each prompt's buttons, then Esc.
  static void Answer() {
    if (!g_box || !PanelIsOpen(*g_box)) return;
    std::vector<int> buttons;
    for (TreeNode* n = g_box->children ? ListFirst(g_box->children) : nullptr; n; n = n->next)
      buttons.push_back(static_cast<Panel*>(n)->id);
    s_prompts.push_back(buttons);
    // Key 27 is Escape. It closes the box, so that the call waiting on the prompt can return to
    // the test.
    ModalBoxKeyUp(*g_box, 27, 0);
  }
  static inline std::vector<std::vector<int>> s_prompts;
  std::unique_ptr<ModalBox> box_;
  std::string saved_;
};

TEST_F(AssignPromptTest, ARefusalIsShownWithAnOkButton) {
  LayoutFindPanel(First(), kPanelFunctions)->selectedItem = Id(kSlot(kTank, 10));
  screen_->currentDevice = 2;
  EXPECT_EQ(ControlsOnAssign(screen_.get(), kLayoutNotice, Id(250)), kAssignPairsOnly);
  const std::vector<std::vector<int>> ok = {{kModalOk}};
  EXPECT_EQ(s_prompts, ok);
  EXPECT_FALSE(PanelIsOpen(*box_));
  // Code 232 is a single button and not half of a pair, so the same function accepts it and the
  // prompt count stays at 1.
  EXPECT_EQ(ControlsOnAssign(screen_.get(), kLayoutNotice, Id(232)), 0);  // no prompt when it is taken
  EXPECT_EQ(s_prompts.size(), 1u);
}

}  // namespace
