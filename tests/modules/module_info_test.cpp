/*
 * Checks how a module description is measured, written into a caller's block and judged sound,
 * using one description whose text lengths are known. The first test takes the in-out size through
 * its cases and counts the probe's runs in a global that it resets before each fill that counts
 * them. The second checks the layout of a filled record, then damages it step by step to see the
 * soundness check refuse it.
 */
#include "screen/core/module/module_info.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

int s_probes = 0;
// Gives suitability, availability and score, in that order. The numbers differ from the zeros in
// kDesc, so a filled record shows which of the two ratings was used.
ModuleRating Probe() {
  ++s_probes;
  return {90, 100, 10000};
}

const ModuleDescription kDesc{"OpenGL", "Credits", "QN16.1.1.0", "(c) 2026", "A description", 1, {0, 0, 0}, Probe};

TEST(ModuleInfoRecord, SizeProtocol) {
  const std::uint32_t needed = ModuleInfoSize(kDesc);
  EXPECT_EQ(needed, sizeof(ModuleInfo) + 7 + 8 + 11 + 9 + 14);
  EXPECT_EQ(FillModuleInfo(nullptr, nullptr, kDesc), kResultBadArgument);

  std::uint32_t size = 0;
  EXPECT_EQ(FillModuleInfo(nullptr, &size, kDesc), kResultRecordTooSmall);
  EXPECT_EQ(size, needed);

  // One byte short: the needed size, and nothing written into the record.
  std::vector<std::uint8_t> block(needed + 16, 0xAB);
  // The 16 bytes past the needed size are a guard: they must still hold 0xAB after a fill.
  auto* info = reinterpret_cast<ModuleInfo*>(block.data());
  size = needed - 1;
  EXPECT_EQ(FillModuleInfo(info, &size, kDesc), kResultRecordTooSmall);
  EXPECT_EQ(size, needed);
  for (std::uint8_t b : block) ASSERT_EQ(b, 0xAB);

  // Exactly the size, and 1000000 exactly (a plain size): filled with the probe.
  for (std::uint32_t given : {needed, kModuleInfoNoProbe}) {
    // The block is as large as the size claims, so the 1000000 case is a truthful plain size.
    std::vector<std::uint8_t> big(std::max<std::uint32_t>(given, needed), 0xAB);
    auto* r = reinterpret_cast<ModuleInfo*>(big.data());
    size = given;
    s_probes = 0;
    ASSERT_EQ(FillModuleInfo(r, &size, kDesc), kResultOk);
    // The size comes back as the bytes used, even when 1000000 was given.
    EXPECT_EQ(size, needed);
    EXPECT_EQ(s_probes, 1);
    EXPECT_EQ(r->suitability, 90);
    EXPECT_EQ(r->availability, 100);
    EXPECT_EQ(r->score, 10000u);
  }

  // Above 1000000: no probe, the unprobed rating, and the size without the flag.
  size = needed + kModuleInfoNoProbe;
  s_probes = 0;
  ASSERT_EQ(FillModuleInfo(info, &size, kDesc), kResultOk);
  EXPECT_EQ(size, needed);
  EXPECT_EQ(s_probes, 0);
  // Zero is the rating stored in kDesc; a probe would have left 10000 here.
  EXPECT_EQ(info->score, 0u);
  EXPECT_EQ(info->availability, 0);
  EXPECT_EQ(block[needed], 0xAB) << "nothing written behind the record";
}

TEST(ModuleInfoRecord, FixedFieldsAndTextsBackToBack) {
  const std::uint32_t needed = ModuleInfoSize(kDesc);
  std::vector<std::uint8_t> block(needed, 0xCD);
  auto* info = reinterpret_cast<ModuleInfo*>(block.data());
  std::uint32_t size = needed;
  ASSERT_EQ(FillModuleInfo(info, &size, kDesc), kResultOk);
  EXPECT_EQ(info->headerSize, sizeof(ModuleInfo));
  EXPECT_EQ(info->word4, 1);
  EXPECT_EQ(info->word6, 1);
  EXPECT_EQ(info->word16, 586u);
  EXPECT_EQ(info->word20, 100u);
  EXPECT_EQ(info->word24, 200u);
  // The block was filled with 0xCD, so zeros here prove that the reserved bytes were written.
  for (std::uint8_t b : info->reserved) ASSERT_EQ(b, 0);
  const char* base = reinterpret_cast<const char*>(info);
  // The texts start right behind the fixed part, each one byte past the zero that ends the one
  // before.
  EXPECT_EQ(info->name, base + sizeof(ModuleInfo));
  EXPECT_EQ(info->credits, info->name + std::strlen(info->name) + 1);
  EXPECT_EQ(info->version, info->credits + std::strlen(info->credits) + 1);
  EXPECT_EQ(info->legalNotice, info->version + std::strlen(info->version) + 1);
  EXPECT_EQ(info->description, info->legalNotice + std::strlen(info->legalNotice) + 1);
  EXPECT_EQ(info->description + std::strlen(info->description), base + needed - 1) << "last zero ends the record";
  EXPECT_STREQ(info->description, "A description");
  EXPECT_TRUE(ModuleInfoIsSound(info, size));

  // The callers' check refuses records whose texts leave the block.
  EXPECT_FALSE(ModuleInfoIsSound(info, size - 1)) << "last text not terminated inside";
  info->version = base - 8;
  EXPECT_FALSE(ModuleInfoIsSound(info, size));
  // Puts the version back on a text inside the block, so the next refusal can only come from
  // headerSize.
  info->version = info->credits;
  info->headerSize = 116;
  EXPECT_FALSE(ModuleInfoIsSound(info, size));
}

}  // namespace
