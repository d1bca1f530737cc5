// What the network tests share: netpeer's path, the machine identities they give
// players, and readers of netpeer's printed lines (its state dumps, matching lines).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "tests/support/program/process_group.h"

namespace netpeer_lines {

using testsupport::ProcessGroup;

inline const std::string kPeer = TARVEX_NETPEER;
inline constexpr int kSeconds = 90;

inline std::string Identity(int i) {
  std::string id;
  for (int b = 0; b < 16; ++b) {
    char t[3];
    std::snprintf(t, sizeof t, "%02x", (i * 37 + b * 11) & 0xFF);
    id += t;
  }
  return id;
}

inline std::string Replace(std::string text, const std::string& what, const std::string& with) {
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
  return text;
}

// The lines of a member's last state dump.
inline std::vector<std::string> Dump(const std::vector<std::string>& lines) {
  std::vector<std::string> dump;
  bool in = false;
  for (const std::string& l : lines) {
    if (l == "dump begin") {
      dump.clear();
      in = true;
    } else if (l == "dump end") {
      in = false;
    } else if (in) {
      dump.push_back(l);
    }
  }
  return dump;
}

inline std::vector<std::string> Matching(const std::vector<std::string>& lines, const std::string& prefix) {
  std::vector<std::string> out;
  for (const std::string& l : lines)
    if (l.rfind(prefix, 0) == 0) out.push_back(l);
  return out;
}

inline bool Has(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

inline std::string Show(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

// Starts the host (the group's first member) and answers the port it took, or an
// empty text when it told none.
inline std::string StartHost(ProcessGroup& group, const std::string& script, const std::vector<std::string>& prefix = {},
                             const std::map<std::string, std::string>& env = {}) {
  group.Start(kPeer, script, env, prefix);
  const std::string portLine = group.WaitForLine(0, "port ", 20);
  EXPECT_FALSE(portLine.empty()) << group.Output(0);
  return portLine.empty() ? std::string() : portLine.substr(5);
}

}  // namespace netpeer_lines
