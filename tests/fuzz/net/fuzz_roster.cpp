// The roster's received messages over arbitrary bytes: a roster message read into the
// records, and the capture and flag-bit messages of a running network game. The first
// input byte chooses which and the sender (the machine of colours 0 to 7 or another);
// colours 8 to 15 are played here, the game has four teams. Nothing may be read
// outside a message, no record past the 16 is written and a team never counts more
// captures than there are flags.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "game/net/connection/net_connection.h"
#include "game/net/game/net_game_session.h"
#include "game/net/net_session.h"
#include "game/net/player_roster.h"
#include "game/net/transport/net_buffer.h"
#include "game/net/transport/net_transport.h"
#include "game/players/session/game_session.h"
#include "interface/player.h"
#include "platform/system/clock.h"

namespace {
class FuzzPlayer : public Player {
 public:
  void JoinGame() override {}
  void OnEnterVehicle(std::uint32_t, int) override {}
  void Update() override {}
  void TickControl() override {}
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr std::uint32_t kOther = 7, kStranger = 9;
  static FuzzPlayer player;
  static NetGameSession* session = [] {
    plat::SetFixedClock(10, 1000);
    if (NetMessageBuffersInit() != kResultOk) return static_cast<NetGameSession*>(nullptr);
    auto* s = new NetGameSession;
    s->info.flagsToWin = 16;  // never won: the game stays
    for (int t = 0; t < 4; ++t) TeamListInit(s, t);
    for (int c = 0; c < kMaxParticipants; ++c) {
      Participant& p = s->participants[c];
      p.colour = std::uint8_t(c);
      p.team = std::uint8_t(c % 4);
      p.memberId = c < 8 ? kOther : 0;
      p.player = c < 8 ? nullptr : &player;
    }
    return s;
  }();
  if (!session || size < 1) return 0;
  std::vector<std::uint8_t> bytes(data + 1, data + size);
  NetMessageBuffer message;
  NetBufferAttach(&message, bytes.data(), std::uint32_t(bytes.size()));
  message.sender = (data[0] & 2) ? kStranger : kOther;
  const bool small = !bytes.empty() && (bytes[0] == kNetMsgTeamAdd || bytes[0] == kNetMsgRosterFlag);
  if ((data[0] & 1) && small) {
    g_currentGame = session;
    session->NetGameSessionDispatch(&message);
  } else {
    g_currentGame = (data[0] & 4) ? session : nullptr;
    for (int c = 0; c < 8; ++c) g_playerRoster[c].playerId = kOther;
    RosterReceive(&message);
  }
  for (ListNode* n = session->teams.first(); n->next; n = n->next)
    if (n->Owner<TeamList>()->capturedCount > kMaxTeams) __builtin_trap();
  for (const RosterRecord& r : g_playerRoster)
    if (r.name[sizeof r.name - 1] != 0) __builtin_trap();
  g_currentGame = nullptr;
  plat::StepFixedClock();
  return 0;
}
