// The program's one network connection: the session layer object, the provider it is
// bound to, the listing of games, hosting and joining, this machine's player, the
// lobby start, and the thin calls the game protocol makes once a session exists
// (sends with their estimate of how long the line is busy, receives, groups, players,
// data, names, the session description). Everything runs on the main thread; nothing
// waits on the layer's events: the callers poll NetReceive.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "common/result.h"
#include "platform/net/net_lobby.h"
#include "platform/net/net_play.h"

namespace plat {
struct Window;
}  // namespace plat

// Result codes of the connection, besides the layer's.
inline constexpr std::uint32_t kNetUserCancelled = 0x88770118;
inline constexpr std::uint32_t kNetOutOfMemory = 0x8007000E;

// The listing callback: a game, or null before a new pass (empty your list); flags
// kNetEnumTimedOut on the call that ends a pass. Answer true to go on.
inline constexpr std::uint32_t kNetEnumTimedOut = 0x1;
using NetEnumCallback = bool (*)(const plat::NetSessionDesc* desc, std::uint32_t* timeOut, std::uint32_t flags,
                                 void* context);

// What NetConnectDialog was asked for.
struct NetDialogArgs {
  const char* sessionName = nullptr;
  const char* playerName = nullptr;
  int mode = 0;
  int kind = 0;
};

// The built-in line speed, in hundreds of bits per second, for a provider that does
// not know its own.
inline constexpr std::uint16_t kDefaultHundredBaud = 1288;

struct NetConnection {
  NetConnection() = default;
  virtual ~NetConnection();
  NetConnection(const NetConnection&) = delete;
  NetConnection& operator=(const NetConnection&) = delete;
  NetConnection(NetConnection&&) = default;
  NetConnection& operator=(NetConnection&&) = default;

  std::uint32_t lastResult = 0;  // of the last group, player or data call
  std::unique_ptr<plat::NetPlay> directPlay;  // the session layer, null when none
  plat::NetId localPlayer = 0;                // this machine's player, 0 none
  std::uint8_t isHost = 0;       // this machine created the session or became its host
  std::uint8_t isConnected = 0;  // the local player exists in a session
  std::uint32_t maxPlayers = 0;  // player limit of a session made here (0: no limit)
  plat::NetGuid appGuid{};       // put into every session description
  NetEnumCallback enumCallback = nullptr;
  void* enumContext = nullptr;
  std::uint8_t enumerating = 0;  // a listing runs
  std::uint8_t sessionOpen = 0;  // a session was joined, its local player not made yet
  std::unique_ptr<plat::NetLobbySettings> lobby;  // the lobby's settings, while read
  plat::Window* window = nullptr;                 // owner of the dialogs
  NetDialogArgs dialogArgs;
  const void* selectedProvider = nullptr;  // the dialog's entry of the requested kind
  std::unique_ptr<std::string> nameBuffer;  // the text of the last name query
  float sendBacklog = 0.0f;       // seconds the line is still busy with what was sent
  std::uint32_t lastSendTime = 0;  // ms of the last backlog update
  plat::NetCaps caps;             // provider capabilities, normal messages
  plat::NetCaps guaranteedCaps;   // and guaranteed ones
  float secondsPerByte = 0.0f;
  float guaranteedSecondsPerByte = 0.0f;
  std::unique_ptr<plat::NetSessionDesc> sessionDesc;  // of the last NetGetSessionDesc

  // A lobby started the program and its connection is up (set by NetLobbyConnect,
  // cleared by NetDisconnect).
  std::uint8_t lobbyConnected = 0;
  // The setting used when a provider does not know its speed.
  std::uint16_t defaultHundredBaud = kDefaultHundredBaud;
  // The clock of the send estimate (plat::TimeMs unless a test sets one).
  std::uint32_t (*clock)() = nullptr;
  // The identity the local player carries as its data: the machine's (GetMachineId)
  // while all zero; two connections of one process in a test set their own.
  plat::NetGuid identity{};
  // A TCP/IP listing without a host address asks for one (the connection dialog's
  // way); the game browser, which has its own address field, lists by broadcast.
  std::uint8_t promptForAddress = 1;

  // --- Connection ---------------------------------------------------------------
  Result NetSetWindowAndApp(plat::Window* window, const std::uint8_t guid[16]);
  std::uint32_t NetInitConnection(int kind, const void* address, std::uint32_t addressSize);
  std::uint32_t NetEnumSessions(int kind, const void* address, std::uint32_t addressSize, NetEnumCallback callback,
                                void* context);
  std::uint32_t NetRefreshSessions();
  void NetStopEnumSessions();
  void NetBrowseSessions();
  std::uint32_t NetHostSession(int kind, const char* sessionName, const char* playerName, const void* address,
                               std::uint32_t addressSize);
  std::uint32_t NetJoinSession(const plat::NetGuid& instance);
  std::uint32_t NetCreateLocalPlayer(const char* playerName);
  std::uint32_t NetCloseSession();
  std::uint32_t NetDisconnect();
  std::uint32_t NetLobbyConnect();
  // The "Choose A Connection" dialog (net_connect_dialog.cpp).
  std::uint32_t NetConnectDialog(const char* sessionName, const char* playerName, int mode, int kind);

  // --- Sends and receives ---------------------------------------------------------
  std::uint32_t NetRawSend(const void* data, std::uint32_t size, plat::NetId target, std::uint32_t flags);
  std::int32_t NetSendBudget(std::int32_t timeMs, plat::NetId target, std::uint32_t flags);
  std::uint32_t NetReadCaps();
  std::uint32_t NetReceive(plat::NetId* fromOut, plat::NetId* toOut, void* buffer, std::uint32_t* sizeInOut,
                           std::uint32_t flags);

  // --- Groups, players, data --------------------------------------------------------
  plat::NetId NetCreateGroup(const char* name, const void* data, std::uint32_t size);
  std::uint32_t NetDestroyGroup(plat::NetId group);
  std::uint32_t NetAddPlayerToGroup(plat::NetId group, plat::NetId player);
  std::uint32_t NetDeletePlayerFromGroup(plat::NetId group, plat::NetId player);
  plat::NetId NetFindGroup(const char* name);
  plat::NetId NetFirstPlayerInGroup(plat::NetId group);
  std::uint32_t NetListGroups(plat::NetId* ids, std::uint32_t capacity);
  std::uint32_t NetCountGroupPlayers(plat::NetId group, bool remoteOnly);
  const char* NetGetPlayerName(plat::NetId player);
  const char* NetGetGroupName(plat::NetId group);
  std::uint32_t NetGetData(plat::NetId id, void* buffer, std::uint32_t bufferSize, int isPlayer);
  std::uint32_t NetSetGroupData(plat::NetId group, const void* data, std::uint32_t size);
  std::uint32_t NetSetPlayerData(plat::NetId player, const void* data, std::uint32_t size);
  // The layer's local values are 8 bytes (they hold this machine's record pointers).
  std::uint64_t NetGetGroupLocalValue(plat::NetId group);
  std::uint64_t NetGetPlayerLocalValue(plat::NetId player);
  std::uint32_t NetSetGroupLocalValue(plat::NetId group, std::uint64_t value);
  std::uint32_t NetSetPlayerLocalValue(plat::NetId player, std::uint64_t value);
  const plat::NetSessionDesc* NetGetSessionDesc();
  std::uint32_t NetSetSessionDesc(const plat::NetSessionDesc& desc);
  void NetDumpPlayers();

  // Internal steps, also used by the connection dialog.
  void StopEnumeration();
  std::uint32_t StartEnumerationPass();
  void DecayBacklog();
  void ReadCapsForNewConnection();
  std::uint32_t RemotePlayerCount(plat::NetId target) const;
  // A fresh, started session layer with the address prompt of the connection dialog.
  std::uint32_t CreateDirectPlay();
  std::uint32_t CreateLocalPlayer(const char* playerName);
};

extern NetConnection g_netConnection;

// The program's application id.
extern const std::uint8_t kApplicationGuid[16];

// The text of a result code as a network debug line (debug class 8).
void NetTraceResult(std::uint32_t code);
const char* NetResultText(std::uint32_t code);

// Keeps the window and the application id. 0.
Result NetSetWindowAndApp(plat::Window* window, const std::uint8_t guid[16]);
// Connects through the lobby when a lobby launched the program and sets the
// application state to 4 (host) or 25 (client). 0 or the failure.
Result NetStartFromLobby();
// The short name of a player of the session, or null (0: this machine's player).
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

// Connect modes of NetConnectDialog.
inline constexpr int kNetConnectHost = 1;
inline constexpr int kNetConnectDefault = 2;
inline constexpr int kNetConnectAuto = 3;
inline constexpr int kNetConnectNamed = 4;

// Starts a server (name or null, connection kind) through the connection dialog,
// with the game, the map, the joysticks and the screen put away meanwhile; a dialog
// that left another machine the host answers 0x80004005. 0 when it started.
Result NetHostCommand(const char* name, int kind);
// Connects to a server (name or null, connect mode, connection kind), as the host
// command does; ending unconnected or as the host answers 0x80004005. Both start the
// clock synchronisation over. 0 when connected.
Result NetConnectCommand(const char* name, int mode, int kind);
// Prints every player and group of the session to the console.
void NetDumpPlayers();
// Sends a ping {flag, now} to the host player; a reply with a flag set is printed
// (game/net/transport/net_transport.cpp).
Result NetSendPing(std::uint8_t printFlag);
