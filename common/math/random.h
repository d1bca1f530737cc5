// The program's own random generator: a linear congruential generator returning
// 0..32767. Every draw of the simulation comes from here, never from the C library,
// so that the machines of a network game, seeded alike, draw alike. Each program and
// module that links this library has its own generator.
#pragma once

#include <cstdint>

inline constexpr int kRandomMax = 32767;

void RandomSeed(std::uint32_t seed);
int Random();  // 0..32767
std::uint32_t RandomState();

// A generator of its own, for code that must not disturb the shared sequence.
class RandomGenerator {
 public:
  explicit RandomGenerator(std::uint32_t seed = 1) : state_(seed) {}
  void Seed(std::uint32_t seed) { state_ = seed; }
  int Next() {
    state_ = state_ * 214013u + 2531011u;
    return int((state_ >> 16) & 0x7FFF);
  }
  std::uint32_t state() const { return state_; }

 private:
  std::uint32_t state_;
};
