/*
 * Checks the generator's fixed sequence for a known seed, and that the shared generator repeats
 * after reseeding and stays within 0 to kRandomMax.
 */
#include "common/math/random.h"

#include <gtest/gtest.h>

namespace {

TEST(Random, KnownSequenceFromSeedOne) {
  // The generator's first draws from seed 1 (x = x * 214013 + 2531011; x >> 16 & 0x7FFF).
  RandomGenerator g(1);
  // 214013 + 2531011 = 2745024, and shifted right by 16 that is 41.
  EXPECT_EQ(g.Next(), 41);
  EXPECT_EQ(g.Next(), 18467);
  EXPECT_EQ(g.Next(), 6334);
}

TEST(Random, SharedGeneratorRepeatsForTheSameSeedAndStaysInRange) {
  RandomSeed(1234);
  int first[8];
  for (int& v : first) v = Random();
  RandomSeed(1234);
  for (int v : first) EXPECT_EQ(Random(), v);
  for (int i = 0; i < 10000; ++i) {
    int v = Random();
    ASSERT_GE(v, 0);
    ASSERT_LE(v, kRandomMax);
  }
}

}  // namespace
