/*
 * Handles the small messages that keep a connection going: text, clock requests, pings and the
 * hand-over of chat. NetPoll drains the connection into g_GameBuffer and passes each player
 * message to NetHandleTransportMessage, which reads the fields and acts only if none was missing.
 * Answers are built in the shared g_SendBuffer and leave through NetSend. Time replies feed
 * NetClockSample, which keeps recent half round trips and their mean in g_netClock. The poll also
 * takes down the status line that NetShowStatus put up.
 */
#include "game/net/net_transport.h"

#include "game/core/console/console_output.h"
#include "game/core/data/db_schema.h"
#include "game/core/screen/screen_binding.h"
#include "game/net/chat/forget_list.h"
#include "game/net/chat_messages.h"
#include "game/net/net_buffer.h"
#include "game/net/net_connection.h"
#include "game/net/net_session.h"
#include "platform/clock.h"

NetClockSync g_netClock;
NetPrefs g_netPrefs;
std::uint32_t g_lastPingRoundTrip = 0;

namespace {

const char* SendErrorName(std::uint32_t code) {
  switch (code) {
    case plat::kNetSendTooBig: return "DPERR_SENDTOOBIG";
    case plat::kNetInvalidPlayer: return "DPERR_INVALIDPLAYER";
    case plat::kNetGeneric: return "DPERR_GENERIC";
    case plat::kNetInvalidParams: return "DPERR_INVALIDPARAMS";
    default: return "Unknown";
  }
}

// Answers a request with a message of `type` built in the send buffer.
void Reply(std::uint32_t to, std::uint8_t type, std::uint8_t flag, std::uint32_t first, bool withFlag,
           std::uint32_t second, bool withSecond) {
  // The field order is what the readers below expect: a time reply is the echoed clock, then the
  // host's game time; a ping reply is the flag, then the echoed clock.
  NetBufferBegin(&g_SendBuffer, type);
  if (withFlag) NetWriteU8(&g_SendBuffer, flag);
  NetWriteU32(&g_SendBuffer, first);
  if (withSecond) NetWriteU32(&g_SendBuffer, second);
  if (NetBufferReadyToSend(&g_SendBuffer)) NetSend(&g_SendBuffer, to, 0);
}

std::uint32_t s_lastWarning = 0;
// Needed beside the time: with s_lastWarning still 0, a first warning at 500 ms would look like a
// repeat and be lost.
bool s_warned = false;

View* s_statusView = nullptr;
std::uint32_t s_statusHideTime = 0;

void Warn(std::uint8_t type, std::uint32_t sender) {
  const std::uint32_t now = plat::TimeMs();
  // One warning a second for all types and senders together. The unsigned difference survives a
  // clock wrap: 0x100 - 0xFFFFFF00 is 512 ms.
  if (s_warned && now - s_lastWarning < 1000) return;
  s_warned = true;
  s_lastWarning = now;
  ConsolePrintf("Warning: Net: message 0x%02x from 0x%08x shorter than its fields, dropped", type, unsigned(sender));
}

}  // namespace

// NetSend does not consult this; a caller has to pass the result on as `flags`.
std::uint32_t NetSendFlagsOf(std::uint8_t type) {
  return type == kNetMsgJoinRequest || type == kNetMsgLeave || type == kNetMsgRosterFlag ? kNetSendFlagGuaranteed
                                                                                         : 0;
}

Result NetSend(NetMessageBuffer* buffer, std::uint32_t target, std::uint32_t flags) {
  if (!g_netConnection.isConnected) return plat::kNetGeneric;
  const std::uint32_t length = NetBufferLength(buffer);
  ConsoleDebugPrintf(2, "Send: 0x%02x,%3d. 0x%08x", NetBufferType(buffer), int(length), unsigned(target));
  const std::uint32_t r = g_netConnection.NetRawSend(buffer->begin, length, target, flags);
  if (r != plat::kNetOk) ConsoleDebugPrintf(2, "Send Error: %s", SendErrorName(r));
  return r;
}

// The ring of half round trips may keep old values, because NetClockSample looks back over no more
// slots than samples counted since the reset.
void NetClockReset() {
  g_netClock.lastHalfRoundTrip = g_netClock.meanHalfRoundTrip = g_netClock.sampleCount = 0;
  g_netClock.ringIndex = 0;
  g_netClock.nextRequestTime = g_netClock.requestCount = 0;
  g_netClock.synced = false;
}

void NetClockSample(std::uint32_t echoedClock, std::uint32_t hostGameTime, std::uint32_t now) {
  NetClockSync& c = g_netClock;
  // The echoed clock is this machine's own, so the two clocks need not agree: sent at 1000,
  // answered at 1080, gives 40.
  const std::uint32_t sample = (now - echoedClock) / 2;
  c.halfRoundTrips[c.ringIndex] = sample;
  c.lastHalfRoundTrip = sample;
  ++c.sampleCount;
  // Sixteen 32-bit samples can exceed 32 bits, hence the wider sum.
  std::uint64_t sum = sample;
  std::uint32_t low = sample, high = sample, n = 1;
  // Adding 15 modulo 16 steps one slot back. The walk ends when all samples taken are counted or,
  // with a full ring, when it is back at the new one.
  for (int slot = (c.ringIndex + 15) % 16; n < c.sampleCount && slot != c.ringIndex; slot = (slot + 15) % 16) {
    const std::uint32_t v = c.halfRoundTrips[slot];
    sum += v;
    if (v > high) high = v;
    if (v < low) low = v;
    ++n;
  }
  // Past three samples the largest and the smallest do not count.
  if (n > 3) {
    // Samples 40, 50, 60 and 400 sum to 550; without 40 and 400, 110 over 2 gives 55, so one late
    // packet does not shift the mean.
    sum -= std::uint64_t(low) + high;
    n -= 2;
  }
  c.meanHalfRoundTrip = std::uint32_t(sum / n);
  // The sample count keeps growing past the ring's 16 slots, so a larger pingtries can still be
  // reached.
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
  // Zero is returned only here, for an unreadable or unknown type; a message dropped for missing
  // fields still counts as handled.
  if (NetBufferFailed(message) || type > 10) return 0;
  const std::uint32_t sender = message->sender;
  switch (type) {
    case kNetMsgText: {
      const char* text = UnpackString(message);
      // Fields are read first and failure is tested once after them; the break leads to the
      // warning below the switch.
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
      // 1045 ms prints as 1.045; the padding keeps it from reading 1.45.
      if (flag) ConsolePrintf("Ping - Round Trip Time %d.%03d", int(rtt / 1000), int(rtt % 1000));
      g_lastPingRoundTrip = rtt;
      return 1;
    }
    case kNetMsgChat:
    case kNetMsgAnnounce:
      ChatReceiveMessage(message);  // warns of a bad one itself
      return 1;
    case kNetMsgForgetNotice:
      ChatReceiveForgetNotice(message);  // warns of a bad one itself
      return 1;
    case kNetMsgRosterRequest:
    case kNetMsgRoster:
    default:  // 0: nothing
      return 1;
  }
  Warn(type, sender);
  return 1;
}

// Every message waiting is received into the game buffer: one from a player goes to
// the transport messages, a system message only keeps the connection's flags (the
// connection reads it). The rest of the work between games comes with the game
// protocol.
void NetPoll() {
  // Receiving overwrites this buffer, where tick records are also laid, so no unfinished tick
  // message may be in it.
  NetMessageBuffer& in = g_GameBuffer;
  // At most 256 receives a call, so a flood cannot hold the caller; a receive error uses up a turn
  // too and cannot loop forever.
  for (int i = 0; i < 256 && g_netConnection.directPlay; ++i) {
    if (NetBufferCapacity(&in) == 0) break;
    plat::NetId from = 0, to = 0;
    // Set anew each turn, since the receive call takes the capacity in and gives the message
    // length back through it.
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
    if (from == 0) continue;
    ConsoleDebugPrintf(1, "Recv: 0x%02x,%3d. 0x%08x", size ? in.begin[0] : 0, int(size), unsigned(from));
    NetHandleTransportMessage(&in);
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
  // Each call moves the deadline, so a repeated status stays up two seconds after the last one.
  s_statusHideTime = plat::TimeMs() + 2000;
}

void NetHideStatus() {
  // The signed difference keeps the order across a clock wrap: at 0xFFFFFFF0 with a hide time of
  // 0x100 it is -272, not yet due.
  if (!s_statusView || std::int32_t(plat::TimeMs() - s_statusHideTime) < 0) return;
  if (g_screenApi.ViewOn) g_screenApi.ViewOn(s_statusView, 0);
}
