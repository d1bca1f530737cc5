// Trigger zones: the order of the zone list, the early skip in x, the sphere test at
// the box face, the flag masks and the count of callbacks that answered.
#include <gtest/gtest.h>

#include <vector>

#include "game/world/objects/trigger_zones.h"

namespace {

struct Call {
  int zone;
  void* context;
  std::uint8_t flags;
};
std::vector<Call> s_calls;
int s_answer = 1;

// Each zone's owner is its number; the callback notes the call and answers s_answer.
int Record(void* owner, void* context, std::uint8_t flags) {
  s_calls.push_back({int(reinterpret_cast<std::intptr_t>(owner)), context, flags});
  return s_answer;
}
// Answers nonzero only for even zones.
int EvenOnly(void* owner, void* context, std::uint8_t flags) {
  Record(owner, context, flags);
  return int(reinterpret_cast<std::intptr_t>(owner)) % 2 == 0;
}

void* Owner(int n) { return reinterpret_cast<void*>(std::intptr_t(n)); }

ModelBox Box(float minX, float maxX = -1) {
  return ModelBox{{minX, -1, -1}, {maxX < minX ? minX + 1 : maxX, 1, 1}};
}

std::vector<int> ZoneOrder() {
  std::vector<int> out;
  for (ListNode* n = g_triggerZones.zones.first(); n->next; n = n->next)
    out.push_back(int(reinterpret_cast<std::intptr_t>(n->Owner<TriggerZone>()->owner)));
  return out;
}

class TriggerZoneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TriggerZonesClear();
    s_calls.clear();
    s_answer = 1;
  }
  void TearDown() override { TriggerZonesClear(); }
};

TEST_F(TriggerZoneTest, ZonesLieInDescendingMinimumXNewestFirstAmongEquals) {
  TriggerZone* one = TriggerZoneAdd(Owner(1), Box(1), Record, 0, 0, 0);
  TriggerZoneAdd(Owner(10), Box(10), Record, 0, 0, 0);
  TriggerZoneAdd(Owner(5), Box(5), Record, 0, 0, 0);
  EXPECT_EQ(ZoneOrder(), (std::vector<int>{10, 5, 1}));
  TriggerZoneAdd(Owner(55), Box(5), Record, 0, 0, 0);
  EXPECT_EQ(ZoneOrder(), (std::vector<int>{10, 55, 5, 1}));
  EXPECT_EQ(one->counter, 0);
  TriggerZoneRemove(one);
  TriggerZoneRemove(nullptr);
  EXPECT_EQ(ZoneOrder(), (std::vector<int>{10, 55, 5}));
  TriggerZonesClear();
  EXPECT_TRUE(g_triggerZones.zones.empty());
  EXPECT_EQ(TriggerZonesTest({0, 0, 0}, 100, nullptr, 0xFF), 0) << "an empty list";
}

// Zones at minimum x 1, 10 and 5, each 100 wide: a sphere at x = 3, radius 1 reaches
// into all three boxes' x range only for the zone at 1; the two ahead are skipped.
TEST_F(TriggerZoneTest, TheTestSkipsTheZonesBeyondTheSphereInX) {
  TriggerZoneAdd(Owner(1), Box(1, 100), Record, 0, 0, 0);
  TriggerZoneAdd(Owner(10), Box(10, 100), Record, 0, 0, 0);
  TriggerZoneAdd(Owner(5), Box(5, 100), Record, 0, 0, 0);
  EXPECT_EQ(TriggerZonesTest({3, 0, 0}, 1, nullptr, 0x05), 1);
  ASSERT_EQ(s_calls.size(), 1u);
  EXPECT_EQ(s_calls[0].zone, 1);
  s_calls.clear();
  EXPECT_EQ(TriggerZonesTest({-10, 0, 0}, 1, nullptr, 0x05), 0) << "every zone skipped";
  EXPECT_EQ(TriggerZonesTest({50, 0, 0}, 1, nullptr, 0x05), 3);
}

TEST_F(TriggerZoneTest, ASphereTouchingAFaceTriggers) {
  TriggerZoneAdd(Owner(1), ModelBox{{2, 0, 0}, {4, 2, 2}}, Record, 0, 0, 0);
  struct Case {
    Vec3 centre;
    float radius;
    int calls;
  } cases[] = {
      {{0, 1, 1}, 2.0f, 1},      // squared distance 4 = r^2 at the face x = 2
      {{0, 1, 1}, 1.99f, 0},
      {{3, 1, 1}, 0.0f, 1},      // inside
      {{3, 1, 6}, 4.0f, 1},      // the far z face
      {{3, 1, 6.5f}, 4.0f, 0},
      {{6, 4, 1}, 2.8285f, 1},   // the edge at x 4, y 2: squared distance 8
      {{6, 4, 1}, 2.828f, 0},
  };
  for (const Case& c : cases) {
    s_calls.clear();
    EXPECT_EQ(TriggerZonesTest(c.centre, c.radius, nullptr, 0x05), c.calls)
        << c.centre.x << "," << c.centre.y << "," << c.centre.z << " r " << c.radius;
  }
}

// The mine's required 0x55, a zone taking any of 0x30 (moving or standing) on top of
// the every-test bits, and a zone refusing a copy's test (0x40 none of).
TEST_F(TriggerZoneTest, FlagMasksDecideAndTheCallbackGetsTheMatchedFlags) {
  struct Case {
    std::uint8_t required, anyOf, noneOf, flags;
    int calls;
    std::uint8_t handed;
  } cases[] = {
      {0x55, 0, 0, 0x55, 1, 0x55},     // a moving vehicle tested by its own machine
      {0x55, 0, 0, 0x65, 0, 0},        // standing inside
      {0x55, 0, 0, 0x15, 0, 0},        // a moving copy
      {0x05, 0x30, 0, 0x15, 1, 0x15},  // moving: required plus 0x10
      {0x05, 0x30, 0, 0x65, 1, 0x25},  // standing: required plus 0x20, not 0x40
      {0x05, 0x30, 0, 0x45, 0, 0},     // neither moving nor standing
      {0x05, 0, 0x40, 0x55, 0, 0},
      {0x05, 0, 0x40, 0x15, 1, 0x05},
      {0x24, 0, 0, 0x25, 1, 0x24},     // a station pad: a standing vehicle on any machine
  };
  int context = 0;
  for (const Case& c : cases) {
    TriggerZonesClear();
    s_calls.clear();
    TriggerZoneAdd(Owner(7), Box(0), Record, c.required, c.anyOf, c.noneOf);
    EXPECT_EQ(TriggerZonesTest({0.5f, 0, 0}, 1, &context, c.flags), c.calls) << std::hex << int(c.flags);
    if (c.calls) {
      ASSERT_EQ(s_calls.size(), 1u);
      EXPECT_EQ(s_calls[0].flags, c.handed) << std::hex << int(c.flags);
      EXPECT_EQ(s_calls[0].context, &context);
      EXPECT_EQ(s_calls[0].zone, 7);
    }
  }
}

TEST_F(TriggerZoneTest, TheAnswerCountsCallbacksThatSaidNonzero) {
  for (int i = 1; i <= 4; ++i) TriggerZoneAdd(Owner(i), Box(0, 10), EvenOnly, 0x05, 0, 0);
  EXPECT_EQ(TriggerZonesTest({5, 0, 0}, 1, nullptr, 0x05), 2);
  EXPECT_EQ(s_calls.size(), 4u) << "every touched zone is called";
}

TEST_F(TriggerZoneTest, CentredZoneSpansHalfTheSizeEachWay) {
  TriggerZone* z = TriggerZoneAddCentred(Owner(1), {10, 0, 20}, {4, 2, 6}, Record, 0x24, 0, 0);
  ASSERT_NE(z, nullptr);
  EXPECT_EQ(z->box.min.x, 8.0f);
  EXPECT_EQ(z->box.max.x, 12.0f);
  EXPECT_EQ(z->box.min.y, -1.0f);
  EXPECT_EQ(z->box.max.z, 23.0f);
  EXPECT_EQ(z->required, 0x24);
}

#ifndef NDEBUG
int RemovesItself(void* owner, void*, std::uint8_t) {
  TriggerZoneRemove(static_cast<TriggerZone*>(owner));
  return 1;
}

TEST_F(TriggerZoneTest, ACallbackThatRemovesAZoneIsCaught) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TriggerZone* z = TriggerZoneAdd(nullptr, Box(0), RemovesItself, 0, 0, 0);
  z->owner = z;
  EXPECT_DEATH(TriggerZonesTest({0.5f, 0, 0}, 1, nullptr, 0x05), "must not remove a zone");
}
#endif

}  // namespace
