// The answers, queries and handed-on queries of game listing over arbitrary bytes, as
// they come from anyone on the network: nothing may be read outside the datagram, and
// what reads must be within the layer's limits and written back byte for byte.
#include <cstdint>
#include <vector>

#include "platform/net/net_frames.h"

namespace w = plat::netwire;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> bytes(data, data + size);  // exactly the input's length
  w::Guid application{};
  if (w::ReadQuery(bytes.data(), bytes.size(), application) && w::WriteQuery(application) != bytes) __builtin_trap();
  w::ListingRelay relay;
  if (w::ReadRelay(bytes.data(), bytes.size(), relay) &&
      (relay.asker.port == 0 || !w::IsListingDatagram(bytes.data(), bytes.size()) || w::WriteRelay(relay) != bytes))
    __builtin_trap();
  w::ListingAnswer answer;
  if (!w::ReadAnswer(bytes.data(), bytes.size(), answer)) return 0;
  if (answer.desc.name.size() > w::kMaxSessionNameBytes || answer.port == 0 || answer.desc.maxPlayers > w::kMaxEntities ||
      answer.currentPlayers > w::kMaxEntities || !w::IsListingDatagram(bytes.data(), bytes.size()))
    __builtin_trap();
  if (w::WriteAnswer(answer) != bytes) __builtin_trap();
  return 0;
}
