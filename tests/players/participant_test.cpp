// The participant records: counts from the map, the vehicle counts sent between
// machines, the per-tick step in and out of the bunker, and the walks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/net/object_records.h"
#include "game/net/transport/net_buffer.h"
#include "game/net/transport/net_transport.h"
#include "tests/players/players_fixture.h"

namespace playertest {
namespace {

using testsupport::ConsoleSaid;

// A MAP chunk of `size` bytes whose parameter block holds the given counts at
// +2 tank, +3 ASV, +4 jeep, +5 jet, +6 heli, +7 PT boat, +8 bombs, +9 torpedoes, +14 mines.
std::vector<std::uint8_t> Header(std::size_t size, std::vector<std::pair<int, int>> params, int players = 4,
                                 int order = 0) {
  // Zero filling matters: a count that `params` leaves out reads as 0, which is the case where
  // MapSideCounts turns to the database.
  std::vector<std::uint8_t> h(size, 0);
  // Parameter offsets count from 0x34, so {2, 7} puts 7 at 0x36. A value goes through int8, so -3
  // is stored as 0xFD. Entries past `size` are dropped, which lets a case build a chunk that ends
  // early.
  for (auto [offset, value] : params)
    if (std::size_t(0x34 + offset) < size) h[0x34 + offset] = std::uint8_t(std::int8_t(value));
  if (size > 0x86) h[0x86] = std::uint8_t(std::int8_t(players));
  if (size > 0x87) h[0x87] = std::uint8_t(order);
  return h;
}

TEST(MapReads, CountsComeFromTheMapElseTheDatabaseAndNeverGoNegative) {
  // This is a reference to the live settings, so `fromDb` has to be filled before num_jets is
  // changed further down.
  const auto& db = g_worldSettings.map;
  struct Case {
    const char* name;
    std::vector<std::uint8_t> header;
    SideCounts want;
  };
  // The expected counts are plain casts of the database values. They match only while those values
  // are not negative, since MapSideCounts turns a negative one into 0 while a cast of -5 would
  // give 251.
  SideCounts fromDb;
  fromDb.vehicles[kCountTank] = std::uint8_t(db.num_tanks);
  fromDb.vehicles[kCountAsv] = std::uint8_t(db.num_asvs);
  fromDb.vehicles[kCountJeep] = std::uint8_t(db.num_jeeps);
  fromDb.vehicles[kCountJet] = std::uint8_t(db.num_jets);
  fromDb.vehicles[kCountHeli] = std::uint8_t(db.num_helicopters);
  fromDb.vehicles[kCountPtBoat] = std::uint8_t(db.num_ptboats);
  fromDb.bombs = std::uint8_t(db.num_bombs);
  fromDb.torpedoes = std::uint8_t(db.num_torpedoes);
  fromDb.mines = std::uint8_t(db.num_mines);
  // Starts as a copy of the database counts because the headers leave ASV, jet, PT boat, bombs and
  // torpedoes at 0 or below. Only the four counts with a positive map value are replaced.
  SideCounts mapped = fromDb;
  mapped.vehicles[kCountTank] = 7;
  mapped.vehicles[kCountJeep] = 20;
  mapped.vehicles[kCountHeli] = 1;
  mapped.mines = 9;
  const Case cases[] = {
      {"a full block", Header(0x8C, {{2, 7}, {4, 20}, {6, 1}, {14, 9}}), mapped},
      {"counts left at 0 or below come from the database", Header(0x8C, {{2, 7}, {3, -3}, {4, 20}, {6, 1}, {14, 9}}),
       mapped},
      {"a chunk ending inside the block gives the database counts", Header(0x40, {{2, 7}}), fromDb},
      {"no chunk", {}, fromDb},
  };
  for (const Case& c : cases) {
    // An empty header is passed as a null pointer with size 0, which stands for a map without the
    // chunk.
    const SideCounts got = MapSideCounts(c.header.empty() ? nullptr : c.header.data(), c.header.size());
    EXPECT_EQ(0, std::memcmp(got.vehicles, c.want.vehicles, sizeof got.vehicles)) << c.name;
    EXPECT_EQ(got.bombs, c.want.bombs) << c.name;
    EXPECT_EQ(got.mines, c.want.mines) << c.name;
    EXPECT_EQ(got.torpedoes, c.want.torpedoes) << c.name;
  }
  // A negative database value is 0 as well.
  const std::int8_t saved = g_worldSettings.map.num_jets;
  // g_worldSettings is shared by the whole test program, so the old value is put back below.
  // EXPECT_EQ does not leave the test on failure, so the restore is still reached.
  g_worldSettings.map.num_jets = -5;
  EXPECT_EQ(MapSideCounts(nullptr, 0).vehicles[kCountJet], 0);
  g_worldSettings.map.num_jets = saved;
}

// Each value needs only its own byte to lie inside the given size. The same full block is passed
// with shorter sizes to move the end across 0x86 and 0x87.
TEST(MapReads, PlayerCountAndTeamOrderNeedTheirBytes) {
  const auto full = Header(0x8C, {}, 3, 1);
  EXPECT_EQ(MapPlayerCount(full.data(), full.size()), 3);
  EXPECT_TRUE(MapRandomTeamOrder(full.data(), full.size()));
  // The player count is a signed byte: -2 is stored as 0xFE and has to come back as -2, not 254.
  const auto signedCount = Header(0x8C, {}, -2, 0);
  EXPECT_EQ(MapPlayerCount(signedCount.data(), signedCount.size()), -2);
  EXPECT_FALSE(MapRandomTeamOrder(signedCount.data(), signedCount.size()));
  // Cut before 0x86 / 0x87: no computer player, no random order.
  EXPECT_EQ(MapPlayerCount(full.data(), 0x86), -1);
  // Size 0x87 makes 0x86 the last readable byte: the player count 3 is there, but the order flag
  // at 0x87 is cut off and reads as false although the block holds 1.
  EXPECT_EQ(MapPlayerCount(full.data(), 0x87), 3);
  EXPECT_FALSE(MapRandomTeamOrder(full.data(), 0x87));
  // A null pointer gives -1 even when the size claims a full block.
  EXPECT_EQ(MapPlayerCount(nullptr, 0x8C), -1);
}

// Six counts fit in three bytes, the earlier count of each pair in the high nibble. The bytes 0x23
// 0x45 0x01 read as 2, 3, 4, 5, 0, 1. Merged into 4, 3, 4, 4, 4, 4 they give 2, 3, 4, 4, 0, 1: the
// received 5 does not raise the local 4.
TEST(VehicleCounts, TravelAsNibblesAndOnlyEverLowerACount) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> local;     // six counts
    std::vector<std::uint8_t> received;  // the bytes that came
    std::vector<std::uint8_t> want;
    bool accepted;
  };
  const Case cases[] = {
      {"smaller counts lower, larger ones do not raise", {4, 3, 4, 4, 4, 4}, {0x23, 0x45, 0x01}, {2, 3, 4, 4, 0, 1},
       true},
      {"a received 15 means 15 or more and lowers nothing above it", {20, 16, 15, 30, 2, 40}, {0xFF, 0xFF, 0xF3},
       {20, 16, 15, 30, 2, 3}, true},
      {"fewer than three bytes are refused", {4, 4, 4, 4, 4, 4}, {0x00, 0x00}, {4, 4, 4, 4, 4, 4}, false},
  };
  for (const Case& c : cases) {
    std::uint8_t counts[6];
    std::memcpy(counts, c.local.data(), 6);
    // A refused message must also leave the local counts untouched, which the comparison below
    // checks for the two-byte case.
    EXPECT_EQ(VehicleCountsMerge(counts, c.received.data(), c.received.size()), c.accepted) << c.name;
    EXPECT_EQ(std::vector<std::uint8_t>(counts, counts + 6), c.want) << c.name;
  }
  // Counts above 15 go out as 15: the peer keeps what it has instead of a cut value.
  const std::uint8_t big[6] = {17, 3, 0, 255, 16, 15};
  std::uint8_t packed[3];
  // 17 and 3 become 0xF3, 0 and 255 become 0x0F, 16 and 15 become 0xFF. Keeping just the low
  // nibble would send 17 as 1, and the peer would then lower its count to 1.
  VehicleCountsPack(big, packed);
  EXPECT_EQ(packed[0], 0xF3);
  EXPECT_EQ(packed[1], 0x0F);
  EXPECT_EQ(packed[2], 0xFF);
  std::uint8_t peer[6] = {17, 3, 0, 255, 16, 15};
  // Merging the packed bytes into equal counts has to change nothing, so a side with more than 15
  // of a kind loses none by sending its counts.
  ASSERT_TRUE(VehicleCountsMerge(peer, packed, 3));
  EXPECT_EQ(std::vector<std::uint8_t>(peer, peer + 6), std::vector<std::uint8_t>(big, big + 6));
}

TEST(Participants, StartAsFreeRecordsAndNameNoVehicleOutsideTheKinds) {
  Participant p;
  EXPECT_TRUE(ParticipantIsFree(p));
  EXPECT_EQ(p.name[4], 0);
  EXPECT_EQ(p.colour, 16);
  EXPECT_EQ(p.team, 16);
  EXPECT_EQ(p.memberByte, 0xFF);
  EXPECT_EQ(p.highlightedKind, 16);
  EXPECT_EQ(p.gunMode, 1);
  EXPECT_EQ(p.heliScheme, 3);
  EXPECT_EQ(p.jetEasy, 0);
  TestVehicle jet;
  // Vehicle slots are indexed by object kind minus 13. Kinds 12 and 19, asked for below, would
  // fall on slots -1 and 6, so the lookup has to answer null for them.
  p.vehicles[kObjectJet - 13] = &jet;
  EXPECT_EQ(ParticipantVehicle(&p, 14), &jet);
  EXPECT_EQ(ParticipantVehicle(&p, 12), nullptr);
  EXPECT_EQ(ParticipantVehicle(&p, 19), nullptr);
  ParticipantLoseCarrier(&p);
  EXPECT_EQ(p.vehiclesLeft[kCountHeli] + p.vehiclesLeft[kCountJet] + p.vehiclesLeft[kCountPtBoat], 0);
}

// The tick with the message buffers of the start-up: single messages are built in
// g_SendBuffer, the outgoing tick message in g_GameBuffer.
class ParticipantTickTest : public PlayersTest {
 protected:
  // The base fixture is set up first and the buffers are freed before it is torn down. A failed
  // ASSERT here makes gtest skip the test body, so no test runs without its message buffers.
  void SetUp() override {
    PlayersTest::SetUp();
    ASSERT_EQ(NetMessageBuffersInit(), kResultOk);
  }
  void TearDown() override {
    NetMessageBuffersFree();
    PlayersTest::TearDown();
  }
  // The outgoing tick message's records written so far (behind its type byte).
  static std::vector<std::uint8_t> TickRecords() {
    // Returns a copy, so the result stays valid after the buffer is begun again. NetBufferBegin
    // has to have run on g_GameBuffer first, because the range starts one byte behind `begin`.
    return std::vector<std::uint8_t>(g_GameBuffer.begin + 1, g_GameBuffer.cursor);
  }
};

// The first tick tries the tank once and fails, so the choice and the launch request both have to
// survive. The second tick succeeds, clears the choice and puts the player into the vehicle by its
// handle, 77.
TEST_F(ParticipantTickTest, ALaunchIsRetriedUntilTheVehicleActivates) {
  Start();
  TickPlayer* player = Join(0);
  Participant* p = player->participant;
  ASSERT_NE(p, nullptr);
  TestVehicle tank;
  tank.type = kObjectTank;
  tank.handle = 77;
  tank.participant = p;
  // Makes the activation fail while the attempt is still counted in `activations`.
  tank.activates = false;
  p->vehicles[kObjectTank - 13] = &tank;
  ASSERT_EQ(g_currentGame->GameSessionRequestVehicle(p, kObjectTank), 1);
  g_currentGame->GameSessionLaunchVehicle(p);
  ParticipantTick(p);
  EXPECT_EQ(tank.activations, 1);
  EXPECT_EQ(p->chosenKind, kObjectTank);  // kept for the next tick
  EXPECT_EQ(p->launchRequest, 1);
  tank.activates = true;
  ParticipantTick(p);
  EXPECT_EQ(p->chosenKind, 0);
  EXPECT_EQ(player->entered, std::vector<int>{kObjectTank});
  EXPECT_EQ(player->vehicle, 77u);
}

TEST_F(ParticipantTickTest, InTheJetModesAnyChoiceLaunchesTheJetAirborne) {
  // Has to be set before Start, which picks the game mode from the map steps.
  steps_.hasBunkers = false;  // a bunkerless map runs as a jet duel
  Start(0);
  ASSERT_TRUE(g_currentGame->JetOnly());
  TickPlayer* player = Join(0);
  Participant* p = player->participant;
  TestVehicle jet;
  jet.type = kObjectJet;
  jet.participant = p;
  p->vehicles[kObjectJet - 13] = &jet;
  // The choice is written straight into the record, and it names a tank although only a jet is in
  // the slots. The jet mode has to launch the jet all the same and clear the choice.
  p->chosenKind = kObjectTank;
  JetModeParticipantTick(p);
  EXPECT_EQ(jet.airborne, 1);
  EXPECT_EQ(p->chosenKind, 0);
  EXPECT_EQ(player->entered, std::vector<int>{kObjectJet});
}

// The counts here have the jeep in fifth place, so {1, 1, 1, 1, 0, 1} lacks only the jeep. With
// nothing left both flags are set, but a client sends just one message, the one for no vehicles.
TEST_F(ParticipantTickTest, ASideWithoutJeepsAsksForADrawCheckAndTellsTheHostEvery1500Ms) {
  Start();
  Participant* p = Join(0)->participant;
  struct Case {
    const char* name;
    bool network, host;
    std::vector<std::uint8_t> counts;
    std::uint32_t wantFlags;
    int wantSends;
    std::uint8_t wantType;
  };
  const Case cases[] = {
      {"no jeep, other vehicles, client", true, false, {1, 1, 1, 1, 0, 1}, kParticipantNoJeep, 1, kNetMsgNoJeep},
      {"nothing left, client", true, false, {0, 0, 0, 0, 0, 0}, kParticipantNoJeep | kParticipantNoVehicles, 1,
       kNetMsgNoVehicles},
      {"the host sets the flags itself", true, true, {0, 0, 0, 0, 0, 0}, kParticipantNoJeep | kParticipantNoVehicles,
       0, 0},
      {"no network", false, false, {1, 0, 0, 0, 0, 0}, kParticipantNoJeep, 0, 0},
  };
  for (const Case& c : cases) {
    g_netConnection.isConnected = c.network;
    g_netConnection.isHost = c.host;
    g_netSendLog.clear();
    std::memcpy(p->vehiclesLeft, c.counts.data(), 6);
    // The cases share one participant and one game, so flags, resend time, draw check and send log
    // start afresh each time. Otherwise a result of the case before could satisfy or block this
    // one.
    p->flags = 0;
    p->resendTime = 0;
    // Puts the last change of the counts far in the past, so the 3000 ms during which counts join
    // the tick message are over and cannot disturb this test.
    p->countsChangeTime = -100000;
    g_currentGame->drawCheckRequested = 0;
    g_worldSettings.gameTimeMs = 1000;
    ParticipantTick(p);
    EXPECT_EQ(p->flags, c.wantFlags) << c.name;
    EXPECT_EQ(g_currentGame->drawCheckRequested, 1) << c.name;
    // An ASSERT, because the lines below read the first log entry and need it to exist.
    ASSERT_EQ(int(g_netSendLog.size()), c.wantSends) << c.name;
    if (c.wantSends) {
      EXPECT_EQ(g_netSendLog[0].bytes, (std::vector<std::uint8_t>{c.wantType, p->colour})) << c.name;
      EXPECT_EQ(g_netSendLog[0].target, FindServerPlayer()) << c.name;
      // Not again before 1500 ms have passed; again after.
      g_worldSettings.gameTimeMs = 2500;
      ParticipantTick(p);
      EXPECT_EQ(int(g_netSendLog.size()), 1) << c.name;
      g_worldSettings.gameTimeMs = 2501;
      ParticipantTick(p);
      EXPECT_EQ(int(g_netSendLog.size()), 2) << c.name;
    }
  }
}

// The window runs from countsChangeTime and excludes its end: at 3999 the change is 2999 ms old
// and the counts are written, at 4000 it is 3000 ms old and they are not.
TEST_F(ParticipantTickTest, ChangedCountsGoIntoTheTickMessageFor3000Ms) {
  Start();
  Participant* p = Join(0)->participant;
  g_netConnection.isConnected = 1;
  g_netConnection.isHost = 1;
  const std::uint8_t counts[6] = {1, 2, 3, 4, 5, 6};
  std::memcpy(p->vehiclesLeft, counts, 6);
  p->countsChangeTime = 1000;
  g_worldSettings.gameTimeMs = 3999;
  NetBufferBegin(&g_GameBuffer, kNetMsgHostTick);
  // An object record is open: the counts record is one of its own behind it.
  TickRecordOpen(std::uint8_t(kObjectTank));
  ParticipantTick(p);
  // The bytes of the open tank record come first, then 0x19 and the side's colour, then the six
  // counts as nibbles: 1 and 2 give 0x12, 3 and 4 give 0x34, 5 and 6 give 0x56.
  EXPECT_EQ(TickRecords(), (std::vector<std::uint8_t>{std::uint8_t(kObjectTank), 1, 0x19, p->colour, 0x12, 0x34, 0x56}));
  // -1 means that no record is open, so whatever is written next cannot run on into the counts
  // record.
  EXPECT_EQ(TickRecordOpenType(), -1);
  EXPECT_TRUE(g_netSendLog.empty());
  g_worldSettings.gameTimeMs = 4000;
  // Begins the message anew; otherwise the record from the first tick would still be found in it.
  NetBufferBegin(&g_GameBuffer, kNetMsgHostTick);
  ParticipantTick(p);
  EXPECT_TRUE(TickRecords().empty());
}

TEST_F(ParticipantTickTest, AfterTheEndALocalLosersVehicleIsDestroyedAndAWinnerKeepsDriving) {
  Start();
  Participant* loser = Join(0)->participant;
  Participant* winner = Join(1)->participant;
  // The test needs two sides on different teams, since the winner is known only by its team.
  ASSERT_NE(loser->team, winner->team);
  TestVehicle a, b;
  loser->currentVehicle = &a;
  winner->currentVehicle = &b;
  g_winnerTeam = winner->team;
  g_currentGame->endState = 10;
  ParticipantTick(loser);
  ParticipantTick(winner);
  EXPECT_EQ(a.damage, 1000);
  EXPECT_EQ(b.damage, 0);
}

// All three calls use the same record, so each is compared with what the one before left there.
// The record's group, 40, is the target of the message.
TEST_F(ParticipantTickTest, JoiningPublishesTheIdentityOnlyWhenItChangedAndOnlyAsHost) {
  Start();
  Participant* p = &g_currentGame->participants[5];
  p->group = 40;
  g_netConnection.isHost = 1;
  ParticipantJoin(p, nullptr, 2, p->team, 7, "ABCDEF");
  ASSERT_EQ(g_netSendLog.size(), 1u);
  EXPECT_EQ(g_netSendLog[0].kind, "group");
  EXPECT_EQ(g_netSendLog[0].target, 40u);
  // The name is cut to four letters and closed with a 0, so "ABCDEF" travels as "ABCD". The next
  // call passes "ABCD" and therefore changes nothing, which is why it sends nothing.
  EXPECT_EQ(g_netSendLog[0].bytes, (std::vector<std::uint8_t>{'A', 'B', 'C', 'D', 0, 5, p->team, 2, 7}));
  ParticipantJoin(p, nullptr, 2, p->team, 7, "ABCD");
  EXPECT_EQ(g_netSendLog.size(), 1u);
  g_netConnection.isHost = 0;
  // Number and name both differ this time, so only the missing host role can hold the message
  // back.
  ParticipantJoin(p, nullptr, 3, p->team, 7, "WXYZ");
  EXPECT_EQ(g_netSendLog.size(), 1u);
}

// A vehicle that records its explosion and its end.
class EndingVehicle : public TestVehicle {
 public:
  void Explode() override { ends.push_back("explode"); }
  void OnDestroyed() override { ends.push_back("destroyed"); }
  // Both overrides append to one list, so comparing it also checks that the explosion comes before
  // the end.
  std::vector<std::string> ends;
};

// A side of another machine whose member is gone loses its vehicle on every machine
// (a machine that leaves may send no more records of it); a side only unbound keeps
// it but on the host, and so does a side played here.
TEST_F(ParticipantTickTest, AMemberGoneUnbindsTheSideAndEndsItsVehicleOnEveryMachine) {
  Start();
  struct Case {
    const char* name;
    std::uint32_t group;
    bool host;
    std::uint8_t godMode;
    // 0xFFFFFFFF reports a member that is gone, 0 a side that is only unbound. Both have to leave
    // memberId at 0.
    std::uint32_t member;
    bool playedHere;
    std::vector<std::string> ends;
  };
  const Case cases[] = {
      {"host", 40, true, 0, 0xFFFFFFFFu, false, {"explode", "destroyed"}},
      {"host, god mode", 40, true, 1, 0xFFFFFFFFu, false, {}},
      {"a client", 40, false, 0, 0xFFFFFFFFu, false, {"explode", "destroyed"}},
      {"a client, god mode", 40, false, 1, 0xFFFFFFFFu, false, {}},
      {"a client, only unbound", 0, false, 0, 0, false, {}},
      {"a client, the side played here", 40, false, 0, 0xFFFFFFFFu, true, {}},
      {"host, only unbound", 0, true, 0, 0, false, {"explode", "destroyed"}},
      {"host, no group", 0, true, 0, 0xFFFFFFFFu, false, {"explode", "destroyed"}},
  };
  // Lives outside the loop because the record keeps a plain pointer to it for the case played
  // here.
  TickPlayer here(0);
  for (const Case& c : cases) {
    Participant* p = &g_currentGame->participants[5];
    p->player = c.playedHere ? &here : nullptr;
    EndingVehicle v;
    p->group = c.group;
    // Both ids start at 77 to show that they part: the update clears the bound member but keeps
    // the last one.
    p->memberId = p->lastMemberId = 77;
    p->godMode = c.godMode;
    p->currentVehicle = &v;
    g_netConnection.isHost = c.host ? 1 : 0;
    ParticipantUpdateMember(p, c.member);
    EXPECT_EQ(p->memberId, 0u) << c.name << ": no member is bound any more";
    EXPECT_EQ(p->lastMemberId, 77u) << c.name;
    EXPECT_EQ(v.ends, c.ends) << c.name;
    // The vehicle is a local of this loop pass, so the record has to let go of it before it is
    // destroyed. The player and god mode are reset so that they do not leak into the next case.
    p->currentVehicle = nullptr;
    p->player = nullptr;
    p->godMode = 0;
  }
  g_netConnection.isHost = 0;
}

TEST_F(ParticipantTickTest, WalksVisitTheRecordsInPlayAndFindJoinedOnes) {
  // Both lists have to be set before Start. Emptying the carrier colours leaves the three bunker
  // colours as the only records in play.
  steps_.bunkerColours = {1, 4, 9};
  steps_.carrierColours = {};
  Start();
  std::vector<int> seen;
  // The walk ends at null and passes over the records between 1, 4 and 9, visiting in rising order
  // of colour.
  for (Participant* p = GameFirstParticipant(); p; p = GameNextParticipant(p)) seen.push_back(p->colour);
  EXPECT_EQ(seen, (std::vector<int>{1, 4, 9}));
  TickPlayer* player = Join(0);
  Participant* p = player->participant;
  // Only the last member id is set to 99. The search finds it with 0 as second argument and must
  // not with 1.
  p->lastMemberId = 99;
  std::memcpy(p->name, "ABLE", 4);
  EXPECT_EQ(GameFindParticipantByMember(99, 0), p);
  EXPECT_EQ(GameFindParticipantByMember(99, 1), nullptr);
  EXPECT_EQ(GameFindParticipantByName("ABLE"), p);
  EXPECT_EQ(GameFindParticipantByName("BAKE"), nullptr);
}

}  // namespace
}  // namespace playertest
