// The trace of one machine of a network game, read back, and how two machines'
// traces are compared. A machine's tick line hashes every machine's tick message of
// that tick as this machine wrote or accepted it; its "shared" line of each second
// hashes the state every machine holds alike (buildings, scores, captures, members,
// teams), marked "joining", "behind" or "upto <second>" where it cannot vouch for all
// of it yet.
#pragma once

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <sstream>
#include <string>

namespace testsupport {

struct NetTrace {
  std::map<unsigned, std::string> ticks;   // tick -> hash
  std::map<unsigned, std::string> shared;  // second -> the shared line's hash
  // second -> the shared line's words after the hash (members and teams), its marks left out
  std::map<unsigned, std::string> sharedWords;
  std::map<unsigned, std::string> sharedParts;  // the parts of each second's line, to show what differs
  std::set<unsigned> sharedAside;               // seconds whose line is "joining" or "behind": not compared
  std::map<unsigned, unsigned> sharedUpTo;      // a line's "upto <second>": what it holds all changes up to
  // The machines whose tick messages each tick's line holds, with TARVEX_NET_TRACE_PARTS.
  std::map<unsigned, std::set<std::string>> machinesAt;
  // The members named by each second's shared line (machine ids, "0" for none).
  std::map<unsigned, std::set<std::string>> membersAt;
};

inline NetTrace ReadNetTrace(const std::string& text) {
  NetTrace t;
  std::istringstream in(text);
  std::string line;
  unsigned lastTick = 0;
  while (std::getline(in, line)) {
    std::istringstream f(line);
    std::string first, second, third;
    f >> first >> second >> third;
    if (first == "parts") {
      std::set<std::string> machines;
      for (std::istringstream w(line.substr(5)); w >> first;) machines.insert(first.substr(0, first.find(':')));
      t.machinesAt[lastTick] = machines;
    } else if (first == "shared" && !third.empty()) {
      const unsigned at = unsigned(std::stoul(second));
      t.shared[at] = third;
      std::string words;
      for (std::string word; f >> word;)
        if (word == "joining" || word == "behind")
          t.sharedAside.insert(at);
        else if (word == "upto" && f >> word)
          t.sharedUpTo[at] = unsigned(std::stoul(word));
        else {
          words += (words.empty() ? "" : " ") + word;
          if (word.find(':') != std::string::npos) t.membersAt[at].insert(word.substr(0, word.find(':')));
        }
      t.sharedWords[at] = words;
    } else if (first == "sharedparts") {
      t.sharedParts[unsigned(std::stoul(second))] = line;
    } else if (!first.empty() && std::isdigit(static_cast<unsigned char>(first[0])) && !third.empty()) {
      lastTick = unsigned(std::stoul(first));
      t.ticks[lastTick] = third;
    }
  }
  return t;
}

// Ticks that both traces hold, and how many of them differ.
struct TickAgreement {
  int common = 0;
  int differ = 0;
  unsigned firstDiffer = 0;
};
// While a machine enters the game the others learn of it at their own moments: the
// first three seconds of the later trace are left out.
constexpr unsigned kNetJoinTicks = 24;
// `after`: a tick before which nothing is compared (the last machine's entry).
inline TickAgreement CompareTicks(const NetTrace& a, const NetTrace& b, unsigned after = 0) {
  TickAgreement r;
  if (a.ticks.empty() || b.ticks.empty()) return r;
  const unsigned first = std::max({a.ticks.begin()->first, b.ticks.begin()->first, after});
  const unsigned from = first > ~0u - kNetJoinTicks ? ~0u : first + kNetJoinTicks;
  for (const auto& [tick, hash] : a.ticks) {
    if (tick < from) continue;
    auto it = b.ticks.find(tick);
    if (it == b.ticks.end()) continue;
    ++r.common;
    if (it->second != hash && r.differ++ == 0) r.firstDiffer = tick;
  }
  return r;
}

// Whether two machines' shared lines of `second` must agree. A machine's line of a
// second holds every change made anywhere up to its line of the second before, or up
// to the earlier second it names ("upto"): where neither machine's line changed since
// then the two lines must agree (a change made since reaches the machines a few ticks
// apart, and would show as a change of the line). Lines written while a machine joins
// or too far behind the others are left out.
inline bool SharedComparable(const NetTrace& a, const NetTrace& b, unsigned second) {
  auto upTo = [second](const NetTrace& t) {
    auto it = t.sharedUpTo.find(second);
    return it == t.sharedUpTo.end() ? second - 1 : it->second;
  };
  if (second == 0 || a.sharedAside.count(second) || b.sharedAside.count(second)) return false;
  auto at = a.shared.find(second), bt = b.shared.find(second);
  if (at == a.shared.end() || bt == b.shared.end()) return false;
  const unsigned from = std::min(upTo(a), upTo(b));
  if (from >= second) return false;
  for (unsigned s = from; s < second; ++s) {
    auto pa = a.shared.find(s), pb = b.shared.find(s);
    if (pa == a.shared.end() || pb == b.shared.end() || pa->second != at->second || pb->second != bt->second)
      return false;
  }
  return true;
}

// The shared lines of two traces in their quiet spells: the seconds compared and how
// many differ; `shown` gets both machines' parts of the first that differs.
inline std::pair<int, int> CompareShared(const NetTrace& a, const NetTrace& b, std::string* shown = nullptr) {
  int common = 0, differ = 0;
  for (const auto& [second, hash] : b.shared) {
    if (!SharedComparable(a, b, second)) continue;
    ++common;
    if (a.shared.at(second) == hash) continue;
    if (differ++ == 0 && shown) {
      auto parts = [at = second](const NetTrace& t) {
        return t.sharedParts.count(at) ? t.sharedParts.at(at) : std::string("(none)");
      };
      *shown = "second " + std::to_string(second) + "\n" + parts(a) + "\n" + parts(b);
    }
  }
  return {common, differ};
}

}  // namespace testsupport
