#include "game/net/transport/net_transport.h"

#include <cstring>
#include <string>
#include <vector>

#include "game/core/console/console_output.h"
#include "game/core/data/db_schema.h"
#include "game/core/input/joystick.h"
#include "game/core/screen/panels.h"
#include "game/core/screen/screen_binding.h"
#include "game/net/chat/chat.h"
#include "game/net/chat/forget_list.h"
#include "game/net/chat/chat_messages.h"
#include "game/net/transport/net_buffer.h"
#include "game/net/connection/net_connection.h"
#include "game/net/net_session.h"
#include "game/net/player_roster.h"
#include "game/players/players.h"
#include "game/players/session/game_session.h"
#include "game/world/map/map_load.h"
#include "platform/net/net_lobby.h"
#include "platform/system/clock.h"

NetClockSync g_netClock;
NetPrefs g_netPrefs;
std::uint32_t g_lastPingRoundTrip = 0;

namespace {

// The application states in which the menus show a game's end.
constexpr int kNetStateGameLeft = 6;
constexpr int kNetStateLastEnd = 20;
// The states a lobby start leaves a host and a client in.
constexpr int kNetStateLobbyHost = 4;
constexpr int kNetStateLobbyClient = 25;

NetAppHooks s_app;
// Frame time at which the host's next end-of-game status is due.
std::uint32_t s_nextEndStatusTime = 0;

int AppState() { return s_app.appState ? s_app.appState() : 0; }
bool MenusOpen() { return s_app.menusOpen && s_app.menusOpen(); }
std::uint32_t FrameTime() { return g_worldSettings.frameRealTimeMs; }
bool Reached(std::uint32_t now, std::uint32_t due) { return std::int32_t(now - due) >= 0; }

// The game the host published: the "Game" group with its 32-byte description.
bool GameDescriptionPublished() {
  NetConnection& c = g_netConnection;
  if (!c.directPlay) return false;
  const plat::NetId group = c.NetFindGroup("Game");
  if (group == 0) return false;
  std::uint32_t size = 0;
  const std::uint32_t r = c.directPlay->GetData(group, nullptr, size);
  return (r == plat::kNetBufferTooSmall || r == plat::kNetOk) && size == 32;
}

// The session layer's answer to a send in a secure session without a log-on. Our
// sessions are never secure, so it never comes; its name is kept with the others.
constexpr std::uint32_t kNetNotLoggedIn = 0x88770816;

const char* SendErrorName(std::uint32_t code) {
  switch (code) {
    case plat::kNetSendTooBig: return "DPERR_SENDTOOBIG";
    case kNetNotLoggedIn: return "DPERR_NOTLOGGEDIN";
    case plat::kNetInvalidPlayer: return "DPERR_INVALIDPLAYER";
    case plat::kNetGeneric: return "DPERR_GENERIC";
    case plat::kNetInvalidParams: return "DPERR_INVALIDPARAMS";
    default: return "Unknown";
  }
}

// Answers a request with a message of `type` built in the send buffer.
void Reply(std::uint32_t to, std::uint8_t type, std::uint8_t flag, std::uint32_t first, bool withFlag,
           std::uint32_t second, bool withSecond) {
  NetBufferBegin(&g_SendBuffer, type);
  if (withFlag) NetWriteU8(&g_SendBuffer, flag);
  NetWriteU32(&g_SendBuffer, first);
  if (withSecond) NetWriteU32(&g_SendBuffer, second);
  if (NetBufferReadyToSend(&g_SendBuffer)) NetSend(&g_SendBuffer, to, 0);
}

std::uint32_t s_lastWarning = 0;
bool s_warned = false;

View* s_statusView = nullptr;
std::uint32_t s_statusHideTime = 0;

void Warn(std::uint8_t type, std::uint32_t sender) {
  const std::uint32_t now = plat::TimeMs();
  if (s_warned && now - s_lastWarning < 1000) return;
  s_warned = true;
  s_lastWarning = now;
  ConsolePrintf("Warning: Net: message 0x%02x from 0x%08x shorter than its fields, dropped", type, unsigned(sender));
}

}  // namespace

std::uint32_t NetSendFlagsOf(std::uint8_t type) {
  return type == kNetMsgJoinRequest || type == kNetMsgLeave || type == kNetMsgRosterFlag ? kNetSendFlagGuaranteed
                                                                                         : 0;
}

Result NetSend(NetMessageBuffer* buffer, std::uint32_t target, std::uint32_t flags) {
  if (!g_netConnection.isConnected) return plat::kNetGeneric;
  const std::uint32_t length = NetBufferLength(buffer);
  ConsoleDebugPrintf(2, "Send: 0x%02x,%3d. 0x%08x", NetBufferType(buffer), int(length), unsigned(target));
  // A connection without a session layer (what the unit tests make) keeps what it
  // would send.
  if (!g_netConnection.directPlay) {
    NetSendLogAppend("send", target, std::vector<std::uint8_t>(buffer->begin, buffer->begin + length));
    return kResultOk;
  }
  const std::uint32_t r = g_netConnection.NetRawSend(buffer->begin, length, target, flags);
  if (r != plat::kNetOk) ConsoleDebugPrintf(2, "Send Error: %s", SendErrorName(r));
  return r;
}

const char* NetSendErrorName(std::uint32_t code) { return SendErrorName(code); }

void NetClockReset() {
  g_netClock.lastHalfRoundTrip = g_netClock.meanHalfRoundTrip = g_netClock.sampleCount = 0;
  g_netClock.ringIndex = 0;
  g_netClock.nextRequestTime = g_netClock.requestCount = 0;
  g_netClock.synced = false;
}

void NetClockSample(std::uint32_t echoedClock, std::uint32_t hostGameTime, std::uint32_t now) {
  NetClockSync& c = g_netClock;
  const std::uint32_t sample = (now - echoedClock) / 2;
  c.halfRoundTrips[c.ringIndex] = sample;
  c.lastHalfRoundTrip = sample;
  ++c.sampleCount;
  std::uint64_t sum = sample;
  std::uint32_t low = sample, high = sample, n = 1;
  for (int slot = (c.ringIndex + 15) % 16; n < c.sampleCount && slot != c.ringIndex; slot = (slot + 15) % 16) {
    const std::uint32_t v = c.halfRoundTrips[slot];
    sum += v;
    if (v > high) high = v;
    if (v < low) low = v;
    ++n;
  }
  // Past three samples the largest and the smallest do not count.
  if (n > 3) {
    sum -= std::uint64_t(low) + high;
    n -= 2;
  }
  c.meanHalfRoundTrip = std::uint32_t(sum / n);
  c.synced = c.sampleCount >= g_netPrefs.pingtries;
  c.hostGameTime = hostGameTime;
  c.lastReplyTime = now;
  c.ringIndex = std::uint8_t((c.ringIndex + 1) % 16);
}

Result NetSendPing(std::uint8_t printFlag) {
  NetBufferBegin(&g_SendBuffer, kNetMsgPing);
  NetWriteU8(&g_SendBuffer, printFlag);
  NetWriteU32(&g_SendBuffer, plat::TimeMs());
  return NetSend(&g_SendBuffer, FindServerPlayer(), 0);
}

int NetHandleTransportMessage(NetMessageBuffer* message) {
  message->cursor = message->begin;
  message->bitByte = nullptr;
  const std::uint8_t type = NetReadU8(message);
  if (NetBufferFailed(message) || type > 10) return 0;
  const std::uint32_t sender = message->sender;
  switch (type) {
    case kNetMsgText: {
      const char* text = UnpackString(message);
      if (NetBufferFailed(message)) break;
      ConsolePrintf("0x%08x: %s", unsigned(sender), text);
      return 1;
    }
    case kNetMsgTimeRequest: {
      const std::uint32_t clock = NetReadU32(message);
      if (NetBufferFailed(message)) break;
      if (g_netConnection.isHost) Reply(sender, kNetMsgTimeReply, 0, clock, false, g_worldSettings.gameTimeMs, true);
      return 1;
    }
    case kNetMsgTimeReply: {
      const std::uint32_t echoed = NetReadU32(message);
      const std::uint32_t hostTime = NetReadU32(message);
      if (NetBufferFailed(message)) break;
      // Only the host sets this machine's clock.
      if (!g_netConnection.isHost && sender == FindServerPlayer()) NetClockSample(echoed, hostTime, plat::TimeMs());
      return 1;
    }
    case kNetMsgPing: {
      const std::uint8_t flag = NetReadU8(message);
      const std::uint32_t clock = NetReadU32(message);
      if (NetBufferFailed(message)) break;
      Reply(sender, kNetMsgPingReply, flag, clock, true, 0, false);
      return 1;
    }
    case kNetMsgPingReply: {
      const std::uint8_t flag = NetReadU8(message);
      const std::uint32_t echoed = NetReadU32(message);
      if (NetBufferFailed(message)) break;
      const std::uint32_t rtt = plat::TimeMs() - echoed;
      if (flag) ConsolePrintf("Ping - Round Trip Time %d.%03d", int(rtt / 1000), int(rtt % 1000));
      g_lastPingRoundTrip = rtt;
      return 1;
    }
    case kNetMsgChat:
    case kNetMsgAnnounce:
      ChatReceiveMessage(message);  // warns of a bad one itself
      return 1;
    case kNetMsgForgetNotice:
      // Only a machine's own name forgets for it; a bad notice is warned of there.
      ChatReceiveForgetNotice(message);
      return 1;
    case kNetMsgRosterRequest:
      RosterSend(sender);
      return 1;
    case kNetMsgRoster:
      RosterReceive(message);
      return 1;
    default:  // 0: nothing
      return 1;
  }
  Warn(type, sender);
  return 1;
}

void SetNetAppHooks(const NetAppHooks& hooks) { s_app = hooks; }

void NetLoadPrefs() {
  std::uint16_t hundredBaud = g_netConnection.defaultHundredBaud;
  const DbSchemaRow rows[] = {
      {"net_prefs", kDbSection, nullptr},
      {"pingtrytime", kDbU16, &g_netPrefs.pingtrytime},
      {"pingtries", kDbU8, &g_netPrefs.pingtries},
      {"default_hundred_baud", kDbU16, &hundredBaud},
      {nullptr, 0, nullptr},
  };
  DbLoadBoundVars(rows, nullptr);
  g_netConnection.defaultHundredBaud = hundredBaud;
}

Result NetLaunchClientGame() { return GameSessionLaunch(nullptr, 0, 'D', 0, 0, 0, 0x44); }
Result (*g_netLaunch)() = NetLaunchClientGame;

void NetSendEndStatus(std::uint32_t target) {
  const std::uint32_t now = FrameTime();
  if (s_nextEndStatusTime != 0 && !Reached(now, s_nextEndStatusTime)) return;
  s_nextEndStatusTime = now + 500;
  if (g_winnerTeam < 16) {
    NetBufferBegin(&g_SendBuffer, kNetMsgEndWinner);
    NetWriteU8(&g_SendBuffer, g_winnerTeam);
  } else {
    NetBufferBegin(&g_SendBuffer, g_gameDrawn ? kNetMsgEndDraw : kNetMsgEndNoWinner);
  }
  if (NetBufferReadyToSend(&g_SendBuffer)) NetSend(&g_SendBuffer, target, 0);
}

namespace {

// The session layer's system message kinds that it does not send itself; printed
// by name should one arrive.
constexpr std::uint32_t kSysAddGroupToGroup = 0x0105;
constexpr std::uint32_t kSysDeleteGroupFromGroup = 0x0106;
constexpr std::uint32_t kSysSecureMessage = 0x0107;
constexpr std::uint32_t kSysStartSession = 0x0108;
constexpr std::uint32_t kSysChat = 0x0109;

// A text of the message at the cursor, at most its rest, as a printable string.
std::string TextAt(NetMessageBuffer* m, std::uint32_t length) {
  const std::uint8_t* at = m->cursor;
  const std::uint8_t* end = m->begin + m->size;
  std::string text;
  while (at < end && *at && text.size() < length) text.push_back(char(*at++));
  return text;
}

}  // namespace

int NetHandleSystemMessage(NetMessageBuffer* m) {
  if (!(g_debugClassMask & 4)) return 1;
  m->cursor = m->begin;
  m->bitByte = nullptr;
  const std::uint32_t kind = NetReadU32(m);
  if (NetBufferFailed(m)) return 1;
  auto kindName = [](std::uint32_t type, bool longName) {
    if (type == plat::kNetTypeGroup) return longName ? "Group" : "Grp";
    return longName ? "Player" : "Plr";
  };
  switch (kind) {
    case plat::kNetSysCreatePlayerOrGroup: {
      const std::uint32_t type = NetReadU32(m), id = NetReadU32(m), size = NetReadU32(m);
      if (NetBufferFailed(m)) break;
      const std::uint32_t rest = std::uint32_t(m->begin + m->size - m->cursor);
      if (size > rest) break;
      m->cursor += size;
      ConsolePrintf("DP: Create %s(0x%08x),size %3d,\"%s\"", kindName(type, false), unsigned(id), int(size),
                    TextAt(m, plat::kNetMaxNameBytes).c_str());
      return 1;
    }
    case plat::kNetSysDestroyPlayerOrGroup: {
      const std::uint32_t type = NetReadU32(m), id = NetReadU32(m);
      if (NetBufferFailed(m)) break;
      ConsolePrintf("DP: Destroy %s(0x%08x)", kindName(type, false), unsigned(id));
      return 1;
    }
    case plat::kNetSysAddPlayerToGroup:
    case plat::kNetSysDeletePlayerFromGroup: {
      const std::uint32_t group = NetReadU32(m), player = NetReadU32(m);
      if (NetBufferFailed(m)) break;
      if (kind == plat::kNetSysAddPlayerToGroup)
        ConsolePrintf("DP:Add Plr(0x%08x) to Grp(0x%08x)", unsigned(player), unsigned(group));
      else
        ConsolePrintf("DP: Delete Plr(0x%08x) From Grp(0x%08x)", unsigned(player), unsigned(group));
      return 1;
    }
    case plat::kNetSysSessionLost: ConsolePrintf("DP: SESSIONLOST"); return 1;
    case plat::kNetSysHost: ConsolePrintf("DP: HOST"); return 1;
    case plat::kNetSysSetPlayerOrGroupData: {
      const std::uint32_t type = NetReadU32(m), id = NetReadU32(m), size = NetReadU32(m);
      if (NetBufferFailed(m)) break;
      ConsolePrintf("DP: Set %s(0x%08x) Data, size %d", kindName(type, false), unsigned(id), int(size));
      return 1;
    }
    case plat::kNetSysSetPlayerOrGroupName: {
      const std::uint32_t type = NetReadU32(m), id = NetReadU32(m);
      if (NetBufferFailed(m)) break;
      ConsolePrintf("DP: Set %s(0x%08x) Name to \"%s\"", kindName(type, true), unsigned(id),
                    TextAt(m, plat::kNetMaxNameBytes).c_str());
      return 1;
    }
    case plat::kNetSysSetSessionDesc: ConsolePrintf("DP: SETSESSIONDESC"); return 1;
    case kSysAddGroupToGroup: {
      const std::uint32_t parent = NetReadU32(m), child = NetReadU32(m);
      if (NetBufferFailed(m)) break;
      ConsolePrintf("DP: Add Grp(0x%08x) to Grp(0x%08x)", unsigned(child), unsigned(parent));
      return 1;
    }
    case kSysDeleteGroupFromGroup: ConsolePrintf("DP: Delete group from group."); return 1;
    case kSysSecureMessage: ConsolePrintf("DP: SECUREMESSAGE"); return 1;
    case kSysStartSession: ConsolePrintf("DP: STARTSESSION"); return 1;
    case kSysChat: {
      const std::uint32_t from = NetReadU32(m);
      if (NetBufferFailed(m)) break;
      ConsolePrintf("DP: Chat From 0x%08x \"%s\"", unsigned(from), TextAt(m, 255).c_str());
      return 1;
    }
    default: ConsolePrintf("DPSYS_???? 0x%08x", unsigned(kind)); return 1;
  }
  ConsolePrintf("DPSYS_???? 0x%08x", unsigned(kind));
  return 1;
}

// Every message waiting is received into the game buffer: one from a player goes to
// the transport messages, a system message (its connection flags already kept by the
// connection) is printed; then the work of the application state.
void NetPoll() {
  NetMessageBuffer& in = g_GameBuffer;
  for (int i = 0; i < 256 && g_netConnection.directPlay; ++i) {
    if (NetBufferCapacity(&in) == 0) break;
    plat::NetId from = 0, to = 0;
    std::uint32_t size = NetBufferCapacity(&in);
    const std::uint32_t r = g_netConnection.NetReceive(&from, &to, in.begin, &size, 1);
    if (r == plat::kNetNoMessages) break;
    if (r != plat::kNetOk) continue;
    in.cursor = in.begin;
    in.bitByte = nullptr;
    in.failed = 0;
    in.size = size;
    in.sender = from;
    in.receiver = to;
    if (from == 0) {
      NetHandleSystemMessage(&in);
      continue;
    }
    ConsoleDebugPrintf(1, "Recv: 0x%02x,%3d. 0x%08x", size ? in.begin[0] : 0, int(size), unsigned(from));
    NetHandleTransportMessage(&in);
  }

  const int state = AppState();
  const std::uint32_t now = FrameTime();
  const bool gameEnded = state >= kNetStateGameLeft && state <= kNetStateLastEnd;
  if (gameEnded) {
    // The menus show a game's end: the host keeps telling how it ended, and every
    // machine asks for the roster entries still owed.
    if (g_netConnection.isHost && g_netConnection.isConnected) NetSendEndStatus(0);
    RosterRequestRetry();
  }
  const bool syncing = !gameEnded && g_netConnection.isConnected && !g_netConnection.isHost;
  if (syncing) {
    if (g_netClock.nextRequestTime == 0 || Reached(now, g_netClock.nextRequestTime)) {
      NetBufferBegin(&g_SendBuffer, kNetMsgTimeRequest);
      NetWriteU32(&g_SendBuffer, plat::TimeMs());
      if (NetBufferReadyToSend(&g_SendBuffer)) NetSend(&g_SendBuffer, FindServerPlayer(), 0);
      ++g_netClock.requestCount;
      g_netClock.nextRequestTime = now + g_netPrefs.pingtrytime;
    }
    const bool menusClosed = !MenusOpen();
    if (menusClosed && g_panel.kind != kPanelJoining) PanelShow(&g_panel, kPanelJoining, 0, 1500);
    if (g_netClock.synced && menusClosed && g_fade.current <= 0.0f && GameDescriptionPublished())
      g_netLaunch();
  } else {
    NetClockReset();
    // No longer joining (the connection went, or the game ended): the joining panel
    // goes with it.
    if (g_panel.kind == kPanelJoining) PanelHide(&g_panel);
  }
  NetHideStatus();
}

void NetShowStatus(const char* text) {
  if (!s_statusView && g_screenApi.ViewCreate && g_screenApi.ViewSetText) {
    s_statusView = g_screenApi.ViewCreate(0, 0, 640, 20, 4000);
    if (s_statusView && g_screenApi.ViewSetText(s_statusView, 0, 0, 0, 0, nullptr, 0, 0) != kResultOk)
      s_statusView = nullptr;
  }
  if (!s_statusView) return;
  if (g_screenApi.ViewSetData) g_screenApi.ViewSetData(s_statusView, "c", nullptr);
  if (g_screenApi.ViewSendText) g_screenApi.ViewSendText(s_statusView, text ? text : "");
  if (g_screenApi.ViewOn) g_screenApi.ViewOn(s_statusView, 1);
  s_statusHideTime = plat::TimeMs() + 2000;
}

void NetHideStatus() {
  if (!s_statusView || std::int32_t(plat::TimeMs() - s_statusHideTime) < 0) return;
  if (g_screenApi.ViewOn) g_screenApi.ViewOn(s_statusView, 0);
}

namespace {

// Around the connection dialog: the game, the connection, the map, the joysticks and
// the screen go before it; the screen and the joysticks come back after.
void BeforeTheDialog() {
  GameSessionDelete();
  g_netConnection.NetDisconnect();
  MapUnload();
  JoystickShutdown();
  if (g_screenApi.ScreenOnOff) g_screenApi.ScreenOnOff(0);
}

void AfterTheDialog() {
  if (g_screenApi.ScreenOnOff) g_screenApi.ScreenOnOff(1);
  JoystickInit();
}

void LeaveTheSession() {
  GameSessionDelete();
  g_netConnection.NetDisconnect();
}

}  // namespace

Result NetConnectCommand(const char* name, int mode, int kind) {
  BeforeTheDialog();
  std::uint32_t r = g_netConnection.NetConnectDialog(name, LocalPlayerName(0), mode, kind);
  AfterTheDialog();
  // A connect that left this machine unconnected, or as the host, did not connect.
  if (r == plat::kNetOk && (!g_netConnection.isConnected || g_netConnection.isHost)) {
    LeaveTheSession();
    r = plat::kNetGeneric;
  }
  // Connected from the command line or the console, not from the menus: the client
  // waits for the host's game outside the menus, as a client the lobby started does,
  // so that it syncs and launches (the launch waits for the menus to be closed).
  if (r == plat::kNetOk && s_app.setAppState && !(s_app.menusOpen && s_app.menusOpen()))
    s_app.setAppState(kNetStateLobbyClient);
  NetClockReset();
  g_netClock.hostGameTime = 0;
  return r;
}

Result NetHostCommand(const char* name, int kind) {
  BeforeTheDialog();
  std::uint32_t r = g_netConnection.NetConnectDialog(name, LocalPlayerName(0), kNetConnectHost, kind);
  AfterTheDialog();
  // Hosting that ended as a client of another host did not host.
  if (r == plat::kNetOk && !g_netConnection.isHost) {
    LeaveTheSession();
    r = plat::kNetGeneric;
  }
  NetClockReset();
  g_netClock.hostGameTime = 0;
  return r;
}

Result NetStartFromLobby() {
  // Not started by a lobby: nothing to connect, and a connection the command line
  // made stays.
  std::uint32_t size = 0;
  if (plat::GetLobbySettings(nullptr, size) == plat::kNetNotLobbied) return kResultOk;
  const std::uint32_t r = g_netConnection.NetLobbyConnect();
  if (r == plat::kNetNotLobbied) {
    g_netConnection.lobby.reset();
    return kResultOk;
  }
  if (r != plat::kNetOk) {
    ConsolePrintf("ERROR: The lobby's game could not be reached: %s", NetResultText(r));
    NetTraceResult(r);
    return r;
  }
  if (s_app.setAppState) s_app.setAppState(g_netConnection.isHost ? kNetStateLobbyHost : kNetStateLobbyClient);
  return kResultOk;
}

void NetLeaveGame() {
  LeaveTheSession();
  // What was measured of the connection goes with it: the send estimate, the clock
  // synchronisation with the host and the last ping would otherwise hold back or
  // misreport the next connection.
  g_netConnection.sendBacklog = 0.0f;
  g_netConnection.lastSendTime = 0;
  NetClockReset();
  g_netClock.hostGameTime = 0;
  g_netClock.lastReplyTime = 0;
  g_lastPingRoundTrip = 0;
}
