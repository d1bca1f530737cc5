// The network session layer: one session of machines in a full mesh over UDP (ENet),
// with players, groups, session description, guaranteed and unguaranteed messages and
// system messages, as the game's network code expects of a DirectPlay-like service.
//
// Every machine holds the whole shared state. A change goes to the host, which checks
// who may make it, applies it and sends it to every machine in one order. A message's
// sender is the player bound to the connection it came on, never a field it carries.
// Everything runs on the caller's thread: received frames are handled inside the
// layer's calls (Receive, Poll and the calls that wait for the host's answer).
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

using NetId = std::uint32_t;
using NetGuid = std::array<std::uint8_t, 16>;

// Result codes, in the form the game's network code tests and prints.
inline constexpr std::uint32_t kNetOk = 0;
inline constexpr std::uint32_t kNetGeneric = 0x80004005;
inline constexpr std::uint32_t kNetInvalidParams = 0x80070057;
inline constexpr std::uint32_t kNetAccessDenied = 0x8877000A;
inline constexpr std::uint32_t kNetBufferTooSmall = 0x8877001E;
inline constexpr std::uint32_t kNetInvalidObject = 0x88770082;
inline constexpr std::uint32_t kNetInvalidPlayer = 0x88770096;
inline constexpr std::uint32_t kNetInvalidGroup = 0x8877009B;
inline constexpr std::uint32_t kNetNoConnection = 0x887700AA;
inline constexpr std::uint32_t kNetNoMessages = 0x887700BE;
inline constexpr std::uint32_t kNetNoSessions = 0x887700DC;
inline constexpr std::uint32_t kNetSendTooBig = 0x887700E6;
inline constexpr std::uint32_t kNetTimedOut = 0x887700F0;
inline constexpr std::uint32_t kNetUnavailable = 0x887700FA;
inline constexpr std::uint32_t kNetSessionLost = 0x88770136;
inline constexpr std::uint32_t kNetUninitialized = 0x88770140;
inline constexpr std::uint32_t kNetNoNewPlayers = 0x8877014A;
inline constexpr std::uint32_t kNetNotLobbied = 0x8877042E;

// Connection kinds: how a machine finds and reaches the others.
inline constexpr std::uint32_t kNetKindLocal = 1;   // the local network, by broadcast
inline constexpr std::uint32_t kNetKindTcpIp = 2;   // a named or dotted address
inline constexpr std::uint32_t kNetKindSerial = 3;  // listed, not available here
inline constexpr std::uint32_t kNetKindModem = 4;   // listed, not available here

struct NetProvider {
  std::uint32_t kind = 0;
  std::array<std::uint8_t, 16> id{};
  std::string name;
};
// Every connection kind, in kind order, the ones not available here included.
std::vector<NetProvider> NetProviders();
// The address blob of a kind with its host text (TCP/IP: "name[:port]", else empty):
// with a null or short buffer it answers kNetBufferTooSmall and the size needed.
std::uint32_t NetProviderAddress(std::uint32_t kind, std::string_view hostText, void* buffer, std::uint32_t& size);

// The listing callback: a game (desc) or, ending a pass, null with timedOut set.
// Answer false to end the pass early.
struct NetSessionDesc;
struct NetLobbySettings;
using NetListCallback = std::function<bool(const NetSessionDesc* desc, bool timedOut)>;
inline constexpr std::uint32_t kNetListAsync = 0x10;
inline constexpr std::uint32_t kNetListStop = 0x20;

// Session flags.
inline constexpr std::uint32_t kNetSessionMigrateHost = 0x4;
// Send flags.
inline constexpr std::uint32_t kNetSendGuaranteed = 0x1;
// Capability flags.
inline constexpr std::uint32_t kNetCapsGroupOptimised = 0x8;

// System messages (sender 0) begin with one of these 32-bit kinds, little-endian.
// Payloads, each field a little-endian u32 unless said otherwise:
//   create:        kind, type, id, data size, data bytes, name bytes and a 0 byte
//   destroy:       kind, type, id
//   add / delete:  kind, group, player
//   set data:      kind, type, id, data size, data bytes
//   set name:      kind, type, id, name bytes and a 0 byte
//   set desc:      kind, instance (16 bytes), application (16 bytes), flags, limit,
//                  current players, name bytes and a 0 byte
//   host, lost:    kind
inline constexpr std::uint32_t kNetSysCreatePlayerOrGroup = 0x0003;
inline constexpr std::uint32_t kNetSysDestroyPlayerOrGroup = 0x0005;
inline constexpr std::uint32_t kNetSysAddPlayerToGroup = 0x0007;
inline constexpr std::uint32_t kNetSysDeletePlayerFromGroup = 0x0021;
inline constexpr std::uint32_t kNetSysSessionLost = 0x0031;
inline constexpr std::uint32_t kNetSysHost = 0x0101;
inline constexpr std::uint32_t kNetSysSetPlayerOrGroupData = 0x0102;
inline constexpr std::uint32_t kNetSysSetPlayerOrGroupName = 0x0103;
inline constexpr std::uint32_t kNetSysSetSessionDesc = 0x0104;
// The type word of create, destroy, set data and set name.
inline constexpr std::uint32_t kNetTypePlayer = 1;
inline constexpr std::uint32_t kNetTypeGroup = 2;

inline constexpr std::size_t kNetMaxMessageBytes = 4096;
inline constexpr std::size_t kNetMaxDataBytes = 1024;
inline constexpr std::size_t kNetMaxNameBytes = 15;
inline constexpr std::size_t kNetMaxSessionNameBytes = 63;
inline constexpr std::size_t kNetMaxMachines = 64;  // also the most players and groups

struct NetSessionDesc {
  NetGuid instance{};     // chosen by the host
  NetGuid application{};  // the game's
  std::uint32_t flags = 0;
  std::uint32_t maxPlayers = 0;  // 0: no limit but the layer's own
  std::uint32_t currentPlayers = 0;
  std::string name;
};

struct NetCaps {
  std::uint32_t flags = 0;
  std::uint32_t headerLength = 0;
  std::uint32_t hundredBaud = 0;  // 0: unknown, the game uses its own figure
};

// What the layer refused and dropped, by cause.
struct NetStats {
  std::uint64_t unknownSender = 0;  // datagrams or connections from no announced machine
  std::uint64_t malformed = 0;      // frames that do not read, or out of place
  std::uint64_t refused = 0;        // changes the host refused
  std::uint64_t oversizedDropped = 0;  // messages dropped after a too-small retry
  std::uint64_t discoveryJunk = 0;     // unreadable datagrams on the listing paths
  std::uint64_t answersWithheld = 0;   // listing queries over an address's rate
};

class NetPlay {
 public:
  NetPlay();
  ~NetPlay();
  NetPlay(const NetPlay&) = delete;
  NetPlay& operator=(const NetPlay&) = delete;

  // Opens this process's one ENet host on `port` (0: any free port), and the socket
  // that hears listing queries on the broadcast address (TARVEX_NET_BROADCAST).
  std::uint32_t Start(std::uint16_t port);
  // "address:port" of TARVEX_NET_BROADCAST, else 255.255.255.255 and the game's port.
  static std::string BroadcastFromEnvironment();
  // TARVEX_NET_TIMEOUT in ms (5000 when unset or not a number from 200 to 600000):
  // a machine silent that long is gone.
  static std::uint32_t TimeoutFromEnvironment();

  // Chooses the connection kind from its address blob (NetProviderAddress). Kinds 3
  // and 4 answer kNetUnavailable with an "ERROR: " line saying why; a TCP/IP name that
  // does not resolve answers kNetInvalidParams with an "ERROR: " line; TCP/IP with an
  // empty text asks the address prompt at the first listing, and without an answer
  // finds games by broadcast, as the local network does.
  std::uint32_t InitializeConnection(const void* address, std::uint32_t size);
  // Asks for a TCP/IP host ("Host address:") at the first listing after a TCP/IP blob
  // that holds none; without a prompt, or with an empty answer, games are found by
  // broadcast. The game asks in its "Input" dialog.
  void SetAddressPrompt(std::function<std::string(std::string_view question)> prompt);

  // Lists the games of `application` from a cache filled by queries that leave at
  // most every 500 ms: every game heard within 3 s reaches `callback`, then a call
  // with timedOut set ends the pass. kNetListStop ends the listing.
  std::uint32_t EnumSessions(const NetGuid& application, std::uint32_t flags, const NetListCallback& callback);
  // Joins a listed game by its instance id (kNetNoSessions when it is not listed).
  std::uint32_t JoinListed(const NetGuid& instance, std::uint32_t timeoutMs = 8000);
  // Hosts or joins at once as lobby settings say (the player is the caller's to make):
  // a joiner finds the game named by listing, within `timeoutMs`.
  std::uint32_t LobbyConnect(const NetLobbySettings& settings, std::uint32_t timeoutMs = 10000);
  // TARVEX_NET_PORT, or 0 when unset or not a port.
  static std::uint16_t PortFromEnvironment();
  std::uint16_t Port() const;

  // Hosts a session; `desc`.instance is filled with a fresh random id.
  std::uint32_t Host(NetSessionDesc& desc);
  // Joins the session at "address:port" ("127.0.0.1:4000"). An all-zero instance
  // joins whichever session that machine hosts; another one only that session.
  // Waits up to `timeoutMs` for the whole state and every member's connection.
  std::uint32_t Join(std::string_view address, const NetGuid& instance, std::uint32_t timeoutMs = 8000);
  // Leaves the session (the host ends it, or hands it over with migration).
  void Close();
  bool IsConnected() const;
  bool IsHost() const;

  std::uint32_t GetSessionDesc(NetSessionDesc& out) const;
  std::uint32_t SetSessionDesc(const NetSessionDesc& desc);
  std::uint32_t GetCaps(bool guaranteed, NetCaps& out) const;

  // Players (this machine's) and groups. Ids are never 0 and never reused within a
  // session; players and groups share one id space.
  std::uint32_t CreatePlayer(std::string_view name, const void* data, std::size_t size, NetId& out);
  std::uint32_t DestroyPlayer(NetId player);
  std::uint32_t CreateGroup(std::string_view name, const void* data, std::size_t size, NetId& out);
  std::uint32_t DestroyGroup(NetId group);
  std::uint32_t AddPlayerToGroup(NetId group, NetId player);
  std::uint32_t DeletePlayerFromGroup(NetId group, NetId player);
  std::uint32_t SetName(NetId id, std::string_view name);
  std::uint32_t SetData(NetId id, const void* data, std::size_t size);
  // Copies up to `size` bytes and sets `size` to the data's full size; a null buffer
  // or a short one answers kNetBufferTooSmall (with the size needed).
  std::uint32_t GetData(NetId id, void* buffer, std::uint32_t& size) const;
  std::uint32_t GetName(NetId id, std::string& out) const;
  // A per-machine value of a player or group, never sent.
  std::uint32_t SetLocalValue(NetId id, std::uint64_t value);
  std::uint32_t GetLocalValue(NetId id, std::uint64_t& value) const;

  std::vector<NetId> Players() const;  // in creation order
  std::vector<NetId> Groups() const;   // in creation order
  std::uint32_t GroupPlayers(NetId group, std::vector<NetId>& out, bool remoteOnly = false) const;
  bool IsPlayer(NetId id) const;
  bool IsLocal(NetId player) const;
  // True for a player of the host's machine (the session's server player).
  bool IsOnHost(NetId player) const;
  NetId LocalPlayer() const;  // 0 when this machine has none

  // Sends to a player, a group (its members but the sender) or 0 (every player but
  // the sender): one packet per machine, never relayed, never back to this machine.
  std::uint32_t Send(NetId from, NetId to, std::uint32_t flags, const void* data, std::size_t size);
  // Takes the next message without waiting: kNetNoMessages when none. A message
  // larger than `size` answers kNetBufferTooSmall with the size needed and stays for
  // one more try; too small again, it is dropped with a warning.
  std::uint32_t Receive(NetId& from, NetId& to, void* buffer, std::uint32_t& size);
  // Handles whatever has arrived.
  void Poll();

  const NetStats& Stats() const;

  // For the soak tests: sends `bytes` as they are, as one frame, on the connection to
  // the machine of `player` (0: the host's), reliably or as unreliable fragments.
  std::uint32_t SendFrameBytesForTests(NetId player, const void* bytes, std::size_t size, bool reliable);
  // For the soak tests: the machine id of this machine (0 outside a session).
  std::uint32_t MachineForTests() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace plat
