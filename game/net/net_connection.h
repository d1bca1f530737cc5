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

// Connection kinds of the "host" and "connect" commands.
enum NetConnectionKind : int {
  kNetKindNone = 0,
  kNetKindIpx = 1,
  kNetKindTcpIp = 2,
  kNetKindSerial = 3,
  kNetKindModem = 4,
};

// Connect modes of NetConnectCommand.
inline constexpr int kNetConnectDefault = 2;
inline constexpr int kNetConnectAuto = 3;
inline constexpr int kNetConnectNamed = 4;

// Starts a server (name or null, connection kind). 0 when it started.
Result NetHostCommand(const char* name, int kind);
// Connects to a server (name or null, connect mode, connection kind). 0 when connected.
Result NetConnectCommand(const char* name, int mode, int kind);
// Prints every player and group of the session to the console.
void NetDumpPlayers();
// Sends a ping to the server player.
void NetSendPing(int count);

// Until network play is built the four commands above go to these hooks (tests set
// them); without a hook nothing starts, connects or is sent.
struct NetCommandHooks {
  Result (*host)(const char* name, int kind) = nullptr;
  Result (*connect)(const char* name, int mode, int kind) = nullptr;
  void (*dumpPlayers)() = nullptr;
  void (*sendPing)(int count) = nullptr;
};
extern NetCommandHooks g_netCommandHooks;
