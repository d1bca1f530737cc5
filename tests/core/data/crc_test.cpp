#include "game/core/data/crc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Crc16Case {
  std::vector<std::uint8_t> bytes;
  std::uint16_t expected;
};

class Crc16Table : public ::testing::TestWithParam<Crc16Case> {};

// Expected values worked out by hand from the byte step (table step, then the byte
// sign-extended and XORed in).
TEST_P(Crc16Table, MatchesTheGamesByteStep) {
  const auto& c = GetParam();
  EXPECT_EQ(Crc16Update(c.bytes.data(), int(c.bytes.size())), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Vectors, Crc16Table,
                         ::testing::Values(Crc16Case{{'a', 'b', 'c'}, 0x1EE4}, Crc16Case{{0x80}, 0xFF80},
                                           Crc16Case{{0x7F}, 0x007F}, Crc16Case{{0xFF}, 0xFFFF},
                                           Crc16Case{{0x01, 0x00}, 0x0100}, Crc16Case{{0x01, 0x00, 0x00}, 0x1021}, Crc16Case{{}, 0x0000}),
                         [](const auto& info) { return "v" + std::to_string(info.index); });

TEST(Crc16, NegativeLengthIsZero) {
  const std::uint8_t b = 1;
  EXPECT_EQ(Crc16Update(&b, -3), 0);
}

TEST(Crc32, JamCrcCheckValues) {
  const std::string check = "123456789";
  EXPECT_EQ(Crc32(check.data(), std::uint32_t(check.size())), 0x340BC6D9u);
  EXPECT_EQ(Crc32(nullptr, 0), 0xFFFFFFFFu);
  const std::uint8_t zeros[4] = {0, 0, 0, 0};
  EXPECT_EQ(Crc32(zeros, 4), ~0x2144DF1Cu);  // the common CRC-32 of four zero bytes is 0x2144DF1C
}

TEST(Crc32, UpdateContinuesAChecksum) {
  const std::string text = "The quick brown fox jumps over the lazy dog";
  const auto* p = text.data();
  const auto n = std::uint32_t(text.size());
  EXPECT_EQ(Crc32Update(0xFFFFFFFFu, p, n), Crc32(p, n));
  EXPECT_EQ(Crc32Update(Crc32(p, 10), p + 10, n - 10), Crc32(p, n));
  EXPECT_EQ(Crc32Update(0x12345678u, p, 0), 0x12345678u);
  EXPECT_EQ(Crc32(p, n), ~0x414FA339u);  // the common CRC-32 of this sentence is 0x414FA339
}

}  // namespace
