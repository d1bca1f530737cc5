// A received forget notice over arbitrary bytes, in a game of three named players of
// which this machine plays one: the first input byte chooses the sending member, the
// rest is the message. Nothing may be read outside it, and the forgotten-by list only
// ever holds players of the game.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "game/net/chat/chat_names.h"
#include "game/net/chat/forget_list.h"
#include "game/net/transport/net_buffer.h"
#include "game/players/players.h"
#include "game/players/session/game_session.h"
#include "interface/player.h"
#include "platform/system/clock.h"

namespace {

char s_bunker;

void SetUpGame() {
  static GameSession game;
  static LocalPlayer player{0};
  const char* names[] = {"BOB", "BOLT", "ALF"};
  for (int i = 0; i < 3; ++i) {
    Participant& p = game.participants[i];
    std::strcpy(p.name, names[i]);
    p.memberId = std::uint32_t(7 + 2 * i);
    p.colour = std::uint8_t(i);
    p.bunker = reinterpret_cast<GameObject*>(&s_bunker);
  }
  std::strcpy(player.name, "ALF");
  player.participant = &game.participants[2];
  g_localPlayers[0] = &player;
  g_currentGame = &game;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = [] {
    plat::SetFixedClock(10, 1000);
    SetUpGame();
    return true;
  }();
  if (!ready || size < 1) return 0;
  std::vector<std::uint8_t> bytes(data + 1, data + size);
  if (bytes.empty()) bytes.push_back(7);
  bytes[0] = 7;
  NetMessageBuffer message;
  NetBufferAttach(&message, bytes.data(), std::uint32_t(bytes.size()));
  message.sender = 7u + (data[0] % 4u);
  ChatReceiveForgetNotice(&message);
  for (const std::string& name : ChatNames().forgottenBy)
    if (!name.empty() && name != "BOB" && name != "BOLT" && name != "ALF") __builtin_trap();
  plat::StepFixedClock();
  return 0;
}
