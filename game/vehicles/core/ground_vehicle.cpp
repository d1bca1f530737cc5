/*
 * Holds the state and steps that the ASV, the jeep and the tank have in common, from launch on the
 * bunker lift through following received records to the wreck. Activate asks the lift and hands
 * over to the class's Launch, which opens with BeginLaunch and, for a tracked vehicle, closes with
 * EnterPlayFromLift. A received record is taken between BeginRecord and EndRecord, after which the
 * Follow methods pull the copy toward a target step by step. Vehicles hold pointers to their
 * class's drive block in g_worldSettings and to a body matrix, so both must outlive them.
 */
#include "game/vehicles/core/ground_vehicle.h"

#include <cmath>

#include "common/math/math3d.h"
#include "common/math/vector_ops.h"
#include "game/core/console/console_output.h"
#include "game/core/data/db_schema.h"
#include "game/world/ground/model_boxes.h"
#include "game/world/bases/bunker.h"
#include "interface/player.h"
#include "game/world/game_object.h"
#include "game/world/objects/object_table.h"
#include "game/world/objects/hulk.h"
#include "game/world/objects/trigger_zones.h"
#include "game/players/session/game_session.h"
#include "game/core/input/force_feedback.h"
#include "game/vehicles/core/body_frame.h"
#include "game/vehicles/core/vehicle_settings.h"
#include "game/vehicles/effect_spawners.h"
#include "game/vehicles/physics/tracked_body.h"

namespace {

// The block begins at speed_max; its layout is checked against the settings table.
template <typename Section>
GroundDriveParams* BlockOf(Section& section) {
  // Views the settings in place instead of copying them, so a changed setting is seen through
  // every pointer handed out. This relies on the field order that the header's static assertions
  // check.
  return reinterpret_cast<GroundDriveParams*>(&section.speed_max);
}

// The divisors of the drive model in one class's block.
#define CHECK_DRIVE_BLOCK(section)                 \
  do {                                             \
    VEHICLE_SETTING_POSITIVE(section, speed_max);  \
    VEHICLE_SETTING_POSITIVE(section, weight);     \
    VEHICLE_SETTING_POSITIVE(section, wheelspacing); \
  } while (0)

void CheckDriveBlock(const GroundDriveParams* params) {
  // The class is told by the address of its block, so a pointer to a copy of the values would
  // match no branch and go unchecked.
  if (params == TankDriveParams()) CHECK_DRIVE_BLOCK(obj_tank);
  else if (params == AsvDriveParams()) CHECK_DRIVE_BLOCK(obj_asv);
  else if (params == JeepDriveParams()) CHECK_DRIVE_BLOCK(obj_jeep);
}

#undef CHECK_DRIVE_BLOCK

ListHead& GroundVehicles() {
  // Being local to the function, the list is built on first use and is ready even for a vehicle
  // constructed during static initialisation.
  static ListHead list;
  return list;
}

}  // namespace

GroundDriveParams* TankDriveParams() { return BlockOf(g_worldSettings.obj_tank); }
GroundDriveParams* AsvDriveParams() { return BlockOf(g_worldSettings.obj_asv); }
GroundDriveParams* JeepDriveParams() { return BlockOf(g_worldSettings.obj_jeep); }

GroundVehicle::GroundVehicle(Mat34* body, GroundDriveParams* params) : driveParams(params), bodyMatrix(body) {
  groundLink.owner = this;
  GroundVehicles().AddTail(&groundLink);
  CheckDriveBlock(params);
}

// Without the unlink the list would keep a node inside freed memory, and the next AsGroundVehicle
// search would walk into it.
GroundVehicle::~GroundVehicle() { ListNodeUnlink(&groundLink); }

GroundVehicle* AsGroundVehicle(GameObject* object) {
  if (!object) return nullptr;
  // The last node is an end marker with a null next, so the loop stops there without asking it for
  // an owner.
  for (ListNode* n = GroundVehicles().first(); n->next; n = n->next)
    if (static_cast<GameObject*>(n->Owner<GroundVehicle>()) == object) return n->Owner<GroundVehicle>();
  return nullptr;
}

float GroundVehicle::GaugeValue(int kind) {
  if (kind == 0 || kind == 14) return 1.0f;
  if (kind == 5) return fuel;
  return Vehicle::GaugeValue(kind);
}

// With 0.25 for each contact point, three points on a bridge deck give 0.75 and keep the shadow,
// while four give 1.0 and hide it. The limit just below 1 leaves room for rounding.
int GroundVehicle::CastsShadow() { return wetFraction < 0.99f ? 1 : 0; }
int GroundVehicle::EmitsTrail() { return wetFraction < 0.99f ? 1 : 0; }

void GroundVehicle::GroundDriveReset() {
  speed = 0.0f;
  yawRate = pitchRate = rollRate = 0.0f;
  // Worked out only here, so a later change of either setting reaches the vehicle at its next
  // reset. The division relies on the weight check made in the constructor.
  dragFactor = driveParams->terminal_velocity / driveParams->weight;
  impulseDelay = 0;
  delayedImpulse = velocity = trueVelocity = forceAccel = contactAccel = velocityKick = Vec3{};
  // The next drive step reads contact, grip and normal before the physics has measured them, so
  // they start as if standing firmly on level ground.
  contactFraction = 1.0f;
  grip = 1.0f;
  groundNormal = {0.0f, 1.0f, 0.0f};
  steerRate = steerAccel = spin = spinAccel = engineRpm = turnSlip = 0.0f;
}

Vehicle* GroundVehicle::Activate() {
  if (!participant || participant->currentVehicle) return nullptr;
  GameObject* bunker = participant->bunker;
  if (!BunkerLiftRaise(bunker, this)) return nullptr;
  return Launch(bunker);
}

void GroundVehicle::SpawnLaunchTrails(std::initializer_list<Vec3> dust, const Vec3& wake, float dustScale,
                                      float washStart, float washEnd) {
  // The points are turned into world positions with the matrix as it stands now, so the body must
  // be in its launch place before this call.
  const Mat34& m = *bodyMatrix;
  for (const Vec3& local : dust) {
    const Vec3 point = BodyPointToWorld(m, local);
    SpawnFollowPyro(point, dustScale, this);
    SpawnWashPyro(point, washStart, washEnd, 1, this);
  }
  SpawnWashPyro(BodyPointToWorld(m, wake), 5.0f * washStart, 5.0f * washEnd, 2, this);
}

void GroundVehicle::PlaceOnLift(GameObject* bunker, float bottom) {
  float heading = 0.0f;
  Vec3 at{};
  BunkerLiftPosition(bunker, bottom, &at, &heading);
  // Heading 0 gives the identity rows. A quarter turn (c = 0, s = 1) points forward along +x and
  // right along -z.
  const float c = std::cos(heading), s = std::sin(heading);
  bodyMatrix->SetRow(0, {c, 0.0f, -s});
  bodyMatrix->SetRow(1, {0.0f, 1.0f, 0.0f});
  bodyMatrix->SetRow(2, {s, 0.0f, c});
  bodyMatrix->SetTranslation(at);
}

bool GroundVehicle::RideLift(float bottom, const char*& shown, const char* liftLayout, const char* layout) {
  if (GameObject* on = ObjectByHandle(sitsOn)) {
    // Only the height follows the lift; x, z and heading stay as they were placed. On an object
    // other than a bunker the body is left alone, but the answer is still true.
    if (on->type == kObjectBunker) {
      Vec3 at = bodyMatrix->Translation();
      at.y = BunkerLiftHeight(on, bottom);
      bodyMatrix->SetTranslation(at);
      shown = liftLayout;
    }
    return true;
  }
  if (shown == liftLayout) shown = layout;
  return false;
}

void GroundVehicle::TakeDueImpulse(std::int32_t stepMs) {
  if (impulseDelay <= 0) return;
  impulseDelay -= stepMs;
  if (impulseDelay <= 0) TakeWaitingImpulse();
}

void GroundVehicle::TakeWaitingImpulse() {
  if (impulseDelay <= 0) return;
  velocity += delayedImpulse;
  trueVelocity += delayedImpulse;
  impulseDelay = 0;
}

void GroundVehicle::SnapToRecord(const Quaternion& attitude, const Vec3& position, const Vec3& velocity,
                                 std::int32_t recvTime, std::int32_t now, float netDist, bool always) {
  // Times are in milliseconds: a record 250 ms old with a speed of 8 puts the vehicle 2 units
  // beyond its recorded position.
  const Vec3 predicted = position + velocity * (float(now - recvTime) / 1000.0f);
  if (always || Vec3Length(predicted - bodyMatrix->Translation()) > netDist) {
    MatrixFromQuaternion(bodyMatrix, attitude);
    bodyMatrix->SetTranslation(predicted);
  }
}

bool GroundVehicle::BeginRecord(std::uint8_t s, std::int32_t time) {
  bool restarted = false;
  if (!activeLink.linked() || (state >= 10 && s < 10)) restarted = VehicleStartRecordedLife(this);
  recvTime = time;
  // A copy in state 12 that receives 13 stays at 12, so its own dying sequence is not disturbed;
  // receiving 20 moves it on. While it is below 10 it takes whatever is sent.
  if (state < 10 || s / 10 != state / 10) state = s;
  return restarted;
}

void GroundVehicle::EndRecord(const Vec3& position, const Quaternion& attitude, const Vec3& v, float netDist,
                              bool restarted) {
  recvPosition = position;
  recvAttitude = attitude;
  recvVelocity = v;
  SnapToRecord(recvAttitude, recvPosition, recvVelocity, recvTime, std::int32_t(g_worldSettings.gameTimeMs), netDist,
               restarted);
}

void GroundVehicle::TakeAttitudeTurned(const Quaternion& attitude, float turn) {
  // The position is saved and written back so that only the rows change, whatever the conversion
  // does to the rest of the matrix.
  const Vec3 at = bodyMatrix->Translation();
  MatrixFromQuaternion(bodyMatrix, attitude);
  bodyMatrix->SetTranslation(at);
  TurnRowsAboutUp(bodyMatrix, turn);
}

bool GroundVehicle::SetWheelDiameter(float diameter, const char* source) {
  // Written as a negated comparison so that NaN is refused too. Infinity needs its own test, as
  // its reciprocal would be 0.
  if (!(diameter > 0.0f) || !std::isfinite(diameter)) {
    ConsolePrintf("ERROR: The wheel of %s is %g high: a ground vehicle needs it above 0; %g is used.", source,
                  double(diameter), double(wheelDiameter));
    return false;
  }
  wheelDiameter = diameter;
  wheelDiameterInv = 1.0f / diameter;
  return true;
}

void GroundVehicle::TakeWheelDiameterOf(ModelHandle wheel, int axis, const char* source) {
  const ModelBox& b = ModelBoxOf(wheel);
  const bool known = b.min.x != 0.0f || b.min.y != 0.0f || b.min.z != 0.0f || b.max.x != 0.0f || b.max.y != 0.0f ||
                     b.max.z != 0.0f;
  if (wheel == 0 || !known) return;
  // A box from -0.4 to 0.4 along the axis gives a diameter of 0.8. An axis other than 2 is taken
  // as y.
  SetWheelDiameter(axis == 2 ? b.max.z - b.min.z : b.max.y - b.min.y, source);
}

void GroundVehicle::LeaveWreck(const ModelPart& bodyPart, int hulkStrength) {
  const ModelInstance& head = *GetInstance();
  // Two of four points touching gives 0.5, which counts as on the ground; such a body moving at
  // 0.1 or faster leaves no wreck.
  if (contactFraction < 0.5f)
    SpawnHulk(g_wreckManager, head, bodyPart, hulkStrength, 1, velocity, {pitchRate, rollRate, yawRate});
  else if (std::fabs(speed) < 0.1f)
    SpawnHulk(g_wreckManager, head, bodyPart, hulkStrength, 0, Vec3{}, Vec3{});
}

void GroundClassData::Fill(const GroundDriveParams& drive, ModelHandle marker, const float (&markerAt)[3]) {
  FuelRateInit(&fuelRate, drive.fuel_distance, drive.fuel_idle, drive.speed_max, 0.5f * drive.speed_max);
  // With no current game the marked layouts are chosen, as in a team game.
  const bool noTeams = g_currentGame && (g_currentGame->info.mode & kGameNoTeams);
  layout = noTeams ? shapes.plain : shapes.marked;
  liftLayout = noTeams ? shapes.liftPlain : shapes.liftMarked;
  PlaceModelPart(&markerPart, std::uint32_t(marker), {markerAt[0], markerAt[1], markerAt[2]});
}

void GroundVehicle::FollowRecordTracked(const Vec3& target, float age) {
  const WorldSettings& ws = g_worldSettings;
  const float rate = ws.stepRate;
  const Vec3 c = (target - bodyMatrix->Translation()) * rate;
  TakeAttitudeTurned(recvAttitude, yawRate * age);
  // Must come before the pull is worked out, so that the pull is measured from the velocity that
  // includes the impulse.
  TakeWaitingImpulse();
  // The physics adds half a step of this acceleration to velocity, hence the factor 2. At 20 steps
  // a second, a target 1 unit away needs c = 20; from a velocity of 12 the pull is 2 x 8 x 20 =
  // 320, and half of 1/20 s of it adds the missing 8.
  forceAccel = 2.0f * (c - velocity) * rate;
  spinAccel = 0.0f;
  contactAccel = velocityKick = Vec3{};
  forceAccel.y += ws.prefs.gravity;
  TrackPhysicsStep(this);
  // The step adds the doubled pull to trueVelocity in full, which would overshoot; copying
  // velocity back keeps the excess out of the next step.
  trueVelocity = velocity;
  const Vec3 forward = bodyMatrix->Row(2);
  // In the air the last ground speed is kept, while spin below goes on following the motion.
  if (contactFraction != 0.0f) speed = Vec3Dot(velocity, forward);
  pitchRate = rollRate = 0.0f;
  spin = Vec3Dot(velocity, forward) * wheelDiameterInv;
  if (activeLink.linked())
    TriggerZonesTest(bodyMatrix->Translation(), GetInstance()->radius, this, std::fabs(speed) < 0.1f ? 0x25 : 0x15);
}

void GroundVehicle::FollowRecordDying(const Vec3& target, float age) {
  TakeAttitudeTurned(recvAttitude, yawRate * age);
  TakeWaitingImpulse();
  const Vec3 c = (target - bodyMatrix->Translation()) * g_worldSettings.stepRate;
  // The change that brings the velocity to c over one step (taken as an acceleration
  // over a whole step it would overshoot eightfold and swing ever wider).
  velocity += (c - velocity);
}

// The turns do not commute: each works on the rows the one before has left, so changing their
// order changes the attitude.
void GroundVehicle::MoveBodyOverFrame(float dt) {
  bodyMatrix->SetTranslation(bodyMatrix->Translation() + velocity * dt);
  TurnRowsAboutUp(bodyMatrix, yawRate * dt);
  RotateRowsYZ(bodyMatrix, pitchRate * dt);
  RotateRowsXY(bodyMatrix, rollRate * dt);
}

bool GroundVehicle::BeginLaunch(GameObject* bunker) {
  if (!participant || participant->currentVehicle) return false;
  sitsOn = bunker ? bunker->handle : 0;
  selfDestroyed = 0;
  return true;
}

void GroundVehicle::StartTrackedLife(std::int16_t strength) {
  hitPoints = strength;
  prevHitPoints = 0;
  GroundDriveReset();
  deathTime = -1;
  wetFraction = 0.0f;
  // Needs the class to have set tracks already; the pointer is null until then.
  TrackedBodyReset(tracks);
  recvAttitude = Quaternion{};
  state = 0;
  pendingBits = 0;
}

Vehicle* GroundVehicle::EnterPlayFromLift(Sound* engine, float* at, std::uint32_t kind) {
  VehicleRestartEngineVoice(this, engine, at);
  FrameUpdate();
  if (Joystick* device = VehicleInputDevice(this)) JoystickStartRumble(device, kind);
  // Named in full because the virtual Activate would ask the lift again and start a second launch.
  return Vehicle::Activate();
}
