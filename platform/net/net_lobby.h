// Lobby settings: what our lobby host writes for a game it starts, so that the game
// hosts or joins at once. The file named by TARVEX_LOBBY is text, one "key value" line
// each (blank lines and lines from "#" are skipped), the first line "tarvex-lobby 1":
//   create yes|no        this machine hosts (yes) or joins (no)
//   game NAME            the game's name, 1 to 63 printable bytes (blanks allowed)
//   limit N              player limit, 0 (none) to 64
//   flags N              session flags (decimal or 0x hex); only the migrate-host bit
//   player NAME          the player's short name, 1 to 15 printable bytes, no blanks
//   kind 1|2             local network or TCP/IP
//   address HOST[:PORT]  the host's address (TCP/IP); joining without it, the game
//                        named is found by broadcast
//   application HEX      optional: 32 hex digits, the game's application id
// Every field is checked: a bad or repeated one, an unknown key or a missing one makes
// the file unusable, with an "ERROR: " line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/net/net_play.h"

namespace plat {

struct NetLobbySettings {
  bool create = false;
  std::string game;
  std::uint32_t maxPlayers = 0;
  std::uint32_t flags = 0;
  std::string player;
  std::uint32_t kind = kNetKindTcpIp;
  std::string address;
  NetGuid application{};
};

inline constexpr std::size_t kNetMaxLobbyFileBytes = 4096;

// Reads settings from the file's text; false with `error` set when it does not read.
bool ParseLobbySettings(std::string_view text, NetLobbySettings& out, std::string& error);
// The file's text for `settings` (what the lobby host writes).
std::string WriteLobbySettings(const NetLobbySettings& settings);
// The settings block of a lobby-started game, its size asked first: with a null or
// short buffer kNetBufferTooSmall and the size needed in `size`, else the block (the
// settings file's text, checked) and its size. kNetNotLobbied unless TARVEX_LOBBY
// names a readable file of good settings (a bad one also logs an "ERROR: " line).
std::uint32_t GetLobbySettings(void* buffer, std::uint32_t& size);
// The settings of a lobby-started game, read through GetLobbySettings.
std::uint32_t ReadLobbySettings(NetLobbySettings& out);

}  // namespace plat
