/*
 * Keeps a network connection on top of the platform's NetPlay layer and turns its results into
 * flags, names and texts for the rest of the game. A provider is opened first; then a session is
 * hosted, or listed, joined and given a local player, or taken over from a lobby. The layer
 * object, the local player's id and the flags isHost, isConnected, sessionOpen and enumerating say
 * how far this has come, and NetDisconnect takes them back. Sends add their estimated line time to
 * a shared backlog, from which the budget for further sends is worked out.
 */
#include "game/net/connection/net_connection.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "common/registry.h"
#include "game/core/console/console_output.h"
#include "game/net/connection/net_connect_dialog.h"
#include "game/core/screen/panels.h"
#include "game/core/screen/screen_binding.h"
#include "game/players/players.h"
#include "platform/system/clock.h"
#include "platform/net/net_lobby.h"

NetConnection g_netConnection;

// {5F83B36C-B413-11D1-9447-0020AFE612D6}, in the byte order of a GUID in memory.
const std::uint8_t kApplicationGuid[16] = {0x6C, 0xB3, 0x83, 0x5F, 0x13, 0xB4, 0xD1, 0x11,
                                           0x94, 0x47, 0x00, 0x20, 0xAF, 0xE6, 0x12, 0xD6};

namespace {

// The player data of this machine's player: its 16-byte identity.
void MachineIdentity(std::uint8_t out[16]) {
  std::memset(out, 0, 16);
  if (const Guid* id = GetMachineId()) {
    static_assert(sizeof(Guid) == 16);
    std::memcpy(out, id, 16);
  }
}

std::uint32_t LayerKind(int kind) { return std::uint32_t(kind); }

}  // namespace

NetConnection::~NetConnection() {
  sessionDesc.reset();
  NetDisconnect();
  nameBuffer.reset();
}

Result NetConnection::NetSetWindowAndApp(plat::Window* w, const std::uint8_t guid[16]) {
  window = w;
  if (guid) std::memcpy(appGuid.data(), guid, appGuid.size());
  return kResultOk;
}

// Starts the layer once. With a layer in place it succeeds without doing anything, so a caller
// that wants a fresh one must drop the old one first. The new layer becomes directPlay only after
// it has started, so the other methods need no more than a null test.
std::uint32_t NetConnection::CreateDirectPlay() {
  if (directPlay) return plat::kNetOk;
  auto layer = std::make_unique<plat::NetPlay>();
  const std::uint32_t r = layer->Start(plat::NetPlay::PortFromEnvironment());
  if (r != plat::kNetOk) return r;
  if (promptForAddress) layer->SetAddressPrompt(NetAddressPrompt);
  directPlay = std::move(layer);
  return plat::kNetOk;
}

void NetConnection::StopEnumeration() {
  if (enumerating && directPlay) directPlay->EnumSessions(appGuid, plat::kNetListStop, nullptr);
  enumerating = 0;
}

// Runs one pass of the listing and needs a layer. The callback is first called with a null
// description and a null time-out pointer to mark the start of the pass, so it has to accept both.
// After that it gets the games, and kNetEnumTimedOut on a time-out. What it writes to the time-out
// is not used.
std::uint32_t NetConnection::StartEnumerationPass() {
  if (enumCallback) enumCallback(nullptr, nullptr, 0, enumContext);
  const NetEnumCallback callback = enumCallback;
  void* context = enumContext;
  return directPlay->EnumSessions(appGuid, plat::kNetListAsync,
                                  [callback, context](const plat::NetSessionDesc* desc, bool timedOut) {
                                    if (!callback) return false;
                                    std::uint32_t timeOut = 0;
                                    return callback(desc, &timeOut, timedOut ? kNetEnumTimedOut : 0, context);
                                  });
}

// Ends whatever connection there was and opens the provider `kind` with `address`. A failure on
// the way goes through `fail`, so no half-opened provider is left. A size of 0 means a C string,
// counted with its zero: "host" gives 5.
std::uint32_t NetConnection::NetInitConnection(int kind, const void* address, std::uint32_t addressSize) {
  if (address && addressSize == 0) addressSize = std::uint32_t(std::strlen(static_cast<const char*>(address)) + 1);
  StopEnumeration();
  NetDisconnect();
  auto fail = [&](std::uint32_t r) {
    StopEnumeration();
    NetDisconnect();
    return r;
  };
  if (kind < kNetKindIpx || kind > kNetKindModem) return fail(plat::kNetGeneric);
  std::uint32_t r = CreateDirectPlay();
  if (r != plat::kNetOk) return fail(r);
  // The address element: the host text for TCP/IP, serial and modem (the local
  // network ignores it). Its terminating zero is part of the element, not of the text.
  std::string_view text;
  if (address && kind != kNetKindIpx) {
    text = std::string_view(static_cast<const char*>(address), addressSize);
    while (!text.empty() && text.back() == 0) text.remove_suffix(1);
  }
  std::uint32_t size = 0;
  r = plat::NetProviderAddress(LayerKind(kind), text, nullptr, size);
  if (r != plat::kNetBufferTooSmall && r != plat::kNetOk) return fail(r);
  std::vector<std::uint8_t> blob(size);
  r = plat::NetProviderAddress(LayerKind(kind), text, blob.data(), size);
  if (r == plat::kNetOk) r = directPlay->InitializeConnection(blob.data(), size);
  if (r != plat::kNetOk) return fail(r);
  return plat::kNetOk;
}

// NetInitConnection runs first and clears enumerating; then the callback is stored, because the
// first pass already uses it. It is kept after the listing ends: NetBrowseSessions starts again
// with it and NetJoinSession requires it.
std::uint32_t NetConnection::NetEnumSessions(int kind, const void* address, std::uint32_t addressSize,
                                             NetEnumCallback callback, void* context) {
  const std::uint32_t r = NetInitConnection(kind, address, addressSize);
  if (r != plat::kNetOk) return r;
  enumCallback = callback;
  enumContext = context;
  if (enumerating || !directPlay) return plat::kNetOk;
  const std::uint32_t listed = StartEnumerationPass();
  if (listed == plat::kNetOk) enumerating = 1;
  return listed;
}

std::uint32_t NetConnection::NetRefreshSessions() {
  if (!enumerating || !directPlay) return plat::kNetOk;
  return StartEnumerationPass();
}

void NetConnection::NetStopEnumSessions() { StopEnumeration(); }

// Goes back from a joined session to the listing. sessionOpen stands between NetJoinSession and
// NetCreateLocalPlayer, so a connection that has its player is not closed here. The layer and its
// provider stay open, and the listing goes on with the stored callback.
void NetConnection::NetBrowseSessions() {
  if (sessionOpen) {
    if (directPlay) directPlay->Close();
    sessionOpen = isHost = isConnected = 0;
    localPlayer = 0;
  }
  if (!enumerating && directPlay && StartEnumerationPass() == plat::kNetOk) enumerating = 1;
}

// The player carries 16 bytes of data: the identity set on the connection, or else the machine's
// own id. localPlayer changes only on success, so NetDisconnect does not try to remove a player
// that was not made.
std::uint32_t NetConnection::CreateLocalPlayer(const char* playerName) {
  std::uint8_t data[16];
  if (identity == plat::NetGuid{})
    MachineIdentity(data);
  else
    std::memcpy(data, identity.data(), sizeof data);
  plat::NetId id = 0;
  const std::uint32_t r = directPlay->CreatePlayer(playerName ? playerName : "", data, sizeof data, id);
  if (r == plat::kNetOk) localPlayer = id;
  return r;
}

std::uint32_t NetConnection::NetHostSession(int kind, const char* sessionName, const char* playerName,
                                            const void* address, std::uint32_t addressSize) {
  std::uint32_t r = NetInitConnection(kind, address, addressSize);
  if (r == plat::kNetOk) {
    plat::NetSessionDesc desc;
    desc.flags = plat::kNetSessionMigrateHost;
    desc.application = appGuid;
    desc.maxPlayers = maxPlayers;
    desc.name = sessionName ? sessionName : "";
    r = directPlay->Host(desc);
  }
  if (r == plat::kNetOk) r = CreateLocalPlayer(playerName);
  if (r != plat::kNetOk) {
    StopEnumeration();
    NetDisconnect();
    return r;
  }
  ReadCapsForNewConnection();
  sessionOpen = 0;
  isHost = isConnected = 1;
  ConsolePrintf("*** HOSTING ***");
  return plat::kNetOk;
}

// The first half of a join: the session is open but has no player, so isConnected stays 0 until
// NetCreateLocalPlayer. In between the caller can read NetGetSessionDesc and go on, or return
// through NetBrowseSessions. A callback from NetEnumSessions is required, and a failed join leaves
// the enumerating flag as it was.
std::uint32_t NetConnection::NetJoinSession(const plat::NetGuid& instance) {
  if (!enumCallback) return plat::kNetUninitialized;
  if (!directPlay) return plat::kNetNoConnection;
  const std::uint32_t r = directPlay->JoinListed(instance);
  if (r == plat::kNetOk) {
    enumerating = 0;  // the join ends the listing
    sessionOpen = 1;
  }
  return r;
}

// The second half of a join. For a host the call is an error; on a connection already made it
// succeeds without making a second player. A failure keeps sessionOpen, so the call can be
// repeated.
std::uint32_t NetConnection::NetCreateLocalPlayer(const char* playerName) {
  if (isHost) return plat::kNetGeneric;
  if (isConnected) return plat::kNetOk;
  if (!sessionOpen || !directPlay) return plat::kNetNoConnection;
  const std::uint32_t r = CreateLocalPlayer(playerName);
  if (r == plat::kNetOk) {
    ReadCapsForNewConnection();
    sessionOpen = isHost = 0;
    isConnected = 1;
    ConsolePrintf("*** Connected ***");
  }
  return r;
}

std::uint32_t NetConnection::NetCloseSession() {
  StopEnumeration();
  NetDisconnect();
  return plat::kNetOk;
}

// The player is destroyed while its session is still open, then the session is closed, then the
// layer goes. It can be called in any state, and a second call finds nothing left to take down.
// The application id, the identity and the listing's callback are kept for the next connection.
std::uint32_t NetConnection::NetDisconnect() {
  if (isConnected) ConsolePrintf("*** DISCONNECTED ***");
  lobby.reset();
  if (directPlay && localPlayer) {
    directPlay->DestroyPlayer(localPlayer);
    localPlayer = 0;
  }
  if (directPlay) {
    directPlay->Close();
    directPlay.reset();
  }
  isHost = isConnected = enumerating = sessionOpen = 0;
  lobbyConnected = 0;
  return plat::kNetOk;
}

// Enters the session that a lobby has prepared. LobbyConnect is called for joining and creating
// alike, and lobby->create decides here whether this machine counts as the host. After a failure
// the settings, and the layer if it started, stay until the next NetDisconnect.
std::uint32_t NetConnection::NetLobbyConnect() {
  NetDisconnect();
  lobby = std::make_unique<plat::NetLobbySettings>();
  // The settings block: its size first, then the block itself.
  std::uint32_t size = 0;
  std::uint32_t r = plat::GetLobbySettings(nullptr, size);
  // Success without a buffer means that there were no settings to fetch, so it is reported as not
  // started by a lobby.
  if (r != plat::kNetBufferTooSmall) return r == plat::kNetOk ? plat::kNetNotLobbied : r;
  std::vector<char> block(size);
  r = plat::GetLobbySettings(block.data(), size);
  if (r != plat::kNetOk) return r;
  std::string error;
  if (!plat::ParseLobbySettings(std::string_view(block.data(), size), *lobby, error)) return plat::kNetNotLobbied;
  if (lobby->maxPlayers < 2) lobby->maxPlayers = 16;
  lobby->flags = plat::kNetSessionMigrateHost;
  lobby->application = appGuid;

  PanelShowText(&g_panel, "Connecting...", 1500);
  if (g_screenApi.ScreenUpdate) {
    g_screenApi.ScreenUpdate();
    g_screenApi.ScreenUpdate();
  }
  r = CreateDirectPlay();
  if (r == plat::kNetOk) r = directPlay->LobbyConnect(*lobby);
  PanelHide(&g_panel);
  if (g_screenApi.ScreenUpdate) g_screenApi.ScreenUpdate();

  if (r == plat::kNetOk) {
    r = CreateLocalPlayer(lobby->player.c_str());
    if (r == plat::kNetOk) {
      ReadCapsForNewConnection();
      isConnected = 1;
      isHost = lobby->create ? 1 : 0;
      lobbyConnected = 1;
      ConsolePrintf("*** CONNECTED ***");
    }
  }
  return r;
}

// --- Sends and receives -----------------------------------------------------------

// Every connection reads the provider's capabilities and starts with an empty line:
// without them the send budget of a menu or lobby connection would stay 0, and a
// backlog of an earlier connection would hold the new one back.
void NetConnection::ReadCapsForNewConnection() {
  NetReadCaps();
  sendBacklog = 0.0f;
  lastSendTime = clock ? clock() : plat::TimeMs();
}

// sendBacklog is the time in seconds that the line still needs for what was sent. It falls with
// the clock: 1.0 becomes 0.75 after 250 ms. It stops at 0, so a long pause saves up no credit. The
// unsigned difference stays right when the millisecond clock wraps: from 4294967290 to 10 it gives
// 16.
void NetConnection::DecayBacklog() {
  const std::uint32_t now = clock ? clock() : plat::TimeMs();
  sendBacklog -= float(now - lastSendTime) * 0.001f;
  if (sendBacklog < 0.0f) sendBacklog = 0.0f;
  lastSendTime = now;
}

// How many copies a send to `target` is reckoned as. A player counts as one, a group as its
// players on other machines. A group that is empty or cannot be read also counts as one, so the
// callers can multiply and divide by the result.
std::uint32_t NetConnection::RemotePlayerCount(plat::NetId target) const {
  if (!directPlay || directPlay->IsPlayer(target)) return 1;
  std::vector<plat::NetId> players;
  if (directPlay->GroupPlayers(target, players, true) != plat::kNetOk) return 1;
  return players.empty() ? 1 : std::uint32_t(players.size());
}

// Charges the estimated line time of the message, then sends it. A guaranteed message counts
// double: 100 bytes with a header of 20 make 240, against 120 otherwise. Sent to a group of 3
// remote players without group support in the provider, the 240 become 720, which at 7200 bytes a
// second adds 0.1 s to the backlog. The charge stands even if Send fails.
std::uint32_t NetConnection::NetRawSend(const void* data, std::uint32_t size, plat::NetId target, std::uint32_t flags) {
  DecayBacklog();
  const bool guaranteed = (flags & plat::kNetSendGuaranteed) != 0;
  double bytes = guaranteed ? (double(size) + guaranteedCaps.headerLength) * 2.0 : double(size) + caps.headerLength;
  if (!((caps.flags & plat::kNetCapsGroupOptimised) != 0 && target != 0)) bytes *= RemotePlayerCount(target);
  sendBacklog += float(bytes * (guaranteed ? guaranteedSecondsPerByte : secondsPerByte));
  if (!directPlay) return plat::kNetNoConnection;
  return directPlay->Send(localPlayer, target, flags, data, size);
}

// How many bytes may still be sent if the line is to be free again within `timeMs`. With 500 ms
// and a backlog of 0.1 s, 400 ms are left; guaranteed data gets half, 200 ms, to match the double
// charge in NetRawSend. At 7200 bytes a second that is about 1440 bytes, or 480 to a group of 3
// remote players.
std::int32_t NetConnection::NetSendBudget(std::int32_t timeMs, plat::NetId target, std::uint32_t flags) {
  DecayBacklog();
  std::int32_t remaining = timeMs + std::int32_t(sendBacklog * -1000.0);
  if (remaining < 0) return 0;
  const bool guaranteed = (flags & plat::kNetSendGuaranteed) != 0;
  if (guaranteed) remaining >>= 1;
  std::uint32_t count = 1;
  if (target != 0 && (caps.flags & plat::kNetCapsGroupOptimised) == 0) count = std::max(1u, RemotePlayerCount(target));
  const float rate = guaranteed ? guaranteedSecondsPerByte : secondsPerByte;
  // Without capabilities (never read) there is no rate, and nothing may be sent.
  if (rate <= 0.0f) return 0;
  // In single precision, as the rates are kept.
  const float budget = float(remaining) * 0.001f / rate / float(count);
  // 2147483520 is the largest float below 2^31; a greater value would not fit the conversion to a
  // 32-bit integer.
  return budget >= 2147483520.0f ? 2147483520 : std::int32_t(budget);
}

std::uint32_t NetConnection::NetReadCaps() {
  if (!directPlay) return plat::kNetNoConnection;
  std::uint32_t r = directPlay->GetCaps(false, caps);
  if (r == plat::kNetOk) r = directPlay->GetCaps(true, guaranteedCaps);
  if (r == plat::kNetOk) {
    // 100 baud are taken as 100 bits a second, or 12.5 bytes, so 576 gives 7200 bytes a second,
    // kept as its inverse. A speed of 0 is replaced by the default; if that is 0 too, the rate is
    // 0 and NetSendBudget allows nothing.
    auto rate = [this](std::uint32_t hundredBaud) {
      const std::uint32_t h = hundredBaud ? hundredBaud : defaultHundredBaud;
      return h ? float(1.0 / (double(h) * 12.5)) : 0.0f;
    };
    secondsPerByte = rate(caps.hundredBaud);
    guaranteedSecondsPerByte = rate(guaranteedCaps.hundredBaud);
  }
  return r;
}

// Takes one message from the layer. *sizeInOut is the room in the buffer on entry and what Receive
// reports on return, on errors too. Without a layer the answer is kNetNoMessages, so a loop that
// empties the queue simply ends. Messages from id 0 are the layer's own: they can change the flags
// here and are still handed to the caller.
std::uint32_t NetConnection::NetReceive(plat::NetId* fromOut, plat::NetId* toOut, void* buffer,
                                        std::uint32_t* sizeInOut, std::uint32_t) {
  if (!directPlay) return plat::kNetNoMessages;
  plat::NetId from = 0, to = 0;
  if (fromOut) *fromOut = 0;
  if (toOut) *toOut = 0;
  std::uint32_t size = sizeInOut ? *sizeInOut : 0;
  const std::uint32_t r = directPlay->Receive(from, to, buffer, size);
  if (sizeInOut) *sizeInOut = size;
  if (fromOut) *fromOut = from;
  if (toOut) *toOut = to;
  if (r == plat::kNetOk) {
    if (from != 0) return plat::kNetOk;
    if (buffer && size >= 4) {
      const auto* b = static_cast<const std::uint8_t*>(buffer);
      const std::uint32_t kind = std::uint32_t(b[0] | b[1] << 8 | b[2] << 16 | std::uint32_t(b[3]) << 24);
      if (kind == plat::kNetSysSessionLost) {
        // Only the flags change. The layer stays until NetDisconnect, which then prints no second
        // line because isConnected is already 0.
        isHost = isConnected = 0;
        ConsolePrintf("*** DISCONNECTED ***");
      } else if (kind == plat::kNetSysHost) {
        isHost = 1;
      }
    }
    return plat::kNetOk;
  }
  if (r == plat::kNetNoMessages) return r;
  const char* text = "Unknown";
  switch (r) {
    case plat::kNetGeneric: text = "DPERR_GENERIC"; break;
    case plat::kNetInvalidParams: text = "DPERR_INVALIDPARAMS"; break;
    case plat::kNetBufferTooSmall: text = "DPERR_BUFFERTOOSMALL"; break;
    case plat::kNetInvalidObject: text = "DPERR_INVALIDOBJECT"; break;
    case plat::kNetInvalidPlayer: text = "DPERR_INVALIDPLAYER"; break;
    default: break;
  }
  ConsolePrintf("Receive Error: %s", text);
  return r;
}

// --- Groups, players, data ----------------------------------------------------------

plat::NetId NetConnection::NetCreateGroup(const char* name, const void* data, std::uint32_t size) {
  // A result of 0 means that no group was made, and lastResult then tells why.
  if (!directPlay) {
    lastResult = plat::kNetNoConnection;
    return 0;
  }
  plat::NetId id = 0;
  lastResult = directPlay->CreateGroup(name ? name : "", data, size, id);
  return lastResult == plat::kNetOk ? id : 0;
}

std::uint32_t NetConnection::NetDestroyGroup(plat::NetId group) {
  if (group != 0 && directPlay) directPlay->DestroyGroup(group);
  return plat::kNetOk;
}

std::uint32_t NetConnection::NetAddPlayerToGroup(plat::NetId group, plat::NetId player) {
  return directPlay ? directPlay->AddPlayerToGroup(group, player) : plat::kNetNoConnection;
}

std::uint32_t NetConnection::NetDeletePlayerFromGroup(plat::NetId group, plat::NetId player) {
  return directPlay ? directPlay->DeletePlayerFromGroup(group, player) : plat::kNetNoConnection;
}

// Names are compared exactly, with case. If several groups share a name, the first in the layer's
// order is returned; 0 means none was found.
plat::NetId NetConnection::NetFindGroup(const char* name) {
  if (!directPlay || !name) return 0;
  for (plat::NetId id : directPlay->Groups()) {
    std::string text;
    if (directPlay->GetName(id, text) == plat::kNetOk && text == name) return id;
  }
  return 0;
}

plat::NetId NetConnection::NetFirstPlayerInGroup(plat::NetId group) {
  std::vector<plat::NetId> players;
  if (!directPlay || directPlay->GroupPlayers(group, players) != plat::kNetOk || players.empty()) return 0;
  return players.front();
}

std::uint32_t NetConnection::NetListGroups(plat::NetId* ids, std::uint32_t capacity) {
  if (!directPlay || !ids) return 0;
  std::uint32_t n = 0;
  for (plat::NetId id : directPlay->Groups()) {
    if (n >= capacity) break;
    ids[n++] = id;
  }
  return n;
}

std::uint32_t NetConnection::NetCountGroupPlayers(plat::NetId group, bool remoteOnly) {
  std::vector<plat::NetId> players;
  if (!directPlay || directPlay->GroupPlayers(group, players, remoteOnly) != plat::kNetOk) return 0;
  return std::uint32_t(players.size());
}

namespace {
// Looks up the name of a player or a group and refuses an id of the other sort. The text lives in
// nameBuffer, which the next query drops, for a player or a group and even if it fails. A caller
// that needs two names at once must copy the first.
const char* NameQuery(NetConnection& c, plat::NetId id, bool player) {
  c.nameBuffer.reset();
  if (!c.directPlay) {
    c.lastResult = plat::kNetNoConnection;
    return nullptr;
  }
  if (c.directPlay->IsPlayer(id) != player) {
    c.lastResult = player ? plat::kNetInvalidPlayer : plat::kNetInvalidGroup;
    return nullptr;
  }
  auto text = std::make_unique<std::string>();
  c.lastResult = c.directPlay->GetName(id, *text);
  c.nameBuffer = std::move(text);
  return c.lastResult == plat::kNetOk ? c.nameBuffer->c_str() : nullptr;
}
}  // namespace

const char* NetConnection::NetGetPlayerName(plat::NetId player) { return NameQuery(*this, player, true); }
const char* NetConnection::NetGetGroupName(plat::NetId group) { return NameQuery(*this, group, false); }

// Copies the data of a player or group and returns its full size, even when the buffer is smaller:
// 16 bytes of data with a buffer of 8 copy 8 and return 16. A null buffer gives just the size.
// When the result is 0, lastResult holds an error.
std::uint32_t NetConnection::NetGetData(plat::NetId id, void* buffer, std::uint32_t bufferSize, int isPlayer) {
  if (!directPlay) {
    lastResult = plat::kNetNoConnection;
    return 0;
  }
  if (directPlay->IsPlayer(id) != (isPlayer != 0)) {
    lastResult = isPlayer ? plat::kNetInvalidPlayer : plat::kNetInvalidGroup;
    NetTraceResult(lastResult);
    return 0;
  }
  std::uint32_t size = 0;
  lastResult = directPlay->GetData(id, nullptr, size);
  // kNetBufferTooSmall with a size is the normal answer here. Anything else means no data to copy.
  // The true result is traced before a success is turned into kNetGeneric, so that the caller
  // cannot take the 0 for a good answer.
  if (lastResult != plat::kNetBufferTooSmall || size == 0) {
    NetTraceResult(lastResult);
    if (lastResult == plat::kNetOk || lastResult == plat::kNetBufferTooSmall) lastResult = plat::kNetGeneric;
    return 0;
  }
  if (buffer && bufferSize >= size) {
    lastResult = directPlay->GetData(id, buffer, size);
  } else {
    std::vector<std::uint8_t> whole(size);
    lastResult = directPlay->GetData(id, whole.data(), size);
    if (lastResult == plat::kNetOk && buffer) std::memcpy(buffer, whole.data(), std::min(bufferSize, size));
  }
  if (lastResult != plat::kNetOk) {
    NetTraceResult(lastResult);
    return 0;
  }
  return size;
}

std::uint32_t NetConnection::NetSetGroupData(plat::NetId group, const void* data, std::uint32_t size) {
  lastResult = !directPlay ? plat::kNetNoConnection
               : directPlay->IsPlayer(group) ? plat::kNetInvalidGroup
                                             : directPlay->SetData(group, data, size);
  return lastResult;
}

std::uint32_t NetConnection::NetSetPlayerData(plat::NetId player, const void* data, std::uint32_t size) {
  lastResult = !directPlay ? plat::kNetNoConnection
               : !directPlay->IsPlayer(player) ? plat::kNetInvalidPlayer
                                               : directPlay->SetData(player, data, size);
  return lastResult;
}

// 0 can be a stored value or a failure; lastResult tells them apart.
std::uint64_t NetConnection::NetGetGroupLocalValue(plat::NetId group) {
  std::uint64_t value = 0;
  lastResult = directPlay ? directPlay->GetLocalValue(group, value) : plat::kNetNoConnection;
  return lastResult == plat::kNetOk ? value : 0;
}

// The layer's call takes an id alone, so the group method serves players as well.
std::uint64_t NetConnection::NetGetPlayerLocalValue(plat::NetId player) { return NetGetGroupLocalValue(player); }

std::uint32_t NetConnection::NetSetGroupLocalValue(plat::NetId group, std::uint64_t value) {
  lastResult = directPlay ? directPlay->SetLocalValue(group, value) : plat::kNetNoConnection;
  return lastResult;
}

std::uint32_t NetConnection::NetSetPlayerLocalValue(plat::NetId player, std::uint64_t value) {
  return NetSetGroupLocalValue(player, value);
}

// Reads the description anew into sessionDesc, which the connection owns. The pointer lasts until
// the next call, which drops the old description first even if it then fails.
const plat::NetSessionDesc* NetConnection::NetGetSessionDesc() {
  sessionDesc.reset();
  // A joined session answers before its local player is made: the game browser reads
  // the description right after the join to decide whether to make one.
  if (!directPlay || !(isConnected || sessionOpen)) return nullptr;
  auto desc = std::make_unique<plat::NetSessionDesc>();
  if (directPlay->GetSessionDesc(*desc) != plat::kNetOk) return nullptr;
  sessionDesc = std::move(desc);
  return sessionDesc.get();
}

// Only the host may change the description. Once kNetSysHost has set isHost in NetReceive, this
// machine passes the test too.
std::uint32_t NetConnection::NetSetSessionDesc(const plat::NetSessionDesc& desc) {
  if (!isHost) return plat::kNetAccessDenied;
  if (!directPlay) return plat::kNetNoConnection;
  return directPlay->SetSessionDesc(desc);
}

void NetConnection::NetDumpPlayers() {
  if (!directPlay) return;
  auto line = [this](plat::NetId id, bool player) {
    std::string name;
    directPlay->GetName(id, name);
    const bool local = player && directPlay->IsLocal(id);
    const bool server = player && directPlay->IsOnHost(id);
    ConsolePrintf("0x%08x: (%s) \"%s\" %s %s", id, player ? "p" : "g", name.c_str(), local ? "local " : "remote ",
                  server ? "server-player" : "");
  };
  ConsolePrintf("\n*** PLAYERS ***");
  for (plat::NetId id : directPlay->Players()) line(id, true);
  ConsolePrintf("*** Groups ***");
  for (plat::NetId id : directPlay->Groups()) line(id, false);
}

// --- Result texts ------------------------------------------------------------------

const char* NetResultText(std::uint32_t code) {
  struct Entry {
    std::uint32_t code;
    const char* text;
  };
  static const Entry kTexts[] = {
      {0x00000000, "Connected!"},
      {0x8000000A, "Pending"},
      {0x80004001, "Unsupported"},
      {0x80004002, "No Interface"},
      {0x80040110, "CLASS_E_NOAGGREGATION"},
      {0x8007000E, "No memory"},
      {0x80070057, "Invalid parameter"},
      {0x88770005, "Already Initialized"},
      {0x8877000A, "Access Denied"},
      {0x88770014, "Active Players"},
      {0x8877001E, "Buffer too small"},
      {0x88770028, "Can't add player"},
      {0x88770032, "Can't create group"},
      {0x8877003C, "Can't create player"},
      {0x88770046, "Can't create session"},
      {0x88770050, "Caps not available yet"},
      {0x8877005A, "Exception!!"},
      {0x88770078, "Invalid flags"},
      {0x88770082, "Invalid object"},
      {0x88770096, "Invalid player"},
      {0x8877009B, "Invalid group"},
      {0x887700A0, "No caps"},
      {0x887700AA, "No connection"},
      {0x887700BE, "No messages"},
      {0x887700C8, "No name server found"},
      {0x887700D2, "No players"},
      {0x887700DC, "No sessions"},
      {0x887700E6, "Send too big"},
      {0x887700F0, "Connection timed out.."},
      {0x887700FA, "Unavailable"},
      {0x8877010E, "Busy"},
      {0x88770118, "User canceled"},
      {0x88770122, "Cannot create server"},
      {0x8877012C, "Player lost"},
      {0x88770136, "Session lost"},
      {0x88770140, "Uninitialized"},
      {0x8877014A, "No new players"},
      {0x88770154, "Invalid password"},
      {0x8877015E, "Connecting...."},
      {0x887703E8, "Buffer too large"},
      {0x887703F2, "Can't create process"},
      {0x887703FC, "Application not started"},
      {0x88770406, "Invalid interface"},
      {0x88770410, "No service provider"},
      {0x8877041A, "Unknown application"},
      {0x8877042E, "Not lobbied"},
      {0x88770438, "Service provider loaded"},
      {0x88770442, "Already registered"},
      {0x8877044C, "Not registered"},
      {0x887707D0, "Authentication failed"},
      {0x887707DA, "Can't load SSPI"},
      {0x887707E4, "Encryption failed"},
      {0x887707EE, "Sign failed"},
      {0x887707F8, "Can't load security package"},
      {0x88770802, "Encryption not supported"},
      {0x8877080C, "Can't load CAPI"},
      {0x88770816, "Not logged in"},
      {0x88770820, "Logon denied!!"},
  };
  // The first match is returned, and an unknown code gets a text of its own, so the result can be
  // printed without a null test.
  for (const Entry& e : kTexts)
    if (e.code == code) return e.text;
  return "Some error happened and I don't know what it is!";
}

// A developer's trace, as a debugger's output would show it: a network debug line, so
// that a player's terminal does not fill with "Connected!" for every group without
// data the browser reads.
void NetTraceResult(std::uint32_t code) { ConsoleDebugPrintf(8, "%s", NetResultText(code)); }

// --- The engine's entry points -------------------------------------------------------

Result NetSetWindowAndApp(plat::Window* window, const std::uint8_t guid[16]) {
  return g_netConnection.NetSetWindowAndApp(window, guid);
}

// An id of 0 stands for this machine's own player. The text lasts until the next name is asked
// for.
const char* NetGetPlayerName(std::uint32_t playerId) {
  return g_netConnection.NetGetPlayerName(playerId ? playerId : g_netConnection.localPlayer);
}

void NetDisconnect(NetConnection* connection) {
  if (connection) connection->NetDisconnect();
}
void NetRefreshSessions(NetConnection* connection) {
  if (connection) connection->NetRefreshSessions();
}

// NetStartFromLobby, NetLeaveGame, NetHostCommand and NetConnectCommand:
// game/net/transport/net_transport.cpp.
void NetDumpPlayers() { g_netConnection.NetDumpPlayers(); }

