// The awards of one game and what they add to a player's career: ribbons or medals by
// the share of the damage the player made, special achievements by the roster's flag
// bits, the game's points and the career's new points with the single-player caps.
#pragma once

#include <array>
#include <cstdint>

#include "game/frontend/records/player_record.h"

struct RosterRecord;

// What one player's awards are worked out from.
struct AwardInputs {
  std::uint32_t damage = 0;       // a: damage made
  std::uint32_t ownAssets = 0;    // b: the player's assets at game start
  std::uint32_t totalAssets = 0;  // T: all players' assets at game start
  std::uint16_t towers = 0;       // c: flag towers destroyed
  std::uint16_t buildings = 0;    // d: primary buildings destroyed
  std::uint8_t flags = 0;         // e: flags captured
  std::uint8_t carriers = 0;      // g: carriers destroyed
  std::uint32_t vehicles = 0;     // h: vehicles destroyed
  std::uint32_t bits = 0;         // the roster's flag bits
};

// The roster's flag bits the awards read.
inline constexpr std::uint32_t kAwardTookPart = 0x1, kAwardCheated = 0x2, kAwardTeamWon = 0x4,
                               kAwardCounted = 0x10, kAwardNotHuman = 0x20;

// One game's result for a player: the record layout with 0 or 1 per award, and the
// three display lists (award number + 1 in the order won, 0 empty).
struct GameAwards {
  PlayerRecord result{};
  std::array<std::uint8_t, 3> ribbons{}, medals{}, specials{};
};

// X: the integer part of a / (T - b) x 100, with T - b taken as 1 when it is 0.
std::int64_t AwardRatio(std::uint32_t damage, std::uint32_t ownAssets, std::uint32_t totalAssets);
// The awards, counters and points (word 0) of one game.
GameAwards WorkOutAwards(const AwardInputs& in);
// The career points after a game of `gamePoints`: uncapped for multiplayer careers and
// from level 8; below it capped by the level, or by the mission the map belongs to when
// the player's team won a mission above his level without cheating.
std::uint32_t NewCareerPoints(std::uint32_t points, std::uint32_t gamePoints, bool multiplayer, int mission,
                              std::uint32_t bits);
// Adds the game's counters and awards (words 1 to 30) to the career and sets its points.
void AddGameToCareer(PlayerRecord& career, const PlayerRecord& result, std::uint32_t newPoints);

// What counting a game needs beside the roster record.
struct CareerContext {
  bool multiplayer = false;
  bool tutorial = false;  // a "-Learn" map played offline: nothing is written
  int mission = 1;        // of the map played
};
// The awards of a roster record's game, counted once into the player's career file:
// the record gets flag 0x10, and nothing is written for a tutorial or a game with
// cheats. `assetTotal` is T.
GameAwards CountPlayerGame(RosterRecord& roster, std::uint32_t assetTotal, const CareerContext& context);
