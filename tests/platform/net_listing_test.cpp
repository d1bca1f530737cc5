// Game listing on one machine, against a plain UDP socket standing in for the other
// side: how often a host answers one address, how often a lister asks, what a lister
// lists from the answers it gets.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/net/net_frames.h"
#include "platform/net/net_play.h"

namespace {

namespace w = plat::netwire;
using plat::NetPlay;

const plat::NetGuid kApp = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
const plat::NetGuid kOtherApp = {9, 9, 9};

// A UDP socket on 127.0.0.1 with a port of its own.
class RawSocket {
 public:
  RawSocket() {
    fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t size = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &size);
    port_ = ntohs(a.sin_port);
  }
  ~RawSocket() { ::close(fd_); }
  std::uint16_t port() const { return port_; }
  void SendTo(std::uint16_t port, const std::vector<std::uint8_t>& bytes) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(port);
    ::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  }
  // Every datagram waiting now (none waited for); `from` gets the last sender's port.
  std::vector<std::vector<std::uint8_t>> Take(std::uint16_t* from = nullptr) {
    std::vector<std::vector<std::uint8_t>> out;
    for (;;) {
      std::vector<std::uint8_t> b(2048);
      sockaddr_in a{};
      socklen_t size = sizeof a;
      const ssize_t n = ::recvfrom(fd_, b.data(), b.size(), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&a), &size);
      if (n < 0) return out;
      b.resize(std::size_t(n));
      if (from != nullptr) *from = ntohs(a.sin_port);
      out.push_back(std::move(b));
    }
  }

 private:
  int fd_ = -1;
  std::uint16_t port_ = 0;
};

std::uint64_t NowMs() {
  using namespace std::chrono;
  return std::uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

class Listing : public ::testing::Test {
 protected:
  void SetUp() override {
    // A broadcast port of this test's own (the raw socket's, which hears nothing else).
    ::setenv("TARVEX_NET_BROADCAST", ("127.255.255.255:" + std::to_string(broadcastPort_.port())).c_str(), 1);
  }
  void TearDown() override { ::unsetenv("TARVEX_NET_BROADCAST"); }
  RawSocket broadcastPort_;
};

TEST_F(Listing, AHostAnswersItsOwnApplicationAtMostTwentyTimesASecondPerAddress) {
  NetPlay host;
  ASSERT_EQ(host.Start(0), plat::kNetOk);
  plat::NetSessionDesc desc;
  desc.application = kApp;
  desc.name = "Alpha";
  desc.maxPlayers = 4;
  ASSERT_EQ(host.Host(desc), plat::kNetOk);
  RawSocket asker;
  for (int i = 0; i < 50; ++i) asker.SendTo(host.Port(), w::WriteQuery(kApp));
  for (int i = 0; i < 5; ++i) asker.SendTo(host.Port(), w::WriteQuery(kOtherApp));
  asker.SendTo(host.Port(), {'T', 'X', 'Q', '1', 1, 2});  // a query cut short
  asker.SendTo(host.Port(), {'T', 'X', 'A', '1'});         // an answer of nothing
  // Everything is read in one pass: one second's window for all of it.
  host.Poll();
  ::usleep(20000);
  const auto answers = asker.Take();
  ASSERT_EQ(answers.size(), 20u);
  for (const auto& a : answers) {
    w::ListingAnswer answer;
    ASSERT_TRUE(w::ReadAnswer(a.data(), a.size(), answer));
    EXPECT_EQ(answer.desc.instance, desc.instance);
    EXPECT_EQ(answer.desc.name, "Alpha");
    EXPECT_EQ(answer.port, host.Port());
    EXPECT_EQ(answer.currentPlayers, 0u);
  }
  EXPECT_EQ(host.Stats().answersWithheld, 30u);
  EXPECT_EQ(host.Stats().discoveryJunk, 2u);
  EXPECT_EQ(host.Stats().unknownSender, 0u) << "listing datagrams are not counted as strangers";
}

TEST_F(Listing, AListerAsksAtMostEveryHalfSecondAndListsOnlyGoodAnswersOfItsApplication) {
  RawSocket fakeHost;
  NetPlay lister;
  ASSERT_EQ(lister.Start(0), plat::kNetOk);
  std::uint32_t size = 0;
  ASSERT_EQ(plat::NetProviderAddress(plat::kNetKindTcpIp, "127.0.0.1:" + std::to_string(fakeHost.port()), nullptr, size),
            plat::kNetBufferTooSmall);
  std::vector<std::uint8_t> blob(size);
  ASSERT_EQ(plat::NetProviderAddress(plat::kNetKindTcpIp, "127.0.0.1:" + std::to_string(fakeHost.port()), blob.data(), size),
            plat::kNetOk);
  ASSERT_EQ(lister.InitializeConnection(blob.data(), size), plat::kNetOk);

  w::ListingAnswer good;
  good.desc.instance = {7, 7, 7};
  good.desc.application = kApp;
  good.desc.name = "Good";
  good.desc.maxPlayers = 8;
  good.currentPlayers = 3;
  good.port = 4000;
  w::ListingAnswer other = good;
  other.desc.instance = {8, 8, 8};
  other.desc.application = kOtherApp;
  other.desc.name = "Other";
  std::vector<std::uint8_t> cut = w::WriteAnswer(good);
  cut.resize(cut.size() - 1);

  std::vector<std::string> listed;
  int passes = 0, queries = 0;
  const std::uint64_t start = NowMs();
  while (NowMs() - start < 1200) {
    listed.clear();
    lister.EnumSessions(kApp, plat::kNetListAsync, [&](const plat::NetSessionDesc* d, bool timedOut) {
      if (d == nullptr) {
        passes += timedOut ? 1 : 0;
        return true;
      }
      listed.push_back(d->name + " " + std::to_string(d->currentPlayers) + "/" + std::to_string(d->maxPlayers));
      return true;
    });
    std::uint16_t from = 0;
    for (const auto& q : fakeHost.Take(&from)) {
      plat::NetGuid app{};
      ASSERT_TRUE(w::ReadQuery(q.data(), q.size(), app));
      EXPECT_EQ(app, kApp);
      ++queries;
      fakeHost.SendTo(from, w::WriteAnswer(good));
      fakeHost.SendTo(from, w::WriteAnswer(other));
      fakeHost.SendTo(from, cut);
    }
    ::usleep(5000);
  }
  const std::uint64_t elapsed = NowMs() - start;
  EXPECT_GE(queries, 2);
  EXPECT_LE(std::uint64_t(queries), elapsed / 500 + 1);
  EXPECT_GT(passes, 100) << "every call ends its pass with the timed-out call";
  EXPECT_EQ(listed, std::vector<std::string>{"Good 3/8"});
  EXPECT_GE(lister.Stats().discoveryJunk, 1u);
  EXPECT_EQ(lister.JoinListed(other.desc.instance, 100), plat::kNetNoSessions);
  lister.EnumSessions(kApp, plat::kNetListStop, nullptr);
}

// TCP/IP without an address asks for one when games are listed (never when hosting),
// once; the answer is where queries go.
TEST_F(Listing, TcpIpWithoutAnAddressAsksForOne) {
  RawSocket fakeHost;
  NetPlay lister;
  ASSERT_EQ(lister.Start(0), plat::kNetOk);
  std::string asked;
  lister.SetAddressPrompt([&](std::string_view question) {
    asked = std::string(question);
    return "127.0.0.1:" + std::to_string(fakeHost.port());
  });
  std::uint8_t blob[8];
  std::uint32_t size = sizeof blob;
  ASSERT_EQ(plat::NetProviderAddress(plat::kNetKindTcpIp, "", blob, size), plat::kNetOk);
  ASSERT_EQ(lister.InitializeConnection(blob, size), plat::kNetOk);
  EXPECT_EQ(asked, "");
  lister.EnumSessions(kApp, plat::kNetListAsync, nullptr);
  EXPECT_EQ(asked, "Host address:");
  asked.clear();
  lister.EnumSessions(kApp, plat::kNetListAsync, nullptr);
  EXPECT_EQ(asked, "");
  ::usleep(20000);
  const auto queries = fakeHost.Take();
  ASSERT_EQ(queries.size(), 1u);
  plat::NetGuid app{};
  EXPECT_TRUE(w::ReadQuery(queries[0].data(), queries[0].size(), app));
}

// A free UDP port of this machine, for a listing port the test's programs share.
std::uint16_t FreeUdpPort() {
  const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_ANY);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t size = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size);
  ::close(fd);
  return ntohs(a.sin_port);
}

// Several programs of one machine on one listing port: a query sent to the machine's
// address reaches one of them alone, yet every host of the machine is listed, whichever
// program bound the port last; the local network's broadcast lists them as well.
TEST(SharedListingPort, AQueryToTheMachinesAddressListsEveryProgramsGame) {
  const std::uint16_t port = FreeUdpPort();
  ::setenv("TARVEX_NET_BROADCAST", ("127.255.255.255:" + std::to_string(port)).c_str(), 1);
  struct Unset {
    ~Unset() { ::unsetenv("TARVEX_NET_BROADCAST"); }
  } unset;
  for (const bool byAddress : {true, false}) {
    SCOPED_TRACE(byAddress ? "the address 127.0.0.1" : "the local network");
    NetPlay first, second, lister;
    plat::NetSessionDesc one, two;
    one.application = two.application = kApp;
    one.name = "One";
    two.name = "Two";
    ASSERT_EQ(first.Start(0), plat::kNetOk);
    ASSERT_EQ(first.Host(one), plat::kNetOk);
    ASSERT_EQ(second.Start(0), plat::kNetOk);
    ASSERT_EQ(second.Host(two), plat::kNetOk);
    ASSERT_EQ(lister.Start(0), plat::kNetOk);  // the listing port's last socket
    std::uint32_t size = 0;
    const std::uint32_t kind = byAddress ? plat::kNetKindTcpIp : plat::kNetKindLocal;
    const std::string address = byAddress ? "127.0.0.1" : "";
    plat::NetProviderAddress(kind, address, nullptr, size);
    std::vector<std::uint8_t> blob(size);
    ASSERT_EQ(plat::NetProviderAddress(kind, address, blob.data(), size), plat::kNetOk);
    ASSERT_EQ(lister.InitializeConnection(blob.data(), size), plat::kNetOk);
    std::vector<std::string> listed;
    const std::uint64_t start = NowMs();
    while (listed.size() < 2 && NowMs() - start < 10000) {
      first.Poll();
      second.Poll();
      listed.clear();
      lister.EnumSessions(kApp, plat::kNetListAsync, [&](const plat::NetSessionDesc* d, bool) {
        if (d != nullptr) listed.push_back(d->name);
        return true;
      });
      ::usleep(5000);
    }
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{"One", "Two"}));
    EXPECT_EQ(first.Stats().discoveryJunk + second.Stats().discoveryJunk + lister.Stats().discoveryJunk, 0u);
    lister.EnumSessions(kApp, plat::kNetListStop, nullptr);
  }
}

}  // namespace
