// The network game: the running game of a session of machines that all run the same
// fixed-length ticks. Each machine simulates its own colours and broadcasts their
// state once per tick to the "Game" group; the host is the time master, publishes the
// game (colour groups "*NN*", "SV", "Game") and answers the join requests of every
// machine's local players. Messages of the game are queued by the game time they
// carry and applied when this machine simulates that time.
#pragma once

#include <cstdint>

#include "common/list.h"
#include "game/net/connection/session_description.h"
#include "game/players/session/game_session.h"

class NetMessageBuffer;
struct MachineData;

// Settings of the network game (section net_prefs).
struct NetGamePrefs {
  std::uint32_t maxAhead = 400;        // ms a client may run ahead of the host's time
  std::int32_t minExtraSend = 20;      // bytes of catch-up per tick at the least
  std::uint8_t maxComplexDestroy = 8;  // destroy entries per complex sync record (below 16)
  std::uint8_t maxComplexDamage = 8;   // damage entries per complex sync record (below 16)
};
extern NetGamePrefs g_netGamePrefs;

// Constants of the pacing.
inline constexpr std::uint32_t kHostTimeIntervalMs = 1000;
inline constexpr std::uint32_t kPauseNoticeMs = 200;
inline constexpr std::uint32_t kDescriptionRefreshMs = 30000;
inline constexpr std::int32_t kJoinWarningMs = 30000;

// Join refusal codes.
inline constexpr std::uint8_t kJoinRefusedNoRecord = 1;
inline constexpr std::uint8_t kJoinRefusedClosed = 3;
inline constexpr std::uint8_t kJoinRefusedSlot = 4;

// One received tick or world-record message waiting for its tick.
struct TickQueueEntry {
  ListNode link;
  std::uint16_t length = 0;   // bytes of the copied message + 1
  std::int16_t readOffset = 0;
  std::int32_t time = 0;
  std::uint32_t sender = 0;
  std::uint8_t* data = nullptr;  // owned: the message and one 0 byte
  TickQueueEntry() { link.owner = this; }
};

// A message repeated a fixed number of times.
struct ResendEntry {
  ListNode link;
  std::uint8_t* data = nullptr;  // owned copy
  std::uint32_t size = 0;
  std::uint32_t receiver = 0;
  std::int32_t retriesLeft = 0;
  std::uint32_t nextSendTime = 0;
  std::uint32_t interval = 0;
  ResendEntry() { link.owner = this; }
};

// A building change waiting for the next complex sync record.
struct BuildingChange {
  ListNode link;
  std::uint16_t complex = 0;
  std::uint8_t building = 0;
  std::uint8_t queuedDamage = 0;  // the building's damage number when queued
  std::uint8_t hitPoints = 0;
  std::int8_t newDamage = -1;     // -1: a change of hit points only
  BuildingChange() { link.owner = this; }
};

class NetGameSession : public GameSession {
 public:
  NetGameSession();  // NetGameSessionCtor
  ~NetGameSession() override;

  void GameSessionRemoveAbsent() override;
  Result GameSessionStart(const char* mapName, int teamCount, char scheme, int gameKind, int flagsToWin,
                          int maxPlayers, std::uint32_t modeFlags) override;  // NetGameSessionHostStart
  int GameSessionFrame() override;                                            // NetGameSessionFrame
  void GameSessionTick() override;                                            // NetGameSessionSendTick
  int GameSessionJoinPlayer(Player* player, int requestedTeam, int requestedColourEntry) override;
  void GameSessionAddPlayer(Participant* participant, Player* player, int memberByte, int team, int colourEntry,
                            const char* name) override;
  void GameSessionRemovePlayer(Player* player) override;  // NetGameSessionLeave
  void GameSessionScoreKill(int killerColour, int victimColour) override;
  void GameSessionCloseJoin() override;
  void GameSessionEnd(int code) override;
  void GameSessionEndScreen() override;
  void GameSessionCheckDraw() override;  // NetGameSessionCheckAllOut
  int GameSessionSetJoinDeadline(std::int32_t gameTimeMs) override;

  // A client's start from the published game: 0 or a failure code.
  Result NetGameSessionJoin();
  // Receives and dispatches every waiting message; answers whether the connection stands.
  bool NetGameSessionReceive();
  // One message in g_GameBuffer (its sender set), as the receive loop dispatches it.
  void NetGameSessionDispatch(NetMessageBuffer* message);
  void NetGameSessionSystemMessage(NetMessageBuffer* message);
  // Once the game has ended and its result has been in view for the end countdown,
  // every participant's vehicle leaves play and is forgotten.
  void RemoveVehiclesAfterEnd();
  // The host's word that the team of index `teamIndex` has won. A team one capture
  // short of the win here has its last capture still on its way from the machine that
  // made it (the host heard of it first): the end waits for that capture, which ends
  // the game itself, at most kWinnerAwaitMs of game time, so that the roster filled at
  // the end counts it.
  void WinnerReceived(int teamIndex);
  // Each frame: ends the game for an awaited winner once its wait has run out.
  void WinnerAwaitStep();
  static constexpr std::uint32_t kWinnerAwaitMs = 3000;
  // The host's player becomes `player`: the host's machine buffer and the entry of
  // colours nobody plays follow it.
  void TakeServerPlayer(std::uint32_t player);
  // The host's answer to the join request in `message`.
  void NetGameSessionHandleJoin(NetMessageBuffer* message);

  // The base tick, for the network tick that wraps it.
  void BaseTick() { GameSession::GameSessionTick(); }

  SessionDescription sessionDescription;
  ListHead tickQueue;
  std::uint32_t serverPlayer = 0;
  std::uint32_t serverGroup = 0;
  std::uint32_t gameGroup = 0;
  std::uint8_t scoreSyncRow = 0, scoreSyncColumn = 0;
  std::uint32_t hostTimeStamp = 0;
  std::uint32_t hostTime = 0;
  std::uint32_t paceLimit = 0;
  std::int64_t openRecordCount = -1;  // offset of the open record's count byte in g_GameBuffer
  std::uint32_t openRecordType = 0;
  ListHead buildingChanges;
  std::uint32_t catchUpTotal = 0, catchUpDone = 0;
  std::int32_t catchUpBudget = -1;
  std::uint32_t frameGap = 0, lastFrameEnd = 0;
  std::uint32_t nextDescriptionRefresh = 0;
  std::uint32_t nextPauseNotice = 0;
  ListHead resendQueue;
  std::int32_t awaitedWinner = -1;  // a team index, -1 none
  std::uint32_t awaitedWinnerUntil = 0;

  // Whether the host sent a type-16 tick since its last host-time mark.
  bool isHost = false;
};

// The current network game, null when none.
extern NetGameSession* g_netGame;
// The world-record buffer of the host's machine, null on the host itself.
extern NetMessageBuffer* g_hostMachineBuffer;

// The id of the first player of the "SV" group (the host's player), 0 when none;
// outside a game with no "SV" group, the host machine's player.
std::uint32_t FindServerPlayer(std::uint32_t* serverGroupOut);

// The client's starting clock from the clock synchronisation: host game time + the
// time since its last reply + the mean half round trip.
std::uint32_t NetJoinClock(std::uint32_t hostGameTime, std::uint32_t lastReplyTime, std::uint32_t meanHalfRoundTrip,
                           std::uint32_t now);

// Pacing of one frame: the game time this frame simulates up to, from the frame's
// elapsed ms, the cap, the pace limit and (clients) the host-time estimate. `lines`
// gets the debug texts. Pure, for tests.
struct PaceInput {
  std::uint32_t gameTime = 0;
  std::uint32_t frameMs = 0;
  std::int32_t maxUpdate = 1000;
  std::uint32_t paceLimit = 0;
  bool client = false;
  std::uint32_t now = 0;  // timeGetTime
  std::uint32_t hostTime = 0, hostTimeStamp = 0;
  std::uint32_t maxAhead = 400;
};
struct PaceResult {
  std::uint32_t paceLimit = 0;
  bool artificialAdvance = false;
  bool setBack = false;
  std::int32_t setBackMs = 0;
};
PaceResult NetPaceFrame(const PaceInput& in);

// The notice panel of a running network game, each frame: the catch-up's progress
// while this machine is brought up to date (`catchUpTotal` above 0); after it, no
// panel of the join (the catch-up's, or the joining notice of the wait before).
void NetGamePanels(std::uint32_t catchUpTotal, std::uint32_t catchUpDone);
