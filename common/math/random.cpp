#include "common/math/random.h"

namespace {
RandomGenerator g_random;  // default seed 1 until the game seeds it
}

void RandomSeed(std::uint32_t seed) { g_random.Seed(seed); }
int Random() { return g_random.Next(); }
std::uint32_t RandomState() { return g_random.state(); }
