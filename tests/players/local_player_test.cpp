// The local player with recording stand-ins for the screen module's views and a real
// game session: construction into a slot, joining (answered, refused, pending), the
// bunker, the launch through the lift, driving behind the chase camera, back to the
// bunker, the result; the vehicle choice's tick on an injected real clock, the fire
// buttons and the choice of a kind.
#include "game/players/local/local_player.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/app/app.h"
#include "game/core/console/console_commands.h"
#include "game/core/input/control_bindings.h"
#include "game/core/input/joystick.h"
#include "game/players/cameras/chase_camera.h"
#include "game/players/cameras/stage_camera.h"
#include "game/players/local/split_screen.h"
#include "game/vehicles/core/vehicle_roster.h"
#include "game/world/game_object.h"
#include "game/world/objects/object_table.h"
#include "tests/players/camera_fixture.h"
#include "tests/players/players_fixture.h"
#include "tests/vehicles/test_vehicle.h"

namespace playertest {
namespace {

using cameratest::FakeScreen;
using cameratest::FakeView;

// Sounds the player plays, by the settings' names.
std::vector<std::string> g_sounds;
char g_soundTokens[3];
void RecordSound(Sound* s) {
  const char* names[] = {"select", "alert", "click"};
  for (int i = 0; i < 3; ++i)
    if (s == reinterpret_cast<Sound*>(&g_soundTokens[i])) g_sounds.push_back(names[i]);
}

// The "jbind" lines the bunker runs.
std::vector<std::string> g_jbinds;
Result RecordJbind(const char*, const char* args, std::uintptr_t, ConsoleCommand*) {
  g_jbinds.push_back(args);
  return kResultOk;
}

// A game whose joins are answered only when the test says so.
class PendingGame : public GameSession {
 public:
  int GameSessionJoinPlayer(Player* player, int team, int entry) override {
    ++asked;
    return answer ? GameSession::GameSessionJoinPlayer(player, team, entry) : player->state;
  }
  int asked = 0;
  bool answer = false;
};

class LocalPlayerTest : public PlayersTest {
 protected:
  void SetUp() override {
    PlayersTest::SetUp();
    savedApi_ = g_screenApi;
    FakeScreen::Bind();
    g_screenHost.screenWidth = 640;
    g_screenHost.screenHeight = 480;
    g_worldSettings.sfx.select_vehicle = reinterpret_cast<Sound*>(&g_soundTokens[0]);
    g_worldSettings.sfx.alert = reinterpret_cast<Sound*>(&g_soundTokens[1]);
    g_worldSettings.sfx.click_ammo = reinterpret_cast<Sound*>(&g_soundTokens[2]);
    g_playPlayerSound = RecordSound;
    g_sounds.clear();
    g_jbinds.clear();
    ASSERT_EQ(RegisterCommand("jbind", RecordJbind, 0, &tag_), kResultOk);
    g_viewLayout = 0;
    g_viewSize = 100;
    std::memset(g_lobbyPlayerName, 0, sizeof g_lobbyPlayerName);
  }
  void TearDown() override {
    PlayersTest::TearDown();
    UnregisterCommands(&tag_);
    for (Joystick*& j : joysticks_) delete j;
    g_joystickCount = 0;
    for (Joystick*& j : g_joysticks) j = nullptr;
    g_playPlayerSound = savedSound_;
    g_screenApi = savedApi_;
    FakeScreen::views.clear();
    g_viewLayout = 0;
    g_viewSize = 100;
  }
  // A joystick record without a device in each of the four slots.
  void Joysticks() {
    for (int i = 0; i < kJoystickSlots; ++i) g_joysticks[i] = joysticks_[i] = new Joystick();
    g_joystickCount = kJoystickSlots;
  }
  // A player of slot 0 in the bunker of a started game.
  LocalPlayer* InBunker(int kind = 0) {
    Start(kind);
    LocalPlayer* p = LocalPlayerCreate(0, 25, 16);
    p->JoinGame();
    EXPECT_EQ(p->state, kLocalInBunker);
    return p;
  }
  // A tank of the roster for the player's side, one left.
  vehicletest::TestVehicle* Tank(Participant* side) {
    g_roster.firstSlot = g_objectTable.nextSlot;
    if (!g_roster.listLink.linked()) g_managerList.AddTail(&g_roster.listLink);
    g_vehicleRoster = &g_roster;
    auto* tank = new vehicletest::TestVehicle(side, kObjectTank);
    tank->poolIndex = std::uint8_t(g_roster.count);
    EXPECT_EQ(g_roster.AddObject(tank), tank);
    side->vehicles[kCountTank] = tank;
    side->vehiclesLeft[kCountTank] = 1;
    return tank;
  }
  static FakeView& V(View* v) { return *FakeScreen::Of(v); }
  // One frame of the main loop: the players, then the game.
  static void MainFrame(int ms) {
    g_worldSettings.frameMs = std::uint32_t(ms);
    UpdateAllPlayers();
    if (g_currentGame) g_currentGame->GameSessionFrame();
  }

  ScreenApi savedApi_{};
  void (*savedSound_)(Sound*) = g_playPlayerSound;
  Joystick* joysticks_[kJoystickSlots] = {};
  int tag_ = 0;
};

TEST_F(LocalPlayerTest, ConstructionTakesASlotAViewAndItsName) {
  RegSetString("name2", "bravo");
  LocalPlayer* a = LocalPlayerCreate(-1, 25, 16);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->state, kLocalWaitingForGame);
  EXPECT_EQ(a->localSlot, 0);
  EXPECT_EQ(a->memberByte, 0);
  EXPECT_EQ(g_localPlayers[0], a);
  ASSERT_NE(a->view, nullptr);
  const FakeView& v = V(a->view);
  EXPECT_TRUE(v.on);
  EXPECT_TRUE(v.text);
  EXPECT_EQ(v.sent, std::vector<std::string>{"Waiting for game to start."});
  EXPECT_EQ(v.rects.back(), (std::array<int, 4>{0, 0, 640, 480}));
  EXPECT_EQ(a->cameraMode, 1);
  EXPECT_EQ(a->hudShown, 1);
  EXPECT_EQ(a->bunkerSequence, 12);
  LocalPlayer* b = LocalPlayerCreate(-1, 3, 1);
  EXPECT_STREQ(b->name, "BRAV");
  EXPECT_EQ(b->requestedTeam, 1);
  EXPECT_EQ(b->requestedColourEntry, 3);
  // A start from the lobby names the next player once.
  std::snprintf(g_lobbyPlayerName, sizeof g_lobbyPlayerName, "LOBY");
  LocalPlayer* c = LocalPlayerCreate(3, 25, 16);
  EXPECT_STREQ(c->name, "LOBY");
  EXPECT_EQ(g_lobbyPlayerName[0], 0);

  // No slot: a taken one, one past 3, or none free; the holders keep theirs.
  LocalPlayer* taken = LocalPlayerCreate(0, 25, 16);
  EXPECT_EQ(taken->state, kLocalNoSlot);
  EXPECT_EQ(taken->view, nullptr);
  EXPECT_EQ(g_localPlayers[0], a);
  delete taken;
  EXPECT_EQ(g_localPlayers[0], a);
  LocalPlayer* past = LocalPlayerCreate(4, 25, 16);
  EXPECT_EQ(past->state, kLocalNoSlot);
  delete past;
  LocalPlayer* d = LocalPlayerCreate(-1, 25, 16);
  EXPECT_EQ(d->localSlot, 2);
  LocalPlayer* none = LocalPlayerCreate(-1, 25, 16);
  EXPECT_EQ(none->state, kLocalNoSlot);
  delete none;

  // No view: state 11, in its slot until it is deleted.
  delete b;
  FakeScreen::failCreate = true;
  LocalPlayer* blind = LocalPlayerCreate(1, 25, 16);
  EXPECT_EQ(blind->state, kLocalConstructing);
  EXPECT_EQ(g_localPlayers[1], blind);
  delete blind;
  EXPECT_EQ(g_localPlayers[1], nullptr);
  // The views made are released with their players.
  View* view = a->view;
  delete a;
  EXPECT_TRUE(V(view).released);
}

TEST_F(LocalPlayerTest, AnAnsweredJoinEntersTheBunker) {
  Joysticks();
  LocalPlayer* p = LocalPlayerCreate(1, 25, 16);
  p->Update();  // no game: it waits
  EXPECT_EQ(p->state, kLocalWaitingForGame);
  Start();
  MainFrame(40);
  ASSERT_EQ(p->state, kLocalInBunker);
  ASSERT_NE(p->participant, nullptr);
  EXPECT_EQ(p->participant->player, p);
  EXPECT_EQ(p->bunkerSequence, 12);
  auto* stage = dynamic_cast<StageCamera*>(p->camera);
  ASSERT_NE(stage, nullptr);
  EXPECT_EQ(stage->view, p->view);
  EXPECT_EQ(stage->sequence, kSequenceIdle);
  EXPECT_EQ(V(p->view).stageUser, stage);
  EXPECT_EQ(g_jbinds, (std::vector<std::string>{"2 1 \"+fire 2 1\"", "2 2 \"+fire 2 2\"", "2 3 \"+fire 2 3\"",
                                                "2 4 \"+fire 2 4\""}));
  // Joystick 2's y moves the highlight, reversed; the other axes are unbound.
  Joystick* j = g_joysticks[1];
  EXPECT_EQ(p->InputDevice(), j);
  EXPECT_EQ(j->outputs[kOutputY].output, &p->input.y);
  EXPECT_EQ(j->outputs[kOutputX].output, nullptr);
  // Going away unbinds what it bound and nothing else.
  float other = 0;
  JoystickBindAxis(j, kOutputX, &other, 1);
  View* view = p->view;
  delete p;
  EXPECT_EQ(j->outputs[kOutputY].output, nullptr);
  EXPECT_EQ(j->outputs[kOutputX].output, &other);
  EXPECT_EQ(V(view).nulls, 1) << "the stage ends before its camera goes";
  EXPECT_TRUE(V(view).released);
}

TEST_F(LocalPlayerTest, ARefusedJoinShowsItsReasonFiveSecondsThenThePlayerGoes) {
  const struct {
    int code;
    const char* text;
  } cases[] = {
      {0, "Cannot join game, Reason unknown."},  {1, "Cannot join game, no player slots."},
      {2, "Cannot join game, can't join a team."}, {3, "Cannot join game, Reason unknown."},
      {4, "Cannot join game, Reason unknown."},  {-1, "Cannot join game, Reason unknown."},
  };
  Start();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    LocalPlayer* p = LocalPlayerCreate(0, 25, 16);
    FakeView& v = V(p->view);
    p->JoinFailed(c.code);
    EXPECT_EQ(p->state, kLocalJoinFailed);
    EXPECT_EQ(v.sent.back(), c.text);
    for (int i = 0; i < 5; ++i) MainFrame(1000);
    ASSERT_EQ(g_localPlayers[0], p) << "kept for 5000 game ms";
    EXPECT_EQ(p->state, kLocalJoinFailed);
    MainFrame(1);
    EXPECT_EQ(g_localPlayers[0], nullptr) << "then deleted";
    EXPECT_TRUE(v.released);
  }
}

TEST_F(LocalPlayerTest, APendingJoinIsAskedAgainEvery200RealMilliseconds) {
  auto* game = new PendingGame;
  ASSERT_EQ(game->GameSessionStart("Test", 2, 'z', 0, 0, 0, 0), kResultOk);
  LocalPlayer* p = LocalPlayerCreate(0, 25, 16);
  g_worldSettings.frameRealTimeMs = 10000;
  p->JoinGame();
  EXPECT_EQ(p->state, kLocalJoining);
  EXPECT_EQ(game->asked, 1);
  EXPECT_EQ(p->timer, 10200);
  EXPECT_EQ(V(p->view).sent, std::vector<std::string>{"Waiting for game to start."}) << "then cleared";
  const struct {
    std::uint32_t realMs;
    int asked;
  } steps[] = {{10100, 1}, {10200, 1}, {10201, 2}, {10300, 2}, {10402, 3}};
  for (const auto& s : steps) {
    g_worldSettings.frameRealTimeMs = s.realMs;
    p->Update();
    EXPECT_EQ(game->asked, s.asked) << s.realMs;
  }
  game->answer = true;
  g_worldSettings.frameRealTimeMs = 10700;
  p->Update();
  EXPECT_EQ(p->state, kLocalInBunker);
  EXPECT_NE(p->participant, nullptr);
}

TEST_F(LocalPlayerTest, ChoosesLaunchesThroughTheLiftDrivesAndReturnsToTheBunker) {
  Joysticks();
  LocalPlayer* p = InBunker();
  Participant* side = p->participant;
  vehicletest::TestVehicle* tank = Tank(side);
  EXPECT_EQ(p->LocalPlayerChooseVehicle(kObjectTank), 1);
  EXPECT_EQ(g_sounds, std::vector<std::string>{"select"});
  EXPECT_EQ(p->bunkerSequence, kObjectTank);

  // 3 -> 4 -> 5 in one frame: the tank is asked for and its lift plays.
  MainFrame(0);
  ASSERT_EQ(p->state, kLocalLaunching);
  EXPECT_EQ(side->chosenKind, kObjectTank);
  auto* stage = dynamic_cast<StageCamera*>(p->camera);
  ASSERT_NE(stage, nullptr);
  EXPECT_EQ(stage->sequence, kObjectTank);
  const BunkerSequence lift = BunkerSequenceRecord(kObjectTank);
  EXPECT_NEAR(p->timer, (lift.returnTime - lift.startTime) / 30.0 * 1000.0, 50) << "the lift's return offset";
  // The launch waits for the end of the sequence, then the tick activates the tank.
  int frames = 0;
  while (p->state == kLocalLaunching && frames < 400) {
    const bool done = StageCameraSequenceDone(stage);
    EXPECT_EQ(side->launchRequest, 0) << "no launch before the lift's end";
    MainFrame(40);
    ++frames;
    if (done) break;
  }
  MainFrame(125);
  ASSERT_EQ(p->state, kLocalDriving) << frames;
  EXPECT_GT(frames, 10);
  EXPECT_EQ(side->currentVehicle, tank);
  EXPECT_EQ(p->vehicle, tank->handle);
  EXPECT_EQ(p->vehicleType, kObjectTank);
  auto* chase = dynamic_cast<ChaseCamera*>(p->camera);
  ASSERT_NE(chase, nullptr);
  EXPECT_EQ(chase->state, 1);
  EXPECT_EQ(chase->vehicle, tank->handle);
  EXPECT_EQ(V(p->view).data.back(), "*v");
  // The vehicle's axes: x as it comes, y, throttle and rudder reversed.
  Joystick* j = g_joysticks[0];
  EXPECT_EQ(j->outputs[kOutputX].output, &p->input.x);
  EXPECT_EQ(j->outputs[kOutputThrottle].output, &p->input.throttle);
  EXPECT_EQ(j->outputs[kOutputRudder].output, &p->input.rudder);
  EXPECT_EQ(j->owner, p);

  // Driving: each tick hands the input over, valid for 1000 game ms.
  p->input.throttle = 0.75f;
  MainFrame(125);
  EXPECT_EQ(side->input.throttle, 0.75f);
  const std::int32_t left = side->inputExpiry - std::int32_t(g_worldSettings.gameTimeMs);
  EXPECT_GT(left, 1000 - 125);
  EXPECT_LE(left, 1000);
  // The camera mode follows the "camera" command while the vehicle exists.
  p->LocalPlayerSetCameraMode(3);
  EXPECT_EQ(p->cameraMode, 3);
  EXPECT_TRUE(chase->requestedMode == 3 || chase->mode == 3);
  // A camera switched off: the driving view is set up again.
  chase->state = 0;
  MainFrame(40);
  ASSERT_NE(dynamic_cast<ChaseCamera*>(p->camera), nullptr);
  EXPECT_EQ(p->camera->state, 1);
  // The camera froze over the lost vehicle: back to the bunker's choice.
  p->camera->state = 2;
  MainFrame(40);
  EXPECT_EQ(p->state, kLocalInBunker);
  EXPECT_EQ(p->bunkerSequence, 12);
  EXPECT_NE(dynamic_cast<StageCamera*>(p->camera), nullptr);
  EXPECT_EQ(V(p->view).stageUser, p->camera);
}

TEST_F(LocalPlayerTest, AVehicleTakesItsAxesAndThePlayersBindingsForItsKind) {
  Joysticks();
  LocalPlayer* p = InBunker();
  ASSERT_EQ(ExecuteCommandLine("JET.ROLLLEFT = MOUSE.HAXIS 0.75; JET.THRUST = JOY.VAXIS 0.5"), kResultOk);
  Joystick* j = g_joysticks[0];
  p->OnEnterVehicle(0, kObjectJet);
  EXPECT_EQ(p->vehicleType, kObjectJet);
  EXPECT_EQ(j->owner, p);
  EXPECT_EQ(j->outputs[kOutputX].output, &p->input.x);
  EXPECT_EQ(j->outputs[kOutputY].output, &p->input.y);
  // The stick's y drives the throttle at half scale; the mouse's x rolls.
  EXPECT_EQ(j->axisMap[kOutputThrottle], 1);
  EXPECT_FLOAT_EQ(j->outputs[kOutputThrottle].scale, 0.5f);
  EXPECT_TRUE(j->outputs[kOutputX].flags & kAxisMouseX);
  EXPECT_FLOAT_EQ(j->outputs[kOutputX].mouseScale, 0.75f);
  // Another user of the joystick let it go: the same controls again.
  JoystickUnbindAxes(j);
  LocalPlayerRebindControls(p);
  EXPECT_EQ(j->outputs[kOutputRudder].output, &p->input.rudder);
  EXPECT_FLOAT_EQ(j->outputs[kOutputThrottle].scale, 0.5f);
  // A type that is no vehicle kind: nothing driven.
  p->OnEnterVehicle(5, 3);
  EXPECT_EQ(p->vehicle, 0u);
  EXPECT_EQ(p->vehicleType, 0);
  FreeControlBindings();
}

TEST_F(LocalPlayerTest, ARefusedRequestReturnsToTheChoiceAndTheJetModesAskForTheJetAtOnce) {
  LocalPlayer* p = InBunker();
  Participant* side = p->participant;
  Tank(side);
  ASSERT_EQ(p->LocalPlayerChooseVehicle(kObjectTank), 1);
  side->vehiclesLeft[kCountTank] = 0;  // gone before the request
  MainFrame(0);
  EXPECT_EQ(p->state, kLocalInBunker);
  EXPECT_EQ(p->bunkerSequence, 12);
  EXPECT_EQ(side->chosenKind, 0);
  // The choice stays open while nothing is chosen.
  MainFrame(0);
  EXPECT_EQ(p->state, kLocalInBunker);
  GameSessionDelete();

  steps_.hasBunkers = false;  // a bunkerless map runs as a jet duel
  LocalPlayer* jet = InBunker();
  ASSERT_TRUE(g_currentGame->JetOnly());
  jet->participant->vehiclesLeft[kCountJet] = 1;
  MainFrame(0);
  EXPECT_EQ(jet->state, kLocalLaunching);
  EXPECT_EQ(jet->participant->chosenKind, kObjectJet);
}

TEST_F(LocalPlayerTest, TheGameEndsWithTheResultCentredInTheViewAndTheViewsGo) {
  struct Case {
    int size;
    int screenWidth, screenHeight;
  };
  for (const Case& c : {Case{100, 640, 480}, Case{50, 640, 480}, Case{100, 1280, 960}}) {
    SCOPED_TRACE(c.size);
    g_screenHost.screenWidth = c.screenWidth;
    g_screenHost.screenHeight = c.screenHeight;
    LocalPlayer* p = InBunker();
    SetViewSize(c.size);
    View* view = p->view;
    View* camerasView = p->camera->view;
    LocalPlayerShowResult(p, "You have won");
    EXPECT_EQ(p->state, kLocalGameOver);
    EXPECT_EQ(p->timer, 5000);
    ASSERT_NE(p->resultView, nullptr);
    const FakeView& r = V(p->resultView);
    // 12 characters, 96 wide, 18 high, in the middle of the view.
    EXPECT_EQ(r.x, 272);
    EXPECT_EQ(r.y, 236);
    EXPECT_EQ(r.w, 96);
    EXPECT_EQ(r.h, 18);
    EXPECT_EQ(r.z, 3000);
    EXPECT_TRUE(r.on);
    EXPECT_EQ(r.sent, std::vector<std::string>{"You have won"});
    EXPECT_EQ(r.data, std::vector<std::string>{"S"});
    EXPECT_STREQ(LocalPlayerResultText(p), "You have won");
    View* result = p->resultView;
    for (int i = 0; i < 4; ++i) MainFrame(1000);
    EXPECT_NE(p->view, nullptr);
    MainFrame(999);
    EXPECT_NE(p->view, nullptr);
    MainFrame(1);
    EXPECT_EQ(p->timer, 0);
    EXPECT_EQ(p->view, nullptr);
    EXPECT_EQ(p->camera, nullptr);
    EXPECT_EQ(p->resultView, nullptr);
    EXPECT_TRUE(V(view).released);
    EXPECT_TRUE(V(result).released);
    EXPECT_EQ(camerasView, view);
    GameSessionDelete();
  }
  // Without a text only the countdown starts.
  LocalPlayer* p = InBunker();
  LocalPlayerShowResult(p, nullptr);
  EXPECT_EQ(p->state, kLocalGameOver);
  EXPECT_EQ(p->resultView, nullptr);
}

TEST_F(LocalPlayerTest, WithoutAGameThePlayerWaitsAgain) {
  LocalPlayer* p = InBunker();
  View* view = p->view;
  GameSession* game = g_currentGame;
  g_currentGame = nullptr;
  p->Update();
  g_currentGame = game;
  EXPECT_EQ(p->state, kLocalWaitingForGame);
  EXPECT_EQ(p->participant, nullptr);
  EXPECT_EQ(p->camera, nullptr);
  EXPECT_EQ(V(view).nulls, 1);
  EXPECT_EQ(V(view).sent.back(), "Waiting for game to start.");
}

// --- the vehicle choice's tick -----------------------------------------------------

TEST_F(LocalPlayerTest, TheHighlightMovesWithTheStickAndTheButtonsOnTheRealClock) {
  Joysticks();
  LocalPlayer* p = InBunker();
  Joystick* j = g_joysticks[0];
  std::int32_t& kind = p->participant->highlightedKind;
  struct Step {
    const char* what;
    std::uint32_t realMs;
    float y;                // stick: below -0.5 right, above 0.5 left
    std::uint32_t buttons;  // joystick buttons seen by the polls of this tick
    int highlighted;        // afterwards
    int clicks;             // sounds so far
  };
  const Step steps[] = {
      {"the tank at first; the stick right moves at once", 1000, -1.0f, 0, 18, 1},
      {"held: nothing before 800 ms", 1125, -1.0f, 0, 18, 1},
      {"held: not at 800 ms exactly", 1800, -1.0f, 0, 18, 1},
      {"held: at the first tick past it", 1801, -1.0f, 0, 17, 2},
      {"held: again 800 ms later", 2602, -0.6f, 0, 14, 3},
      {"a stick within 0.5 is no direction", 2700, 0.5f, 0, 14, 3},
      {"pushed again: at once", 2750, -1.0f, 0, 13, 4},
      {"a fresh press of button 2 moves left whatever the delay", 2800, -1.0f, 2, 14, 5},
      {"button 2 held: not fresh; the stick waits", 2900, -1.0f, 2, 14, 5},
      {"released", 3000, 0.0f, 0, 14, 5},
      {"buttons 1 and 2 fresh together: button 1 wins", 3100, 0.0f, 3, 13, 6},
      {"the stick left waits for the delay of the button's move", 3200, 1.0f, 0, 13, 6},
      {"then moves", 3901, 1.0f, 0, 14, 7},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    g_worldSettings.frameRealTimeMs = s.realMs;
    p->input.y = s.y;
    j->buttonBits |= s.buttons;
    p->TickControl();
    EXPECT_EQ(kind, s.highlighted);
    EXPECT_EQ(int(g_sounds.size()), s.clicks);
  }
  for (const std::string& s : g_sounds) EXPECT_EQ(s, "click");

  // The ends of the row: no wrap, no sound; a kind not in the row starts at the tank.
  const struct {
    int from;
    float y;
    int to;
    bool click;
  } ends[] = {{15, -1.0f, 15, false}, {16, 1.0f, 16, false}, {12, 1.0f, 16, false}, {0, -1.0f, 18, true}};
  for (const auto& e : ends) {
    SCOPED_TRACE(e.from);
    g_sounds.clear();
    kind = e.from;
    p->timer = 0;
    p->input.y = e.y;
    p->TickControl();
    EXPECT_EQ(kind, e.to);
    EXPECT_EQ(g_sounds.size(), e.click ? 1u : 0u);
  }

  // A button held across two ticks of one frame is pressed afresh only once.
  p->input.y = 0.0f;
  kind = 17;
  j->previousButtons[1] = 0x80;  // held at the last poll
  j->buttonBits = 2;
  j->previousButtonBits = 0;
  p->TickControl();
  p->TickControl();
  EXPECT_EQ(kind, 18);
  j->previousButtons[1] = 0;
}

TEST_F(LocalPlayerTest, FireButtonZeroTakesTheHighlightedKindWhenOneIsLeft) {
  LocalPlayer* p = InBunker();
  Participant* side = p->participant;
  side->vehiclesLeft[kCountJeep] = 2;
  side->vehiclesLeft[kCountAsv] = 0;
  side->highlightedKind = kObjectAsv;
  p->LocalPlayerSetFire(1, 0);
  p->TickControl();
  EXPECT_EQ(g_sounds, std::vector<std::string>{"alert"});
  EXPECT_EQ(p->bunkerSequence, 12) << "the choice stays open";
  side->highlightedKind = kObjectJeep;
  p->TickControl();
  EXPECT_EQ(g_sounds, (std::vector<std::string>{"alert", "select"}));
  EXPECT_EQ(p->bunkerSequence, kObjectJeep);
}

TEST_F(LocalPlayerTest, FireBitsTwoPerButton) {
  LocalPlayer p(0);
  struct Step {
    bool tickBefore;  // a tick comes first (it has seen what was pressed before)
    int pressed, button;
    std::uint32_t bits;  // afterwards
  };
  const Step steps[] = {
      {false, 1, 0, 0x03},   // pressed and changed
      {false, 1, 0, 0x01},   // pressed again: no change
      {true, 0, 0, 0x02},    // released: changed, not pressed
      {false, 1, 3, 0xC2},   // button 3: bits 6 and 7; button 0's bits stay
      {false, 1, -1, 0xCE},  // the selected weapon, 1: bits 2 and 3
      {false, 1, 4, 0xCE},   // no button 4: ignored
      {false, 0, -2, 0xCE},
      {true, 0, 3, 0x84},    // released: changed set, pressed cleared; button 1 still held
  };
  p.weapon = 1;
  for (const Step& s : steps) {
    if (s.tickBefore) p.TickControl();
    p.LocalPlayerSetFire(s.pressed, s.button);
    EXPECT_EQ(p.input.fireBits, s.bits) << s.pressed << " " << s.button;
  }
  p.weapon = 7;  // a selected weapon past the fire word
  p.LocalPlayerSetFire(1, -1);
  EXPECT_EQ(p.input.fireBits, 0x84u);
  // Each tick clears the changed bits (and anything above the four buttons).
  p.input.fireBits = 0xFFFF;
  p.TickControl();
  EXPECT_EQ(p.input.fireBits, 0x55u);
}

// A button pressed and let go between two ticks (a key tapped quicker than a tick) is
// seen pressed by the next tick and let go by the one after; a press after the release
// keeps it held.
TEST_F(LocalPlayerTest, AButtonTappedBetweenTwoTicksIsSeenByTheNextTick) {
  LocalPlayer p(0);
  p.LocalPlayerSetFire(1, 2);
  p.LocalPlayerSetFire(0, 2);
  EXPECT_EQ(p.input.fireBits, 0x30u) << "still pressed and changed until a tick sees it";
  p.TickControl();
  EXPECT_EQ(p.input.fireBits, 0x20u) << "let go after the tick: changed, not pressed";
  p.TickControl();
  EXPECT_EQ(p.input.fireBits, 0x00u);
  p.LocalPlayerSetFire(1, 0);
  p.LocalPlayerSetFire(0, 0);
  p.LocalPlayerSetFire(1, 0);
  p.TickControl();
  EXPECT_EQ(p.input.fireBits, 0x01u) << "pressed again before the tick: held";
}

TEST_F(LocalPlayerTest, AFireTapBetweenTwoTicksTakesTheHighlightedKind) {
  LocalPlayer* p = InBunker();
  Participant* side = p->participant;
  for (std::uint8_t& n : side->vehiclesLeft) n = 1;
  side->highlightedKind = kObjectJeep;
  g_sounds.clear();
  p->LocalPlayerSetFire(1, 0);
  p->LocalPlayerSetFire(0, 0);
  p->TickControl();
  EXPECT_EQ(g_sounds, std::vector<std::string>{"select"});
  EXPECT_EQ(p->bunkerSequence, kObjectJeep);
}

TEST_F(LocalPlayerTest, ChoosingAKindTakesOnlyAKindThatIsLeftInTheBunker) {
  LocalPlayer* p = InBunker();
  Participant* side = p->participant;
  for (std::uint8_t& n : side->vehiclesLeft) n = 1;
  side->vehiclesLeft[kCountJeep] = 0;
  const struct {
    int kind;
    int answer;
    const char* sound;
    int sequence;
  } cases[] = {{12, 0, "alert", 12}, {19, 0, "alert", 12}, {-16, 0, "alert", 12},
               {kObjectJeep, 0, "alert", 12}, {kObjectHeli, 1, "select", kObjectHeli}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    g_sounds.clear();
    p->bunkerSequence = 12;
    EXPECT_EQ(p->LocalPlayerChooseVehicle(c.kind), c.answer);
    EXPECT_EQ(g_sounds, std::vector<std::string>{c.sound});
    EXPECT_EQ(p->bunkerSequence, c.sequence);
  }
  // Outside the bunker, or without a side: nothing, not even a sound.
  g_sounds.clear();
  p->state = kLocalDriving;
  EXPECT_EQ(p->LocalPlayerChooseVehicle(kObjectTank), 0);
  p->state = kLocalInBunker;
  Participant* saved = p->participant;
  p->participant = nullptr;
  EXPECT_EQ(p->LocalPlayerChooseVehicle(kObjectTank), 0);
  p->participant = saved;
  // In the bunker's state with a vehicle in play (as the computer player is while it
  // drives): nothing either.
  saved->currentVehicle = Tank(saved);
  p->bunkerSequence = 12;
  EXPECT_EQ(p->LocalPlayerChooseVehicle(kObjectHeli), 0);
  EXPECT_EQ(p->bunkerSequence, 12);
  saved->currentVehicle = nullptr;
  EXPECT_TRUE(g_sounds.empty());
  // The camera mode needs a vehicle.
  p->LocalPlayerSetCameraMode(3);
  EXPECT_EQ(p->cameraMode, 1);
}

// --- the split screen -------------------------------------------------------------

TEST(SplitScreenCellTest, TheTablesPerModeAndPlayerCountShrunkBySize) {
  const struct {
    int mode, players, index, size;
    ViewCell cell;
  } cases[] = {
      {0, 0, 0, 100, {0, 0, 640, 480}},     {1, 1, 0, 100, {0, 0, 640, 480}},
      {0, 2, 0, 100, {0, 0, 318, 480}},     {0, 2, 1, 100, {322, 0, 640, 480}},
      {1, 2, 0, 100, {0, 0, 639, 238}},     {1, 2, 1, 100, {0, 242, 640, 480}},
      {0, 3, 1, 100, {322, 0, 640, 238}},   {1, 3, 1, 100, {322, 0, 640, 236}},
      {0, 3, 2, 100, {161, 242, 479, 480}}, {1, 3, 2, 100, {161, 242, 479, 480}},
      {0, 4, 2, 100, {0, 242, 318, 480}},   {1, 4, 1, 100, {322, 0, 640, 236}},
      {1, 4, 3, 100, {322, 242, 640, 480}},
      // Size 50: w 320 and h 240 shrink the full screen, not a quarter (318 x 238).
      {0, 1, 0, 50, {160, 120, 480, 360}},  {0, 4, 0, 50, {0, 0, 318, 238}},
      // Size 30: 192 x 144; odd differences lose their last unit to the shift.
      {0, 1, 0, 30, {224, 168, 416, 312}},  {0, 4, 3, 30, {385, 289, 577, 433}},
      {1, 2, 0, 30, {223, 47, 416, 191}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SplitScreenCell(c.mode, c.players, c.index, c.size), c.cell)
        << c.mode << " " << c.players << " " << c.index << " " << c.size;
  }
}

TEST_F(LocalPlayerTest, TheViewsAreLaidOutAgainAsPlayersComeAndGo) {
  LocalPlayer* a = LocalPlayerCreate(0, 25, 16);
  FakeView& va = V(a->view);
  EXPECT_EQ(va.rects.back(), (std::array<int, 4>{0, 0, 640, 480}));
  // A second player: the first takes the left half, or in layout 1 the top half.
  LocalPlayer* c = LocalPlayerCreate(2, 25, 16);
  FakeView& vc = V(c->view);
  EXPECT_EQ(va.rects.back(), (std::array<int, 4>{0, 0, 318, 480}));
  EXPECT_EQ(vc.rects.back(), (std::array<int, 4>{322, 0, 640, 480}));
  SetViewLayout(1);
  EXPECT_EQ(va.rects.back(), (std::array<int, 4>{0, 0, 639, 238}));
  EXPECT_EQ(vc.rects.back(), (std::array<int, 4>{0, 242, 640, 480}));
  const std::size_t laid = va.rects.size();
  SetViewLayout(1);  // the same layout: nothing
  SetViewLayout(2);  // no such layout: nothing
  EXPECT_EQ(va.rects.size(), laid);
  EXPECT_EQ(g_viewLayout, 1);
  // The computer player holds a slot but gets no place.
  ComputerPlayer* cpu = ComputerPlayerCreate(3);
  SplitScreenLayout();
  EXPECT_EQ(vc.rects.back(), (std::array<int, 4>{0, 242, 640, 480}));
  EXPECT_EQ(cpu->view, nullptr);
  // Three humans.
  LocalPlayer* b = LocalPlayerCreate(1, 25, 16);
  EXPECT_EQ(va.rects.back(), (std::array<int, 4>{0, 0, 318, 238}));
  EXPECT_EQ(V(b->view).rects.back(), (std::array<int, 4>{322, 0, 640, 236}));
  EXPECT_EQ(vc.rects.back(), (std::array<int, 4>{161, 242, 479, 480}));
  // The size is held between the database's minimum and 100.
  SetViewSize(10);
  EXPECT_EQ(g_viewSize, 30);
  SetViewSize(250);
  EXPECT_EQ(g_viewSize, 100);
  // Players leaving: the one left is full screen again.
  delete b;
  delete cpu;
  delete a;
  SetViewSize(50);
  EXPECT_EQ(vc.rects.back(), (std::array<int, 4>{160, 120, 480, 360}));
}

}  // namespace
}  // namespace playertest
