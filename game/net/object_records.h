// What the world objects write of themselves into network messages: their tick
// records in the outgoing tick message, damage addressed to the machine that
// simulates an object, and references to roster vehicles by pool index.
//
// Until network play is built these are minimal: the tick records go into
// g_GameBuffer as the peers will read them, and damage records are kept in
// g_netSendLog (kind "world", the target machine, the record's four bytes).
#pragma once

#include <cstdint>

#include "interface/game_object.h"

class NetMessageBuffer;

// World record type of damage to an object simulated by the receiving machine.
inline constexpr std::uint8_t kWorldRecordObjectCommand = 0x1F;
// The object-reference byte of no object.
inline constexpr std::uint8_t kNoObjectRef = 255;

// Appends world record 0x1F {object index, command byte, argument} for the machine;
// an argument outside 0..255 is cut to that range.
void NetSendObjectCommand(std::uint32_t machine, std::uint8_t objectIndex, std::uint8_t command, int argument);

// Opens or extends the {type, count} record of the object's type in the outgoing tick
// message (g_GameBuffer) and writes the object's pool index; the object then writes
// its state. A record holds at most 255 objects: the next one opens a new record.
void TickRecordAddObject(GameObject* object);
// Opens or extends a {type, count} record that carries its writer's own data.
void TickRecordOpen(std::uint8_t type);
// The type of the open record of the tick message when it holds an entry, else -1.
int TickRecordOpenType();
// Forgets the open record: the tick message is begun anew.
void TickRecordsBegin();

// An object reference as one byte: the pool index of the roster vehicle the handle
// names, 255 for no object or a stale handle.
void PackObjectRef(NetMessageBuffer* buffer, ObjectHandle handle);
// The handle of the roster vehicle with the byte's pool index; 255, a pool index the
// roster does not have and a vehicle out of play give the no-object handle.
ObjectHandle UnpackObjectRef(NetMessageBuffer* buffer);
// The roster vehicle that the byte names, in play or not; null for 255 and for a pool
// index the roster does not have. Sets `handle` as UnpackObjectRef answers it.
class Vehicle;
Vehicle* UnpackVehicleRef(NetMessageBuffer* buffer, ObjectHandle* handle);
