// The description a network game gives of itself: the session name's text both
// ways, the game information's 32 bytes, and the colour groups' table.
#include "game/net/connection/session_description.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/players/session/game_session.h"

namespace {

// Pins the exact bytes and text by which a network game describes itself, so a change that other
// machines could not read fails here. One starting description is varied case by case and
// published as a session name, then such names are parsed back, well formed or not. The game
// information and the colour groups are checked as raw bytes: a record is written, compared or
// altered, and read again. The cases share no state, but within a test the later checks often
// reuse what the earlier ones built.
SessionDescription Duel() {
  SessionDescription d;
  std::strcpy(d.gameName, "Duel");
  std::strcpy(d.mapName, "Canyon");
  d.mapByte = 0;
  d.mode = 0x42;
  d.flagsToWin = 3;
  d.teamCount = 2;
  d.playerLimit = 4;
  d.playersIn = 1;
  d.joinDeadline = 120000;
  d.startTime = 30000;
  return d;
}

// Behind the second bar stand the two version digits, then the game's state. Times are published
// in steps of 30000 over two symbols of 64 values each: the deadline 120000 is 4 steps, "04", and
// the start 30000 is one, "01". The largest pair is 63 * 64 + 63 = 4095, "&&"; step 4096 would
// wrap to "00", so later times stay at "&&".
TEST(SessionDescriptionText, PublishesTheGameMapAndStateInTwelveSymbols) {
  struct Case {
    const char* what;
    void (*change)(SessionDescription&);
    const char* text;
  };
  const std::vector<Case> cases = {
      {"the duel", [](SessionDescription&) {}, "Duel|Canyon|1202y2410401"},
      {"only local slot 0 and every flag", [](SessionDescription& d) { d.mode = 0x80 | 0x03; d.flagsToWin = 16; },
       "Duel|Canyon|1203v2410401"},
      {"the last time that fits", [](SessionDescription& d) { d.joinDeadline = 4095 * 30000u; },
       "Duel|Canyon|1202y241&&01"},
      // Past 4095 steps the two symbols would wrap ("no limit" showed 16:15).
      {"a time past 4095 steps", [](SessionDescription& d) { d.joinDeadline = 0xFFFFFFFFu; d.startTime = 4096 * 30000u; },
       "Duel|Canyon|1202y241&&&&"},
      {"names cut at 15", [](SessionDescription& d) {
         std::strcpy(d.gameName, "ABCDEFGHIJKLMNO");
         // An empty map name keeps both its bars, because the parser finds the symbols by counting
         // bars.
         std::strcpy(d.mapName, "");
       },
       "ABCDEFGHIJKLMNO||1202y2410401"},
  };
  for (const Case& c : cases) {
    SessionDescription d = Duel();
    c.change(d);
    EXPECT_EQ(SessionDescriptionText(d), c.text) << c.what;
  }
}

// The instance is not part of the name, so the parser takes it as an argument and stores it in the
// result.
TEST(SessionDescriptionParse, ReadsWhatWasPublishedAndRefusesOtherVersions) {
  plat::NetGuid instance{};
  instance[0] = 0x42;
  SessionDescription back;
  ASSERT_TRUE(SessionDescriptionParseName(back, instance, "Duel|Canyon|1202y2410401"));
  EXPECT_EQ(back.instance, instance);
  EXPECT_STREQ(back.gameName, "Duel");
  EXPECT_STREQ(back.mapName, "Canyon");
  EXPECT_EQ(back.versionMajor, 1);
  EXPECT_EQ(back.versionMinor, 2);
  EXPECT_EQ(back.mode, 0x42);
  EXPECT_EQ(back.flagsToWin, 3);
  EXPECT_EQ(back.teamCount, 2);
  EXPECT_EQ(back.playerLimit, 4);
  EXPECT_EQ(back.playersIn, 1);
  EXPECT_EQ(back.joinDeadline, 120000u);
  EXPECT_EQ(back.startTime, 30000u);
  // Both ways: the parsed description publishes the same name.
  EXPECT_EQ(SessionDescriptionText(back), "Duel|Canyon|1202y2410401");

  // The names are checked for refused input too: each is filled in as soon as its closing bar is
  // found, before the version decides the result.
  struct Case {
    const char* name;
    bool parses;
    const char* game;
    const char* map;
  };
  const std::vector<Case> cases = {
      {"Duel|Canyon|1302y2410401", false, "Duel", "Canyon"},  // version 1.3
      {"Duel|Canyon|", false, "Duel", "Canyon"},              // no symbols: version 0.0
      {"Duel|Canyon", false, "Duel", ""},                     // no "|" behind the map
      {"Duel", false, "", ""},
      {"", false, "", ""},
      {"A Very Long Game Name|Map|12", true, "A Very Long Gam", "Map"},
      {"G|An Even Longer Map Name|12", true, "G", "An Even Longer "},
      {"G|M|12??????????", true, "G", "M"},  // unknown symbols read as 0
      {"G|M|12**********", true, "G", "M"},  // the alphabet's 65th symbol: 64
  };
  for (const Case& c : cases) {
    // A fresh description for each case, so no name left by the case before can pass for a parsed
    // one.
    SessionDescription d;
    EXPECT_EQ(SessionDescriptionParseName(d, instance, c.name), c.parses) << c.name;
    EXPECT_STREQ(d.gameName, c.game) << c.name;
    EXPECT_STREQ(d.mapName, c.map) << c.name;
  }
  SessionDescription d;
  ASSERT_TRUE(SessionDescriptionParseName(d, instance, "G|M|12??????????"));
  // The flags to win travel less one, so a symbol of 0 reads as 1 flag.
  EXPECT_EQ(d.flagsToWin, 1);
  EXPECT_EQ(d.joinDeadline, 0u);
}

TEST(GameInfoBytes, HoldTheMapNameItsZeroAndTheLimitAndParticipants) {
  GameInfo info;
  info.mode = 0x41;
  info.flagsToWin = 2;
  std::memcpy(info.mapName, "ABCDEFGHIJKLMNOP", 16);  // no 0 of its own
  info.mapCrc = 0x11223344;
  info.scheme = 'S';
  info.teamCount = 2;
  info.playerCount = 6;
  info.participantsInPlay = 3;
  std::uint8_t bytes[32];
  // The 0xAA filling shows up any byte the writer skips, the zeros behind the name included.
  std::memset(bytes, 0xAA, sizeof bytes);
  GameInfoWrite(info, bytes);
  // The name starts at byte 5 and keeps 15 characters, so its 0 is at byte 20; the checksum
  // follows at byte 24, lowest byte first.
  const std::uint8_t want[32] = {0xFF, 1,   2,   0x41, 2,   'A',  'B',  'C',  'D', 'E', 'F',
                                 'G',  'H', 'I', 'J',  'K', 'L',  'M',  'N',  'O', 0,   0,
                                 0,    0,   0x44, 0x33, 0x22, 0x11, 'S', 2,   6,   3};
  EXPECT_EQ(std::vector<std::uint8_t>(bytes, bytes + 32), std::vector<std::uint8_t>(want, want + 32));
  GameInfo back;
  ASSERT_TRUE(GameInfoRead(&back, bytes, 32));
  EXPECT_STREQ(back.mapName, "ABCDEFGHIJKLMNO");
  EXPECT_EQ(back.playerCount, 6);
  EXPECT_EQ(back.participantsInPlay, 3);
  // A name of 16 characters from outside is cut at 15.
  bytes[20] = 'Z';
  ASSERT_TRUE(GameInfoRead(&back, bytes, 32));
  EXPECT_STREQ(back.mapName, "ABCDEFGHIJKLMNO");
}

// Copies exactly four characters, without a 0, so the name must have at least four and is compared
// by length later.
std::vector<std::uint8_t> Group(const char* name, int colour, int team, int member = 0) {
  ColourGroupData d;
  std::memcpy(d.name, name, 4);
  d.colour = std::uint8_t(colour);
  d.team = std::uint8_t(team);
  d.member = std::uint8_t(member);
  std::vector<std::uint8_t> bytes(kColourGroupDataBytes);
  ColourGroupDataWrite(d, bytes.data());
  return bytes;
}

TEST(ColourGroups, FillTheirColoursSortedByTeamAndIgnoreOtherData) {
  // Its colour and team are valid, so only the missing last byte keeps this group out of the
  // table.
  std::vector<std::uint8_t> eight = Group("EIGH", 5, 0);
  eight.pop_back();
  std::vector<std::vector<std::uint8_t>> groups = {
      Group("ANNA", 3, 1), Group("BERT", 7, 0),
      std::vector<std::uint8_t>(32, 0xFF),  // the game's information
      eight,                                // 8 bytes
      {},                                   // no data
  };
  ColourGroupData table[kColourGroupCount];
  ASSERT_TRUE(ColourGroupsFromData(groups, table));
  // Team 0 first (BERT), then team 1 (ANNA), then the 14 empty entries (team 16).
  EXPECT_EQ(std::string(table[0].name, 4), "BERT");
  EXPECT_EQ(table[0].colour, 7);
  EXPECT_EQ(std::string(table[1].name, 4), "ANNA");
  for (std::size_t i = 2; i < kColourGroupCount; ++i) {
    EXPECT_EQ(table[i].colour, 16) << i;
    EXPECT_EQ(table[i].team, 16) << i;
    EXPECT_EQ(table[i].member, 255) << i;
  }

  // A colour of 16 or more: false, and that group fills nothing.
  groups.push_back(Group("BADC", 16, 0));
  // The bad group does not stop the others: the table is still filled and sorted, with BERT first.
  EXPECT_FALSE(ColourGroupsFromData(groups, table));
  EXPECT_EQ(std::string(table[0].name, 4), "BERT");

  // Only the first 32 groups are looked at.
  std::vector<std::vector<std::uint8_t>> many(32);
  // This is entry 33, behind 32 empty ones, so colour 1 must stay unfilled although the group is
  // valid.
  many.push_back(Group("LATE", 1, 0));
  ASSERT_TRUE(ColourGroupsFromData(many, table));
  for (const ColourGroupData& d : table) EXPECT_EQ(d.colour, 16);
}

}  // namespace
