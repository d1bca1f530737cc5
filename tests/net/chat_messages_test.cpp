// The chat's messages and help file: the displayed line's three layouts and colour
// marks, which received lines are shown here (whole names only), what goes out and
// to whom, bad received messages, and the help file's entries.
#include "game/net/chat/chat_messages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "game/core/console/console_commands.h"
#include "game/net/chat/chat.h"
#include "game/net/transport/net_buffer.h"
#include "game/net/connection/net_connection.h"
#include "game/net/net_session.h"
#include "game/players/players.h"
#include "game/players/session/game_session.h"
#include "interface/player.h"
#include "platform/system/clock.h"
#include "tests/support/program/console_capture.h"

namespace {

// A game with three named participants in play: BOB colour 2 at member 7, AL
// colour 5 at member 9, JO without a colour at member 11; this machine is BO.
class ChatMessagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::SetFixedClock(10, 500000);
    testsupport::CaptureConsole();
    ASSERT_EQ(NetMessageBuffersInit(), kResultOk);
    game_ = std::make_unique<GameSession>();
    g_currentGame = game_.get();
    Name(0, "BOB", 2, 7);
    Name(1, "AL", 5, 9);
    Name(2, "JO", 16, 11);
    std::strcpy(player_.name, "BO");
    g_localPlayers[0] = &player_;
    g_netSendLog.clear();
    ChatInit();
  }
  void TearDown() override {
    ChatShutdown();
    g_netConnection.isConnected = 0;
    g_localPlayers[0] = nullptr;
    for (Participant& p : game_->participants) p.bunker = nullptr;
    g_currentGame = nullptr;
    game_.reset();
    NetMessageBuffersFree();
    testsupport::StopCapturingConsole();
    plat::SetFixedClock(0);
  }
  void Name(int i, const char* name, int colour, std::uint32_t member) {
    Participant& p = game_->participants[i];
    std::strcpy(p.name, name);
    p.colour = std::uint8_t(colour);
    p.memberId = member;
    p.bunker = reinterpret_cast<GameObject*>(&bunkerStand_);
  }
  // A received message laid over `bytes`, from member 7 (BOB's) unless told.
  bool Receive(std::vector<std::uint8_t> bytes, std::uint32_t member = 7) {
    bytes_ = std::move(bytes);
    NetMessageBuffer message;
    NetBufferAttach(&message, bytes_.data(), std::uint32_t(bytes_.size()));
    message.sender = member;
    return ChatReceiveMessage(&message);
  }
  static std::vector<std::uint8_t> Message(std::uint8_t type, std::vector<std::string> texts, int kind) {
    std::vector<std::uint8_t> m{type};
    for (const std::string& t : texts) {
      m.insert(m.end(), t.begin(), t.end());
      m.push_back(0);
    }
    if (kind >= 0) m.push_back(std::uint8_t(kind));
    return m;
  }

  std::unique_ptr<GameSession> game_;
  LocalPlayer player_{0};
  char bunkerStand_ = 0;
  std::vector<std::uint8_t> bytes_;
};

TEST_F(ChatMessagesTest, TheDisplayedLineHasThreeLayoutsAndMarksEveryNameWithItsColour) {
  struct Case {
    const char* what;
    const char* sender;
    const char* addressees;
    const char* text;
    int isPrivate;
    std::string want;
  };
  const Case cases[] = {
      {"to everybody", "BOB", "", "hello\n", 0, "\x03" "c(BOB) hello"},
      {"a sender without a colour", "JO", "", "hi", 0, "\x03!(JO) hi"},
      {"a stranger", "ZED", "", "hi", 0, "\x03!(ZED) hi"},
      {"an open line to one", "BOB", "AL", "go  \r\n", 0, "\x03" "c(BOB) To \x03" "fAL\x03" "c: go"},
      {"a whisper", "AL", "BOB", "psst", 1, "\x03" "f(AL) Whispers to \x03" "cBOB\x03" "f: psst"},
      // The addressees' colour only for a single name.
      {"a whisper to two", "AL", "BOB JO", "psst", 1, "\x03" "f(AL) Whispers to \x03!BOB JO\x03" "f: psst"},
  };
  for (const Case& c : cases) {
    char out[kChatFormatted];
    EXPECT_EQ(std::string(FormatChatLine(out, c.sender, c.addressees, c.text, c.isPrivate)), c.want) << c.what;
  }
  char out[kChatFormatted];
  EXPECT_EQ(std::strlen(FormatChatLine(out, "BOB", "AL", std::string(300, 'x').c_str(), 0)), 255u);
}

TEST_F(ChatMessagesTest, APrivateLineIsShownOnlyToAWholeAddresseeName) {
  struct Case {
    const char* addressees;
    int kind;
    bool shown;
    bool personal;
  };
  const Case cases[] = {
      {"", kChatKindOpen, true, false},
      {"BOB", kChatKindOpen, true, false},  // an open line to someone else
      {"BO", kChatKindOpen, true, true},
      {"BO", kChatKindPrivate, true, true},
      {"AL bo", kChatKindPrivate, true, true},
      // BO is the beginning of BOB's name, not BOB: a whisper to BOB is not shown here.
      {"BOB", kChatKindPrivate, false, false},
      {"AL BOB", kChatKindPrivate, false, false},
      {"B", kChatKindPrivate, false, false},
  };
  for (const Case& c : cases) {
    bool personal = !c.personal;
    EXPECT_EQ(ChatAcceptLine(c.addressees, "AL", c.kind, &personal), c.shown) << c.addressees << " " << c.kind;
    EXPECT_EQ(personal, c.personal) << c.addressees << " " << c.kind;
  }
}

TEST_F(ChatMessagesTest, LinesGoOutOnlyInANetworkGameAndAWhisperOnlyToItsAddressees) {
  ChatSendLineTo("alone", "", kChatKindOpen);
  ChatSendAnnouncement("alone\n");
  EXPECT_TRUE(g_netSendLog.empty());

  g_netConnection.isConnected = 1;
  ChatSendLineTo("hi", "", kChatKindOpen);
  ChatSendLineTo("psst", "AL JO", kChatKindPrivate);
  ChatSendLineTo("psst", "ZED", kChatKindPrivate);  // nobody's machine
  ChatSendAnnouncement("BOB took the flag\n");
  ChatSendForgetNotice("AL ");
  struct Sent {
    std::uint32_t target;
    std::vector<std::uint8_t> bytes;
  };
  const std::vector<Sent> want = {
      {NetGameGroup(), Message(kNetMsgChat, {"BO", "", "hi\n"}, 0)},
      {9, Message(kNetMsgChat, {"BO", "AL JO", "psst\n"}, 1)},
      {11, Message(kNetMsgChat, {"BO", "AL JO", "psst\n"}, 1)},
      {NetGameGroup(), Message(kNetMsgAnnounce, {"", "BOB took the flag\n"}, 0)},
      {NetGameGroup(), Message(kNetMsgForgetNotice, {"BO", "AL "}, -1)},
  };
  ASSERT_EQ(g_netSendLog.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(g_netSendLog[i].kind, "send") << i;
    EXPECT_EQ(g_netSendLog[i].target, want[i].target) << i;
    EXPECT_EQ(g_netSendLog[i].bytes, want[i].bytes) << i;
  }
  // A long line is cut to 254 characters and a line feed.
  g_netSendLog.clear();
  ChatSendLineTo(std::string(300, 'y').c_str(), "", kChatKindOpen);
  ASSERT_EQ(g_netSendLog.size(), 1u);
  EXPECT_EQ(g_netSendLog[0].bytes, Message(kNetMsgChat, {"BO", "", std::string(254, 'y') + "\n"}, 0));
}

TEST_F(ChatMessagesTest, AReceivedLineIsShownFormattedAndBadOnesAreDroppedWithAWarning) {
  ASSERT_TRUE(Receive(Message(kNetMsgChat, {"BOB", "BO", "over here\n"}, 1)));
  bool personal = false;
  EXPECT_STREQ(RecentChatLine(0, &personal), "\x03" "c(BOB) Whispers to \x03!BO\x03" "c: over here\n");
  EXPECT_TRUE(personal);
  ASSERT_TRUE(Receive(Message(kNetMsgAnnounce, {"", "AL took the flag\n"}, 0)));
  EXPECT_STREQ(RecentChatLine(0, &personal), "AL took the flag\n");
  EXPECT_FALSE(personal);
  // A whisper to BOB is read but not shown here.
  ASSERT_TRUE(Receive(Message(kNetMsgChat, {"AL", "BOB", "secret\n"}, 1), 9));
  EXPECT_STREQ(RecentChatLine(0, nullptr), "AL took the flag\n");

  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
  };
  std::vector<std::uint8_t> unended = Message(kNetMsgChat, {"BOB", ""}, -1);
  unended.insert(unended.end(), {'h', 'i'});
  const Case cases[] = {
      {"a text without its 0 byte", unended},
      {"no kind byte", Message(kNetMsgChat, {"BOB", "", "hi\n"}, -1)},
      {"kind 2", Message(kNetMsgChat, {"BOB", "", "hi\n"}, 2)},
      {"addressees of 256 characters", Message(kNetMsgChat, {"BOB", std::string(256, 'A'), "hi\n"}, 0)},
      {"a short announcement", Message(kNetMsgAnnounce, {""}, -1)},
      // The sender is the machine the line came from: member 7 is BOB's, not AL's,
      // and BO has no machine in the game.
      {"AL's name from BOB's machine", Message(kNetMsgChat, {"AL", "", "hi\n"}, 0)},
      {"this machine's name from BOB's", Message(kNetMsgChat, {"BO", "BO", "hi\n"}, 1)},
      {"a prefix of the sender's name", Message(kNetMsgChat, {"BO", "", "hi\n"}, 0)},
  };
  for (const Case& c : cases) {
    testsupport::ClearConsoleLines();
    plat::SleepMs(1000);
    EXPECT_FALSE(Receive(c.bytes)) << c.what;
    EXPECT_EQ(testsupport::CountConsoleLines("Warning: "), 1) << c.what;
    EXPECT_STREQ(RecentChatLine(0, nullptr), "AL took the flag\n") << c.what;
  }
  // Within a second of the last warning the next one is not printed.
  testsupport::ClearConsoleLines();
  EXPECT_FALSE(Receive(Message(kNetMsgChat, {"BOB", "", "hi\n"}, 2)));
  EXPECT_EQ(testsupport::CountConsoleLines("Warning: "), 0);
}

TEST_F(ChatMessagesTest, TheHelpFileKeepsFortyEntriesOfSeventyFiveCharacters) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> entries;
  };
  std::string fifty;
  for (int i = 0; i < 50; ++i) fifty += "line " + std::to_string(i) + "\n";
  std::vector<std::string> firstForty;
  for (int i = 0; i < 40; ++i) firstForty.push_back("line " + std::to_string(i));
  const Case cases[] = {
      // The 76th character is skipped; the rest is the next entry.
      {"80 characters", std::string(75, 'a') + "Xbcde\n", {std::string(75, 'a'), "bcde"}},
      {"exactly 75: the line feed is the skipped character", std::string(75, 'a') + "\nb\n", {std::string(75, 'a'), "b"}},
      {"an empty line and CR LF", "one\r\n\r\ntwo\r\n", {"one", "", "two"}},
      {"a last line without LF", "one\ntwo", {"one"}},
      {"50 lines", fifty, firstForty},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(ChatFileRead(c.text.data(), c.text.size()), int(c.entries.size())) << c.what;
    for (int i = 0; i < int(c.entries.size()); ++i) EXPECT_EQ(ChatFileEntry(i), c.entries[i]) << c.what << " " << i;
    EXPECT_EQ(ChatFileEntry(int(c.entries.size())), nullptr) << c.what;
  }
}

}  // namespace
