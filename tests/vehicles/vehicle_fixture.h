// What the vehicle tests share: a game whose kills are recorded, four participants
// with bunkers (teams 0 and 1 alternating), players that control them, the roster
// listed as a game start lists it, and the replay pair that every vehicle class is
// tested with: a local vehicle and one of its kind of a same-team participant without
// controller, fed each tick the local vehicle's state record.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "game/core/data/db_schema.h"
#include "game/net/colour_machines.h"
#include "game/net/transport/net_buffer.h"
#include "game/net/net_session.h"
#include "game/net/object_records.h"
#include "game/net/player_roster.h"
#include "game/players/session/game_session.h"
#include "game/players/players.h"
#include "game/players/session/session.h"
#include "game/players/strategy.h"
#include "game/vehicles/vehicle_services.h"
#include "game/world/game_object.h"
#include "game/world/objects/object_table.h"
#include "tests/support/program/console_capture.h"
#include "tests/support/temp_folder.h"

namespace vehicletest {

// A game that records the kills it is told of.
class ScoringGame : public GameSession {
 public:
  void GameSessionScoreKill(int killer, int victim) override { kills.emplace_back(killer, victim); }
  std::vector<std::pair<int, int>> kills;
};

// A controller of a participant, human unless told otherwise.
class TestPlayer : public LocalPlayer {
 public:
  explicit TestPlayer(bool isHuman = true) : human(isHuman) {}
  int IsHuman() const override { return human ? 1 : 0; }
  bool human;
};

// Stands in for a participant's bunker, at the origin.
class Marker : public GameObject {
 public:
  ModelInstance* GetInstance() override { return nullptr; }
  Mat34* GetMatrix() override { return &matrix; }
  Mat34 matrix = kMat34Identity;
};

class VehicleTest : public testsupport::TempHomeTest {
 protected:
  void SetUp() override {
    TempHomeTest::SetUp();
    savedSettings_ = g_worldSettings;
    testsupport::CaptureConsole();
    ASSERT_EQ(NetMessageBuffersInit(), kResultOk);
    game_ = new ScoringGame;
    g_currentGame = game_;
    for (int c = 0; c < kMaxParticipants; ++c) {
      Participant& p = game_->participants[c];
      p.colour = std::uint8_t(c);
      p.team = std::uint8_t(c % 2);
      for (std::uint8_t& left : p.vehiclesLeft) left = 3;
      if (c < 4) p.bunker = &markers_[c];
    }
    for (RosterRecord& r : g_playerRoster) r.flags = 0xFFFFFFFF;
    g_netSendLog.clear();
    g_lastAttackerColour = kNoColour;
    g_netGame = nullptr;
    for (std::uint32_t& m : g_colourMachineTable) m = 0;
  }
  void TearDown() override {
    delete game_;  // frees the roster's vehicles
    g_currentGame = nullptr;
    g_netGame = nullptr;
    DeleteAllPlayers();
    for (std::uint32_t& m : g_colourMachineTable) m = 0;
    NetMessageBuffersFree();
    testsupport::StopCapturingConsole();
    g_worldSettings = savedSettings_;
    TempHomeTest::TearDown();
  }

 public:
  Participant& P(int colour) { return game_->participants[colour]; }
  // Gives the participant a controller at this machine.
  TestPlayer* Control(int colour, bool human = true) {
    auto* player = new TestPlayer(human);
    P(colour).player = player;
    player->participant = &P(colour);
    return player;
  }
  // The roster as a game start leaves it, empty, for vehicles a test adds.
  static void ListRoster() {
    g_roster.firstSlot = g_objectTable.nextSlot;
    ListNodeUnlink(&g_roster.listLink);
    g_managerList.AddTail(&g_roster.listLink);
    g_vehicleRoster = &g_roster;
  }
  // A vehicle added to the roster with the next pool index (idle until activated).
  template <typename V>
  V* Add(V* vehicle) {
    if (!g_roster.listLink.linked()) ListRoster();
    vehicle->poolIndex = std::uint8_t(g_roster.count);
    EXPECT_EQ(g_roster.AddObject(vehicle), vehicle);
    return vehicle;
  }

  ScoringGame* game_ = nullptr;
  Marker markers_[4];
  WorldSettings savedSettings_;
};

// One tick of a replay pair: what the local vehicle wrote and the remote one read.
struct ReplayStep {
  std::uint32_t written = 0;  // state bytes behind the record header
  std::uint32_t read = 0;
  bool failed = false;
};

// A local vehicle and its remote copy. Each Step runs the local tick, builds a tick
// message from the local WriteState, checks the record header (type 12, count 1, the
// local pool index) and hands the state bytes to the remote ReadState, then replays
// them with ApplyState as the roster does for a vehicle simulated elsewhere.
template <typename V>
class ReplayPair {
 public:
  ReplayPair(V* localVehicle, V* remoteVehicle) : local(localVehicle), remote(remoteVehicle) {}

  ReplayStep Step(int tick) {
    local->TickUpdate();
    NetBufferBegin(&g_GameBuffer, 14);
    TickRecordsBegin();
    local->WriteState(&g_GameBuffer);
    ReplayStep step;
    const std::uint32_t length = NetBufferLength(&g_GameBuffer);
    EXPECT_FALSE(NetBufferFailed(&g_GameBuffer));
    EXPECT_GE(length, 4u);
    if (length < 4) return step;
    const std::uint8_t* bytes = g_GameBuffer.begin;
    EXPECT_EQ(bytes[1], kObjectTypeVehicleRoster);
    EXPECT_EQ(bytes[2], 1);
    EXPECT_EQ(bytes[3], local->poolIndex);
    last.assign(bytes + 4, bytes + length);
    step.written = length - 4;
    step.read = Feed(last, tick);
    step.failed = failed;
    g_applyingRemoteState = 1;
    remote->ApplyState();
    g_applyingRemoteState = 0;
    return step;
  }

  // Hands state bytes to the remote reader; the bytes it read.
  std::uint32_t Feed(std::vector<std::uint8_t> state, int tick) {
    NetMessageBuffer in;
    NetBufferAttach(&in, state.data(), std::uint32_t(state.size()));
    remote->ReadState(&in, tick);
    failed = NetBufferFailed(&in);
    return std::uint32_t(in.cursor - in.begin);
  }

  V* local;
  V* remote;
  std::vector<std::uint8_t> last;  // the state bytes of the last step
  bool failed = false;
};

// What a vehicle shows after the tick on which its fuel ran out: both marks, its fuel
// ran out and it was lost by its own doing (the chase camera then stops at once).
inline void ExpectRanDryByItsOwnDoing(const Vehicle& v) {
  EXPECT_LT(v.fuel, 0.0f);
  EXPECT_EQ(v.outOfFuel, 1);
  EXPECT_EQ(v.selfDestroyed, 1);
  EXPECT_LE(v.hitPoints, 0);
  EXPECT_GE(v.deathTime, 0);
}

}  // namespace vehicletest
