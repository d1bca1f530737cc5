// The transport's handling of received messages over arbitrary bytes, on a connected
// machine whose connection has no session layer (what it answers goes nowhere): the
// first input byte chooses host or client and the sender, the rest is the message.
// Nothing may be read outside the message, and every type answers as documented.
#include <cstdint>
#include <cstring>
#include <vector>

#include "game/net/transport/net_buffer.h"
#include "game/net/connection/net_connection.h"
#include "game/net/net_session.h"
#include "game/net/transport/net_transport.h"
#include "platform/system/clock.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = [] {
    plat::SetFixedClock(10, 1000);
    return NetMessageBuffersInit() == kResultOk;
  }();
  if (!ready || size < 1) return 0;
  g_netConnection.isConnected = 1;
  g_netConnection.isHost = data[0] & 1;
  // A private copy of exactly the message's length, so an over-read is caught.
  std::vector<std::uint8_t> bytes(data + 1, data + size);
  NetMessageBuffer message;
  NetBufferAttach(&message, bytes.data(), std::uint32_t(bytes.size()));
  message.sender = (data[0] & 2) ? FindServerPlayer() : 0x1234u;
  const int handled = NetHandleTransportMessage(&message);
  const bool transport = !bytes.empty() && bytes[0] <= 10;
  if (handled != (transport ? 1 : 0)) __builtin_trap();
  if (g_netClock.ringIndex >= 16) __builtin_trap();
  plat::StepFixedClock();
  return 0;
}
