/*
 * Runs the network variant of a game session: the host builds it out of session groups, a client
 * rebuilds it from them, and both then exchange timed tick messages. GameSessionFrame drives it:
 * NetGameSessionReceive acts on urgent messages at once and queues ticks and world records,
 * NetPaceFrame decides how far game time may go, and for each tick due the queue is applied before
 * GameSessionTick runs and sends this machine's own records. The group members say who plays a
 * colour; system messages carry their changes into the participants. g_netGame is set only at the
 * end of a successful start or join, and binding colours depends on it.
 */
#include "game/net/game/net_game_session.h"

#include <cstdio>
#include <cstring>

#include "common/registry.h"
#include "common/terrain.h"
#include "game/core/console/console_output.h"
#include "game/core/data/db_schema.h"
#include "game/core/screen/panels.h"
#include "game/net/chat/chat.h"
#include "game/net/colour_machines.h"
#include "game/net/game/catch_up.h"
#include "game/net/game/net_trace.h"
#include "game/net/game/tick_queue.h"
#include "game/net/game/tick_records.h"
#include "game/net/transport/net_buffer.h"
#include "game/net/object_records.h"
#include "game/net/connection/net_connection.h"
#include "game/net/net_session.h"
#include "game/net/transport/net_transport.h"
#include "game/net/player_roster.h"
#include "game/net/team_capture.h"
#include "game/players/participant.h"
#include "game/players/players.h"
#include "game/players/session/session.h"
#include "game/world/carriers/carrier.h"
#include "game/world/effects/core/pyro_list.h"
#include "game/world/map/complex.h"
#include "interface/map_data.h"
#include "interface/player.h"
#include "interface/vehicle.h"
#include "platform/system/clock.h"

NetGamePrefs g_netGamePrefs;
// Null while a session is being started or joined and again during its teardown;
// PlayerSlotBindMachine then cannot pass an unplayed colour to the host's player.
NetGameSession* g_netGame = nullptr;
// Points into the host's MachineData on a client and is null on the host; MachineDataDestroy
// clears it together with that record.
NetMessageBuffer* g_hostMachineBuffer = nullptr;

namespace {

constexpr std::uint32_t kFail = 0x80004005;
// Application states of the network game's start and end (the menus tell the player).
constexpr int kStateMapDiffers = 16;
constexpr int kStateDisconnected = 17;
constexpr int kStateClientTooOld = 18;
constexpr int kStateHostTooOld = 19;
constexpr int kStateGameRuns = 24;
constexpr std::uint32_t kOutOfMemory = 0x8007000E;
constexpr int kMaxSessionGroups = 32;
constexpr int kMaxDestroyedGroups = 50;
constexpr std::uint32_t kMemberGone = 0xFFFFFFFFu;
// The refusals counted before this game began: the game's own are told at its end.
std::uint32_t s_refusedBefore = 0;

WorldSettings& Ws() { return g_worldSettings; }
std::uint32_t Now() { return Ws().gameTimeMs; }
NetConnection& Conn() { return g_netConnection; }
std::uint32_t OwnPlayer() { return Conn().localPlayer; }

// The connection's identity comes first, then the machine id, else 16 zero bytes. The host
// compares these bytes to recognise a machine that comes back.
void LocalIdentity(std::uint8_t out[16]) {
  std::memset(out, 0, 16);
  if (Conn().identity != plat::NetGuid{}) {
    std::memcpy(out, Conn().identity.data(), 16);
  } else if (const Guid* id = GetMachineId()) {
    std::memcpy(out, id, 16);
  }
}

// Makes this machine's player data its identity.
void EnsureIdentityData() {
  const std::uint32_t me = OwnPlayer();
  if (!me) return;
  std::uint8_t want[16], have[16] = {};
  LocalIdentity(want);
  // Written only when the stored data differs, so repeated calls cause no needless update.
  if (Conn().NetGetData(me, have, sizeof have, 1) != sizeof have || std::memcmp(want, have, 16) != 0)
    Conn().NetSetPlayerData(me, want, sizeof want);
}

// The local value is compared with the participants' addresses and never followed as a pointer, so
// a stale value gives null.
Participant* GroupParticipant(std::uint32_t group) {
  if (!group) return nullptr;
  const std::uint64_t v = Conn().NetGetGroupLocalValue(group);
  if (!v || !g_netGame) return nullptr;
  // Only a record of this game is accepted as a group's local value.
  for (Participant& p : g_netGame->participants)
    if (reinterpret_cast<std::uint64_t>(&p) == v) return &p;
  return nullptr;
}

void SendTo(NetMessageBuffer* b, std::uint32_t target, std::uint32_t flags) {
  if (NetBufferReadyToSend(b)) NetSend(b, target, flags);
}

void Announce(int kind, int colour) {
  const std::uint8_t c = std::uint8_t(colour);
  EventAnnounce(g_netGame, kind, 0, &c, 1);
}

void JoinReply(std::uint32_t to, std::uint8_t slot, std::uint8_t code) {
  NetBufferBegin(&g_SendBuffer, kNetMsgJoinReply);
  NetWriteU8(&g_SendBuffer, slot);
  NetWriteU8(&g_SendBuffer, code);
  SendTo(&g_SendBuffer, to, 0);
}

// The colour goes into the upper 4 bits and the local slot into the lower 4: colour 5 in slot 1 is
// 0x51. The vehicle counts follow, so that a returning player gets its old ones back.
void SlotBound(std::uint32_t to, const Participant* p) {
  NetBufferBegin(&g_SendBuffer, kNetMsgSlotBound);
  NetWriteU8(&g_SendBuffer, std::uint8_t((p->colour << 4) | (p->memberByte & 0x0F)));
  std::uint8_t counts[kVehicleCountBytes];
  ParticipantWriteCounts(p, counts);
  NetWriteBytes(&g_SendBuffer, counts, sizeof counts);
  SendTo(&g_SendBuffer, to, 0);
}

// The rate-limited line of a refused message.
void Refused(const char* why, unsigned type, std::uint32_t sender) { NetBadRecord(why, type, sender); }

// A building past the 32nd of its complex cannot be named in a complex sync entry (5
// bits): its changes do not reach the other machines.
void WarnUnnamedBuildings() {
  const MapData* map = TerrainBoundMap();
  if (!map || !map->complexes) return;
  for (int i = 0; i < map->complexCount; ++i)
    if (ComplexBuildingCount(&map->complexes[i]) > 32)
      ConsolePrintf("Warning: complex %d has %d buildings; changes past the 32nd are not sent to other machines.", i,
                    ComplexBuildingCount(&map->complexes[i]));
}

// NetGameSessionDispatch drops these types unless serverPlayer sent them. A new message that only
// the host may send has to be added here.
bool IsHostOnlyType(std::uint8_t t) {
  return t == kNetMsgJoinReply || t == kNetMsgHostTick || t == kNetMsgHostTickPaced || (t >= 18 && t <= 21) ||
         t == kNetMsgJoinClosed || t == kNetMsgSlotBound;
}

void HostExited() {
  // The chat views hear of it from the new host's event line.
  ConsolePrintf("The host has exited the game.");
}

// The player of the machine that the session layer now takes for the host, other
// than `gone`; 0 when there is none.
std::uint32_t SessionHostPlayer(std::uint32_t gone) {
  if (!Conn().directPlay) return 0;
  for (plat::NetId id : Conn().directPlay->Players())
    if (id != gone && Conn().directPlay->IsOnHost(id)) return id;
  return 0;
}

// A table entry of 0 (played here) cannot equal a sender, as 0 is ruled out first; a sender then
// passes just during the grace time after it lost the colour.
bool SenderPlays(std::uint32_t sender, int colour) {
  return colour >= 0 && colour < kMaxParticipants && sender != 0 &&
         ColourMachineMayReport(g_colourMachineTable[colour], sender);
}

}  // namespace

// ---------------------------------------------------------------------------
// Server player and clock

std::uint32_t FindServerPlayer(std::uint32_t* serverGroupOut) {
  if (serverGroupOut) *serverGroupOut = 0;
  if (!Conn().directPlay) return 0;
  // When "SV" exists its first player is the answer even if the group is empty, which gives 0; the
  // search below is for sessions without that group.
  const std::uint32_t group = Conn().NetFindGroup("SV");
  if (group) {
    if (serverGroupOut) *serverGroupOut = group;
    return Conn().NetFirstPlayerInGroup(group);
  }
  // Before a game publishes "SV": the player of the host's machine.
  for (plat::NetId id : Conn().directPlay->Players())
    if (Conn().directPlay->IsOnHost(id)) return id;
  return 0;
}

// The host's game time now, as well as it can be told: its last reported time, plus the time since
// that reply, plus the way the reply took. A reported 60000, received 200 ms ago with a mean half
// round trip of 40, gives 60240.
std::uint32_t NetJoinClock(std::uint32_t hostGameTime, std::uint32_t lastReplyTime, std::uint32_t meanHalfRoundTrip,
                           std::uint32_t now) {
  return hostGameTime + (now - lastReplyTime) + meanHalfRoundTrip;
}

// Finds the game time up to which this frame may run, from the frame's length and the host's
// clock. It has no side effects; GameSessionFrame stores the new limit.
PaceResult NetPaceFrame(const PaceInput& in) {
  PaceResult r;
  std::uint32_t elapsed = in.frameMs;
  // A long frame is cut to maxUpdate; a negative maxUpdate means no cut.
  if (in.maxUpdate >= 0 && elapsed > std::uint32_t(in.maxUpdate)) elapsed = std::uint32_t(in.maxUpdate);
  const std::uint32_t target = in.gameTime + elapsed;
  // The limit was already pushed past this frame's reach by a host tick, so it stands and the game
  // runs faster to meet it: at 1000 with a 40 ms frame and a limit of 1200 the frame covers 200
  // ms.
  if (std::int32_t(target - in.paceLimit) < 0) {
    r.paceLimit = in.paceLimit;
    r.artificialAdvance = true;
    return r;
  }
  r.paceLimit = target;
  if (in.client) {
    const std::uint32_t hostNow = in.now + (in.hostTime - in.hostTimeStamp);
    // A client too far ahead of the host waits, but its game time never runs backwards. At 10000
    // with a 40 ms frame, the host at 9900 and maxAhead 100, the limit 10040 is 140 ahead; the
    // host's time lies behind 10000, so the limit becomes 10000 and setBackMs is -40.
    if (std::int32_t(r.paceLimit - hostNow) > std::int32_t(in.maxAhead)) {
      const std::uint32_t old = r.paceLimit;
      r.paceLimit = std::int32_t(hostNow - in.gameTime) > 0 ? hostNow : in.gameTime;
      r.setBack = true;
      r.setBackMs = std::int32_t(r.paceLimit - old);
    }
  }
  return r;
}

// ---------------------------------------------------------------------------
// Construction and destruction

NetGameSession::NetGameSession() {
  ownMemberId = OwnPlayer();
  isHost = Conn().isHost != 0;
  EnsureIdentityData();
  for (std::uint32_t& e : g_colourMachineTable) e = 0;
  g_hostMachineBuffer = nullptr;
  NetTraceReset();
  s_refusedBefore = g_netRefusedRecords;
}

// The order matters: the roster and the final description go out while the groups and the
// connection are still there, then g_netGame is cleared, and the machine records go last. They are
// destroyed here because their lists link participants, which the base class still holds at this
// point.
NetGameSession::~NetGameSession() {
  if (const std::uint32_t refused = g_netRefusedRecords - s_refusedBefore)
    ConsolePrintf("Net: refused %u bad messages and records from other machines in this game.", unsigned(refused));
  RosterFill();
  if (gameGroup) RosterSend(0);
  ResendQueueClear(this);
  // Only a finished game is taken apart. When a host leaves a running one the groups stay, and the
  // next host carries on with them (see the kNetSysHost message).
  if (isHost && Conn().isHost && (g_winnerTeam != kNoTeam || g_gameDrawn) && Conn().directPlay) {
    plat::NetId groups[kMaxDestroyedGroups];
    const std::uint32_t n = Conn().NetListGroups(groups, kMaxDestroyedGroups);
    for (std::uint32_t i = 0; i < n && i < std::uint32_t(kMaxDestroyedGroups); ++i) Conn().NetDestroyGroup(groups[i]);
    sessionDescription.mode |= kGameJoinClosed;
    // In the description of an ended game this field holds the winning team instead of the number
    // of teams.
    sessionDescription.teamCount = g_winnerTeam;
    sessionDescription.startTime = Now();
    sessionDescription.joinDeadline = 0;
    SessionDescriptionPublish(sessionDescription);
  }
  NetTraceFinish();
  // With g_netGame null, the colours unbound by MachineDataDestroyAll fall to this machine instead
  // of the host's, and the cleared tick queue is not searched.
  if (g_netGame == this) g_netGame = nullptr;
  TickQueueClear(this);
  BuildingChangesClear(this);
  MachineDataDestroyAll();
  for (std::uint32_t& e : g_colourMachineTable) e = 0;
  g_hostMachineBuffer = nullptr;
}

// The base method runs with g_netGame null, so whatever it calls behaves as outside a network
// game; the pointer is put back afterwards.
void NetGameSession::GameSessionRemoveAbsent() {
  NetGameSession* saved = g_netGame;
  g_netGame = nullptr;
  GameSession::GameSessionRemoveAbsent();
  g_netGame = saved;
}

// ---------------------------------------------------------------------------
// The host's start

Result NetGameSession::GameSessionStart(const char* mapName, int teamCount, char scheme, int gameKind, int flagsToWin,
                                        int maxPlayers, std::uint32_t modeFlags) {
  const plat::NetSessionDesc* desc = Conn().NetGetSessionDesc();
  if (!desc) return kFail;
  // A copy, because the name is needed further down, after many calls on the connection that owns
  // the original.
  const plat::NetSessionDesc descCopy = *desc;
  if (Result r = GameSession::GameSessionStart(mapName, teamCount, scheme, gameKind, flagsToWin, maxPlayers, modeFlags);
      r != kResultOk)
    return result;
  const std::uint32_t me = OwnPlayer();
  // Gives each free colour its group, named "*05*" for colour 5, with its identity as data. The
  // group's local value leads back to the participant (see GroupParticipant), and the host's
  // player becomes the member, since unplayed colours belong to the host.
  for (ListNode* n = freeParticipants.first(); n->next; n = n->next) {
    Participant* p = n->Owner<Participant>();
    char name[8];
    std::snprintf(name, sizeof name, "*%02d*", p->colour);
    std::uint8_t data[kParticipantIdentityBytes];
    ParticipantIdentity(*p, data);
    const plat::NetId group = Conn().NetCreateGroup(name, data, sizeof data);
    if (!group) {
      ConsolePrintf("ERROR: Cannot create player's group %d", p->colour);
      return Conn().lastResult ? Conn().lastResult : kFail;
    }
    p->group = group;
    Conn().NetSetGroupLocalValue(group, reinterpret_cast<std::uint64_t>(p));
    if (Result r = ParticipantSetMember(p, me); r != kResultOk) {
      ConsolePrintf("ERROR: Cannot add player to group.");
      return r;
    }
  }
  // The first player of this group is the server player for the other machines; it has no data.
  serverGroup = Conn().NetCreateGroup("SV", nullptr, 0);
  if (!serverGroup) {
    ConsolePrintf("ERROR: Cannot create Server Group.");
    return Conn().lastResult ? Conn().lastResult : kFail;
  }
  if (std::uint32_t r = Conn().NetAddPlayerToGroup(serverGroup, me); r != 0) {
    ConsolePrintf("ERROR: Cannot add to the game Group.");
    return r;
  }
  serverPlayer = me;
  std::uint8_t gameInfo[kGameInfoBytes];
  GameInfoWrite(info, gameInfo);
  // Made after the colour groups and "SV": NetGameSessionJoin starts by looking for "Game" and
  // fails when one of the others is missing.
  gameGroup = Conn().NetCreateGroup("Game", gameInfo, sizeof gameInfo);
  if (!gameGroup) {
    ConsolePrintf("ERROR: Cannot create Game Group.");
    return Conn().lastResult ? Conn().lastResult : kFail;
  }
  if (std::uint32_t r = Conn().NetAddPlayerToGroup(gameGroup, me); r != 0) {
    ConsolePrintf("ERROR: Cannot add to the game Group.");
    return r;
  }
  // Set once the groups are complete; the failing returns above leave g_netGame as it was.
  g_netGame = this;
  WarnUnnamedBuildings();
  // A session not yet in the description's form (named by the lobby or the command
  // line) keeps its name as the game's: the published description names the game.
  if (!SessionDescriptionParse(&sessionDescription, descCopy)) {
    sessionDescription = SessionDescription{};
    sessionDescription.instance = descCopy.instance;
    // Takes the name up to the first "|", or the whole name without one, cut to the 15 characters
    // that fit before the 0.
    std::snprintf(sessionDescription.gameName, sizeof sessionDescription.gameName, "%.*s",
                  int(descCopy.name.find('|') == std::string::npos ? descCopy.name.size() : descCopy.name.find('|')),
                  descCopy.name.c_str());
  }
  std::memcpy(sessionDescription.mapName, info.mapName, sizeof sessionDescription.mapName);
  sessionDescription.versionMajor = 1;
  sessionDescription.versionMinor = 2;
  std::size_t headerSize = 0;
  const std::uint8_t* header = LoadedMapHeader(&headerSize);
  // The byte at index 15 exists only in a header of at least 16 bytes; otherwise 0 is published.
  sessionDescription.mapByte = header && headerSize > 15 ? header[15] : 0;
  sessionDescription.mode = info.mode;
  sessionDescription.flagsToWin = info.flagsToWin;
  sessionDescription.teamCount = info.teamCount;
  sessionDescription.playerLimit = info.playerCount;
  sessionDescription.playersIn = info.participantsInPlay;
  sessionDescription.joinDeadline = std::uint32_t(joinDeadline);
  sessionDescription.startTime = Now();
  SessionDescriptionPublish(sessionDescription);
  nextDescriptionRefresh = Now() + kDescriptionRefreshMs;
  return kResultOk;
}

// ---------------------------------------------------------------------------
// A client's start

Result NetGameSession::NetGameSessionJoin() {
  const plat::NetId game = Conn().NetFindGroup("Game");
  // Larger than the 32 bytes expected, so data that is too long shows up as a wrong size instead
  // of being cut to fit.
  std::uint8_t data[64] = {};
  const std::uint32_t size = game ? Conn().NetGetData(game, data, sizeof data, 0) : 0;
  GameInfo received;
  if (size != kGameInfoBytes || !GameInfoRead(&received, data, size)) {
    ConsolePrintf("ERROR: The Game Info is the wrong size");
    return kFail;
  }
  gameGroup = game;
  // One byte longer than the field, so that a name filling it completely still ends in a 0.
  char mapName[sizeof received.mapName + 1] = {};
  std::memcpy(mapName, received.mapName, sizeof received.mapName);
  const int kind = received.mode & kGameKindMask;
  const int teams = (received.mode & kGameNoTeams) ? 0 : received.teamCount;
  if (Result r = GameSession::GameSessionStart(mapName, teams, char(received.scheme), kind, received.flagsToWin,
                                                received.playerCount, received.mode & 0xC0);
      r != kResultOk)
    return result;
  // These two bits may differ between the host's running game and the fresh local one, so they are
  // taken out before the comparison.
  received.mode &= std::uint8_t(~(kGameJoinClosed | 0x20));
  const GameInfo own = info;
  // Checked before the byte comparison, which would otherwise report a version difference as a
  // different map. Version 1.2 becomes 1 * 256 + 2 = 258, so a higher major number outweighs any
  // minor one.
  if (received.versionMajor != own.versionMajor || received.versionMinor != own.versionMinor) {
    const int host = received.versionMajor * 256 + received.versionMinor;
    const int here = own.versionMajor * 256 + own.versionMinor;
    if (host > here) {
      GameSetAppState(kStateClientTooOld);
      ConsolePrintf("ERROR: Host is a newer version.");
    } else {
      GameSetAppState(kStateHostTooOld);
      ConsolePrintf("ERROR: Host is an older version.");
    }
    return kFail;
  }
  std::uint8_t ownBytes[kGameInfoBytes], receivedBytes[kGameInfoBytes];
  GameInfoWrite(own, ownBytes);
  GameInfoWrite(received, receivedBytes);
  // The host refreshes the participants in play while the game runs.
  if (std::memcmp(ownBytes, receivedBytes, kGameInfoBytes - 1) != 0) {
    GameSetAppState(kStateMapDiffers);
    ConsolePrintf("ERROR: Map \"%s\" is", mapName);
    ConsolePrintf("       different from the hosts.");
    return kFail;
  }
  plat::NetId groups[kMaxSessionGroups];
  const std::uint32_t count = Conn().NetListGroups(groups, kMaxSessionGroups);
  for (std::uint32_t i = 0; i < count && i < std::uint32_t(kMaxSessionGroups); ++i) {
    std::uint8_t g[16] = {};
    ColourGroupData cg;
    const std::uint32_t n = Conn().NetGetData(groups[i], g, sizeof g, 0);
    // The size tells the colour groups apart: "SV" has no data and "Game" has 32 bytes, so both
    // are passed over here.
    if (n != kColourGroupDataBytes || !ColourGroupDataRead(&cg, g, n) || cg.colour >= kMaxParticipants) continue;
    Participant* p = &participants[cg.colour];
    // Two groups for one colour would leave one of them without a participant, so the join fails.
    if (p->group != 0) {
      ConsolePrintf("ERROR: Corrupt Network Data.");
      return kFail;
    }
    p->group = groups[i];
    Conn().NetSetGroupLocalValue(groups[i], reinterpret_cast<std::uint64_t>(p));
    // 255 means that nobody plays the colour. Otherwise the player is entered with the team and
    // name from the group, so the client sees the same line-up as the host.
    if (cg.member < 255) {
      char name[5] = {};
      std::memcpy(name, cg.name, 4);
      GameSessionAddPlayer(p, p->player, cg.member, cg.team, cg.colourEntry, name);
    } else {
      ParticipantUpdateMember(p, 0);
    }
  }
  // A free colour without a group could not be played later, as its member is known through the
  // group alone.
  for (ListNode* n = freeParticipants.first(); n->next; n = n->next) {
    const Participant* p = n->Owner<Participant>();
    if (p->group == 0) {
      ConsolePrintf("ERROR: Missing group for player %d", p->colour);
      return kFail;
    }
  }
  serverPlayer = FindServerPlayer(&serverGroup);
  if (!serverPlayer || !serverGroup) {
    ConsolePrintf("ERROR: Cannot find the server ID");
    return kFail;
  }
  // No record is made for this machine's own player, so the join also fails here if the server
  // player turned out to be this machine.
  MachineData* host = MachineDataFor(serverPlayer);
  if (!host) {
    ConsolePrintf("ERROR: Cannot find machine data for the server.");
    return kOutOfMemory;
  }
  g_hostMachineBuffer = &host->buffer;
  // The entry for "no colour" names the host's machine, so that it passes as the one that reports
  // for things without a colour.
  g_colourMachineTable[kNoColour] = serverPlayer;
  if (std::uint32_t r = Conn().NetAddPlayerToGroup(gameGroup, OwnPlayer()); r != 0) {
    ConsolePrintf("ERROR: Cannot add to the game Group.");
    return r;
  }
  // Must come before the loop below: PlayerSlotBindMachine finds the host's player through
  // g_netGame.
  g_netGame = this;
  // The colours that nobody plays were bound while the host's player was not yet
  // known, so to this machine: they are the host's (a machine coming back finds its
  // old colour's group empty, and would report the host's objects of that colour).
  for (int c = 0; c < kMaxParticipants; ++c)
    if (participants[c].memberId == 0) PlayerSlotBindMachine(0, c);
  WarnUnnamedBuildings();
  const std::uint32_t now = plat::TimeMs();
  const std::uint32_t start =
      NetJoinClock(g_netClock.hostGameTime, g_netClock.lastReplyTime, g_netClock.meanHalfRoundTrip, now);
  // The clock, the pace limit and the host's time start equal, so the first frame sees neither a
  // lag nor a lead. The next tick falls one tick length after the start, not on a multiple of it:
  // with ticks of 100 ms a start at 60240 gives tick 602 and the next one at 60340.
  Ws().gameTimeMs = start;
  paceLimit = start;
  hostTime = start;
  hostTimeStamp = now;
  tickNumber = start / Ws().tickMs;
  Ws().tick = tickNumber;
  Ws().nextTickMs = start + Ws().tickMs;
  lastFrameEnd = now;
  ConsolePrintf("Game Started.");
  ConsolePrintf("   Latency to server at %d", int(g_netClock.meanHalfRoundTrip));
  // Not 0, so NetGamePanels shows the sync panel from the first frame on; binding a local player
  // sets it back to 0.
  catchUpTotal = 100;
  state = kSessionStarted;
  return kResultOk;
}

// ---------------------------------------------------------------------------
// Receiving

bool NetGameSession::NetGameSessionReceive() {
  NetMessageBuffer& in = g_GameBuffer;
  for (int i = 0; i < 1024 && Conn().directPlay && Conn().isConnected; ++i) {
    plat::NetId from = 0, to = 0;
    std::uint32_t size = NetBufferCapacity(&in);
    if (size == 0) break;
    const std::uint32_t r = Conn().NetReceive(&from, &to, in.begin, &size, 1);
    if (r == plat::kNetNoMessages) break;
    // A message that could not be received is skipped, but still counts towards the 1024.
    if (r != plat::kNetOk) continue;
    NetBufferReceived(&in, size, from, to);
    if (from == 0) {
      NetGameSessionSystemMessage(&in);
      // A system message may have ended this game; nothing of it may be touched after that.
      if (g_netGame != this) break;
      continue;
    }
    if (from == OwnPlayer()) {
      ConsolePrintf("Message from Self!");
      continue;
    }
    ConsoleDebugPrintf(1, "Recv: 0x%02x,%3d. 0x%08x", size ? in.begin[0] : 0, int(size), unsigned(from));
    NetGameSessionDispatch(&in);
  }
  NetHideStatus();
  return Conn().isConnected != 0;
}

// Reads the type byte and sorts the message: transport messages go on, host-only ones are checked
// against the sender, and ticks and world records are queued for their game time while the rest
// act at once. Fields are read first and NetBufferFailed is asked afterwards, so no value may be
// used before that test.
void NetGameSession::NetGameSessionDispatch(NetMessageBuffer* m) {
  m->cursor = m->begin;
  m->bitByte = nullptr;
  const std::uint32_t sender = m->sender;
  const std::uint8_t type = NetReadU8(m);
  if (NetBufferFailed(m)) return;
  if (type >= 1 && type <= 10) {
    NetHandleTransportMessage(m);
    return;
  }
  if (IsHostOnlyType(type) && sender != serverPlayer) {
    Refused("host-only message from another machine", type, sender);
    return;
  }
  switch (type) {
    case kNetMsgJoinRequest:
      if (Conn().isHost) NetGameSessionHandleJoin(m);
      return;
    case kNetMsgLeave: {
      if (!Conn().isHost) return;
      const std::uint8_t slot = NetReadU8(m);
      const std::uint8_t* counts = NetBufferReadAt(m, kVehicleCountBytes);
      if (NetBufferFailed(m) || slot >= kLocalPlayerSlots) return Refused("bad leave message", type, sender);
      Participant* p = GameFindParticipantByMember(sender, slot);
      if (!p || p->memberId != sender) return;
      // The counts are merged while the participant still belongs to the sender; then the colour
      // is given up and its vehicle destroyed.
      ParticipantMergeCounts(p, counts, kVehicleCountBytes);
      ParticipantUpdateMember(p, kMemberGone);
      if (p->currentVehicle) p->currentVehicle->TakeDamage(1000, 0, nullptr);
      return;
    }
    case kNetMsgJoinReply: {
      const std::uint8_t slot = NetReadU8(m);
      const std::uint8_t code = NetReadU8(m);
      if (NetBufferFailed(m) || slot >= kLocalPlayerSlots) return Refused("bad join reply", type, sender);
      if (LocalPlayer* p = LocalPlayerSlot(slot)) p->JoinFailed(code);
      return;
    }
    case kNetMsgClientTick:
    case kNetMsgHostTick:
    case kNetMsgHostTickPaced: {
      const std::uint32_t time = NetReadU32(m);
      if (NetBufferFailed(m)) return Refused("tick message without its time", type, sender);
      if (type != kNetMsgClientTick) {
        if (Conn().isHost) return;
        if (type == kNetMsgHostTickPaced) {
          // The message was on its way for about half a round trip: a time of 90000 with a mean of
          // 35 puts the host at 90035. The estimate is taken only when it is later than the stored
          // one, and it pulls paceLimit along so that a client that lags catches up.
          const std::uint32_t estimate = g_netClock.meanHalfRoundTrip + time;
          if (std::int32_t(estimate - hostTime) > 0) {
            hostTime = estimate;
            hostTimeStamp = plat::TimeMs();
            if (std::int32_t(hostTime - paceLimit) > 0) paceLimit = hostTime;
          }
        }
        // A paused host sends no ticks, so a tick from it means that the game goes on.
        g_pauseRequested = 0;
      }
      if (!NetTraceAcceptTick(sender, time)) return Refused("tick message not newer than its last", type, sender);
      // Queued instead of applied: GameSessionFrame applies it when this machine's game time gets
      // there.
      TickQueueInsert(this, m, std::int32_t(time));
      return;
    }
    case kNetMsgPause:
      g_pauseRequested = 1;
      return;
    case kNetMsgEndWinner: {
      const std::uint8_t team = NetReadU8(m);
      if (NetBufferFailed(m) || Conn().isHost) return;
      WinnerReceived(team);
      return;
    }
    case kNetMsgEndDraw:
      if (Conn().isHost) return;
      GameSessionEnd(11);
      g_gameDrawn = 1;
      return;
    case kNetMsgEndNoWinner:
      if (!Conn().isHost) GameSessionEnd(7);
      return;
    case kNetMsgScoreKill: {
      const std::uint8_t b = NetReadU8(m);
      if (NetBufferFailed(m)) return Refused("bad score message", type, sender);
      const int killer = b >> 4, victim = b & 15;
      // Either side of the kill may report it, but a machine playing neither colour may not.
      if (!SenderPlays(sender, killer) && !SenderPlays(sender, victim))
        return Refused("score of colours the sender does not play", type, sender);
      scoreSyncRow = std::uint8_t(killer);
      scoreSyncColumn = std::uint8_t(victim);
      // The base method is named outright: the override would send the score to the group again,
      // and the machines would pass it back and forth.
      GameSession::GameSessionScoreKill(killer, victim);
      return;
    }
    case kNetMsgTeamAdd: {
      const std::uint8_t team = NetReadU8(m);
      const std::uint8_t captured = NetReadU8(m);
      const std::uint8_t capturing = NetReadU8(m);
      if (NetBufferFailed(m) || !TeamAddReceive(team, captured, capturing))
        return Refused("bad team message", type, sender);
      return;
    }
    case kNetMsgJoinClosed: {
      const std::uint32_t time = NetReadU32(m);
      if (NetBufferFailed(m)) return Refused("bad join-closed message", type, sender);
      // Closes first, which notes the local time; the host's time then replaces it, so that the
      // machines agree on the moment.
      GameSessionCloseJoin();
      if (joinClosedTime > 0) joinClosedTime = std::int32_t(time);
      return;
    }
    case kNetMsgRosterFlag: {
      const std::uint8_t colour = NetReadU8(m);
      const std::uint8_t bit = NetReadU8(m);
      if (NetBufferFailed(m) || !RosterReceiveFlag(colour, bit)) return Refused("bad roster flag", type, sender);
      return;
    }
    case kNetMsgSlotBound: {
      const std::uint8_t b = NetReadU8(m);
      const std::uint8_t* counts = NetBufferReadAt(m, kVehicleCountBytes);
      if (NetBufferFailed(m)) return Refused("bad slot message", type, sender);
      Participant* p = &participants[b >> 4];
      // Reads the group itself, so the binding below works even if the message about the new group
      // member has not been handled yet.
      if (p->group && Conn().NetFirstPlayerInGroup(p->group) == OwnPlayer()) p->memberId = OwnPlayer();
      const int slot = b & 15;
      // Needs the participant's identity, which comes with the group's data. If that has not
      // arrived (memberByte 255), the group data message below makes the same binding when it
      // comes.
      if (p->memberByte < 255 && slot < kLocalPlayerSlots && p->memberId == OwnPlayer())
        if (LocalPlayer* lp = LocalPlayerSlot(slot)) {
          p->player = lp;
          lp->SetParticipant(p);
          catchUpTotal = 0;
        }
      ParticipantUpdateMember(p, 0);
      ParticipantMergeCounts(p, counts, kVehicleCountBytes);
      return;
    }
    case kNetMsgNoJeep:
    case kNetMsgNoVehicles: {
      const std::uint8_t colour = NetReadU8(m);
      if (NetBufferFailed(m) || colour >= kMaxParticipants) return Refused("bad vehicle-count message", type, sender);
      if (!SenderPlays(sender, colour)) return Refused("counts of a colour the sender does not play", type, sender);
      Participant* p = &participants[colour];
      // Entry 4 is the jeep. Without any vehicle the jeep is gone too, so both flags are set;
      // GameSessionCheckDraw reads the jeep flag.
      if (type == kNetMsgNoJeep) {
        p->vehiclesLeft[4] = 0;
        p->flags |= kParticipantNoJeep;
      } else {
        for (std::uint8_t& c : p->vehiclesLeft) c = 0;
        p->flags |= kParticipantNoJeep | kParticipantNoVehicles;
      }
      return;
    }
    default:
      // World records carry a time and wait in the same queue as ticks, but do not pass the test
      // for being newer than the last tick.
      if (type >= kNetMsgWorldRecords) {
        const std::uint32_t time = NetReadU32(m);
        if (NetBufferFailed(m)) return Refused("world records without their time", type, sender);
        TickQueueInsert(this, m, std::int32_t(time));
      }
      return;  // 0, 17, 24, 30
  }
}

// ---------------------------------------------------------------------------
// System messages

void NetGameSession::NetGameSessionSystemMessage(NetMessageBuffer* m) {
  const std::uint8_t* b = m->begin;
  const std::uint32_t size = m->size;
  auto U32 = [&](std::uint32_t at) -> std::uint32_t {
    // A field past the end reads as 0, so short messages need no test of their own in the cases
    // below.
    if (at + 4 > size) return 0;
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
           std::uint32_t(b[at + 3]) << 24;
  };
  if (size < 4) return;
  const std::uint32_t kind = U32(0);
  const std::uint32_t me = OwnPlayer();
  switch (kind) {
    // This machine takes over as host. Joining is closed, the old server player is replaced in
    // "SV" while serverPlayer still names it, and colours whose group is empty come to this
    // machine, as they did to the first host.
    case plat::kNetSysHost: {
      isHost = true;
      GameSessionCloseJoin();
      ChatShowMessages();
      Announce(4, kNoColour);
      ChatPrintf("You are now the host computer.");
      ConsolePrintf("You are now the host computer.");
      serverGroup = Conn().NetFindGroup("SV");
      if (serverGroup) {
        if (serverPlayer && serverPlayer != me) Conn().NetDeletePlayerFromGroup(serverGroup, serverPlayer);
        Conn().NetAddPlayerToGroup(serverGroup, me);
      }
      serverPlayer = me;
      g_hostMachineBuffer = nullptr;
      g_colourMachineTable[kNoColour] = 0;
      for (Participant* p = GameFirstParticipant(); p; p = GameNextParticipant(p))
        if (p->group && Conn().NetFirstPlayerInGroup(p->group) == 0) ParticipantSetMember(p, me);
      return;
    }
    case plat::kNetSysSetSessionDesc: {
      const plat::NetSessionDesc* d = Conn().NetGetSessionDesc();
      SessionDescription parsed;
      // A name that does not parse changes nothing; the last good description stays.
      if (!d || !SessionDescriptionParse(&parsed, *d)) return;
      sessionDescription = parsed;
      if (parsed.mode & kGameJoinClosed) GameSessionCloseJoin();
      // The host keeps its own deadline, which is the one it publishes.
      if (!Conn().isHost) joinDeadline = std::int32_t(parsed.joinDeadline);
      return;
    }
    case plat::kNetSysSetPlayerOrGroupData: {
      if (Conn().isHost || U32(4) != plat::kNetTypeGroup) return;
      const std::uint32_t n = U32(12);
      Participant* p = GroupParticipant(U32(8));
      ColourGroupData cg;
      // The size is tested against 16 before 16 is subtracted, as the unsigned difference would
      // wrap. A message of 25 bytes holds exactly the 9 bytes of a colour group behind its header.
      if (!p || size < 16 || n > size - 16 || !ColourGroupDataRead(&cg, b + 16, n)) return;
      char name[5] = {};
      std::memcpy(name, cg.name, 4);
      GameSession::GameSessionAddPlayer(p, p->player, cg.member, cg.team, cg.colourEntry, name);
      ParticipantUpdateMember(p, 0);
      // Together with the slot-bound message this forms a pair: whichever arrives last finds both
      // the member and the slot known and ties the local player to the colour.
      if (p->memberId == me && cg.member <= 254 && cg.member < kLocalPlayerSlots)
        if (LocalPlayer* lp = LocalPlayerSlot(cg.member)) {
          p->player = lp;
          lp->SetParticipant(p);
          catchUpTotal = 0;
        }
      return;
    }
    case plat::kNetSysDestroyPlayerOrGroup:
      if (U32(4) == plat::kNetTypePlayer) {
        const std::uint32_t gone = U32(8);
        NetTracePlayerGone(gone);
        // The host's player goes before the new host joins "SV": the colours that the
        // old host played pass to the machine that the session now names as host,
        // never back to the machine that left.
        if (gone == serverPlayer && !Conn().isHost) {
          HostExited();
          TakeServerPlayer(SessionHostPlayer(gone));
        }
        MachineDataDestroy(gone);
      }
      return;
    case plat::kNetSysAddPlayerToGroup: {
      const std::uint32_t group = U32(4), player = U32(8);
      // serverGroup can still be 0 here, so the group is also looked up by its name.
      if (group == serverGroup || (serverGroup == 0 && group == Conn().NetFindGroup("SV"))) {
        // Another machine took over from a host that left.
        if (serverPlayer && serverPlayer != player && player != me) HostExited();
        TakeServerPlayer(player);
      } else if (group == gameGroup) {
        // A machine entering "Game" gets its record on the host, and MachineDataFor starts the
        // catch-up with it.
        if (Conn().isHost) MachineDataFor(player);
      } else if (Participant* p = GroupParticipant(group)) {
        // The new member is stored first, then the participant is updated from it.
        p->memberId = player;
        ParticipantUpdateMember(p, 0);
      }
      return;
    }
    case plat::kNetSysDeletePlayerFromGroup: {
      if (Participant* p = GroupParticipant(U32(4))) {
        if (Conn().isHost) Announce(3, p->colour);
        ParticipantUpdateMember(p, kMemberGone);
      }
      return;
    }
    case plat::kNetSysSessionLost:
      // Noticed by NetGameSessionReceive, whose false answer makes GameSessionFrame go to the
      // disconnected state.
      Conn().isConnected = 0;
      return;
    default:
      return;
  }
}

// Keeps serverPlayer, the host's buffer and the "no colour" entry in step. With 0 (no new host
// known yet) just serverPlayer changes; the buffer pointer is then cleared when MachineDataDestroy
// removes the old host's record.
void NetGameSession::TakeServerPlayer(std::uint32_t player) {
  serverPlayer = player;
  if (player == OwnPlayer()) {
    g_hostMachineBuffer = nullptr;
    g_colourMachineTable[kNoColour] = 0;
  } else if (MachineData* md = MachineDataFor(player)) {
    g_hostMachineBuffer = &md->buffer;
    g_colourMachineTable[kNoColour] = player;
  }
}

// ---------------------------------------------------------------------------
// Joining and leaving

int NetGameSession::GameSessionJoinPlayer(Player* player, int requestedTeam, int requestedColourEntry) {
  if (!player) return 0;
  int colour = requestedColourEntry;
  if (info.mode & kGameAutoTeams) colour = kNoColour;
  if ((info.mode & kGameOneLocalPlayer) && player->memberByte != 0) {
    player->JoinFailed(kJoinRefusedSlot);
    return player->state;
  }
  if (Conn().isHost) {
    // The host's own join has no message behind it; the sender is set so that the join counts as
    // coming from this machine.
    g_GameBuffer.sender = OwnPlayer();
    return GameSession::GameSessionJoinPlayer(player, requestedTeam, requestedColourEntry);
  }
  // Until the carriers have arrived no request goes out and the state stays as it is; the player
  // has to ask again.
  if (!CarriersSynced()) return player->state;
  EnsureIdentityData();
  NetBufferBegin(&g_SendBuffer, kNetMsgJoinRequest);
  NetWriteU8(&g_SendBuffer, player->memberByte);
  // A colour outside the range is sent as kNoColour, which leaves the choice to the host.
  NetWriteU8(&g_SendBuffer, std::uint8_t(colour < 0 || colour > kNoColour ? kNoColour : colour));
  NetWriteU8(&g_SendBuffer, std::uint8_t(requestedTeam));
  NetWriteBytes(&g_SendBuffer, player->name, 4);
  std::uint8_t id[16];
  LocalIdentity(id);
  NetWriteBytes(&g_SendBuffer, id, sizeof id);
  SendTo(&g_SendBuffer, serverPlayer, kNetSendFlagGuaranteed);
  return player->state;
}

// Decides a client's request. A known player gets its old participant back, a new one must come
// from a machine whose catch-up is done and needs a free place. Both ways end in
// ParticipantSetMember and a SlotBound reply.
void NetGameSession::NetGameSessionHandleJoin(NetMessageBuffer* m) {
  const std::uint32_t sender = m->sender;
  const std::uint8_t slot = NetReadU8(m);
  std::uint8_t colour = NetReadU8(m);
  const std::uint8_t team = NetReadU8(m);
  char name[5] = {};
  NetReadBytes(m, name, 4);
  std::uint8_t identity[16];
  NetReadBytes(m, identity, sizeof identity);
  if (NetBufferFailed(m) || slot >= kLocalPlayerSlots) return Refused("bad join request", kNetMsgJoinRequest, sender);
  if (info.mode & kGameAutoTeams) colour = kNoColour;
  // Comes before the search for a known player, so a closed game refuses returning players too.
  if (info.mode & kGameJoinClosed) return JoinReply(sender, slot, kJoinRefusedClosed);
  Participant* found = nullptr;
  for (ListNode* n = joinedParticipants.first(); n->next && !found; n = n->next) {
    Participant* p = n->Owner<Participant>();
    // Slot and identity together recognise a player whose machine came back under a new player id;
    // the search by the current id follows below.
    if (p->memberByte == slot && std::memcmp(p->memberData, identity, 16) == 0) found = p;
  }
  if (!found) found = GameFindParticipantByMember(sender, slot);
  if (found) {
    if (found->memberId != sender) Announce(11, found->colour);
    char keep[5] = {};
    // The name is copied out first, because GameSessionAddPlayer writes to the record that the
    // name would be read from. The old team and colour entry are kept; those in the request are
    // not used.
    std::memcpy(keep, found->name, 4);
    GameSessionAddPlayer(found, nullptr, slot, found->team, found->colourEntry, keep);
    ParticipantSetMember(found, sender);
    std::memcpy(found->memberData, identity, 16);
    SlotBound(sender, found);
    return;
  }
  if ((info.mode & kGameOneLocalPlayer) && slot != 0) return JoinReply(sender, slot, kJoinRefusedSlot);
  MachineData* md = MachineDataFor(sender);
  // No reply is sent here, so the player's side has to repeat its request.
  if (!md || md->catchUpPhase != 0) return;  // still being brought up to date
  int t = team, c = colour, entry = 0xFF;
  // Takes the wishes in and hands back the team, colour and entry actually chosen.
  Participant* p = GameSessionChooseSlot(&t, &c, &entry);
  if (!p) return JoinReply(sender, slot, kJoinRefusedNoRecord);
  GameSessionAddPlayer(p, nullptr, slot, t, entry, name);
  ParticipantSetMember(p, sender);
  std::memcpy(p->memberData, identity, 16);
  SlotBound(sender, p);
  // Brings the next description forward to a second from now, unless it is due sooner; several
  // joins within that second share one update.
  if (std::int32_t(nextDescriptionRefresh - (Now() + 1000)) > 0) nextDescriptionRefresh = Now() + 1000;
  Announce(2, p->colour);
}

void NetGameSession::GameSessionAddPlayer(Participant* participant, Player* player, int memberByte, int team,
                                          int colourEntry, const char* name) {
  GameSession::GameSessionAddPlayer(participant, player, memberByte, team, colourEntry, name);
  if (participant) ParticipantUpdateMember(participant, 0);
}

// Takes the player out on this machine and lets the host know. The leave message is written before
// the base method runs, since it needs the slot and counts that the participant still holds.
void NetGameSession::GameSessionRemovePlayer(Player* player) {
  Participant* p = player ? player->participant : nullptr;
  if (p) {
    if (Vehicle* v = p->currentVehicle) v->TakeDamage(1000, 0, nullptr);
    if (!Conn().isHost) {
      NetBufferBegin(&g_SendBuffer, kNetMsgLeave);
      NetWriteU8(&g_SendBuffer, p->memberByte);
      std::uint8_t counts[kVehicleCountBytes];
      ParticipantWriteCounts(p, counts);
      NetWriteBytes(&g_SendBuffer, counts, sizeof counts);
      SendTo(&g_SendBuffer, serverPlayer, kNetSendFlagGuaranteed);
    } else {
      // An unplayed colour belongs to the host, so the host takes its group over itself.
      ParticipantSetMember(p, OwnPlayer());
    }
    Announce(3, p->colour);
  }
  GameSession::GameSessionRemovePlayer(player);
}

void NetGameSession::GameSessionScoreKill(int killer, int victim) {
  // A kill by nobody (16 or more) is scored as the victim's own. This also keeps both numbers
  // within 4 bits: killer 3 and victim 12 are sent as 0x3C.
  if (killer >= kMaxParticipants) killer = victim;
  if (victim < 0 || victim >= kMaxParticipants || killer < 0) return;
  GameSession::GameSessionScoreKill(killer, victim);
  NetBufferBegin(&g_SendBuffer, kNetMsgScoreKill);
  NetWriteU8(&g_SendBuffer, std::uint8_t((killer << 4) | victim));
  SendTo(&g_SendBuffer, gameGroup, 0);
}

void NetGameSession::GameSessionCloseJoin() {
  // Just the first close announces itself, so the method can be called again without sending more
  // messages. The description is made due at once to show the closed state.
  if (!(info.mode & kGameJoinClosed)) {
    nextDescriptionRefresh = Now();
    if (Conn().isHost) {
      NetBufferBegin(&g_SendBuffer, kNetMsgJoinClosed);
      NetWriteU32(&g_SendBuffer, Now());
      SendTo(&g_SendBuffer, gameGroup, 0);
    }
  }
  GameSession::GameSessionCloseJoin();
}

void NetGameSession::GameSessionEnd(int code) {
  GameSession::GameSessionEnd(code);
  RosterRequestRetry();
}

void NetGameSession::GameSessionEndScreen() {
  if (Conn().isHost) NetSendEndStatus(0);
  GameSession::GameSessionEndScreen();
}

// A client's deadline comes from the published description, so it may not set one here.
int NetGameSession::GameSessionSetJoinDeadline(std::int32_t gameTimeMs) {
  if (!Conn().isHost || !GameSession::GameSessionSetJoinDeadline(gameTimeMs)) return 0;
  sessionDescription.joinDeadline = std::uint32_t(joinDeadline);
  nextDescriptionRefresh = Now();
  return 1;
}

// Declares a draw when the players have lost their jeeps and nobody can still come in. One player
// with a jeep ends the check at once, and a joined participant without anyone behind it counts as
// an open place.
void NetGameSession::GameSessionCheckDraw() {
  drawCheckRequested = 0;
  if (!Conn().isHost || GameAppState() != kStateGameRuns) return;
  bool open = !freeParticipants.empty();
  bool out = false;
  for (Participant* p = GameFirstParticipant(); p; p = GameNextParticipant(p)) {
    if (ParticipantIsFree(*p)) continue;
    if (!p->player && p->memberId == 0) {
      open = true;
    } else if (!(p->flags & kParticipantNoJeep)) {
      return;
    } else {
      out = true;
    }
  }
  // At least one player must be out, so an empty game is no draw. An open place prevents it only
  // while joining is allowed.
  if (out && (!open || (info.mode & kGameJoinClosed))) {
    GameSessionEnd(11);
    g_gameDrawn = 1;
  }
}

// ---------------------------------------------------------------------------
// The paced frame and the tick

void NetGameSession::WinnerReceived(int teamIndex) {
  TeamList* t = GameTeamByIndex(teamIndex);
  if (!t || endState != kSessionRunning) return;
  // The win may arrive before the capture that caused it: with 5 flags to win and 4 captured here,
  // the last capture is still on its way. The announcement is then held back to let that capture
  // arrive.
  if (info.flagsToWin > 0 && t->capturedCount + 1 == info.flagsToWin) {
    // The time limit is set by the first notice; repeated ones do not extend it.
    if (awaitedWinner < 0) awaitedWinnerUntil = Now() + kWinnerAwaitMs;
    awaitedWinner = teamIndex;
    return;
  }
  GameSessionTeamWins(t);
}

// Declares a held-back winner once the wait is over. If the game has ended meanwhile, through the
// late capture for instance, the notice is dropped.
void NetGameSession::WinnerAwaitStep() {
  if (awaitedWinner < 0) return;
  if (endState != kSessionRunning) {
    awaitedWinner = -1;
    return;
  }
  if (std::int32_t(Now() - awaitedWinnerUntil) < 0) return;
  const int team = awaitedWinner;
  awaitedWinner = -1;
  if (TeamList* t = GameTeamByIndex(team)) GameSessionTeamWins(t);
}

void NetGamePanels(std::uint32_t catchUpTotal, std::uint32_t catchUpDone) {
  if (catchUpTotal > 0) {
    if (g_panel.kind != kPanelGameSync) PanelShow(&g_panel, kPanelGameSync, int(catchUpTotal), 1500);
    // Shows what is left: a total of 100 with 30 done gives 70. The comparison keeps the unsigned
    // difference from wrapping when more was done than announced.
    PanelProgress(&g_panel, int(catchUpTotal > catchUpDone ? catchUpTotal - catchUpDone : 0));
  } else if (g_panel.kind == kPanelGameSync || g_panel.kind == kPanelJoining) {
    // The joining notice was shown by the poll while the game was awaited; the poll
    // no longer runs once the game does, so the game takes it away.
    PanelHide(&g_panel);
  }
}

// One frame of the network game: pause, receiving, pacing, ticks, then the end conditions and the
// host's announcements. The state is checked again after steps that can end the game.
int NetGameSession::GameSessionFrame() {
  if (state != kSessionStarted) return state;
  if (g_pauseRequested && endState == kSessionRunning) {
    GamePause();
    if (Conn().isHost && std::int32_t(Ws().frameRealTimeMs - nextPauseNotice) >= 0) {
      // Repeated at intervals while the pause lasts, so a machine that missed one notice still
      // stops.
      NetBufferBegin(&g_SendBuffer, kNetMsgPause);
      SendTo(&g_SendBuffer, gameGroup, 0);
      nextPauseNotice = Ws().frameRealTimeMs + kPauseNoticeMs;
    }
    // Messages are still taken while paused; on a client the host's next tick is what clears the
    // pause.
    NetGameSessionReceive();
    return state;
  }
  GameResume();
  const std::uint32_t now = plat::TimeMs();
  // Real time since the end of the last frame; GameSessionTick asks for its send budget with it.
  frameGap = now - lastFrameEnd;
  const std::uint32_t frameStart = Now();
  if (!NetGameSessionReceive()) {
    GameSetAppState(kStateDisconnected);
    return state;
  }
  // Receiving may have ended or replaced this game.
  if (state != kSessionStarted || g_netGame != this) return state;
  PaceInput in;
  in.gameTime = Now();
  in.frameMs = Ws().frameMs;
  in.maxUpdate = Ws().prefs.max_game_update_time;
  in.paceLimit = paceLimit;
  in.client = !Conn().isHost;
  in.now = now;
  in.hostTime = hostTime;
  in.hostTimeStamp = hostTimeStamp;
  in.maxAhead = g_netGamePrefs.maxAhead;
  const std::uint32_t target = in.gameTime + std::min<std::uint32_t>(in.frameMs, std::uint32_t(in.maxUpdate));
  const PaceResult pace = NetPaceFrame(in);
  if (pace.artificialAdvance) GameDebugPrintf("Net: Artifical Advance %d to %d", int(target), int(paceLimit));
  if (pace.setBack) GameDebugPrintf("Net: SetBack %d ticks", int(pace.setBackMs));
  paceLimit = pace.paceLimit;
  // Runs the ticks due up to the limit, moving game time exactly onto each one. With the next tick
  // at 1040, time at 1000 and a limit of 1060 it advances 40 ms, runs the tick, and the rest of 20
  // ms follows after the loop.
  while (std::int32_t(Ws().nextTickMs - paceLimit) <= 0) {
    const std::int32_t d = std::int32_t(Ws().nextTickMs - Now());
    if (d != 0)
      GameSessionAdvance(d);
    else
      GameSetTickTime(0);
    if (state != kSessionStarted) break;
    // The other machines' messages for this time go in before the tick, so the tick works on the
    // state they describe.
    TickQueueApply(this, std::int32_t(Now()));
    GameSessionTick();
  }
  if (paceLimit != Now() && std::int32_t(paceLimit - Now()) > 0) GameSessionAdvance(std::int32_t(paceLimit - Now()));
  // The steps above each set their own tick time; the whole frame's time is set for what follows.
  GameSetTickTime(Now() - frameStart);
  RemoveVehiclesAfterEnd();
  PyroListUpdate();
  ResendQueueStep(this);
  lastFrameEnd = plat::TimeMs();
  if (endState == kSessionRunning) NetGamePanels(catchUpTotal, catchUpDone);
  WinnerAwaitStep();
  // 9 ends the game as won by the local team, 10 as won by another, 11 as a draw.
  if (g_winnerTeam != kNoTeam && endState == kSessionRunning) {
    GameSessionEnd(g_localTeamWon ? 9 : 10);
  } else if (g_gameDrawn && endState == kSessionRunning) {
    GameSessionEnd(11);
  } else if (Conn().isHost && endState == kSessionRunning) {
    if (std::int32_t(Now() - nextDescriptionRefresh) > 0) {
      sessionDescription.mode = info.mode;
      sessionDescription.teamCount = info.teamCount;
      // The published count is the number of joined participants, refreshed here just before it
      // goes out.
      info.participantsInPlay = std::uint8_t(joinedParticipants.Count());
      sessionDescription.playersIn = info.participantsInPlay;
      sessionDescription.startTime = Now();
      sessionDescription.joinDeadline = std::uint32_t(joinDeadline);
      SessionDescriptionPublish(sessionDescription);
      nextDescriptionRefresh = Now() + kDescriptionRefreshMs;
    }
    if (!(info.mode & kGameJoinClosed)) {
      const std::int32_t warn = joinDeadline - kJoinWarningMs;
      // True in the one frame that crosses the warning time, so the line appears once: with the
      // warning at 90000, the frame from 89980 to 90020 shows it.
      if (std::int32_t(frameStart) < warn && std::int32_t(Now()) >= warn) {
        ChatShowMessages();
        ChatPrintf("There is only 30 seconds left to join the game.");
      }
      if (std::int32_t(Now()) > joinDeadline) GameSessionCloseJoin();
    }
  }
  if (endState == kSessionRunning) {
    // The check can itself end the game, so the tests after it look at endState anew.
    if (drawCheckRequested) GameSessionCheckDraw();
    if (g_gameDrawn && endState == kSessionRunning)
      GameSessionEnd(11);
    else if (g_winnerTeam != kNoTeam && endState == kSessionRunning)
      GameSessionEnd(g_localTeamWon ? 9 : 10);
  }
  // Called in each frame after the end, not just the first.
  if (endState != kSessionRunning) GameSessionEndScreen();
  return state;
}

void NetGameSession::RemoveVehiclesAfterEnd() {
  // Vehicles stay until the view countdown has run out. The pointer is cleared with the removal,
  // so the next frame does not remove one twice.
  if (endState == kSessionRunning || viewCountdown > 0) return;
  for (Participant& p : participants)
    if (Vehicle* v = p.currentVehicle) {
      v->RemoveAndForget();
      p.currentVehicle = nullptr;
    }
}

// Writes this machine's tick message while the tick runs: header first, then the records that the
// base tick and the complex sync add to g_GameBuffer. NetGameSessionReceive uses the same buffer,
// so no message may be received in between.
void NetGameSession::GameSessionTick() {
  NetMessageBuffer* b = &g_GameBuffer;
  if (Conn().isHost) {
    // Now and then, by the real clock, the host sends the kind of tick from which clients estimate
    // its time; the others carry a time but do not move the clients' pace.
    if (plat::TimeMs() - hostTimeStamp >= kHostTimeIntervalMs) {
      NetBufferBegin(b, kNetMsgHostTickPaced);
      hostTimeStamp = plat::TimeMs();
      hostTime = Now();
    } else {
      NetBufferBegin(b, kNetMsgHostTick);
    }
  } else {
    NetBufferBegin(b, kNetMsgClientTick);
  }
  const std::uint32_t time = Now();
  NetWriteU32(b, time);
  b->size = NetBufferCapacity(b);
  TickRecordsBegin();
  openRecordType = 0;
  GameSession::GameSessionTick();
  ComplexSyncWrite(this);
  if (NetBufferReadyToSend(b)) {
    // The first 5 bytes are the type and the 4-byte time; the trace covers the records behind
    // them.
    NetTraceOwnTick(OwnPlayer(), time, b->begin + 5, NetBufferLength(b) - 5);
    // Guaranteed: the building changes it carries are forgotten once written.
    NetSend(b, gameGroup, kNetSendFlagGuaranteed);
  }
  const std::uint32_t next = Ws().nextTickMs;
  // -1 tells CatchUpTick to send nothing extra. A budget is asked for only on the frame's last
  // tick, when the next one lies past paceLimit, so a frame that runs several ticks does not spend
  // its budget more than once. The gap counted is at most 125 ms.
  catchUpBudget = -1;
  if (Conn().isHost && std::int32_t(next - paceLimit) > 0)
    catchUpBudget = Conn().NetSendBudget(std::int32_t(std::min<std::uint32_t>(frameGap, 125)), 0, 0);
  // Runs on clients too: it flushes the records waiting for the other machines.
  CatchUpTick(this);
  NetTraceTick(this, time);
}

// ---------------------------------------------------------------------------
// The launch

NetGameSession* NetGameSessionCreate() { return new (std::nothrow) NetGameSession; }
