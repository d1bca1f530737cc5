// netpeer: one machine of a network session, on the platform library alone, driven
// by a script (TARVEX_RUN_SCRIPT) on the port TARVEX_NET_PORT. It prints what it does,
// every message and system message it receives and, on "dump", the shared state, so
// that tests can run several of them and compare. Lines also go to TARVEX_TRACE.
//
// Script lines (words split at blanks; "#" starts a comment):
//   host NAME LIMIT [migrate]      join ADDRESS:PORT [INSTANCE]  close
//   player NAME [HEX|-]            group NAME [HEX|-]     destroy NAME
//   add GROUP PLAYER               remove GROUP PLAYER    setdata NAME HEX
//   setname NAME NEW               desc NAME LIMIT
//   send TARGET g|u TEXT...        sendn TARGET g|u COUNT PREFIX
//   sendhex TARGET g|u HEX         (the bytes the hex digits spell)
//   sendsize TARGET g|u BYTES      (TARGET: all, or a player or group name)
//   recvsmall BYTES                (takes one message into a buffer of BYTES)
//   wait players|groups|recv N     wait members GROUP N    wait text TEXT...
//   wait prefix TEXT...            (a received message beginning with TEXT; a short
//                                   binary one reads "<N bytes> HEX")
//   barrier TAG N                  pump MS                 waitfile PATH
//   dump                           print TEXT...
//   providers                      provider KIND [TEXT]   (chooses the connection kind)
//   application HEX                (the application id of later host and list lines)
//   list NAME                      (lists until a game NAME is there)
//   listgone NAME                  (lists until no game NAME is there)
//   joinlisted NAME                lobby (hosts or joins as TARVEX_LOBBY says)
//   listfor MS                     (lists for MS ms, then prints every game seen)
//   wait sys WORDS...              (until a system message printed as "sys WORDS")
//   chatter TARGET SECONDS PREFIX [u]  (guaranteed "PREFIX 1", "PREFIX 2"... every
//                                   10 ms, then "PREFIX end"; with u, each followed
//                                   by an unguaranteed "PREFIX-u N")
//   soak SECONDS                   (once joined: hostile frames, requests and junk)
//   frames MS [EVERY STALL]        (from then on the network is serviced once every
//                                   MS ms, as a program does once a frame; with EVERY,
//                                   every EVERY-th frame lasts STALL ms, as on a loaded
//                                   machine)
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/net_frames.h"
#include "platform/net/net_lobby.h"
#include "platform/net/net_play.h"
#include "platform/system/system.h"

namespace {

using plat::NetId;

plat::NetPlay g_net;
std::FILE* g_trace = nullptr;
std::vector<std::string> g_received;  // texts of the application messages, in order
std::map<std::string, std::set<NetId>> g_barriers;
int g_failures = 0;
// How long the waits sleep between two services of the network, and every how many
// frames one lasts g_stallMs (0: none), counted over every wait.
int g_frameMs = 5;
int g_stallEvery = 0, g_stallMs = 0;
int g_frames = 0;
plat::NetGuid g_application{};
// The games of the last listing pass, by name.
std::map<std::string, plat::NetSessionDesc> g_listed;
std::vector<std::string> g_system;  // the system messages as printed

void Line(const std::string& text) {
  std::printf("%s\n", text.c_str());
  std::fflush(stdout);
  if (g_trace != nullptr) {
    std::fprintf(g_trace, "%s\n", text.c_str());
    std::fflush(g_trace);
  }
}

std::string Hex32(std::uint32_t v) {
  char t[16];
  std::snprintf(t, sizeof t, "0x%08X", v);
  return t;
}

std::string HexBytes(const std::uint8_t* p, std::size_t n) {
  std::string out;
  char t[4];
  for (std::size_t i = 0; i < n; ++i) {
    std::snprintf(t, sizeof t, "%02x", p[i]);
    out += t;
  }
  return out.empty() ? "-" : out;
}

std::vector<std::uint8_t> ParseHex(const std::string& text) {
  std::vector<std::uint8_t> out;
  if (text == "-") return out;
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) out.push_back(std::uint8_t(std::stoul(text.substr(i, 2), nullptr, 16)));
  return out;
}

std::string NameOf(NetId id) {
  std::string name;
  if (g_net.GetName(id, name) != plat::kNetOk) return Hex32(id);
  return name;
}

// A player or group by name (0 when none); "all" is 0 as well.
NetId Find(const std::string& name) {
  for (NetId id : g_net.Players())
    if (NameOf(id) == name) return id;
  for (NetId id : g_net.Groups())
    if (NameOf(id) == name) return id;
  return 0;
}

std::uint32_t U32(const std::uint8_t* p) { return std::uint32_t(p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24); }

void SystemLine(const std::string& text) {
  g_system.push_back(text);
  Line(text);
}

void PrintSystem(const std::uint8_t* m, std::uint32_t size) {
  if (size < 4) return SystemLine("sys short");
  const std::uint32_t kind = U32(m);
  auto type = [&](std::uint32_t t) { return std::string(t == plat::kNetTypePlayer ? "player" : "group"); };
  switch (kind) {
    case plat::kNetSysCreatePlayerOrGroup: {
      const std::uint32_t n = U32(m + 12);
      const std::string name(reinterpret_cast<const char*>(m + 16 + n));
      return SystemLine("sys create " + type(U32(m + 4)) + " \"" + name + "\" data " + HexBytes(m + 16, n));
    }
    case plat::kNetSysDestroyPlayerOrGroup:
      return SystemLine("sys destroy " + type(U32(m + 4)) + " " + Hex32(U32(m + 8)));
    case plat::kNetSysAddPlayerToGroup:
      return SystemLine("sys add " + NameOf(U32(m + 8)) + " to " + NameOf(U32(m + 4)));
    case plat::kNetSysDeletePlayerFromGroup:
      return SystemLine("sys delete " + Hex32(U32(m + 8)) + " from " + Hex32(U32(m + 4)));
    case plat::kNetSysSetPlayerOrGroupData:
      return SystemLine("sys setdata " + NameOf(U32(m + 8)) + " " + HexBytes(m + 16, U32(m + 12)));
    case plat::kNetSysSetPlayerOrGroupName:
      return SystemLine("sys setname " + Hex32(U32(m + 8)) + " \"" + std::string(reinterpret_cast<const char*>(m + 12)) + "\"");
    case plat::kNetSysSetSessionDesc:
      return SystemLine("sys setdesc \"" + std::string(reinterpret_cast<const char*>(m + 48)) + "\" limit " +
                  std::to_string(U32(m + 40)));
    case plat::kNetSysHost:
      return SystemLine("sys host");
    case plat::kNetSysSessionLost:
      return SystemLine("sys sessionlost");
  }
  SystemLine("sys " + Hex32(kind));
}

void Take(NetId from, NetId to, const std::vector<std::uint8_t>& buffer, std::uint32_t size) {
  if (from == 0) return PrintSystem(buffer.data(), size);
  std::string text(reinterpret_cast<const char*>(buffer.data()), size);
  bool printable = true;
  for (char c : text)
    if (c < 32 || c > 126) printable = false;
  if (!printable) text = std::string("<").append(std::to_string(size)).append(" bytes>");
  // A short binary message also shows its bytes (a game's message: its type first).
  if (!printable && size <= 256) text += " " + HexBytes(buffer.data(), size);
  if (text.rfind("barrier ", 0) == 0) {
    g_barriers[text.substr(8)].insert(from);
    return;  // barriers are bookkeeping, not printed: their arrival order varies
  }
  g_received.push_back(text);
  Line("recv from " + NameOf(from) + ": " + text);
}

void Pump() {
  std::vector<std::uint8_t> buffer(8192);
  for (int i = 0; i < 100000; ++i) {
    NetId from = 0, to = 0;
    std::uint32_t size = std::uint32_t(buffer.size());
    const std::uint32_t r = g_net.Receive(from, to, buffer.data(), size);
    if (r == plat::kNetNoMessages) return;
    if (r != plat::kNetOk) {
      Line("receive " + Hex32(r));
      continue;
    }
    Take(from, to, buffer, size);
  }
}

std::uint64_t NowMs() {
  using namespace std::chrono;
  return std::uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Pumps until `done` or 30 s; false on the time limit.
template <class F>
bool WaitFor(F done) {
  const std::uint64_t end = NowMs() + 30000;
  while (NowMs() < end) {
    Pump();
    if (done()) return true;
    const bool stall = g_stallEvery > 0 && ++g_frames % g_stallEvery == 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(stall ? g_stallMs : g_frameMs));
  }
  return false;
}

void Dump() {
  plat::NetSessionDesc d;
  const std::uint32_t r = g_net.GetSessionDesc(d);
  Line("dump begin");
  if (r == plat::kNetOk)
    Line("session \"" + d.name + "\" limit " + std::to_string(d.maxPlayers) + " flags " + Hex32(d.flags) + " players " +
         std::to_string(d.currentPlayers));
  else
    Line("session none " + Hex32(r));
  for (NetId id : g_net.Players()) {
    std::vector<std::uint8_t> data(1024);
    std::uint32_t size = std::uint32_t(data.size());
    g_net.GetData(id, data.data(), size);
    Line("player " + Hex32(id) + " \"" + NameOf(id) + "\" data " + HexBytes(data.data(), size));
  }
  for (NetId id : g_net.Groups()) {
    std::vector<std::uint8_t> data(1024);
    std::uint32_t size = std::uint32_t(data.size());
    g_net.GetData(id, data.data(), size);
    std::vector<NetId> members;
    g_net.GroupPlayers(id, members);
    std::string list;
    for (NetId m : members) list.append(" ").append(NameOf(m));
    Line("group " + Hex32(id) + " \"" + NameOf(id) + "\" data " + HexBytes(data.data(), size) + " members" + list);
  }
  Line("dump end");
}

void Result(const std::string& command, std::uint32_t code) { Line("> " + command + " = " + Hex32(code)); }

// One listing pass: the games heard, by name; ends with the timed-out call.
void ListPass() {
  std::map<std::string, plat::NetSessionDesc> games;
  bool ended = false;
  g_net.EnumSessions(g_application, plat::kNetListAsync, [&](const plat::NetSessionDesc* d, bool timedOut) {
    if (d == nullptr) {
      ended = timedOut;
      return false;
    }
    games[d->name] = *d;
    return true;
  });
  if (!ended) Line("list pass without its timed-out end");
  g_listed = std::move(games);
}

std::uint32_t SendTo(const std::string& target, const std::string& mode, const void* data, std::size_t size) {
  const NetId to = target == "all" ? 0 : Find(target);
  if (target != "all" && to == 0) return plat::kNetInvalidPlayer;
  return g_net.Send(g_net.LocalPlayer(), to, mode == "g" ? plat::kNetSendGuaranteed : 0, data, size);
}

// Sends what a hostile or broken member would for `seconds`: unreadable, truncated,
// oversized and forged frames, change requests it has no right to (and the same ones
// again), handshake frames out of place, and junk to the listing port and the host's
// game port. Answers how many it sent.
int Soak(int seconds) {
  namespace w = plat::netwire;
  std::mt19937 random(12345);
  auto below = [&](std::size_t n) { return n == 0 ? 0 : std::size_t(random() % n); };
  auto bytes = [&](std::size_t n) {
    std::vector<std::uint8_t> b(n);
    for (auto& x : b) x = std::uint8_t(random());
    return b;
  };
  const int raw = ::socket(AF_INET, SOCK_DGRAM, 0);
  const int on = 1;
  ::setsockopt(raw, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
  const std::string broadcast = plat::NetPlay::BroadcastFromEnvironment();
  sockaddr_in listing{};
  listing.sin_family = AF_INET;
  listing.sin_port = htons(std::uint16_t(std::stoul(broadcast.substr(broadcast.rfind(':') + 1))));
  ::inet_pton(AF_INET, broadcast.substr(0, broadcast.rfind(':')).c_str(), &listing.sin_addr);
  const NetId own = g_net.LocalPlayer();
  std::vector<NetId> others;
  for (NetId id : g_net.Players())
    if (id != own) others.push_back(id);
  const std::vector<NetId> groups = g_net.Groups();
  auto change = [&](std::uint32_t request) {
    w::Frame f;
    f.kind = w::FrameKind::kChange;
    f.request = request;
    const NetId victim = others.empty() ? 1 : others[below(others.size())];
    switch (below(7)) {
      case 0: f.change.op = w::ChangeOp::kCreateGroup; f.change.name = "Mine"; break;
      case 1: f.change.op = w::ChangeOp::kSetData; f.change.id = victim; f.change.data = bytes(16); break;
      case 2: f.change.op = w::ChangeOp::kDestroyPlayer; f.change.id = victim; break;
      case 3: f.change.op = w::ChangeOp::kSetName; f.change.id = victim; f.change.name = "X"; break;
      case 4:
        f.change.op = w::ChangeOp::kAddToGroup;
        f.change.id = groups.empty() ? 1 : groups[below(groups.size())];
        f.change.other = victim;
        break;
      case 5: f.change.op = w::ChangeOp::kSetDesc; f.change.desc.name = "Taken"; break;
      default: f.change.op = w::ChangeOp::kRemoveMachine; f.change.id = 1; break;
    }
    return w::WriteFrame(f);
  };
  std::vector<std::uint8_t> last = change(1);
  int sent = 0;
  const std::uint64_t end = NowMs() + std::uint64_t(seconds) * 1000;
  for (std::uint32_t round = 0; NowMs() < end; ++round) {
    const NetId to = others.empty() || below(2) == 0 ? 0 : others[below(others.size())];
    std::vector<std::uint8_t> frame;
    bool reliable = true;
    switch (round % 9) {
      case 0: frame = bytes(1 + below(300)); break;  // unreadable
      case 1: frame = change(round); frame.resize(1 + below(frame.size() - 1)); break;  // truncated
      case 2: {  // oversized: refused here, and as a raw frame over the receivers' limit
        const std::vector<std::uint8_t> big(5000, 0x5A);
        if (g_net.Send(own, 0, 0, big.data(), big.size()) != plat::kNetSendTooBig) Line("soak: a 5000-byte send went");
        frame = bytes(w::kMaxFrameBytes + 1 + below(2000));
        reliable = false;
        break;
      }
      case 3: {  // a message to nobody, and one claiming another sender in its bytes
        w::Frame f;
        f.kind = w::FrameKind::kMessage;
        f.to = 0x7FFF0000u + round;
        f.payload = bytes(1 + below(64));
        frame = w::WriteFrame(f);
        break;
      }
      case 4: last = change(round); frame = last; break;  // out of right
      case 5: frame = last; break;                        // the same again
      case 6: {  // the host's ordered change, forged by a member
        w::Frame f;
        f.kind = w::FrameKind::kApply;
        f.sequence = round;
        f.origin = 1;
        f.change.op = w::ChangeOp::kDestroyGroup;
        f.change.id = groups.empty() ? 1 : groups[below(groups.size())];
        frame = w::WriteFrame(f);
        break;
      }
      case 7: {  // handshake frames out of place
        w::Frame f;
        f.kind = below(2) == 0 ? w::FrameKind::kHello : w::FrameKind::kStateEnd;
        f.version = w::kVersion;
        frame = w::WriteFrame(f);
        break;
      }
      default: {  // junk and broken listing datagrams, to the listing port
        std::vector<std::uint8_t> junk = bytes(below(200));
        if (below(2) == 0 && junk.size() >= 4) std::copy_n(w::kAnswerMagic, 4, junk.begin());
        ::sendto(raw, junk.data(), junk.size(), 0, reinterpret_cast<const sockaddr*>(&listing), sizeof listing);
        break;
      }
    }
    if (!frame.empty()) g_net.SendFrameBytesForTests(to, frame.data(), frame.size(), reliable);
    ++sent;
    Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ::close(raw);
  return sent;
}

void Run(const std::vector<std::string>& w, const std::string& line) {
  const std::string& c = w[0];
  auto arg = [&](std::size_t i) { return i < w.size() ? w[i] : std::string(); };
  auto rest = [&](std::size_t from) {
    std::string out;
    for (std::size_t i = from; i < w.size(); ++i) out += (i > from ? " " : "") + w[i];
    return out;
  };
  if (c == "host") {
    plat::NetSessionDesc d;
    d.name = arg(1);
    d.maxPlayers = std::uint32_t(std::stoul(arg(2)));
    d.flags = arg(3) == "migrate" ? plat::kNetSessionMigrateHost : 0;
    d.application = g_application;
    const std::uint32_t r = g_net.Host(d);
    Result(line, r);
    if (r == plat::kNetOk) Line("instance " + HexBytes(d.instance.data(), d.instance.size()));
  } else if (c == "join") {
    const std::uint64_t start = NowMs();
    plat::NetGuid instance{};  // all zero: whichever session is there
    const std::vector<std::uint8_t> wanted = ParseHex(arg(2).empty() ? "-" : arg(2));
    std::copy_n(wanted.begin(), std::min(wanted.size(), instance.size()), instance.begin());
    Result(line, g_net.Join(arg(1), instance));
    Line("joined in " + std::to_string(NowMs() - start) + " ms");
  } else if (c == "close") {
    g_net.Close();
    Result(line, 0);
  } else if (c == "player" || c == "group") {
    const std::vector<std::uint8_t> data = ParseHex(arg(2).empty() ? "-" : arg(2));
    NetId id = 0;
    const std::uint32_t r = c == "player" ? g_net.CreatePlayer(arg(1), data.data(), data.size(), id)
                                          : g_net.CreateGroup(arg(1), data.data(), data.size(), id);
    Result(line, r);
  } else if (c == "destroy") {
    const NetId id = Find(arg(1));
    Result(line, g_net.IsPlayer(id) ? g_net.DestroyPlayer(id) : g_net.DestroyGroup(id));
  } else if (c == "add" || c == "remove") {
    const NetId g = Find(arg(1)), p = Find(arg(2));
    Result(line, c == "add" ? g_net.AddPlayerToGroup(g, p) : g_net.DeletePlayerFromGroup(g, p));
  } else if (c == "setdata") {
    const std::vector<std::uint8_t> data = ParseHex(arg(2));
    Result(line, g_net.SetData(Find(arg(1)), data.data(), data.size()));
  } else if (c == "setname") {
    Result(line, g_net.SetName(Find(arg(1)), arg(2)));
  } else if (c == "desc") {
    plat::NetSessionDesc d;
    g_net.GetSessionDesc(d);
    d.name = arg(1);
    d.maxPlayers = std::uint32_t(std::stoul(arg(2)));
    Result(line, g_net.SetSessionDesc(d));
  } else if (c == "send") {
    const std::string text = rest(3);
    Result(line, SendTo(arg(1), arg(2), text.data(), text.size()));
  } else if (c == "sendn") {
    const int n = std::stoi(arg(3));
    std::uint32_t r = 0;
    for (int i = 1; i <= n && r == 0; ++i) {
      const std::string text = arg(4) + " " + std::to_string(i);
      r = SendTo(arg(1), arg(2), text.data(), text.size());
      if (i % 10 == 0) Pump();
    }
    Result(line, r);
  } else if (c == "sendhex") {
    const std::vector<std::uint8_t> data = ParseHex(arg(3));
    Result(line, SendTo(arg(1), arg(2), data.data(), data.size()));
  } else if (c == "sendsize") {
    const std::vector<std::uint8_t> data(std::stoul(arg(3)), 0xA5);
    Result(line, SendTo(arg(1), arg(2), data.data(), data.size()));
  } else if (c == "recvsmall") {
    // Tries for up to 30 s until something is there (a system message counts too).
    std::vector<std::uint8_t> buffer(std::stoul(arg(1)) + 1);
    NetId from = 0, to = 0;
    std::uint32_t size = 0, r = plat::kNetNoMessages;
    const std::uint64_t end = NowMs() + 30000;
    // Barrier messages are filed and skipped.
    while (r == plat::kNetNoMessages && NowMs() < end) {
      size = std::uint32_t(buffer.size() - 1);
      r = g_net.Receive(from, to, buffer.data(), size);
      if (r == plat::kNetOk && from != 0 && std::string(reinterpret_cast<char*>(buffer.data()), size).rfind("barrier ", 0) == 0) {
        Take(from, to, buffer, size);
        r = plat::kNetNoMessages;
      }
      if (r == plat::kNetNoMessages) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (r == plat::kNetOk) Take(from, to, buffer, size);
    Line("> " + line + " = " + Hex32(r) + " size " + std::to_string(size));
  } else if (c == "wait") {
    const std::string what = arg(1);
    bool ok = false;
    if (what == "players") {
      const std::size_t n = std::stoul(arg(2));
      ok = WaitFor([&] { return g_net.Players().size() == n; });
    } else if (what == "groups") {
      const std::size_t n = std::stoul(arg(2));
      ok = WaitFor([&] { return g_net.Groups().size() == n; });
    } else if (what == "recv") {
      const std::size_t n = std::stoul(arg(2));
      ok = WaitFor([&] { return g_received.size() >= n; });
    } else if (what == "members") {
      const std::size_t n = std::stoul(arg(3));
      ok = WaitFor([&] {
        std::vector<NetId> m;
        return g_net.GroupPlayers(Find(arg(2)), m) == 0 && m.size() == n;
      });
    } else if (what == "sys") {
      const std::string text = "sys " + rest(2);
      ok = WaitFor([&] { return std::find(g_system.begin(), g_system.end(), text) != g_system.end(); });
    } else if (what == "prefix") {
      const std::string text = rest(2);
      ok = WaitFor([&] {
        for (const std::string& t : g_received)
          if (t.rfind(text, 0) == 0) return true;
        return false;
      });
    } else if (what == "text") {
      const std::string text = rest(2);
      ok = WaitFor([&] {
        for (const std::string& t : g_received)
          if (t == text) return true;
        return false;
      });
    }
    if (!ok) {
      ++g_failures;
      Line("timeout: " + line);
    }
  } else if (c == "barrier") {
    const std::string text = "barrier " + arg(1);
    const std::size_t others = std::stoul(arg(2)) - 1;
    SendTo("all", "g", text.data(), text.size());
    if (!WaitFor([&] { return g_barriers[arg(1)].size() >= others; })) {
      ++g_failures;
      Line("timeout: " + line);
    }
  } else if (c == "waitfile") {
    if (!WaitFor([&] { return std::ifstream(arg(1)).good(); })) {
      ++g_failures;
      Line("timeout: " + line);
    }
  } else if (c == "frames") {
    g_frameMs = std::clamp(std::stoi(arg(1)), 1, 1000);
    g_stallEvery = arg(2).empty() ? 0 : std::clamp(std::stoi(arg(2)), 1, 1000);
    g_stallMs = arg(3).empty() ? 0 : std::clamp(std::stoi(arg(3)), 1, 5000);
  } else if (c == "pump") {
    const std::uint64_t end = NowMs() + std::stoul(arg(1));
    WaitFor([&] { return NowMs() >= end; });
  } else if (c == "providers") {
    for (const plat::NetProvider& p : plat::NetProviders())
      Line("provider " + std::to_string(p.kind) + " " + HexBytes(p.id.data(), p.id.size()) + " \"" + p.name + "\"");
  } else if (c == "provider") {
    std::uint32_t size = 0;
    std::uint32_t r = plat::NetProviderAddress(std::uint32_t(std::stoul(arg(1))), arg(2), nullptr, size);
    std::vector<std::uint8_t> blob(size);
    if (r == plat::kNetBufferTooSmall)
      r = plat::NetProviderAddress(std::uint32_t(std::stoul(arg(1))), arg(2), blob.data(), size);
    if (r == plat::kNetOk) r = g_net.InitializeConnection(blob.data(), size);
    Result(line, r);
  } else if (c == "application") {
    const std::vector<std::uint8_t> id = ParseHex(arg(1));
    g_application = {};
    std::copy_n(id.begin(), std::min(id.size(), g_application.size()), g_application.begin());
  } else if (c == "list" || c == "listgone") {
    const std::uint64_t start = NowMs();
    const bool gone = c == "listgone";
    const bool ok = WaitFor([&] {
      ListPass();
      return (g_listed.count(rest(1)) != 0) != gone;
    });
    if (!ok) {
      ++g_failures;
      Line("timeout: " + line);
    } else if (gone) {
      Line("unlisted " + rest(1));
    } else {
      const plat::NetSessionDesc& d = g_listed[rest(1)];
      Line("listed \"" + d.name + "\" limit " + std::to_string(d.maxPlayers) + " players " +
           std::to_string(d.currentPlayers) + " flags " + Hex32(d.flags));
    }
    Line("listed in " + std::to_string(NowMs() - start) + " ms");
  } else if (c == "chatter") {
    const std::uint64_t end = NowMs() + std::stoul(arg(2)) * 1000;
    std::uint32_t r = 0;
    for (int i = 1; NowMs() < end && r == 0; ++i) {
      const std::string text = arg(3) + " " + std::to_string(i);
      r = SendTo(arg(1), "g", text.data(), text.size());
      if (r == 0 && arg(4) == "u") {
        const std::string loose = arg(3) + "-u " + std::to_string(i);
        r = SendTo(arg(1), "u", loose.data(), loose.size());
      }
      WaitFor([&, next = NowMs() + 10] { return NowMs() >= next; });
    }
    const std::string text = arg(3) + " end";
    if (r == 0) r = SendTo(arg(1), "g", text.data(), text.size());
    Result(line, r);
  } else if (c == "soak") {
    Line("soak sent " + std::to_string(Soak(std::stoi(arg(1)))));
  } else if (c == "listfor") {
    const std::uint64_t end = NowMs() + std::stoul(arg(1));
    std::set<std::string> seen;
    WaitFor([&] {
      ListPass();
      for (const auto& [name, d] : g_listed) seen.insert(name);
      return NowMs() >= end;
    });
    for (const std::string& name : seen) Line("seen " + name);
    Line("listfor done");
  } else if (c == "joinlisted") {
    auto it = g_listed.find(rest(1));
    Result(line, it == g_listed.end() ? plat::kNetNoSessions : g_net.JoinListed(it->second.instance));
  } else if (c == "lobby") {
    plat::NetLobbySettings settings;
    std::uint32_t r = plat::ReadLobbySettings(settings);
    if (r == plat::kNetOk) r = g_net.LobbyConnect(settings);
    NetId id = 0;
    if (r == plat::kNetOk) r = g_net.CreatePlayer(settings.player, nullptr, 0, id);
    Result(line, r);
  } else if (c == "dump") {
    Pump();
    Dump();
  } else if (c == "print") {
    Line(rest(1));
  } else {
    Line("unknown command: " + line);
    ++g_failures;
  }
}

}  // namespace

int main() {
  plat::SetLogSink([](std::string_view text) { Line(std::string(text)); });
  if (const char* trace = std::getenv("TARVEX_TRACE")) g_trace = std::fopen(trace, "w");
  const char* scriptPath = std::getenv("TARVEX_RUN_SCRIPT");
  if (scriptPath == nullptr) {
    std::fprintf(stderr, "netpeer: TARVEX_RUN_SCRIPT names no script\n");
    return 2;
  }
  std::ifstream script(scriptPath);
  if (!script) {
    std::fprintf(stderr, "netpeer: cannot read %s\n", scriptPath);
    return 2;
  }
  const std::uint32_t started = g_net.Start(plat::NetPlay::PortFromEnvironment());
  if (started != plat::kNetOk) {
    Line("start " + Hex32(started));
    return 2;
  }
  Line("port " + std::to_string(g_net.Port()));
  std::string line;
  while (std::getline(script, line)) {
    if (const std::size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    if (w.empty()) continue;
    Run(w, line);
    if (g_failures != 0) {
      // What follows waits on what failed: the script ends here, with the state shown.
      Line("script stopped after a failure");
      Dump();
      break;
    }
  }
  const plat::NetStats& s = g_net.Stats();
  Line("stats unknown " + std::to_string(s.unknownSender) + " malformed " + std::to_string(s.malformed) + " refused " +
       std::to_string(s.refused) + " dropped " + std::to_string(s.oversizedDropped));
  g_net.Close();
  Line("end");
  if (g_trace != nullptr) std::fclose(g_trace);
  return g_failures == 0 ? 0 : 3;
}
