// Player records and award tables over arbitrary bytes: the input's first 124 bytes
// are a career record (read back through the record file), the next ones a game's
// counters and roster bits. The awards keep to their tables (0 or 1 per award, display
// entries of awarded numbers, ribbons and medals never together), the career's words
// never wrap, and a record of any other length reads as none.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>

#include "game/frontend/records/awards.h"
#include "platform/system/files.h"
#include "tests/fuzz/fuzz_folder.h"

namespace {

std::uint32_t Word(const std::uint8_t* data, std::size_t size, std::size_t& at) {
  std::uint32_t v = 0;
  for (int b = 0; b < 4; ++b, ++at)
    if (at < size) v |= std::uint32_t(data[at]) << (8 * b);
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool moved = plat::SetCurrentFolder(fuzzsupport::ScratchFolder("player_record").string());
  if (!moved) __builtin_trap();
  // The record file: the first 124 bytes (all when fewer), one more when the last
  // input byte is odd.
  std::size_t fileBytes = std::min(size, kRecordBytes);
  if (size > kRecordBytes && (data[size - 1] & 1)) ++fileBytes;
  std::filesystem::create_directories("DATA/CONFIG");
  fuzzsupport::WriteInput("DATA/CONFIG/ABE_SW.DAT", data, fileBytes);
  bool found = false;
  const PlayerRecord career = ReadPlayerRecord("ABE", false, &found);
  if (found != (fileBytes == kRecordBytes)) __builtin_trap();
  if (!found && career != PlayerRecord{}) __builtin_trap();
  if (found && career != RecordFromBytes(data)) __builtin_trap();
  std::filesystem::remove("DATA/CONFIG/ABE_SW.DAT.bad");

  std::size_t at = std::min(size, kRecordBytes);
  AwardInputs in;
  in.damage = Word(data, size, at);
  in.ownAssets = Word(data, size, at);
  in.totalAssets = Word(data, size, at);
  in.towers = std::uint16_t(Word(data, size, at));
  in.buildings = std::uint16_t(Word(data, size, at));
  const std::uint32_t small = Word(data, size, at);
  in.flags = std::uint8_t(small);
  in.carriers = std::uint8_t(small >> 8);
  in.vehicles = Word(data, size, at);
  in.bits = Word(data, size, at);
  const GameAwards a = WorkOutAwards(in);
  int ribbons = 0, medals = 0;
  for (int i = 0; i < kRibbonCount; ++i) {
    if (a.result[std::size_t(kWordRibbon0 + i)] > 1) __builtin_trap();
    ribbons += int(a.result[std::size_t(kWordRibbon0 + i)]);
  }
  for (int i = 0; i < kMedalCount; ++i) {
    if (a.result[std::size_t(kWordMedal0 + i)] > 1) __builtin_trap();
    medals += int(a.result[std::size_t(kWordMedal0 + i)]);
  }
  if (ribbons && medals) __builtin_trap();
  for (int i = 0; i < 3; ++i) {
    const int r = a.ribbons[std::size_t(i)], m = a.medals[std::size_t(i)], s = a.specials[std::size_t(i)];
    if (r > kRibbonCount || (r && a.result[std::size_t(kWordRibbon0 + r - 1)] != 1)) __builtin_trap();
    if (m > kMedalCount || (m && a.result[std::size_t(kWordMedal0 + m - 1)] != 1)) __builtin_trap();
    if (s > 12) __builtin_trap();
  }
  const int mission = int(std::int8_t(in.bits >> 24));
  const std::uint32_t points = NewCareerPoints(career[kWordPoints], a.result[kWordPoints], (in.bits >> 23) & 1,
                                               mission, in.bits);
  if (((in.bits >> 23) & 1) && points < career[kWordPoints]) __builtin_trap();
  PlayerRecord after = career;
  AddGameToCareer(after, a.result, points);
  for (int i = 1; i < kRecordWords; ++i)
    if (after[std::size_t(i)] < career[std::size_t(i)]) __builtin_trap();
  std::uint8_t bytes[kRecordBytes];
  RecordToBytes(after, bytes);
  if (RecordFromBytes(bytes) != after) __builtin_trap();
  return 0;
}
