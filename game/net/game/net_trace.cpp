#include "game/net/game/net_trace.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <map>
#include <set>
#include <vector>

#include "common/terrain.h"
#include "common/world_hash.h"
#include "game/core/data/db_schema.h"
#include "game/net/game/net_game_session.h"
#include "game/net/connection/net_connection.h"
#include "game/net/player_roster.h"
#include "game/players/participant.h"
#include "game/players/session/session.h"
#include "interface/complex_head.h"
#include "interface/map_data.h"
#include "interface/player.h"
#include "interface/vehicle.h"

namespace {

constexpr std::uint32_t kConfirmMs = 1000;
// Ticks kept at the most (a machine that never catches up must not grow the table).
constexpr std::size_t kMaxPendingTicks = 4096;

struct TraceState {
  std::map<std::uint32_t, std::uint32_t> lastReceived;          // sender: last tick time received
  std::map<std::uint32_t, std::uint32_t> lastApplied;           // machine: last tick time hashed
  std::map<std::uint32_t, std::map<std::uint32_t, std::uint64_t>> ticks;  // tick: machine: hash
  std::set<std::uint32_t> gone;
  std::uint32_t lastSecond = 0xFFFFFFFFu;
  bool written = false;          // a tick line has been written
  std::uint32_t lastWritten = 0;  // the last tick written
  // The seconds and game times of the last shared lines, the oldest first.
  std::deque<std::pair<std::uint32_t, std::uint32_t>> sharedLines;
};
constexpr std::size_t kSharedLinesKept = 16;
TraceState s_trace;

std::uint64_t HashBytes(const std::uint8_t* data, std::size_t n) {
  WorldHash h;
  h.Bytes(data, n);
  return h.Value();
}

std::uint32_t TickOf(std::uint32_t time) {
  const std::uint32_t len = g_worldSettings.tickMs ? g_worldSettings.tickMs : 125;
  return time / len;
}

void Record(std::uint32_t machine, std::uint32_t time, const std::uint8_t* records, std::size_t n) {
  if (!GameTraceActive()) return;
  // A message for a tick whose line is out (it came late, or names a time long gone)
  // is in no line: every tick has one line.
  if (s_trace.written && std::int32_t(TickOf(time) - s_trace.lastWritten) <= 0) return;
  auto& row = s_trace.ticks[TickOf(time)];
  row[machine] = HashBytes(records, n);
  auto [it, fresh] = s_trace.lastApplied.emplace(machine, time);
  if (!fresh && std::int32_t(time - it->second) > 0) it->second = time;
  while (s_trace.ticks.size() > kMaxPendingTicks) s_trace.ticks.erase(s_trace.ticks.begin());
}

}  // namespace

void NetTraceReset() { s_trace = TraceState{}; }

bool NetTraceAcceptTick(std::uint32_t sender, std::uint32_t time) {
  auto [it, fresh] = s_trace.lastReceived.emplace(sender, time);
  if (fresh) return true;
  if (std::int32_t(time - it->second) <= 0) return false;
  it->second = time;
  return true;
}

void NetTraceOwnTick(std::uint32_t self, std::uint32_t time, const std::uint8_t* records, std::size_t n) {
  Record(self, time, records, n);
}

void NetTraceAcceptedTick(std::uint32_t sender, std::uint32_t time, const std::uint8_t* records, std::size_t n) {
  Record(sender, time, records, n);
}

void NetTracePlayerGone(std::uint32_t player) { s_trace.gone.insert(player); }

namespace {

// The parts of the shared state, each hashed on its own in a trace's "sharedparts"
// line, so that a line that differs between machines shows what differs.
enum SharedPart { kPartBuildings, kPartComplexes, kPartScores, kPartSides, kPartTeams, kPartRoster, kPartCount };
constexpr const char* kPartNames[kPartCount] = {"buildings", "complexes", "scores", "sides", "teams", "roster"};

void HashSharedPart(const NetGameSession& s, SharedPart part, WorldHash& h) {
  const MapData* map = TerrainBoundMap();
  switch (part) {
    case kPartBuildings:
      if (map && map->buildings)
        for (int i = 0; i < map->buildingCount; ++i) {
          h.U8(map->buildings[i].state);
          h.U8(map->buildings[i].hitPoints);
        }
      return;
    case kPartComplexes:
      if (map && map->complexes)
        for (int i = 0; i < map->complexCount; ++i) h.U8(map->complexes[i].flags & kComplexDestroyed);
      return;
    case kPartScores:
      for (int i = 0; i < kScoreTableEntries; ++i) h.U32(std::uint32_t(g_scoreTable[i]));
      return;
    case kPartSides:
      for (const Participant& p : s.participants) {
        h.U8(p.team);
        h.U8(p.memberByte);
        h.U32(p.memberId);
        h.Bytes(p.vehiclesLeft, sizeof p.vehiclesLeft);
      }
      return;
    case kPartTeams:
      for (ListNode* n = s.teams.first(); n->next; n = n->next) {
        const TeamList* t = n->Owner<TeamList>();
        h.U8(t->team);
        h.U8(t->memberCount);
        h.U8(t->capturedCount);
        h.Bytes(t->captured, sizeof t->captured);
      }
      return;
    case kPartRoster:
      // Once filled, what every machine's roster knows alike of each colour.
      if (g_rosterFilled)
        for (const RosterRecord& r : g_playerRoster) {
          h.Bytes(r.name, sizeof r.name);
          h.U8(r.team);
          h.U8(r.captures);
          h.U8(std::uint8_t(r.flags & kRosterTookPart));
        }
      return;
    case kPartCount:
      return;
  }
}

}  // namespace

std::uint64_t NetSharedStateHash(const NetGameSession& s) {
  WorldHash h;
  for (int part = 0; part < kPartCount; ++part) HashSharedPart(s, SharedPart(part), h);
  return h.Value();
}

void NetTraceTick(NetGameSession* session, std::uint32_t time) {
  if (!GameTraceActive() || !session) return;
  // The machines of the game: the members of "Game", and every machine heard from
  // that has not left.
  std::vector<std::uint32_t> machines;
  if (g_netConnection.directPlay && session->gameGroup) {
    std::vector<plat::NetId> players;
    g_netConnection.directPlay->GroupPlayers(session->gameGroup, players);
    for (plat::NetId p : players)
      if (!s_trace.gone.count(p)) machines.push_back(p);
  }
  const std::uint32_t len = g_worldSettings.tickMs ? g_worldSettings.tickMs : 125;
  while (!s_trace.ticks.empty()) {
    auto first = s_trace.ticks.begin();
    const std::uint32_t tickTime = first->first * len;
    bool complete = true;
    for (std::uint32_t m : machines) {
      auto it = s_trace.lastApplied.find(m);
      if (it == s_trace.lastApplied.end() || std::int32_t(it->second - (tickTime + kConfirmMs)) < 0) complete = false;
    }
    if (!complete) break;
    WorldHash h;
    for (const auto& [machine, hash] : first->second) {
      h.U32(machine);
      h.U32(std::uint32_t(hash));
      h.U32(std::uint32_t(hash >> 32));
    }
    GameTraceTick(first->first, tickTime, h.Value());
    s_trace.written = true;
    s_trace.lastWritten = first->first;
    if (std::getenv("TARVEX_NET_TRACE_PARTS")) {
      std::string parts = "parts";
      for (const auto& [machine, hash] : first->second) {
        char t[48];
        std::snprintf(t, sizeof t, " %u:%016" PRIx64, machine, hash);
        parts += t;
      }
      GameTraceText(parts.c_str());
    }
    s_trace.ticks.erase(first);
  }
  const std::uint32_t second = time / 1000;
  if (second != s_trace.lastSecond) {
    s_trace.lastSecond = second;
    char part[64];
    std::snprintf(part, sizeof part, "shared %u %016" PRIx64, second, NetSharedStateHash(*session));
    // Readable after the hash: each joined colour's member and team (1 up), as
    // "member:team", so that a trace shows who plays on which side.
    std::string line = part;
    for (ListNode* n = session->joinedParticipants.first(); n->next; n = n->next) {
      const Participant* p = n->Owner<Participant>();
      std::snprintf(part, sizeof part, " %u:%d", unsigned(p->memberId), p->team < kNoTeam ? p->team + 1 : 0);
      line += part;
    }
    // How far the line can be compared with another machine's line of the second.
    // While this machine is brought up to date it cannot ("joining": it does not know
    // yet that it has a side). Else the line holds every change made anywhere up to
    // the latest earlier line whose time this machine has applied every other
    // machine's tick messages to: the second before ("" said), an earlier one ("upto
    // <second>"), or none kept ("behind"). A change made since that line shows as a
    // difference between it and this one.
    if (session->catchUpTotal > 0) {
      line += " joining";
    } else {
      bool known = true;
      std::uint32_t applied = time;
      for (std::uint32_t m : machines) {
        if (m == g_netConnection.localPlayer) continue;
        auto it = s_trace.lastApplied.find(m);
        if (it == s_trace.lastApplied.end()) {
          known = false;
        } else if (std::int32_t(it->second - applied) < 0) {
          applied = it->second;
        }
      }
      const std::pair<std::uint32_t, std::uint32_t>* upTo = nullptr;
      if (known)
        for (const auto& earlier : s_trace.sharedLines)
          if (std::int32_t(earlier.second - applied) <= 0) upTo = &earlier;
      if (!upTo)
        line += " behind";
      else if (upTo->first + 1 != second)
        line += " upto " + std::to_string(upTo->first);
    }
    s_trace.sharedLines.emplace_back(second, time);
    if (s_trace.sharedLines.size() > kSharedLinesKept) s_trace.sharedLines.pop_front();
    GameTraceText(line.c_str());
    if (std::getenv("TARVEX_NET_TRACE_PARTS")) {
      // Each part of the shared line on its own, then each side's members and counts.
      std::string parts = "sharedparts " + std::to_string(second);
      for (int part = 0; part < kPartCount; ++part) {
        WorldHash h;
        HashSharedPart(*session, SharedPart(part), h);
        char t[48];
        std::snprintf(t, sizeof t, " %s:%016" PRIx64, kPartNames[part], h.Value());
        parts += t;
      }
      for (const Participant& p : session->participants) {
        char t[96];
        std::snprintf(t, sizeof t, " %u=%u/%u/%u/%u.%u.%u.%u.%u.%u", unsigned(p.colour), unsigned(p.team),
                      unsigned(p.memberByte), unsigned(p.memberId), unsigned(p.vehiclesLeft[0]),
                      unsigned(p.vehiclesLeft[1]), unsigned(p.vehiclesLeft[2]), unsigned(p.vehiclesLeft[3]),
                      unsigned(p.vehiclesLeft[4]), unsigned(p.vehiclesLeft[5]));
        parts += t;
      }
      // How far this machine has applied each other machine's tick messages.
      parts += " at " + std::to_string(time) + " applied";
      for (std::uint32_t m : machines)
        if (auto it = s_trace.lastApplied.find(m); it != s_trace.lastApplied.end())
          parts += " " + std::to_string(m) + ":" + std::to_string(it->second);
      GameTraceText(parts.c_str());
      // What this machine shows of every side: "*" played here, the colour, the six
      // vehicle counts and, with a vehicle in play, its kind and ground position.
      std::string sides = "vehicles " + std::to_string(second);
      for (const Participant* p = GameFirstParticipant(); p; p = GameNextParticipant(const_cast<Participant*>(p))) {
        char t[96];
        std::snprintf(t, sizeof t, " %s%u:%u.%u.%u.%u.%u.%u", p->player ? "*" : "", unsigned(p->colour),
                      unsigned(p->vehiclesLeft[0]), unsigned(p->vehiclesLeft[1]), unsigned(p->vehiclesLeft[2]),
                      unsigned(p->vehiclesLeft[3]), unsigned(p->vehiclesLeft[4]), unsigned(p->vehiclesLeft[5]));
        sides += t;
        if (Vehicle* v = p->currentVehicle) {
          const Vec3 at = v->GetMatrix()->Translation();
          std::snprintf(t, sizeof t, "@%u,%.1f,%.1f", unsigned(v->type), double(at.x), double(at.z));
          sides += t;
        }
      }
      GameTraceText(sides.c_str());
    }
  }
}

void NetTraceFinish() { s_trace = TraceState{}; }
