// Until network play is built: the local part of a capture.
#include "game/net/team_capture.h"

#include <cstdint>

#include "game/net/net_session.h"
#include "game/net/player_roster.h"
#include "game/players/session/game_session.h"
#include "interface/player.h"

namespace {

// Does nothing outside a network game or on a machine that is not its host.
void Announce(int kind, std::uint8_t a, std::uint8_t b, std::size_t count) {
  if (!g_netGame || !NetSessionHost()) return;
  const std::uint8_t colours[2] = {a, b};
  EventAnnounce(g_netGame, kind, 0, colours, count);
}

}  // namespace

// Applies the capture on this machine alone: the last argument is ignored and no message is sent.
void TeamCaptureFlag(TeamList* team, int flagTeam, int capturerColour, int) {
  if (!team) return;
  const std::uint8_t capturer = std::uint8_t(capturerColour & 0xFF);
  if (flagTeam == team->team || flagTeam < 0 || flagTeam >= kMaxTeams) {
    Announce(kEventFlagReturned, capturer, std::uint8_t(flagTeam & 0xFF), 2);
    return;
  }
  // The ordered list alone decides whether a flag is already held, and a repeat changes neither
  // counter nor score.
  for (int i = 0; i < team->capturedCount && i < kMaxTeams; ++i)
    if (team->captured[i] == flagTeam) return;
  if (capturerColour >= 0 && capturerColour < kRosterRecords) ++g_playerRoster[capturerColour].captures;
  if (team->capturedCount >= kMaxTeams) return;
  team->captured[team->capturedCount++] = std::uint8_t(flagTeam);
  Announce(kEventFlagCaptured, capturer, std::uint8_t(flagTeam), 2);
  if (!g_currentGame) return;
  const int toWin = g_currentGame->info.flagsToWin;
  // Tested after the new flag is added: with flagsToWin 2, the first capture announces the near
  // win and the second wins.
  if (team->capturedCount == toWin - 1) Announce(kEventTeamNearWin, team->team, 0, 1);
  if (team->capturedCount >= toWin) g_currentGame->GameSessionTeamWins(team);
}
