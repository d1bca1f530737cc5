/*
 * Turns a session description into the browser's texts and join decisions, and keeps the list's
 * scroll position and selection. Fixed wording comes from BrowserString, while names sent by a
 * host pass through PrintableText before they are formatted. The functions hold no state of their
 * own: the list functions change the view they are given and only look entries up in the session
 * list. A selection is kept as both index and instance id, so GameListPress sets the two together
 * and GameListAfterRefresh works the index out again from the id.
 */
#include "game/frontend/browser_list/game_rows.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "game/frontend/string_table.h"

namespace {

struct DefaultText {
  int number;
  const char* text;
};
// Searched by number, so gaps and order do not matter. The blanks in " NO  " and " OK  " fill the
// five characters of the list's join column.
constexpr DefaultText kDefaults[] = {
    {12, "No aerial image available"},
    {51, "Team 1"},
    {52, "Team 2"},
    {53, "Team 3"},
    {54, "Team 4"},
    {55, "Name"},
    {56, "Map"},
    {57, "Lvl"},
    {58, "Style"},
    {59, "Time"},
    {60, "Join"},
    {61, "IPX\nnetwork protocol\nnot available."},
    {62, "Unable to host\nnetwork game."},
    {63, "TCP/IP\nnetwork protocol\nnot available."},
    {64, "Unable to host\nnetwork game."},
    {65, "Not detecting IPX\nnetwork protocol."},
    {66, "Not detecting\nTCP/IP network\nprotocol."},
    {67, "No further\ngame information\nis available."},
    {68, "Game Type:"},
    {69, "Map Name:"},
    {70, "Map Level:"},
    {71, "# In Game:"},
    {72, "Game Time:"},
    {73, "Join Time:"},
    {74, "Ping Time:"},
    {75, "Unable to connect\nto TCP/IP\ngame host."},
    {76, "Expired"},
    {77, "No Map Selected"},
    {78, "Unable to connect\nto game host."},
    {79, "No new players can\njoin this game."},
    {80, "Only one player\nper computer can\njoin this game."},
    {81, "Unable to connect\nto game host."},
    {206, "Can't join game.\nHost needs\nan update."},
    {207, "Can't join game.\nYou need\nan update."},
    {208, "Can't join game.\nThis game\nis closed."},
    {209, "Can't join game.\nThis game has\nnot started yet."},
    {210, "Duel"},
    {211, "Rogue"},
    {212, "Team"},
    {213, "SETUP"},
    {214, " NO  "},
    {215, " OK  "},
    {216, "Duel"},
    {217, "Rogue"},
    {218, "Team"},
    {219, "("},
    {220, " to win)"},
    {221, "("},
    {222, " players max)"},
    {223, "("},
    {224, " teams)"},
};

// Pads on the left but does not cut at 18: "35 ms" gets 13 blanks, a longer text keeps its length.
std::string Right18(const std::string& text) {
  char out[64];
  std::snprintf(out, sizeof out, "%18s", text.c_str());
  return out;
}

// Drops the seconds: 5430000 ms is 1 hour and 90 % 60 minutes, shown as " 1:30".
std::string HoursMinutes(std::uint32_t ms) {
  char out[16];
  std::snprintf(out, sizeof out, "%2d:%.2d", int(ms / 3600000u), int(ms / 60000u % 60u));
  return out;
}

bool Started(const SessionDescription& d) { return (d.mode & kModeSetup) == 0; }
// Filling the game exactly still fits: 2 local players with 6 in and a limit of 8.
bool LocalPlayersFit(const SessionDescription& d, int localPlayers) {
  return localPlayers + int(d.playersIn) <= int(d.playerLimit);
}

}  // namespace

// An unlisted number falls back to an empty text. The result is copied into a string because the
// buffer ends with the call.
std::string BrowserString(int number) {
  const char* fallback = "";
  for (const DefaultText& d : kDefaults)
    if (d.number == number) fallback = d.text;
  char buffer[256];
  const char* text = GetString(number, buffer, sizeof buffer, fallback);
  return text ? text : fallback;
}

std::string PrintableText(const char* text, std::size_t field) {
  std::string out;
  if (!text) return out;
  // The bound is tested before the byte is read, so a field without a 0 byte is not overrun. Each
  // byte gives one character, which keeps columns aligned.
  for (std::size_t i = 0; i < field && text[i]; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    out += (c >= 32 && c <= 126) ? char(c) : ' ';
  }
  return out;
}

bool MapNameIsPlain(const char* name) {
  if (!name || !*name) return false;
  std::size_t n = 0;
  for (; name[n]; ++n) {
    const unsigned char c = static_cast<unsigned char>(name[n]);
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    // n counts from 0, so a sixteenth character (n = 15) fails even if it is a letter. Dots and
    // path separators fail the character test.
    if (!ok || n >= 15) return false;
  }
  return true;
}

std::string JoinColumnText(const SessionDescription& d) {
  if (d.mode & kModeSetup) return BrowserString(213);
  if (d.mode & kModeClosed) return BrowserString(214);
  // 14399999 ms shows " 3:59"; 14400000 ms, like an unset deadline of 0, falls through to " OK  ".
  if (d.joinDeadline != 0 && d.joinDeadline < 4u * 3600000u) return HoursMinutes(d.joinDeadline);
  return BrowserString(215);
}

std::string GameRowText(const SessionDescription& d) {
  const std::string name = PrintableText(d.gameName, sizeof d.gameName - 1);
  const std::string map = PrintableText(d.mapName, sizeof d.mapName - 1);
  const std::string kind = BrowserString((d.mode & kModeDuel) ? 210 : (d.mode & kModeRogue) ? 211 : 212);
  const std::string join = JoinColumnText(d);
  char row[128];
  // The precisions cut long names and the level stops at 99, so the columns stay in line: 58
  // characters as long as the other numbers keep to their two digits.
  std::snprintf(row, sizeof row, "%-13.13s %2d/%-2d  %-13.13s %2d  %-5.5s  %2d:%.2d  %5s", name.c_str(),
                int(d.playersIn), int(d.playerLimit), map.c_str(), std::min(int(d.mapByte), 99), kind.c_str(),
                int(d.startTime / 3600000u), int(d.startTime / 60000u % 60u), join.c_str());
  return row;
}

GameInfoValues GameInfoText(const SessionDescription& d, int mapMaxPlayers, int pingMs) {
  GameInfoValues v;
  char text[128];
  const bool duel = (d.mode & kModeDuel) != 0, rogue = (d.mode & kModeRogue) != 0;
  if (duel) {
    v.kind = BrowserString(216);
  } else {
    // The strings BrowserString returns live until this statement ends, so their c_str() pointers
    // hold during the call. With the default texts, 5 flags in a rogue game give "Rogue (5 to
    // win)".
    std::snprintf(text, sizeof text, "%s %s%d%s", BrowserString(rogue ? 217 : 218).c_str(),
                  BrowserString(219).c_str(), int(d.flagsToWin), BrowserString(220).c_str());
    v.kind = text;
  }
  v.map = PrintableText(d.mapName, sizeof d.mapName - 1);
  // Level 0 shows the duel wording whatever the mode bits say.
  if (d.mapByte == 0) {
    v.level = BrowserString(216);
  } else if (mapMaxPlayers > 0) {
    std::snprintf(text, sizeof text, "%2d %s%d%s", int(d.mapByte), BrowserString(221).c_str(), mapMaxPlayers,
                  BrowserString(222).c_str());
    v.level = text;
  } else {
    std::snprintf(text, sizeof text, "%d", int(d.mapByte));
    v.level = text;
  }
  if (rogue || duel) {
    std::snprintf(text, sizeof text, "%d/%d", int(d.playersIn), int(d.playerLimit));
  } else {
    std::snprintf(text, sizeof text, "%d/%d %s%d%s", int(d.playersIn), int(d.playerLimit),
                  BrowserString(223).c_str(), int(d.teamCount), BrowserString(224).c_str());
  }
  v.inGame = text;
  v.gameTime = HoursMinutes(d.startTime);
  // Unlike the list's join column, a deadline of 0 shows here as " 0:00".
  v.joinTime = (d.mode & kModeClosed) ? BrowserString(76) : HoursMinutes(d.joinDeadline);
  if (pingMs >= 0) {
    std::snprintf(text, sizeof text, "%d ms", pingMs);
    v.ping = text;
  }
  // Padding comes last so that it also covers a ping left empty, which becomes 18 blanks.
  for (std::string* s : {&v.kind, &v.map, &v.level, &v.inGame, &v.gameTime, &v.joinTime, &v.ping}) *s = Right18(*s);
  return v;
}

std::string PlayerLabelText(const ColourGroupData& g, bool tableValid) {
  if (!tableValid || g.member == 255 || g.colourEntry == 16) return {};
  return PrintableText(g.name, sizeof g.name);
}

// The first failing check decides the message, so the version is compared before any mode bit is
// read. An unparsed description returns with the default leave = true, even when the information
// page is shown.
JoinDecision JoinCheck(const SessionDescription& d, bool parsed, int localPlayers, bool infoPageShown) {
  JoinDecision r;
  if (!parsed) {
    r.message = 78;
    return r;
  }
  // Version 1.2 gives 258, equal to kBrowserVersion. A host at 257 gets 206 (host needs an
  // update), one at 259 gets 207 (this side does).
  const int host = int(d.versionMajor) * 256 + int(d.versionMinor);
  if (host != kBrowserVersion) {
    r.message = kBrowserVersion < host ? 207 : 206;
    return r;
  }
  r.leave = !infoPageShown;
  if (d.mode & kModeSetup) {
    r.message = 209;
    return r;
  }
  if (d.mode & kModeClosed) {
    r.message = 208;
    return r;
  }
  if ((d.mode & kModeOnePerMachine) && localPlayers > 1) {
    r.message = 80;
    return r;
  }
  r.leave = false;
  // Only a game with none of the three bits set goes to the team choice; the others create the
  // player directly.
  r.step = (d.mode & (kModeDuel | kModeRogue | kModeNoTeams)) == 0 ? JoinStep::kTeamChoice : JoinStep::kCreatePlayer;
  return r;
}

int JoinFailureMessage(const SessionDescription& d, int localPlayers) {
  if (!Started(d)) return 81;
  if ((d.mode & kModeClosed) == 0 && LocalPlayersFit(d, localPlayers)) return 81;
  return 79;
}

TeamNames TeamChoiceNames(const ColourGroupData groups[kColourGroupCount]) {
  TeamNames t;
  for (std::size_t i = 0; i < kColourGroupCount; ++i) {
    const ColourGroupData& g = groups[i];
    // The team test also guards the index into the four name lists. Skipped groups do not count in
    // listed, which TeamChoiceOpens takes.
    if (g.team >= 4 || g.member == 255 || g.colourEntry == 16) continue;
    t.names[g.team].push_back(PrintableText(g.name, sizeof g.name));
    ++t.listed;
  }
  return t;
}

// Counts the names listed, not playersIn as TeamChoiceGameFull does. With a limit of 8 and 1 local
// player, 7 listed names still open the page and 8 do not.
bool TeamChoiceOpens(const SessionDescription& d, int localPlayers, int listed) {
  return !(Started(d) && localPlayers + listed > int(d.playerLimit));
}

bool TeamChoiceGameFull(const SessionDescription& d, int localPlayers) {
  return Started(d) && !LocalPlayersFit(d, localPlayers);
}

void GameListScrollUp(GameListView& v) {
  if (v.first > 0) --v.first;
}

void GameListScrollDown(GameListView& v, int count) {
  // Stops once the last entry is in the bottom row: 30 entries scroll no further than first = 6.
  if (count - v.first > kVisibleRows) ++v.first;
}

void GameListPress(GameListView& v, SessionList& list, int y) {
  // Pixels 57, 71, 85 and so on are row boundaries and ignored; y = 75 gives 18 / 14, row 1.
  if (y < kRowTop || (y - kRowTop) % kRowHeight == 0) return;
  const int row = (y - kRowTop) / kRowHeight;
  if (SessionListCount(list) <= row) return;
  if (SessionListEntry* e = SessionListAt(list, v.first + row)) {
    v.selected = v.first + row;
    v.selectedId = e->description.instance;
  } else {
    v.selected = -1;
    v.selectedId = plat::NetGuid{};
  }
}

void GameListAfterRefresh(GameListView& v, SessionList& list, int before) {
  // A refresh may have moved or dropped the entry, so the index is looked up again. Because the id
  // survives a miss, a game listed again later regains its selection.
  v.selected = v.selectedId == plat::NetGuid{} ? -1 : SessionListFind(list, v.selectedId);
  const int count = SessionListCount(list);
  // A view beyond the end moves back to show the last two entries: first = 9 with 5 left becomes
  // 3.
  if (count < 2)
    v.first = 0;
  else if (v.first >= count)
    v.first = count - 2;
  if (before == 0 && count > 0)
    if (SessionListEntry* e = SessionListAt(list, v.first)) {
      v.selected = v.first;
      v.selectedId = e->description.instance;
    }
}
