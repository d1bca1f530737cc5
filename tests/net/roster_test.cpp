// The player roster, the team captures and the game event lines, on a network game
// session without a connection: what would be sent stays in g_netSendLog.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "game/core/data/crc.h"
#include "game/core/data/db_schema.h"
#include "game/net/connection/net_connection.h"
#include "game/net/game/net_game_session.h"
#include "game/net/net_session.h"
#include "game/net/player_roster.h"
#include "game/net/roster/event_text.h"
#include "game/net/team_capture.h"
#include "game/net/transport/net_buffer.h"
#include "game/net/transport/net_transport.h"
#include "game/players/session/game_session.h"
#include "game/players/session/session.h"
#include "interface/game_object.h"
#include "interface/player.h"
#include "interface/vehicle.h"
#include "tests/support/program/console_capture.h"

namespace {

// Tests roster filling and exchange, flag captures, and the expansion of event texts. The fixture
// builds a session of sixteen colours in four teams and binds two of them to local players. Its
// tests set globals such as g_playerRoster, g_worldSettings and g_netConnection directly, call the
// code under test, then read the records back or look in g_netSendLog. Since that state is global,
// SetUp and TearDown both reset it, and loops over cases clear what the previous case left. The
// event text tests need no session and pass their colours in as plain data.
class TestPlayer : public Player {
 public:
  explicit TestPlayer(bool human) : human_(human) {}
  void JoinGame() override {}
  void OnEnterVehicle(std::uint32_t, int) override {}
  void Update() override {}
  void TickControl() override {}
  int IsHuman() const override { return human_ ? 1 : 0; }

 private:
  bool human_;
};

// The two ids differ from each other and from 0, which is the playerId a filled record of this
// machine carries, so a test can tell all three apart.
constexpr std::uint32_t kOwn = 3, kOther = 7;

// A jet-only network game (every record in play) of four teams, colour c in team c % 4;
// this machine plays colours 1 (a human) and 2 (the computer); the others are kOther's.
class RosterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(NetMessageBuffersInit(), kResultOk);
    testsupport::CaptureConsole();
    g_netSendLog.clear();
    g_netConnection.isConnected = 0;
    g_netConnection.isHost = 0;
    session_ = std::make_unique<NetGameSession>();
    session_->ownMemberId = kOwn;
    session_->info.mode = kGameKindJetDuel;
    session_->info.flagsToWin = 3;
    // The lists must exist before the participants are added: GameTeamByNumberIn searches them and
    // would answer null for a team not yet set up.
    for (int t = 0; t < 4; ++t) ASSERT_NE(TeamListInit(session_.get(), t), nullptr);
    for (int c = 0; c < kMaxParticipants; ++c) {
      Participant& p = session_->participants[c];
      p.colour = std::uint8_t(c);
      // Colours join in rising order, so team 1 holds 1, 5, 9 and 13 and team 2 holds 2, 6, 10 and
      // 14. The captures and member tests count on this order and on four members to a team.
      p.team = std::uint8_t(c % 4);
      p.teamRecord = GameTeamByNumberIn(c % 4);
      p.memberId = kOther;
      std::snprintf(p.name, sizeof p.name, "P%02d", c);
      TeamListAddMember(p.teamRecord, &p);
    }
    // The loop above gave every participant to kOther, so the two local colours are bound after
    // it; binding them earlier would be overwritten.
    Bind(1, &human_, 0);
    Bind(2, &computer_, 1);
    g_currentGame = session_.get();
    RosterClear();
    g_cheatUsed = 0;
    g_winnerTeam = kNoTeam;
    // The map's allowance of jeeps; the human keeps all of its.
    g_worldSettings.map.num_jeeps = 2;
    session_->participants[1].vehiclesLeft[kCountJeep] = 2;
  }
  // The globals outlive the fixture, so g_netGame and g_currentGame must not keep pointing at a
  // session that has been freed. The participants let go of their players before the session is
  // destroyed.
  void TearDown() override {
    g_netGame = nullptr;
    for (Participant& p : session_->participants) p.player = nullptr;
    session_.reset();
    g_currentGame = nullptr;
    g_netConnection.isConnected = 0;
    g_netConnection.isHost = 0;
    g_winnerTeam = kNoTeam;
    RosterClear();
    testsupport::StopCapturingConsole();
  }
  // Searches session_ and not g_currentGame, because SetUp calls it before that global is set. The
  // list ends in a node whose next is null; the loop stops there and never asks that node for its
  // owner. Answers null for a team that has no list, such as 7.
  TeamList* GameTeamByNumberIn(int n) {
    for (ListNode* node = session_->teams.first(); node->next; node = node->next)
      if (node->Owner<TeamList>()->team == n) return node->Owner<TeamList>();
    return nullptr;
  }
  // The participant borrows the player, which stays a member of the fixture. The slot becomes the
  // record's localSlot when the roster is filled.
  void Bind(int colour, Player* player, int slot) {
    Participant& p = session_->participants[colour];
    p.player = player;
    p.memberByte = std::uint8_t(slot);
    p.memberId = kOwn;
  }
  // The network game of a connected host (with no session layer beneath).
  void Host() {
    g_netGame = session_.get();
    g_netConnection.isConnected = 1;
    g_netConnection.isHost = 1;
  }
  // Returns copies, so a caller may clear g_netSendLog and go on using the result. The target of a
  // record depends on its kind: a member id for "send", the event's number for "event".
  std::vector<NetSendRecord> Logged(const char* kind) const {
    std::vector<NetSendRecord> out;
    for (const NetSendRecord& r : g_netSendLog)
      if (r.kind == kind) out.push_back(r);
    return out;
  }
  // The bytes of a roster message as RosterWriteMessage builds it.
  static std::vector<std::uint8_t> Written(int colour) {
    // The shared send buffer is copied out, so a later message does not change one already kept.
    // An empty vector means that there was nothing to send.
    if (!RosterWriteMessage(&g_SendBuffer, colour)) return {};
    return std::vector<std::uint8_t>(g_SendBuffer.begin, g_SendBuffer.begin + NetBufferLength(&g_SendBuffer));
  }
  // Takes the bytes by value: the buffer is attached to this copy, which lives until RosterReceive
  // is done, and the caller can replay the same message later.
  static void Receive(std::vector<std::uint8_t> bytes, std::uint32_t sender) {
    NetMessageBuffer m;
    NetBufferAttach(&m, bytes.data(), std::uint32_t(bytes.size()));
    m.sender = sender;
    RosterReceive(&m);
  }

  std::unique_ptr<NetGameSession> session_;
  // Declared after session_, so these would be destroyed before it; TearDown therefore resets the
  // session while both players still exist.
  TestPlayer human_{true}, computer_{false};
};

// ---- The fill -------------------------------------------------------------------------

TEST_F(RosterTest, TheFillMakesThisMachinesRecordsFinalAndNamesTheOthersMachines) {
  struct Case {
    const char* name;
    bool cheat;
    std::uint8_t winner;
    std::uint32_t human, computer, remote;
  };
  // Colours 1, 2 and 5 are checked, and 1 and 5 share team 1 (5 % 4). When team 1 wins, colour 1
  // gets the winner's bits, but colour 5 stays at 0x81001, as when team 2 wins. Bit 0x8 is in all
  // values of the two local colours and in none of the remote ones; 0x20 is in the computer's
  // alone; a cheat game adds 0x2 to each.
  const Case cases[] = {
      {"a cheat game keeps only the cheat bit, final and took part", true, 1, 0xB, 0x2B, 0x81003},
      {"the human's team won, the computer's is masked", false, 1, 0x81000 | 0x800 | 0x10D, 0x29, 0x81001},
      {"the computer's team won", false, 2, 0x9, 0x81000 | 0x10D | 0x20, 0x81001},
  };
  for (const Case& c : cases) {
    // A fill happens once per game, so without this the second case would still see the flags of
    // the first.
    RosterClear();
    g_cheatUsed = c.cheat;
    g_winnerTeam = c.winner;
    RosterFill();
    EXPECT_TRUE(g_rosterFilled) << c.name;
    EXPECT_EQ(g_playerRoster[1].flags, c.human) << c.name;
    EXPECT_EQ(g_playerRoster[2].flags, c.computer) << c.name;
    EXPECT_EQ(g_playerRoster[5].flags, c.remote) << c.name;
    EXPECT_STREQ(g_playerRoster[5].name, "P05") << c.name;
    EXPECT_EQ(g_playerRoster[5].team, 1) << c.name;
    EXPECT_EQ(g_playerRoster[1].localSlot, 0) << c.name;
    // 255 stands for no local slot, since 0 is a real one, used by colour 1.
    EXPECT_EQ(g_playerRoster[5].localSlot, 255) << c.name;
    EXPECT_EQ(g_playerRoster[1].playerId, 0u) << c.name;
    EXPECT_EQ(g_playerRoster[5].playerId, kOther) << c.name;
    EXPECT_EQ(g_playerRoster[5].retriesLeft, kRosterRetries) << c.name;
  }
  // Once per game: a second fill changes nothing.
  g_playerRoster[1].flags = 0x1234;
  RosterFill();
  EXPECT_EQ(g_playerRoster[1].flags, 0x1234u);
}

TEST_F(RosterTest, KillsAreTheColoursRowWithoutItsOwnLosses) {
  // Colour 1's row starts at kScoreColumns * 1, so column 1 is its own entry. The kills are 3 + 2
  // = 5; counting the own entry would give 1, and adding the total in column 16 would give 6.
  g_scoreTable[kScoreColumns * 1 + 1] = -4;
  g_scoreTable[kScoreColumns * 1 + 5] = 3;
  g_scoreTable[kScoreColumns * 1 + 6] = 2;
  g_scoreTable[kScoreColumns * 1 + 16] = 1;  // the row's total is not a kill
  RosterFill();
  EXPECT_EQ(g_playerRoster[1].kills, 5u);
}

// ---- Flag bits ------------------------------------------------------------------------

TEST_F(RosterTest, AFlagBitOfAColourPlayedElsewhereIsSentToItsMachine) {
  Host();
  RosterSetFlag(5, 0x8000);
  EXPECT_EQ(g_playerRoster[5].flags & 0x8000, 0x8000u);
  EXPECT_EQ(g_playerRoster[5].flag15Count, 1);
  const auto sent = Logged("send");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].target, kOther);
  // The message carries the number of the bit and not its mask: 0x8000 is 1 << 15, so the last
  // byte is 15.
  EXPECT_EQ(sent[0].bytes, (std::vector<std::uint8_t>{kNetMsgRosterFlag, 5, 15}));
  // Not a single bit, or a colour of this machine: nothing is sent.
  g_netSendLog.clear();
  // 0x3 has two bits set and so has no single bit number to send. It is still stored in the local
  // record, as the last check shows.
  RosterSetFlag(5, 0x3);
  RosterSetFlag(1, 0x8000);
  EXPECT_TRUE(Logged("send").empty());
  EXPECT_EQ(g_playerRoster[5].flags & 0x3, 0x3u);
}

TEST_F(RosterTest, AReceivedFlagBitCountsOnlyForAColourPlayedHere) {
  // 15 + 32 is 47, and 47 modulo 32 is 15: a bit number beyond 31 wraps round and is not refused.
  EXPECT_TRUE(RosterReceiveFlag(1, 15 + 32));
  EXPECT_EQ(g_playerRoster[1].flags & 0x8000, 0x8000u);
  EXPECT_EQ(g_playerRoster[1].flag15Count, 1);
  const std::uint32_t before = g_playerRoster[5].flags;
  EXPECT_FALSE(RosterReceiveFlag(5, 3)) << "played elsewhere";
  // 16 is one past the last colour; it is refused and no record is touched.
  EXPECT_FALSE(RosterReceiveFlag(16, 3));
  EXPECT_EQ(g_playerRoster[5].flags, before);
}

// ---- Roster messages ------------------------------------------------------------------

TEST_F(RosterTest, OnlyThisMachinesEntriesAreSentMaskedUntilFinal) {
  std::strcpy(g_playerRoster[1].name, "P01");
  std::strcpy(g_playerRoster[2].name, "P02");
  // With every bit set, whatever is missing from the written flags is what the writer masked out.
  g_playerRoster[1].flags = 0xFFFFFFFF;
  g_playerRoster[1].localSlot = 0;  // a final record keeps the slot of its fill
  g_playerRoster[2].flags = 0xFFFFFFFF & ~kRosterFinal;
  // 16 is past the last colour and asks for all entries of this machine in one message.
  const std::vector<std::uint8_t> bytes = Written(16);
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes[0], kNetMsgRoster);
  ASSERT_EQ(bytes[1], 2) << "colours 1 and 2 are played here";
  // Entry: colour, "P01\0", flags.
  EXPECT_EQ(bytes[2], 1);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[3])), "P01");
  std::uint32_t flags;
  // The flags follow two header bytes, the colour and the four bytes of "P01" with its 0, so they
  // start at 2 + 1 + 4 = 7. They are not aligned, hence the memcpy.
  std::memcpy(&flags, &bytes[7], 4);
  EXPECT_EQ(flags, 0xFFFFFFFFu & ~kRosterNeverSent) << "a final record goes as it is";
  // An entry here is 27 bytes: colour 1, name 4, fields 20, CRC 2. The second one starts at 29 and
  // its flags at 34.
  const std::size_t second = 2 + 27;
  EXPECT_EQ(bytes[second], 2);
  std::memcpy(&flags, &bytes[second + 5], 4);
  // The record that is not final is cut down to the loser mask and also loses 0x4 and 0x20, while
  // the final one above lost nothing but kRosterNeverSent.
  EXPECT_EQ(flags, 0xFFFFFFFFu & kRosterLoserMask & ~(kRosterNeverSent | kRosterFinal | 0x4 | 0x20));
  // Nothing of this machine to send: no message.
  session_->participants[1].player = session_->participants[2].player = nullptr;
  g_playerRoster[1].flags = 0;
  EXPECT_TRUE(Written(16).empty());
}

TEST_F(RosterTest, ReceivedEntriesChangeOnlyOpenRecordsOfTheSendersColours) {
  // The sender's roster: its colours 1, 2 and 3 (slots 0..2).
  session_->participants[3].player = &human_;
  // memberId stays kOther for colour 3, yet its entry is written like the other two, as the
  // message size below confirms.
  session_->participants[3].memberByte = 2;
  g_playerRoster[1] = {};
  for (int c : {1, 2, 3}) {
    std::snprintf(g_playerRoster[c].name, 8, "N%d", c);
    g_playerRoster[c].flags = kRosterFinal | kRosterTookPart;
    // Points of 100, 200 and 300 show after the receipt which record took which entry.
    g_playerRoster[c].points = 100u * std::uint32_t(c);
    g_playerRoster[c].captures = std::uint8_t(c);
    g_playerRoster[c].localSlot = std::uint8_t(c - 1);
  }
  const std::vector<std::uint8_t> message = Written(16);
  ASSERT_EQ(message.size(), 2u + 3 * 26u);

  // The receiver between games, whose records of 1..3 name the sender's machine.
  g_currentGame = nullptr;
  // Puts the receiver back to open records before each message. Record 0 gets no owner, so it
  // belongs to none of the senders; the 9 retries are there to show that an entry leaves that
  // field alone.
  auto fresh = [] {
    RosterClear();
    for (int c : {1, 2, 3}) {
      g_playerRoster[c].playerId = kOther;
      g_playerRoster[c].retriesLeft = 9;
    }
  };
  struct Case {
    const char* name;
    std::size_t at;       // byte changed
    std::uint8_t value;   // its new value
    std::uint32_t sender;
    bool want[4];         // records 0..3 took the entry
  };
  // Names of two characters make entries of 26 bytes, so these start at 28 and 54. Offset 24
  // within an entry, after colour 1, name 3 and fields 20, is the first CRC byte. The CRC does not
  // cover the colour, so changing the colour alone leaves it valid and the entry is turned down
  // for its colour.
  const std::size_t entry2 = 2 + 26, entry3 = 2 + 52;
  const Case cases[] = {
      {"all three", 0, 0, kOther, {false, true, true, true}},
      {"a wrong CRC skips one entry, the next is read", entry2 + 24, 0x5A, kOther, {false, true, false, true}},
      {"a colour of another machine is not taken", 0, 0, kOwn, {false, false, false, false}},
      {"a colour of 16 ends the message", entry2, 16, kOther, {false, true, false, false}},
      {"a colour changed to one the sender does not play", entry2, 0, kOther, {false, true, false, true}},
      {"a name without its end stops the reading", entry3 + 1, 'N', kOther, {false, true, true, false}},
  };
  for (const Case& c : cases) {
    fresh();
    std::vector<std::uint8_t> bytes = message;
    // Offset 0 means that the message goes in unchanged.
    if (c.at) bytes[c.at] = c.value;
    // The byte at entry3 + 1 is already 'N', so the value written there changes nothing and merely
    // marks this case. The cut leaves the colour, 'N' and '3', and the reader runs out before it
    // finds a 0.
    if (c.at == entry3 + 1) bytes.resize(entry3 + 3);  // "N3" cut before its 0
    Receive(bytes, c.sender);
    for (int r = 0; r < 4; ++r) {
      // Record 0 would match 100 * 0 even when untouched, so r > 0 keeps it from counting as
      // taken.
      EXPECT_EQ(g_playerRoster[r].points == 100u * std::uint32_t(r) && r > 0, c.want[r]) << c.name << " record " << r;
      if (c.want[r]) {
        EXPECT_EQ(g_playerRoster[r].flags, kRosterFinal | kRosterTookPart) << c.name;
        EXPECT_EQ(g_playerRoster[r].captures, r) << c.name;
        EXPECT_EQ(g_playerRoster[r].playerId, kOther) << c.name << ": kept";
        EXPECT_EQ(g_playerRoster[r].retriesLeft, 9) << c.name << ": kept";
        // The sender's slots 0 to 2 mean nothing on this machine and do not come across.
        EXPECT_EQ(g_playerRoster[r].localSlot, 255) << c.name;
      }
    }
  }
  // A record that is final here never changes.
  fresh();
  g_playerRoster[2].flags = kRosterFinal;
  Receive(message, kOther);
  EXPECT_EQ(g_playerRoster[2].points, 0u);
  EXPECT_EQ(g_playerRoster[3].points, 300u);

  // A record filled here at the game's end (it took part) keeps what it has against
  // an entry its machine sent before its own game ended (not final there yet); that
  // machine's final entry still comes in.
  for (int c : {1, 2, 3}) {
    std::snprintf(g_playerRoster[c].name, 8, "N%d", c);
    g_playerRoster[c].flags = kRosterTookPart;
    g_playerRoster[c].points = 100u * std::uint32_t(c);
    g_playerRoster[c].captures = std::uint8_t(c);
    // No game is current by now, so there are no participants to ask, and the slots stored here
    // mark the records as this machine's own.
    g_playerRoster[c].localSlot = std::uint8_t(c - 1);
  }
  const std::vector<std::uint8_t> open = Written(16);
  ASSERT_EQ(open.size(), message.size());
  fresh();
  // One capture here against two in the message shows whether the entry was taken.
  g_playerRoster[2].flags = kRosterTookPart;
  g_playerRoster[2].captures = 1;
  Receive(open, kOther);
  EXPECT_EQ(g_playerRoster[2].flags, kRosterTookPart) << "the filled copy stays";
  EXPECT_EQ(g_playerRoster[2].captures, 1);
  EXPECT_EQ(g_playerRoster[3].points, 300u) << "an open record takes an open entry";
  Receive(message, kOther);
  EXPECT_EQ(g_playerRoster[2].flags, kRosterFinal | kRosterTookPart) << "the final entry replaces it";
  EXPECT_EQ(g_playerRoster[2].captures, 2);
}

TEST_F(RosterTest, AReceivedNameKeepsSevenCharacters) {
  g_currentGame = nullptr;
  g_playerRoster[4].playerId = kOther;
  // Nine characters and a 0. The reader has to pass over all ten bytes though it keeps seven
  // characters; if it stopped early, the team would be read from the wrong place.
  std::vector<std::uint8_t> entry = {'L', 'O', 'N', 'G', 'N', 'A', 'M', 'E', 'S', 0};
  for (int i = 0; i < 20; ++i) entry.push_back(std::uint8_t(i == 5 ? 7 : 0));  // team 7
  // The CRC runs over the name and the fields, without the colour byte, and goes out low byte
  // first.
  const std::uint16_t crc = Crc16Update(entry.data(), int(entry.size()));
  std::vector<std::uint8_t> bytes = {kNetMsgRoster, 1, 4};
  bytes.insert(bytes.end(), entry.begin(), entry.end());
  bytes.push_back(std::uint8_t(crc));
  bytes.push_back(std::uint8_t(crc >> 8));
  Receive(bytes, kOther);
  EXPECT_STREQ(g_playerRoster[4].name, "LONGNAM");
  EXPECT_EQ(g_playerRoster[4].team, 7);
}

TEST_F(RosterTest, RequestsGoToMachinesOwingARecordEveryTenSeconds) {
  g_currentGame = nullptr;
  g_netConnection.isConnected = 1;
  g_playerRoster[4].playerId = kOther;
  g_playerRoster[4].retriesLeft = 2;
  g_playerRoster[5].playerId = kOther;
  g_playerRoster[5].retriesLeft = 2;
  g_playerRoster[6].playerId = 9;
  g_playerRoster[6].retriesLeft = 2;
  g_playerRoster[6].flags |= kRosterFinal;  // owes nothing
  g_nextRosterRequest = 0;
  g_worldSettings.frameRealTimeMs = 1000;
  // Empties the log as it reads it, so each call shows what was sent since the one before.
  auto requests = [&] {
    std::vector<std::uint32_t> to;
    for (const NetSendRecord& r : Logged("send")) to.push_back(r.target);
    g_netSendLog.clear();
    return to;
  };
  RosterRequestRetry();
  EXPECT_EQ(requests(), std::vector<std::uint32_t>{kOther}) << "one request per machine";
  // Both records owed by kOther lose a try, although a single request went out for the two of
  // them.
  EXPECT_EQ(g_playerRoster[4].retriesLeft, 1);
  EXPECT_EQ(g_playerRoster[5].retriesLeft, 1);
  // The first request at 1000 sets the next to 11000, so 10999 is the last millisecond without
  // one.
  g_worldSettings.frameRealTimeMs = 10999;
  RosterRequestRetry();
  EXPECT_TRUE(requests().empty()) << "not before 10 s";
  g_worldSettings.frameRealTimeMs = 11000;
  RosterRequestRetry();
  EXPECT_EQ(requests(), std::vector<std::uint32_t>{kOther});
  // The next request would be due again, but those at 1000 and 11000 took the tries from 2 to 0.
  g_worldSettings.frameRealTimeMs = 21000;
  RosterRequestRetry();
  EXPECT_TRUE(requests().empty()) << "the tries are used up";
}

// ---- Captures -------------------------------------------------------------------------

TEST_F(RosterTest, CapturesCountOnceAnnounceTheLastButOneAndWinWithTheLast) {
  Host();
  TeamList* team = GameTeamByNumberIn(1);
  struct Step {
    const char* name;
    int flag, capturer;
    int wantCount;
    std::vector<int> wantEvents;
    bool wantSend;
  };
  // The steps build on each other on the same team and must stay in this order. SetUp asks for 3
  // flags, so the second capture is the last but one and the third wins.
  const Step steps[] = {
      {"the team's own flag is hidden again", 1, 5, 0, {kEventFlagReturned}, false},
      {"no team's flag", 16, 5, 0, {kEventFlagReturned}, false},
      {"a first capture", 0, 5, 1, {kEventFlagCaptured}, true},
      {"the same flag again counts nothing", 0, 9, 1, {}, false},
      {"the last but one", 2, 9, 2, {kEventFlagCaptured, kEventTeamNearWin}, true},
      {"the win", 3, 5, 3, {kEventFlagCaptured}, true},
  };
  for (const Step& s : steps) {
    g_netSendLog.clear();
    TeamAddPlayer(team, s.flag, s.capturer, 1);
    EXPECT_EQ(team->capturedCount, s.wantCount) << s.name;
    std::vector<int> events;
    for (const NetSendRecord& r : Logged("event")) events.push_back(int(r.target));
    EXPECT_EQ(events, s.wantEvents) << s.name;
    bool sent = false;
    for (const NetSendRecord& r : Logged("send"))
      sent = sent || r.bytes == std::vector<std::uint8_t>{kNetMsgTeamAdd, 1, std::uint8_t(s.flag), std::uint8_t(s.capturer)};
    EXPECT_EQ(sent, s.wantSend) << s.name;
  }
  // Flags 0, 2 and 3 give 1 + 4 + 8 = 0xD; the list beside the set keeps them in the order of
  // capture.
  EXPECT_EQ(team->capturedSet, 0xDu);
  EXPECT_EQ(std::vector<int>(team->captured, team->captured + 3), (std::vector<int>{0, 2, 3}));
  EXPECT_EQ(g_playerRoster[5].captures, 2);
  // Colour 9 brought in flag 2. Its earlier try with flag 0, which was already counted, earned it
  // nothing.
  EXPECT_EQ(g_playerRoster[9].captures, 1);
  EXPECT_EQ(g_winnerTeam, 1);
}

// A client told by the host that a team one capture short here has won waits for
// that capture (it comes from the machine that made it): the roster is filled once it
// is counted, or when it has not come within the wait.
TEST_F(RosterTest, AClientsEndWaitsForTheWinningCaptureOnItsWay) {
  g_netGame = session_.get();
  g_netConnection.isConnected = 1;
  g_netConnection.isHost = 0;
  session_->info.flagsToWin = 2;
  struct Case {
    const char* name;
    int team;            // a team of its own for each case
    int capturedBefore;  // its captures when the host's word comes
    bool captureComes;
    bool wantWaiting;
  };
  // With 2 flags needed, one capture before is one short and starts the wait; with none before,
  // the host's word is taken at once.
  const Case cases[] = {
      {"the capture comes", 1, 1, true, true},
      {"the capture never comes", 2, 1, false, true},
      {"two captures short: no wait", 3, 0, false, false},
  };
  for (const Case& c : cases) {
    RosterClear();
    g_winnerTeam = kNoTeam;
    session_->endState = kSessionRunning;
    g_worldSettings.gameTimeMs = 10000;
    TeamList* team = GameTeamByNumberIn(c.team);
    // Flag 0 is not the own flag of any team in these cases, so it counts as a capture.
    if (c.capturedBefore) TeamAddPlayer(team, 0, 5, 0);
    session_->WinnerReceived(c.team);
    EXPECT_EQ(g_winnerTeam == kNoTeam, c.wantWaiting) << c.name;
    EXPECT_EQ(!g_rosterFilled, c.wantWaiting) << c.name;
    if (c.captureComes) {
      // The flag must be neither the team's own nor flag 0, which is already counted: team 1 takes
      // flag 2, and another team would take flag 1.
      ASSERT_TRUE(TeamAddReceive(c.team, c.team == 1 ? 2 : 1, 5));
      EXPECT_EQ(g_winnerTeam, c.team) << c.name;
      EXPECT_TRUE(g_rosterFilled) << c.name;
      EXPECT_EQ(g_playerRoster[5].captures, 2) << c.name << ": counted before the fill";
    } else if (c.wantWaiting) {
      // Stops one millisecond short of the wait, then adds that one, to pin down the exact moment
      // at which the host's word is accepted.
      g_worldSettings.gameTimeMs += NetGameSession::kWinnerAwaitMs - 1;
      session_->WinnerAwaitStep();
      EXPECT_EQ(g_winnerTeam, kNoTeam) << c.name << ": still waiting";
      g_worldSettings.gameTimeMs += 1;
      session_->WinnerAwaitStep();
      EXPECT_EQ(g_winnerTeam, c.team) << c.name << ": the wait ran out";
      EXPECT_TRUE(g_rosterFilled) << c.name;
    }
  }
  session_->endState = kSessionRunning;
  g_worldSettings.gameTimeMs = 0;
}

TEST_F(RosterTest, AReceivedCaptureNeedsAnExistingTeam) {
  EXPECT_FALSE(TeamAddReceive(7, 0, 5));
  EXPECT_FALSE(TeamAddReceive(1, 0, 16));
  EXPECT_TRUE(TeamAddReceive(1, 0, 5));
  EXPECT_EQ(GameTeamByNumberIn(1)->capturedCount, 1);
  EXPECT_TRUE(Logged("send").empty()) << "a received capture is not sent on";
}

TEST_F(RosterTest, AMemberMovesBetweenTeams) {
  Participant& p = session_->participants[5];
  // Adding a member to a team also takes it out of its old one: team 1 falls from 4 to 3, and team
  // 2 grows to 5 with the newcomer last.
  TeamListAddMember(GameTeamByNumberIn(2), &p);
  EXPECT_EQ(GameTeamByNumberIn(1)->memberCount, 3);
  EXPECT_EQ(GameTeamByNumberIn(2)->memberCount, 5);
  EXPECT_EQ(GameTeamByNumberIn(2)->members[4], &p);
  for (int i = 0; i < GameTeamByNumberIn(1)->memberCount; ++i) EXPECT_NE(GameTeamByNumberIn(1)->members[i], &p);
  // An event line names a team through a member's colour (its "t" token takes the
  // colour's team): team 1's first member is now colour 1, team 3 moves on to 7.
  TeamListAddMember(GameTeamByNumberIn(0), &session_->participants[3]);
  EXPECT_EQ(TeamEventColour(1), 1);
  EXPECT_EQ(TeamEventColour(3), 7);
  EXPECT_EQ(session_->participants[TeamEventColour(3)].team, 3);
  EXPECT_EQ(TeamEventColour(16), kNoColour);
}

// ---- Event lines ----------------------------------------------------------------------

std::string g_sounds;
// The callback is a plain function with no room for context, so the letters collect in a global
// that each case clears first.
void RecordSound(char letter) { g_sounds += letter; }

// Colour 2 is played elsewhere and has no vehicle, colour 3 is played here in a jeep, and the
// others stay without name or team. The cases use these differences.
EventColours Colours() {
  EventColours c = EventColoursOf(nullptr);
  std::strcpy(c.names[2], "JACK");
  c.teams[2] = 1;
  std::strcpy(c.names[3], "ROSE");
  c.teams[3] = 0;
  c.playedHere[3] = true;
  c.vehicleTypes[3] = kObjectJeep;
  return c;
}

TEST(EventText, TokensExpandToFramedNamesTeamsVehiclesAndSounds) {
  struct Case {
    const char* name;
    const char* text;
    std::vector<std::uint8_t> args;
    bool noTeams;
    std::string want;
    std::string sounds;
  };
  // Arguments count from 1. A framed name is \x04, a letter for the colour ('a' + 2 is 'c' for
  // JACK), the name and \x06; a team starts with \x03 and shows its number plus one. The literals
  // are split after \x04 and \x03 because a following letter from a to f would be read as part of
  // the hex escape. In the sound case, '-' plays for colour 2 and not for 3, '+' does not play for
  // colour 2, and a sound whose argument is missing plays.
  const Case cases[] = {
      {"event 3 for JACK", "@1p has exited the game.", {2}, false, "\x04" "cJACK\x06 has exited the game.", ""},
      {"the 's suffix and the vehicle", "@1p' @1v", {3}, false, "\x04" "dROSE's\x06 jeep", ""},
      {"no vehicle", "@1v", {2}, false, "vehicle", ""},
      {"a team", "@1t' flag", {2}, false, "\x03" "bTeam #2's\x06 flag", ""},
      {"a team without a name", "@1t' flag", {5}, false, "Team #?'s flag", ""},
      {"t as p without teams", "@1t' flag", {2}, true, "\x04" "cJACK's\x06 flag", ""},
      {"a missing argument is someone", "@1p met @2p'", {2}, false, "\x04" "cJACK\x06 met someone's", ""},
      {"an empty name", "@1p", {7}, false, "\x04" "h????\x06", ""},
      {"@@ and @x", "a@@b @xc @9z", {}, false, "a@b xc 9z", ""},
      {"- plays where the colour is not played here", "@1sd-@2sf-@3sa+@1sw+", {2, 3}, false, "", "da"},
      {"any other character always plays and stays", "@2sa!", {2, 3}, false, "!", "a"},
  };
  const EventColours base = Colours();
  for (const Case& c : cases) {
    // A copy for each case, so that noTeams does not carry over to the next.
    EventColours colours = base;
    colours.noTeams = c.noTeams;
    g_sounds.clear();
    EXPECT_EQ(EventTextBuild(c.text, c.args.data(), int(c.args.size()), colours, RecordSound), c.want) << c.name;
    EXPECT_EQ(g_sounds, c.sounds) << c.name;
  }
  // At most 255 characters.
  const std::string longText(400, 'x');
  EXPECT_EQ(EventTextBuild((longText + "@1p").c_str(), nullptr, 0, base, RecordSound).size(), kEventLineMax);
}

TEST(EventText, TheHighestArgumentAndTheChoiceOfAVariant) {
  EXPECT_EQ(EventTextHighestArgument("@2sd-@1t' flag has been revealed by @2p."), 2);
  EXPECT_EQ(EventTextHighestArgument("@@3p @1x @4v"), 4);
  EXPECT_EQ(EventTextHighestArgument("The host has exited the game."), 0);
  char a[256], b[256];
  for (int kind = 0; kind < kEventKinds; ++kind) {
    // The same number is passed twice, into two buffers, so any difference would come from the
    // choice of variant itself.
    ASSERT_NE(EventTextChoose(kind, 1234567u, a, sizeof a), nullptr);
    ASSERT_NE(EventTextChoose(kind, 1234567u, b, sizeof b), nullptr);
    EXPECT_STREQ(a, b) << "one second, one variant";
  }
  EXPECT_EQ(EventTextChoose(-1, 0, a, sizeof a), nullptr);
  EXPECT_EQ(EventTextChoose(12, 0, a, sizeof a), nullptr);
  // Without a language file: the built-in text.
  EXPECT_STREQ(EventTextChoose(3, 99u, a, sizeof a), "@1p has exited the game.");
}

}  // namespace
