// The plug-in's exports: the launch files, the checks of offers and names from
// outside, and the opening and its failures.
#include <gtest/gtest.h>

#include "tests/lobbylink/lobby_fixture.h"

namespace lobbytest {
namespace {

// One launch: the offer is shown, a radio may be clicked, and then the script and the registry
// values are compared with what is expected here.
struct LaunchCase {
  const char* label;
  OfferSettings offer;
  int clickTeam;  // the radio clicked before the launch, -1 none
  // Built with an explicit length because the script ends in a NUL that belongs to the expected
  // bytes. For "TeamAutoAssign" that is 19 for the map line, 12 for "jointime 10\n" and 1 for the
  // NUL, so 32.
  std::string file;
  // Stays 0 unless a radio was clicked in a type 1 offer whose teams are not assigned
  // automatically.
  std::uint32_t lobbyTeam;
};

// Lets a failing case print its label instead of the raw bytes of the struct.
void PrintTo(const LaunchCase& c, std::ostream* os) { *os << c.label; }

class LaunchFileTest : public LobbyTest, public ::testing::WithParamInterface<LaunchCase> {};

TEST_P(LaunchFileTest, WritesTheScriptAndTheRegistryValues) {
  const LaunchCase& c = GetParam();
  ASSERT_EQ(Open(), 0);
  // The window refuses a type above 2, yet the launch below still succeeds for it. The two calls
  // judge an offer separately, so type 3 gives 1 here and 0 from Prelaunch.
  ASSERT_EQ(Change(c.offer), c.offer.gameType <= 2 ? 0 : 1);
  if (c.clickTeam >= 0) {
    int x, y;
    // The click has to follow Change, since it picks a team in the offer the window is showing.
    RadioPoint(c.clickTeam, x, y);
    Click(x, y);
  }
  char out[lobby::kPrelaunchTextMax + 1] = {};
  ASSERT_EQ(Prelaunch(c.offer, "-session 7", out), 0);
  EXPECT_STREQ(out, "-session 7");
  EXPECT_EQ(LaunchFile(), c.file);
  // No case expects 99, so a match on the team can only come from the value read back.
  std::uint32_t lobbyValue = 0, team = 99;
  ASSERT_TRUE(RegistryDword("Lobby", lobbyValue));
  EXPECT_EQ(lobbyValue, 1u);
  ASSERT_TRUE(RegistryDword("LobbyTeam", team));
  EXPECT_EQ(team, c.lobbyTeam);
}

INSTANTIATE_TEST_SUITE_P(
    Offers, LaunchFileTest,
    ::testing::Values(
        LaunchCase{"TeamAutoAssign", MakeOffer(1, 3, 4, 2, true, "Sun"), -1,
                   std::string("map Sun -f3 -t4 -A\njointime 10\n\0", 32), 0},
        LaunchCase{"TeamPlayersChoice", MakeOffer(1, 3, 4, 2, false, "Sun"), 2,
                   std::string("map Sun -f3 -t4\njointime 10\n\0", 29), 2},
        // A click where a radio would be does nothing when the teams are assigned.
        LaunchCase{"TeamAutoAssignIgnoresClicks", MakeOffer(1, 2, 3, 1, true, "Sun"), 2,
                   std::string("map Sun -f2 -t3 -A\njointime 5\n\0", 31), 0},
        LaunchCase{"JetDuelIgnoresFlagsAndTeams", MakeOffer(2, 9, 3, 3, false, "Tiny"), 2,
                   std::string("map Tiny -duel\njointime 20\n\0", 28), 0},
        LaunchCase{"RogueNoJoinLimit", MakeOffer(0, 5, 2, 4, true, "Sun"), -1,
                   std::string("map Sun -f5\njointime 32768\n\0", 28), 0},
        LaunchCase{"RogueOneMinute", MakeOffer(0, 1, 2, 0, false, "Tiny"), 1,
                   std::string("map Tiny -f1\njointime 1\n\0", 25), 0},
        // An unknown game type writes no map line (and the window does not show it).
        LaunchCase{"UnknownTypeNoMapLine", MakeOffer(3, 1, 2, 1, true, "Sun"), -1,
                   std::string("jointime 5\n\0", 12), 0}),
    [](const ::testing::TestParamInfo<LaunchCase>& info) { return std::string(info.param.label); });

TEST_F(LobbyTest, MapNamesThatAreNotPlainBaseNamesWriteNothing) {
  ASSERT_EQ(Open(), 0);
  // The valid name must stay last: its launch leaves a script and a "Lobby" value behind, which
  // would fail the absence checks of any name tried after it.
  const std::string names[] = {"", "a;b", "x y", "..\\m", "a/b", "c:d", "q\"", "tab\tx", "123456789012345"};
  for (std::size_t i = 0; i < std::size(names); ++i) {
    OfferSettings offer = MakeOffer(1, 3, 4, 2, true, "Sun");
    // The field is cleared first so that zeros follow the copied characters. With 15 of them, the
    // last of the 16 bytes is still the terminator.
    std::memset(offer.mapName, 0, sizeof offer.mapName);
    std::memcpy(offer.mapName, names[i].data(), names[i].size());
    // The last name is a plain one of 15 characters: the control case.
    const int expected = i + 1 == std::size(names) ? 0 : 1;
    EXPECT_EQ(Prelaunch(offer), expected) << "\"" << names[i] << "\"";
    if (expected == 1) {
      std::uint32_t v = 0;
      EXPECT_FALSE(LaunchFileExists()) << names[i];
      EXPECT_FALSE(RegistryDword("Lobby", v)) << names[i];
    }
  }
  // Sixteen characters leave no room for the terminator.
  OfferSettings offer = MakeOffer(0, 1, 2, 0, true, "");
  // Fills the whole field, so no zero is left to end the name.
  std::memcpy(offer.mapName, "abcdefghijklmnop", 16);
  // The control case above wrote this script. Without the removal the check for a missing file
  // would fail even when the launch is refused.
  std::filesystem::remove(game_.path() / "data/config/Lobby.cfg");
  EXPECT_EQ(Prelaunch(offer), 1);
  EXPECT_FALSE(LaunchFileExists());
}

TEST_F(LobbyTest, PrelaunchCopiesAtMost259CharactersOfItsText) {
  const std::string text(400, 'x');
  char out[300];
  // The filler makes a stray write visible: bytes 0 to 258 take the text, 259 the terminator, and
  // 260 must still be '#'.
  std::memset(out, '#', sizeof out);
  EXPECT_EQ(Prelaunch(MakeOffer(0, 1, 2, 0, true, "Sun"), text.c_str(), out), 0);
  EXPECT_EQ(std::strlen(out), 259u);
  EXPECT_EQ(out[260], '#') << "nothing written past the 260 bytes";
}

TEST_F(LobbyTest, PrelaunchFailures) {
  const OfferSettings offer = MakeOffer(0, 1, 2, 0, true, "Sun");
  char out[lobby::kPrelaunchTextMax + 1];
  // No folder: nothing written anywhere.
  EXPECT_EQ(prelaunch_(nullptr, nullptr, "", out, nullptr, &offer), 1);
  // Folder and offer are spoiled one at a time, so each refusal has a single cause.
  EXPECT_EQ(prelaunch_(nullptr, "", "", out, nullptr, &offer), 1);
  EXPECT_EQ(prelaunch_(nullptr, folder_.c_str(), "", out, nullptr, nullptr), 1);
  std::uint32_t v = 0;
  EXPECT_FALSE(RegistryDword("Lobby", v));
  // A folder without "data\config": the file cannot be made.
  testsupport::TempFolder bare;
  EXPECT_EQ(prelaunch_(nullptr, bare.str().c_str(), "", out, nullptr, &offer), 1);
  // The registry cannot be written: the game would not know it was launched, so no file.
  const std::string blocked = home_.Write("file", "not a folder") + "/home";
  // The registry home now lies beneath a regular file, where no folder can be made. The game
  // folder is still the good one, so only the registry can make this launch fail.
  plat::SetEnv("TARVEX_HOME", blocked.c_str());
  EXPECT_EQ(Prelaunch(offer), 1);
  EXPECT_FALSE(LaunchFileExists());
}

TEST_F(LobbyTest, OffersOfWrongSizeOrWithUnknownFieldsLeaveTheShownOfferAlone) {
  ASSERT_EQ(Open(), 0);
  ASSERT_EQ(Change(MakeOffer(1, 3, 4, 2, false, "Sun")), 0);
  const plat::Frame before = Shot();
  // A valid offer that looks different from the shown one. If a refused call took it anyway, the
  // picture would change.
  const OfferSettings other = MakeOffer(0, 1, 2, 0, true, "Tiny");
  // The size must be exactly 24, so one byte less and one byte more are both refused, though the
  // offer itself is valid.
  EXPECT_EQ(changed_(nullptr, &other, 23), 1);
  EXPECT_EQ(changed_(nullptr, &other, 25), 1);
  EXPECT_EQ(changed_(nullptr, nullptr, 24), 1);
  struct Bad {
    const char* label;
    OfferSettings offer;
  };
  OfferSettings unended = other;
  // Overwrites the terminator too, leaving a name that runs to the end of its field.
  std::memset(unended.mapName, 'a', sizeof unended.mapName);
  const Bad bad[] = {
      {"type 3", MakeOffer(3, 1, 2, 0, true, "Tiny")},   {"1 team", MakeOffer(1, 1, 1, 0, false, "Tiny")},
      {"5 teams", MakeOffer(1, 1, 5, 0, false, "Tiny")}, {"7 teams", MakeOffer(1, 1, 7, 0, false, "Tiny")},
      {"join 5", MakeOffer(0, 1, 2, 5, true, "Tiny")},   {"no flags", MakeOffer(0, 0, 2, 0, true, "Tiny")},
      {"empty name", MakeOffer(0, 1, 2, 0, true, "")},   {"path", MakeOffer(0, 1, 2, 0, true, "../x")},
      {"unended name", unended},
  };
  for (const Bad& b : bad) EXPECT_EQ(Change(b.offer), 1) << b.label;
  // Handles waiting messages before the shot, so a repaint caused by a wrongly accepted offer
  // would show up in the comparison.
  Pump();
  EXPECT_EQ(Shot().pixels, before.pixels);
  // The check refuses only what the window cannot show.
  EXPECT_EQ(Change(other), 0);
  EXPECT_NE(Shot().pixels, before.pixels);
}

TEST_F(LobbyTest, SecondOpenAnswers0AndTouchesNothing) {
  ASSERT_EQ(Open(), 0);
  OfferSettings offer;
  // A pattern no real offer has, so a write to any byte of the caller's struct is noticed.
  std::memset(&offer, 0xAB, sizeof offer);
  int size = 7;
  char error[16] = "untouched";
  EXPECT_EQ(open_(host_, folder_.c_str(), &offer, &size, error, sizeof error), 0);
  const std::string marks(sizeof offer, char(0xAB));
  EXPECT_EQ(Bytes(&offer, sizeof offer), marks);
  EXPECT_EQ(size, 7);
  EXPECT_STREQ(error, "untouched");
  EXPECT_EQ(close_(), 0);
  // No window to open it in.
  char why[64] = {};
  EXPECT_EQ(open_(nullptr, folder_.c_str(), &offer, &size, why, sizeof why), 1);
  EXPECT_STREQ(why, "Cannot create the child window");
  // Unlike the second open, which left the 7 alone, a failed open still reports the size of the
  // offer.
  EXPECT_EQ(size, 24);
  EXPECT_EQ(close_(), 0) << "closing with none open";
  EXPECT_EQ(Change(MakeOffer(0, 1, 2, 0, true, "Sun")), 1) << "no offer open";
  EXPECT_EQ(modify_(nullptr, &offer), 0);
  EXPECT_EQ(negotiation_(), 0);
}

TEST_F(LobbyTest, OpenFailuresLeaveTheDefaultOfferAndSayWhy) {
  const OfferSettings defaults = MakeOffer(0, 1, 2, 4, true, "Sun");
  struct Case {
    const char* label;
    // An empty string stands for the good background, and other text for the damaged one. Only the
    // first character is tested: the file is written from the string itself, as a picture may hold
    // zero bytes that would cut a C string short.
    const char* background;  // the resource beside the library copy, null none
    const char* folder;
    const char* text;
  };
  BmpPicture compressed;
  compressed.Resize(8, 8, 8);
  // Marks the pixels as run-length coded, which makes the reader refuse the picture.
  compressed.compression = 1;
  const std::string damaged = Bmp(compressed);
  const Case cases[] = {
      {"no background", nullptr, "x", "Background cannot be loaded."},
      {"damaged background", damaged.c_str(), "x", "Background cannot be loaded."},
      {"null folder", "", nullptr, "No game folder given."},
      {"empty folder", "", "", "No game folder given."},
  };
  for (const Case& c : cases) {
    // A copy of the library in a folder of its own: its resources are what lies beside it.
    testsupport::TempFolder lib;
    std::filesystem::copy_file(std::string(TARVEX_TEST_GAME_DIR) + "/lobbylink.so", lib.path() / "lobbylink.so");
    if (c.background && *c.background) lib.Write("lobbylink-101.bmp", damaged);
    if (c.background && !*c.background)
      std::filesystem::copy_file(std::string(TARVEX_TEST_GAME_DIR) + "/lobbylink-101.bmp",
                                 lib.path() / "lobbylink-101.bmp");
    Load((lib.path() / "lobbylink.so").string());
    OfferSettings offer;
    std::memset(&offer, 0xAB, sizeof offer);
    int size = 0;
    char error[64] = "x";
    EXPECT_EQ(open_(host_, c.folder, &offer, &size, error, sizeof error), 1) << c.label;
    EXPECT_EQ(Bytes(&offer, sizeof offer), Bytes(&defaults, sizeof defaults)) << c.label;
    EXPECT_EQ(size, 24) << c.label;
    EXPECT_STREQ(error, c.text) << c.label;
    // The error text is cut to the caller's buffer, and still ended.
    char small[5] = "abcd";
    open_(host_, c.folder, &offer, &size, small, sizeof small);
    EXPECT_EQ(std::string(small), std::string(c.text).substr(0, 4)) << c.label;
    // Unloaded before the temporary folder holding the copy goes at the end of this pass.
    plat::ModuleFree(module_);
    module_ = nullptr;
    // The pointer led into the library just freed and must not be called again.
    close_ = nullptr;
  }
  // Gives the fixture a loaded library again in place of the last freed copy.
  Load(std::string(TARVEX_TEST_GAME_DIR) + "/lobbylink.so");
}

TEST_F(LobbyTest, TeamChoiceAboveTheTeamCountFallsBackToMostNeededAtThePaint) {
  ASSERT_EQ(Open(), 0);
  const OfferSettings four = MakeOffer(1, 3, 4, 2, false, "Sun");
  ASSERT_EQ(Change(four), 0);
  int x, y;
  RadioPoint(3, x, y);
  Click(x, y);
  // A first launch proves that the choice of team 3 was really held, so the 0 at the end comes
  // from the change to two teams.
  ASSERT_EQ(Prelaunch(four), 0);
  std::uint32_t team = 0;
  ASSERT_TRUE(RegistryDword("LobbyTeam", team));
  ASSERT_EQ(team, 3u) << "the click on #3 picked team 3";
  const OfferSettings two = MakeOffer(1, 3, 2, 2, false, "Sun");
  ASSERT_EQ(Change(two), 0);  // painted as the messages are pumped
  // Change has to come first: the choice is dropped when the two-team offer is painted, and a
  // launch before that would still carry team 3.
  ASSERT_EQ(Prelaunch(two), 0);
  ASSERT_TRUE(RegistryDword("LobbyTeam", team));
  EXPECT_EQ(team, 0u);
}

}  // namespace
}  // namespace lobbytest
