// The game offer that travels between the lobby client and the plug-in, and the
// launch files made from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace lobby {

enum OfferGameType : std::uint8_t { kGameRogue = 0, kGameTeam = 1, kGameJetDuel = 2 };

// Join time: 0 = 1 minute, 1 = 5, 2 = 10, 3 = 20, 4 = no limit.
enum JoinTimeCode : std::uint32_t { kJoin1 = 0, kJoin5 = 1, kJoin10 = 2, kJoin20 = 3, kJoinInfinite = 4 };

inline constexpr std::uint32_t kOptionTeamMask = 0x07;  // bits 0-2: team count (2 to 4)
inline constexpr int kOptionJoinShift = 3;              // bits 3-5: join-time code
inline constexpr std::uint32_t kOptionJoinMask = 0x38;
inline constexpr std::uint32_t kOptionAutoAssign = 0x40;  // bit 6: automatic team assignment

inline constexpr std::size_t kMapNameSize = 16;

// Exchanged with the lobby client byte for byte (little-endian).
struct OfferSettings {
  std::uint8_t tag;         // 1 when the plug-in made the offer (not read)
  std::uint8_t gameType;    // OfferGameType
  std::uint8_t flagsToWin;  // 1 to 255
  std::uint8_t reserved;
  std::uint32_t options;
  char mapName[kMapNameSize];  // base name of the map file, zero-terminated
};
static_assert(sizeof(OfferSettings) == 24);
inline constexpr int kOfferSize = int(sizeof(OfferSettings));

inline int TeamCount(const OfferSettings& o) { return int(o.options & kOptionTeamMask); }
inline std::uint32_t JoinCode(const OfferSettings& o) { return (o.options & kOptionJoinMask) >> kOptionJoinShift; }
inline bool AutoAssign(const OfferSettings& o) { return (o.options & kOptionAutoAssign) != 0; }

// Tag 1, Rogue, 1 flag to win, 2 teams, no join limit, automatic assignment, map "Sun".
OfferSettings DefaultOffer();

// The record from its 24 bytes and back, field by field.
OfferSettings OfferFromBytes(const std::uint8_t* bytes);
void OfferToBytes(const OfferSettings& offer, std::uint8_t* bytes);

// A plain map base name: 1 to 15 characters, none a control character, a blank, a
// quotation mark, ';', '/', '\' or ':'; `size` bytes hold it and its terminator.
bool PlainMapName(const char* name, std::size_t size);

// An offer another player may have made, fit to show: a known game type, 2 to 4
// teams, a known join code, at least one flag and a plain map name.
bool OfferIsSound(const OfferSettings& offer);

// Minutes of a join-time code (no limit: 32768).
int JoinMinutes(std::uint32_t code);

// The launch script's text without its terminator: the map line by game type, then
// the join time.
std::string LaunchScript(const OfferSettings& offer);

}  // namespace lobby
