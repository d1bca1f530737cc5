// The network layer's frame reader over arbitrary bytes: the join handshake, the
// state items, changes, the host's ordered broadcasts and messages. Nothing may be
// read outside the frame, and a frame that reads must be within the layer's limits
// and written back byte for byte as it came (one frame, one encoding).
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/net/net_frames.h"

namespace w = plat::netwire;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A private copy of exactly the input's length, so an over-read is caught.
  std::vector<std::uint8_t> bytes(data, data + size);
  w::Frame frame;
  if (!w::ReadFrame(bytes.data(), bytes.size(), frame)) return 0;
  if (frame.name.size() > w::kMaxSessionNameBytes || frame.data.size() > w::kMaxDataBytes ||
      frame.change.data.size() > w::kMaxDataBytes || frame.change.name.size() > w::kMaxNameBytes ||
      frame.desc.name.size() > w::kMaxSessionNameBytes || frame.change.desc.name.size() > w::kMaxSessionNameBytes ||
      frame.machines.size() > w::kMaxEntities || frame.members.size() > w::kMaxEntities ||
      frame.payload.size() > w::kMaxMessageBytes)
    __builtin_trap();
  const std::vector<std::uint8_t> again = w::WriteFrame(frame);
  if (again != bytes) __builtin_trap();
  return 0;
}
