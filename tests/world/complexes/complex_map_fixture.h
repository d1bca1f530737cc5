// What the tests of the complexes on a small generated map share: a map record to load
// into, the stand-in screen, the console captured and the world settings kept and given
// back; the message buffers of an offline game; vehicles of the roster put into play
// and taken out again; and the game and every object pool ended after each test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

#include "common/terrain.h"
#include "game/core/data/db_schema.h"
#include "game/net/colour_machines.h"
#include "game/net/net_session.h"
#include "game/net/transport/net_buffer.h"
#include "game/players/session/game_session.h"
#include "game/vehicles/core/vehicle_roster.h"
#include "game/world/game_object.h"
#include "game/world/map/map_load.h"
#include "game/world/objects/object_table.h"
#include "tests/support/fakes/lift_fakes.h"
#include "tests/support/fakes/world_fakes.h"
#include "tests/support/program/console_capture.h"
#include "tests/world/map_test_support.h"

namespace complextest {

class ComplexMapTest : public ::testing::Test {
 protected:
  // The empty map record, the screen, the console and the settings as they stand; the
  // test's SetUp sets its models and settings and then calls StartOfflineMessages.
  void SetUp() override {
    map_ = static_cast<MapData*>(std::calloc(1, sizeof(MapData)));
    maptest::InstallScreen();
    testsupport::CaptureConsole();
    saved_ = g_worldSettings;
  }
  // The message buffers, nothing sent yet, no network game and no machine of any colour.
  void StartOfflineMessages() {
    ASSERT_EQ(NetMessageBuffersInit(), kResultOk);
    g_netSendLog.clear();
    g_netGame = nullptr;
    for (std::uint32_t& m : g_colourMachineTable) m = 0;
  }
  // A test's TearDown: RemoveRosterVehicles, EndGameAndPools, its own globals cleared,
  // then ReleaseMap.
  //
  // The roster's vehicles out of play and deleted.
  static void RemoveRosterVehicles() {
    for (GameObject*& o : g_objectTable.slots)
      if (o && o->manager == &g_roster) {
        o->RemoveFromPlay();
        delete o;
        o = nullptr;
      }
    g_roster.count = 0;
  }
  // Every object pool freed and the game ended.
  void EndGameAndPools() {
    FreeAllObjects();
    ActiveObjectListReset();
    delete game_;
    game_ = nullptr;
    g_currentGame = nullptr;
    g_netGame = nullptr;
  }
  // The message buffers, the map, the console and the screen given back, the settings
  // restored.
  void ReleaseMap() {
    NetMessageBuffersFree();
    MapUnload(map_);
    std::free(map_);
    TerrainSetMap(nullptr);
    testsupport::StopCapturingConsole();
    maptest::RestoreScreen();
    g_worldSettings = saved_;
  }

  // The game of the loaded map (a map load ends the game before it): colour c plays for
  // team c % 2.
  void StartGame() {
    game_ = new GameSession;
    g_currentGame = game_;
    for (int c = 0; c < kMaxParticipants; ++c) {
      game_->participants[c].colour = std::uint8_t(c);
      game_->participants[c].team = std::uint8_t(c % 2);
    }
  }
  Participant& P(int colour) { return game_->participants[colour]; }

  // The vehicle, new, in play in the roster at the point (the roster's first slot is
  // the next free one when it is empty).
  template <class V>
  static V* EnterRoster(V* v, const Vec3& at) {
    if (g_roster.count == 0) g_roster.firstSlot = g_objectTable.nextSlot;
    v->SetPosition(at);
    v->poolIndex = std::uint8_t(g_roster.count);
    EXPECT_NE(g_roster.AddObject(v), nullptr);
    ObjectEnterPlay(v);
    g_vehicleRoster = &g_roster;
    return v;
  }
  // A vehicle of the kind for the colour in play in the roster at the point, showing
  // the model with the radius.
  testsupport::RecordingVehicle* RosterVehicle(int colour, std::uint32_t kind, ModelHandle model, float radius,
                                               const Vec3& at) {
    auto* v = new testsupport::RecordingVehicle(&P(colour), kind);
    v->record.parts[0].model = std::uint32_t(model);
    v->record.radius = radius;
    return EnterRoster(v, at);
  }

  MapData* map_ = nullptr;
  GameSession* game_ = nullptr;
  WorldSettings saved_;
  FakeModels models_;
};

}  // namespace complextest
