// The records of tick messages (the state of what a machine simulates, the host's
// score trickle, building changes) and of world-record messages (damage addressed to
// the machine that simulates an object, the catch-up of a late joiner), written into
// and read from network message buffers. Every count, length and index read from the
// network is checked; a bad record ends its message.
#pragma once

#include <cstddef>
#include <cstdint>

class NetGameSession;
class NetMessageBuffer;
struct Complex;

// Record types of tick messages.
inline constexpr std::uint8_t kTickRecordCounts = 0x19;
inline constexpr std::uint8_t kTickRecordScore = 0x1A;
inline constexpr std::uint8_t kTickRecordComplexSync = 0x1B;
inline constexpr std::uint8_t kLastObjectRecordType = 23;

// World record types.
inline constexpr std::uint8_t kWorldRecordEvent = 0x11;
inline constexpr std::uint8_t kWorldRecordDamage = 0x1F;
inline constexpr std::uint8_t kWorldRecordBuildingDamage = 0x20;
inline constexpr std::uint8_t kWorldRecordEstimate = 0x21;
inline constexpr std::uint8_t kWorldRecordMines = 0x22;
inline constexpr std::uint8_t kWorldRecordCarriers = 0x23;
inline constexpr std::uint8_t kWorldRecordBuildings = 0x24;
inline constexpr std::uint8_t kWorldRecordComplexes = 0x25;

// Begins a world-record batch in `buffer` (a machine's buffer) when it is empty, or
// sends the batch first when fewer than `room` bytes are free; then writes the type
// byte (and, in a new batch, the u32 game time). False when the record cannot fit.
bool WorldRecordBegin(NetMessageBuffer* buffer, std::uint8_t type, std::uint32_t room);
// Appends a record, adding its last byte (at most 255) to an earlier record of the
// batch with the same type and the same other bytes.
void WorldRecordAppend(NetMessageBuffer* buffer, std::uint8_t type, const std::uint8_t* data, std::size_t n);
// Sends a machine buffer's batch when it holds anything and empties it.
void WorldRecordFlush(NetMessageBuffer* buffer);

// Appends 0x1a (the host's score trickle) and 0x1b (building changes) to the tick
// message in g_GameBuffer. Answers 1.
int ComplexSyncWrite(NetGameSession* session);

// The records of a received tick message (cursor behind the game time). Answers the
// number of bytes accepted behind the game time (a bad record ends the message).
std::size_t TickStreamApply(NetGameSession* session, NetMessageBuffer* buffer, std::int32_t time);
// The records of a world-record message of `firstType` (cursor behind the game time).
void WorldRecordsApply(NetGameSession* session, NetMessageBuffer* buffer, std::uint8_t firstType, std::int32_t time);

// Frees every queued building change.
void BuildingChangesClear(NetGameSession* session);

// The rate-limited "Warning: Net: " line of a bad network record or message, which
// is counted in g_netRefusedRecords.
extern std::uint32_t g_netRefusedRecords;
void NetBadRecord(const char* what, unsigned type, std::uint32_t sender);
