// The awards of one game and the career they add to: the damage share that picks
// ribbons or medals, each family's highest threshold, the special achievements with
// their precedence bits, the points, the single-player caps, and the record file that
// a game is counted into once.
#include "game/frontend/records/awards.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "game/core/data/data_files.h"
#include "game/net/player_roster.h"
#include "tests/support/program/console_capture.h"
#include "tests/support/temp_folder.h"

namespace {

using Awards = std::array<std::uint8_t, 3>;

// A player who made `damage` of 100 assets that were not his own, with every family
// at its highest threshold.
AwardInputs AllFamilies(std::uint32_t damage) {
  AwardInputs in;
  in.damage = damage;
  in.ownAssets = 20;
  in.totalAssets = 120;
  in.buildings = 9;
  in.towers = 16;
  in.flags = 13;
  return in;
}

TEST(Awards, TheDamageSharePicksRibbonsOrMedals) {
  struct Case {
    std::uint32_t damage, own, total;
    std::int64_t x;
    Awards ribbons, medals;
  } cases[] = {
      {14, 20, 120, 14, {}, {}},
      {15, 20, 120, 15, {3, 7, 12}, {}},
      {30, 20, 120, 30, {3, 7, 12}, {}},
      {31, 20, 120, 31, {}, {2, 5, 9}},
      {100, 20, 120, 100, {}, {2, 5, 9}},
      {101, 20, 120, 101, {}, {}},
      {1, 50, 50, 100, {}, {2, 5, 9}},   // no other assets: T - b is taken as 1
      {299, 0, 1000, 29, {3, 7, 12}, {}},  // 29.9 is cut, not rounded
  };
  for (const Case& c : cases) {
    AwardInputs in = AllFamilies(c.damage);
    in.ownAssets = c.own;
    in.totalAssets = c.total;
    EXPECT_EQ(AwardRatio(c.damage, c.own, c.total), c.x) << c.damage;
    const GameAwards a = WorkOutAwards(in);
    EXPECT_EQ(a.ribbons, c.ribbons) << "X " << c.x;
    EXPECT_EQ(a.medals, c.medals) << "X " << c.x;
    int ribbonsWon = 0, medalsWon = 0;
    for (int i = 0; i < kRibbonCount; ++i) ribbonsWon += int(a.result[std::size_t(kWordRibbon0 + i)]);
    for (int i = 0; i < kMedalCount; ++i) medalsWon += int(a.result[std::size_t(kWordMedal0 + i)]);
    EXPECT_EQ(ribbonsWon, c.ribbons[0] ? 3 : 0) << "X " << c.x;
    EXPECT_EQ(medalsWon, c.medals[0] ? 3 : 0) << "X " << c.x;
  }
}

TEST(Awards, EachFamilyGivesItsHighestThresholdMet) {
  enum Family { kBuildings, kTowers, kFlags };
  struct Case {
    std::uint32_t damage;  // 20: ribbons, 50: medals
    Family family;
    int value;
    int award;  // the display entry (award number + 1), 0 none
  } cases[] = {
      {20, kBuildings, 1, 0}, {20, kBuildings, 2, 1}, {20, kBuildings, 4, 1}, {20, kBuildings, 5, 2},
      {20, kBuildings, 9, 3}, {20, kTowers, 3, 0},    {20, kTowers, 4, 4},    {20, kTowers, 8, 5},
      {20, kTowers, 12, 6},   {20, kTowers, 15, 6},   {20, kTowers, 16, 7},   {20, kFlags, 0, 0},
      {20, kFlags, 1, 8},     {20, kFlags, 3, 9},     {20, kFlags, 6, 10},    {20, kFlags, 9, 11},
      {20, kFlags, 13, 12},   {50, kBuildings, 3, 0}, {50, kBuildings, 4, 1}, {50, kBuildings, 8, 2},
      {50, kTowers, 3, 0},    {50, kTowers, 4, 3},    {50, kTowers, 12, 4},   {50, kTowers, 16, 5},
      {50, kFlags, 1, 6},     {50, kFlags, 3, 7},     {50, kFlags, 7, 8},     {50, kFlags, 10, 9},
  };
  for (const Case& c : cases) {
    AwardInputs in;
    in.damage = c.damage;
    in.totalAssets = 100;
    if (c.family == kBuildings) in.buildings = std::uint16_t(c.value);
    if (c.family == kTowers) in.towers = std::uint16_t(c.value);
    if (c.family == kFlags) in.flags = std::uint8_t(c.value);
    const GameAwards a = WorkOutAwards(in);
    const Awards& list = c.damage == 20 ? a.ribbons : a.medals;
    EXPECT_EQ(list[0], c.award) << "damage " << c.damage << " family " << c.family << " value " << c.value;
    EXPECT_EQ(list[1], 0);
    const int firstWord = c.damage == 20 ? kWordRibbon0 : kWordMedal0;
    if (c.award) EXPECT_EQ(a.result[std::size_t(firstWord + c.award - 1)], 1u);
  }
}

TEST(Awards, SpecialAchievementsCountEveryBitAndNameThePrecedenceBitsFirst) {
  struct Case {
    std::uint32_t bits;
    std::uint32_t counts[3];
    Awards named;
  } cases[] = {
      {0x100 | 0x4000, {2, 0, 0}, {7}},                  // the last set bit in order
      {0x100 | 0x4000 | 0x10000, {3, 0, 0}, {9}},        // the precedence bit wins
      {0x20000 | 0x200, {2, 0, 0}, {10}},
      {0x800 | 0x400, {0, 2, 0}, {3}},
      {0x800 | 0x80000, {0, 2, 0}, {12}},
      {0x40000 | 0x400, {0, 2, 0}, {11}},
      {0x1000, {0, 0, 1}, {5}},
      {0x2000 | 0x8000, {0, 0, 2}, {8}},
      {0x200 | 0x800 | 0x2000, {1, 1, 1}, {2, 4, 6}},    // in group order
      {0x1 | 0x4 | 0x8 | 0x10, {0, 0, 0}, {}},           // state bits name nothing
  };
  for (const Case& c : cases) {
    AwardInputs in;
    in.bits = c.bits;
    const GameAwards a = WorkOutAwards(in);
    for (int g = 0; g < 3; ++g) EXPECT_EQ(a.result[std::size_t(kWordSpecial1 + g)], c.counts[g]) << std::hex << c.bits;
    EXPECT_EQ(a.specials, c.named) << std::hex << c.bits;
    EXPECT_EQ(a.result[kWordPoints], 5000u * (c.counts[0] + c.counts[1] + c.counts[2])) << std::hex << c.bits;
  }
}

TEST(Awards, TheGamesPointsWeighEveryCounterAndAward) {
  AwardInputs in;
  in.damage = 7;
  in.totalAssets = 1000;  // X 0: no ribbon, no medal
  in.towers = 2;
  in.buildings = 3;
  in.flags = 4;
  in.carriers = 5;
  in.vehicles = 6;
  GameAwards a = WorkOutAwards(in);
  EXPECT_EQ(a.result[kWordPoints], 2u * 50 + 3 * 50 + 4 * 500 + 5 * 1000 + 6 * 100 + 7);
  EXPECT_EQ(a.result[kWordTowers], 2u);
  EXPECT_EQ(a.result[kWordBuildings], 3u);
  EXPECT_EQ(a.result[kWordFlags], 4u);
  EXPECT_EQ(a.result[kWordCarriers], 5u);
  EXPECT_EQ(a.result[kWordVehicles], 6u);
  EXPECT_EQ(a.result[kWordDamage], 7u);

  // Ribbons R2, R6, R11 (140 + 220 + 320) on top of the counters.
  a = WorkOutAwards(AllFamilies(20));
  EXPECT_EQ(a.result[kWordPoints], 9u * 50 + 16 * 50 + 13 * 500 + 20 + 140 + 220 + 320);
  // Medals M1, M4, M8 (600 + 900 + 1500).
  a = WorkOutAwards(AllFamilies(50));
  EXPECT_EQ(a.result[kWordPoints], 9u * 50 + 16 * 50 + 13 * 500 + 50 + 600 + 900 + 1500);

  // A game with cheats keeps none of its counters: only the awards count.
  AwardInputs cheat = AllFamilies(50);
  cheat.bits = kAwardCheated;
  a = WorkOutAwards(cheat);
  EXPECT_EQ(a.result[kWordPoints], 600u + 900 + 1500);
  EXPECT_EQ(a.result[kWordDamage], 0u);
  EXPECT_EQ(a.result[kWordFlags], 0u);
}

TEST(Awards, SinglePlayerCareersAreCappedByLevelAndMission) {
  struct Case {
    std::uint32_t points, game;
    bool multiplayer;
    int mission;
    std::uint32_t bits, expected;
  } cases[] = {
      {0, 500, false, 1, kAwardTeamWon, 10000},                    // a won first mission opens mission 3
      {0, 500, false, 1, 0, 500},
      {0, 20000, false, 1, 0, 9999},                               // never past the level without a win
      {0, 20000, false, 1, kAwardTeamWon, 10000},
      {0, 50000, false, 3, kAwardTeamWon, 29999},                  // at most up to the mission's level
      {0, 500, false, 1, kAwardTeamWon | kAwardCheated, 500},
      {10000, 500, false, 1, kAwardTeamWon, 10500},                // a mission at the level: level cap
      {10000, 20000, false, 1, kAwardTeamWon, 19999},
      {10000, 500, false, 2, kAwardTeamWon, 20000},
      {10000, 500, false, 0, kAwardTeamWon, 10500},                // a mission below 1 counts as 1
      {70000, 500, false, 9, kAwardTeamWon, 80000},
      {80000, 50000, false, 1, 0, 130000},                         // level 8 grows without limit
      {0, 50000, true, 1, 0, 50000},                               // multiplayer careers never cap
      {0xFFFFFF00u, 0x1000, true, 1, 0, 0xFFFFFFFFu},              // a sum stays at the largest word
  };
  for (const Case& c : cases)
    EXPECT_EQ(NewCareerPoints(c.points, c.game, c.multiplayer, c.mission, c.bits), c.expected)
        << c.points << " + " << c.game << " mission " << c.mission << " bits " << c.bits;
}

class CareerFileTest : public testsupport::TempHomeTest {
 protected:
  void SetUp() override {
    TempHomeTest::SetUp();
    InitConfigFolder();
    testsupport::CaptureConsole();
    roster_ = RosterRecord{};
    std::snprintf(roster_.name, sizeof roster_.name, "ABE");
    roster_.flags = kAwardTookPart | kAwardTeamWon | 0x8;
    roster_.localSlot = 0;
    roster_.points = 40;  // damage: X 40 of 100, medals
    roster_.captures = 3;
    roster_.kills = 2;
  }
  void TearDown() override {
    testsupport::StopCapturingConsole();
    TempHomeTest::TearDown();
  }
  std::filesystem::path File(const char* name = "ABE_SW.DAT") const { return home_.path() / "CONFIG" / name; }
  PlayerRecord Stored(bool multiplayer = false) const {
    bool found = false;
    const PlayerRecord r = ReadPlayerRecord("ABE", multiplayer, &found);
    EXPECT_TRUE(found);
    return r;
  }
  RosterRecord roster_;
};

TEST_F(CareerFileTest, AGameIsCountedOnceIntoA124ByteLittleEndianRecord) {
  const GameAwards a = CountPlayerGame(roster_, 100, CareerContext{false, false, 1});
  EXPECT_EQ(a.medals, (Awards{7}));  // 3 flags: M6, shown as 7
  ASSERT_TRUE(std::filesystem::exists(File()));
  EXPECT_EQ(std::filesystem::file_size(File()), kRecordBytes);
  EXPECT_TRUE(roster_.flags & kAwardCounted);
  // 3 x 500 + 2 x 100 + 40 + M6 1100 = 2840, raised to 10000 by the won mission.
  std::ifstream in(File(), std::ios::binary);
  unsigned char bytes[kRecordBytes] = {};
  in.read(reinterpret_cast<char*>(bytes), sizeof bytes);
  EXPECT_EQ(bytes[0], 10000 & 0xFF);
  EXPECT_EQ(bytes[1], 10000 >> 8);
  EXPECT_EQ(bytes[2], 0);
  EXPECT_EQ(bytes[4 * kWordDamage], 40);
  EXPECT_EQ(bytes[4 * (kWordMedal0 + 6)], 1);
  EXPECT_EQ(bytes[4 * kWordFlags], 3);
  EXPECT_EQ(bytes[4 * kWordVehicles], 2);

  // The screen opened again for the same game counts nothing.
  CountPlayerGame(roster_, 100, CareerContext{false, false, 1});
  EXPECT_EQ(Stored()[kWordFlags], 3u);
  EXPECT_EQ(Stored()[kWordPoints], 10000u);

  // The next game adds to the career; a multiplayer career is a file of its own.
  roster_.flags &= ~kAwardCounted;
  CountPlayerGame(roster_, 100, CareerContext{false, false, 1});
  EXPECT_EQ(Stored()[kWordFlags], 6u);
  EXPECT_EQ(Stored()[kWordMedal0 + 6], 2u);
  EXPECT_EQ(Stored()[kWordPoints], 12840u);
  roster_.flags &= ~kAwardCounted;
  CountPlayerGame(roster_, 100, CareerContext{true, false, 1});
  EXPECT_EQ(Stored(true)[kWordPoints], 2840u);
}

TEST_F(CareerFileTest, TutorialsCheatsAndBadNamesWriteNothing) {
  RosterRecord tutorial = roster_;
  CountPlayerGame(tutorial, 100, CareerContext{false, true, 1});
  EXPECT_TRUE(tutorial.flags & kAwardCounted);
  RosterRecord cheat = roster_;
  cheat.flags |= kAwardCheated;
  const GameAwards a = CountPlayerGame(cheat, 100, CareerContext{false, false, 1});
  EXPECT_EQ(a.result[kWordFlags], 0u);
  EXPECT_FALSE(std::filesystem::exists(File()));
  for (const char* name : {"", "ABCDE", "../x", "A.B", "A B"}) {
    RosterRecord bad = roster_;
    std::memset(bad.name, 0, sizeof bad.name);
    std::memcpy(bad.name, name, std::strlen(name));
    CountPlayerGame(bad, 100, CareerContext{false, false, 1});
    EXPECT_EQ(PlayerRecordFileName(name, false), "") << name;
  }
  const auto config = home_.path() / "CONFIG";
  EXPECT_TRUE(!std::filesystem::exists(config) || std::filesystem::is_empty(config));
}

TEST_F(CareerFileTest, ADamagedRecordIsKeptAsideAndANewCareerStarts) {
  for (std::size_t size : {std::size_t(0), std::size_t(123), std::size_t(125)}) {
    home_.Write("CONFIG/ABE_SW.DAT", std::string(size, '\x7F'));
    testsupport::ClearConsoleLines();
    bool found = true;
    const PlayerRecord r = ReadPlayerRecord("ABE", false, &found);
    EXPECT_FALSE(found) << size;
    EXPECT_EQ(r, PlayerRecord{}) << size;
    EXPECT_TRUE(testsupport::ConsoleSaid("ERROR: player record \"ABE_SW.DAT\" is damaged; a new career starts."))
        << testsupport::ConsoleText();
    EXPECT_FALSE(std::filesystem::exists(File())) << size;
    EXPECT_EQ(std::filesystem::file_size(File("ABE_SW.DAT.bad")), size);
  }
  CountPlayerGame(roster_, 100, CareerContext{false, false, 1});
  EXPECT_EQ(Stored()[kWordPoints], 10000u);
  EXPECT_EQ(Stored()[kWordFlags], 3u);
}

}  // namespace
