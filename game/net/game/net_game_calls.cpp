// What the game session and the world call of the network: the host, groups and
// their data, and the network variant of the session. Without a connection nothing
// goes out and every group write is kept in g_netSendLog (the recording that tests
// read).
#include <new>

#include "game/net/game/net_game_session.h"
#include "game/net/transport/net_buffer.h"
#include "game/net/object_records.h"
#include "game/net/connection/net_connection.h"
#include "game/net/net_session.h"
#include "game/net/transport/net_transport.h"

namespace {
// NetSessionConnected looks at the flag alone; the calls below also ask for the directPlay object.
bool Connected() { return g_netConnection.isConnected && g_netConnection.directPlay; }
}  // namespace

bool NetSessionConnected() { return g_netConnection.isConnected != 0; }
bool NetSessionHost() { return g_netConnection.isHost != 0; }

// Offline the answer is 1, not 0. Online the running game's serverPlayer comes first; the search
// through the session serves the time before it is set.
std::uint32_t FindServerPlayer() {
  if (!Connected()) return 1;
  if (g_netGame && g_netGame->serverPlayer) return g_netGame->serverPlayer;
  return FindServerPlayer(nullptr);
}

std::uint32_t NetGameGroup() { return Connected() && g_netGame ? g_netGame->gameGroup : 0; }

// The log entry holds its own copy of the bytes, so `data` need only live for the call.
Result NetSetGroupData(std::uint32_t group, const std::uint8_t* data, std::size_t size) {
  if (!Connected()) {
    NetSendLogAppend("group", group, std::vector<std::uint8_t>(data, data + size));
    return kResultOk;
  }
  return g_netConnection.NetSetGroupData(group, data, std::uint32_t(size));
}

// A group or member of 0 counts as success, so a caller with an unbound record needs no special
// case.
Result NetAddPlayerToGroup(std::uint32_t group, std::uint32_t member) {
  if (!Connected() || !group || !member) return kResultOk;
  return g_netConnection.NetAddPlayerToGroup(group, member);
}

Result NetDeletePlayerFromGroup(std::uint32_t group, std::uint32_t member) {
  if (!Connected() || !group || !member) return kResultOk;
  return g_netConnection.NetDeletePlayerFromGroup(group, member);
}

std::uint32_t NetFirstPlayerInGroup(std::uint32_t group) {
  return Connected() && group ? g_netConnection.NetFirstPlayerInGroup(group) : 0;
}

// Answers 0 when offline or without a member and leaves `out` untouched, so callers must check the
// size first.
std::size_t NetGetData(std::uint32_t member, std::uint8_t* out, std::size_t size, int kind) {
  if (!Connected() || !member) return 0;
  return g_netConnection.NetGetData(member, out, std::uint32_t(size), kind);
}

GameSession* NetGameSessionNew() { return new (std::nothrow) NetGameSession; }

// The cast also fails for a null `game` and for a session that is not a network one.
Result NetGameSessionClientStart(GameSession* game) {
  auto* net = dynamic_cast<NetGameSession*>(game);
  if (!net) return kResultFail;
  return net->NetGameSessionJoin();
}

// The cast picks the GameSession overload; without it this function would call itself without end.
void EventAnnounce(NetGameSession* game, int kind, int flags, const std::uint8_t* colours, std::size_t count) {
  EventAnnounce(static_cast<GameSession*>(game), kind, flags, colours, count);
}
