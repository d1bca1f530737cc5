// A team's capture of another team's flag (or the return of its own): the capturer's
// roster counter, the team's captured set, the announcements at the host of a network
// game, the capture message to the other machines and the win once the team holds
// enough flags.
#pragma once

#include <cstdint>

struct TeamList;
class NetGameSession;

// Events of the captures: a flag captured {capturer colour, flag team}, a flag
// returned to its own team {flag team}, a team one flag from the win {team}.
inline constexpr int kEventFlagCaptured = 8;
inline constexpr int kEventFlagReturned = 9;
inline constexpr int kEventTeamNearWin = 10;

// `team` captures the flag of `flagTeam` by the participant of `capturerColour`. A
// flag of the team's own or of no team (16 and up) is only announced as returned; a
// flag the team holds already changes nothing. `send` queues the capture message
// for the other machines (NetMsgTeamAdd, 10 sends 250 ms apart).
void TeamAddPlayer(TeamList* team, int flagTeam, int capturerColour, int send);

// A received NetMsgTeamAdd {team number, captured flag, capturing colour}: false when
// the game has no such team or a colour is out of range.
bool TeamAddReceive(int teamNumber, int flagTeam, int capturerColour);

// The colour whose team an event's "t" token should name for team `team`: its
// team list's first member (the team itself in a game without teams); 16 when the
// team is 16 or more.
std::uint8_t TeamEventColour(int team);
