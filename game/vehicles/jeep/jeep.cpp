// The jeep class: construction, the reset of every life, activation on the bunker lift,
// its network state, the flag it carries, the blow-apart and its small overrides. The
// tick, the fire step, the dying sequence and the frame update are in jeep_tick.cpp.
#include "game/vehicles/jeep/jeep.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "common/math/math3d.h"
#include "common/terrain.h"
#include "common/math/vector_ops.h"
#include "common/math/view_camera.h"
#include "common/world_hash.h"
#include "game/core/data/db_schema.h"
#include "game/app/game_commands.h"
#include "game/world/ground/model_boxes.h"
#include "game/core/sound/sound_manager.h"
#include "game/net/transport/net_buffer.h"
#include "game/net/transport/net_packers.h"
#include "game/net/net_session.h"
#include "game/net/object_records.h"
#include "game/players/session/game_session.h"
#include "game/players/players.h"
#include "game/vehicles/core/body_frame.h"
#include "game/vehicles/core/vehicle_base.h"
#include "game/vehicles/core/vehicle_roster.h"
#include "game/vehicles/core/vehicle_settings.h"
#include "game/vehicles/effect_spawners.h"
#include "game/world/bases/bunker.h"
#include "game/world/bases/flag.h"
#include "game/world/map/complex_grid.h"
#include "game/world/model_instance.h"
#include "game/world/munitions/munitions.h"
#include "game/world/objects/object_table.h"
#include "game/world/objects/trigger_zones.h"
#include "interface/player.h"

// Runs the jeep's life from construction through launch, play and destruction, and mirrors it
// between machines. The constructor sets up the parts once; Launch then calls Reset for a fresh
// life before placing the jeep on the lift, and BlowApart ends it by switching to the wreck look.
// WriteState and ReadState form a pair that must agree on field order, and ApplyState steers a
// received jeep towards the last record between arrivals. The global g_fubarJeep turns jeeps into
// bomb carriers and is shared by them all. This object holds the class data, which each
// constructor fills again from the settings.
JeepClassData g_jeepClass;

namespace {

const WorldSettings& Ws() { return g_worldSettings; }
using namespace jeep_settings;
Vec3 V(const float (&a)[3]) { return {a[0], a[1], a[2]}; }

// The values this class divides by: the strength and the bullet count of the gauges.
void CheckSettings() {
  VEHICLE_SETTING_POSITIVE(obj_jeep, strength);
  VEHICLE_SETTING_POSITIVE(obj_jeep, gun_bullets);
}

void FillClassData() { g_jeepClass.Fill(*JeepDriveParams(), K().model_marker, K().loc_marker); }

// The box b widened (both corners) to take in the point p.
void TakeIn(ModelBox* b, const Vec3& p) {
  b->min.x = std::min(b->min.x, p.x), b->min.y = std::min(b->min.y, p.y), b->min.z = std::min(b->min.z, p.z);
  b->max.x = std::max(b->max.x, p.x), b->max.y = std::max(b->max.y, p.y), b->max.z = std::max(b->max.z, p.z);
}

// Accepts 0 to 2 and whatever the tracked vehicles use; ReadState rejects a record with any other
// state.
bool IsJeepStateByte(std::uint8_t s) { return s <= 2 || IsTrackedStateByte(s); }

// Stays silent when the sound is not set or no sound manager is running.
void PlayAt(Sound* sound, const Vec3& p) {
  if (!sound) return;
  if (SoundManager* sm = SoundManager::Current()) {
    const float at[3] = {p.x, p.y, p.z};
    sm->PlaySoundAtPoint(sound, at);
  }
}

}  // namespace

// True only for a computer player run on this machine; a missing participant or player gives
// false.
bool ParticipantIsLocalComputer(const Participant* participant) {
  const Player* controller = participant ? participant->player : nullptr;
  return controller && controller->IsPlayedHere() && !controller->IsHuman();
}

// Packs an angle into -127 to 127, so -128 is never sent. Three quarters of a turn wraps to minus
// a quarter, which is -63.5 and truncates to -63. A value that is not finite becomes 0, since
// converting it to an integer would be undefined. ReadState undoes the scale.
std::int8_t JeepGunYawByte(float yaw) {
  if (!std::isfinite(yaw)) return 0;
  // Into -pi..pi by whole turns; the scale is taken in double so that pi itself (the
  // float just above it) gives 127, not 126.
  const float pi = float(kPi);
  float y = std::fmod(yaw, 2.0f * pi);
  if (y > pi) y -= 2.0f * pi;
  if (y < -pi) y += 2.0f * pi;
  const double b = std::trunc(double(y) * 127.0 / 3.14159265358979323846);
  return std::int8_t(std::clamp(b, -127.0, 127.0));
}

// Hands the base class the body part's own rotation as its matrix, so moving the vehicle moves the
// drawn part with no copying.
Jeep::Jeep(Participant* owner, int index)
    : GroundVehicle(reinterpret_cast<Mat34*>(instance.head.parts[kJeepBody].rot), JeepDriveParams()) {
  participant = owner;
  MachineGunBurstInit(&gun);
  CheckSettings();
  FillClassData();
  type = kObjectJeep;
  ModelInstanceOf<6>& h = instance.head;
  h.colour = owner ? owner->colour : kNoColour;
  h.team = owner ? owner->team : kNoTeam;
  h.layout = g_jeepClass.layout;
  h.flags = 0x16;
  PlaceModelPart(&h.parts[kJeepBody], std::uint32_t(K().model_body), {});
  PlaceModelPart(&h.parts[kJeepGun], std::uint32_t(K().model_gun), V(K().loc_gun_pt));
  // The order is left front, right front, right back, left back, and must match the part indices
  // counted up from kJeepWheelLF.
  const Vec3 at[kWheels] = {V(K().loc_wheel_lf), V(K().loc_wheel_rf), V(K().loc_wheel_rb), V(K().loc_wheel_lb)};
  for (int i = 0; i < kWheels; ++i) PlaceModelPart(&h.parts[kJeepWheelLF + i], std::uint32_t(K().model_wheel), at[i]);
  instance.marker = &g_jeepClass.markerPart;
  poolIndex = std::uint8_t(index);
  const ModelBox wheelBox = ModelBoxOf(K().model_wheel);
  // Has to come before RebuildBoxes, which reads the wheel box stored in body.
  WheelSetUp(&body, &h.parts[kJeepWheelLF], wheelBox);
  wheels = &body;
  TakeWheelDiameterOf(K().model_wheel, 1, "obj_jeep.model_wheel");
  wheelOffset = -K().loc_wheel_lf[1];
  RebuildBoxes();
  h.radius = ModelInstanceRadius(GetInstance());
  GroundDriveReset();
}

Jeep::~Jeep() { MachineGunBurstFree(&gun); }

// Null and other object types give null, so callers can pass any object.
Jeep* AsJeep(GameObject* object) {
  return object && object->type == kObjectJeep ? dynamic_cast<Jeep*>(object) : nullptr;
}

// A jeep driven by this machine's computer player stays an ordinary one even while the global is
// set.
bool Jeep::IsBombJeep() const { return g_fubarJeep && !ParticipantIsLocalComputer(participant); }

// Replaces only bits 16 to 23 of the model word: 0x00010005 with part 2 becomes 0x00020005. The
// model number in the other bits is kept.
void Jeep::SelectBodyPart(std::uint32_t part) {
  std::uint32_t& word = instance.head.parts[kJeepBody].model;
  word = (word & 0xFF00FFFFu) | ((part & 0xFFu) << 16);
}

// Starts from the box of the current body model and stretches it over the wheels, so it must run
// again after the body part changes.
void Jeep::RebuildBoxes() {
  modelBox = ModelBoxOf(instance.head.parts[kJeepBody].model);
  bodyBox = modelBox;
  // The wheels' lowest corners at the front, their highest at the back.
  const ModelBox& w = body.wheelBox;
  TakeIn(&bodyBox, w.min + V(K().loc_wheel_lf));
  TakeIn(&bodyBox, w.min + V(K().loc_wheel_rf));
  TakeIn(&bodyBox, w.max + V(K().loc_wheel_rb));
  TakeIn(&bodyBox, w.max + V(K().loc_wheel_lb));
}

void Jeep::SpringsAtRest() {
  for (int i = 0; i < kWheels; ++i) {
    body.compression[i] = K().wheel_rest_spring;
    body.springSpeed[i] = 0.0f;
    // wheelOffset is the negated mount height, so this puts each wheel below its mount by the
    // spring's compression. A mount at -0.5 and a spring of 0.1 give -0.6. All four wheels use the
    // left front height.
    instance.head.parts[kJeepWheelLF + i].pos[1] = -wheelOffset - body.compression[i];
  }
}

// The gun part doubles as the bomb: model and position are swapped together, because the two mount
// at different points.
void Jeep::ArmGun() {
  ModelPart& g = instance.head.parts[kJeepGun];
  if (IsBombJeep()) {
    g.model = std::uint32_t(Ws().obj_mortar.bomb_model);
    g.pos[0] = K().loc_bomb_pt[0], g.pos[1] = K().loc_bomb_pt[1], g.pos[2] = K().loc_bomb_pt[2];
  } else {
    g.model = std::uint32_t(K().model_gun);
    g.pos[0] = K().loc_gun_pt[0], g.pos[1] = K().loc_gun_pt[1], g.pos[2] = K().loc_gun_pt[2];
  }
}

// Writes a pure turn about the vertical axis and leaves the part's position alone. GunYaw reads
// the angle back from this matrix, so no separate copy can drift.
void Jeep::SetGunYaw(float yaw) {
  const float c = std::cos(yaw), s = std::sin(yaw);
  float* r = instance.head.parts[kJeepGun].rot;
  r[0] = c, r[1] = 0.0f, r[2] = -s;
  r[3] = 0.0f, r[4] = 1.0f, r[5] = 0.0f;
  r[6] = s, r[7] = 0.0f, r[8] = c;
}

float Jeep::GunYaw() const { return FrameGetYaw(*reinterpret_cast<const Mat34*>(instance.head.parts[kJeepGun].rot)); }

// The factor is 1/9.8, so a weight of 980 gives a mass of 100.
float Jeep::VehicleMass() { return K().weight * 0.10204082f; }

// Height of the body's origin above the ground with the springs at rest. A wheel diameter of 1, a
// mount at -0.5, an adjustment of 0.1 and a spring of 0.2 give 1.3. Launch uses it to stand the
// jeep on the lift.
float Jeep::WheelRest() {
  return 0.5f * wheelDiameter - K().loc_wheel_lf[1] + K().off_ground_adjustment + K().wheel_rest_spring;
}

// The given height is ignored; the jeep starts 10 above the terrain at x and z.
void Jeep::PlaceAt(float x, float y, float z) {
  (void)y;
  bodyMatrix->SetTranslation({x, TerrainHeight(TerrainBoundMap(), x, z) + 10.0f, z});
}

// Restores what a new life needs, keeping the position but losing the heading. Launch therefore
// calls it before PlaceOnLift, which would otherwise be undone.
void Jeep::Reset() {
  const Vec3 at = bodyMatrix->Translation();
  for (int i = 0; i < 9; ++i) (*bodyMatrix)[i] = kMat34Identity[i];
  bodyMatrix->SetTranslation(at);
  outOfFuel = 0;
  wheelOffset = -K().loc_wheel_lf[1];
  // A bomb jeep has a single hit point.
  hitPoints = IsBombJeep() ? 1 : K().strength;
  ArmGun();
  prevHitPoints = hitPoints;
  GroundDriveReset();
  wetFraction = 0.0f;
  WheelSetReset(&body);
  speed = 0.0f;
  velocity = Vec3{};
  steerAngle = wheelRoll = 0.0f;
  stretch = stretchSpeed = 0.0f;
  recvAttitude = Quaternion{};
  contactFraction = 1.0f;
  grip = 1.0f;
  deathTime = -1;
  SpringsAtRest();
  barrelSide = 1;
  fireThisTick = 0;
  bullets = K().gun_bullets;
  targetGunYaw = gunAimSpeed = 0.0f;
  SetGunYaw(0.0f);
  state = 0;
  engineStartTime = 0;
  // Selected before RebuildBoxes below, which measures whatever part the model word names; after a
  // death that would still be the wreck.
  SelectBodyPart(kJeepIntactPart);
  pendingBits = 0;
  instance.head.layout = g_jeepClass.layout;
  RebuildBoxes();
}

// Returns null and changes nothing more when BeginLaunch refuses. Without a bunker the jeep is
// reset where it stands. FrameUpdate runs before activation, so the parts are in place when the
// jeep enters play.
Vehicle* Jeep::Launch(GameObject* bunker) {
  if (!BeginLaunch(bunker)) return nullptr;
  Reset();
  if (bunker) PlaceOnLift(bunker, WheelRest());
  for (float& d : body.depths) d = 0.0f;

  const Vec3 start{K().loc_gun_pt[0] + K().loc_barrel_pt[0] - K().gun_barrel_offset,
                   K().loc_gun_pt[1] + K().loc_barrel_pt[1], K().loc_gun_pt[2]};
  MachineGunBurstStart(&gun, this, start, K().gun_max_dist, K().gun_speed, std::int8_t(K().gun_damage));
  gun.flashDistance = K().loc_barrel_pt[2];

  SpawnLaunchTrails({V(K().loc_dust_lf), V(K().loc_dust_rf), V(K().loc_dust_lb), V(K().loc_dust_rb)},
                    V(K().loc_wake), K().dust_scale, K().wake_start_size, K().wake_end_size);
  FrameUpdate();
  return Vehicle::Activate();
}

// The flag and the gun burst are released before the base class takes the jeep out, while it is
// still an object in play.
void Jeep::RemoveFromPlay() {
  DropFlag();
  MachineGunBurstStop(&gun);
  GroundVehicle::RemoveFromPlay();
}

// Returns 0 without change if a flag is already aboard or none is given; a jeep carries one at a
// time.
int Jeep::AttachFlag(Flag* flag) {
  if (carriedFlag || !flag) return 0;
  carriedFlag = flag;
  FlagTakeAboard(flag, this, K().flag_offset, instance.head.colour);
  return 1;
}

void Jeep::DropFlag() { Vehicle::DropFlag(); }

// Health and bullets are fractions of their settings, which the constructor checks to be positive.
// Engine speed is shown without its sign and capped at 1. Other kinds go to the base class.
float Jeep::GaugeValue(int kind) {
  switch (kind) {
    case 0:
      return kNoGauge;
    case 1:
      return 0.0f;
    case 4:
      return float(hitPoints) / float(K().strength);
    case 5:
      return fuel;
    case 10:
      return float(bullets) / float(K().gun_bullets);
    case 13:
      return engineRpm > 1.0f || engineRpm < -1.0f ? 1.0f : std::fabs(engineRpm);
    case 14:
      return 1.0f;
    default:
      return Vehicle::GaugeValue(kind);
  }
}

int Jeep::Rearm(float seconds, int) {
  // Whole bullets only: a speed of 10 over 0.25 seconds gives 2. The sum is capped at the full
  // load, and the result is 0 only when the gun was already full.
  const int n = int(K().rearm_speed * seconds);
  if (bullets >= K().gun_bullets) return 0;
  bullets = std::uint16_t(std::min(int(bullets) + std::max(n, 0), int(K().gun_bullets)));
  return 1;
}

// Shows an intact jeep while the participant has any left in reserve, and the wreck look
// otherwise.
void Jeep::RefreshReserveLook() {
  const bool left = participant && participant->vehiclesLeft[kCountJeep] != 0;
  SelectBodyPart(left ? kJeepIntactPart : kJeepWreckPart);
  instance.head.layout = left ? g_jeepClass.layout : kJeepWreckLayout;
  wheelOffset = -K().loc_wheel_lf[1];
  SpringsAtRest();
}

// Throws six pieces of debris, then turns the jeep into its wreck. The pieces come first because
// they start from the wheel parts, and the wreck layout replaces the intact one afterwards.
void Jeep::BlowApart() {
  const Mat34& m = *bodyMatrix;
  const Vec3 P = m.Translation(), X = m.Row(0), Y = m.Row(1), Z = m.Row(2);
  SpawnFireExplosionPyro(P, 6.5f, 1300, this);
  for (const Vec3& at : {P - 2.0f * Z + Y, P + Y, P + 2.0f * Z + Y}) SpawnSmokePyro(at, 4.0f, 1500, 128, 0, 5.0f, this);
  PlayAt(Ws().sfx.explosion_medium2, P);
  const auto piece = [&](const Vec3& at, const Vec3& v, int kind) {
    // Splits each velocity into direction and speed, as the debris call takes them.
    SpawnDebrisPyro(at, Vec3Normalize(v), 1.0f, Vec3Length(v), kind);
  };
  const auto wheelAt = [&](int i) {
    const float* p = instance.head.parts[kJeepWheelLF + i].pos;
    return P + Vec3{p[0], p[1], p[2]};
  };
  piece(wheelAt(0), 3.0f * (0.4f * Z + Y - 0.2f * X) + velocity, 13);
  piece(wheelAt(1), 2.0f * (0.4f * Z + 0.2f * X + Y) + velocity, 13);
  piece(wheelAt(2), 1.2f * (Y + 0.2f * X - 0.4f * Z) + velocity, 13);
  piece(wheelAt(3), 2.7f * (Y - 0.2f * X - 0.4f * Z) + velocity, 13);
  piece(P + Z, 1.7f * (Y + 0.5f * Z) + velocity, 19);
  piece(P, 4.0f * (Y + 0.4f * X + 0.4f * Z) + velocity, 9);

  wheelOffset -= 0.075f;
  SelectBodyPart(kJeepWreckPart);
  instance.head.layout = kJeepWreckLayout;
  // The wreck's boxes come from its model alone; the wheels have flown off and no longer widen
  // them.
  modelBox = bodyBox = ModelBoxOf(instance.head.parts[kJeepBody].model);

  Player* controller = participant ? participant->player : nullptr;
  // Only for a human driver does the bomb go off, as a shell fired straight down from the body.
  // Clearing the global afterwards keeps it from going off twice.
  if (g_fubarJeep && controller && controller->IsHuman()) {
    LaunchMortarShell(g_mortarShellManager, P, {0.0f, -1.0f, 0.0f}, nullptr, kMortarBomb, 1);
    g_fubarJeep = 0;
  }
}

// BlowApart has to run first, as it still reads g_fubarJeep to decide on the bomb. The global is
// then cleared whoever was driving, and two more pieces fly off.
void Jeep::Explode() {
  BlowApart();
  g_fubarJeep = 0;
  const Mat34& m = *bodyMatrix;
  const Vec3 P = m.Translation(), X = m.Row(0), Y = m.Row(1), Z = m.Row(2);
  for (const auto& [at, v] : {std::pair{P + Z, 3.0f * (Y + Z) + velocity},
                              std::pair{P - Z, 2.0f * (0.4f * Y - 0.2f * X - Z) + velocity}})
    SpawnDebrisPyro(at, Vec3Normalize(v), 1.0f, Vec3Length(v), 13);
}

// Fields go out in the order ReadState takes them: state, flags, gun yaw, position, attitude,
// velocity. Changing one side means changing the other. The horn and the flag travel in the same
// byte as the pending shots.
void Jeep::WriteState(NetMessageBuffer* buffer) {
  TickRecordAddObject(this);
  NetWriteU8(buffer, state);
  std::uint8_t flags = pendingBits;
  if (participant && (participant->input.fireBits & kJeepInputHorn) == kJeepInputHorn) flags |= kJeepHorn;
  if (carriedFlag) flags |= std::uint8_t(kJeepFlagAboard | (carriedFlag->GetInstance()->team & kJeepFlagTeamMask));
  NetWriteU8(buffer, flags);
  float y = GunYaw();
  // Sends the yaw the gun will have one step from now, working on a copy so that the gun itself
  // does not move.
  if (!IsBombJeep()) AngleApproach(&y, targetGunYaw, gunAimSpeed, Ws().stepSeconds);
  NetWriteU8(buffer, std::uint8_t(JeepGunYawByte(y)));
  PackPosition(buffer, bodyMatrix->Translation());
  Quaternion q;
  QuaternionFromMatrix(&q, *bodyMatrix);
  PackQuaternion(buffer, q);
  PackVector(buffer, velocity);
}

void Jeep::ReadState(NetMessageBuffer* buffer, int time) {
  // The whole record first: a short one, or a state byte no jeep has, changes nothing.
  const std::uint8_t s = NetReadU8(buffer);
  const std::uint8_t flags = NetReadU8(buffer);
  const auto yawByte = std::int8_t(NetReadU8(buffer));
  Vec3 position;
  UnpackPosition(buffer, &position);
  Quaternion attitude;
  UnpackQuaternion(buffer, &attitude);
  Vec3 v;
  UnpackVector(buffer, &v);
  // Everything is read into locals above, so a bad record is reported here with the jeep still
  // untouched.
  if (NetBufferFailed(buffer) || !IsJeepStateByte(s)) {
    VehicleStateRecordFailed(buffer, this);
    return;
  }

  const bool restarted = BeginRecord(s, time);
  fireThisTick = 0;
  pendingBits = flags;

  if (flags & kJeepFlagAboard) {
    const int c = flags & kJeepFlagTeamMask;
    // Carrying another flag than the record says means dropping it first, since AttachFlag refuses
    // while one is aboard.
    if (carriedFlag && carriedFlag->GetInstance()->colour != c) DropFlag();
    // A team without a flag gives nothing to take aboard.
    if (!carriedFlag)
      if (Flag* flag = FlagPlaceForTeam(bodyMatrix->Translation(), c)) AttachFlag(flag);
  } else if (carriedFlag) {
    DropFlag();
  }
  if (flags & kJeepHorn) PlayAt(Ws().sfx.jeep_horn, bodyMatrix->Translation() + bodyMatrix->Row(2));

  targetGunYaw = float(yawByte) * kPi / 127.0f;
  gunAimSpeed = K().gun_aim_speed;
  // A shot must leave in the direction that was sent, so the gun jumps there before FireStep
  // instead of turning gradually.
  if (flags & kJeepShotPending) SetGunYaw(targetGunYaw);
  FireStep();

  EndRecord(position, attitude, v, K().net_dist, restarted);
}

// Moves a received jeep between records by extrapolating the last one and letting the physics
// carry it there. States of 10 and above follow the dying path instead.
void Jeep::ApplyState() {
  const WorldSettings& ws = Ws();
  const float rate = ws.stepRate;
  const std::int32_t now = Now();
  ComplexesMarkSeen(bodyMatrix->Translation(), instance.head.team, VehicleRosterSightRadiusSq());

  const float age = float(now - recvTime) / 1000.0f;
  // Aims at the end of this tick, not at now. For a record from 1000, a time of 1100 and a tick of
  // 50, this is 0.15 seconds; at a speed of 10 the target lies 1.5 past the received position.
  const float tNext = float(now + std::int32_t(ws.tickMs) - recvTime) / 1000.0f;
  Vec3 target = recvPosition + recvVelocity * tNext;

  if (state < 10) {
    // ReadState has already run the fire step for a new record, so this waits until the record is
    // at least a tick old.
    if (recvTime + std::int32_t(ws.tickMs) <= now) FireStep();
    const Vec3 c = (target - bodyMatrix->Translation()) * rate;
    TakeAttitudeTurned(recvAttitude, yawRate * age);
    // c is the average velocity that reaches the target in one tick. Starting from the present
    // velocity, a constant acceleration of twice the difference, divided by the tick time, covers
    // exactly that distance.
    forceAccel = 2.0f * (c - velocity) * rate;
    contactAccel = velocityKick = Vec3{};
    spinAccel = 0.0f;
    TakeWaitingImpulse();
    forceAccel.y += ws.prefs.gravity;
    WheeledPhysics(this);
    trueVelocity = velocity;
    // On water the vertical speed is replaced by the one that reaches the floating height within a
    // tick; trueVelocity keeps what the physics gave.
    if (body.floating) velocity.y = (K().floating_height - bodyMatrix->Translation().y) * rate;
    const Vec3 forward = bodyMatrix->Row(2);
    if (contactFraction != 0.0f) speed = Vec3Dot(velocity, forward);
    pitchRate = rollRate = 0.0f;
    spin = Vec3Dot(velocity, forward) * wheelDiameterInv;
    SpringsAtRest();
    if (activeLink.linked())
      TriggerZonesTest(bodyMatrix->Translation(), instance.head.radius, this, std::fabs(speed) < 0.1f ? 0x25 : 0x15);
    return;
  }
  // A floating wreck is drawn no higher than it floats.
  if (body.floating) target.y = std::min(target.y, K().floating_height);
  FollowRecordDying(target, age);
  DyingStep();
  // Set after DyingStep so that its vertical speed is overridden: a floating wreck sinks at 10
  // until its target is below the sunken height, then stops.
  if (target.y < K().sunken_height)
    velocity.y = 0.0f;
  else if (body.floating)
    velocity.y = -10.0f;
}

// Feeds the jeep's state to the hash in a fixed order; reordering changes the result, so machines
// that compare hashes need the same sequence. The flag goes in as its handle, or 0, because a
// pointer would differ between processes.
void JeepStateHash(WorldHash& h, GameObject* object) {
  Jeep* j = AsJeep(object);
  if (!j) return;
  h.U8(j->state);
  h.U8(j->pendingBits);
  for (const ModelPart& p : j->instance.head.parts) {
    h.U32(p.model);
    for (float f : p.rot) h.F32(f);
    for (float f : p.pos) h.F32(f);
  }
  for (float f : {j->stretch, j->stretchSpeed, j->gunAimSpeed, j->targetGunYaw, j->steerAngle, j->wheelRoll})
    h.F32(f);
  h.U8(j->barrelSide);
  h.U8(j->fireThisTick);
  h.U32(j->bullets);
  h.I32(j->engineStartTime);
  h.I32(j->gun.nextShotTime);
  h.U32(j->carriedFlag ? j->carriedFlag->handle : 0);
  HashReceivedMotion(h, *j);
}

// Gives null instead of throwing when memory runs out, so the caller has to check.
Vehicle* NewJeep(Participant* participant, int poolIndex) { return new (std::nothrow) Jeep(participant, poolIndex); }
