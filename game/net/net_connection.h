// The program's one network connection, as the shell reaches it: set up at start,
// polled while no game runs, left at shutdown.
#pragma once

#include <cstdint>

#include "common/result.h"

namespace plat {
struct Window;
}

struct NetConnection {
  plat::Window* window = nullptr;
  std::uint8_t application[16] = {};  // the program's application id
  std::int32_t inPlay = 0;  // a network game is in play
  std::int32_t lobby = 0;   // a lobby launched the program and the connection is up
  std::int32_t host = 0;    // this machine hosts
};

extern NetConnection g_netConnection;

// The program's application id.
extern const std::uint8_t kApplicationGuid[16];

// Keeps the window and the application id. 0.
Result NetSetWindowAndApp(plat::Window* window, const std::uint8_t guid[16]);
// Connects through the lobby when a lobby launched the program. 0 or the failure.
Result NetStartFromLobby();
// The short name of a player of the session, or null.
const char* NetGetPlayerName(std::uint32_t playerId);
// The per-frame network work while no game runs.
void NetPoll();
// Deletes the current game, disconnects, clears the statistics; safe when not connected.
void NetLeaveGame();
// Leaves the session.
void NetDisconnect(NetConnection* connection);
// Once per menu frame: restarts the session listing while the menus list sessions.
void NetRefreshSessions(NetConnection* connection);
