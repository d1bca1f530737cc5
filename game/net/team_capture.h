// A team's capture of another team's flag (or the return of its own): the capturer's
// roster counter, the team's captured set and the win once the team holds enough
// flags. Until network play is built this is minimal: it does the local part (and
// announces the events at the host of a network game), but sends no capture message.
#pragma once

struct TeamList;

// Events of the captures: a flag captured {capturer colour, flag team}, a flag
// returned to its own team {capturer colour, flag team}, a team one flag from the win
// {team}.
inline constexpr int kEventFlagCaptured = 8;
inline constexpr int kEventFlagReturned = 9;
inline constexpr int kEventTeamNearWin = 10;

// `team` captures the flag of `flagTeam` by the participant of `capturerColour`. A
// flag of the team's own or of no team (16 and up) is only announced as returned; a
// flag the team holds already changes nothing. `announce` asks for the capture
// message to the other machines.
void TeamCaptureFlag(TeamList* team, int flagTeam, int capturerColour, int announce);
