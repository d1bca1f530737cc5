// The forget list: "forget" and "remember" with their notices, the forgotten-by list
// the others' notices fill (whole names only), "Message blocked by: ", received
// notices from the wire, and lines from forgotten players.
#include "game/net/chat/forget_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/net/chat/chat_names.h"
#include "platform/system/system.h"
#include "tests/net/chat/chat_fixture.h"

namespace {

using namespace chat_fixture;

class ForgetListTest : public ChatGameTest {
 protected:
  // A received forget notice from member `from`, laid over its bytes.
  bool Notice(std::uint32_t from, std::vector<std::uint8_t> bytes) {
    bytes_ = std::move(bytes);
    NetMessageBuffer message;
    NetBufferAttach(&message, bytes_.data(), std::uint32_t(bytes_.size()));
    message.sender = from;
    return ChatReceiveForgetNotice(&message);
  }
  static std::vector<std::uint8_t> Bytes(const std::string& sender, const std::string& list, bool ended = true) {
    std::vector<std::uint8_t> m{kNetMsgForgetNotice};
    m.insert(m.end(), sender.begin(), sender.end());
    m.push_back(0);
    m.insert(m.end(), list.begin(), list.end());
    if (ended) m.push_back(0);
    return m;
  }
  std::vector<std::uint8_t> bytes_;
};

TEST_F(ForgetListTest, ForgetAllListsEveryPlayerAndEachChangeSendsTheList) {
  Type("forget all");
  EXPECT_EQ(Newest(), "All players forgotten");
  EXPECT_EQ(ChatJoinNames(ChatNames().forget), "BOB BOLT ALF ");
  Type("remember bolt");
  EXPECT_EQ(Newest(), "Forget list: BOB ALF ");
  EXPECT_TRUE(ChatNames().forget[1].empty());  // a free slot in the middle
  Type("forget  b-o-l-t");  // every character but letters and digits is a space: b, o, l, t
  EXPECT_EQ(Newest(), "Forget list: BOB ALF ");
  Type("forget bolt");
  EXPECT_EQ(ChatNames().forget[1], "BOLT");  // the first free slot takes it
  Type("forget bolt");  // once only
  EXPECT_EQ(Newest(), "Forget list: BOB BOLT ALF ");
  Type("remember all");
  EXPECT_EQ(Newest(), "Forget list empty");
  Type("Forget");
  EXPECT_EQ(Newest(), "Forget list empty.");
  EXPECT_EQ(SentNotices(), (std::vector<std::string>{"ALF:BOB BOLT ALF ", "ALF:BOB ALF ", "ALF:BOB ALF ",
                                                     "ALF:BOB BOLT ALF ", "ALF:BOB BOLT ALF ", "ALF:", "ALF:"}));
  // "all" is a name when exactly one player's name begins with it.
  Name(3, "ALLY", 4, 1, 13);
  Type("forget all");
  EXPECT_EQ(Newest(), "Forget list: ALLY ");
}

TEST_F(ForgetListTest, ASeventeenthNameIsRefusedWithoutANotice) {
  for (int i = 0; i < kChatNameSlots; ++i) ChatNames().forget[i] = "P" + std::to_string(i);
  Type("forget bob");
  EXPECT_EQ(Newest(), "Forget list full");
  EXPECT_TRUE(SentNotices().empty());
  EXPECT_FALSE(ChatForgetListHas("BOB"));
  // Without a network game the list still changes; nothing is sent.
  g_netConnection.isConnected = 0;
  ChatNames().forget[3].clear();
  Type("forget bob");
  EXPECT_TRUE(ChatForgetListHas("bob"));
  EXPECT_TRUE(g_netSendLog.empty());
}

TEST_F(ForgetListTest, ANoticeMarksThisPlayerForgottenOnlyByItsWholeName) {
  struct Case {
    const char* own;      // this player's name
    const char* list;     // the list BOB sends
    const char* printed;  // the chat line it gives, "" none
  };
  const Case cases[] = {
      {"ALF", "bolt alf ", "BOB has forgotten you."},
      {"ALF", "BOLT ALF ", ""},  // the same again
      {"ALF", "BOLT ", "BOB has remembered you."},
      {"ALF", "", ""},
      // BO is the beginning of BOB, not BOB: forgetting BOB forgets neither BO nor B.
      {"BO", "BOB ", ""},
      {"B", "BOB ", ""},
      {"AL", "ALF BOLT ", ""},
      {"LF", "ALF ", ""},
  };
  for (const Case& c : cases) {
    std::strcpy(player_.name, c.own);
    ChatPrintf("-");
    ChatForgetNotice("BOB", c.list);
    EXPECT_EQ(Newest(), *c.printed ? c.printed : "-") << c.own << " [" << c.list << "]";
  }
  std::strcpy(player_.name, "ALF");
  ChatForgetNotice("BOB", "ALF ");
  Type("forget ?");
  EXPECT_EQ(Newest(), "You are forgotten by: BOB ");
}

TEST_F(ForgetListTest, ALineIsReportedBlockedByTheWholeNamesOfItsAddresseesThatForgotThisPlayer) {
  Name(1, "BO", 3, 1, 9);
  ChatForgetNotice("BO", "ALF ");
  ChatPrintf("-");
  Type("/bob psst");  // BO is no addressee of a line to BOB
  EXPECT_EQ(Lines(2)[0], "-");
  Type("bo psst");  // an open line to BO
  EXPECT_EQ(Newest(), "Message blocked by: BO ");
  ChatForgetNotice("BOB", "ALF ");
  Type("hello");
  EXPECT_EQ(Newest(), "Message blocked by: BO BOB ");
  Type("forget ?");
  EXPECT_EQ(Newest(), "You are forgotten by: BO BOB ");
}

TEST_F(ForgetListTest, ANoticeFromTheWireCountsOnlyForThePlayerItsConnectionPlays) {
  struct Case {
    const char* what;
    std::uint32_t from;
    std::vector<std::uint8_t> bytes;
    bool taken;
    bool warned;
  };
  std::string seventeen;
  for (int i = 0; i < 17; ++i) seventeen += "X ";
  std::vector<std::uint8_t> noList = Bytes("BOB", "", false);
  noList.pop_back();  // the sender's 0 byte gone too
  const Case cases[] = {
      {"another machine naming BOB", 9, Bytes("BOB", "ALF "), false, false},
      {"a machine that plays nobody", 21, Bytes("ZED", "ALF "), false, false},
      {"a list without its 0 byte", 7, Bytes("BOB", "ALF ", false), false, true},
      {"no list at all", 7, noList, false, true},
      {"17 names", 7, Bytes("BOB", seventeen + "ALF "), false, true},
      {"a name of 5 letters", 7, Bytes("BOB", "ALFIE ALF "), false, true},
      {"BOB's machine", 7, Bytes("bob", "ALF "), true, false},
  };
  for (const Case& c : cases) {
    testsupport::ClearConsoleLines();
    plat::SleepMs(1000);
    EXPECT_EQ(Notice(c.from, c.bytes), c.taken) << c.what;
    EXPECT_EQ(testsupport::ConsoleSaid("Warning: "), c.warned) << c.what;
    EXPECT_EQ(ChatJoinNames(ChatNames().forgottenBy), c.taken ? "BOB " : "") << c.what;
  }
  EXPECT_EQ(Newest(), "BOB has forgotten you.");
}

// A machine of the session that plays nobody in the game forgets for nobody, even
// under its own player's name; between games that name is all a machine has.
TEST_F(ForgetListTest, InAGameANoticeCountsOnlyFromAMachineThatPlaysAParticipant) {
  plat::SetEnv("TARVEX_NET_PORT", "0");
  g_netConnection.NetSetWindowAndApp(nullptr, kApplicationGuid);
  ASSERT_EQ(g_netConnection.NetHostSession(kNetKindIpx, "Duel", "ZED", nullptr, 0), 0u);
  const std::uint32_t zed = g_netConnection.localPlayer;
  ASSERT_NE(zed, 0u);
  EXPECT_FALSE(Notice(zed, Bytes("ZED", "ALF ")));
  EXPECT_EQ(ChatJoinNames(ChatNames().forgottenBy), "");
  g_currentGame = nullptr;
  EXPECT_TRUE(Notice(zed, Bytes("ZED", "ALF ")));
  EXPECT_EQ(ChatJoinNames(ChatNames().forgottenBy), "ZED ");
  g_currentGame = game_.get();
  g_netConnection.NetDisconnect();
  g_netConnection.isConnected = 1;
}

TEST_F(ForgetListTest, LinesFromAForgottenPlayerAreNeverShown) {
  Type("forget bob");
  ChatPrintf("-");
  ChatShowLine("BOB", "", "hi all\n", 0);
  ChatShowLine("BOB", "ALF", "psst\n", 1);
  ChatShowLine("bob", "ALF", "psst\n", 1);
  EXPECT_EQ(Newest(), "-");
  ChatShowLine("BOLT", "ALF", "psst\n", 1);
  EXPECT_EQ(Newest(), "\x03" "d(BOLT) Whispers to \x03" "aALF\x03" "d: psst");
  // A new game forgets the lists.
  ChatReset();
  ChatShowLine("BOB", "", "hi all\n", 0);
  EXPECT_EQ(Newest(), "\x03" "c(BOB) hi all");
}

}  // namespace
