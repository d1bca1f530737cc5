// Typed chat lines over arbitrary bytes, in a connected game of four named players
// with an action word library: the line is carried out by ChatParse and then typed
// key by key into the input line (control characters included) and sent with Enter.
// What goes out is a well-formed chat line or forget notice.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "game/core/console/console.h"
#include "game/core/console/console_commands.h"
#include "game/net/chat/chat.h"
#include "game/net/chat/action_words.h"
#include "game/net/chat/chat_commands.h"
#include "game/net/chat/chat_messages.h"
#include "game/net/transport/net_buffer.h"
#include "game/net/connection/net_connection.h"
#include "game/net/net_session.h"
#include "game/players/players.h"
#include "game/players/session/game_session.h"
#include "interface/game_object.h"
#include "interface/player.h"
#include "platform/system/clock.h"

namespace {

// A bunker that stands at a point ("pos" reads its matrix).
class Spot : public GameObject {
 public:
  Spot() {
    matrix = kMat34Identity;
    matrix.SetTranslation({40.0f, 0.0f, -90.0f});
  }
  ModelInstance* GetInstance() override { return nullptr; }
  Mat34* GetMatrix() override { return &matrix; }
  Mat34 matrix;
};

bool SetUp() {
  plat::SetFixedClock(10, 1000);
  if (NetMessageBuffersInit() != kResultOk || ChatInit() != kResultOk) return false;
  static GameSession game;
  static LocalPlayer player{0};
  const char* names[] = {"BOB", "BOLT", "ALF", "ALLY"};
  for (int i = 0; i < 4; ++i) {
    Participant& p = game.participants[i];
    std::strcpy(p.name, names[i]);
    p.memberId = i == 2 ? 0 : std::uint32_t(7 + 2 * i);
    p.colour = std::uint8_t(i);
    p.team = std::uint8_t(i % 2);
    static Spot bunker;
    p.bunker = &bunker;
  }
  std::strcpy(player.name, "ALF");
  player.participant = &game.participants[2];
  g_localPlayers[0] = &player;
  g_currentGame = &game;
  g_netConnection.isConnected = 1;
  static const char kLibrary[] =
      "word: wave action: %1 waves player: %1 waves at %2 self: You wave at %2 "
      "word: nod player: %2%2 nods self: %1 word: x action: %2";
  ActionWordsRead(kLibrary, sizeof kLibrary - 1);
  return true;
}

// Every field of a sent message lies inside it.
void CheckSent() {
  for (const NetSendRecord& r : g_netSendLog) {
    if (r.kind != "send" || r.bytes.empty()) __builtin_trap();
    std::vector<std::uint8_t> bytes = r.bytes;
    NetMessageBuffer m;
    NetBufferAttach(&m, bytes.data(), std::uint32_t(bytes.size()));
    m.cursor = m.begin + 1;
    UnpackString(&m);
    const char* second = UnpackString(&m);
    if (bytes[0] == kNetMsgChat) {
      if (std::strlen(second) > 255 || std::strlen(UnpackString(&m)) > 255 || NetReadU8(&m) > 1) __builtin_trap();
    } else if (bytes[0] != kNetMsgForgetNotice) {
      __builtin_trap();
    }
    if (NetBufferFailed(&m) || m.cursor != m.begin + bytes.size()) __builtin_trap();
  }
  g_netSendLog.clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = SetUp();
  if (!ready) return 0;
  std::string line(reinterpret_cast<const char*>(data), size);
  line = line.substr(0, std::strlen(line.c_str()));
  if (line.size() > 300) line.resize(300);
  ChatParse(line.c_str());
  CheckSent();
  g_textEntryMode = 2;
  for (char c : line)
    if (c != '\n' && c != '\r') ChatKeyInput(static_cast<unsigned char>(c));
  ChatKeyInput(13);
  CheckSent();
  plat::StepFixedClock();
  return 0;
}
