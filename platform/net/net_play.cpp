#include "platform/net/net_play.h"

#include <arpa/inet.h>
#include <enet/enet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <unordered_map>

#include "platform/net/net_frames.h"
#include "platform/net/net_lobby.h"
#include "platform/system/system.h"

namespace plat {
namespace {

namespace w = netwire;

constexpr std::uint8_t kReliableChannel = 0;
constexpr std::uint8_t kUnreliableChannel = 1;
constexpr std::uint32_t kChangeWaitMs = 5000;     // a change's answer from the host
constexpr std::uint32_t kPendingPeerMs = 3000;    // an unbound incoming connection
constexpr std::size_t kMaxQueuedBytes = 4u << 20; // received, not yet taken
constexpr std::size_t kMaxWaitingData = 1u << 20; // ENet's per-peer reassembly bound
constexpr int kMaxEventsPerService = 4096;
constexpr std::size_t kMaxHeldChanges = 1024;     // from the next host, before the old one is lost
constexpr std::uint16_t kDefaultBroadcastPort = 28805;  // the game's own listing port
constexpr std::uint32_t kQuerySpacingMs = 500;    // at most one listing query this often
constexpr std::uint32_t kListedForMs = 3000;      // a game unheard this long drops out
constexpr std::uint32_t kAnswersPerSecond = 20;   // a host's answers to one address
constexpr std::size_t kMaxListed = 256;           // games held in the listing cache
constexpr int kMaxDiscoveryReads = 256;           // datagrams read from the listing port per call
constexpr std::uint32_t kDefaultTimeoutMs = 5000; // a machine silent this long is gone
constexpr std::uint32_t kRelinkDelayMs = 1000;    // before a lost member link is made again
constexpr std::size_t kMaxEarly = 256;            // messages waiting for the state to catch up

// The connection kinds, each with an id of its own.
const NetProvider kProviders[] = {
    {kNetKindLocal, {0x54, 0x58, 0x4E, 0x01, 0x9C, 0x21, 0x4F, 0x6A, 0x8B, 0x17, 0x02, 0xC4, 0x5E, 0x90, 0x33, 0x71},
     "Local network"},
    {kNetKindTcpIp, {0x54, 0x58, 0x4E, 0x02, 0x1D, 0x7E, 0x44, 0x05, 0xA2, 0x6B, 0xF0, 0x19, 0x8C, 0x3A, 0x57, 0xE2},
     "TCP/IP"},
    {kNetKindSerial, {0x54, 0x58, 0x4E, 0x03, 0x66, 0xB0, 0x4A, 0xD9, 0x91, 0x2C, 0x7F, 0x08, 0xE5, 0x4D, 0x12, 0xAB},
     "Serial cable"},
    {kNetKindModem, {0x54, 0x58, 0x4E, 0x04, 0xC7, 0x3F, 0x41, 0x8E, 0xB4, 0x50, 0x0A, 0x6D, 0x29, 0xF1, 0x84, 0x16},
     "Modem"},
};

std::uint64_t NowMs() {
  using namespace std::chrono;
  return std::uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
}
void PutBytes(std::vector<std::uint8_t>& out, const void* p, std::size_t n) {
  const auto* b = static_cast<const std::uint8_t*>(p);
  out.insert(out.end(), b, b + n);
}
void PutName(std::vector<std::uint8_t>& out, const std::string& s) {
  PutBytes(out, s.data(), s.size());
  out.push_back(0);
}

// ENet is started once per process, however many layers are made.
std::mutex g_enetMutex;
int g_enetUsers = 0;
// The layer that owns each ENet host, for the raw-datagram filter.
std::unordered_map<ENetHost*, NetPlay::Impl*> g_owners;

bool SameAddress(const ENetAddress& a, const w::Address& b) { return a.host == b.ipv4 && a.port == b.port; }
w::Address ToWire(const ENetAddress& a) { return w::Address{a.host, a.port}; }

std::string AddressText(const ENetAddress& a) {
  char ip[64] = "?";
  enet_address_get_host_ip(&a, ip, sizeof ip);
  return std::string(ip) + ":" + std::to_string(a.port);
}

}  // namespace

struct NetPlay::Impl {
  struct Player {
    NetId id = 0;
    std::uint32_t machine = 0;
    std::string name;
    std::vector<std::uint8_t> data;
    std::uint64_t local = 0;
  };
  struct Group {
    NetId id = 0;
    std::string name;
    std::vector<std::uint8_t> data;
    std::vector<NetId> members;
    std::uint64_t local = 0;
  };
  struct Machine {
    std::uint32_t id = 0;
    w::Address address;
    std::uint64_t token = 0;  // what it shows when it connects to this machine
    ENetPeer* peer = nullptr; // bound connection, once there
  };
  enum class Role { kPending, kToHost, kMeshOut, kBound };
  struct PeerInfo {
    Role role = Role::kPending;
    std::uint32_t machine = 0;
    std::uint64_t deadline = 0;
    bool hasHello = false;  // a mesh hello that waits for the host's announcement
    w::Frame hello;
  };
  struct Incoming {
    NetId from = 0;
    NetId to = 0;
    std::vector<std::uint8_t> bytes;
    bool retried = false;
  };
  struct Result {
    std::uint32_t code = 0;
    NetId id = 0;
  };

  ENetHost* host = nullptr;
  bool connected = false;
  bool isHost = false;
  bool joining = false;
  bool closing = false;
  std::uint32_t joinResult = 0;
  bool stateComplete = false;
  std::uint32_t self = 0;
  std::uint32_t hostMachine = 0;
  std::uint64_t ownToken = 0;
  w::SessionDesc desc;
  std::uint32_t sequence = 0;
  NetId nextId = 1;
  std::uint32_t nextMachine = 1;
  std::vector<Player> players;
  std::vector<Group> groups;
  std::vector<Machine> machines;
  std::map<w::Guid, std::uint32_t> identities;  // host: 16-byte player data → machine
  std::unordered_map<ENetPeer*, PeerInfo> peers;
  // When a datagram last came from each peer slot's address (ENet's own clock). ENet
  // notes a peer's last receive only when one of our reliable sends is acknowledged,
  // so lost acknowledgements look like silence there while the peer is still heard.
  std::vector<enet_uint32> heard;
  std::map<std::uint32_t, std::uint64_t> relinkAt;  // machine → when to connect to it again
  std::deque<Incoming> queue;
  std::size_t queuedBytes = 0;
  std::uint32_t nextRequest = 1;
  std::map<std::uint32_t, Result> results;
  // The requests Request is waiting on: only their answers are kept (any other answer
  // would stay in `results` for good).
  std::vector<std::uint32_t> awaited;
  NetStats stats;
  std::vector<w::Frame> heldFromSuccessor;
  bool resync = false;
  std::uint64_t warnWindow = 0;
  std::uint32_t warnSuppressed = 0;
  std::uint32_t timeoutMs = kDefaultTimeoutMs;
  bool lostUnread = false;  // the session was lost; the next send or change says so once
  // Change requests sent to this machine as the next host, before it saw the old one go.
  std::vector<std::pair<std::uint32_t, w::Frame>> heldRequests;

  // Finding games.
  struct Listed {
    w::ListingAnswer answer;
    ENetAddress game{};
    std::uint64_t heard = 0;
  };
  int discovery = -1;             // the socket on the broadcast address's port
  ENetAddress broadcast{};        // where local-network queries go
  // Addresses (network order) whose datagrams reach every program on the listing port:
  // a query sent to one of them needs no handing on.
  std::vector<std::uint32_t> broadcastAddresses;
  std::uint64_t relayToken = 0;   // this program's, on the queries it hands on
  std::uint32_t kind = kNetKindLocal;
  bool directed = false;          // TCP/IP with an address: queries go there alone
  ENetAddress target{};
  bool listing = false;
  NetGuid listApplication{};
  std::uint64_t lastQuery = 0;
  std::vector<Listed> listed;
  struct Rate {
    std::uint64_t window = 0;
    std::uint32_t count = 0;
  };
  std::unordered_map<std::uint32_t, Rate> answerRates;  // by the asking address
  std::function<std::string(std::string_view)> prompt;
  bool askAddress = false;  // TCP/IP without a host address: ask at the first listing
  // Lists and joins at the TCP/IP host `text` ("name[:port]"); an "ERROR: " line when it
  // does not read or resolve.
  std::uint32_t DirectTo(const std::string& text);
  struct Early {
    std::uint64_t deadline = 0;
    std::uint32_t machine = 0;
    w::Frame frame;
  };
  std::deque<Early> early;  // messages ahead of the state that makes them deliverable
  // Machines whose player the host said has gone, with that player: a message the
  // machine sent before it went can arrive behind the host's word, and is still its.
  std::unordered_map<std::uint32_t, NetId> departed;

  // --- Logging -------------------------------------------------------------

  // At most one warning line a second; the ones held back are counted in the next.
  void Warn(const std::string& what) {
    const std::uint64_t now = NowMs();
    if (warnWindow != 0 && now - warnWindow < 1000) {
      ++warnSuppressed;
      return;
    }
    std::string line = "Warning: Net: " + what;
    if (warnSuppressed != 0) line += " (" + std::to_string(warnSuppressed) + " more held back)";
    warnSuppressed = 0;
    warnWindow = now;
    Log(line);
  }

  // --- State lookups -------------------------------------------------------

  Player* FindPlayer(NetId id) {
    for (Player& p : players)
      if (p.id == id) return &p;
    return nullptr;
  }
  Group* FindGroup(NetId id) {
    for (Group& g : groups)
      if (g.id == id) return &g;
    return nullptr;
  }
  Machine* FindMachine(std::uint32_t id) {
    for (Machine& m : machines)
      if (m.id == id) return &m;
    return nullptr;
  }
  Player* PlayerOf(std::uint32_t machine) {
    for (Player& p : players)
      if (p.machine == machine) return &p;
    return nullptr;
  }
  static bool Identity(const std::vector<std::uint8_t>& data, w::Guid& out) {
    if (data.size() != out.size()) return false;
    std::copy(data.begin(), data.end(), out.begin());
    return true;
  }

  void ResetSession() {
    connected = isHost = joining = stateComplete = false;
    self = hostMachine = 0;
    ownToken = 0;
    desc = w::SessionDesc{};
    sequence = 0;
    nextId = 1;
    nextMachine = 1;
    players.clear();
    groups.clear();
    machines.clear();
    identities.clear();
    results.clear();
    heldFromSuccessor.clear();
    heldRequests.clear();
    early.clear();
    departed.clear();
    relinkAt.clear();
    resync = false;
  }

  // --- Sending frames ------------------------------------------------------

  bool SendFrame(ENetPeer* peer, const w::Frame& f, bool reliable = true) {
    if (peer == nullptr) return false;
    const std::vector<std::uint8_t> bytes = w::WriteFrame(f);
    ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
    if (packet == nullptr) return false;
    if (enet_peer_send(peer, reliable ? kReliableChannel : kUnreliableChannel, packet) != 0) {
      enet_packet_destroy(packet);
      return false;
    }
    return true;
  }

  void QueueSystem(std::vector<std::uint8_t> bytes) {
    Incoming in;
    in.from = 0;
    if (Player* own = PlayerOf(self)) in.to = own->id;
    in.bytes = std::move(bytes);
    Enqueue(std::move(in));
  }

  void Enqueue(Incoming in) {
    if (queuedBytes + in.bytes.size() > kMaxQueuedBytes) {
      Warn("receive queue full; a message of " + std::to_string(in.bytes.size()) + " bytes dropped");
      return;
    }
    queuedBytes += in.bytes.size();
    queue.push_back(std::move(in));
  }

  // --- Checking and applying changes ---------------------------------------

  // Whether `c`, asked for by `origin`, may be made now. With `rights` false only
  // what keeps the state whole is checked (a change the host already ordered).
  std::uint32_t Check(const w::Change& c, std::uint32_t origin, bool rights) {
    const bool byHost = origin == hostMachine;
    switch (c.op) {
      case w::ChangeOp::kCreatePlayer: {
        if (c.name.size() > w::kMaxNameBytes || c.data.size() > w::kMaxDataBytes) return kNetInvalidParams;
        if (!rights && (c.id == 0 || FindPlayer(c.id) || FindGroup(c.id))) return kNetInvalidParams;
        if (FindMachine(c.other) == nullptr) return kNetInvalidPlayer;
        if (PlayerOf(c.other) != nullptr) return kNetGeneric;  // one player per machine
        if (players.size() >= kNetMaxMachines) return kNetNoNewPlayers;
        if (desc.maxPlayers != 0 && players.size() >= desc.maxPlayers) return kNetNoNewPlayers;
        w::Guid identity;
        if (rights && Identity(c.data, identity)) {
          auto it = identities.find(identity);
          if (it != identities.end() && it->second != c.other) return kNetAccessDenied;
        }
        return kNetOk;
      }
      case w::ChangeOp::kDestroyPlayer: {
        Player* p = FindPlayer(c.id);
        if (p == nullptr) return kNetInvalidPlayer;
        if (rights && p->machine != origin && !byHost) return kNetAccessDenied;
        return kNetOk;
      }
      case w::ChangeOp::kCreateGroup:
        if (rights && !byHost) return kNetAccessDenied;
        if (c.name.size() > w::kMaxNameBytes || c.data.size() > w::kMaxDataBytes) return kNetInvalidParams;
        if (!rights && (c.id == 0 || FindPlayer(c.id) || FindGroup(c.id))) return kNetInvalidParams;
        if (groups.size() >= kNetMaxMachines) return kNetGeneric;
        return kNetOk;
      case w::ChangeOp::kDestroyGroup:
        if (FindGroup(c.id) == nullptr) return kNetInvalidGroup;
        if (rights && !byHost) return kNetAccessDenied;
        return kNetOk;
      case w::ChangeOp::kSetName:
      case w::ChangeOp::kSetData: {
        if (c.name.size() > w::kMaxNameBytes || c.data.size() > w::kMaxDataBytes) return kNetInvalidParams;
        if (Player* p = FindPlayer(c.id)) {
          if (rights && p->machine != origin) return kNetAccessDenied;
          w::Guid identity;
          if (rights && c.op == w::ChangeOp::kSetData && Identity(c.data, identity)) {
            auto it = identities.find(identity);
            if (it != identities.end() && it->second != origin) return kNetAccessDenied;
          }
          return kNetOk;
        }
        if (FindGroup(c.id) == nullptr) return kNetInvalidPlayer;
        if (rights && !byHost) return kNetAccessDenied;
        return kNetOk;
      }
      case w::ChangeOp::kAddToGroup:
      case w::ChangeOp::kDeleteFromGroup: {
        Group* g = FindGroup(c.id);
        if (g == nullptr) return kNetInvalidGroup;
        Player* p = FindPlayer(c.other);
        if (p == nullptr) return kNetInvalidPlayer;
        if (rights && p->machine != origin && !byHost) return kNetAccessDenied;
        const bool member = std::find(g->members.begin(), g->members.end(), c.other) != g->members.end();
        if (c.op == w::ChangeOp::kAddToGroup && member) return kNetInvalidParams;
        if (c.op == w::ChangeOp::kDeleteFromGroup && !member) return kNetInvalidPlayer;
        return kNetOk;
      }
      case w::ChangeOp::kSetDesc:
        if (rights && !byHost) return kNetAccessDenied;
        if (c.desc.name.size() > w::kMaxSessionNameBytes || c.desc.maxPlayers > kNetMaxMachines)
          return kNetInvalidParams;
        return kNetOk;
      case w::ChangeOp::kAddMachine:
        if (rights && origin != self) return kNetAccessDenied;  // only the host's own doing
        if (FindMachine(c.id) != nullptr || machines.size() >= kNetMaxMachines) return kNetInvalidParams;
        return kNetOk;
      case w::ChangeOp::kRemoveMachine:
        if (rights && origin != self) return kNetAccessDenied;
        return kNetOk;
    }
    return kNetInvalidParams;
  }

  // Makes a checked change; machines other than `origin` hear of it as a system message.
  void Apply(const w::Change& c, std::uint32_t origin) {
    const bool tell = origin != self;
    std::vector<std::uint8_t> sys;
    switch (c.op) {
      case w::ChangeOp::kCreatePlayer:
      case w::ChangeOp::kCreateGroup: {
        const bool isPlayer = c.op == w::ChangeOp::kCreatePlayer;
        if (isPlayer) {
          departed.erase(c.other);
          players.push_back(Player{c.id, c.other, c.name, c.data, 0});
          w::Guid identity;
          if (Identity(c.data, identity)) identities.emplace(identity, c.other);
        } else {
          groups.push_back(Group{c.id, c.name, c.data, {}, 0});
        }
        nextId = std::max(nextId, c.id + 1);
        if (tell) {
          PutU32(sys, kNetSysCreatePlayerOrGroup);
          PutU32(sys, isPlayer ? kNetTypePlayer : kNetTypeGroup);
          PutU32(sys, c.id);
          PutU32(sys, std::uint32_t(c.data.size()));
          PutBytes(sys, c.data.data(), c.data.size());
          PutName(sys, c.name);
        }
        break;
      }
      case w::ChangeOp::kDestroyPlayer: {
        for (Group& g : groups) {
          auto it = std::find(g.members.begin(), g.members.end(), c.id);
          if (it == g.members.end()) continue;
          g.members.erase(it);
          if (tell) {
            std::vector<std::uint8_t> del;
            PutU32(del, kNetSysDeletePlayerFromGroup);
            PutU32(del, g.id);
            PutU32(del, c.id);
            QueueSystem(std::move(del));
          }
        }
        for (const Player& p : players)
          if (p.id == c.id) departed[p.machine] = p.id;
        std::erase_if(players, [&](const Player& p) { return p.id == c.id; });
        if (tell) {
          PutU32(sys, kNetSysDestroyPlayerOrGroup);
          PutU32(sys, kNetTypePlayer);
          PutU32(sys, c.id);
        }
        break;
      }
      case w::ChangeOp::kDestroyGroup:
        std::erase_if(groups, [&](const Group& g) { return g.id == c.id; });
        if (tell) {
          PutU32(sys, kNetSysDestroyPlayerOrGroup);
          PutU32(sys, kNetTypeGroup);
          PutU32(sys, c.id);
        }
        break;
      case w::ChangeOp::kSetName:
      case w::ChangeOp::kSetData: {
        Player* p = FindPlayer(c.id);
        Group* g = p ? nullptr : FindGroup(c.id);
        const bool name = c.op == w::ChangeOp::kSetName;
        if (p != nullptr) {
          if (name) {
            p->name = c.name;
          } else {
            w::Guid old;
            if (Identity(p->data, old)) {
              auto it = identities.find(old);
              if (it != identities.end() && it->second == p->machine) identities.erase(it);
            }
            p->data = c.data;
            w::Guid identity;
            if (Identity(c.data, identity)) identities.emplace(identity, p->machine);
          }
        } else if (g != nullptr) {
          if (name) {
            g->name = c.name;
          } else {
            g->data = c.data;
          }
        }
        if (tell) {
          PutU32(sys, name ? kNetSysSetPlayerOrGroupName : kNetSysSetPlayerOrGroupData);
          PutU32(sys, p ? kNetTypePlayer : kNetTypeGroup);
          PutU32(sys, c.id);
          if (name) {
            PutName(sys, c.name);
          } else {
            PutU32(sys, std::uint32_t(c.data.size()));
            PutBytes(sys, c.data.data(), c.data.size());
          }
        }
        break;
      }
      case w::ChangeOp::kAddToGroup:
      case w::ChangeOp::kDeleteFromGroup: {
        Group* g = FindGroup(c.id);
        const bool add = c.op == w::ChangeOp::kAddToGroup;
        if (add) {
          g->members.push_back(c.other);
        } else {
          std::erase(g->members, c.other);
        }
        if (tell) {
          PutU32(sys, add ? kNetSysAddPlayerToGroup : kNetSysDeletePlayerFromGroup);
          PutU32(sys, c.id);
          PutU32(sys, c.other);
        }
        break;
      }
      case w::ChangeOp::kSetDesc: {
        const w::Guid instance = desc.instance;
        desc = c.desc;
        desc.instance = instance;  // the session's id never changes
        if (tell) {
          PutU32(sys, kNetSysSetSessionDesc);
          PutBytes(sys, desc.instance.data(), desc.instance.size());
          PutBytes(sys, desc.application.data(), desc.application.size());
          PutU32(sys, desc.flags);
          PutU32(sys, desc.maxPlayers);
          PutU32(sys, std::uint32_t(players.size()));
          PutName(sys, desc.name);
        }
        break;
      }
      case w::ChangeOp::kAddMachine:
        machines.push_back(Machine{c.id, c.address, c.token, nullptr});
        nextMachine = std::max(nextMachine, c.id + 1);
        RecheckPendingHellos();
        break;
      case w::ChangeOp::kRemoveMachine: {
        if (Machine* m = FindMachine(c.id)) {
          if (m->peer != nullptr) {
            peers.erase(m->peer);
            enet_peer_disconnect_later(m->peer, 0);
          }
        }
        relinkAt.erase(c.id);
        for (auto it = peers.begin(); it != peers.end();) {
          if (it->second.role == Role::kMeshOut && it->second.machine == c.id) {
            enet_peer_reset(it->first);
            it = peers.erase(it);
          } else {
            ++it;
          }
        }
        std::erase_if(machines, [&](const Machine& m) { return m.id == c.id; });
        for (auto it = identities.begin(); it != identities.end();) {
          it = it->second == c.id ? identities.erase(it) : std::next(it);
        }
        break;
      }
    }
    if (!sys.empty()) QueueSystem(std::move(sys));
  }

  // The host orders a checked change: it gets the next sequence number, is made here
  // and goes to every bound machine.
  void Commit(w::Change c, std::uint32_t origin, std::uint32_t request) {
    if (c.op == w::ChangeOp::kCreatePlayer || c.op == w::ChangeOp::kCreateGroup) c.id = nextId++;
    Apply(c, origin);
    w::Frame f;
    f.kind = w::FrameKind::kApply;
    f.sequence = ++sequence;
    f.origin = origin;
    f.request = request;
    f.change = std::move(c);
    for (const Machine& m : machines)
      if (m.id != self && m.peer != nullptr) SendFrame(m.peer, f);
    enet_host_flush(host);
  }

  // Asks for a change: the host checks and orders it; another machine sends it to the
  // host and waits for the answer.
  // The loss of the session, said once to the next call that needs the session.
  std::uint32_t NotConnected() {
    if (!lostUnread) return kNetNoConnection;
    lostUnread = false;
    return kNetSessionLost;
  }

  std::uint32_t HostRequest(w::Change c, NetId* id) {
    if (c.op == w::ChangeOp::kCreatePlayer) c.other = self;
    const std::uint32_t code = Check(c, self, true);
    if (code != kNetOk) return code;
    if (id != nullptr && (c.op == w::ChangeOp::kCreatePlayer || c.op == w::ChangeOp::kCreateGroup)) *id = nextId;
    Commit(std::move(c), self, 0);
    return kNetOk;
  }

  // A request the host has not answered goes again to the next host when the host
  // changes meanwhile; made here when this machine becomes the host.
  std::uint32_t Request(w::Change c, NetId* id = nullptr) {
    if (!connected) return NotConnected();
    if (isHost) return HostRequest(std::move(c), id);
    w::Frame f;
    f.kind = w::FrameKind::kChange;
    f.request = nextRequest++;
    f.change = std::move(c);
    awaited.push_back(f.request);
    struct Awaiting {
      std::vector<std::uint32_t>& awaited;
      std::map<std::uint32_t, Result>& results;
      std::uint32_t request;
      ~Awaiting() {
        awaited.erase(std::remove(awaited.begin(), awaited.end(), request), awaited.end());
        results.erase(request);
      }
    } awaiting{awaited, results, f.request};
    std::uint32_t sentTo = 0;
    std::uint64_t end = 0;
    for (;;) {
      if (!connected) return NotConnected();
      if (isHost) return HostRequest(std::move(f.change), id);
      if (sentTo != hostMachine) {
        Machine* hostEntry = FindMachine(hostMachine);
        if (hostEntry == nullptr || hostEntry->peer == nullptr) return kNetNoConnection;
        if (!SendFrame(hostEntry->peer, f)) return kNetGeneric;
        enet_host_flush(host);
        sentTo = hostMachine;
        end = NowMs() + kChangeWaitMs + timeoutMs;
      }
      if (NowMs() >= end) return kNetTimedOut;
      Service(10);
      auto it = results.find(f.request);
      if (it != results.end()) {
        const Result r = it->second;
        results.erase(it);
        if (id != nullptr) *id = r.id;
        return r.code;
      }
    }
  }

  // --- Finding games ---------------------------------------------------------

  // Opens the socket that hears listing queries sent to the broadcast address's port.
  // Every machine on the port hears a broadcast (address reuse); only the host answers.
  void OpenDiscovery() {
    const std::string text = NetPlay::BroadcastFromEnvironment();
    const std::size_t colon = text.rfind(':');
    ENetAddress a{};
    if (enet_address_set_host_ip(&a, text.substr(0, colon).c_str()) != 0) {
      Log("ERROR: Net: TARVEX_NET_BROADCAST \"" + text + "\" is not address:port.");
      return;
    }
    a.port = std::uint16_t(std::stoul(text.substr(colon + 1)));
    broadcast = a;
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    // The address each query was sent to: one sent to a single address is handed on.
    ::setsockopt(fd, IPPROTO_IP, IP_PKTINFO, &on, sizeof on);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_ANY);
    at.sin_port = htons(a.port);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&at), sizeof at) != 0) {
      Log("Warning: Net: cannot listen for game queries on port " + std::to_string(a.port) +
          "; this machine's games are found by address only.");
      ::close(fd);
      return;
    }
    discovery = fd;
    broadcastAddresses = {htonl(INADDR_BROADCAST), htonl(0x7FFFFFFFu), a.host};
    ifaddrs* interfaces = nullptr;
    if (::getifaddrs(&interfaces) == 0) {
      for (const ifaddrs* i = interfaces; i != nullptr; i = i->ifa_next)
        if ((i->ifa_flags & IFF_BROADCAST) != 0 && i->ifa_broadaddr != nullptr &&
            i->ifa_broadaddr->sa_family == AF_INET)
          broadcastAddresses.push_back(reinterpret_cast<const sockaddr_in*>(i->ifa_broadaddr)->sin_addr.s_addr);
      ::freeifaddrs(interfaces);
    }
    std::random_device seed;
    relayToken = (std::uint64_t(seed()) << 32 | seed()) | 1;
  }

  // Whether a query sent to `to` (network order) reached every program on the port.
  bool ReachesEveryProgram(std::uint32_t to) const {
    if (IN_MULTICAST(ntohl(to))) return true;
    return std::find(broadcastAddresses.begin(), broadcastAddresses.end(), to) != broadcastAddresses.end();
  }

  void CloseDiscovery() {
    if (discovery >= 0) ::close(discovery);
    discovery = -1;
  }

  // A host answers a query for its application, at most so often per asking address.
  // `reply` sends the answer back the way the query came.
  template <class Reply>
  void AnswerQuery(const NetGuid& application, std::uint32_t from, Reply reply) {
    if (!connected || !isHost || application != desc.application) return;
    const std::uint64_t now = NowMs();
    if (answerRates.size() > 1024) {
      std::erase_if(answerRates, [&](const auto& e) { return now - e.second.window >= 1000; });
      if (answerRates.size() > 1024) answerRates.clear();
    }
    Rate& r = answerRates[from];
    if (now - r.window >= 1000) r = Rate{now, 0};
    if (r.count >= kAnswersPerSecond) {
      ++stats.answersWithheld;
      return;
    }
    ++r.count;
    w::ListingAnswer answer;
    answer.desc = desc;
    answer.currentPlayers = std::uint32_t(players.size());
    answer.port = host->address.port;
    reply(w::WriteAnswer(answer));
  }

  void Junk(const std::string& where) {
    ++stats.discoveryJunk;
    Warn("a datagram that is no game query or answer on " + where + " dropped");
  }

  // What arrived on the listing port: queries are answered, the rest is dropped. Every
  // program of a machine listens on the one listing port, and a query sent to one of
  // the machine's addresses (not a broadcast) reaches only one of them: that one
  // answers for its own game and hands the query on, by the loopback broadcast, to
  // every program of the machine, which answers the asker for its game in turn. Only a
  // program of this machine (a loopback sender) may hand a query on.
  void PollDiscovery() {
    if (discovery < 0) return;
    std::uint8_t buffer[1024];
    for (int i = 0; i < kMaxDiscoveryReads; ++i) {
      sockaddr_in from{};
      iovec piece{buffer, sizeof buffer};
      alignas(cmsghdr) std::uint8_t control[CMSG_SPACE(sizeof(in_pktinfo))];
      msghdr m{};
      m.msg_name = &from;
      m.msg_namelen = sizeof from;
      m.msg_iov = &piece;
      m.msg_iovlen = 1;
      m.msg_control = control;
      m.msg_controllen = sizeof control;
      const ssize_t n = ::recvmsg(discovery, &m, MSG_TRUNC);
      if (n < 0) return;
      bool toEveryProgram = false;
      for (cmsghdr* c = CMSG_FIRSTHDR(&m); c != nullptr; c = CMSG_NXTHDR(&m, c))
        if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
          in_pktinfo info{};
          std::memcpy(&info, CMSG_DATA(c), sizeof info);
          toEveryProgram = ReachesEveryProgram(info.ipi_addr.s_addr);
        }
      const bool whole = std::size_t(n) <= sizeof buffer && (m.msg_flags & MSG_TRUNC) == 0;
      NetGuid application{};
      w::ListingRelay relay;
      if (whole && w::ReadQuery(buffer, std::size_t(n), application)) {
        AnswerQuery(application, from.sin_addr.s_addr, [&](const std::vector<std::uint8_t>& bytes) {
          ::sendto(discovery, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&from), sizeof from);
        });
        if (!toEveryProgram) HandOn(application, from);
      } else if (whole && w::ReadRelay(buffer, std::size_t(n), relay) && (ntohl(from.sin_addr.s_addr) >> 24) == 127) {
        if (relay.token == relayToken) continue;  // our own, answered already
        sockaddr_in asker{};
        asker.sin_family = AF_INET;
        asker.sin_addr.s_addr = relay.asker.ipv4;
        asker.sin_port = htons(relay.asker.port);
        AnswerQuery(relay.application, relay.asker.ipv4, [&](const std::vector<std::uint8_t>& bytes) {
          ::sendto(discovery, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&asker), sizeof asker);
        });
      } else {
        Junk("the listing port");
      }
    }
  }

  // Hands a query on to the other programs of this machine on the listing port.
  void HandOn(const NetGuid& application, const sockaddr_in& asker) {
    w::ListingRelay relay;
    relay.application = application;
    relay.asker.ipv4 = asker.sin_addr.s_addr;
    relay.asker.port = ntohs(asker.sin_port);
    relay.token = relayToken;
    if (relay.asker.port == 0) return;
    const std::vector<std::uint8_t> bytes = w::WriteRelay(relay);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(0x7FFFFFFFu);
    to.sin_port = htons(broadcast.port);
    ::sendto(discovery, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
  }

  // An answer heard on the game port: the game goes into the cache, heard now.
  void TakeAnswer(const ENetAddress& from, const w::ListingAnswer& answer) {
    if (!listing || answer.desc.application != listApplication) return;
    ENetAddress game{from.host, answer.port};
    for (Listed& l : listed) {
      if (l.answer.desc.instance == answer.desc.instance) {
        l.answer = answer;
        l.game = game;
        l.heard = NowMs();
        return;
      }
    }
    if (listed.size() >= kMaxListed) return;
    listed.push_back(Listed{answer, game, NowMs()});
  }

  // Sends a query when the last one left long enough ago: to the TCP/IP address, or
  // by broadcast. Queries leave from the game port, where the answers come back.
  void SendQuery() {
    const std::uint64_t now = NowMs();
    if (lastQuery != 0 && now - lastQuery < kQuerySpacingMs) return;
    lastQuery = now;
    const std::vector<std::uint8_t> query = w::WriteQuery(listApplication);
    ENetBuffer b{};
    b.data = const_cast<std::uint8_t*>(query.data());
    b.dataLength = query.size();
    const ENetAddress& to = directed ? target : broadcast;
    if (to.port != 0) enet_socket_send(host->socket, &to, &b, 1);
  }

  void ExpireListed() {
    const std::uint64_t now = NowMs();
    std::erase_if(listed, [&](const Listed& l) { return now - l.heard >= kListedForMs; });
  }


  void Service(std::uint32_t firstWaitMs) {
    if (host == nullptr) return;
    PollDiscovery();
    if (listing) SendQuery();
    ENetEvent ev;
    std::uint32_t wait = firstWaitMs;
    for (int i = 0; i < kMaxEventsPerService; ++i) {
      const int r = enet_host_service(host, &ev, wait);
      wait = 0;
      if (r < 0) {
        // A datagram that did not fit the receive buffer, or a socket error.
        ++stats.malformed;
        Warn("an unreadable or oversized datagram dropped");
        continue;
      }
      if (r == 0) break;
      HandleEvent(ev);
    }
    ReleaseEarly();
    RelinkDue();
    ExpirePending();
    CheckSilence();
  }

  void HandleEvent(ENetEvent& ev) {
    ENetPeer* peer = ev.peer;
    switch (ev.type) {
      case ENET_EVENT_TYPE_CONNECT: {
        // Liveness is the layer's own silence rule (CheckSilence); ENet's time-out, which
        // counts from the oldest unacknowledged send and so fires after a few lost
        // round trips on a lossy link, is only a far backstop.
        enet_peer_timeout(peer, 0, std::max<std::uint32_t>(30000, 8 * timeoutMs),
                          std::max<std::uint32_t>(30000, 8 * timeoutMs));
        // An unguaranteed message is lost only where the network loses it. ENet's
        // throttle drops such messages itself when a round trip comes in well above
        // the usual, which a program servicing its links once a frame gives whenever a
        // frame runs long (on a loaded machine, even on loopback): the kill scores and
        // other one-off messages went missing. With no deceleration it stays open.
        enet_peer_throttle_configure(peer, ENET_PEER_PACKET_THROTTLE_INTERVAL, ENET_PEER_PACKET_THROTTLE_ACCELERATION, 0);
        auto it = peers.find(peer);
        if (it == peers.end()) {
          // Someone connected to us: it must show who it is soon.
          if (!connected && !joining) {
            enet_peer_disconnect_now(peer, 0);
            return;
          }
          PeerInfo info;
          info.deadline = NowMs() + kPendingPeerMs;
          peers.emplace(peer, info);
          return;
        }
        w::Frame hello;
        hello.kind = w::FrameKind::kHello;
        hello.version = w::kVersion;
        if (it->second.role == Role::kToHost) {
          hello.purpose = 0;
          hello.instance = desc.instance;
        } else {
          hello.purpose = 1;
          hello.machine = self;
          hello.token = ownToken;
        }
        SendFrame(peer, hello);
        enet_host_flush(host);
        return;
      }
      case ENET_EVENT_TYPE_RECEIVE: {
        w::Frame f;
        const bool ok = w::ReadFrame(ev.packet->data, ev.packet->dataLength, f);
        enet_packet_destroy(ev.packet);
        auto it = peers.find(peer);
        if (!ok || it == peers.end()) {
          Dropped(peer, "an unreadable frame from " + AddressText(peer->address));
          return;
        }
        HandleFrame(peer, it->second, f);
        return;
      }
      case ENET_EVENT_TYPE_DISCONNECT: {
        auto it = peers.find(peer);
        if (it == peers.end()) return;
        const PeerInfo info = it->second;
        peers.erase(it);
        if (closing) return;
        if (info.role == Role::kToHost) {
          if (joining && joinResult == 0) joinResult = kNetSessionLost;
          return;
        }
        if (info.role == Role::kMeshOut && joining) {
          joinResult = kNetNoConnection;
          return;
        }
        if (info.role == Role::kMeshOut) return Relink(info.machine);
        if (info.role != Role::kBound) return;
        Machine* m = FindMachine(info.machine);
        if (m != nullptr && m->peer == peer) m->peer = nullptr;
        if (isHost) {
          MachineLeft(info.machine);
        } else if (info.machine == hostMachine) {
          HostLost();
        } else {
          // Whether that machine is gone is the host's to say; until it does, the link
          // between the two members is made again.
          Relink(info.machine);
        }
        return;
      }
      case ENET_EVENT_TYPE_NONE:
        return;
    }
  }

  // A frame out of place or unreadable: dropped and counted; an unbound connection
  // that sends one is closed.
  void Dropped(ENetPeer* peer, const std::string& what) {
    ++stats.malformed;
    Warn(what + " dropped");
    auto it = peers.find(peer);
    if (it == peers.end() || it->second.role == Role::kPending) {
      peers.erase(peer);
      enet_peer_disconnect_now(peer, 0);
    }
  }

  void HandleFrame(ENetPeer* peer, PeerInfo& info, const w::Frame& f) {
    const bool fromHost = info.role == Role::kBound && info.machine == hostMachine && !isHost;
    switch (f.kind) {
      case w::FrameKind::kHello:
        if (info.role != Role::kPending) break;
        if (f.purpose == 0) return HostAnswerJoin(peer, f);
        info.hasHello = true;
        info.hello = f;
        return TryBindMesh(peer, info);
      case w::FrameKind::kRefused:
        if (info.role != Role::kToHost || !joining) break;
        joinResult = f.code == kNetOk ? kNetGeneric : f.code;
        return;
      case w::FrameKind::kWelcome:
        if (info.role != Role::kToHost || !joining) break;
        return TakeWelcome(peer, info, f);
      case w::FrameKind::kStatePlayer:
      case w::FrameKind::kStateGroup:
      case w::FrameKind::kStateEnd:
        if (!fromHost || !joining || stateComplete) break;
        return TakeStateItem(f);
      case w::FrameKind::kMeshOk:
        if (info.role != Role::kMeshOut) break;
        info.role = Role::kBound;
        if (Machine* m = FindMachine(info.machine)) m->peer = peer;
        if (!joining) Log("Net: the link to machine " + std::to_string(info.machine) + " is made again.");
        return;
      case w::FrameKind::kChange:
        if (info.role != Role::kBound) break;
        if (!isHost && (desc.flags & kNetSessionMigrateHost) != 0 && Successor() == self) {
          // The asker saw the host go before this machine did: held until it does.
          if (heldRequests.size() >= kMaxHeldChanges) {
            Warn("too many change requests held for the next host; one dropped");
            heldRequests.erase(heldRequests.begin());
          }
          heldRequests.emplace_back(info.machine, f);
          return;
        }
        if (!isHost) break;
        return HostTakeChange(peer, info.machine, f);
      case w::FrameKind::kResult:
        if (!fromHost || std::find(awaited.begin(), awaited.end(), f.request) == awaited.end()) break;
        results[f.request] = Result{f.code, f.newId};
        return;
      case w::FrameKind::kApply: {
        // State broadcasts count only from the current host, each exactly once. The
        // host's successor may notice the host's loss before this machine does: what
        // it orders meanwhile is held until this machine sees the loss too.
        if (!fromHost && info.role == Role::kBound && !isHost && (desc.flags & kNetSessionMigrateHost) != 0 &&
            info.machine == Successor()) {
          if (heldFromSuccessor.size() >= kMaxHeldChanges) {
            Warn("too many changes held from the next host; one dropped");
            heldFromSuccessor.erase(heldFromSuccessor.begin());
          }
          heldFromSuccessor.push_back(f);
          return;
        }
        if (!fromHost) break;
        return TakeApply(f);
      }
      case w::FrameKind::kMessage:
        if (info.role != Role::kBound) break;
        // Behind a held change of the next host, its messages wait too: they may speak
        // as the host, and they belong after the changes it made before sending them.
        if (!isHost && !heldFromSuccessor.empty() && info.machine == Successor()) {
          if (heldFromSuccessor.size() >= kMaxHeldChanges) {
            Warn("too many changes held from the next host; one dropped");
            heldFromSuccessor.erase(heldFromSuccessor.begin());
          }
          heldFromSuccessor.push_back(f);
          return;
        }
        return TakeMessage(info.machine, f);
    }
    Dropped(peer, "a frame out of place from " + AddressText(peer->address));
  }

  void TakeApply(const w::Frame& f) {
    // After a migration the new host's numbering is taken up from its first change.
    if (resync && f.sequence > sequence) sequence = f.sequence - 1;
    resync = false;
    if (f.sequence != sequence + 1) {
      ++stats.malformed;
      Warn("the host's change " + std::to_string(f.sequence) + " out of order dropped");
      return;
    }
    sequence = f.sequence;
    const std::uint32_t code = Check(f.change, f.origin, false);
    if (code != kNetOk) {
      Warn("the host's change " + std::to_string(f.sequence) + " does not fit this machine's state");
      return;
    }
    Apply(f.change, f.origin);
  }

  // The machine that takes over from the host `old`: the machine of the oldest
  // remaining player (players are held in creation order), else the oldest machine.
  // Every machine holds the same state, so every machine picks the same one.
  std::uint32_t ChooseHost(std::uint32_t old) const {
    for (const Player& p : players) {
      if (p.machine == old) continue;
      for (const Machine& m : machines)
        if (m.id == p.machine) return m.id;
    }
    std::uint32_t next = 0;
    for (const Machine& m : machines)
      if (m.id != old && (next == 0 || m.id < next)) next = m.id;
    return next;
  }
  std::uint32_t Successor() const { return ChooseHost(hostMachine); }

  // The player a message from `machine` comes from: the machine's player, or the one
  // it had until the host said it went; 0 for none.
  NetId SenderOf(std::uint32_t machine) {
    if (Player* p = PlayerOf(machine)) return p->id;
    const auto it = departed.find(machine);
    return it == departed.end() ? 0 : it->second;
  }

  // Whether a message from `machine` to `to` is for this machine's player now.
  bool Deliverable(std::uint32_t machine, NetId to) {
    Player* own = PlayerOf(self);
    if (SenderOf(machine) == 0 || own == nullptr) return false;
    if (to == 0 || to == own->id) return true;
    Group* g = FindGroup(to);
    return g != nullptr && std::find(g->members.begin(), g->members.end(), own->id) != g->members.end();
  }

  void Deliver(std::uint32_t machine, const w::Frame& f) {
    Enqueue(Incoming{SenderOf(machine), PlayerOf(self)->id, f.payload, false});
  }

  // A message comes straight from its sender, the state changes by way of the host:
  // a message can overtake the change that makes it deliverable here (its sender's
  // player, this machine's own, a group membership). Such a message waits, behind it
  // every later one from that sender, until the state catches up or the time-out.
  void TakeMessage(std::uint32_t machine, const w::Frame& f) {
    const bool behind = std::any_of(early.begin(), early.end(), [&](const Early& e) { return e.machine == machine; });
    if (!behind && Deliverable(machine, f.to)) return Deliver(machine, f);
    if (early.size() >= kMaxEarly) {
      ++stats.malformed;
      Warn("too many messages ahead of the state; one from machine " + std::to_string(machine) + " dropped");
      return;
    }
    early.push_back(Early{NowMs() + timeoutMs, machine, f});
  }

  // Delivers the waiting messages the state now allows, in order per sender; drops
  // the ones that waited past the time-out.
  void ReleaseEarly() {
    if (early.empty()) return;
    const std::uint64_t now = NowMs();
    std::vector<std::uint32_t> stuck;
    std::deque<Early> left;
    for (Early& e : early) {
      const bool held = std::find(stuck.begin(), stuck.end(), e.machine) != stuck.end();
      if (!held && Deliverable(e.machine, e.frame.to)) {
        Deliver(e.machine, e.frame);
      } else if (now > e.deadline) {
        ++stats.malformed;
        Warn("a message from machine " + std::to_string(e.machine) + " for no player here dropped");
      } else {
        if (!held) stuck.push_back(e.machine);
        left.push_back(std::move(e));
      }
    }
    early = std::move(left);
  }

  // --- Host side -----------------------------------------------------------

  void HostAnswerJoin(ENetPeer* peer, const w::Frame& hello) {
    std::uint32_t code = kNetOk;
    const w::Guid zero{};
    if (!isHost || !connected) {
      code = kNetNoConnection;
    } else if (hello.version != w::kVersion) {
      code = kNetGeneric;
    } else if (hello.instance != zero && hello.instance != desc.instance) {
      code = kNetNoSessions;
    } else if (machines.size() >= kNetMaxMachines ||
               (desc.maxPlayers != 0 && (machines.size() >= desc.maxPlayers || players.size() >= desc.maxPlayers))) {
      code = kNetNoNewPlayers;
    }
    if (code != kNetOk) {
      w::Frame no;
      no.kind = w::FrameKind::kRefused;
      no.code = code;
      SendFrame(peer, no);
      peers.erase(peer);
      enet_peer_disconnect_later(peer, 0);
      enet_host_flush(host);
      return;
    }
    w::Change add;
    add.op = w::ChangeOp::kAddMachine;
    add.id = nextMachine;
    add.address = ToWire(peer->address);
    SystemRandomBytes(&add.token, sizeof add.token);
    add.token |= 1;  // never 0
    const std::uint64_t token = add.token;
    const std::uint32_t machine = add.id;
    Commit(add, self, 0);
    PeerInfo& info = peers[peer];
    info.role = Role::kBound;
    info.machine = machine;
    FindMachine(machine)->peer = peer;

    w::Frame welcome;
    welcome.kind = w::FrameKind::kWelcome;
    welcome.machine = machine;
    welcome.token = token;
    welcome.sequence = sequence;
    welcome.origin = self;
    welcome.desc = desc;
    welcome.nextId = nextId;
    welcome.nextMachine = nextMachine;
    for (const Machine& m : machines) welcome.machines.push_back(w::MachineEntry{m.id, m.address});
    SendFrame(peer, welcome);
    for (const Player& p : players) {
      w::Frame item;
      item.kind = w::FrameKind::kStatePlayer;
      item.id = p.id;
      item.machine = p.machine;
      item.name = p.name;
      item.data = p.data;
      SendFrame(peer, item);
    }
    for (const Group& g : groups) {
      w::Frame item;
      item.kind = w::FrameKind::kStateGroup;
      item.id = g.id;
      item.name = g.name;
      item.data = g.data;
      item.members = g.members;
      SendFrame(peer, item);
    }
    w::Frame end;
    end.kind = w::FrameKind::kStateEnd;
    SendFrame(peer, end);
    enet_host_flush(host);
  }

  void HostTakeChange(ENetPeer* peer, std::uint32_t machine, w::Frame f) {
    // The owner of a new player is the machine that asked, never a field it sent.
    if (f.change.op == w::ChangeOp::kCreatePlayer) f.change.other = machine;
    w::Frame answer;
    answer.kind = w::FrameKind::kResult;
    answer.request = f.request;
    answer.code = Check(f.change, machine, true);
    if (answer.code != kNetOk) {
      ++stats.refused;
      Warn("refused a change from machine " + std::to_string(machine) + " (0x" + Hex(answer.code) + ")");
    } else {
      if (f.change.op == w::ChangeOp::kCreatePlayer || f.change.op == w::ChangeOp::kCreateGroup)
        answer.newId = nextId;
      Commit(std::move(f.change), machine, f.request);
    }
    SendFrame(peer, answer);
    enet_host_flush(host);
  }

  static std::string Hex(std::uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X", v);
    return text;
  }

  // A machine is gone: its players go, then the machine.
  void MachineLeft(std::uint32_t machine) {
    if (FindMachine(machine) == nullptr) return;
    std::vector<NetId> gone;
    for (const Player& p : players)
      if (p.machine == machine) gone.push_back(p.id);
    for (NetId id : gone) {
      w::Change c;
      c.op = w::ChangeOp::kDestroyPlayer;
      c.id = id;
      Commit(c, machine, 0);
    }
    w::Change c;
    c.op = w::ChangeOp::kRemoveMachine;
    c.id = machine;
    Commit(c, machine, 0);
  }

  // The host's connection ended. With migration the oldest remaining machine takes
  // over (every machine picks the same one); without it the session is lost.
  void HostLost() {
    const std::uint32_t old = hostMachine;
    Log("Net: the host (machine " + std::to_string(old) + ") is gone.");
    const std::uint32_t next = ChooseHost(old);
    std::erase_if(machines, [&](const Machine& m) { return m.id == old; });
    if ((desc.flags & kNetSessionMigrateHost) == 0 || machines.empty() || next == 0) return SessionLost();
    hostMachine = next;
    if (next != self) {
      heldRequests.clear();
      resync = true;
      std::vector<w::Frame> held = std::move(heldFromSuccessor);
      heldFromSuccessor.clear();
      for (const w::Frame& f : held) {
        if (f.kind == w::FrameKind::kMessage)
          TakeMessage(next, f);
        else
          TakeApply(f);
      }
      return;
    }
    heldFromSuccessor.clear();
    isHost = true;
    Log("Net: you are now the host.");
    identities.clear();
    for (const Player& p : players) {
      w::Guid identity;
      if (Identity(p.data, identity)) identities.emplace(identity, p.machine);
    }
    std::vector<std::uint8_t> sys;
    PutU32(sys, kNetSysHost);
    QueueSystem(std::move(sys));
    std::vector<NetId> gone;
    for (const Player& p : players)
      if (p.machine == old) gone.push_back(p.id);
    for (NetId id : gone) {
      w::Change c;
      c.op = w::ChangeOp::kDestroyPlayer;
      c.id = id;
      Commit(c, old, 0);
    }
    std::erase_if(identities, [&](const auto& entry) { return entry.second == old; });
    // Requests that reached this machine before it saw the old host go.
    std::vector<std::pair<std::uint32_t, w::Frame>> requests = std::move(heldRequests);
    heldRequests.clear();
    for (auto& [machine, f] : requests) {
      Machine* m = FindMachine(machine);
      if (m != nullptr && m->peer != nullptr) HostTakeChange(m->peer, machine, std::move(f));
    }
  }

  void SessionLost() {
    Log("Net: connection lost.");
    lostUnread = true;
    closing = true;
    for (auto& [peer, info] : peers) enet_peer_disconnect_now(peer, 0);
    peers.clear();
    closing = false;
    ResetSession();
    // What arrived before the loss stays to be read, the loss after it.
    std::vector<std::uint8_t> sys;
    PutU32(sys, kNetSysSessionLost);
    Enqueue(Incoming{0, 0, std::move(sys), false});
  }

  // --- Joining ---------------------------------------------------------------

  void TakeWelcome(ENetPeer* peer, PeerInfo& info, const w::Frame& f) {
    self = f.machine;
    ownToken = f.token;
    sequence = f.sequence;
    hostMachine = f.origin;
    desc = f.desc;
    nextId = f.nextId;
    nextMachine = f.nextMachine;
    machines.clear();
    for (const w::MachineEntry& e : f.machines) {
      if (FindMachine(e.machine) != nullptr) continue;
      machines.push_back(Machine{e.machine, e.address, 0, nullptr});
    }
    Machine* h = FindMachine(hostMachine);
    if (h == nullptr || FindMachine(self) == nullptr) {
      joinResult = kNetGeneric;
      return;
    }
    h->peer = peer;
    info.role = Role::kBound;
    info.machine = hostMachine;
  }

  void TakeStateItem(const w::Frame& f) {
    if (f.kind == w::FrameKind::kStatePlayer) {
      if (players.size() >= kNetMaxMachines || FindPlayer(f.id) || FindGroup(f.id)) return Bad("a player");
      players.push_back(Player{f.id, f.machine, f.name, f.data, 0});
      nextId = std::max(nextId, f.id + 1);
    } else if (f.kind == w::FrameKind::kStateGroup) {
      if (groups.size() >= kNetMaxMachines || FindPlayer(f.id) || FindGroup(f.id)) return Bad("a group");
      groups.push_back(Group{f.id, f.name, f.data, f.members, 0});
      nextId = std::max(nextId, f.id + 1);
    } else {
      stateComplete = true;
      // Every other machine but the host gets a connection from this one.
      for (const Machine& m : machines) {
        if (m.id == self || m.id == hostMachine) continue;
        ENetAddress a{m.address.ipv4, m.address.port};
        ENetPeer* p = enet_host_connect(host, &a, 2, 0);
        if (p == nullptr) {
          joinResult = kNetGeneric;
          return;
        }
        PeerInfo out;
        out.role = Role::kMeshOut;
        out.machine = m.id;
        peers[p] = out;
      }
    }
  }

  void Bad(const std::string& what) {
    ++stats.malformed;
    Warn("the host's state holds " + what + " that does not fit");
    joinResult = kNetGeneric;
  }

  // A link to another member was lost while the host still holds that machine: the
  // later of the two (the one whose token the other knows) connects again, as it
  // did when it joined, and goes on trying while the machine stays in the session.
  // It waits a moment first: a machine that left on purpose is removed by the host
  // meanwhile.
  void Relink(std::uint32_t machine) {
    if (machine == self || self < machine || FindMachine(machine) == nullptr) return;
    relinkAt.emplace(machine, NowMs() + kRelinkDelayMs);
  }

  void RelinkDue() {
    const std::uint64_t now = NowMs();
    std::vector<std::uint32_t> due;
    for (const auto& [machine, at] : relinkAt)
      if (now >= at) due.push_back(machine);
    for (std::uint32_t machine : due) {
      relinkAt.erase(machine);
      Connect(machine);
    }
  }

  void Connect(std::uint32_t machine) {
    Machine* m = FindMachine(machine);
    if (m == nullptr || m->peer != nullptr || machine == hostMachine || isHost) return;
    for (const auto& [peer, info] : peers)
      if (info.role == Role::kMeshOut && info.machine == machine) return;
    ENetAddress a{m->address.ipv4, m->address.port};
    ENetPeer* p = enet_host_connect(host, &a, 2, 0);
    if (p == nullptr) return;
    Log("Net: the link to machine " + std::to_string(machine) + " was lost; connecting again.");
    PeerInfo out;
    out.role = Role::kMeshOut;
    out.machine = machine;
    peers[p] = out;
  }

  bool MeshComplete() {
    for (const Machine& m : machines)
      if (m.id != self && m.peer == nullptr) return false;
    return true;
  }

  // A mesh hello binds the connection when the host announced that machine at that
  // address with that token.
  void TryBindMesh(ENetPeer* peer, PeerInfo& info) {
    const w::Frame& f = info.hello;
    Machine* m = FindMachine(f.machine);
    if (m == nullptr || m->token == 0) return;  // not announced yet: wait
    if (m->id == self || !SameAddress(peer->address, m->address) || f.token != m->token) {
      ++stats.unknownSender;
      Warn("a connection from " + AddressText(peer->address) + " that the host did not announce refused");
      peers.erase(peer);
      enet_peer_disconnect_now(peer, 0);
      return;
    }
    if (m->peer != nullptr && m->peer != peer) {
      // That machine connected again: the link it left is dead to it.
      ENetPeer* old = m->peer;
      peers.erase(old);
      enet_peer_reset(old);
    }
    info.role = Role::kBound;
    info.machine = m->id;
    info.hasHello = false;
    m->peer = peer;
    w::Frame ok;
    ok.kind = w::FrameKind::kMeshOk;
    SendFrame(peer, ok);
    enet_host_flush(host);
  }

  void RecheckPendingHellos() {
    std::vector<ENetPeer*> waiting;
    for (auto& [peer, info] : peers)
      if (info.role == Role::kPending && info.hasHello) waiting.push_back(peer);
    for (ENetPeer* peer : waiting) {
      auto it = peers.find(peer);
      if (it != peers.end()) TryBindMesh(peer, it->second);
    }
  }

  // A bound machine from which nothing has come (ENet pings twice a second when idle)
  // for the time-out is gone, whatever ENet's own retransmission back-off would wait.
  // Anything heard counts, not only acknowledgements: on a lossy link a few lost
  // acknowledgements in a row are no silence.
  void CheckSilence() {
    const enet_uint32 now = enet_time_get();
    std::vector<ENetPeer*> silent;
    for (auto& [peer, info] : peers) {
      if (info.role != Role::kBound || peer->state != ENET_PEER_STATE_CONNECTED) continue;
      enet_uint32 last = peer->lastReceiveTime;
      const std::size_t slot = std::size_t(peer - host->peers);
      if (slot < heard.size() && enet_uint32(heard[slot] - last) < 0x80000000u) last = heard[slot];
      if (enet_uint32(now - last) < 0x80000000u && now - last > timeoutMs) silent.push_back(peer);
    }
    for (ENetPeer* peer : silent) {
      auto it = peers.find(peer);
      if (it == peers.end()) continue;
      Log("Net: machine " + std::to_string(it->second.machine) + " silent for " + std::to_string(timeoutMs) +
          " ms: gone.");
      enet_peer_reset(peer);
      ENetEvent ev{};
      ev.type = ENET_EVENT_TYPE_DISCONNECT;
      ev.peer = peer;
      HandleEvent(ev);
    }
  }

  void ExpirePending() {
    const std::uint64_t now = NowMs();
    std::vector<ENetPeer*> expired;
    for (auto& [peer, info] : peers)
      if (info.role == Role::kPending && now > info.deadline) expired.push_back(peer);
    for (ENetPeer* peer : expired) {
      ++stats.unknownSender;
      Warn("a connection from " + AddressText(peer->address) + " that never showed an announced machine closed");
      peers.erase(peer);
      enet_peer_disconnect_now(peer, 0);
    }
  }

  // Waits, serving the links, until everything sent to the other members (not the
  // host) has been acknowledged, up to the silence time-out. A member's own player goes
  // by way of the host, which tells the others by its own links; a member that hears of
  // it drops what still comes after on the leaving machine's link, so what this machine
  // sent them must have arrived first, as it has at the host, whose link carries the
  // going behind the messages.
  void FlushMembers() {
    if (isHost || !connected) return;
    auto pending = [&] {
      for (const auto& [peer, info] : peers)
        if (info.role == Role::kBound && info.machine != hostMachine &&
            (!enet_list_empty(&peer->outgoingCommands) || !enet_list_empty(&peer->sentReliableCommands)))
          return true;
      return false;
    };
    const std::uint64_t end = NowMs() + std::max<std::uint64_t>(1000, timeoutMs);
    while (connected && pending() && NowMs() < end) Service(10);
  }

  void DisconnectAll() {
    closing = true;
    // What was sent goes out first; then the disconnections, acknowledged or not
    // within the time limit. A member closes its links to the other members before
    // the one to the host: the host announces its going to them, and a member that
    // hears of it drops what comes after on the leaving machine's link, so what this
    // machine sent them must have arrived by then.
    auto toHost = [&](const PeerInfo& info) { return !isHost && info.role == Role::kBound && info.machine == hostMachine; };
    auto drain = [&](bool hostLink, std::uint64_t ms) {
      for (auto& [peer, info] : peers)
        if (toHost(info) == hostLink) enet_peer_disconnect_later(peer, 0);
      const std::uint64_t end = NowMs() + ms;
      ENetEvent ev;
      auto left = [&] {
        return std::any_of(peers.begin(), peers.end(), [&](const auto& p) { return toHost(p.second) == hostLink; });
      };
      while (left() && NowMs() < end) {
        const int r = enet_host_service(host, &ev, 10);
        if (r > 0 && ev.type == ENET_EVENT_TYPE_DISCONNECT) peers.erase(ev.peer);
        if (r > 0 && ev.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(ev.packet);
      }
    };
    // Messages to the members may need sending again on a lossy link: up to the
    // silence time-out for those, a second for the host's.
    drain(false, std::max<std::uint64_t>(1000, timeoutMs));
    drain(true, 1000);
    for (auto& [peer, info] : peers) enet_peer_reset(peer);
    peers.clear();
    closing = false;
  }

  // Notes that the peer slot a datagram names (the header's peer number and session,
  // as ENet checks them) was heard from.
  void Heard(const ENetHost* h, const ENetAddress& from, const std::uint8_t* d, std::size_t n) {
    if (n < 2) return;
    const std::uint16_t word = std::uint16_t(d[0] << 8 | d[1]);
    const std::size_t slot =
        word & ~std::uint16_t(ENET_PROTOCOL_HEADER_FLAG_MASK | ENET_PROTOCOL_HEADER_SESSION_MASK);
    const std::uint8_t session = std::uint8_t((word & ENET_PROTOCOL_HEADER_SESSION_MASK) >> ENET_PROTOCOL_HEADER_SESSION_SHIFT);
    if (slot >= h->peerCount || slot >= heard.size()) return;
    const ENetPeer& p = h->peers[slot];
    if (p.state == ENET_PEER_STATE_DISCONNECTED || p.address.host != from.host || p.address.port != from.port) return;
    if (p.outgoingPeerID < ENET_PROTOCOL_MAXIMUM_PEER_ID && session != p.incomingSessionID) return;
    heard[slot] = enet_time_get();
  }

  // Datagrams from no connected or connecting peer are dropped before ENet reads them;
  // only a connection request may come from a new address.
  static int Intercept(ENetHost* h, ENetEvent*) {
    NetPlay::Impl* layer = nullptr;
    {
      std::lock_guard<std::mutex> lock(g_enetMutex);
      auto it = g_owners.find(h);
      if (it == g_owners.end()) return 0;
      layer = it->second;
    }
    const ENetAddress& from = h->receivedAddress;
    if (w::IsListingDatagram(h->receivedData, h->receivedDataLength)) {
      NetGuid application{};
      w::ListingAnswer answer;
      w::ListingRelay relay;
      if (w::ReadRelay(h->receivedData, h->receivedDataLength, relay) && (ntohl(from.host) >> 24) == 127) {
        // A query handed on by a program of this machine whose listing port is this
        // game port: answered like one heard on the listing port.
        if (relay.token != layer->relayToken) {
          const ENetAddress asker{relay.asker.ipv4, relay.asker.port};
          layer->AnswerQuery(relay.application, relay.asker.ipv4, [&](const std::vector<std::uint8_t>& bytes) {
            ENetBuffer b{};
            b.data = const_cast<std::uint8_t*>(bytes.data());
            b.dataLength = bytes.size();
            enet_socket_send(h->socket, &asker, &b, 1);
          });
        }
      } else if (w::ReadQuery(h->receivedData, h->receivedDataLength, application)) {
        layer->AnswerQuery(application, from.host, [&](const std::vector<std::uint8_t>& bytes) {
          ENetBuffer b{};
          b.data = const_cast<std::uint8_t*>(bytes.data());
          b.dataLength = bytes.size();
          enet_socket_send(h->socket, &from, &b, 1);
        });
      } else if (w::ReadAnswer(h->receivedData, h->receivedDataLength, answer)) {
        layer->TakeAnswer(from, answer);
      } else {
        layer->Junk("the game port");
      }
      return 1;
    }
    const std::uint8_t* d = h->receivedData;
    const std::size_t n = h->receivedDataLength;
    for (std::size_t i = 0; i < h->peerCount; ++i) {
      const ENetPeer& p = h->peers[i];
      if (p.state != ENET_PEER_STATE_DISCONNECTED && p.address.host == from.host && p.address.port == from.port) {
        layer->Heard(h, from, d, n);
        return 0;
      }
    }
    if (n >= 2) {
      const std::uint16_t peerWord = std::uint16_t(d[0] << 8 | d[1]);
      const std::size_t header = (peerWord & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) ? 4 : 2;
      const std::uint16_t peerId =
          peerWord & ~std::uint16_t(ENET_PROTOCOL_HEADER_FLAG_MASK | ENET_PROTOCOL_HEADER_SESSION_MASK);
      const bool compressed = (peerWord & ENET_PROTOCOL_HEADER_FLAG_COMPRESSED) != 0;
      if (!compressed && peerId == ENET_PROTOCOL_MAXIMUM_PEER_ID && n >= header + sizeof(ENetProtocolConnect) &&
          (d[header] & ENET_PROTOCOL_COMMAND_MASK) == ENET_PROTOCOL_COMMAND_CONNECT &&
          (layer->connected || layer->joining))
        return 0;
    }
    ++layer->stats.unknownSender;
    layer->Warn("a datagram of " + std::to_string(n) + " bytes from " + AddressText(from) + ", no connected machine, dropped");
    return 1;
  }
};

std::vector<NetProvider> NetProviders() { return std::vector<NetProvider>(std::begin(kProviders), std::end(kProviders)); }

std::uint32_t NetProviderAddress(std::uint32_t kind, std::string_view hostText, void* buffer, std::uint32_t& size) {
  if (kind < kNetKindLocal || kind > kNetKindModem || hostText.size() > 128) return kNetInvalidParams;
  // The kind, the text's length, the text.
  std::vector<std::uint8_t> blob;
  PutU32(blob, kind);
  PutU32(blob, std::uint32_t(hostText.size()));
  PutBytes(blob, hostText.data(), hostText.size());
  const std::uint32_t room = buffer == nullptr ? 0 : size;
  size = std::uint32_t(blob.size());
  if (room < blob.size()) return kNetBufferTooSmall;
  std::memcpy(buffer, blob.data(), blob.size());
  return kNetOk;
}

NetPlay::NetPlay() : impl_(std::make_unique<Impl>()) {}

NetPlay::~NetPlay() {
  Close();
  impl_->CloseDiscovery();
  if (impl_->host != nullptr) {
    {
      std::lock_guard<std::mutex> lock(g_enetMutex);
      g_owners.erase(impl_->host);
    }
    enet_host_destroy(impl_->host);
    std::lock_guard<std::mutex> lock(g_enetMutex);
    if (--g_enetUsers == 0) enet_deinitialize();
  }
}

std::uint16_t NetPlay::PortFromEnvironment() {
  const char* text = std::getenv("TARVEX_NET_PORT");
  if (text == nullptr || *text == 0) return 0;
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (*end != 0 || v < 0 || v > 65535) return 0;
  return std::uint16_t(v);
}

std::uint32_t NetPlay::Start(std::uint16_t port) {
  if (impl_->host != nullptr) return kNetOk;
  {
    std::lock_guard<std::mutex> lock(g_enetMutex);
    if (g_enetUsers == 0 && enet_initialize() != 0) {
      Log("ERROR: Net: cannot start the network library.");
      return kNetUnavailable;
    }
    ++g_enetUsers;
  }
  ENetAddress address{};
  address.host = ENET_HOST_ANY;
  address.port = port;
  ENetHost* host = enet_host_create(&address, kNetMaxMachines, 2, 0, 0);
  if (host == nullptr) {
    Log("ERROR: Net: cannot open UDP port " + std::to_string(port) + ".");
    std::lock_guard<std::mutex> lock(g_enetMutex);
    if (--g_enetUsers == 0) enet_deinitialize();
    return kNetUnavailable;
  }
  host->maximumPacketSize = netwire::kMaxFrameBytes;
  host->maximumWaitingData = kMaxWaitingData;
  host->intercept = &Impl::Intercept;
  impl_->heard.assign(host->peerCount, 0);
  // Listing queries leave from the game port, by broadcast where no address is known.
  enet_socket_set_option(host->socket, ENET_SOCKOPT_BROADCAST, 1);
  impl_->timeoutMs = TimeoutFromEnvironment();
  impl_->OpenDiscovery();
  {
    std::lock_guard<std::mutex> lock(g_enetMutex);
    g_owners[host] = impl_.get();
  }
  impl_->host = host;
  return kNetOk;
}

std::string NetPlay::BroadcastFromEnvironment() {
  const std::string fallback = "255.255.255.255:" + std::to_string(kDefaultBroadcastPort);
  const char* text = std::getenv("TARVEX_NET_BROADCAST");
  if (text == nullptr || *text == 0) return fallback;
  const std::string t(text);
  const std::size_t colon = t.rfind(':');
  ENetAddress a{};
  if (colon == std::string::npos || enet_address_set_host_ip(&a, t.substr(0, colon).c_str()) != 0) {
    Log("Warning: Net: TARVEX_NET_BROADCAST \"" + t + "\" is not address:port; using " + fallback + ".");
    return fallback;
  }
  char* end = nullptr;
  const long port = std::strtol(t.c_str() + colon + 1, &end, 10);
  if (colon + 1 == t.size() || *end != 0 || port <= 0 || port > 65535) {
    Log("Warning: Net: TARVEX_NET_BROADCAST \"" + t + "\" is not address:port; using " + fallback + ".");
    return fallback;
  }
  return t;
}

std::uint32_t NetPlay::TimeoutFromEnvironment() {
  const char* text = std::getenv("TARVEX_NET_TIMEOUT");
  if (text == nullptr || *text == 0) return kDefaultTimeoutMs;
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (*end != 0 || v < 200 || v > 600000) return kDefaultTimeoutMs;
  return std::uint32_t(v);
}

std::uint32_t NetPlay::InitializeConnection(const void* address, std::uint32_t size) {
  Impl& s = *impl_;
  if (s.host == nullptr) return kNetUninitialized;
  const auto* b = static_cast<const std::uint8_t*>(address);
  auto u32 = [&](std::size_t at) {
    return std::uint32_t(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t(b[at + 3]) << 24);
  };
  if (b == nullptr || size < 8 || u32(4) > 128 || size != 8 + u32(4)) return kNetInvalidParams;
  const std::uint32_t kind = u32(0);
  std::string text(reinterpret_cast<const char*>(b + 8), u32(4));
  if (kind == kNetKindSerial || kind == kNetKindModem) {
    Log(std::string("ERROR: ") + (kind == kNetKindSerial ? "Serial cable" : "Modem") +
        " connections are not available on this system: use the local network or TCP/IP.");
    return kNetUnavailable;
  }
  if (kind != kNetKindLocal && kind != kNetKindTcpIp) return kNetInvalidParams;
  if (text.find('\0') != std::string::npos) return kNetInvalidParams;
  s.kind = kind;
  s.directed = false;
  s.listed.clear();
  s.askAddress = false;
  if (kind == kNetKindLocal) return kNetOk;
  if (text.empty()) {
    // Asked only when games are listed: hosting needs no host address.
    s.askAddress = static_cast<bool>(s.prompt);
    return kNetOk;  // TCP/IP without an address: by broadcast
  }
  return s.DirectTo(text);
}

std::uint32_t NetPlay::Impl::DirectTo(const std::string& text) {
  ENetAddress to{};
  std::string name = text;
  to.port = broadcast.port;
  const std::size_t colon = text.rfind(':');
  if (colon != std::string::npos) {
    name = text.substr(0, colon);
    char* end = nullptr;
    const long port = std::strtol(text.c_str() + colon + 1, &end, 10);
    if (colon + 1 == text.size() || *end != 0 || port <= 0 || port > 65535) {
      Log("ERROR: Net: \"" + text + "\" has no port from 1 to 65535 after its \":\".");
      return kNetInvalidParams;
    }
    to.port = std::uint16_t(port);
  }
  if (name.empty() || enet_address_set_host(&to, name.c_str()) != 0) {
    Log("ERROR: Net: the host name \"" + name + "\" does not resolve.");
    return kNetInvalidParams;
  }
  directed = true;
  target = to;
  return kNetOk;
}

void NetPlay::SetAddressPrompt(std::function<std::string(std::string_view)> prompt) { impl_->prompt = std::move(prompt); }

std::uint32_t NetPlay::EnumSessions(const NetGuid& application, std::uint32_t flags, const NetListCallback& callback) {
  Impl& s = *impl_;
  if (s.host == nullptr) return kNetUninitialized;
  if ((flags & kNetListStop) != 0) {
    s.listing = false;
    return kNetOk;
  }
  if (s.askAddress) {
    // TCP/IP without a host address: the player is asked once; no answer lists by
    // broadcast.
    s.askAddress = false;
    const std::string text = s.prompt ? s.prompt("Host address:") : std::string();
    if (text.size() > 128 || text.find('\0') != std::string::npos) return kNetInvalidParams;
    if (!text.empty()) {
      const std::uint32_t r = s.DirectTo(text);
      if (r != kNetOk) return r;
    }
  }
  if (!s.listing || application != s.listApplication) {
    s.listed.clear();
    s.lastQuery = 0;
  }
  s.listing = true;
  s.listApplication = application;
  s.Service(0);
  s.ExpireListed();
  if (!callback) return kNetOk;
  // A copy: the callback may call the layer, which changes the cache.
  const std::vector<Impl::Listed> games = s.listed;
  for (const Impl::Listed& l : games) {
    NetSessionDesc d;
    d.instance = l.answer.desc.instance;
    d.application = l.answer.desc.application;
    d.flags = l.answer.desc.flags;
    d.maxPlayers = l.answer.desc.maxPlayers;
    d.currentPlayers = l.answer.currentPlayers;
    d.name = l.answer.desc.name;
    if (!callback(&d, false)) return kNetOk;
  }
  callback(nullptr, true);
  return kNetOk;
}

std::uint32_t NetPlay::JoinListed(const NetGuid& instance, std::uint32_t timeoutMs) {
  Impl& s = *impl_;
  for (const Impl::Listed& l : s.listed) {
    if (l.answer.desc.instance != instance) continue;
    char ip[64] = "";
    if (enet_address_get_host_ip(&l.game, ip, sizeof ip) != 0) return kNetGeneric;
    s.listing = false;  // joining ends the listing
    return Join(std::string(ip) + ":" + std::to_string(l.game.port), instance, timeoutMs);
  }
  return kNetNoSessions;
}

namespace {

// A session is the lobby's game when it has the game's name, or once the game runs
// and publishes its description in the name ("<game>|<map>|...", the game's name cut
// at 15 characters) when it begins with that name and a "|".
bool LobbyGameNamed(const std::string& session, const std::string& game) {
  if (session == game) return true;
  const std::size_t cut = std::min<std::size_t>(game.size(), 15);
  return session.size() > cut && session.compare(0, cut, game, 0, cut) == 0 && session[cut] == '|';
}

}  // namespace

std::uint32_t NetPlay::LobbyConnect(const NetLobbySettings& settings, std::uint32_t timeoutMs) {
  Impl& s = *impl_;
  if (s.host == nullptr) {
    const std::uint32_t r = Start(PortFromEnvironment());
    if (r != kNetOk) return r;
  }
  std::vector<std::uint8_t> blob(8 + settings.address.size());
  std::uint32_t size = std::uint32_t(blob.size());
  std::uint32_t r = NetProviderAddress(settings.kind, settings.address, blob.data(), size);
  if (r == kNetOk) r = InitializeConnection(blob.data(), size);
  if (r != kNetOk) return r;
  if (settings.create) {
    NetSessionDesc d;
    d.application = settings.application;
    d.flags = settings.flags;
    d.maxPlayers = settings.maxPlayers;
    d.name = settings.game;
    return Host(d);
  }
  // The game named, found by listing.
  const std::uint64_t end = NowMs() + timeoutMs;
  while (NowMs() < end) {
    NetGuid found{};
    bool have = false;
    EnumSessions(settings.application, kNetListAsync, [&](const NetSessionDesc* d, bool) {
      if (d != nullptr && LobbyGameNamed(d->name, settings.game)) {
        found = d->instance;
        have = true;
        return false;
      }
      return true;
    });
    if (have) {
      const std::uint64_t now = NowMs();
      return JoinListed(found, std::uint32_t(std::max<std::uint64_t>(end - std::min(end, now), 1000)));
    }
    s.Service(20);
  }
  EnumSessions(settings.application, kNetListStop, nullptr);
  return kNetNoSessions;
}

std::uint16_t NetPlay::Port() const { return impl_->host ? impl_->host->address.port : 0; }

std::uint32_t NetPlay::Host(NetSessionDesc& d) {
  Impl& s = *impl_;
  if (s.host == nullptr) return kNetUninitialized;
  if (s.connected) return kNetGeneric;
  if (d.name.size() > kNetMaxSessionNameBytes || d.maxPlayers > kNetMaxMachines) return kNetInvalidParams;
  s.ResetSession();
  s.lostUnread = false;
  if (!SystemRandomBytes(d.instance.data(), d.instance.size())) return kNetGeneric;
  s.desc.instance = d.instance;
  s.desc.application = d.application;
  s.desc.flags = d.flags;
  s.desc.maxPlayers = d.maxPlayers;
  s.desc.name = d.name;
  s.self = s.hostMachine = 1;
  s.nextMachine = 2;
  ENetAddress own{};
  own.host = ENET_HOST_ANY;
  own.port = s.host->address.port;
  s.machines.push_back(Impl::Machine{1, ToWire(own), 0, nullptr});
  s.connected = s.isHost = true;
  return kNetOk;
}

std::uint32_t NetPlay::Join(std::string_view address, const NetGuid& instance, std::uint32_t timeoutMs) {
  Impl& s = *impl_;
  if (s.host == nullptr) return kNetUninitialized;
  if (s.connected) return kNetGeneric;
  const std::size_t colon = address.rfind(':');
  if (colon == std::string_view::npos) return kNetInvalidParams;
  const std::string name(address.substr(0, colon));
  const std::string portText(address.substr(colon + 1));
  char* end = nullptr;
  const long port = std::strtol(portText.c_str(), &end, 10);
  if (portText.empty() || *end != 0 || port <= 0 || port > 65535) return kNetInvalidParams;
  ENetAddress to{};
  if (enet_address_set_host(&to, name.c_str()) != 0) return kNetInvalidParams;
  to.port = std::uint16_t(port);

  s.ResetSession();
  s.lostUnread = false;
  s.desc.instance = instance;
  s.joining = true;
  s.joinResult = kNetOk;
  ENetPeer* peer = enet_host_connect(s.host, &to, 2, 0);
  if (peer == nullptr) {
    s.joining = false;
    return kNetGeneric;
  }
  Impl::PeerInfo info;
  info.role = Impl::Role::kToHost;
  s.peers[peer] = info;
  const std::uint64_t deadline = NowMs() + timeoutMs;
  while (s.joinResult == kNetOk && !(s.stateComplete && s.MeshComplete()) && NowMs() < deadline) s.Service(10);
  std::uint32_t result = s.joinResult;
  if (result == kNetOk && !(s.stateComplete && s.MeshComplete())) result = kNetTimedOut;
  s.joining = false;
  if (result != kNetOk) {
    s.DisconnectAll();
    s.ResetSession();
    s.queue.clear();
    s.queuedBytes = 0;
    return result;
  }
  s.connected = true;
  return kNetOk;
}

void NetPlay::Close() {
  Impl& s = *impl_;
  if (s.host == nullptr) return;
  if (s.connected || !s.peers.empty()) s.DisconnectAll();
  s.ResetSession();
  s.queue.clear();
  s.queuedBytes = 0;
}

bool NetPlay::IsConnected() const { return impl_->connected; }
bool NetPlay::IsHost() const { return impl_->connected && impl_->isHost; }

std::uint32_t NetPlay::GetSessionDesc(NetSessionDesc& out) const {
  const Impl& s = *impl_;
  if (!s.connected) return kNetNoConnection;
  out.instance = s.desc.instance;
  out.application = s.desc.application;
  out.flags = s.desc.flags;
  out.maxPlayers = s.desc.maxPlayers;
  out.currentPlayers = std::uint32_t(s.players.size());
  out.name = s.desc.name;
  return kNetOk;
}

std::uint32_t NetPlay::SetSessionDesc(const NetSessionDesc& d) {
  netwire::Change c;
  c.op = netwire::ChangeOp::kSetDesc;
  c.desc.instance = impl_->desc.instance;
  c.desc.application = d.application;
  c.desc.flags = d.flags;
  c.desc.maxPlayers = d.maxPlayers;
  c.desc.name = d.name;
  if (d.name.size() > kNetMaxSessionNameBytes || d.maxPlayers > kNetMaxMachines) return kNetInvalidParams;
  return impl_->Request(std::move(c));
}

std::uint32_t NetPlay::GetCaps(bool guaranteed, NetCaps& out) const {
  // Every send is one packet per machine (no group optimisation). The header is what
  // one message costs on the wire beyond its payload: IPv4 and UDP, ENet's datagram
  // header with its sent time, ENet's send command (reliable or unreliable sequenced)
  // and the layer's own message frame (kind and target). The line speed is unknown.
  constexpr std::uint32_t kIpUdp = 20 + 8;
  constexpr std::uint32_t kEnetHeader = sizeof(ENetProtocolHeader);
  constexpr std::uint32_t kFrame = 1 + 4;
  out.flags = 0;
  out.headerLength = kIpUdp + kEnetHeader + kFrame +
                     std::uint32_t(guaranteed ? sizeof(ENetProtocolSendReliable) : sizeof(ENetProtocolSendUnreliable));
  out.hundredBaud = 0;
  return kNetOk;
}

namespace {

// A request to create a player or group, checked for the layer's limits.
std::uint32_t CreateRequest(netwire::ChangeOp op, std::string_view name, const void* data, std::size_t size,
                            netwire::Change& c) {
  if (name.size() > kNetMaxNameBytes || size > kNetMaxDataBytes || (data == nullptr && size != 0))
    return kNetInvalidParams;
  c.op = op;
  c.name = std::string(name);
  if (size != 0) c.data.assign(static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + size);
  return kNetOk;
}

}  // namespace

std::uint32_t NetPlay::CreatePlayer(std::string_view name, const void* data, std::size_t size, NetId& out) {
  out = 0;
  netwire::Change c;
  const std::uint32_t r = CreateRequest(netwire::ChangeOp::kCreatePlayer, name, data, size, c);
  return r != kNetOk ? r : impl_->Request(std::move(c), &out);
}

std::uint32_t NetPlay::DestroyPlayer(NetId player) {
  netwire::Change c;
  c.op = netwire::ChangeOp::kDestroyPlayer;
  c.id = player;
  if (!impl_->FindPlayer(player)) return impl_->connected ? kNetInvalidPlayer : kNetNoConnection;
  if (IsLocal(player)) impl_->FlushMembers();
  return impl_->Request(std::move(c));
}

std::uint32_t NetPlay::CreateGroup(std::string_view name, const void* data, std::size_t size, NetId& out) {
  out = 0;
  netwire::Change c;
  const std::uint32_t r = CreateRequest(netwire::ChangeOp::kCreateGroup, name, data, size, c);
  return r != kNetOk ? r : impl_->Request(std::move(c), &out);
}

std::uint32_t NetPlay::DestroyGroup(NetId group) {
  netwire::Change c;
  c.op = netwire::ChangeOp::kDestroyGroup;
  c.id = group;
  return impl_->Request(std::move(c));
}

std::uint32_t NetPlay::AddPlayerToGroup(NetId group, NetId player) {
  netwire::Change c;
  c.op = netwire::ChangeOp::kAddToGroup;
  c.id = group;
  c.other = player;
  if (group == 0) return kNetInvalidGroup;
  if (player == 0) return kNetInvalidPlayer;
  return impl_->Request(std::move(c));
}

std::uint32_t NetPlay::DeletePlayerFromGroup(NetId group, NetId player) {
  netwire::Change c;
  c.op = netwire::ChangeOp::kDeleteFromGroup;
  c.id = group;
  c.other = player;
  if (group == 0) return kNetInvalidGroup;
  if (player == 0) return kNetInvalidPlayer;
  return impl_->Request(std::move(c));
}

std::uint32_t NetPlay::SetName(NetId id, std::string_view name) {
  if (name.size() > kNetMaxNameBytes) return kNetInvalidParams;
  if (id == 0) return kNetInvalidPlayer;
  netwire::Change c;
  c.op = netwire::ChangeOp::kSetName;
  c.id = id;
  c.name = std::string(name);
  return impl_->Request(std::move(c));
}

std::uint32_t NetPlay::SetData(NetId id, const void* data, std::size_t size) {
  if (size > kNetMaxDataBytes || (data == nullptr && size != 0)) return kNetInvalidParams;
  if (id == 0) return kNetInvalidPlayer;
  netwire::Change c;
  c.op = netwire::ChangeOp::kSetData;
  c.id = id;
  if (size != 0) c.data.assign(static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + size);
  return impl_->Request(std::move(c));
}

std::uint32_t NetPlay::GetData(NetId id, void* buffer, std::uint32_t& size) const {
  Impl& s = *impl_;
  const std::vector<std::uint8_t>* data = nullptr;
  if (Impl::Player* p = s.FindPlayer(id)) data = &p->data;
  else if (Impl::Group* g = s.FindGroup(id)) data = &g->data;
  if (data == nullptr) return kNetInvalidPlayer;
  const std::uint32_t need = std::uint32_t(data->size());
  const std::uint32_t room = buffer == nullptr ? 0 : size;
  if (buffer != nullptr && need != 0 && room != 0) std::memcpy(buffer, data->data(), std::min(room, need));
  size = need;
  return room < need ? kNetBufferTooSmall : kNetOk;
}

std::uint32_t NetPlay::GetName(NetId id, std::string& out) const {
  Impl& s = *impl_;
  if (Impl::Player* p = s.FindPlayer(id)) {
    out = p->name;
    return kNetOk;
  }
  if (Impl::Group* g = s.FindGroup(id)) {
    out = g->name;
    return kNetOk;
  }
  return kNetInvalidPlayer;
}

std::uint32_t NetPlay::SetLocalValue(NetId id, std::uint64_t value) {
  Impl& s = *impl_;
  if (Impl::Player* p = s.FindPlayer(id)) p->local = value;
  else if (Impl::Group* g = s.FindGroup(id)) g->local = value;
  else return kNetInvalidPlayer;
  return kNetOk;
}

std::uint32_t NetPlay::GetLocalValue(NetId id, std::uint64_t& value) const {
  Impl& s = *impl_;
  if (Impl::Player* p = s.FindPlayer(id)) value = p->local;
  else if (Impl::Group* g = s.FindGroup(id)) value = g->local;
  else return kNetInvalidPlayer;
  return kNetOk;
}

std::vector<NetId> NetPlay::Players() const {
  std::vector<NetId> out;
  for (const auto& p : impl_->players) out.push_back(p.id);
  return out;
}

std::vector<NetId> NetPlay::Groups() const {
  std::vector<NetId> out;
  for (const auto& g : impl_->groups) out.push_back(g.id);
  return out;
}

std::uint32_t NetPlay::GroupPlayers(NetId group, std::vector<NetId>& out, bool remoteOnly) const {
  out.clear();
  Impl::Group* g = impl_->FindGroup(group);
  if (g == nullptr) return kNetInvalidGroup;
  for (NetId m : g->members)
    if (!remoteOnly || !IsLocal(m)) out.push_back(m);
  return kNetOk;
}

bool NetPlay::IsPlayer(NetId id) const { return impl_->FindPlayer(id) != nullptr; }

bool NetPlay::IsLocal(NetId player) const {
  Impl::Player* p = impl_->FindPlayer(player);
  return p != nullptr && p->machine == impl_->self;
}

bool NetPlay::IsOnHost(NetId player) const {
  Impl::Player* p = impl_->FindPlayer(player);
  return p != nullptr && impl_->hostMachine != 0 && p->machine == impl_->hostMachine;
}

NetId NetPlay::LocalPlayer() const {
  Impl::Player* p = impl_->PlayerOf(impl_->self);
  return impl_->connected && p != nullptr ? p->id : 0;
}

std::uint32_t NetPlay::Send(NetId from, NetId to, std::uint32_t flags, const void* data, std::size_t size) {
  Impl& s = *impl_;
  if (!s.connected) return s.NotConnected();
  if (size > kNetMaxMessageBytes) return kNetSendTooBig;
  if (data == nullptr && size != 0) return kNetInvalidParams;
  if (from == 0 || !IsLocal(from)) return kNetInvalidPlayer;
  std::vector<std::uint32_t> targets;  // machines, each once
  auto addOwner = [&](NetId player) {
    Impl::Player* p = s.FindPlayer(player);
    if (p == nullptr || player == from || p->machine == s.self) return;
    if (std::find(targets.begin(), targets.end(), p->machine) == targets.end()) targets.push_back(p->machine);
  };
  if (to == 0) {
    for (const auto& p : s.players) addOwner(p.id);
  } else if (s.FindPlayer(to) != nullptr) {
    addOwner(to);
  } else if (Impl::Group* g = s.FindGroup(to)) {
    for (NetId m : g->members) addOwner(m);
  } else {
    return kNetInvalidPlayer;
  }
  netwire::Frame f;
  f.kind = netwire::FrameKind::kMessage;
  f.to = to;
  if (size != 0) f.payload.assign(static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + size);
  const bool reliable = (flags & kNetSendGuaranteed) != 0;
  std::uint32_t result = kNetOk;
  for (std::uint32_t m : targets) {
    Impl::Machine* machine = s.FindMachine(m);
    if (machine == nullptr || machine->peer == nullptr || !s.SendFrame(machine->peer, f, reliable))
      result = kNetGeneric;
  }
  enet_host_flush(s.host);
  return result;
}

std::uint32_t NetPlay::Receive(NetId& from, NetId& to, void* buffer, std::uint32_t& size) {
  Impl& s = *impl_;
  from = to = 0;
  s.Service(0);
  while (!s.queue.empty()) {
    Impl::Incoming& in = s.queue.front();
    const std::uint32_t need = std::uint32_t(in.bytes.size());
    const std::uint32_t room = buffer == nullptr ? 0 : size;
    if (need > room) {
      if (!in.retried) {
        in.retried = true;
        size = need;
        return kNetBufferTooSmall;
      }
      ++s.stats.oversizedDropped;
      Log("Warning: Net: a message of " + std::to_string(need) + " bytes dropped: the receive buffer holds " +
          std::to_string(room));
      s.queuedBytes -= in.bytes.size();
      s.queue.pop_front();
      continue;
    }
    if (need != 0) std::memcpy(buffer, in.bytes.data(), need);
    size = need;
    from = in.from;
    to = in.to;
    s.queuedBytes -= in.bytes.size();
    s.queue.pop_front();
    return kNetOk;
  }
  return kNetNoMessages;
}

void NetPlay::Poll() { impl_->Service(0); }

const NetStats& NetPlay::Stats() const { return impl_->stats; }

std::uint32_t NetPlay::SendFrameBytesForTests(NetId player, const void* bytes, std::size_t size, bool reliable) {
  Impl& s = *impl_;
  if (!s.connected) return kNetNoConnection;
  std::uint32_t machine = s.hostMachine;
  if (player != 0) {
    Impl::Player* p = s.FindPlayer(player);
    if (p == nullptr) return kNetInvalidPlayer;
    machine = p->machine;
  }
  Impl::Machine* m = s.FindMachine(machine);
  if (m == nullptr || m->peer == nullptr) return kNetInvalidPlayer;
  ENetPacket* packet =
      enet_packet_create(bytes, size, reliable ? ENET_PACKET_FLAG_RELIABLE : ENET_PACKET_FLAG_UNRELIABLE_FRAGMENT);
  if (packet == nullptr) return kNetGeneric;
  if (enet_peer_send(m->peer, reliable ? kReliableChannel : kUnreliableChannel, packet) != 0) {
    enet_packet_destroy(packet);
    return kNetGeneric;
  }
  enet_host_flush(s.host);
  return kNetOk;
}

std::uint32_t NetPlay::MachineForTests() const { return impl_->connected ? impl_->self : 0; }

}  // namespace plat
