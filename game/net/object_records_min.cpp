// Until network play is built: tick records are laid into g_GameBuffer, damage
// records are logged instead of batched and sent.
#include "game/net/object_records.h"

#include <algorithm>

#include "game/net/transport/net_buffer.h"
#include "game/net/net_session.h"
#include "game/players/session/game_session.h"
#include "game/vehicles/vehicle_services.h"
#include "game/world/objects/object_table.h"

namespace {

// The open record of the tick message: the offset of its type byte behind the
// message's begin (the count byte follows), or -1 when none is open.
std::int64_t s_openRecord = -1;

void OpenRecord(std::uint8_t type) {
  NetMessageBuffer* b = &g_GameBuffer;
  const std::int64_t written = NetBufferLength(b);
  if (s_openRecord >= 0 && s_openRecord + 1 < written && b->begin[s_openRecord] == type &&
      b->begin[s_openRecord + 1] < 255) {
    ++b->begin[s_openRecord + 1];
    return;
  }
  s_openRecord = -1;
  std::uint8_t* header = NetBufferWriteAt(b, 2);
  if (!header) return;
  header[0] = type;
  header[1] = 1;
  s_openRecord = header - b->begin;
}

}  // namespace

void NetSendObjectCommand(std::uint32_t machine, std::uint8_t objectIndex, std::uint8_t command, int argument) {
  const std::uint8_t amount = std::uint8_t(std::clamp(argument, 0, 255));
  g_netSendLog.push_back({"world", machine, {kWorldRecordObjectCommand, objectIndex, command, amount}});
}

void TickRecordAddObject(GameObject* object) {
  if (!object) return;
  const std::uint32_t type = object->manager ? object->manager->type : object->type;
  OpenRecord(std::uint8_t(type));
  NetWriteU8(&g_GameBuffer, object->poolIndex);
}

void TickRecordOpen(std::uint8_t type) { OpenRecord(type); }

void TickRecordsBegin() { s_openRecord = -1; }

int TickRecordOpenType() {
  const NetMessageBuffer* b = &g_GameBuffer;
  if (s_openRecord < 0 || s_openRecord + 1 >= NetBufferLength(b) || b->begin[s_openRecord + 1] == 0) return -1;
  return b->begin[s_openRecord];
}

void PackObjectRef(NetMessageBuffer* buffer, ObjectHandle handle) {
  // Only roster vehicles can be named: the reader looks the index up in the roster.
  GameObject* object = ObjectByHandle(handle);
  const bool vehicle = object && object->type >= kObjectHeli && object->type <= kObjectAsv;
  NetWriteU8(buffer, vehicle ? object->poolIndex : kNoObjectRef);
}

ObjectHandle UnpackObjectRef(NetMessageBuffer* buffer) {
  const std::uint8_t index = NetReadU8(buffer);
  if (NetBufferFailed(buffer) || index == kNoObjectRef) return g_noObjectHandle;
  Vehicle* v = RosterVehicleByPoolIndex(index);
  return v && v->awake ? v->handle : g_noObjectHandle;
}
