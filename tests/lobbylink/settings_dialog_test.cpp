// The game settings dialog behind MPModifyOffer, run by the dialog's test hooks over
// a game folder of fixture maps: the map list and its player counts, the flags to win
// each map offers, the controls each game type uses, the JetDuel files, typed text,
// and what OK and Cancel hand back.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/display/dialog.h"
#include "tests/lobbylink/lobby_fixture.h"

namespace lobbytest {
namespace {

constexpr int kMapList = 1001, kJetDuel = 1002, kRogue = 1003, kTeam = 1004, kFlags = 1005, kTeams = 1006,
              kJoin = 1007, kAutoAssign = 1009, kTeamsLabel = 1010;
constexpr std::uint32_t kSunColour = 0xD02020, kEightColour = 0x20B040;

std::string MapFile(int players, std::size_t size = 200) {
  std::string bytes(size, '\0');
  if (size > 134) bytes[134] = char(players);
  return bytes;
}

std::string SolidPicture(std::uint32_t colour) {
  BmpPicture p;
  p.Resize(4, 4, 24);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) p.SetRgb(x, y, colour);
  return Bmp(p);
}

std::vector<std::string> Items(plat::Dialog* d, int id) {
  std::vector<std::string> items;
  for (int i = 0; i < plat::ListBoxCount(d, id); ++i) items.push_back(plat::ListBoxText(d, id, i));
  return items;
}
std::string Selected(plat::Dialog* d, int id) { return plat::ListBoxText(d, id, plat::ListBoxSelection(d, id)); }
std::vector<std::string> Numbers(int from, int to) {
  std::vector<std::string> n;
  for (int i = from; i <= to; ++i) n.push_back(std::to_string(i));
  return n;
}
// Which of 1005, 1006, 1010 and 1009 are enabled.
std::vector<bool> Enabled(plat::Dialog* d) {
  std::vector<bool> e;
  for (int id : {kFlags, kTeams, kTeamsLabel, kAutoAssign}) e.push_back(plat::DialogControlEnabled(d, id));
  return e;
}

class SettingsDialogTest : public LobbyTest {
 protected:
  void SetUp() override {
    LobbyTest::SetUp();
    game_.Write("data/maps/Sun.map", MapFile(4));
    game_.Write("data/maps/Eight.map", MapFile(8));
    game_.Write("data/maps/Hundred.map", MapFile(120));
    game_.Write("data/maps/Short.map", MapFile(9, 134));
    // Not listed: a name the offer cannot carry whole, and names that are no plain
    // base name.
    game_.Write("data/maps/ABCDEFGHIJKLMNOP.map", MapFile(6));
    game_.Write("data/maps/a;b.map", MapFile(6));
    game_.Write("data/maps/x y.map", MapFile(6));
    game_.Write("data/maps/q\"t.map", MapFile(6));
    game_.Write("data/maps/Sun.maj", MapFile(2));
    game_.Write("data/maps/Tiny.maj", "");
    game_.Write("data/maps/Sun.bmp", SolidPicture(kSunColour));
    game_.Write("data/maps/Eight.bmp", SolidPicture(kEightColour));
  }
  void TearDown() override {
    plat::SetDialogTestHooks({});
    LobbyTest::TearDown();
  }

  // MPModifyOffer with the dialog driven by the stages: stage 0 once it is shown, each
  // later one after the next frame (what the stage before did is drawn by then). The
  // last stage closes it.
  OfferSettings Modify(OfferSettings offer, std::vector<std::function<void(plat::Dialog*)>> stages) {
    std::size_t next = 0;
    auto stage = [&](plat::Dialog* d) {
      if (next < stages.size()) {
        stages[next++](d);
      } else {
        ADD_FAILURE() << "the dialog is still open after its last stage";
        plat::DialogEnd(d, 0);
      }
    };
    plat::DialogTestHooks hooks;
    hooks.showWithoutDisplay = true;
    hooks.onShown = stage;
    hooks.onDrawn = stage;
    plat::SetDialogTestHooks(hooks);
    EXPECT_EQ(modify_(nullptr, &offer), 0);
    plat::SetDialogTestHooks({});
    EXPECT_EQ(next, stages.size());
    Pump();
    return offer;
  }

  // The colour in the middle of the offer window's preview.
  std::uint32_t PreviewColour() {
    int width = 0, height = 0;
    BackgroundSize(width, height);
    const plat::Frame f = Shot();
    const int x = kBoxLeft + 400 - width / 2, y = kBoxTop + height / 2;
    return f.width > x ? f.pixels[std::size_t(y) * std::size_t(f.width) + std::size_t(x)] & 0xFFFFFF : 0;
  }

  static std::function<void(plat::Dialog*)> Click(int id) {
    return [id](plat::Dialog* d) { EXPECT_TRUE(plat::DialogClickControl(d, id)) << id; };
  }
};

TEST_F(SettingsDialogTest, ListsMapsByPlayersAndTheControlsFollowTheGameType) {
  ASSERT_EQ(Open(), 0);
  ASSERT_EQ(Change(MakeOffer(0, 2, 2, 4, true, "Sun")), 0);
  const OfferSettings before = MakeOffer(0, 2, 2, 4, true, "Sun");
  const OfferSettings after = Modify(before, {
      [](plat::Dialog* d) {
        // Plain base names of 15 characters at most, sorted as the entries' text.
        EXPECT_EQ(Items(d, kMapList), (std::vector<std::string>{" 0: Short", " 4: Sun", " 8: Eight", "120: Hundred"}));
        EXPECT_EQ(Selected(d, kMapList), " 4: Sun");
        EXPECT_EQ(plat::ListBoxItemData(d, kMapList, 1), 4u);
        EXPECT_EQ(Items(d, kFlags), Numbers(1, 3));
        EXPECT_EQ(Selected(d, kFlags), "2");
        EXPECT_EQ(Items(d, kTeams), Numbers(2, 4));
        EXPECT_EQ(Items(d, kJoin), (std::vector<std::string>{"1", "5", "10", "20", "Infinite"}));
        EXPECT_EQ(Selected(d, kJoin), "Infinite");
        EXPECT_FALSE(plat::DialogControlShown(d, kJoin));
        EXPECT_TRUE(plat::DialogButtonChecked(d, kRogue));
        EXPECT_TRUE(plat::DialogButtonChecked(d, kAutoAssign));
        EXPECT_EQ(Enabled(d), (std::vector<bool>{true, false, false, false}));
        EXPECT_TRUE(plat::DialogClickControl(d, kTeam));
      },
      [](plat::Dialog* d) {
        EXPECT_EQ(Enabled(d), (std::vector<bool>{true, true, true, true}));
        EXPECT_FALSE(plat::DialogButtonChecked(d, kRogue));
        // Eight players: a blank before the 8, and 1 to 7 flags.
        EXPECT_TRUE(plat::DialogChooseItem(d, kMapList, 2));
        EXPECT_EQ(Items(d, kFlags), Numbers(1, 7));
        EXPECT_EQ(Selected(d, kFlags), "2") << "the flags kept";
        EXPECT_TRUE(plat::DialogChooseItem(d, kFlags, 5));
        EXPECT_TRUE(plat::DialogClickControl(d, kJetDuel));
      },
      [](plat::Dialog* d) {
        // The JetDuel files, 16 players each; no "JetDuel" file: the first entry.
        EXPECT_EQ(Items(d, kMapList), (std::vector<std::string>{"16: Sun", "16: Tiny"}));
        EXPECT_EQ(plat::ListBoxSelection(d, kMapList), 0);
        EXPECT_EQ(Enabled(d), (std::vector<bool>{false, false, false, false}));
        EXPECT_FALSE(plat::DialogClickControl(d, kAutoAssign));
        EXPECT_TRUE(plat::DialogChooseItem(d, kMapList, 1));
        EXPECT_TRUE(plat::DialogClickControl(d, kTeam));
      },
      [](plat::Dialog* d) {
        // Back to the map files, on the map chosen before; the flags kept.
        EXPECT_EQ(Items(d, kMapList).size(), 4u);
        EXPECT_EQ(Selected(d, kMapList), " 8: Eight");
        EXPECT_EQ(Selected(d, kFlags), "6");
        // Typed text that names no map keeps it; a name typed whole takes it.
        EXPECT_TRUE(plat::DialogTypeText(d, kMapList, "Nowhere"));
        EXPECT_EQ(Selected(d, kMapList), " 8: Eight");
        EXPECT_TRUE(plat::DialogClickControl(d, plat::kDialogCancel));
      }});
  // Cancel: the caller's offer as it was, and the offer's own preview again.
  EXPECT_EQ(Bytes(&after, sizeof after), Bytes(&before, sizeof before));
  EXPECT_EQ(PreviewColour(), kSunColour);
}

// The dialog is modal over the offer window: a click on the team row below it picks
// nothing, and the lobby's window has the keyboard back once it goes.
TEST_F(SettingsDialogTest, TheOfferWindowTakesNoClickWhileTheDialogRuns) {
  ASSERT_EQ(Open(), 0);
  const OfferSettings team = MakeOffer(1, 1, 2, 1, false, "Sun");
  ASSERT_EQ(Change(team), 0);
  int x = 0, y = 0;
  RadioPoint(2, x, y);
  Modify(team, {[&](plat::Dialog* d) {
                  EXPECT_EQ(plat::ActiveWindow(), plat::DialogWindow(d));
                  LobbyTest::Click(x, y);
                },
                Click(plat::kDialogCancel)});
  EXPECT_EQ(plat::ActiveWindow(), host_) << "the keyboard back to the lobby's window";
  std::uint32_t picked = 99;
  ASSERT_EQ(Prelaunch(team), 0);
  ASSERT_TRUE(RegistryDword("LobbyTeam", picked));
  EXPECT_EQ(picked, 0u) << "no team picked while the dialog ran";
  LobbyTest::Click(x, y);
  ASSERT_EQ(Prelaunch(team), 0);
  ASSERT_TRUE(RegistryDword("LobbyTeam", picked));
  EXPECT_EQ(picked, 2u) << "the same click afterwards picks team 2";
}

struct OkCase {
  const char* label;
  OfferSettings offer;
  std::vector<int> clicks;  // after the stages of choices
  int map, flags, teams;    // items chosen (-1 none)
  OfferSettings result;
  std::uint32_t preview;  // of the offer window afterwards (0: a map without a picture)
};

void PrintTo(const OkCase& c, std::ostream* os) { *os << c.label; }

class SettingsOkTest : public SettingsDialogTest, public ::testing::WithParamInterface<OkCase> {};

TEST_P(SettingsOkTest, HandsTheEditedOfferBack) {
  const OkCase& c = GetParam();
  ASSERT_EQ(Open(), 0);
  ASSERT_EQ(Change(c.offer), 0);
  std::vector<std::function<void(plat::Dialog*)>> stages;
  for (int id : c.clicks) stages.push_back(Click(id));
  stages.push_back([&c](plat::Dialog* d) {
    if (c.map >= 0) EXPECT_TRUE(plat::DialogChooseItem(d, kMapList, c.map));
    if (c.flags >= 0) EXPECT_TRUE(plat::DialogChooseItem(d, kFlags, c.flags));
    if (c.teams >= 0) EXPECT_TRUE(plat::DialogChooseItem(d, kTeams, c.teams));
  });
  stages.push_back(Click(plat::kDialogOk));
  const OfferSettings got = Modify(c.offer, stages);
  EXPECT_EQ(Bytes(&got, sizeof got), Bytes(&c.result, sizeof c.result));
  if (c.preview) EXPECT_EQ(PreviewColour(), c.preview);
  // The offer window now holds it: the launch writes it.
  ASSERT_EQ(Prelaunch(got), 0);
  EXPECT_EQ(LaunchFile().substr(0, 4), "map ");
}

INSTANTIATE_TEST_SUITE_P(
    Offers, SettingsOkTest,
    ::testing::Values(
        OkCase{"TeamEightPlayersChoice", MakeOffer(0, 1, 2, 4, true, "Sun"), {kTeam, kAutoAssign}, 2, 2, 1,
               MakeOffer(1, 3, 3, 4, false, "Eight"), kEightColour},
        // At 100 players and more the count takes three digits: the name is still
        // the text after ": ".
        OkCase{"HundredPlayers", MakeOffer(0, 1, 2, 1, true, "Sun"), {}, 3, 118, -1,
               MakeOffer(0, 119, 2, 1, true, "Hundred"), 0},
        // A file too short for its count lists 0 players, offers no flags and reads
        // back 1.
        OkCase{"ShortFile", MakeOffer(0, 3, 2, 1, true, "Sun"), {}, 0, -1, -1, MakeOffer(0, 1, 2, 1, true, "Short"), 0},
        // A JetDuel offer lists its own map; Rogue and back keeps it, the working map
        // name stays "Sun" beside it.
        OkCase{"JetDuelKeepsItsMap", MakeOffer(2, 1, 2, 2, true, "Tiny"), {kRogue, kJetDuel}, -1, -1, -1,
               MakeOffer(2, 1, 2, 2, true, "Tiny"), 0},
        OkCase{"JetDuelToRogueTakesSun", MakeOffer(2, 1, 2, 2, true, "Tiny"), {kRogue}, -1, 2, -1,
               MakeOffer(0, 3, 2, 2, true, "Sun"), kSunColour}),
    [](const ::testing::TestParamInfo<OkCase>& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace lobbytest
