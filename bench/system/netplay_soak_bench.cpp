// The network layer's memory under a hostile member: a host and a member in this one
// process on loopback (the host served by a thread of its own), the member sending what
// a broken or hostile machine would (unreadable, truncated, oversized and forged
// frames, change requests it has no right to and the same again, the host's ordered
// changes forged, handshake frames out of place, junk to the listing port and to the
// host's game port) for a fixed number of messages a batch. Each iteration is a batch
// of 10,000 messages followed by a pause in which both sides take what is left; the
// first batches warm the layer up (its queues, tables and the allocator's pools).
// Reported: the growth of the heap in use (the allocator's count of bytes handed out)
// and of the resident set over the batches after the warm-up, per 10,000 messages.
// (Before the layer kept only the answers it waits for, the member's heap grew by
// about 64 KB per 10,000: every answer to a request it had not made stayed.)
// Target: no growth once warm (under 4 KB of heap per 10,000 messages).
//
// Run: build-rel/bench/netplay_soak_bench
#include <arpa/inet.h>
#include <malloc.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/net_frames.h"
#include "platform/net/net_play.h"

namespace {

namespace w = plat::netwire;

constexpr int kBatch = 10000;
constexpr int kWarmBatches = 3;
constexpr double kHeapTargetBytes = 4096;

const plat::NetGuid kApplication = {0x54, 0x58, 0x53, 0x4B};

std::uint64_t NowMs() {
  using namespace std::chrono;
  return std::uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

double HeapInUse() { return double(mallinfo2().uordblks); }

double ResidentBytes() {
  long pages = 0, resident = 0;
  if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return double(resident) * double(sysconf(_SC_PAGESIZE));
}

// A UDP port of 127.0.0.1 that nothing else uses (bound, then let go).
std::uint16_t FreeUdpPort() {
  const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t size = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size);
  ::close(fd);
  return ntohs(a.sin_port);
}

// Takes every message waiting.
void Drain(plat::NetPlay& net) {
  std::vector<std::uint8_t> buffer(plat::kNetMaxMessageBytes);
  for (;;) {
    plat::NetId from = 0, to = 0;
    std::uint32_t size = std::uint32_t(buffer.size());
    const std::uint32_t r = net.Receive(from, to, buffer.data(), size);
    if (r == plat::kNetNoMessages) return;
  }
}

// The host: a session with a player and a group, served until told to stop.
class HostThread {
 public:
  bool Start() {
    if (host_.Start(0) != plat::kNetOk) return false;
    plat::NetSessionDesc desc;
    desc.name = "Soak";
    desc.maxPlayers = 4;
    desc.application = kApplication;
    if (host_.Host(desc) != plat::kNetOk) return false;
    plat::NetId id = 0;
    const std::uint8_t data[4] = {1, 2, 3, 4};
    if (host_.CreatePlayer("A", data, sizeof data, id) != plat::kNetOk) return false;
    if (host_.CreateGroup("Game", data, sizeof data, id) != plat::kNetOk) return false;
    if (host_.AddPlayerToGroup(id, host_.LocalPlayer()) != plat::kNetOk) return false;
    thread_ = std::thread([this] {
      while (!stop_.load()) {
        host_.Poll();
        Drain(host_);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    });
    return true;
  }
  void Stop() {
    stop_.store(true);
    if (thread_.joinable()) thread_.join();
  }
  ~HostThread() { Stop(); }
  std::uint16_t Port() const { return host_.Port(); }
  // Read once the thread has stopped.
  const plat::NetStats& Stats() const { return host_.Stats(); }

 private:
  plat::NetPlay host_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
};

// The member's stream: message `round` of the hostile kinds in turn.
class HostileStream {
 public:
  HostileStream(plat::NetPlay& net, std::uint16_t listingPort, std::uint16_t hostPort) : net_(net) {
    raw_ = ::socket(AF_INET, SOCK_DGRAM, 0);
    listing_.sin_family = game_.sin_family = AF_INET;
    listing_.sin_addr.s_addr = game_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    listing_.sin_port = htons(listingPort);
    game_.sin_port = htons(hostPort);
    own_ = net.LocalPlayer();
    for (plat::NetId id : net.Players())
      if (id != own_) others_.push_back(id);
    groups_ = net.Groups();
    last_ = Change(1);
  }
  ~HostileStream() { ::close(raw_); }

  void Send(std::uint32_t round) {
    const plat::NetId to = others_.empty() || Below(2) == 0 ? 0 : others_[Below(others_.size())];
    std::vector<std::uint8_t> frame;
    bool reliable = true;
    switch (round % 10) {
      case 0: frame = Bytes(1 + Below(300)); break;
      case 1:
        frame = Change(round);
        frame.resize(1 + Below(frame.size() - 1));
        break;
      case 2: {
        const std::vector<std::uint8_t> big(5000, 0x5A);
        net_.Send(own_, 0, 0, big.data(), big.size());  // refused here
        frame = Bytes(w::kMaxFrameBytes + 1 + Below(2000));
        reliable = false;
        break;
      }
      case 3: {
        w::Frame f;
        f.kind = w::FrameKind::kMessage;
        f.to = 0x7FFF0000u + round;
        f.payload = Bytes(1 + Below(64));
        frame = w::WriteFrame(f);
        break;
      }
      case 4: frame = last_ = Change(round); break;
      case 5: frame = last_; break;
      case 6: {
        w::Frame f;
        f.kind = w::FrameKind::kApply;
        f.sequence = round;
        f.origin = 1;
        f.change.op = w::ChangeOp::kDestroyGroup;
        f.change.id = groups_.empty() ? 1 : groups_[Below(groups_.size())];
        frame = w::WriteFrame(f);
        break;
      }
      case 7: {
        w::Frame f;
        f.kind = Below(2) == 0 ? w::FrameKind::kHello : w::FrameKind::kStateEnd;
        f.version = w::kVersion;
        frame = w::WriteFrame(f);
        break;
      }
      case 8: {
        std::vector<std::uint8_t> junk = Bytes(Below(200));
        if (Below(2) == 0 && junk.size() >= 4) std::copy_n(w::kAnswerMagic, 4, junk.begin());
        ::sendto(raw_, junk.data(), junk.size(), 0, reinterpret_cast<const sockaddr*>(&listing_), sizeof listing_);
        break;
      }
      default: {
        const std::vector<std::uint8_t> junk = Bytes(Below(400));
        ::sendto(raw_, junk.data(), junk.size(), 0, reinterpret_cast<const sockaddr*>(&game_), sizeof game_);
        break;
      }
    }
    if (!frame.empty()) net_.SendFrameBytesForTests(to, frame.data(), frame.size(), reliable);
  }

 private:
  std::size_t Below(std::size_t n) { return n == 0 ? 0 : std::size_t(random_() % n); }
  std::vector<std::uint8_t> Bytes(std::size_t n) {
    std::vector<std::uint8_t> b(n);
    for (auto& x : b) x = std::uint8_t(random_());
    return b;
  }
  // A change request out of the member's right.
  std::vector<std::uint8_t> Change(std::uint32_t request) {
    w::Frame f;
    f.kind = w::FrameKind::kChange;
    f.request = request;
    const plat::NetId victim = others_.empty() ? 1 : others_[Below(others_.size())];
    switch (Below(7)) {
      case 0: f.change.op = w::ChangeOp::kCreateGroup; f.change.name = "Mine"; break;
      case 1: f.change.op = w::ChangeOp::kSetData; f.change.id = victim; f.change.data = Bytes(16); break;
      case 2: f.change.op = w::ChangeOp::kDestroyPlayer; f.change.id = victim; break;
      case 3: f.change.op = w::ChangeOp::kSetName; f.change.id = victim; f.change.name = "X"; break;
      case 4:
        f.change.op = w::ChangeOp::kAddToGroup;
        f.change.id = groups_.empty() ? 1 : groups_[Below(groups_.size())];
        f.change.other = victim;
        break;
      case 5: f.change.op = w::ChangeOp::kSetDesc; f.change.desc.name = "Taken"; break;
      default: f.change.op = w::ChangeOp::kRemoveMachine; f.change.id = 1; break;
    }
    return w::WriteFrame(f);
  }

  plat::NetPlay& net_;
  std::mt19937 random_{12345};
  int raw_ = -1;
  sockaddr_in listing_{}, game_{};
  plat::NetId own_ = 0;
  std::vector<plat::NetId> others_, groups_;
  std::vector<std::uint8_t> last_;
};

// Both sides take what is in flight for `ms`.
void Settle(plat::NetPlay& member, int ms) {
  const std::uint64_t end = NowMs() + std::uint64_t(ms);
  while (NowMs() < end) {
    member.Poll();
    Drain(member);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// The growth per batch from the readings after each batch: from the median of the
// first three to that of the last three (what is in flight at a reading varies by some
// tens of kilobytes).
double GrowthPerBatch(const std::vector<double>& readings) {
  if (readings.size() < 6) return 0.0;
  auto median3 = [](std::vector<double> three) {
    std::sort(three.begin(), three.end());
    return three[1];
  };
  const std::size_t n = readings.size();
  const double first = median3({readings[0], readings[1], readings[2]});
  const double last = median3({readings[n - 3], readings[n - 2], readings[n - 1]});
  return (last - first) / double(n - 3);
}

void BM_HostileMemberMemory(benchmark::State& state) {
  const std::uint16_t listingPort = FreeUdpPort();
  ::setenv("TARVEX_NET_BROADCAST", ("127.255.255.255:" + std::to_string(listingPort)).c_str(), 1);
  HostThread host;
  if (!host.Start()) {
    state.SkipWithError("the host did not start");
    return;
  }
  plat::NetPlay member;
  plat::NetId own = 0;
  if (member.Start(0) != plat::kNetOk ||
      member.Join("127.0.0.1:" + std::to_string(host.Port()), plat::NetGuid{}) != plat::kNetOk ||
      member.CreatePlayer("S", nullptr, 0, own) != plat::kNetOk) {
    state.SkipWithError("the member did not join");
    return;
  }
  Settle(member, 200);
  HostileStream stream(member, listingPort, host.Port());
  std::uint32_t round = 0;
  int batch = 0;
  std::vector<double> heap, resident;  // after each batch past the warm-up
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i) {
      stream.Send(round++);
      member.Poll();
      if (i % 64 == 63) Drain(member);
    }
    Settle(member, 100);
    if (++batch > kWarmBatches) {
      heap.push_back(HeapInUse());
      resident.push_back(ResidentBytes());
    }
  }
  const double heapGrowth = GrowthPerBatch(heap), residentGrowth = GrowthPerBatch(resident);
  const bool stillIn = member.IsConnected();
  member.Close();
  host.Stop();
  const plat::NetStats& s = host.Stats();
  state.counters["heap_bytes_per_10k"] = heapGrowth;
  state.counters["resident_bytes_per_10k"] = residentGrowth;
  state.counters["messages"] = double(round);
  std::printf("hostile member: %u messages; the host dropped %llu malformed, refused %llu, %llu junk datagrams, "
              "%llu from strangers; the member %s\n",
              round, static_cast<unsigned long long>(s.malformed), static_cast<unsigned long long>(s.refused),
              static_cast<unsigned long long>(s.discoveryJunk), static_cast<unsigned long long>(s.unknownSender),
              stillIn ? "stayed in" : "was put out");
  std::printf("memory once warm, per 10,000 messages: heap %+.0f bytes, resident %+.0f bytes (target: heap under "
              "%.0f bytes): %s\n",
              heapGrowth, residentGrowth, kHeapTargetBytes, heapGrowth < kHeapTargetBytes ? "met" : "NOT met");
}
// Three batches to warm up, twelve measured.
BENCHMARK(BM_HostileMemberMemory)->Iterations(kWarmBatches + 12)->Unit(benchmark::kMillisecond);

}  // namespace
