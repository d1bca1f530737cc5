// The lobby settings reader over arbitrary text: settings that read are within every
// field's limits and read back the same from what the lobby host would write.
#include <cstdint>
#include <string>

#include "platform/net/net_lobby.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  plat::NetLobbySettings s;
  std::string error;
  if (!plat::ParseLobbySettings(text, s, error)) {
    if (error.empty()) __builtin_trap();
    return 0;
  }
  if (s.game.empty() || s.game.size() > plat::kNetMaxSessionNameBytes || s.player.empty() ||
      s.player.size() > plat::kNetMaxNameBytes || s.maxPlayers > plat::kNetMaxMachines ||
      (s.kind != plat::kNetKindLocal && s.kind != plat::kNetKindTcpIp) || (s.flags & ~plat::kNetSessionMigrateHost) != 0)
    __builtin_trap();
  plat::NetLobbySettings again;
  if (!plat::ParseLobbySettings(plat::WriteLobbySettings(s), again, error) ||
      plat::WriteLobbySettings(again) != plat::WriteLobbySettings(s))
    __builtin_trap();
  return 0;
}
