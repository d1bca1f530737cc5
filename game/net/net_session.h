// What the game session uses of network play: the network variant of the session,
// the host, the colour groups and their data, the team records, the player roster
// and the chat reset. Without a session layer nothing goes out: every send and group
// write is kept in g_netSendLog (the recording that tests read) instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/result.h"

class GameSession;
class NetGameSession;
struct TeamList;
struct Participant;

// The current network game, null in a game without network.
extern NetGameSession* g_netGame;
// The network variant of the session, for the launch of a game while connected
// (null when out of memory), and a client's start of it from the published game.
GameSession* NetGameSessionNew();
Result NetGameSessionClientStart(GameSession* game);
// True while this machine is connected to a network session / hosts it.
bool NetSessionConnected();
bool NetSessionHost();

// Message types the session sends.
inline constexpr std::uint8_t kNetMsgNoJeep = 28;
inline constexpr std::uint8_t kNetMsgNoVehicles = 29;
// The record of a colour's vehicle counts in the tick message.
inline constexpr std::uint8_t kVehicleCountsRecord = 0x19;

// The host's member id.
std::uint32_t FindServerPlayer();
// The target of a message to every machine of the game (its "Game" group).
std::uint32_t NetGameGroup();
// Messages are built in g_SendBuffer and sent with NetSend (buffer, target, flags) of
// game/net/transport/net_transport.h; records of the outgoing tick message are written
// into g_GameBuffer at its cursor.
// The data of a group (a colour's 9 identity bytes, the game's 32-byte description).
Result NetSetGroupData(std::uint32_t group, const std::uint8_t* data, std::size_t size);
Result NetAddPlayerToGroup(std::uint32_t group, std::uint32_t member);
Result NetDeletePlayerFromGroup(std::uint32_t group, std::uint32_t member);
std::uint32_t NetFirstPlayerInGroup(std::uint32_t group);
// Copies a member's data (kind 1: its player data) out; answers the bytes copied.
std::size_t NetGetData(std::uint32_t member, std::uint8_t* out, std::size_t size, int kind);
// Binds a member's machine to a colour; answers 0 when no member holds it.
std::uint32_t PlayerSlotBindMachine(std::uint32_t member, int colour);

// One record of what was sent: "send", "group", "world" or "event", the target
// (member, group, machine or event kind) and the bytes.
struct NetSendRecord {
  std::string kind;
  std::uint32_t target = 0;
  std::vector<std::uint8_t> bytes;
};
extern std::vector<NetSendRecord> g_netSendLog;
// Appends to the recording (at most kNetSendLogLimit records are kept).
inline constexpr std::size_t kNetSendLogLimit = 4096;
void NetSendLogAppend(const char* kind, std::uint32_t target, std::vector<std::uint8_t> bytes);

// The team records of a game.
// A new record of team `number` appended to the session's team list, or null.
TeamList* TeamListInit(GameSession* session, int number);
// Adds the participant to the team's members (once).
void TeamListAddMember(TeamList* team, Participant* participant);
// Unlinks every member and frees the record.
void TeamListFree(TeamList* team);

// Announces an event of the game in the chat message view of every machine (the
// callers decide which machine announces): kind 5 a kill {victim, killer}, kind 6 a
// side's loss of its own vehicle {victim}; game/net/roster/event_text.h has the texts.
// Without a connection the kind and colours are also recorded as an "event".
inline constexpr int kEventKill = 5;
inline constexpr int kEventOwnLoss = 6;
void EventAnnounce(GameSession* game, int kind, int flags, const std::uint8_t* colours, std::size_t count);
void EventAnnounce(NetGameSession* game, int kind, int flags, const std::uint8_t* colours, std::size_t count);

// The player roster of the game's statistics (game/net/player_roster.h has the
// records). Clearing it clears the score table too; the assets and start bits are
// counted at the start of `game`; the fill (once per game, until the next clear)
// takes the end of the current game.
void RosterClear();
void RosterFill();
void RosterCountAssets(GameSession* game);

// Records a building's new state and hit points for the next complex sync record of
// the network game (damage number 0..4, or -1 for hit points only); only called while
// a network game exists. Without a connection the call is recorded in
// g_netBuildingChanges instead.
struct Complex;
void NetQueueBuildingChange(Complex* complex, int building, int damageNumber);
struct NetBuildingChange {
  Complex* complex;
  int building;
  int damageNumber;
};
extern std::vector<NetBuildingChange> g_netBuildingChanges;
void NetBuildingChangeLog(Complex* complex, int building, int damageNumber);

// Forgets the chat's per-game state.
void ChatReset();
