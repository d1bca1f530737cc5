// The network transport between the connection and the game protocol: the numbering
// of every message (byte 0), sending a built message, the transport messages 1 to 10
// (text, clock synchronisation, ping, chat, forget notice, roster, announcement) and
// the clock synchronisation of a client with its host.
#pragma once

#include <cstdint>

#include "common/result.h"

class NetMessageBuffer;

// Byte 0 of every message. 0, 17, 24 and 30 are never sent and ignored on receipt.
enum NetMessageType : std::uint8_t {
  kNetMsgText = 1,
  kNetMsgTimeRequest = 2,
  kNetMsgTimeReply = 3,
  kNetMsgPing = 4,
  kNetMsgPingReply = 5,
  // 6 chat line, 7 forget notice, 10 announcement: game/net/chat/chat_messages.h
  kNetMsgRosterRequest = 8,
  kNetMsgRoster = 9,
  kNetMsgJoinRequest = 11,
  kNetMsgLeave = 12,
  kNetMsgJoinReply = 13,
  kNetMsgClientTick = 14,
  kNetMsgHostTick = 15,
  kNetMsgHostTickPaced = 16,
  kNetMsgPause = 18,
  kNetMsgEndWinner = 19,
  kNetMsgEndDraw = 20,
  kNetMsgEndNoWinner = 21,
  kNetMsgScoreKill = 22,
  kNetMsgTeamAdd = 23,
  kNetMsgJoinClosed = 25,
  kNetMsgRosterFlag = 26,
  kNetMsgSlotBound = 27,
  // 28 no jeep, 29 no vehicles: game/net/net_session.h
  kNetMsgWorldRecords = 31,  // and above
};

// The send flag of a message that must arrive (join request, leave, roster flag).
inline constexpr std::uint32_t kNetSendFlagGuaranteed = 1;
// The send flags of a message type: guaranteed for 11, 12 and 26, else 0.
std::uint32_t NetSendFlagsOf(std::uint8_t type);

// Sends the bytes from begin to cursor of the buffer to `target` (0: every player)
// with `flags`. Not connected: 0x80004005 and nothing sent. Traces "Send: " under
// debug class 2 and a failure as "Send Error: " with the result's name. A connection
// without a session layer (a unit test's) keeps the message in g_netSendLog instead.
Result NetSend(NetMessageBuffer* buffer, std::uint32_t target, std::uint32_t flags);
// The name a send failure is printed with: "DPERR_SENDTOOBIG", "DPERR_NOTLOGGEDIN",
// "DPERR_INVALIDPLAYER", "DPERR_GENERIC", "DPERR_INVALIDPARAMS", else "Unknown".
const char* NetSendErrorName(std::uint32_t code);

// The clock synchronisation of a client: the last 16 half round trips of its time
// requests, their trimmed mean (the game's latency estimate) and the host's game time.
struct NetClockSync {
  std::uint32_t halfRoundTrips[16] = {};
  std::uint8_t ringIndex = 0;
  std::uint32_t sampleCount = 0;
  std::uint32_t lastHalfRoundTrip = 0;
  std::uint32_t meanHalfRoundTrip = 0;
  bool synced = false;
  std::uint32_t hostGameTime = 0;
  std::uint32_t lastReplyTime = 0;
  std::uint32_t requestCount = 0;
  std::uint32_t nextRequestTime = 0;
};
extern NetClockSync g_netClock;

// Settings of section net_prefs: ms between time requests, replies needed to be synced.
struct NetPrefs {
  std::uint16_t pingtrytime = 200;
  std::uint8_t pingtries = 10;
};
extern NetPrefs g_netPrefs;
// Reads section net_prefs of the loaded database over the built-in values (and the
// connection's line speed for providers that do not know theirs).
void NetLoadPrefs();

// One time reply: the echoed clock of its request, the host's game time, now.
void NetClockSample(std::uint32_t echoedClock, std::uint32_t hostGameTime, std::uint32_t now);
// Forgets the samples and the requests (the host's game time stays).
void NetClockReset();

// The latest ping's round trip in ms.
extern std::uint32_t g_lastPingRoundTrip;
// NetSendPing (game/net/connection/net_connection.h) sends a ping to the host player.

// What the poll needs of the program above the network layer, filled by the program
// at start-up: the application state, and whether the menus run their loop. Unset,
// the state is 0 and the menus are closed.
struct NetAppHooks {
  int (*appState)() = nullptr;
  void (*setAppState)(int state) = nullptr;
  bool (*menusOpen)() = nullptr;
};
void SetNetAppHooks(const NetAppHooks& hooks);

// The per-frame network work while no network game runs: every waiting message is
// received and handled; the host sends the end-of-game status while the menus show a
// game's end (states 6 to 20), and both ask for missing roster entries then; in any
// other state a connected client asks the host for its time every pingtrytime, shows
// the joining panel while the menus are closed and, once synced with the game's
// description published and the screen faded in, launches its game; otherwise the
// clock synchronisation starts over. Last, the status line is hidden when due.
void NetPoll();
// The launch of a synced client's game: the game session joins the host's game (a
// null map, mode 0x44). The poll launches through g_netLaunch, which starts as
// NetLaunchClientGame (a test puts its own).
Result NetLaunchClientGame();
extern Result (*g_netLaunch)();
// The host's end-of-game status to `target` (0 every player), at most every 500 ms of
// frame time: the winning team, else a draw, else no winner.
void NetSendEndStatus(std::uint32_t target);
// A system message of the session layer (sender 0): printed under debug class 4. 1.
int NetHandleSystemMessage(NetMessageBuffer* message);

// A received message of type 0 to 10 (its sender's id in `sender`): handled, 1;
// any other type: 0 and nothing done.
int NetHandleTransportMessage(NetMessageBuffer* message);

// The status line: `text` shown for 2000 ms in a 640 x 20 text view at the top of
// the screen (made on first use, depth 4000), hidden again by NetHideStatus once
// its time has come.
void NetShowStatus(const char* text);
void NetHideStatus();
