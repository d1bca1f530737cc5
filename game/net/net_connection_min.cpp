// Until network play exists the connection never connects: no lobby launched the
// program, nothing is polled and there is nothing to leave.
#include "game/net/net_connection.h"

#include <cstring>

NetConnection g_netConnection;

// {6F1C2A40-3B7D-4E15-9A62-5D8E0C4B7A13}
const std::uint8_t kApplicationGuid[16] = {0x40, 0x2A, 0x1C, 0x6F, 0x7D, 0x3B, 0x15, 0x4E,
                                           0x9A, 0x62, 0x5D, 0x8E, 0x0C, 0x4B, 0x7A, 0x13};

// The window is always replaced, while a null guid keeps the id stored before.
Result NetSetWindowAndApp(plat::Window* window, const std::uint8_t guid[16]) {
  g_netConnection.window = window;
  if (guid) std::memcpy(g_netConnection.application, guid, sizeof g_netConnection.application);
  return kResultOk;
}

// Success says nothing about being connected: the lobby flag in g_netConnection is left as it was.
Result NetStartFromLobby() { return kResultOk; }
const char* NetGetPlayerName(std::uint32_t) { return nullptr; }
void NetPoll() {}
void NetLeaveGame() {}
void NetDisconnect(NetConnection*) {}
void NetRefreshSessions(NetConnection*) {}

// All hooks start null, and each command tests its own on every call, so they can be set or
// cleared at run time.
NetCommandHooks g_netCommandHooks;

// Without a hook the caller gets kResultFail, never a false report of a started server.
Result NetHostCommand(const char* name, int kind) {
  return g_netCommandHooks.host ? g_netCommandHooks.host(name, kind) : kResultFail;
}
Result NetConnectCommand(const char* name, int mode, int kind) {
  return g_netCommandHooks.connect ? g_netCommandHooks.connect(name, mode, kind) : kResultFail;
}
// Has no result to return, so a missing hook passes silently.
void NetDumpPlayers() {
  if (g_netCommandHooks.dumpPlayers) g_netCommandHooks.dumpPlayers();
}
void NetSendPing(int count) {
  if (g_netCommandHooks.sendPing) g_netCommandHooks.sendPing(count);
}
