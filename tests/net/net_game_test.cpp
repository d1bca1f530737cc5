// The network game's pacing, tick queue, records and message checks, on a session
// without a connection: nothing goes out, what is built stays in the buffers.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/core/data/db_schema.h"
#include "game/core/screen/panels.h"
#include "game/core/screen/screen_binding.h"
#include "common/terrain.h"
#include "game/net/colour_machines.h"
#include "game/net/game/net_game_session.h"
#include "game/net/game/tick_queue.h"
#include "game/net/game/tick_records.h"
#include "game/net/transport/net_buffer.h"
#include "game/net/net_session.h"
#include "game/net/transport/net_transport.h"
#include "game/players/session/session.h"
#include "interface/model.h"
#include "interface/player.h"
#include "interface/vehicle.h"
#include "tests/core/console/console_test_util.h"
#include "tests/support/program/console_capture.h"

namespace {

TEST(NetPace, TheFrameIsPacedAgainstTheLimitAndTheHostsTime) {
  struct Case {
    const char* name;
    PaceInput in;
    std::uint32_t wantLimit;
    bool wantAdvance, wantSetBack;
    std::int32_t wantSetBackMs;
  };
  auto input = [](std::uint32_t game, std::uint32_t frame, std::uint32_t limit, bool client) {
    PaceInput in;
    in.gameTime = game;
    in.frameMs = frame;
    in.paceLimit = limit;
    in.client = client;
    in.now = 100050;
    in.hostTime = 10000;
    in.hostTimeStamp = 100000;  // the host's time was taken 50 ms ago
    return in;
  };
  const Case cases[] = {
      {"a client 550 ms ahead of the host is set back to the host's time", input(10000, 600, 10000, true), 10050,
       false, true, -550},
      {"a client within max_ahead runs its frame", input(10000, 100, 10000, true), 10100, false, false, 0},
      {"a target below the limit simulates up to the limit", input(9000, 100, 10000, true), 10000, true, false, 0},
      {"a stall of 3 s advances 1 s at most", input(5000, 3000, 5000, false), 6000, false, false, 0},
      {"the host is never set back", input(20000, 100, 20000, false), 20100, false, false, 0},
  };
  for (const Case& c : cases) {
    const PaceResult r = NetPaceFrame(c.in);
    EXPECT_EQ(r.paceLimit, c.wantLimit) << c.name;
    EXPECT_EQ(r.artificialAdvance, c.wantAdvance) << c.name;
    EXPECT_EQ(r.setBack, c.wantSetBack) << c.name;
    EXPECT_EQ(r.setBackMs, c.wantSetBackMs) << c.name;
  }
}

TEST(NetJoinClock, TheClientStartsAtTheHostsTimePlusLatency) {
  EXPECT_EQ(NetJoinClock(50000, 1000, 40, 1200), 50240u);
  EXPECT_EQ(NetJoinClock(50000, 0xFFFFFF00u, 10, 0x100u), 50522u);  // across the clock's wrap
}

class NetGameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(NetMessageBuffersInit(), kResultOk);
    testsupport::CaptureConsole();
    g_netSendLog.clear();
    session_ = std::make_unique<NetGameSession>();
    session_->serverPlayer = kHost;
    for (int c = 0; c < kMaxParticipants; ++c) session_->participants[c].colour = std::uint8_t(c);
  }
  void TearDown() override {
    session_.reset();
    for (std::uint32_t& e : g_colourMachineTable) e = 0;
    testsupport::StopCapturingConsole();
  }

  // A received message in g_GameBuffer from `sender`.
  NetMessageBuffer* Received(const std::vector<std::uint8_t>& bytes, std::uint32_t sender) {
    std::memcpy(g_GameBuffer.begin, bytes.data(), bytes.size());
    NetBufferReceived(&g_GameBuffer, std::uint32_t(bytes.size()), sender, 0);
    return &g_GameBuffer;
  }
  // A message laid over its own bytes with one 0 byte behind, as the tick queue holds it.
  struct Laid {
    std::vector<std::uint8_t> data;
    NetMessageBuffer b;
  };
  std::unique_ptr<Laid> Lay(std::vector<std::uint8_t> bytes, std::uint32_t sender) {
    auto l = std::make_unique<Laid>();
    l->data = std::move(bytes);
    l->data.push_back(0);
    NetBufferAttach(&l->b, l->data.data(), std::uint32_t(l->data.size()));
    l->b.sender = sender;
    l->b.cursor = l->b.begin + 5;
    return l;
  }
  std::vector<std::pair<std::int32_t, std::uint32_t>> Queue() const {
    std::vector<std::pair<std::int32_t, std::uint32_t>> out;
    for (ListNode* n = session_->tickQueue.first(); n->next; n = n->next)
      out.push_back({n->Owner<TickQueueEntry>()->time, n->Owner<TickQueueEntry>()->sender});
    return out;
  }

  static constexpr std::uint32_t kHost = 5, kClient = 7;
  std::unique_ptr<NetGameSession> session_;
};

TEST_F(NetGameTest, TheTickQueueRunsByTimeThenTypeNewestFirst) {
  TickQueueInsert(session_.get(), Received({31, 0xE8, 3, 0, 0}, 1), 1000);
  TickQueueInsert(session_.get(), Received({14, 0xE8, 3, 0, 0}, 2), 1000);
  TickQueueInsert(session_.get(), Received({14, 0xE8, 3, 0, 0}, 3), 1000);
  TickQueueInsert(session_.get(), Received({14, 0xF4, 1, 0, 0}, 4), 500);
  TickQueueInsert(session_.get(), Received({14, 0xD0, 7, 0, 0}, 5), 2000);
  const std::vector<std::pair<std::int32_t, std::uint32_t>> want = {{500, 4}, {1000, 3}, {1000, 2}, {1000, 1}, {2000, 5}};
  EXPECT_EQ(Queue(), want);
  // A message for a time already simulated is applied at the next tick.
  TickQueueApply(session_.get(), 1125);
  const std::vector<std::pair<std::int32_t, std::uint32_t>> left = {{2000, 5}};
  EXPECT_EQ(Queue(), left);
  // A message too short to carry its time is not queued.
  EXPECT_FALSE(TickQueueInsert(session_.get(), Received({14, 1, 2}, 6), 0));
}

TEST_F(NetGameTest, DamageFromOneAttackerToOneObjectAddsUpInOneRecordOfAtMost255) {
  NetMessageBuffer machine;
  ASSERT_EQ(NetBufferInit(&machine, 1024), kResultOk);
  machine.cursor = machine.begin;
  const std::uint8_t first[3] = {3, 2, 200}, second[3] = {3, 2, 100}, other[3] = {4, 2, 10};
  WorldRecordAppend(&machine, kWorldRecordDamage, first, 3);
  WorldRecordAppend(&machine, kWorldRecordDamage, second, 3);
  WorldRecordAppend(&machine, kWorldRecordDamage, other, 3);
  ASSERT_EQ(NetBufferLength(&machine), 5u + 3u + 4u);
  EXPECT_EQ(machine.begin[0], kWorldRecordDamage);
  EXPECT_EQ(std::vector<std::uint8_t>(machine.begin + 5, machine.begin + 12),
            (std::vector<std::uint8_t>{3, 2, 255, kWorldRecordDamage, 4, 2, 10}));
}

TEST_F(NetGameTest, ComplexSyncSendsAtMostEightDestroyedBuildingsATick) {
  for (int i = 0; i < 12; ++i) {
    auto* c = new BuildingChange;
    c->complex = std::uint16_t(i);
    c->building = 1;
    c->newDamage = 2;
    session_->buildingChanges.AddTail(&c->link);
  }
  for (int wantDestroys : {8, 4}) {
    NetBufferBegin(&g_GameBuffer, kNetMsgClientTick);
    NetWriteU32(&g_GameBuffer, 0);
    ComplexSyncWrite(session_.get());
    ASSERT_EQ(NetBufferLength(&g_GameBuffer), 5u + 2u + 3u * std::uint32_t(wantDestroys));
    EXPECT_EQ(g_GameBuffer.begin[5], kTickRecordComplexSync);
    EXPECT_EQ(g_GameBuffer.begin[6], std::uint8_t(wantDestroys << 4));
    EXPECT_EQ(g_GameBuffer.begin[9], std::uint8_t((1 << 3) | 2));
  }
  EXPECT_TRUE(session_->buildingChanges.empty());
}

TEST_F(NetGameTest, BadTickRecordsEndTheMessageWithAWarning) {
  g_colourMachineTable[3] = kClient;
  for (std::uint8_t& n : session_->participants[3].vehiclesLeft) n = 5;
  const std::uint32_t refusedBefore = g_netRefusedRecords;
  struct Case {
    const char* name;
    std::uint32_t sender;
    std::vector<std::uint8_t> records;
    std::size_t wantAccepted;
  };
  const Case cases[] = {
      {"counts of the sender's colour", kClient, {0x19, 3, 0x11, 0x11, 0x11}, 5},
      {"a record type above 23 ends the stream", kClient, {0x19, 3, 0x11, 0x11, 0x11, 24, 1, 2}, 5},
      {"counts of a colour the sender does not play", kHost, {0x19, 3, 0x11, 0x11, 0x11}, 0},
      {"a colour past 15", kClient, {0x19, 16, 0x11, 0x11, 0x11}, 0},
      {"a short counts record", kClient, {0x19, 3, 0x11}, 0},
      {"a score cell from another machine than the host", kClient, {0x1a, 0x12, 1, 0}, 0},
      {"a complex sync naming no complex", kHost, {0x1b, 0x10, 0xFF, 0xFF, 0x08}, 0},
      {"an object type without a manager", kClient, {23, 1, 0}, 0},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> bytes = {14, 0, 0, 0, 0};
    bytes.insert(bytes.end(), c.records.begin(), c.records.end());
    auto laid = Lay(bytes, c.sender);
    EXPECT_EQ(TickStreamApply(session_.get(), &laid->b, 0), c.wantAccepted) << c.name;
  }
  // The counts record of the right sender merged the smaller counts.
  EXPECT_EQ(session_->participants[3].vehiclesLeft[0], 1);
  EXPECT_EQ(g_netRefusedRecords - refusedBefore, 7u);
}

TEST_F(NetGameTest, HostOnlyMessagesFromAnotherMachineAndStaleTicksAreDropped) {
  const std::uint32_t refusedBefore = g_netRefusedRecords;
  session_->NetGameSessionDispatch(Received({19, 0}, kClient));  // a winner, not from the host
  EXPECT_EQ(g_winnerTeam, kNoTeam);
  EXPECT_EQ(g_netRefusedRecords - refusedBefore, 1u);
  session_->NetGameSessionDispatch(Received({14, 0xE8, 3, 0, 0}, kClient));
  session_->NetGameSessionDispatch(Received({14, 0xE8, 3, 0, 0}, kClient));  // replayed
  session_->NetGameSessionDispatch(Received({14, 0xE0, 3, 0, 0}, kClient));  // older
  session_->NetGameSessionDispatch(Received({14, 0x00, 4, 0, 0}, kClient));
  const std::vector<std::pair<std::int32_t, std::uint32_t>> want = {{1000, kClient}, {1024, kClient}};
  EXPECT_EQ(Queue(), want);
  EXPECT_EQ(g_netRefusedRecords - refusedBefore, 3u);
}

TEST_F(NetGameTest, AScoreKillOfKillerTwentyIsASelfKillOnTheWire) {
  session_->GameSessionScoreKill(20, 3);
  EXPECT_EQ(ScoreOf(3, 3), -1);
  // Built in the send buffer (nothing goes out without a connection).
  EXPECT_EQ(g_SendBuffer.begin[0], kNetMsgScoreKill);
  EXPECT_EQ(g_SendBuffer.begin[1], 0x33);
}

// A vehicle that counts how the end of the game takes it out of play.
class EndVehicle : public Vehicle {
 public:
  explicit EndVehicle(Participant* p) : Vehicle(p) {}
  ModelInstance* GetInstance() override { return record.instance(); }
  void RemoveAndForget() override {
    ++forgotten;
    Vehicle::RemoveAndForget();
  }
  int TakeDamage(int, int, GameObject*) override {
    ++damaged;
    return 0;
  }
  ModelInstanceOf<1> record{};
  int forgotten = 0, damaged = 0;
};

TEST_F(NetGameTest, VehiclesLeavePlayOnlyOnceTheEndCountdownHasRunOut) {
  Participant& side = session_->participants[2];
  EndVehicle v(&side);
  side.currentVehicle = &v;
  struct Step {
    const char* title;
    std::int32_t endState, viewCountdown;
    bool gone;
  };
  const Step steps[] = {
      {"while the game runs", kSessionRunning, 0, false},
      {"ended, the result still in view", 10, 2000, false},
      {"ended, the countdown run out", 10, 0, true},
  };
  for (const Step& s : steps) {
    session_->endState = s.endState;
    session_->viewCountdown = s.viewCountdown;
    session_->RemoveVehiclesAfterEnd();
    EXPECT_EQ(v.forgotten, s.gone ? 1 : 0) << s.title;
    EXPECT_EQ(side.currentVehicle == nullptr, s.gone) << s.title;
  }
  // Taken out of play, not destroyed: no explosion, no score.
  EXPECT_EQ(v.damaged, 0);
  session_->RemoveVehiclesAfterEnd();
  EXPECT_EQ(v.forgotten, 1);
  session_->endState = kSessionRunning;
}

// A late joiner's catch-up raises a building's damage number as the other machines
// hold it: a destroyed one (whose hit points the record leaves out) has none left and
// shows its destroyed part, a damaged one takes the lower hit points; a lower number
// changes nothing.
TEST_F(NetGameTest, TheBuildingCatchUpLeavesABuildingAsTheOtherMachinesHaveIt) {
  Building buildings[3] = {{0x00010000u | 7u, 1, 50, 0}, {7u, 0, 50, 0}, {0x00020000u | 7u, 2, 30, 0}};
  MapData map{};
  map.buildings = buildings;
  map.buildingCount = 3;
  TerrainSetMap(&map);
  // 0 destroyed; 1 damaged to 40 hit points; 2 told of damage number 1 only.
  // The 2-bit number stands in the top bits of its own byte, its lowest bit first.
  std::vector<std::uint8_t> bytes = {3, 0, 0, 0xC0, 1, 0, 0x80, 40, 2, 0, 0x80, 20, 0};
  NetMessageBuffer m;
  NetBufferAttach(&m, bytes.data(), std::uint32_t(bytes.size()));
  m.sender = kHost;
  WorldRecordsApply(session_.get(), &m, kWorldRecordBuildings, 1000);
  TerrainSetMap(nullptr);
  EXPECT_EQ(buildings[0].state, 3);
  EXPECT_EQ(buildings[0].hitPoints, 0) << "a destroyed building has no hit points";
  EXPECT_EQ(ModelPartOf(buildings[0].model), 3);
  EXPECT_EQ(buildings[0].model & ~kModelPartMask, 7u);
  EXPECT_EQ(buildings[1].state, 1);
  EXPECT_EQ(buildings[1].hitPoints, 40);
  EXPECT_EQ(ModelPartOf(buildings[1].model), 1);
  EXPECT_EQ(buildings[2].state, 2);
  EXPECT_EQ(buildings[2].hitPoints, 20);
  EXPECT_EQ(ModelPartOf(buildings[2].model), 2);
}

// The joining notice that the poll showed while the game was awaited goes once the
// game runs (the poll runs no more then); a catch-up shows its own panel meanwhile.
TEST_F(NetGameTest, TheJoiningNoticeGoesOnceTheGameRuns) {
  consoletest::FakeScreen::Install();
  g_screenApi.ViewSetMessage = [](View*, const char*, int, int, int) { return kResultOk; };
  struct Case {
    const char* title;
    std::uint32_t total, done;
    int want;
  };
  const Case cases[] = {
      {"joined, nothing to catch up", 0, 0, kPanelNone},
      {"brought up to date", 40, 10, kPanelGameSync},
      {"up to date", 0, 0, kPanelNone},
  };
  ASSERT_EQ(PanelShow(&g_panel, kPanelJoining, 0, 1500), 1);
  for (const Case& c : cases) {
    NetGamePanels(c.total, c.done);
    EXPECT_EQ(g_panel.kind, c.want) << c.title;
  }
  // Another panel of the game (the pause notice) is not the join's to take away.
  ASSERT_EQ(PanelShow(&g_panel, kPanelPaused, 0, 1500), 1);
  NetGamePanels(0, 0);
  EXPECT_EQ(g_panel.kind, kPanelPaused);
  PanelHide(&g_panel);
  consoletest::FakeScreen::Uninstall();
}

TEST_F(NetGameTest, JoinRequestsAreRefusedWhileJoiningIsClosedOrFromASecondSlot) {
  auto request = [](std::uint8_t slot) {
    std::vector<std::uint8_t> m = {11, slot, 16, 16, 'D', 'A', 'V', 'E'};
    m.resize(24, 0x42);  // type, slot, colour, team, name, identity
    return m;
  };
  struct Case {
    const char* name;
    std::uint8_t mode;
    std::uint8_t slot;
    std::uint8_t wantCode;
  };
  for (const Case& c : {Case{"joining closed", kGameJoinClosed, 0, 3}, Case{"one local player", kGameOneLocalPlayer, 1, 4}}) {
    session_->info.mode = c.mode;
    std::memset(g_SendBuffer.begin, 0, 3);
    NetMessageBuffer* m = Received(request(c.slot), kClient);
    m->cursor = m->begin + 1;
    session_->NetGameSessionHandleJoin(m);
    EXPECT_EQ(g_SendBuffer.begin[0], kNetMsgJoinReply) << c.name;
    EXPECT_EQ(g_SendBuffer.begin[1], c.slot) << c.name;
    EXPECT_EQ(g_SendBuffer.begin[2], c.wantCode) << c.name;
  }
  // A request shorter than its 23 bytes is refused without an answer.
  session_->info.mode = kGameJoinClosed;
  std::memset(g_SendBuffer.begin, 0, 3);
  NetMessageBuffer* m = Received({11, 0, 16, 16, 'D'}, kClient);
  m->cursor = m->begin + 1;
  session_->NetGameSessionHandleJoin(m);
  EXPECT_EQ(g_SendBuffer.begin[0], 0);
}

// A colour passes from a machine to another: records of the machine that played it
// count for a second after the change, and those of its messages that were already
// waiting for their time (it ran ahead of this machine) for a second past their own.
TEST_F(NetGameTest, QueuedRecordsOfTheMachineThatPlayedAColourCountAfterItPasses) {
  g_netGame = session_.get();
  auto counts = [](std::uint32_t at) {
    g_worldSettings.gameTimeMs = at;
    return ColourMachineMayReport(g_colourMachineTable[3], kClient);
  };
  // Nothing of the machine waiting: a second from the change.
  g_worldSettings.gameTimeMs = 10000;
  g_colourMachineTable[3] = kClient;
  PlayerSlotBindMachine(0, 3);
  EXPECT_TRUE(counts(10900));
  EXPECT_FALSE(counts(11100));
  // Its tick of game time 14000 waits in the queue when the colour passes back.
  g_colourMachineTable[3] = kClient;
  g_worldSettings.gameTimeMs = 12000;
  ASSERT_TRUE(TickQueueInsert(session_.get(), Received({14, 0xB0, 0x36, 0, 0}, kClient), 14000));
  PlayerSlotBindMachine(0, 3);
  EXPECT_TRUE(counts(14000));
  EXPECT_TRUE(counts(14900));
  EXPECT_FALSE(counts(15100));
  TickQueueClear(session_.get());
  g_worldSettings.gameTimeMs = 0;
  g_netGame = nullptr;
}

}  // namespace
