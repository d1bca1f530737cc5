// The end of a game: a team's win, a draw when nobody can win any more, the result in
// each local human's view and the closing sequence until the application state takes
// the end code; and the screen module's questions about the current game.
#include <cstdio>
#include <string>

#include "game/app/app.h"
#include "game/core/console/console_commands.h"
#include "game/core/data/db_schema.h"
#include "game/core/sound/music.h"
#include "game/core/screen/panels.h"
#include "game/core/screen/screen_binding.h"
#include "game/frontend/string_table.h"
#include "game/frontend/ui_data.h"
#include "game/net/chat/chat.h"
#include "game/net/net_session.h"
#include "game/players/session/game_session.h"
#include "game/players/participant.h"
#include "game/players/players.h"
#include "game/players/session/session.h"

namespace {

constexpr int kEndFirstResult = 8;
constexpr int kEndDraw = kAppStateGameDrawn;
constexpr int kConnectionSinglePlayer = 300;

std::int32_t Clock() { return std::int32_t(g_worldSettings.gameTimeMs); }

bool IsResultCode(int code) { return code >= kEndFirstResult && code <= kEndDraw; }

// The screen fades to black, slower after a result than after an abandoned game.
void StartEndFade(int code) { FadeTo(1.0f, IsResultCode(code) ? 3000 : 1000); }

// The fade is complete and the end music does not hold the game any longer.
bool EndMayLeave() { return g_fade.current >= 1.0f && !MusicEndReached(); }

}  // namespace

// The draw is tested before the missing winner, because a game can be drawn with no winning team
// set and would otherwise read as lost.
std::string GameEndResultText(const GameSession& game, int code, const Participant* winner) {
  char text[128];
  char line[160];
  if (!IsResultCode(code)) return GetString(107, text, sizeof text, "Game abandoned");
  if (code == kEndDraw) return GetString(108, text, sizeof text, "The game was a draw");
  if (!winner) return GetString(111, text, sizeof text, "You have lost");
  if (game.Kind() < kGameKindJetDuel && !(game.info.mode & kGameNoTeams)) {
    // Team numbers count from 0 in the game and from 1 on screen, so g_winnerTeam 2 is shown as
    // TEAM 3.
    std::snprintf(line, sizeof line, "%s %d", GetString(110, text, sizeof text, "You have lost to TEAM"),
                  int(g_winnerTeam) + 1);
  } else {
    std::snprintf(line, sizeof line, "%s %s", GetString(109, text, sizeof text, "You have lost to"), winner->name);
  }
  return line;
}

// The winning team is stored before the game is ended, since GameSessionEnd reads it to find the
// winner's name and to choose each view's text. One local human on that team is enough to make the
// end code a win for the whole machine.
void GameSession::GameSessionTeamWins(TeamList* team) {
  if (!team) return;
  g_winnerTeam = team->team;
  for (LocalPlayer* p : g_localPlayers)
    if (p && p->participant && p->participant->team == team->team && p->IsHuman()) {
      g_localTeamWon = 1;
      MusicCueFlagReturn();
      break;
    }
  GameSessionEnd(g_localTeamWon ? kAppStateGameWon : kAppStateGameLost);
}

// The first end code stands: a later call only refills the roster. The code is kept in endState,
// which GameSessionEndScreen hands to the application state once the closing sequence is over.
void GameSession::GameSessionEnd(int code) {
  if (endState != kSessionRunning) {
    RosterFill();
    return;
  }
  endState = code;
  endTime = Clock();
  logoCountdown = 0;
  viewCountdown = 0;
  // Stays null while no team has won; otherwise it is the first participant of the winning team,
  // whose name may appear in the text.
  const Participant* winner = nullptr;
  if (g_winnerTeam != kNoTeam)
    for (Participant* p = GameFirstParticipant(); p && !winner; p = GameNextParticipant(p))
      if (p->team == g_winnerTeam) winner = p;
  ExecuteCommandLine("cpcam off");
  const std::string result = GameEndResultText(*this, code, winner);
  char won[128];
  GetString(112, won, sizeof won, "You have won");
  for (Participant* p = GameFirstParticipant(); p; p = GameNextParticipant(p)) {
    if (!p->player || !p->player->IsHuman()) continue;
    // Each view compares its own side's team, so two players on a split screen can read different
    // results.
    if (auto* local = dynamic_cast<LocalPlayer*>(p->player))
      LocalPlayerShowResult(local, p->team != g_winnerTeam ? result.c_str() : won);
    logoCountdown = g_worldSettings.prefs.game_end_logo_delay;
  }
  // Without a human participant, or with a logo delay of 0, the fade starts at once and the view
  // phase is skipped.
  if (logoCountdown == 0)
    StartEndFade(code);
  else
    viewCountdown = g_worldSettings.prefs.game_end_view_delay;
  RosterFill();
}

// Runs once per frame in phases: the view countdown, the logo, the fade, then the change of
// application state.
void GameSession::GameSessionEndScreen() {
  const std::int32_t ms = std::int32_t(g_worldSettings.frameMs);
  if (viewCountdown > 0) {
    viewCountdown -= ms;
    // The countdown passes 0 only once, so the chat and the logo panel are opened a single time.
    if (viewCountdown <= 0) {
      if (!g_pUiData || g_pUiData->connectionKind != kConnectionSinglePlayer) {
        ChatReset();
        ExecuteCommandLine("chat on");
        char text[128];
        ChatPrintf("%s", GetString(113, text, sizeof text, "Press ENTER on a blank line\nto exit to medals & stats"));
      }
      PanelShow(&g_panel, kPanelLogo, 0, 1500);
    }
    return;
  }
  if (!NetSessionConnected()) {
    if (logoCountdown > 0) {
      logoCountdown -= ms;
      if (logoCountdown <= 0) {
        // The test below needs exactly 0: 10 ms left and a 16 ms frame give -6, which would keep
        // the game from ever leaving.
        logoCountdown = 0;
        StartEndFade(endState);
      }
    }
    if (logoCountdown == 0 && EndMayLeave()) g_appState = endState;
    return;
  }
  // A network game waits until the players have closed the chat.
  g_screenHost.redrawRequested = 1;
  // Here logoCountdown is not counted down; a value above 0 only marks that the fade has not been
  // started.
  if (!ChatIsShown() && logoCountdown > 0) {
    logoCountdown = 0;
    StartEndFade(endState);
  } else if (EndMayLeave()) {
    g_appState = endState;
  }
}

// A side not played here, or a free record, counts as open and holds the draw back until joining
// is closed. One local side that still has a jeep rules the draw out.
void GameSession::GameSessionCheckDraw() {
  drawCheckRequested = 0;
  if (g_appState != kAppStateGameRuns) return;
  bool openSide = !freeParticipants.empty();
  bool outOfJeeps = false;
  for (ListNode* n = joinedParticipants.first(); n->next; n = n->next) {
    const Participant* p = n->Owner<Participant>();
    if (!p->player || !p->player->IsPlayedHere())
      openSide = true;
    else if (!(p->flags & kParticipantNoJeep))
      return;  // a side played here can still drive
    else
      outOfJeeps = true;
  }
  if (outOfJeeps && (!openSide || (info.mode & kGameJoinClosed))) {
    GameSessionEnd(kEndDraw);
    g_gameDrawn = 1;
  }
}

// ---------------------------------------------------------------------------
// The screen module's questions

const char* HostParticipantName(int colour) {
  if (!g_currentGame || colour < 0 || colour >= kMaxParticipants) return nullptr;
  const Participant& p = g_currentGame->participants[colour];
  return ParticipantIsFree(p) ? nullptr : p.name;
}

TeamList* HostTeamByIndex(int index) { return GameTeamByIndex(index); }

TeamList* HostFirstTeam() { return g_currentGame ? g_currentGame->teams.FirstOwner<TeamList>() : nullptr; }

TeamList* HostNextTeam(TeamList* team) {
  if (!g_currentGame || !team) return nullptr;
  return ListHead::NextOwner<TeamList>(&team->link);
}

int HostGameQuery(int query) {
  const GameSession* game = g_currentGame;
  if (!game) return 0;
  switch (query) {
    case 0: return game->info.mode & kGameNoTeams;
    case 1: return game->JetOnly() ? 1 : 0;
    // GameSessionRemovePlayer leaves the record in this list, so a side whose player has gone
    // still counts.
    case 2: return int(game->joinedParticipants.Count());
    // GameSessionCloseJoin may have lowered this: with three manned teams it is at most 2.
    case 3: return game->info.flagsToWin;
    default: return 0;
  }
}
