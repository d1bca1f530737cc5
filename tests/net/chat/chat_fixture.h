// What the chat command tests share: a connected game of three named players in play
// (BOB colour 2 team 0 at member 7, BOLT colour 3 team 1 at member 9, ALF colour 0
// team 0, played here), this machine's player ALF (its participant bound by PlayAs),
// the chat's four views over a recording screen, typing a line with the keys, and
// the chat lines sent, read back from the send log.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "game/core/console/console.h"
#include "game/core/console/console_commands.h"
#include "game/core/console/line_editor.h"
#include "game/core/screen/screen_binding.h"
#include "game/net/chat/chat.h"
#include "game/net/chat/chat_names.h"
#include "game/net/chat/chat_messages.h"
#include "game/net/transport/net_buffer.h"
#include "game/net/connection/net_connection.h"
#include "game/net/net_session.h"
#include "game/players/players.h"
#include "game/players/session/game_session.h"
#include "interface/game_object.h"
#include "interface/player.h"
#include "platform/system/clock.h"
#include "tests/support/program/console_capture.h"

namespace chat_fixture {

// A chat line as it went out: its target, then message 6's fields.
struct Sent {
  std::uint32_t target = 0;
  std::string sender, addressees, text;
  int kind = 0;
  bool operator==(const Sent& o) const {
    return std::tie(target, sender, addressees, text, kind) == std::tie(o.target, o.sender, o.addressees, o.text, o.kind);
  }
  friend std::ostream& operator<<(std::ostream& out, const Sent& s) {
    return out << "{" << s.target << " " << s.sender << " [" << s.addressees << "] [" << s.text << "] " << s.kind
               << "}";
  }
};

// An object that stands where it is put (a bunker, a carrier).
class Spot : public GameObject {
 public:
  explicit Spot(Vec3 at) {
    matrix = kMat34Identity;
    matrix.SetTranslation(at);
  }
  ModelInstance* GetInstance() override { return nullptr; }
  Mat34* GetMatrix() override { return &matrix; }
  Mat34 matrix;
};

// The screen's views as slots 1..4 in creation order (input, messages, personal, full
// screen), with the texts each was sent.
struct Screen {
  static inline char storage[8];
  static inline int created = 0;
  static inline std::vector<std::pair<int, std::string>> sent;
  static inline std::vector<std::pair<int, int>> shown;
  static int Id(View* v) {
    for (int i = 0; i < 8; ++i)
      if (v == reinterpret_cast<View*>(&storage[i])) return i;
    return -1;
  }
  static View* Create(int, int, int, int, int) { return reinterpret_cast<View*>(&storage[++created]); }
  static View* On(View* v, int on) {
    shown.push_back({Id(v), on});
    return v;
  }
  static void Rect(View*, const int*) {}
  static Result Data(View*, const char*, void*) { return kResultOk; }
  static Result Text(View*, int, int, int, int, TextInputLine*, int, std::uint32_t) { return kResultOk; }
  static Result Send(View* v, const char* text) {
    sent.push_back({Id(v), text});
    return kResultOk;
  }
  static void Install() {
    created = 0;
    sent.clear();
    shown.clear();
    g_screenApi = ScreenApi{};
    g_screenApi.ViewCreate = Create;
    g_screenApi.ViewOn = On;
    g_screenApi.ViewSetRect = Rect;
    g_screenApi.ViewSetData = Data;
    g_screenApi.ViewSetText = Text;
    g_screenApi.ViewSendText = Send;
  }
  // The texts sent to one view, each without its line feed.
  static std::vector<std::string> Texts(int view) {
    std::vector<std::string> out;
    for (const auto& [id, text] : sent)
      if (id == view) out.push_back(text.substr(0, text.find_last_not_of('\n') + 1));
    return out;
  }
};

inline constexpr int kFullScreenView = 4;

// Virtual keys as the key dispatcher hands them over (bit 9 set).
inline constexpr std::uint32_t kPause = 0x213, kLeft = 0x225, kUp = 0x226, kRight = 0x227, kDown = 0x228,
                               kDelete = 0x22E;

class ChatGameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::SetFixedClock(10, 500000);
    FreeCommandRegistry();
    testsupport::CaptureConsole();
    ASSERT_EQ(NetMessageBuffersInit(), kResultOk);
    Screen::Install();
    game_ = std::make_unique<GameSession>();
    g_currentGame = game_.get();
    Name(0, "BOB", 2, 0, 7);
    Name(1, "BOLT", 3, 1, 9);
    Name(2, "ALF", 0, 0, 0);  // this machine's: no member to send to
    std::strcpy(player_.name, "ALF");
    g_localPlayers[0] = &player_;
    g_netSendLog.clear();
    g_netConnection.isConnected = 1;
    g_textEntryMode = 0;
    ASSERT_EQ(ChatInit(), kResultOk);
    ASSERT_EQ(ChatCreateViews(), kResultOk);
  }
  void TearDown() override {
    ChatShutdown();
    ChatNames() = ChatNameTables{};
    g_screenApi = ScreenApi{};
    g_textEntryMode = 0;
    g_chatMessagesShown = false;
    g_netConnection.isConnected = 0;
    g_localPlayers[0] = nullptr;
    for (Participant& p : game_->participants) p.bunker = nullptr;
    g_currentGame = nullptr;
    game_.reset();
    NetMessageBuffersFree();
    testsupport::StopCapturingConsole();
    FreeCommandRegistry();
    plat::SetFixedClock(0);
  }
  void Name(int i, const char* name, int colour, int team, std::uint32_t member) {
    Participant& p = game_->participants[i];
    std::strcpy(p.name, name);
    p.colour = std::uint8_t(colour);
    p.team = std::uint8_t(team);
    p.memberId = member;
    p.bunker = &bunkerStand_;
  }
  // Binds local player 0 to participant i.
  void PlayAs(int i) { player_.participant = &game_->participants[i]; }

  // Types the line into the open chat and presses Enter.
  static void Type(const char* line) {
    g_textEntryMode = 2;
    LineEditClear(ChatInputLine());
    for (const char* p = line; *p; ++p) ChatKeyInput(std::uint8_t(*p));
    ChatKeyInput(13);
  }
  static void Key(std::uint32_t code) { ChatKeyInput(code); }
  static std::string Input() {
    const TextInputLine* l = ChatInputLine();
    return std::string(l->text, std::size_t(l->end - l->text));
  }
  // The newest line of the chat (the recent lines), without its line feed.
  static std::string Newest() { return Lines(1).empty() ? "" : Lines(1)[0]; }
  // The newest n recent lines, the oldest first.
  static std::vector<std::string> Lines(int n) {
    std::vector<std::string> out;
    for (int i = n - 1; i >= 0; --i) {
      const char* line = RecentChatLine(i, nullptr);
      if (!line) continue;
      std::string text(line);
      if (!text.empty() && text.back() == '\n') text.pop_back();
      out.push_back(text);
    }
    return out;
  }
  static std::uint32_t Group() { return NetGameGroup(); }
  // The messages of one type sent since the log was cleared, each laid over a copy of
  // its bytes for `read`.
  template <class Read>
  static void ForEachSent(std::uint8_t type, Read read) {
    for (const NetSendRecord& r : g_netSendLog) {
      if (r.kind != "send" || r.bytes.empty() || r.bytes[0] != type) continue;
      std::vector<std::uint8_t> bytes = r.bytes;
      NetMessageBuffer m;
      NetBufferAttach(&m, bytes.data(), std::uint32_t(bytes.size()));
      m.cursor = m.begin + 1;
      read(r.target, &m);
      EXPECT_FALSE(NetBufferFailed(&m));
    }
  }
  // The chat lines (message 6) sent.
  static std::vector<Sent> SentLines() {
    std::vector<Sent> out;
    ForEachSent(kNetMsgChat, [&](std::uint32_t target, NetMessageBuffer* m) {
      Sent s;
      s.target = target;
      s.sender = UnpackString(m);
      s.addressees = UnpackString(m);
      s.text = UnpackString(m);
      s.kind = NetReadU8(m);
      out.push_back(s);
    });
    return out;
  }
  // The forget notices (message 7) sent, as "SENDER:LIST".
  static std::vector<std::string> SentNotices() {
    std::vector<std::string> out;
    ForEachSent(kNetMsgForgetNotice, [&](std::uint32_t, NetMessageBuffer* m) {
      const std::string sender = UnpackString(m);
      out.push_back(sender + ":" + UnpackString(m));
    });
    return out;
  }

  std::unique_ptr<GameSession> game_;
  LocalPlayer player_{0};
  Spot bunkerStand_{{0.0f, 0.0f, 0.0f}};
};

}  // namespace chat_fixture
