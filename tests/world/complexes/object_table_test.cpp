// The object table, handles and managers: handle generations, stale and zero handles,
// the draw chain of the objects in play, the successor-first passes, the per-type
// queries, map-screen visibility, the nearest object, tick records and the end of a
// game.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/net/colour_machines.h"
#include "game/net/transport/net_buffer.h"
#include "game/world/game_object.h"
#include "game/world/objects/object_table.h"
#include "tests/support/program/console_capture.h"
#include "tests/support/fakes/object_fakes.h"
#include "tests/support/fakes/world_fakes.h"

namespace {

using testsupport::BuildTestPool;
using testsupport::PoolObject;
using testsupport::Spawn;
using testsupport::TestManager;
using testsupport::TestObject;

// The fixture for the tests that touch the global table and lists. Its pool world is constructed
// before SetUp runs, so console capture starts after it.
class ObjectTableTest : public ::testing::Test {
 protected:
  void SetUp() override { testsupport::CaptureConsole(); }
  void TearDown() override {
    // End runs while the console is still captured, so whatever it reports goes to the capture and
    // not into the test output.
    testsupport::PoolWorld::End();
    testsupport::StopCapturingConsole();
  }
  testsupport::PoolWorld world_;
};

// The instances of the draw chain, up to the first that is not one of the objects'.
std::vector<ModelInstance*> ChainOf(ModelInstance* head, int limit = 16) {
  std::vector<ModelInstance*> out;
  // The limit ends the walk after 16 instances, so a chain linked into a ring by mistake gives a
  // failed comparison instead of an endless loop.
  for (ModelInstance* i = head; i && limit-- > 0; i = i->next) out.push_back(i);
  return out;
}

// A handle holds the slot in its low 11 bits and the generation in the 21 bits above, so one step
// adds 0x800. Generation 0 is skipped on overflow: 0xFFFFF804 + 0x800 leaves 4 in 32 bits, which
// becomes 0x804. The last case crosses into the top bit, which is an ordinary generation bit.
TEST(ObjectHandleAdvance, NextGenerationKeepsTheSlotAndWrapsToOne) {
  struct Case {
    ObjectHandle before, after;
  } cases[] = {
      {0x804, 0x1004},            // the 5th object after leaving play once
      {0x1004, 0x1804},
      {0xFFFFF804, 0x804},        // generation 2^21 - 1 is followed by 1
      {0xFFFFFFFF, 0xFFF},        // also for the last slot bits
      {0xFFFFF800 | 0x4AF, 0x800 | 0x4AF},
      {0xFFFFF000 | 0x4AF, 0xFFFFF800 | 0x4AF},  // the generation below the last
      {0x7FFFF800 | 0x123, 0x80000000 | 0x123},
  };
  for (const Case& c : cases) EXPECT_EQ(ObjectHandleAdvance(c.before), c.after) << std::hex << c.before;
}

// The first pool of four takes slots 0 to 3, so the second pool starts at slot 4. Generation 1
// there gives 0x800 | 4 = 0x804, and leaving play once gives 0x1004.
TEST_F(ObjectTableTest, TheFifthObjectGets0x804AndMovesOnAtEachLeave) {
  TestManager first(3), second(4);
  ASSERT_EQ(BuildTestPool(&first, 4), kResultOk);
  ASSERT_EQ(BuildTestPool(&second, 2), kResultOk);
  EXPECT_EQ(second.firstSlot, 4u);
  TestObject* fifth = PoolObject(&second, 0);
  EXPECT_EQ(fifth->handle, 0x804u);
  EXPECT_EQ(fifth->poolIndex, 0);
  EXPECT_EQ(PoolObject(&second, 1)->poolIndex, 1);
  Spawn(&second);
  fifth->RemoveFromPlay();
  EXPECT_EQ(fifth->handle, 0x1004u);
  // A handle at the last generation comes back to generation 1.
  Spawn(&second);
  // The handle is written by hand, as reaching the last generation by play alone would take about
  // two million departures.
  fifth->handle = 0xFFFFF804;
  fifth->RemoveFromPlay();
  EXPECT_EQ(fifth->handle, 0x804u);
  EXPECT_EQ(ObjectByHandle(0x804), fifth);
}

// A handle resolves only if its slot holds an object whose present handle is exactly the same.
// Here a's handle goes from 0x800 to 0x1000 when it leaves play, and it keeps 0x1000 when it is
// spawned again, so one taken while idle is good for the next life.
TEST_F(ObjectTableTest, StaleZeroAndOutOfTableHandlesNeverResolve) {
  TestManager m(3);
  ASSERT_EQ(BuildTestPool(&m, 2), kResultOk);
  TestObject* a = PoolObject(&m, 0);  // slot 0: handle 0x800
  ASSERT_EQ(Spawn(&m), a);
  const ObjectHandle old = a->handle;
  a->RemoveFromPlay();
  const ObjectHandle next = a->handle;  // the idle object's handle: its next life's
  // The pool holds two objects and a has just gone to the end of the idle list, so the other
  // object comes first and a second Spawn is needed to get a back.
  ASSERT_EQ(Spawn(&m), PoolObject(&m, 1)) << "the object idle longest is reused first";
  ASSERT_EQ(Spawn(&m), a);
  struct Case {
    ObjectHandle handle;
    GameObject* expected;
  } cases[] = {
      {0, nullptr},                 // null, though slot 0 is occupied
      {old, nullptr},               // taken before the object left play
      {next, a},
      {0x800 | 1200, nullptr},      // slot 1200
      {0x800 | 0x7FF, nullptr},     // slot 2047
      {0x800 | 2, nullptr},         // an empty slot
      {next + 0x800, nullptr},      // a later generation
  };
  for (const Case& c : cases) EXPECT_EQ(ObjectByHandle(c.handle), c.expected) << std::hex << c.handle;

  // The array starts with values other than a's position, so an unwanted write through the stale
  // handle would show. The good handle then overwrites all three: 1 + 2 + 3 = 6.
  float position[3] = {7, 8, 9};
  a->SetPosition({1, 2, 3});
  EXPECT_EQ(NotifyObject(old, 5), 0);
  EXPECT_EQ(ObjectHandlePosition(position, old), 0);
  EXPECT_EQ(position[0], 7.0f) << "a stale handle writes nothing";
  EXPECT_TRUE(a->notified.empty());
  EXPECT_EQ(NotifyObject(next, 5), 1);
  EXPECT_EQ(ObjectHandlePosition(position, next), 1);
  EXPECT_EQ(a->notified, std::vector<int>{5});
  EXPECT_EQ(position[0] + position[1] + position[2], 6.0f);
}

// Removing the only, the first, the middle or the last of the objects in play keeps
// the draw chain in list order, and the next ObjectDrawChain puts the complexes'
// chain behind the last instance left.
TEST_F(ObjectTableTest, DrawChainFollowsTheObjectsInPlayThroughRemovals) {
  // Each pair is the number of objects spawned and the index of the one removed: the only one,
  // then the first, middle and last of three.
  struct Case {
    int objects, removed;
  } cases[] = {{1, 0}, {3, 0}, {3, 1}, {3, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE("remove " + std::to_string(c.removed) + " of " + std::to_string(c.objects));
    testsupport::PoolWorld::End();
    TestManager m(7);
    ASSERT_EQ(BuildTestPool(&m, 4), kResultOk);
    std::vector<TestObject*> in;
    for (int i = 0; i < c.objects; ++i) in.push_back(Spawn(&m));
    // Two linked instances stand in for the complexes' chain. With two of them the test also sees
    // that the link between them survives the joining.
    ModelInstanceOf<1> complexA{}, complexB{};
    complexA.next = complexB.instance();
    ModelInstance* complexes = complexA.instance();
    // Joining before the removal matters: the last object's instance now points at complexA. When
    // that object is the one removed, the next call has to hang the complexes behind the new last
    // instance.
    ASSERT_EQ(ChainOf(ObjectDrawChain(complexes)).size(), std::size_t(c.objects + 2));

    in[std::size_t(c.removed)]->RemoveFromPlay();
    in.erase(in.begin() + c.removed);
    std::vector<ModelInstance*> expected;
    for (TestObject* o : in) expected.push_back(o->GetInstance());
    expected.push_back(complexA.instance());
    expected.push_back(complexB.instance());
    EXPECT_EQ(ChainOf(ObjectDrawChain(complexes)), expected);
    EXPECT_EQ(g_activeObjectList.Count(), in.size());
    if (in.empty()) {
      EXPECT_EQ(g_drawChain.head, nullptr);
      // The tail is the address of the link to be filled next. In an empty chain that is the head
      // itself, so appending needs no special case; a tail left pointing into a removed instance
      // would lose the next object.
      EXPECT_EQ(g_drawChain.tail, &g_drawChain.head);
      EXPECT_EQ(ObjectDrawChain(complexes), complexes);
    }
    // An object entering play afterwards joins the end of the chain.
    TestObject* late = Spawn(&m);
    // The expected list ends with the two complexes, so the newcomer belongs just before them:
    // behind the last object, not behind the whole chain.
    expected.insert(expected.end() - 2, late->GetInstance());
    EXPECT_EQ(ChainOf(ObjectDrawChain(complexes)), expected);
  }
}

// Being in the list in play (and so drawn) is separate from being on a manager's list.
// ActiveObjectListRemove undoes only the first: the object keeps its handle, stays awake and
// remains on its manager's active list.
TEST_F(ObjectTableTest, ActiveObjectListRemoveLeavesManagerListAndHandle) {
  TestManager m(22);
  ASSERT_EQ(BuildTestPool(&m, 2), kResultOk);
  TestObject* a = Spawn(&m);
  TestObject* b = Spawn(&m);
  const ObjectHandle h = a->handle;
  ActiveObjectListRemove(a, a->GetInstance());
  EXPECT_EQ(ChainOf(ObjectDrawChain(nullptr)), std::vector<ModelInstance*>{b->GetInstance()});
  EXPECT_EQ(a->handle, h);
  EXPECT_EQ(a->awake, 1);
  EXPECT_EQ(m.active.Count(), 2u) << "still ticked";
  ActiveObjectListRemove(a, a->GetInstance());  // no longer in play: nothing
  ActiveObjectListAdd(b, b->GetInstance());      // already in play: nothing
  EXPECT_EQ(g_activeObjectList.Count(), 1u);
  // Adding a again puts it at the end, so the chain order is now b, a and no longer the spawn
  // order.
  ActiveObjectListAdd(a, a->GetInstance());
  EXPECT_EQ(ChainOf(ObjectDrawChain(nullptr)), (std::vector<ModelInstance*>{b->GetInstance(), a->GetInstance()}));
}

// First and Next present the active and dormant lists as one sequence, and a null argument or the
// end of the dormant list gives null. ObjectSleep moves a behind b in that sequence although it
// was spawned first.
TEST_F(ObjectTableTest, ManagerIterationRunsActiveThenDormant) {
  TestManager m(10);
  ASSERT_EQ(BuildTestPool(&m, 4), kResultOk);
  EXPECT_EQ(m.ManagerFirstObject(), nullptr) << "idle objects are not iterated";
  TestObject* a = Spawn(&m);
  TestObject* b = Spawn(&m);
  EXPECT_EQ(m.ManagerNextObject(b), nullptr) << "last active, no dormant";
  ObjectSleep(a);
  EXPECT_EQ(a->awake, 0);
  EXPECT_EQ(m.ManagerFirstObject(), b);
  EXPECT_EQ(m.ManagerNextObject(b), a) << "after the last active the first dormant";
  EXPECT_EQ(m.ManagerNextObject(a), nullptr);
  EXPECT_EQ(m.ManagerNextObject(nullptr), nullptr);
  ObjectSleep(b);
  EXPECT_EQ(m.ManagerFirstObject(), a) << "only dormant objects: the first dormant";
  EXPECT_EQ(ChainOf(ObjectDrawChain(nullptr)).size(), 2u) << "dormant objects are drawn";
}

// Each object may leave play, go dormant or move to the end of its list in its own
// update; the pass goes on with the successor it fetched first.
TEST_F(ObjectTableTest, TickAndFramePassesSurviveAnObjectChangingItsOwnList) {
  TestManager first(9), second(8);
  ASSERT_EQ(BuildTestPool(&first, 4), kResultOk);
  ASSERT_EQ(BuildTestPool(&second, 1), kResultOk);
  std::vector<TestObject*> o;
  for (int i = 0; i < 4; ++i) o.push_back(Spawn(&first));
  TestObject* other = Spawn(&second);
  std::vector<TestObject*> order;
  for (TestObject* x : o) x->onTick = [&order](TestObject& self) { order.push_back(&self); };
  o[0]->onTick = [&order](TestObject& self) {
    order.push_back(&self);
    self.RemoveFromPlay();
  };
  o[1]->onTick = [&order](TestObject& self) {
    order.push_back(&self);
    ObjectSleep(&self);
  };
  o[2]->onTick = [&order](TestObject& self) {
    order.push_back(&self);
    // Only the first update moves the object; in its second run within the same pass it stays
    // where it is.
    if (self.ticks == 1) ObjectWake(&self);  // to the end of the active list
  };
  other->onTick = [&order](TestObject& self) { order.push_back(&self); };
  TickAllObjects();
  // The manager of type 9 was built before that of type 8 and is ticked first, so managers run in
  // build order and not by type number.
  EXPECT_EQ(order, (std::vector<TestObject*>{o[0], o[1], o[2], o[3], o[2], other}));
  EXPECT_EQ(o[0]->awake, 0);
  EXPECT_EQ(first.idle.Count(), 1u);
  EXPECT_EQ(first.dormant.Count(), 1u);
  order.clear();
  TickAllObjects();
  // The second pass has only o[3] and o[2] left of the first pool, as neither idle nor dormant
  // objects are ticked.
  EXPECT_EQ(order, (std::vector<TestObject*>{o[3], o[2], other}));
  FrameAllObjects();
  EXPECT_EQ(o[3]->frames, 1);
  EXPECT_EQ(o[1]->frames, 0) << "dormant objects are not framed";
  EXPECT_EQ(other->frames, 1);
}

// Queries go by the manager's type, not the object's: 12 finds a vehicle whose own type is 16, and
// the next one is found although its type is 17. Type 21 has a manager object but no built pool,
// so it gives null like a number out of range.
TEST_F(ObjectTableTest, PerTypeQueriesNeedATypeInRangeWithAManager) {
  TestManager roster(kObjectTypeVehicleRoster), flags(20), unbuilt(21);
  ASSERT_EQ(BuildTestPool(&roster, 2, 16), kResultOk);  // tanks in the roster
  ASSERT_EQ(BuildTestPool(&flags, 1), kResultOk);
  // The type table is filled after both pools are built, as the queries below depend on the
  // managers it finds.
  ObjectTypeTableBuild();
  TestObject* tank = Spawn(&roster);
  TestObject* jeep = Spawn(&roster);
  jeep->type = 17;
  for (int type : {-1, 0, 1, 21, 23, 24, 1000}) EXPECT_EQ(ObjectFirstOfType(type), nullptr) << type;
  EXPECT_EQ(ObjectFirstOfType(20), nullptr) << "built, nothing in play";
  EXPECT_EQ(ObjectFirstOfType(12), tank);
  EXPECT_EQ(ObjectNextOfType(tank), jeep);
  EXPECT_EQ(ObjectNextOfType(jeep), nullptr);
  EXPECT_EQ(ObjectNextOfType(nullptr), nullptr);
  EXPECT_EQ(FirstObjectManager(), &roster);
}

// A team number with 100 added also shows the team its own objects; without it only sight or cover
// counts. Sight is measured on the ground plane and includes the radius of 1536 itself: a scout at
// x = 2536 sees the flag at x = 1000, one at 2536.25 does not.
TEST_F(ObjectTableTest, VisibleToTeamByOwnTeamAndVehicleSight) {
  TestManager roster(kObjectTypeVehicleRoster), flags(20);
  ASSERT_EQ(BuildTestPool(&roster, 2, 16), kResultOk);
  ASSERT_EQ(BuildTestPool(&flags, 1), kResultOk);
  ObjectManager* saved = g_vehicleRoster;
  // Sight is looked up through this global, so the test's roster takes its place until the end.
  // The checks in between are EXPECTs, which do not return early, so the restore is always
  // reached.
  g_vehicleRoster = &roster;
  TestObject* flag = Spawn(&flags);
  flag->record.team = 3;
  flag->SetPosition({1000, 0, 1000});
  TestObject* scout = Spawn(&roster);
  scout->record.team = 4;
  struct Case {
    int team;
    Vec3 scoutAt;
    int shown;
  } cases[] = {
      {103, {-9000, 0, -9000}, 2},        // team 3's own flag, always
      {3, {-9000, 0, -9000}, 0},          // without the 100 the cover rules decide
      {104, {-9000, 0, -9000}, 0},        // team 4, no cover
      {104, {1000 + 1536, 500, 1000}, 2}, // a team-4 vehicle exactly at the sight radius; height ignored
      {4, {1000, 9000, 1000 + 1536}, 2},
      {4, {1000 + 1536.25f, 0, 1000}, 0},  // just beyond it
      {5, {1000, 0, 1000}, 0},             // another team's vehicle
  };
  for (const Case& c : cases) {
    scout->SetPosition(c.scoutAt);
    EXPECT_EQ(ObjectVisibleToTeam(flag, c.team), c.shown) << "team " << c.team;
  }
  ObjectSleep(scout);
  scout->SetPosition({1000, 0, 1000});
  EXPECT_EQ(ObjectVisibleToTeam(flag, 4), 2) << "dormant vehicles give sight too";
  g_vehicleRoster = saved;
}

// The comparison is strictly less, against both the maximum and the best so far. That is why a
// maximum of 10 finds nothing at distance 10, and why the first of two equally near objects is
// kept.
TEST_F(ObjectTableTest, NearestObjectCountsOnlyDistancesBelowTheMaximum) {
  TestManager m(2);
  ASSERT_EQ(BuildTestPool(&m, 4), kResultOk);
  TestObject* a = Spawn(&m);
  TestObject* b = Spawn(&m);
  TestObject* c = Spawn(&m);
  a->SetPosition({10, 0, 0});
  b->SetPosition({0, 0, 10});   // as near as a: the first found wins
  c->SetPosition({0, 20, 0});   // height counts
  const float origin[3] = {0, 0, 0};
  EXPECT_EQ(ManagerNearestObject(&m, origin, 128.0f), a);
  EXPECT_EQ(ManagerNearestObject(&m, origin, 10.0f), nullptr) << "exactly at the maximum";
  // Asleep, a comes last in the manager's iteration (b, c, a), so the tie at distance 10 now goes
  // to b.
  ObjectSleep(a);
  EXPECT_EQ(ManagerNearestObject(&m, origin, 10.5f), b);
  EXPECT_EQ(ManagerNearestObject(&m, origin, 128.0f), b) << "active objects come before dormant ones";
  // From here c is 1 away while a and b are about 21.5 away, all below 25. A later but nearer
  // object must therefore replace the one found first.
  const float high[3] = {0, 19, 0};
  EXPECT_EQ(ManagerNearestObject(&m, high, 25.0f), c);
}

// An object whose state is a u8 and a u16; it records what it read and the tick.
class RecordedObject : public TestObject {
 public:
  RecordedObject() : TestObject(11) {}
  void ReadState(NetMessageBuffer* buffer, int tick) override {
    const int a = NetReadU8(buffer);
    const int b = NetReadU16(buffer);
    // A read past the end marks the buffer as failed, and the check keeps a half-read state out of
    // the list.
    if (!NetBufferFailed(buffer)) reads.push_back({a, b, tick});
  }
  struct Read {
    int a, b, tick;
    bool operator==(const Read&) const = default;
  };
  std::vector<Read> reads;
};

// The data is a count, then for each record a pool index and the object's own state, here three
// bytes with the u16 low byte first. In "two records" the bytes 2, 9, 1, 0 give object 2 the
// values 9 and 1, and the total is 1 + 4 + 4 = 9 bytes. Records read before a bad index stay
// applied.
TEST_F(ObjectTableTest, TickRecordsNameObjectsByPoolIndexAndStopAtABadOne) {
  TestManager before(3), m(11);
  // With the pool starting at slot 2, pool index and table slot differ, so mixing them up would
  // reach the wrong object.
  ASSERT_EQ(BuildTestPool(&before, 2), kResultOk);  // m's pool starts at slot 2
  ASSERT_EQ(ObjectPoolBuild(&m, 3, [](int, void*) -> GameObject* { return new RecordedObject; }, nullptr), kResultOk);
  struct Case {
    std::string name;
    std::vector<std::uint8_t> bytes;
    std::size_t consumed;
    bool failed;
    std::vector<RecordedObject::Read> expected[3];
  } cases[] = {
      {"n = 0 consumes one byte", {0, 0xEE}, 1, false, {}},
      {"two records", {2, 2, 9, 1, 0, 0, 5, 2, 0, 0xEE}, 9, false, {{{5, 2, 77}}, {}, {{9, 1, 77}}}},
      {"a pool index of the count stops", {3, 1, 4, 0, 0, 3, 6, 0, 0, 0, 8, 0, 0}, 6, true, {{}, {{4, 0, 77}}, {}}},
      {"an index past the pool", {1, 200, 1, 1, 1}, 2, true, {}},
      {"a record cut short", {2, 0, 1, 0, 0, 2}, 6, true, {{{1, 0, 77}}, {}, {}}},
      {"no count", {}, 0, true, {}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int i = 0; i < 3; ++i) static_cast<RecordedObject*>(PoolObject(&m, i))->reads.clear();
    NetMessageBuffer buffer;
    NetBufferAttach(&buffer, c.bytes.data(), std::uint32_t(c.bytes.size()));
    m.ReadRecords(&buffer, 77);
    EXPECT_EQ(NetBufferFailed(&buffer), c.failed);
    if (!c.failed) EXPECT_EQ(std::size_t(buffer.cursor - buffer.begin), c.consumed);
    else EXPECT_LE(std::size_t(buffer.cursor - buffer.begin), c.consumed);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(static_cast<RecordedObject*>(PoolObject(&m, i))->reads, c.expected[i]) << i;
  }
}

// The table has 1200 slots, and 1000 + 300 does not fit. The build is refused as a whole: the 200
// free slots stay empty and neither the count nor the manager list changes.
TEST_F(ObjectTableTest, APoolPastTheTableIsNotBuilt) {
  TestManager big(7), after(8);
  ASSERT_EQ(BuildTestPool(&big, 1000), kResultOk);
  const Result r = BuildTestPool(&after, 300);
  EXPECT_EQ(r, kResultOutOfMemory);
  EXPECT_EQ(testsupport::CountConsoleLines("ERROR: "), 1) << testsupport::ConsoleText();
  EXPECT_TRUE(testsupport::ConsoleSaid("type 8")) << testsupport::ConsoleText();
  EXPECT_EQ(after.count, 0);
  EXPECT_TRUE(after.idle.empty());
  EXPECT_FALSE(after.listLink.linked()) << "the manager stays out of the manager list";
  for (std::uint32_t slot = 1000; slot < 1200; ++slot) EXPECT_EQ(g_objectTable.slots[slot], nullptr);
  EXPECT_EQ(big.count, 1000);
  EXPECT_EQ(g_managerList.Count(), 1u);
}

// The maker fails on the fourth of five objects. The three already made have to leave their slots
// again, and the manager is not listed. Unlike a full table, this prints no error.
TEST_F(ObjectTableTest, AnObjectThatCannotBeMadeEmptiesThePool) {
  TestManager m(6);
  struct Maker {
    static GameObject* Make(int i, void*) { return i == 3 ? nullptr : new TestObject(6); }
  };
  EXPECT_EQ(ObjectPoolBuild(&m, 5, &Maker::Make, nullptr), kResultOutOfMemory);
  EXPECT_EQ(m.count, 0);
  EXPECT_FALSE(m.listLink.linked());
  EXPECT_FALSE(testsupport::ConsoleSaid("ERROR"));
  for (int slot = 0; slot < 3; ++slot) EXPECT_EQ(g_objectTable.slots[slot], nullptr);
}

// An object that notes its type when it is deleted.
std::vector<std::uint32_t> s_deleted;
class NotedObject : public TestObject {
 public:
  using TestObject::TestObject;
  ~NotedObject() override { s_deleted.push_back(type); }
};

TEST_F(ObjectTableTest, FreeAllObjectsClearsInReverseBuildOrderAndReportsLeftovers) {
  TestManager unbuilt(5);
  FreeAllObjects();  // managers that were never built: harmless
  EXPECT_TRUE(testsupport::ConsoleLines().empty());
  TestManager a(1), b(2);
  const ObjectMaker make = [](int, void* m) -> GameObject* {
    // The maker gets its manager through the untyped argument, so each object carries its pool's
    // type and the deletion order can be read from the types.
    return new NotedObject(static_cast<ObjectManager*>(m)->type);
  };
  ASSERT_EQ(ObjectPoolBuild(&a, 2, make, &a), kResultOk);
  ASSERT_EQ(ObjectPoolBuild(&b, 2, make, &b), kResultOk);
  Spawn(&a);
  Spawn(&b);
  TestObject stray(9);  // in a slot, but of no pool
  // The stray is a local variable, so the clean-up may only report it and empty its slot, not
  // delete it. It is a plain TestObject and adds nothing to the noted types.
  g_objectTable.slots[7] = &stray;
  s_deleted.clear();
  FreeAllObjects();
  EXPECT_EQ(s_deleted, (std::vector<std::uint32_t>{2, 2, 1, 1})) << "the last pool built goes first";
  EXPECT_TRUE(g_managerList.empty());
  EXPECT_EQ(a.count + b.count, 0);
  EXPECT_EQ(g_objectTable.nextSlot, 0u);
  EXPECT_EQ(g_objectTable.slots[7], nullptr);
  EXPECT_TRUE(testsupport::ConsoleSaid("7 obj was not freed. Type 9")) << testsupport::ConsoleText();
  EXPECT_TRUE(g_activeObjectList.empty()) << "deleted objects leave the list in play";
  // The reset answers 1 when nothing was left in play and 0 when it had to drop objects.
  EXPECT_EQ(ActiveObjectListReset(), 1);
}

// Slots are a: 0, b: 1 and 2, then a's late object: 3. A pool's slots need not be contiguous, so
// clearing a run of slots from firstSlot would take one of b's objects and miss the late one.
TEST_F(ObjectTableTest, AnObjectAddedAfterLaterPoolsIsClearedWithItsOwnPool) {
  TestManager a(1), b(2);
  const ObjectMaker make = [](int, void* m) -> GameObject* {
    return new NotedObject(static_cast<ObjectManager*>(m)->type);
  };
  ASSERT_EQ(ObjectPoolBuild(&a, 1, make, &a), kResultOk);
  ASSERT_EQ(ObjectPoolBuild(&b, 2, make, &b), kResultOk);
  // One more of a's, in the slot after b's pool, into play.
  GameObject* late = a.AddObject(new NotedObject(1));
  ASSERT_NE(late, nullptr);
  const std::uint32_t slot = late->handle & kObjectHandleSlotMask;
  EXPECT_EQ(slot, 3u);
  ObjectEnterPlay(late);
  s_deleted.clear();
  FreeAllObjects();
  EXPECT_EQ(s_deleted, (std::vector<std::uint32_t>{2, 2, 1, 1}));
  EXPECT_EQ(g_objectTable.slots[slot], nullptr);
  EXPECT_FALSE(testsupport::ConsoleSaid("obj was not freed")) << testsupport::ConsoleText();
  EXPECT_EQ(ActiveObjectListReset(), 1);
}

TEST_F(ObjectTableTest, ActiveObjectListResetReportsObjectsStillInPlay) {
  TestObject x(3), y(3);
  ActiveObjectListAdd(&x, x.GetInstance());
  ActiveObjectListAdd(&y, y.GetInstance());
  EXPECT_EQ(ActiveObjectListReset(), 0);
  EXPECT_TRUE(testsupport::ConsoleSaid("ERR: 2 items are still in object list")) << testsupport::ConsoleText();
  // Both objects outlive the reset, so it has to unlink each of them as well as empty the list
  // head; otherwise they would still count as in play.
  EXPECT_FALSE(x.activeLink.linked()) << "left-over objects keep no links into the list";
  EXPECT_EQ(ObjectDrawChain(nullptr), nullptr);
  EXPECT_EQ(ActiveObjectListReset(), 1);
}

TEST_F(ObjectTableTest, BaseOperations) {
  FakeModels models;
  // The box reaches down to y = -2.5, and BottomOffset gives that depth below the origin as a
  // positive 2.5.
  models.Set(ModelHandle(3), ModelBox{{-1, -2.5f, -1}, {1, 2, 1}});
  TestObject o(4);
  EXPECT_EQ(o.BottomOffset(), 0.0f) << "no model";
  o.record.parts[0].model = 3;
  EXPECT_EQ(o.BottomOffset(), 2.5f);
  EXPECT_EQ(o.IsLocal(), 1);
  EXPECT_EQ(o.TakeDamage(10, 0, nullptr), 0);
  g_colourMachineTable[5] = 0x1234;
  g_colourMachineTable[16] = 0x99;
  o.record.colour = 5;
  EXPECT_EQ(o.OwnerMachine(), 0x1234u);
  o.record.colour = 200;  // not a colour: the host's entry
  EXPECT_EQ(o.OwnerMachine(), 0x99u);
  // The machine table is global, so the entries are set back to zero for the tests that follow.
  for (auto& e : g_colourMachineTable) e = 0;
  // Compares addresses, not values: the matrix is the part's own storage, nine rotation floats
  // followed by the position, so writing through it moves the object.
  EXPECT_EQ(&(*o.GetMatrix())[9], &o.record.parts[0].pos[0]);
}

}  // namespace
