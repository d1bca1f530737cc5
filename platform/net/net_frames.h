// The frames the network layer's machines exchange, and their reader and writer.
// Every frame is one ENet packet: a kind byte, then its fields, little-endian. The
// reader checks every length, count and id against what is there and against the
// layer's limits, so a damaged or hostile frame is refused whole, never half read.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plat::netwire {

using Guid = std::array<std::uint8_t, 16>;

inline constexpr std::uint16_t kVersion = 1;
inline constexpr std::size_t kMaxNameBytes = 15;         // player and group names
inline constexpr std::size_t kMaxSessionNameBytes = 63;  // the session's name
inline constexpr std::size_t kMaxDataBytes = 1024;       // player and group data
inline constexpr std::size_t kMaxMessageBytes = 4096;    // one application message
inline constexpr std::size_t kMaxEntities = 64;          // machines, players, groups each
// The largest frame any machine sends: a message with its header.
inline constexpr std::size_t kMaxFrameBytes = kMaxMessageBytes + 8;

enum class FrameKind : std::uint8_t {
  kHello = 1,       // joiner to host (join) or to a member (mesh)
  kRefused = 2,     // host to joiner: a result code
  kWelcome = 3,     // host to joiner: its machine, token, the session and the machines
  kStatePlayer = 4, // host to joiner: one player of the state
  kStateGroup = 5,  // host to joiner: one group of the state
  kStateEnd = 6,    // host to joiner: the state is complete
  kChange = 7,      // member to host: a change it asks for
  kResult = 8,      // host to the asking member: the change's result
  kApply = 9,       // host to all: a change, in the host's one order
  kMeshOk = 10,     // member to joiner: the mesh connection is bound
  kMessage = 11,    // an application message; its sender is the connection
};

enum class ChangeOp : std::uint8_t {
  kCreatePlayer = 1,
  kDestroyPlayer = 2,
  kCreateGroup = 3,
  kDestroyGroup = 4,
  kSetName = 5,
  kSetData = 6,
  kAddToGroup = 7,
  kDeleteFromGroup = 8,
  kSetDesc = 9,
  kAddMachine = 10,
  kRemoveMachine = 11,
};

struct Address {
  std::uint32_t ipv4 = 0;  // as ENet holds it (network order)
  std::uint16_t port = 0;
  bool operator==(const Address&) const = default;
};

struct SessionDesc {
  Guid instance{};
  Guid application{};
  std::uint32_t flags = 0;
  std::uint32_t maxPlayers = 0;
  std::string name;
};

// One change of the shared state. Which fields count depends on `op`.
struct Change {
  ChangeOp op = ChangeOp::kCreatePlayer;
  std::uint32_t id = 0;       // player or group (0 in a request to create)
  std::uint32_t other = 0;    // add/delete: the player; create player: its machine
  std::string name;           // create, set name, set description
  std::vector<std::uint8_t> data;  // create, set data
  SessionDesc desc;           // set description
  Address address;            // add machine
  std::uint64_t token = 0;    // add machine
};

struct MachineEntry {
  std::uint32_t machine = 0;
  Address address;
};

struct Frame {
  FrameKind kind = FrameKind::kHello;
  // Hello
  std::uint16_t version = 0;
  std::uint8_t purpose = 0;       // 0 join the session, 1 bind a mesh connection
  Guid instance{};
  std::uint32_t machine = 0;      // hello (mesh), welcome, create player owner
  std::uint64_t token = 0;        // hello (mesh), welcome
  // Refused, result
  std::uint32_t code = 0;
  std::uint32_t request = 0;      // change, result
  std::uint32_t newId = 0;        // result
  // Welcome, apply
  std::uint32_t sequence = 0;
  std::uint32_t origin = 0;       // apply: the machine that asked; welcome: the host's
  SessionDesc desc;               // welcome
  std::uint32_t nextId = 0;       // welcome
  std::uint32_t nextMachine = 0;  // welcome
  std::vector<MachineEntry> machines;  // welcome
  // State items
  std::uint32_t id = 0;
  std::string name;
  std::vector<std::uint8_t> data;
  std::vector<std::uint32_t> members;  // state group
  // Change, apply
  Change change;
  // Message
  std::uint32_t to = 0;
  std::vector<std::uint8_t> payload;
};

// Finding games: a listing query and a host's answer travel as plain UDP datagrams
// beside ENet's, told apart by their first four bytes (ENet's own first byte never
// has the bits of 'T' set, as this layer never compresses).
inline constexpr std::uint8_t kQueryMagic[4] = {'T', 'X', 'Q', '1'};
inline constexpr std::uint8_t kAnswerMagic[4] = {'T', 'X', 'A', '1'};
// A query handed on to every program of one machine: the programs of a machine share
// the listing port, and a query sent to one of the machine's addresses reaches only one
// of them, which hands it on by the loopback broadcast with the asker's address.
inline constexpr std::uint8_t kRelayMagic[4] = {'T', 'X', 'R', '1'};
inline constexpr std::size_t kRelayBytes = 4 + 16 + 4 + 2 + 8;
inline constexpr std::size_t kMaxAnswerBytes = 4 + 16 + 16 + 4 + 4 + 4 + 2 + 1 + kMaxSessionNameBytes;

struct ListingAnswer {
  SessionDesc desc;
  std::uint32_t currentPlayers = 0;
  std::uint16_t port = 0;  // the host's game port
};

struct ListingRelay {
  Guid application{};
  Address asker;            // where the answers go
  std::uint64_t token = 0;  // the handing program's, which answered already
};

// Whether a datagram claims to be a listing query, answer or relay (its magic), whole
// or not.
bool IsListingDatagram(const std::uint8_t* bytes, std::size_t size);
std::vector<std::uint8_t> WriteQuery(const Guid& application);
bool ReadQuery(const std::uint8_t* bytes, std::size_t size, Guid& application);
std::vector<std::uint8_t> WriteAnswer(const ListingAnswer& answer);
bool ReadAnswer(const std::uint8_t* bytes, std::size_t size, ListingAnswer& out);
std::vector<std::uint8_t> WriteRelay(const ListingRelay& relay);
// False for a relay without an asker's port.
bool ReadRelay(const std::uint8_t* bytes, std::size_t size, ListingRelay& out);

// Reads one frame; false (and `out` unspecified) when the bytes are not exactly one
// well-formed frame within the limits above.
bool ReadFrame(const std::uint8_t* bytes, std::size_t size, Frame& out);
// Writes a frame as ReadFrame reads it.
std::vector<std::uint8_t> WriteFrame(const Frame& frame);

}  // namespace plat::netwire
