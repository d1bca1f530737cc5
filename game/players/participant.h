// The operations on the 16 participant records of the game: their counts from the
// map, joining a player, the per-tick step, the vehicle counts that travel between
// machines, network membership and the walks over the records.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/result.h"
#include "interface/player.h"

class Vehicle;

// The counts a side starts with: vehicles by kind - 13, bombs, mines, torpedoes.
struct SideCounts {
  std::uint8_t vehicles[kVehicleCountKinds] = {};
  std::uint8_t bombs = 0;
  std::uint8_t mines = 0;
  std::uint8_t torpedoes = 0;
};

// What the game reads of a map's MAP chunk (`size` bytes), each read checked against
// the size: the counts of the parameter block at 0x34..0x43 (a count the map leaves
// at 0 or below comes from the database section "map"; a whole block the chunk is
// too short for gives the database counts; negative counts become 0), the player
// count (signed byte 0x86; -1 when the chunk is too short) and the random team order
// (bit 0 of byte 0x87; off when the chunk is too short).
SideCounts MapSideCounts(const std::uint8_t* header, std::size_t size);
int MapPlayerCount(const std::uint8_t* header, std::size_t size);
bool MapRandomTeamOrder(const std::uint8_t* header, std::size_t size);
// The loaded map's MAP chunk and its size (null and 0 without a map).
const std::uint8_t* LoadedMapHeader(std::size_t* size);

// Sets the colour and the counts of the loaded map. 0.
Result ParticipantSetColour(Participant* p, int colour);
// A side without a carrier has no helicopters, jets or PT boats.
void ParticipantLoseCarrier(Participant* p);
// Binds the record to a player (called by the session's add-player).
void ParticipantJoin(Participant* p, Player* player, int memberByte, int team, int colourEntry, const char* name);
// The per-tick step of a joined record in the kinds below 4, and in the jet modes.
void ParticipantTick(Participant* p);
void JetModeParticipantTick(Participant* p);
// The record's vehicle of a kind 13..18; null for any other kind.
Vehicle* ParticipantVehicle(Participant* p, int kind);

// The 9 identity bytes (name, its zero byte, colour, team, member byte, colour
// entry) that the host publishes as the colour group's data.
inline constexpr std::size_t kParticipantIdentityBytes = 9;
void ParticipantIdentity(const Participant& p, std::uint8_t out[kParticipantIdentityBytes]);

// The six counts in three bytes, a nibble each: (heli << 4) | jet, (PT boat << 4) |
// tank, (jeep << 4) | ASV. A nibble holds 0..15; a count above 15 is sent as 15,
// which means "15 or more".
inline constexpr std::size_t kVehicleCountBytes = 3;
void VehicleCountsPack(const std::uint8_t counts[kVehicleCountKinds], std::uint8_t out[kVehicleCountBytes]);
// Lowers each count to the received one when that is smaller (a received 15 never
// lowers a count above 15). Fewer than 3 bytes change nothing: false.
bool VehicleCountsMerge(std::uint8_t counts[kVehicleCountKinds], const std::uint8_t* data, std::size_t size);
// The record's counts as three bytes of a message, and merged from one.
void ParticipantWriteCounts(const Participant* p, std::uint8_t out[kVehicleCountBytes]);
bool ParticipantMergeCounts(Participant* p, const std::uint8_t* data, std::size_t size);

// Network membership of the colour.
Result ParticipantSetMember(Participant* p, std::uint32_t memberId);
void ParticipantUpdateMember(Participant* p, std::uint32_t memberId);

// The records in colour order: those with a bunker, or every record in the jet
// modes; null at the end (and without a game).
Participant* GameFirstParticipant();
Participant* GameNextParticipant(Participant* p);
// The joined record with that last member id and member byte, or null.
Participant* GameFindParticipantByMember(std::uint32_t memberId, int memberByte);
// The joined record whose 4-letter name equals the given one, or null.
Participant* GameFindParticipantByName(const char* name);
