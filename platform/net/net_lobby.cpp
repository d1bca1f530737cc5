/*
 * Turns the text of a lobby file into checked settings and back again. ParseLobbySettings makes
 * one pass over the lines, has the small helpers judge each value, then checks that the needed
 * keys were seen. GetLobbySettings reads the file named by the environment and gives out its raw
 * text only after that parse succeeds. ReadLobbySettings calls it twice, for the size and then for
 * the bytes, and parses what it got.
 */
#include "platform/net/net_lobby.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>

#include "platform/system/system.h"

namespace plat {
namespace {

// An empty string passes, so callers that need text test for that themselves.
bool Printable(std::string_view s, bool blanks) {
  for (char c : s) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 32 || u > 126 || (!blanks && c == ' ')) return false;
  }
  return true;
}

// Reads decimal or 0x hex up to and including `limit`, leaving `out` alone on failure. Ten
// characters hold the longest plain forms, 4294967295 and 0xFFFFFFFF. A bare "0x" stays decimal
// and fails at the "x".
bool Number(std::string_view s, std::uint32_t limit, std::uint32_t& out) {
  if (s.empty() || s.size() > 10) return false;
  int base = 10;
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s.remove_prefix(2);
  }
  std::uint64_t v = 0;
  for (char c : s) {
    int d = -1;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    if (d < 0) return false;
    v = v * std::uint64_t(base) + std::uint64_t(d);
    // Tested after each digit, so `v` is at most 32 bits wide before the next multiplication and
    // the 64-bit sum cannot overflow.
    if (v > limit) return false;
  }
  out = std::uint32_t(v);
  return true;
}

bool Guid(std::string_view s, NetGuid& out) {
  if (s.size() != 32) return false;
  for (std::size_t i = 0; i < 16; ++i) {
    std::uint32_t b = 0;
    // The prefix makes Number take the pair as hex: "1f" becomes "0x1f", which gives 31.
    const std::string pair = "0x" + std::string(s.substr(2 * i, 2));
    if (!Number(pair, 255, b)) return false;
    out[i] = std::uint8_t(b);
  }
  return true;
}

// "host" or "host:port", with a port of 1 to 65535.
bool Address(std::string_view s) {
  if (s.empty() || s.size() > 128 || !Printable(s, false)) return false;
  const std::size_t colon = s.rfind(':');
  if (colon == std::string_view::npos) return true;
  std::uint32_t port = 0;
  return colon > 0 && Number(s.substr(colon + 1), 65535, port) && port != 0;
}

}  // namespace

bool ParseLobbySettings(std::string_view text, NetLobbySettings& out, std::string& error) {
  out = NetLobbySettings{};
  if (text.size() > kNetMaxLobbyFileBytes) {
    error = "the file is over " + std::to_string(kNetMaxLobbyFileBytes) + " bytes";
    return false;
  }
  std::set<std::string> seen;
  bool header = false;
  std::size_t lineNumber = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    // Without a newline `end` is npos and substr takes the rest, so the last line needs no line
    // end.
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    ++lineNumber;
    // Done before the blank-line test, so an empty line of a CRLF file is skipped too.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line[0] == '#') continue;
    const std::string where = "line " + std::to_string(lineNumber);
    const std::size_t blank = line.find(' ');
    const std::string key(line.substr(0, blank));
    // Only the first blank separates: "game My Game" gives the key "game" and the value "My Game".
    // A key alone gets an empty value, which the check of each known key refuses.
    const std::string_view value = blank == std::string_view::npos ? std::string_view() : line.substr(blank + 1);
    if (!header) {
      if (key != "tarvex-lobby" || value != "1") {
        error = where + ": not a lobby file of version 1";
        return false;
      }
      header = true;
      continue;
    }
    if (!seen.insert(key).second) {
      error = where + ": \"" + key + "\" given twice";
      return false;
    }
    bool ok = true;
    if (key == "create") {
      ok = value == "yes" || value == "no";
      out.create = value == "yes";
    } else if (key == "game") {
      ok = !value.empty() && value.size() <= kNetMaxSessionNameBytes && Printable(value, true);
      out.game = std::string(value);
    } else if (key == "limit") {
      ok = Number(value, std::uint32_t(kNetMaxMachines), out.maxPlayers);
    } else if (key == "flags") {
      // The mask is tested only once Number has succeeded and set the flags.
      ok = Number(value, 0xFFFFFFFFu, out.flags) && (out.flags & ~kNetSessionMigrateHost) == 0;
    } else if (key == "player") {
      ok = !value.empty() && value.size() <= kNetMaxNameBytes && Printable(value, false);
      out.player = std::string(value);
    } else if (key == "kind") {
      ok = Number(value, 9, out.kind) && (out.kind == kNetKindLocal || out.kind == kNetKindTcpIp);
    } else if (key == "address") {
      ok = Address(value);
      out.address = std::string(value);
    } else if (key == "application") {
      ok = Guid(value, out.application);
    } else {
      error = where + ": unknown key \"" + key + "\"";
      return false;
    }
    if (!ok) {
      error = where + ": bad " + key + " \"" + std::string(value.substr(0, 80)) + "\"";
      return false;
    }
  }
  if (!header) {
    error = "the file is empty";
    return false;
  }
  // `seen` serves a second time here; address and application are optional and so not listed.
  for (const char* need : {"create", "game", "limit", "flags", "player", "kind"}) {
    if (seen.count(need) == 0) {
      error = std::string("no \"") + need + "\" line";
      return false;
    }
  }
  if (!out.create && out.kind == kNetKindTcpIp && out.address.empty()) {
    error = "a TCP/IP join without an \"address\" line";
    return false;
  }
  return true;
}

// Fields are written unchecked: the text reads back only if they keep the parser's limits.
std::string WriteLobbySettings(const NetLobbySettings& s) {
  std::string out = "tarvex-lobby 1\n";
  out += std::string("create ") + (s.create ? "yes" : "no") + "\n";
  out += "game " + s.game + "\n";
  out += "limit " + std::to_string(s.maxPlayers) + "\n";
  out += "flags " + std::to_string(s.flags) + "\n";
  out += "player " + s.player + "\n";
  out += "kind " + std::to_string(s.kind) + "\n";
  // An empty address gets no line, since the parser refuses an address key without a value.
  if (!s.address.empty()) out += "address " + s.address + "\n";
  const NetGuid zero{};
  if (s.application != zero) {
    out += "application ";
    char t[3];
    for (std::uint8_t b : s.application) {
      std::snprintf(t, sizeof t, "%02x", b);
      out += t;
    }
    out += "\n";
  }
  return out;
}

std::uint32_t GetLobbySettings(void* buffer, std::uint32_t& size) {
  const char* path = std::getenv("TARVEX_LOBBY");
  if (path == nullptr || *path == 0) return kNetNotLobbied;
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    Log(std::string("ERROR: Lobby: cannot read the settings file \"") + path + "\".");
    return kNetNotLobbied;
  }
  std::string text;
  char chunk[1024];
  // Stops at the first chunk past the limit, at most 5120 bytes in all, which is enough for the
  // parser to refuse the file as too long.
  while (file && text.size() <= kNetMaxLobbyFileBytes) {
    file.read(chunk, sizeof chunk);
    // The last read usually comes up short and ends the loop; gcount still gives the bytes it
    // brought.
    text.append(chunk, std::size_t(file.gcount()));
  }
  NetLobbySettings settings;
  std::string error;
  if (!ParseLobbySettings(text, settings, error)) {
    Log(std::string("ERROR: Lobby: the settings file \"") + path + "\" does not read: " + error + ".");
    return kNetNotLobbied;
  }
  // A null buffer counts as no room. Text that parsed is never empty, so that case returns below,
  // before the copy.
  const std::uint32_t room = buffer == nullptr ? 0 : size;
  size = std::uint32_t(text.size());
  if (room < text.size()) return kNetBufferTooSmall;
  std::memcpy(buffer, text.data(), text.size());
  return kNetOk;
}

std::uint32_t ReadLobbySettings(NetLobbySettings& out) {
  std::uint32_t size = 0;
  std::uint32_t r = GetLobbySettings(nullptr, size);
  // Asking with no buffer succeeds by answering kNetBufferTooSmall. A kNetOk here would bring no
  // settings, so it is not passed on as success.
  if (r != kNetBufferTooSmall) return r == kNetOk ? kNetNotLobbied : r;
  std::string block(size, '\0');
  // If the file grew since the first call, this returns kNetBufferTooSmall with `out` untouched;
  // if it shrank, `size` drops below the block's length, so only that many bytes are parsed.
  r = GetLobbySettings(block.data(), size);
  if (r != kNetOk) return r;
  std::string error;
  // The file may have changed between the two reads: what it holds now is checked again.
  if (!ParseLobbySettings(std::string_view(block.data(), size), out, error)) return kNetNotLobbied;
  return kNetOk;
}

}  // namespace plat
