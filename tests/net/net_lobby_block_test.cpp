// The lobby's settings block, read as the game reads it: its size asked first, then
// the block into a buffer of that size.
#include <gtest/gtest.h>

#include <string>

#include "platform/net/net_lobby.h"
#include "platform/system/system.h"
#include "tests/support/temp_folder.h"

namespace {

TEST(NetLobbyBlock, TheSizeIsAskedFirstAndAShortBufferIsRefused) {
  testsupport::TempFolder folder;
  plat::NetLobbySettings s;
  s.create = false;
  s.game = "Friday Game";
  s.maxPlayers = 8;
  s.player = "ANNA";
  s.kind = plat::kNetKindTcpIp;
  s.address = "127.0.0.1:4000";
  const std::string text = plat::WriteLobbySettings(s);
  plat::SetEnv("TARVEX_LOBBY", folder.Write("lobby.txt", text));

  std::uint32_t size = 0;
  EXPECT_EQ(plat::GetLobbySettings(nullptr, size), plat::kNetBufferTooSmall);
  EXPECT_EQ(size, text.size());
  std::string block(size, '\0');
  std::uint32_t shortSize = size - 1;
  EXPECT_EQ(plat::GetLobbySettings(block.data(), shortSize), plat::kNetBufferTooSmall);
  EXPECT_EQ(shortSize, text.size());
  EXPECT_EQ(plat::GetLobbySettings(block.data(), size), plat::kNetOk);
  EXPECT_EQ(block, text);
  plat::NetLobbySettings back;
  ASSERT_EQ(plat::ReadLobbySettings(back), plat::kNetOk);
  EXPECT_EQ(back.game, "Friday Game");
  EXPECT_EQ(back.address, "127.0.0.1:4000");

  // A damaged file: not lobbied, at the size query already.
  plat::SetEnv("TARVEX_LOBBY", folder.Write("bad.txt", "tarvex-lobby 1\ncreate perhaps\n"));
  size = 0;
  EXPECT_EQ(plat::GetLobbySettings(nullptr, size), plat::kNetNotLobbied);
  EXPECT_EQ(plat::ReadLobbySettings(back), plat::kNetNotLobbied);
  plat::UnsetEnv("TARVEX_LOBBY");
  EXPECT_EQ(plat::GetLobbySettings(nullptr, size), plat::kNetNotLobbied);
}

}  // namespace
