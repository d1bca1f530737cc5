// The jet class: construction, both activations, its small overrides and its network
// state. The tick and the flight model are in jet_flight.cpp, the weapons, the frame
// update and the explosion in jet_weapons.cpp.
#include "game/vehicles/jet/jet.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "common/math/math3d.h"
#include "common/math/random.h"
#include "common/terrain.h"
#include "common/math/vector_ops.h"
#include "common/world_hash.h"
#include "game/core/data/db_schema.h"
#include "game/core/input/force_feedback.h"
#include "game/world/ground/model_boxes.h"
#include "game/core/sound/sound_manager.h"
#include "game/net/transport/net_buffer.h"
#include "game/net/transport/net_packers.h"
#include "game/net/object_records.h"
#include "game/players/session/game_session.h"
#include "game/vehicles/core/body_frame.h"
#include "game/vehicles/core/vehicle_base.h"
#include "game/vehicles/core/vehicle_roster.h"
#include "game/vehicles/core/vehicle_settings.h"
#include "game/vehicles/effect_spawners.h"
#include "game/vehicles/core/carrier_services.h"
#include "game/vehicles/physics/tracked_body.h"
#include "game/world/game_object.h"
#include "game/world/map/complex_grid.h"
#include "game/world/model_instance.h"
#include "game/world/objects/hulk.h"
#include "game/world/objects/object_table.h"
#include "interface/map_data.h"
#include "interface/player.h"

JetClassData g_jetClass;

const Vec3 JetContactPoints[kJetContactPointCount] = {
    {-6.408f, -1.8179f, 0.86352f}, {6.408f, -1.8179f, 0.86352f}, {0.0f, -1.2726f, 7.2263f},
    {-2.136f, 1.9997f, -7.0445f},  {2.136f, 1.9997f, 7.0445f},   {0.0f, -1.2271f, 2.4088f},
    {0.0f, -2.7723f, 1.5452f},
};

namespace {

using namespace jet_settings;
Vec3 V(const float (&a)[3]) { return {a[0], a[1], a[2]}; }

// The ring of the air start: its radius, the candidates and the height above the
// map's highest altitude entry.
constexpr float kAirStartRadius = 400.0f;
constexpr int kAirStartCandidates = 32;
constexpr float kAirStartAbove = 5.0f;
// No vehicle has this team: the air start's nearest-vehicle query counts them all.
constexpr std::uint8_t kAnyTeam = 16;
// A copy's received position is trusted within this distance of where it flies.
constexpr float kSnapDistance = 40.0f;
// While slow, a record's age counts at most this much (ms).
constexpr std::int32_t kSlowAgeCap = 300;

void CheckSettings() {
  VEHICLE_SETTING_POSITIVE(obj_jet, speed_max);
  VEHICLE_SETTING_POSITIVE(obj_jet, strength);
  VEHICLE_SETTING_POSITIVE(obj_jet, bullets);
  VEHICLE_SETTING_POSITIVE(obj_jet, pitch_max);
  VEHICLE_SETTING_POSITIVE(obj_jet, turn_max);
  VEHICLE_SETTING_POSITIVE(obj_jet, roll_max);
  VEHICLE_SETTING_POSITIVE(obj_jet, max_altitude);
  VEHICLE_SETTING_POSITIVE(obj_jet, hover_threshhold);
}

void FillClassData() {
  JetClassData& c = g_jetClass;
  FuelRateInit(&c.fuelRate, K().fuel_distance, std::uint16_t(K().fuel_hover), K().speed_max, 0.5f * K().speed_max);
  const bool noMarker = g_currentGame && (g_currentGame->info.mode & kGameNoTeams);
  c.layouts = noMarker ? kJetLayoutsPlain : kJetLayoutsMarked;
  PlaceModelPart(&c.markerPart, std::uint32_t(K().model_marker), V(K().loc_marker));
}

AircraftRateRanges RateRanges() { return {K().pitch_max, K().turn_max, K().roll_max}; }

// The bank limit of the easy controls on a matrix: a jet rolled past the vertical is
// rolled back so that its up axis is level again (a bank of 90 degrees with the nose
// level).
void BankLimit(Mat34* m) {
  const float upY = std::clamp((*m)[4], -1.0f, 1.0f);
  const float a = std::asin(upY);
  RotateRowsXY(m, (*m)[1] >= 0.0f ? a : -a);
}

}  // namespace

void JetSeedHoverNoise() {
  // From the program's generator (never the clock), so that a scripted run always
  // wobbles alike; its state is read, not drawn from, so that building the jets at
  // game start leaves the sequence of every other draw as it was.
  const std::uint32_t t = RandomState() >> 8;
  g_jetClass.hoverNoise[0] = std::int8_t(std::uint8_t((t & 0xFF) - 0x7F));
  g_jetClass.hoverNoise[1] = std::int8_t(std::uint8_t((((t >> 8) & 0xFF) - 0x7F) ^ ~std::uint32_t(std::uint8_t(g_jetClass.hoverNoise[0]))));
}

void JetBankLimit(Mat34* m) { BankLimit(m); }

Jet::Jet(Participant* owner, int index) : body(reinterpret_cast<Mat34*>(instance.head.parts[kJetBody].rot)) {
  participant = owner;
  CheckSettings();
  FillClassData();
  JetSeedHoverNoise();
  type = kObjectJet;
  poolIndex = std::uint8_t(index);
  ModelInstanceOf<2>& h = instance.head;
  h.colour = owner ? owner->colour : kNoColour;
  h.team = owner ? owner->team : kNoTeam;
  h.flags = 0x10;
  PlaceModelPart(&h.parts[kJetBody], std::uint32_t(K().model), {});
  PlaceModelPart(&h.parts[kJetBomb], std::uint32_t(g_worldSettings.obj_mortar.bomb_model), V(K().loc_bomb));
  instance.marker = &g_jetClass.markerPart;
  flightState = K().takeoff_interval;
  h.layout = "*";
  h.radius = ModelInstanceRadius(GetInstance());
  h.layout = g_jetClass.layouts.bomb;
  bodyBox = ModelBoxOf(K().model);
  // The burst record is part of the jet: it cannot be missing when Launch starts it.
  MachineGunBurstInit(&gun);
  lock.halfAngle = K().lockon_angle;
}

Jet::~Jet() { MachineGunBurstFree(&gun); }

Jet* AsJet(GameObject* object) {
  return object && object->type == kObjectJet ? dynamic_cast<Jet*>(object) : nullptr;
}

float Jet::BottomOffset() {
  if ((instance.head.parts[kJetBody].model & 0xFFFFu) == 0) return 0.0f;
  return 3.0f - ModelBoxOf(K().model).min.y;
}

const char* Jet::LayoutFor(std::uint8_t b) const { return b ? g_jetClass.layouts.bomb : g_jetClass.layouts.noBomb; }

void Jet::SelectLook(std::uint32_t look) {
  std::uint32_t& word = instance.head.parts[kJetBody].model;
  word = (word & 0xFF00FFFFu) | ((look & 0xFFu) << 16);
}

void Jet::RemoveFromPlay() {
  LockOnRefSetHandle(&lock.ref, 0);
  MachineGunBurstStop(&gun);
  Aircraft::RemoveFromPlay();
}

void Jet::RemoveAndForget() {
  if (bomb != 0 && participant && participant->bombs < 255) ++participant->bombs;
  bomb = 0;
  Vehicle::RemoveAndForget();
}

void Jet::PlaceAt(float x, float y, float z) {
  (void)y;
  body->SetTranslation({x, TerrainHeight(TerrainBoundMap(), x, z), z});
}

float Jet::GaugeValue(int kind) {
  switch (kind) {
    case 2: return std::min(body->Translation().y / K().max_altitude, 1.0f);
    // The second height of the aircraft gauges: nothing writes it on a jet.
    case 3: return 0.0f;
    case 4: return float(hitPoints) / float(K().strength);
    case 7: return float(bullets) / float(K().bullets);
    case 9: return float(missiles) / float(std::max(1, int(K().missiles)));
    case 16: return bomb != 0 ? 1.0f : kNoGauge;
    default: return Aircraft::GaugeValue(kind);
  }
}

void Jet::RefreshReserveLook() {
  const bool left = participant && participant->vehiclesLeft[VehicleKindIndex(kObjectJet)] != 0;
  SelectLook(left ? kJetIntact : kJetLeftWingOff);
  instance.head.layout = g_jetClass.layouts.bomb;
}

void Jet::ReadForChaseCamera(ChaseReadings* out) {
  out->takeOffCountdown = flightState;
  out->bombCamera = std::uint8_t(bombCamera);
  out->bombAboard = bomb;
  out->bombPosition = BombPosition();
}

Vehicle* Jet::Activate() {
  // Refused before the carrier is asked or a bomb taken, so that nothing changes for a
  // jet that would never enter play.
  if (!participant || participant->currentVehicle) return nullptr;
  GameObject* carrier = nullptr;
  if (IsLocal()) {
    carrier = participant->carrier;
    if (!carrier || !g_carrierServices.requestLaunch(carrier, this)) return nullptr;
  }
  return Launch(carrier);
}

Vehicle* Jet::Launch(GameObject* carrier) {
  if (!participant || participant->currentVehicle) return nullptr;
  if (carrier) {
    sitsOn = carrier->handle;
    g_carrierServices.liftFrame(carrier, body);
  }
  selfDestroyed = 0;
  Vec3 at = body->Translation();
  at.y += BottomOffset();
  body->SetTranslation(at);

  velocity = Vec3{};
  hitPoints = K().strength;
  flightState = K().takeoff_interval;
  speed = 0.0f;
  yawRate = pitchRate = rollRate = turnPitch = 0.0f;
  recvAttitude = Quaternion{};
  bombCamera = 0;
  nextMissileTime[0] = nextMissileTime[1] = 0;
  deathTime = -1;
  droppedBomb = 0;
  missiles = std::uint8_t(K().missiles);
  bullets = std::uint16_t(K().bullets);
  pendingBits = 0;
  if (participant->bombs > 0) {
    bomb = 1;
    --participant->bombs;
  } else {
    bomb = 0;
  }
  instance.head.layout = LayoutFor(bomb);
  MachineGunBurstStart(&gun, this, V(K().loc_gun_pt), K().machine_gun_range, K().machine_gun_speed,
                       std::int8_t(K().machine_gun_damage));
  SpawnFlames(0.9f);
  LockOnRefSetHandle(&lock.ref, 0);
  lock.ref.lockTime = 0;
  lock.halfAngle = K().lockon_angle;
  SelectLook(kJetIntact);
  VehicleRestartEngineVoice(this, g_worldSettings.sfx.jet_motor_exterior, instance.head.parts[kJetBody].pos);
  if (Joystick* device = VehicleInputDevice(this)) JoystickStartRumble(device, kObjectJet);
  jetFlameScale = downFlameScale = 0.0f;
  return Aircraft::Activate();
}

Vehicle* Jet::ActivateAirborne() {
  if (!participant || participant->currentVehicle) return nullptr;
  *body = kMat34Identity;
  body->SetTranslation({});
  const MapData* map = TerrainBoundMap();
  const float cell = map ? map->cellSize : 1.0f;
  const float top = map && map->altitudes ? map->altitudes[255] : 0.0f;
  const Vec3 centre{map ? float(map->width) * cell * 0.5f : 0.0f, top + kAirStartAbove,
                    map ? float(map->height) * cell * 0.5f : 0.0f};
  // The farthest candidate from every vehicle in play, the earliest on a tie; with no
  // vehicle in play the first candidate stays.
  float best = 0.0f;
  Vec3 at{};
  for (int i = 0; i < kAirStartCandidates; ++i) {
    const float heading = -kPi + float(i) * (kPi / 16.0f);
    Vec3 offset;
    VectorFromAngles(&offset, 0.0f, heading, kAirStartRadius);
    const Vec3 p = centre + offset;
    float d = 0.0f;
    const Vehicle* nearest = FindNearestEnemyToPoint(kAnyTeam, p, &d);
    if (i == 0 || (nearest && d > best)) {
      at = p;
      if (nearest) best = d;
    }
  }
  body->SetTranslation(at);
  MatrixLookAt(body, centre, {0.0f, 1.0f, 0.0f});
  body->SetTranslation(at);

  sitsOn = 0;
  velocity = Vec3{};
  hitPoints = K().strength;
  flightState = kJetFlying;
  speed = 0.0f;
  throttle = 0.0f;
  yawRate = pitchRate = rollRate = turnPitch = 0.0f;
  bombCamera = 0;
  nextMissileTime[0] = nextMissileTime[1] = 0;
  deathTime = -1;
  missiles = std::uint8_t(K().missiles);
  bullets = std::uint16_t(K().bullets);
  pendingBits = 0;
  bomb = 0;
  instance.head.layout = LayoutFor(0);
  MachineGunBurstStart(&gun, this, V(K().loc_gun_pt), 100.0f, 200, 1);
  SpawnFlames(1.0f);
  LockOnRefSetHandle(&lock.ref, 0);
  lock.ref.lockTime = 0;
  lock.halfAngle = K().lockon_angle;
  SelectLook(kJetIntact);
  VehicleRestartEngineVoice(this, g_worldSettings.sfx.jet_motor_exterior, instance.head.parts[kJetBody].pos);
  return Vehicle::Activate();
}

void Jet::WriteState(NetMessageBuffer* buffer) {
  if (flightState < kJetFinalApproach) pendingBits |= kJetDying;
  Mat34 sent = *body;
  if ((pendingBits & kJetBankLimit) && sent[4] < 0.0f) {
    rollRate = 0.0f;
    BankLimit(&sent);
  }
  TickRecordAddObject(this);
  std::uint8_t bits = std::uint8_t(pendingBits & ~kJetBankLimit);
  if (lock.ref.lockTime > Now()) bits |= kJetBankLimit;
  if (bomb != 0) bits |= kJetBombAboard;
  NetWriteU8(buffer, bits);
  PackObjectRef(buffer, lock.ref.target);
  PackAircraftMotion(buffer, sent, pitchRate, yawRate, rollRate, RateRanges(), velocity);
  // Held to a byte: a speed past speed_max (a dive) sends 255.
  NetWriteU8(buffer, HeldByte(speed * 255.0f / K().speed_max));
  if (bits & kJetDying) NetWriteU8(buffer, std::uint8_t(std::int8_t(flightState)));
}

void Jet::ReadState(NetMessageBuffer* buffer, int time) {
  // The whole record first: a short one changes nothing.
  const std::uint8_t bits = NetReadU8(buffer);
  const ObjectHandle target = UnpackObjectRef(buffer);
  AircraftMotionRecord motion;
  motion.Unpack(buffer);
  const std::uint8_t speedByte = NetReadU8(buffer);
  const std::int8_t state = (bits & kJetDying) ? std::int8_t(NetReadU8(buffer)) : std::int8_t(0);
  if (NetBufferFailed(buffer)) {
    VehicleStateRecordFailed(buffer, this);
    return;
  }

  bool restarted = false;
  const bool newLife = (pendingBits & kJetDying) && !(bits & kJetDying);
  if (!activeLink.linked() || newLife) {
    if (participant && participant->currentVehicle) participant->currentVehicle->RemoveFromPlay();
    if (newLife) {
      // The old jet's wreck stays where it fell.
      Hulk* wreck = SpawnHulk(g_wreckManager, *GetInstance(), instance.head.parts[kJetBody], bomb ? -80 : -16, 3,
                              velocity, {pitchRate, rollRate, yawRate});
      if (wreck) SpawnGlowPyro(body->Translation(), 1.0f, 120000, wreck);
    }
    handle = ObjectHandleAdvance(handle);
    restarted = ActivateAirborne() != nullptr;
  }
  pendingBits = bits;
  recvTime = time;
  lock.ref.lockTime = (bits & kJetBankLimit) ? time + K().lockon_time / 2 : time - 1;
  LockOnRefSetHandle(&lock.ref, target);
  ActOnBits(pendingBits);
  pendingBits &= std::uint8_t(~kJetShotBits);

  KeepRecordMotion(motion, RateRanges(), &pitchRate, &yawRate, &rollRate);
  speed = K().speed_max * float(speedByte) / 255.0f;

  if (bits & kJetDying) {
    if (state != flightState) {
      flightState = state;
      switch (state) {
        case kJetShotDown: WingOff(1), WingOff(0); break;
        case kJetRightWingLost: WingOff(0); break;
        case kJetLeftWingLost: WingOff(1); break;
        default: Explode(); break;
      }
    }
  } else {
    flightState = kJetFlying;
  }

  std::int32_t age = Now() - recvTime;
  if (speed <= K().hover_threshhold) age = std::min(age, kSlowAgeCap);
  const Vec3 expected = recvPosition + recvVelocity * (float(age) / 1000.0f);
  if (restarted || Vec3Length(expected - body->Translation()) > kSnapDistance) {
    MatrixFromQuaternion(body, recvAttitude);
    body->SetTranslation(expected);
  }
}

void Jet::ApplyState() {
  const WorldSettings& ws = g_worldSettings;
  const std::int32_t now = Now();
  if (pendingBits & kJetBombAboard) bomb = 1;
  else if (bomb != 0) DropBomb();
  ComplexesMarkSeen(body->Translation(), instance.head.team, VehicleRosterSightRadiusSq());
  ActOnBits(pendingBits);
  pendingBits &= std::uint8_t(~kJetShotBits);

  std::int32_t ahead = now + std::int32_t(ws.tickMs) - recvTime;
  if (speed <= K().hover_threshhold) ahead = std::min(ahead, kSlowAgeCap);
  const Vec3 target = recvPosition + recvVelocity * (float(ahead) / 1000.0f);
  velocity = (target - body->Translation()) * ws.stepRate;

  // The received attitude turned on by the rates for the record's age, the pitch with
  // the frame update's sign.
  const float a = float(now - recvTime) / 1000.0f;
  const Vec3 at = body->Translation();
  MatrixFromQuaternion(body, recvAttitude);
  body->SetTranslation(at);
  RotateRowsYZ(body, -a * pitchRate);
  RotateRowsXY(body, a * rollRate);
  MatrixRotateYaw(body, a * yawRate);
}

void JetClassHash(WorldHash& h) {
  h.U8(std::uint8_t(g_jetClass.hoverNoise[0]));
  h.U8(std::uint8_t(g_jetClass.hoverNoise[1]));
}

void JetStateHash(WorldHash& h, GameObject* object) {
  Jet* j = AsJet(object);
  if (!j) return;
  h.U8(j->pendingBits);
  h.U32(j->instance.head.parts[kJetBody].model);
  for (float f : {j->yawRate, j->pitchRate, j->rollRate, j->turnPitch, j->throttle, j->jetFlameScale,
                  j->downFlameScale, j->lock.halfAngle})
    h.F32(f);
  for (const Vec3* w : {&j->recvVelocity, &j->recvPosition, &j->bombPosition, &j->deckLiftBefore}) {
    h.F32(w->x);
    h.F32(w->y);
    h.F32(w->z);
  }
  h.I32(j->flightState);
  h.U32(j->bombCamera);
  h.U8(j->bomb);
  h.U8(j->missiles);
  h.U32(j->bullets);
  h.I32(j->nextMissileTime[0]);
  h.I32(j->nextMissileTime[1]);
  h.U32(j->lock.ref.target);
  h.I32(j->lock.ref.lockTime);
  h.I32(j->gun.nextShotTime);
  HashReceivedAttitude(h, j->recvAttitude);
  h.I32(j->recvTime);
  h.U32(j->droppedBomb);
  h.U32(j->deckCarrier);
}

Vehicle* NewJet(Participant* participant, int poolIndex) { return new (std::nothrow) Jet(participant, poolIndex); }
