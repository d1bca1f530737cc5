// The network game's handling of received messages over arbitrary bytes: the receive
// dispatch, then the tick queue applied, which hands tick messages to TickStreamApply
// and world-record messages to WorldRecordsApply. The session is connected without a
// session layer (what it answers goes nowhere). The first input byte chooses host or
// client and whether the sender is the host's player or another machine's; colours
// 0 to 7 are the other machine's, 8 to 15 this one's. Nothing may be read outside a
// message, and the queue is empty once applied.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "game/net/colour_machines.h"
#include "game/net/game/net_game_session.h"
#include "game/net/game/tick_queue.h"
#include "game/net/transport/net_buffer.h"
#include "game/net/connection/net_connection.h"
#include "platform/system/clock.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr std::uint32_t kHost = 5, kOther = 7;
  static NetGameSession* session = [] {
    plat::SetFixedClock(10, 1000);
    if (NetMessageBuffersInit() != kResultOk) return static_cast<NetGameSession*>(nullptr);
    auto* s = new NetGameSession;
    for (int c = 0; c < kMaxParticipants; ++c) s->participants[c].colour = std::uint8_t(c);
    return s;
  }();
  if (!session || size < 1) return 0;
  g_netConnection.isConnected = 1;
  g_netConnection.isHost = data[0] & 1;
  session->serverPlayer = (data[0] & 1) ? 0 : kHost;
  for (int c = 0; c < kMaxParticipants; ++c) g_colourMachineTable[c] = c < 8 ? kOther : 0;
  // A private copy of exactly the message's length, so an over-read is caught.
  std::vector<std::uint8_t> bytes(data + 1, data + size);
  NetMessageBuffer message;
  NetBufferAttach(&message, bytes.data(), std::uint32_t(bytes.size()));
  message.sender = (data[0] & 2) ? kHost : kOther;
  session->NetGameSessionDispatch(&message);
  TickQueueApply(session, 0x7FFFFFFF);
  if (!session->tickQueue.empty()) __builtin_trap();
  g_netConnection.isConnected = 0;
  plat::StepFixedClock();
  return 0;
}
