#include "game/frontend/records/awards.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "game/net/player_roster.h"

namespace {

constexpr std::uint32_t kTowerPoints = 50, kBuildingPoints = 50, kFlagPoints = 500, kCarrierPoints = 1000,
                        kVehiclePoints = 100, kSpecialPoints = 5000;
constexpr std::uint32_t kMedalPoints[kMedalCount] = {500, 600, 700, 800, 900, 1000, 1100, 1300, 1500};
constexpr int kUncappedLevel = 8;

std::uint32_t RibbonPoints(int n) { return 100 + 20 * std::uint32_t(n); }

// Sums that stay at the largest word instead of wrapping (a record read from a file may
// hold anything).
std::uint32_t Add(std::uint32_t a, std::uint64_t b) {
  const std::uint64_t sum = std::uint64_t(a) + b;
  return sum > 0xFFFFFFFFu ? 0xFFFFFFFFu : std::uint32_t(sum);
}

// A family of awards: the highest threshold met gives its award, at most one.
struct Step {
  std::uint32_t atLeast;
  int award;
};
int Highest(std::uint32_t value, std::initializer_list<Step> steps) {
  for (const Step& s : steps)
    if (value >= s.atLeast) return s.award;
  return -1;
}

struct SpecialGroup {
  std::uint32_t bits[4];
  int numbers[4];
  int count;
  std::uint32_t precedenceBit;
  int precedenceNumber;
};
constexpr SpecialGroup kSpecialGroupsTable[kSpecialGroups] = {
    {{0x100, 0x200, 0x4000, 0x20000}, {1, 2, 7, 10}, 4, 0x10000, 9},
    {{0x800, 0x80000, 0x400, 0}, {4, 12, 3, 0}, 3, 0x40000, 11},
    {{0x2000, 0x1000, 0, 0}, {6, 5, 0, 0}, 2, 0x8000, 8},
};

void Append(std::array<std::uint8_t, 3>& list, int value) {
  for (auto& entry : list)
    if (entry == 0) {
      entry = std::uint8_t(value);
      return;
    }
}

}  // namespace

std::int64_t AwardRatio(std::uint32_t damage, std::uint32_t ownAssets, std::uint32_t totalAssets) {
  double others = double(totalAssets) - double(ownAssets);
  if (others == 0) others = 1;
  return std::int64_t(std::trunc(double(damage) / others * 100.0));
}

GameAwards WorkOutAwards(const AwardInputs& in) {
  GameAwards out;
  PlayerRecord& r = out.result;
  const std::int64_t x = AwardRatio(in.damage, in.ownAssets, in.totalAssets);
  if (!(in.bits & kAwardCheated)) {
    r[kWordDamage] = in.damage;
    r[kWordVehicles] = in.vehicles;
    r[kWordCarriers] = in.carriers;
    r[kWordBuildings] = in.buildings;
    r[kWordFlags] = in.flags;
    r[kWordTowers] = in.towers;
  }
  std::array<int, 3> won{-1, -1, -1};
  int firstWord = 0;
  std::array<std::uint8_t, 3>* list = nullptr;
  if (x >= 15 && x <= 30) {
    won = {Highest(in.buildings, {{9, 2}, {5, 1}, {2, 0}}), Highest(in.towers, {{16, 6}, {12, 5}, {8, 4}, {4, 3}}),
           Highest(in.flags, {{13, 11}, {9, 10}, {6, 9}, {3, 8}, {1, 7}})};
    firstWord = kWordRibbon0;
    list = &out.ribbons;
  } else if (x > 30 && x <= 100) {
    won = {Highest(in.buildings, {{8, 1}, {4, 0}}), Highest(in.towers, {{16, 4}, {12, 3}, {4, 2}}),
           Highest(in.flags, {{10, 8}, {7, 7}, {3, 6}, {1, 5}})};
    firstWord = kWordMedal0;
    list = &out.medals;
  }
  std::uint64_t points = 0;
  if (list) {
    // The families' awards are numbered apart, so ascending order is family order.
    for (int award : won) {
      if (award < 0) continue;
      r[std::size_t(firstWord + award)] = 1;
      Append(*list, award + 1);
      points += firstWord == kWordRibbon0 ? RibbonPoints(award) : kMedalPoints[award];
    }
  }
  for (int g = 0; g < kSpecialGroups; ++g) {
    const SpecialGroup& group = kSpecialGroupsTable[g];
    std::uint32_t count = 0;
    int named = 0;
    for (int i = 0; i < group.count; ++i)
      if (in.bits & group.bits[i]) ++count, named = group.numbers[i];
    if (in.bits & group.precedenceBit) ++count, named = group.precedenceNumber;
    r[std::size_t(kWordSpecial1 + g)] = count;
    points += std::uint64_t(count) * kSpecialPoints;
    if (count) Append(out.specials, named);
  }
  points += std::uint64_t(kTowerPoints) * r[kWordTowers] + std::uint64_t(kBuildingPoints) * r[kWordBuildings] +
            std::uint64_t(kFlagPoints) * r[kWordFlags] + std::uint64_t(kCarrierPoints) * r[kWordCarriers] +
            std::uint64_t(kVehiclePoints) * r[kWordVehicles] + r[kWordDamage];
  r[kWordPoints] = Add(0, points);
  return out;
}

std::uint32_t NewCareerPoints(std::uint32_t points, std::uint32_t gamePoints, bool multiplayer, int mission,
                              std::uint32_t bits) {
  const std::uint32_t sum = Add(points, gamePoints);
  const std::uint32_t level = points / kPointsPerLevel;
  if (multiplayer || level >= kUncappedLevel) return sum;
  mission = std::clamp(mission, 1, 9);
  if (std::uint32_t(mission) > level && (bits & kAwardTeamWon) && !(bits & kAwardCheated))
    return std::max(std::min(sum, std::uint32_t(mission) * kPointsPerLevel - 1), (level + 1) * kPointsPerLevel);
  return std::min(sum, (level + 1) * kPointsPerLevel - 1);
}

void AddGameToCareer(PlayerRecord& career, const PlayerRecord& result, std::uint32_t newPoints) {
  for (int i = kWordDamage; i < kRecordWords; ++i)
    career[std::size_t(i)] = Add(career[std::size_t(i)], result[std::size_t(i)]);
  career[kWordPoints] = newPoints;
}

GameAwards CountPlayerGame(RosterRecord& roster, std::uint32_t assetTotal, const CareerContext& context) {
  char name[sizeof roster.name + 1] = {};
  std::copy(std::begin(roster.name), std::end(roster.name), name);
  PlayerRecord career = ReadPlayerRecord(name, context.multiplayer);
  AwardInputs in;
  in.damage = roster.points;
  in.ownAssets = roster.assets;
  in.totalAssets = assetTotal;
  in.towers = roster.counters[0];
  in.buildings = roster.counters[1];
  in.flags = roster.captures;
  in.carriers = roster.flag15Count;
  in.vehicles = roster.kills;
  in.bits = roster.flags;
  GameAwards awards = WorkOutAwards(in);
  if (roster.flags & kAwardCounted) return awards;
  roster.flags |= kAwardCounted;
  if (context.tutorial || (roster.flags & kAwardCheated)) return awards;
  AddGameToCareer(career, awards.result,
                  NewCareerPoints(career[kWordPoints], awards.result[kWordPoints], context.multiplayer,
                                  context.mission, roster.flags));
  WritePlayerRecord(name, context.multiplayer, career);
  return awards;
}
