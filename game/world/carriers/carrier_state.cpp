// The carrier's network state: the record its owner machine sends in the tick
// message and in the catch-up of a joining machine, the replay of a received record
// up to now, and the carriers' part of the world hash.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/world_hash.h"
#include "game/app/app.h"
#include "game/net/transport/net_buffer.h"
#include "game/net/transport/net_packers.h"
#include "game/net/object_records.h"
#include "game/world/carriers/carrier.h"
#include "game/world/carriers/carrier_tables.h"
#include "game/world/munitions/munition_common.h"
#include "game/world/objects/object_table.h"
#include "interface/map_data.h"

namespace {

// The speed byte: the share of the full speed in 255ths, truncated.
std::uint8_t SpeedByte(float speed) {
  const float full = CarrierSettings().speed;
  if (!(full > 0.0f)) return 0;
  const float v = speed * 255.0f / full;
  if (!(v > 0.0f)) return 0;
  return v >= 255.0f ? 255 : std::uint8_t(v);
}

}  // namespace

void Carrier::WriteFields(NetMessageBuffer* buffer) {
  PackPositionXZ(buffer, Position());
  NetWriteU16(buffer, std::uint16_t(NetQuantizeField(Heading(), kNetAngle16Scale, 16)));
  NetWriteU8(buffer, SpeedByte(speed));
  NetWriteU8(buffer, std::uint8_t(BuoyIndex()));
  PackBit(buffer, state == kCarrierSunk ? 1 : 0);
}

void Carrier::WriteState(NetMessageBuffer* buffer) {
  NetMessageBuffer* out = buffer ? buffer : &g_GameBuffer;
  TickRecordAddObject(this);
  WriteFields(out);
  // The state this machine sends is the state every machine holds.
  synced = 1;
  if (auto* m = static_cast<CarrierManager*>(manager)) {
    m->sentInTick = 1;
    m->sentTime = MunitionNow();
  }
}

void CarrierWriteCatchUp(GameObject* carrier, NetMessageBuffer* writer) {
  if (Carrier* c = AsCarrier(carrier); c && writer) c->WriteFields(writer);
}

void Carrier::ReadState(NetMessageBuffer* buffer, int recordTime) {
  Vec3 p = Position();
  UnpackPositionXZ(buffer, &p);
  const float heading = float(NetReadU16(buffer)) * kNetAngle16Step;
  const float newSpeed = float(NetReadU8(buffer)) * CarrierSettings().speed / 255.0f;
  const int buoyIndex = NetReadU8(buffer);
  const bool sunk = UnpackBit(buffer) != 0;
  // A cut record changes nothing; neither does one naming a buoy the map lacks.
  if (NetBufferFailed(buffer)) return;
  if (buoyIndex != kNoBuoy && !BuoyAt(buoyIndex)) return;
  if (!IsLocal() && activeLink.linked()) {
    if (sunk) {
      strength = 0.0f;
      Mat34& m = Matrix();
      m[9] = p.x;
      m[11] = p.z;
      if (state != kCarrierSunk) SetHullHeading(heading);
    } else {
      FastForward(recordTime, newSpeed, p.x, p.z, heading, buoyIndex);
    }
  }
  synced = 1;
}

void Carrier::FastForward(int recordTime, float newSpeed, float x, float z, float heading, int buoyIndex) {
  speed = newSpeed;
  live = 0;
  Matrix().SetTranslation({x, BottomOffset(), z});
  SetHullHeading(heading);
  RetargetFromBuoy(BuoyAt(buoyIndex));
  const std::int32_t now = MunitionNow();
  const std::int32_t tick = std::int32_t(g_worldSettings.tickMs);
  const std::uint32_t savedStep = g_worldSettings.stepMs;
  if (tick > 0) {
    // A record from the future is not replayed; one older than the cap from the cap.
    std::int64_t t = std::max<std::int64_t>(recordTime, std::int64_t(now) - kCarrierMaxReplayMs);
    SetTickTime(std::uint32_t(tick));
    for (; t < now && activeLink.linked(); t += tick) {
      TickUpdate();
      if (activeLink.linked()) FrameUpdate();
    }
  }
  live = 1;
  SetTickTime(savedStep);
}

namespace {

// The layout by its text: whether two equal literals are one object is the build's
// choice, so their addresses never go into the hash.
std::uint8_t CarrierLayoutNumber(const char* layout) {
  if (!layout) return 3;
  if (std::strcmp(layout, kCarrierLayoutNormal) == 0) return 0;
  return std::strcmp(layout, kCarrierLayoutLift) == 0 ? 1 : 2;
}

}  // namespace

void CarriersStateHash(WorldHash& h) {
  h.I32(g_carriers.count);
  for (int i = 0; i < g_carriers.count; ++i) {
    Carrier* c = CarrierByPoolIndex(i);
    if (!c) continue;
    h.U8(c->state);
    h.U8(c->activeLink.linked() ? 1 : 0);
    h.U8(c->instance.colour);
    h.U8(c->instance.team);
    h.Bytes(c->instance.parts[kCarrierPartHull].rot, sizeof(float) * 12);
    h.F32(c->instance.parts[kCarrierPartLift].pos[1]);
    h.Bytes(c->instance.parts[kCarrierPartBoatDoor].pos, sizeof(float) * 3);
    h.U8(CarrierLayoutNumber(c->instance.layout));
    h.U8(std::uint8_t(c->BuoyIndex()));
    h.F32(c->headingTarget);
    h.Bytes(&c->targetPoint, sizeof c->targetPoint);
    h.I32(c->nextRetarget);
    h.I32(c->timer);
    h.U32(c->cargo);
    h.F32(c->speed);
    h.F32(c->strength);
    h.Bytes(c->sinkDepth, sizeof c->sinkDepth);
    h.U8(c->live);
    h.U8(c->synced);
    h.I32(c->nextSend);
    auto mount = [&h](const GunMount& m) {
      h.F32(m.yaw);
      h.F32(m.pitch);
      h.U32(m.target);
      h.U32(m.fireCountdown);
      h.U8(m.barrel);
      h.U8(m.onTarget);
    };
    for (const CannonMount& m : c->cannons) mount(m);
    for (const LauncherMount& m : c->launchers) mount(m);
  }
}
