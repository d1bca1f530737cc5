// Mines: arming and its start entries, the activation sphere and who may set a mine
// off, the fuse and the blast rings, the armour, the ids, and the network entries
// (trigger, start, catch-up) with their bad forms.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "game/net/colour_machines.h"
#include "game/net/transport/net_buffer.h"
#include "game/net/net_session.h"
#include "game/net/object_records.h"
#include "game/world/effects/blasts/explosion_pyros.h"
#include "game/world/munitions/mines.h"
#include "game/world/objects/trigger_zones.h"
#include "tests/world/munitions/munitions_test_support.h"

namespace munitiontest {
namespace {

int s_networkSession = 0;  // g_netGame is only tested for null

class MineTest : public MunitionTest {
 protected:
  void SetUp() override {
    MunitionTest::SetUp();
    g_worldSettings.obj_mine.model = kCube;  // bottom 1 below the origin
    ASSERT_EQ(BuildMinePool(nullptr), kResultOk);
    ASSERT_EQ(NetMessageBuffersInit(), kResultOk);
    for (auto& m : g_colourMachineTable) m = 0;
    g_netGame = nullptr;
    BeginTickMessage();
  }
  void TearDown() override {
    g_netGame = nullptr;
    for (auto& m : g_colourMachineTable) m = 0;
    NetMessageBuffersFree();
    MunitionTest::TearDown();
  }

  static void Network(bool on) { g_netGame = on ? reinterpret_cast<NetGameSession*>(&s_networkSession) : nullptr; }
  static void BeginTickMessage() {
    NetBufferBegin(&g_GameBuffer, 14);
    TickRecordsBegin();
  }
  // The mine records of the tick message: its entries' count (0 without a record).
  static int MineEntriesSent() {
    if (NetBufferLength(&g_GameBuffer) < 3 || g_GameBuffer.begin[1] != kObjectMine) return 0;
    return g_GameBuffer.begin[2];
  }
  // The tick message's mine record from its count byte on.
  static std::vector<std::uint8_t> SentRecord() {
    return {g_GameBuffer.begin + 2, g_GameBuffer.begin + NetBufferLength(&g_GameBuffer)};
  }
  static void TickOf(int ms) {
    SetTickTime(std::uint32_t(ms));
    TickAllObjects();
  }
  // Hands a record (from its count byte) to the mines' reader: true when it failed.
  static bool Read(std::vector<std::uint8_t> bytes, int recordTime) {
    NetMessageBuffer in;
    NetBufferAttach(&in, bytes.data(), std::uint32_t(bytes.size()));
    g_mines.ReadRecords(&in, recordTime);
    return NetBufferFailed(&in);
  }
  // A record of entries written by `write` into a buffer of its own.
  template <class F>
  static std::vector<std::uint8_t> Record(F write) {
    NetMessageBuffer out;
    EXPECT_EQ(NetBufferInit(&out, 64), kResultOk);
    write(&out);
    return {out.begin, out.cursor};
  }
  static void Trigger(NetMessageBuffer* b, std::uint16_t id, std::uint16_t fuse) {
    PackBit(b, 1);
    NetWriteU16(b, id);
    NetWriteU16(b, fuse);
  }
  static void StartEntry(NetMessageBuffer* b, std::uint16_t id, std::uint16_t x, std::uint16_t z) {
    PackBit(b, 0);
    NetWriteU16(b, id);
    NetWriteU16(b, x);
    NetWriteU16(b, z);
  }

  Mine* Lay(const Vec3& at, GameObject* owner = nullptr) { return LayMine(nullptr, owner, at); }
  // A mine laid and ticked until it sleeps armed in its zone.
  Mine* Armed(const Vec3& at, GameObject* owner = nullptr) {
    Mine* m = Lay(at, owner);
    for (int i = 0; i < 64 && m->state != kMineArmed; ++i) Tick();
    EXPECT_EQ(m->state, kMineArmed);
    return m;
  }
  static bool Dormant(Mine* m) { return m->awake == 0 && m->managerLink.linked() && m->state == kMineArmed; }
};

TEST_F(MineTest, ItArmsOnTheTickWhoseStepReachesTheTimerAndAnnouncesItselfWhileArming) {
  struct Case {
    std::int16_t activation;
    int tickMs;
    bool network, local;
    int armTick, entries;
  };
  const Case cases[] = {
      {4000, 125, true, true, 32, 32},  // the 32nd tick no longer finds more than 125 left
      {4000, 100, true, true, 40, 40},  {125, 125, true, true, 1, 1},   {126, 125, true, true, 2, 2},
      {4000, 125, false, true, 32, 0},  // no network game: nothing is sent
      {4000, 125, true, false, 32, 0},  // the id's colour is simulated on another machine
  };
  for (const Case& c : cases) {
    g_worldSettings.obj_mine.activation_time = c.activation;
    Network(c.network);
    Stub* asv = AddStub(kObjectAsv, {60, 20, 50});
    asv->record.colour = 3;
    g_colourMachineTable[3] = c.local ? 0 : 0x77;
    Mine* m = Lay({60, 0, 50}, asv);
    ASSERT_NE(m, nullptr);
    EXPECT_FLOAT_EQ(m->Position().y, kLand + 1.0f);  // on the ground by its bottom
    int ticks = 0, entries = 0;
    while (m->state == kMineArming && ticks < 100) {
      BeginTickMessage();
      TickOf(c.tickMs);
      ++ticks;
      entries += MineEntriesSent();
    }
    EXPECT_EQ(ticks, c.armTick) << c.activation << " " << c.tickMs;
    EXPECT_EQ(entries, c.entries) << c.activation << " " << c.network << c.local;
    // Armed: asleep on the dormant list, in play, its zone around it.
    EXPECT_TRUE(Dormant(m));
    EXPECT_TRUE(m->activeLink.linked());
    ASSERT_NE(m->zone, nullptr);
    EXPECT_FLOAT_EQ(m->zone->box.min.x, 40.0f);
    EXPECT_FLOAT_EQ(m->zone->box.max.y, kLand + 1.0f + 5.0f);
    EXPECT_EQ(m->zone->required, kMineZoneFlags);
    BeginTickMessage();
    TickOf(c.tickMs);
    EXPECT_EQ(MineEntriesSent(), 0);
    m->RemoveFromPlay();
    EXPECT_EQ(m->zone, nullptr);
  }
}

TEST_F(MineTest, ItBlinksBetweenItsLooksWhileArming) {
  g_worldSettings.obj_mine.blink_on_time = 600;
  g_worldSettings.obj_mine.blink_off_time = 400;
  Mine* m = Lay({60, 0, 50});
  std::vector<int> looks;
  for (int i = 0; i < 30; ++i) {
    Frame(100);
    looks.push_back(m->Look());
  }
  // Lit in the first frame, then 400 ms lit and 600 ms dark in turn.
  const std::vector<int> expected = {1, 1, 1, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0,
                                     1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 1};
  EXPECT_EQ(looks, expected);
  EXPECT_EQ(ModelIndexOf(m->instance.parts[0].model), int(kCube));
  // Blink times of nothing still end each frame.
  g_worldSettings.obj_mine.blink_on_time = 0;
  g_worldSettings.obj_mine.blink_off_time = 0;
  Frame(100);
}

TEST_F(MineTest, OnlyAMovingVehicleStrictlyInsideTheSphereAndSimulatedHereSetsItOff) {
  struct Case {
    float dx;
    int local;
    std::uint8_t flags;
    int answered;
    bool setOff;
  };
  const Case cases[] = {
      {20.0f, 1, 0x55, 0, false},      // exactly the activation radius
      {19.999f, 1, 0x55, 1, true},     // a hair closer
      {10.0f, 0, 0x55, 1, false},      // a vehicle simulated elsewhere is inside, but sets nothing off
      {10.0f, 1, 0x15, 0, false},      // the test of a copy's applied state
      {10.0f, 1, 0x65, 0, false},      // standing
  };
  for (const Case& c : cases) {
    Mine* m = Armed({60, 0, 50});
    StubVehicle* v = AddVehicle({60 + c.dx, kLand + 1.0f, 50});
    v->local = c.local;
    EXPECT_EQ(TriggerZonesTest(v->GetMatrix()->Translation(), 2.0f, v, c.flags), c.answered) << c.dx << " " << int(c.flags);
    EXPECT_EQ(m->state == kMineSetOff, c.setOff) << c.dx;
    EXPECT_EQ(m->awake != 0, c.setOff);
    EXPECT_EQ(m->pendingBits & 1, c.setOff ? 1 : 0);
    m->RemoveFromPlay();
    world_->vehicles.objects.clear();
  }
}

TEST_F(MineTest, SetOffItBurnsItsFuseAndBlastsInGrowingRingsUntilItLeavesPlay) {
  Stub* asv = AddStub(kObjectAsv, {60, 20, 50});
  asv->record.colour = 2;
  Mine* m = Armed({60, 0, 50}, asv);
  Network(true);
  // Cubes whose nearest faces lie 3, 11, 19, 27, 35 and 43 from the mine.
  std::vector<StubVehicle*> around;
  for (float d : {4.0f, 12.0f, 20.0f, 28.0f, 36.0f, 44.0f}) around.push_back(AddVehicle({60, kLand + 1.0f, 50 + d}));
  StubVehicle* tank = around[0];
  ASSERT_EQ(TriggerZonesTest(tank->GetMatrix()->Translation(), 2.0f, tank, 0x55), 1);
  BeginTickMessage();
  Tick();
  EXPECT_EQ(m->state, kMineFuse);
  EXPECT_EQ(m->Look(), 1);
  EXPECT_EQ(m->zone, nullptr);
  EXPECT_EQ(m->timer, 1000);
  EXPECT_EQ(MineEntriesSent(), 1);  // the trigger entry, from the machine that set it off
  const std::vector<std::uint8_t> sent = SentRecord();
  // The fuse: 1000 ms burn through seven ticks, the eighth blows.
  for (int i = 0; i < 7; ++i) Tick();
  EXPECT_EQ(m->state, kMineFuse);
  EXPECT_TRUE(Pyros<PyroDelayedBlast>().empty());
  std::vector<std::vector<std::size_t>> hits;
  const ObjectHandle h = m->handle;
  for (int i = 0; i < 6; ++i) {
    Tick();
    std::vector<std::size_t> row;
    for (StubVehicle* v : around) row.push_back(v->damage.size());
    hits.push_back(row);
    if (i < 5) EXPECT_EQ(ObjectByHandle(h), m) << i;
  }
  EXPECT_EQ(ObjectByHandle(h), nullptr);  // out of play on the sixth tick
  const std::vector<std::vector<std::size_t>> expected = {
      {1, 0, 0, 0, 0, 0}, {2, 1, 0, 0, 0, 0}, {3, 2, 1, 0, 0, 0},
      {4, 3, 2, 1, 0, 0}, {5, 4, 3, 2, 1, 0}, {5, 4, 3, 2, 1, 0},
  };
  EXPECT_EQ(hits, expected);
  EXPECT_EQ(tank->damage[0], 30);
  EXPECT_EQ(asv->notified, std::vector<int>{kNotifyMineBlown});
  EXPECT_EQ(Pyros<PyroDelayedBlast>().size(), 1u);
  // The trigger entry that went out: bit 1, the id, the fuse left.
  EXPECT_EQ(sent.size(), 6u);
  EXPECT_EQ(sent[0], 1);
  EXPECT_EQ(sent[1], 0x80);
  EXPECT_EQ(sent[2] | sent[3] << 8, m->mineId);
  EXPECT_EQ(sent[4] | sent[5] << 8, 1000);
}

TEST_F(MineTest, ABlowAboveItsArmourSetsTheFuseToNothingAndANeighbourGoesOffWithIt) {
  struct Case {
    int amount;
    int answer;
  };
  for (const Case& c : {Case{5, 0}, Case{6, 1}}) {
    Mine* m = Armed({60, 0, 50});
    EXPECT_EQ(m->TakeDamage(c.amount, 0, nullptr), c.answer) << c.amount;
    if (c.answer) {
      EXPECT_EQ(m->state, kMineFuse);
      EXPECT_EQ(m->timer, 0);
      EXPECT_EQ(m->awake, 1);
      Tick();
      EXPECT_EQ(m->state, kMineExploding + 1) << "it blows on its next tick";
      EXPECT_EQ(m->TakeDamage(100, 0, nullptr), 0);  // nothing more to set off
    } else {
      EXPECT_TRUE(Dormant(m));
    }
    m->RemoveFromPlay();
  }
  // A blast reaches a mine 10 away in its second ring; that one blows a tick later.
  Mine* first = Armed({60, 0, 50});
  Mine* second = Armed({60, 0, 60});
  first->TakeDamage(50, 0, nullptr);
  Tick();
  EXPECT_EQ(second->state, kMineArmed);
  Tick();
  EXPECT_EQ(second->state, kMineFuse);
  EXPECT_EQ(second->pendingBits & 1, 1);
  Tick();
  EXPECT_EQ(second->state, kMineExploding + 1);
}

TEST_F(MineTest, IdsCarryTheOwnerColourAndTheRunningNumberWrapsBelowIt) {
  Stub* red = AddStub(kObjectAsv, {60, 20, 50});
  red->record.colour = 2;
  Stub* blue = AddStub(kObjectAsv, {60, 20, 50});
  blue->record.colour = 0;
  Mine* a = Lay({60, 0, 50}, red);
  Mine* b = Lay({60, 0, 60}, blue);
  Mine* c = Lay({60, 0, 70});
  EXPECT_EQ(a->mineId, 0x1001);
  EXPECT_EQ(a->instance.colour, 2);
  EXPECT_EQ(a->owner, red->handle);
  EXPECT_EQ(b->mineId, 2);
  EXPECT_EQ(c->mineId, 0x8003);  // no owner: colour 16
  EXPECT_EQ(c->instance.colour, kNoColour);
  EXPECT_EQ(MineFindById(0x1001), a);
  EXPECT_EQ(MineFindById(0x0001), nullptr);
  a->RemoveFromPlay();
  b->RemoveFromPlay();
  c->RemoveFromPlay();
  // Numbers 4 .. 2047, then 1 again: the colour bits stay the owner's.
  for (int n = 4; n <= 2047; ++n) LayMine(nullptr, blue, {60, 0, 50})->RemoveFromPlay();
  EXPECT_EQ(MineRunningNumber(), 1);
  Mine* wrapped = Lay({60, 0, 50}, blue);
  EXPECT_EQ(wrapped->mineId, 1);
  // The pool builder starts the numbers again.
  ASSERT_EQ(BuildMinePool(nullptr), kResultOk);
  EXPECT_EQ(MineRunningNumber(), 1);
  EXPECT_EQ(int(g_mines.idle.Count()), kMinePoolSize);
}

TEST_F(MineTest, NoIdleMineLaysNothing) {
  for (int i = 0; i < kMinePoolSize; ++i) ASSERT_NE(Lay({60, 0, 50 + 0.5f * float(i)}), nullptr);
  EXPECT_EQ(Lay({60, 0, 50}), nullptr);
}

TEST_F(MineTest, ATriggerEntryBurnsTheRemainingFuseLessItsTravelTime) {
  struct Case {
    std::uint16_t fuse;
    int age;
    std::int16_t timer;  // -1: it blows on its next tick
  };
  const Case cases[] = {{900, 100, 800}, {150, 200, -1}, {150, 150, -1}, {40000, 0, 32767}};
  for (const Case& c : cases) {
    Mine* m = Armed({60, 0, 50});
    const int now = int(g_worldSettings.gameTimeMs);
    EXPECT_FALSE(Read(Record([&](NetMessageBuffer* b) {
                        NetWriteU8(b, 1);
                        Trigger(b, m->mineId, c.fuse);
                      }),
                      now - c.age));
    EXPECT_EQ(m->state, kMineFuse) << c.fuse;
    EXPECT_EQ(m->awake, 1);
    EXPECT_EQ(m->pendingBits & 1, 0);  // the machine that set it off reports it
    if (c.timer < 0) {
      EXPECT_EQ(m->timer, 0);
      Tick();
      EXPECT_EQ(m->state, kMineExploding + 1);
    } else {
      EXPECT_EQ(m->timer, c.timer);
      EXPECT_EQ(m->zone, nullptr);
      EXPECT_EQ(m->Look(), 1);
      // A later entry with more fuse left does not lengthen it.
      Read(Record([&](NetMessageBuffer* b) {
             NetWriteU8(b, 1);
             Trigger(b, m->mineId, std::uint16_t(c.fuse + 500));
           }),
           now - c.age);
      EXPECT_EQ(m->timer, c.timer);
    }
    m->RemoveFromPlay();
  }
}

TEST_F(MineTest, AnUnknownIdSkipsItsFuseAndTheNextEntryIsRead) {
  testsupport::ClearConsoleLines();
  const std::uint16_t x = MineCoordinatePack(60.0f), z = MineCoordinatePack(80.0f);
  EXPECT_FALSE(Read(Record([&](NetMessageBuffer* b) {
                      NetWriteU8(b, 2);
                      Trigger(b, 0x1234, 0xFFFF);
                      StartEntry(b, 0x2005, x, z);
                    }),
                    0));
  EXPECT_TRUE(testsupport::ConsoleSaid("Mine does not exist"));
  Mine* m = MineFindById(0x2005);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->instance.colour, 4);
  EXPECT_EQ(m->owner, 0u);
  EXPECT_NEAR(m->Position().x, 60.0f, 0.04f);
  EXPECT_NEAR(m->Position().z, 80.0f, 0.04f);
  EXPECT_EQ(MineRunningNumber(), 1);  // a mine from the network takes no number here
}

TEST_F(MineTest, StartAndCatchUpEntriesRoundTripAndARepeatedStartMovesNothingElse) {
  Network(true);
  Mine* laid = Lay({63.7f, 0, 52.2f});
  BeginTickMessage();
  Tick();
  ASSERT_EQ(MineEntriesSent(), 1);
  const std::vector<std::uint8_t> entry = SentRecord();
  EXPECT_EQ(entry.size(), 8u);  // count, bit byte, id, x, z
  const std::uint16_t id = laid->mineId;
  // The catch-up record of the same mine.
  std::uint16_t count = 0;
  MineSnapshotRecord* snapshot = MineSnapshot(nullptr, &count);
  ASSERT_EQ(count, 1);
  ASSERT_NE(snapshot, nullptr);
  EXPECT_EQ(snapshot[0].id, id);
  const std::vector<std::uint8_t> catchUp = Record([&](NetMessageBuffer* b) {
    EXPECT_EQ(MineRecordWrite(b, snapshot[0]), kMineRecordBytes);
  });
  delete[] snapshot;
  ASSERT_EQ(catchUp.size(), 6u);
  EXPECT_TRUE(std::equal(catchUp.begin(), catchUp.end(), entry.begin() + 2));
  laid->RemoveFromPlay();
  EXPECT_EQ(MineSnapshot(nullptr, &count), nullptr);
  EXPECT_EQ(count, 0);

  // Another machine's copy: started from the entry, at the coded point.
  EXPECT_FALSE(Read(entry, 0));
  Mine* copy = MineFindById(id);
  ASSERT_NE(copy, nullptr);
  const float step = 2560.0f / 65535.0f;
  EXPECT_NEAR(copy->Position().x, 63.7f, step);
  EXPECT_NEAR(copy->Position().z, 52.2f, step);
  EXPECT_FLOAT_EQ(copy->Position().y, kLand + 1.0f);
  // The same entry again, and the catch-up: still one mine.
  EXPECT_FALSE(Read(entry, 0));
  NetMessageBuffer in;
  std::vector<std::uint8_t> bytes = catchUp;
  NetBufferAttach(&in, bytes.data(), std::uint32_t(bytes.size()));
  StartNetworkMine(nullptr, &in);
  EXPECT_EQ(int(g_mines.active.Count() + g_mines.dormant.Count()), 1);
  // A start entry at another point moves the mine there.
  const std::uint16_t far = MineCoordinatePack(90.0f);
  Read(Record([&](NetMessageBuffer* b) {
         NetWriteU8(b, 1);
         StartEntry(b, id, far, far);
       }),
       0);
  EXPECT_NEAR(copy->Position().x, 90.0f, step);
  EXPECT_EQ(int(g_mines.active.Count() + g_mines.dormant.Count()), 1);
}

// A start entry in a tick message lays or moves a mine of its id's colour: only the
// machine that simulates that colour (the host for a mine of no colour) may send one.
// A trigger entry comes from whichever machine's vehicle set the mine off.
TEST_F(MineTest, AStartEntryCountsOnlyFromTheMachineThatSimulatesItsColour) {
  constexpr std::uint32_t kHost = 0x55, kRed = 0x77, kOther = 0x88;
  g_colourMachineTable[3] = kRed;
  g_colourMachineTable[kNoColour] = kHost;
  struct Case {
    const char* title;
    std::uint32_t sender;
    std::uint16_t id;
    bool accepted;
  };
  const Case cases[] = {
      {"colour 3 from its machine", kRed, 0x1801, true},
      {"colour 3 from another machine", kOther, 0x1802, false},
      {"colour 3 from the host", kHost, 0x1803, false},
      {"no colour from the host", kHost, 0x8004, true},
      {"no colour from another machine", kRed, 0x8005, false},
      {"colour bits past 16", kHost, 0xA006, false},
      {"read outside a tick message (the catch-up)", 0, 0x1807, true},
  };
  const std::uint16_t at = MineCoordinatePack(60.0f);
  for (const Case& c : cases) {
    g_tickRecordSender = c.sender;
    const bool failed = Read(Record([&](NetMessageBuffer* b) {
                               NetWriteU8(b, 1);
                               StartEntry(b, c.id, at, at);
                             }),
                             0);
    g_tickRecordSender = 0;
    EXPECT_EQ(failed, !c.accepted) << c.title;
    EXPECT_EQ(MineFindById(c.id) != nullptr, c.accepted) << c.title;
  }
  // Another machine's start entry moves no mine of colour 3 either.
  Mine* red = MineFindById(0x1801);
  ASSERT_NE(red, nullptr);
  const std::uint16_t far = MineCoordinatePack(90.0f);
  g_tickRecordSender = kOther;
  EXPECT_TRUE(Read(Record([&](NetMessageBuffer* b) {
                     NetWriteU8(b, 1);
                     StartEntry(b, 0x1801, far, far);
                   }),
                   0));
  EXPECT_NEAR(red->Position().x, 60.0f, 0.05f);
  // Its trigger entry is taken from any machine.
  EXPECT_FALSE(Read(Record([&](NetMessageBuffer* b) {
                      NetWriteU8(b, 1);
                      Trigger(b, 0x1801, 500);
                    }),
                    0));
  g_tickRecordSender = 0;
  EXPECT_EQ(red->state, kMineFuse);
}

TEST_F(MineTest, CoordinatesAreHeldToTheWireRange) {
  struct Case {
    float c;
    std::uint16_t q;
  };
  const Case cases[] = {{-5.0f, 0},       {0.0f, 0},         {1280.0f, 32767},
                        {2560.0f, 65535}, {9999.0f, 65535},  {std::numeric_limits<float>::quiet_NaN(), 0}};
  for (const Case& c : cases) EXPECT_EQ(MineCoordinatePack(c.c), c.q) << c.c;
  EXPECT_FLOAT_EQ(MineCoordinateUnpack(65535), 2560.0f);
}

TEST_F(MineTest, TruncatedRecordsFailTheBufferAndApplyNothingHalfRead) {
  Mine* m = Armed({60, 0, 50});
  const std::uint16_t id = m->mineId;
  struct Case {
    const char* title;
    std::vector<std::uint8_t> bytes;
    int minesAfter;
  };
  const std::vector<std::uint8_t> full = Record([&](NetMessageBuffer* b) {
    NetWriteU8(b, 1);
    StartEntry(b, 0x2007, 100, 100);
  });
  const std::vector<std::uint8_t> trigger = Record([&](NetMessageBuffer* b) {
    NetWriteU8(b, 1);
    Trigger(b, id, 500);
  });
  const Case cases[] = {
      {"empty", {}, 1},
      {"a count past the end", {3}, 1},
      {"a start entry cut in its z", {full.begin(), full.end() - 1}, 1},
      {"a trigger entry cut in its fuse", {trigger.begin(), trigger.end() - 1}, 1},
      {"one entry of two", {2, full[1], full[2], full[3], full[4], full[5], full[6], full[7]}, 2},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(Read(c.bytes, 0)) << c.title;
    EXPECT_EQ(m->state, kMineArmed) << c.title;
    EXPECT_EQ(int(g_mines.active.Count() + g_mines.dormant.Count()), c.minesAfter) << c.title;
    if (Mine* extra = MineFindById(0x2007)) extra->RemoveFromPlay();
  }
  // An id without a running number names no mine anywhere.
  testsupport::ClearConsoleLines();
  Read(Record([&](NetMessageBuffer* b) {
         NetWriteU8(b, 1);
         StartEntry(b, 0x1000, 100, 100);
       }),
       0);
  EXPECT_TRUE(testsupport::ConsoleSaid("Mine from network couldn't start"));
}

}  // namespace
}  // namespace munitiontest
