// The route search: trivial answers, failures, the node limit, time slices, the marks it
// leaves, road squaring, and a randomized comparison with a plain rendering of its rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>

#include "platform/system/clock.h"
#include "tests/players/paths/path_test_map.h"
#include "tests/players/paths/plain_search.h"

namespace {

using pathtest::Cells;
using pathtest::NoMarks;
using pathtest::TestMap;
using Route = std::vector<std::pair<int, int>>;

const std::vector<std::string> kField = {
    "1111111111", "1111111111", "1111111111", "1111111111", "1111111111",
    "1111111111", "1111111111", "1111111111", "1111111111", "1111111111",
};

struct Searcher {
  Searcher() { PathfinderInit(&pf); }
  ~Searcher() {
    PathfinderReset(&pf);
    g_pathClock = plat::TimeMs;
  }
  Route Find(int x0, int y0, int x1, int y1, std::uint32_t budget = 0xFFFFFFFFu) {
    PathNode* r = PathFind(&pf, std::uint8_t(x0), std::uint8_t(y0), std::uint8_t(x1), std::uint8_t(y1), budget);
    EXPECT_FALSE(PathIsPending(r));
    Route cells = Cells(r);
    // prev links mirror next links.
    const PathNode* prev = nullptr;
    for (const PathNode* n = r; n; prev = n, n = n->next) EXPECT_EQ(n->prev, prev);
    FreePath(r);
    return cells;
  }
  Pathfinder pf;
};

TEST(PathSearchTest, TrivialAnswersAndFailures) {
  struct Case {
    const char* name;
    std::vector<std::string> rows;
    std::uint8_t cls;
    bool fallback;
    int x0, y0, x1, y1;
    Route route;  // empty: the search fails
  };
  const std::vector<std::string> river = {"1111411111", "1111411111", "1111411111", "1111411111",
                                          "1111411111", "1111411111", "1111411111", "1111411111"};
  const Case cases[] = {
      {"same cell", kField, kPathClassTank, false, 3, 3, 3, 3, {{3, 3}}},
      {"straight neighbour", kField, kPathClassTank, false, 3, 3, 4, 3, {{4, 3}}},
      {"diagonal neighbour", kField, kPathClassTank, false, 3, 3, 2, 2, {{2, 2}}},
      {"two cells along x", kField, kPathClassTank, false, 3, 3, 5, 3, {{3, 3}, {4, 3}, {5, 3}}},
      {"goal in the last row", kField, kPathClassTank, false, 3, 3, 3, 9, {}},
      {"goal in the last column", kField, kPathClassJeep, false, 3, 3, 9, 3, {}},
      {"deep water stops the tank", river, kPathClassTank, false, 2, 3, 7, 3, {}},
      {"deep water stops the jeep", river, kPathClassJeep, false, 2, 3, 7, 3, {}},
      {"the jeep fallback crosses it", river, kPathClassJeep, true, 2, 3, 6, 3,
       {{2, 3}, {3, 3}, {4, 3}, {5, 3}, {6, 3}}},
      {"the PT boat stays on water", river, kPathClassPtBoat, false, 4, 0, 4, 5,
       {{4, 0}, {4, 1}, {4, 2}, {4, 3}, {4, 4}, {4, 5}}},
  };
  for (const Case& c : cases) {
    TestMap m(c.rows);
    ASSERT_TRUE(m.Build(c.cls)) << c.name;
    Searcher s;
    s.pf.jeepWaterFallback = c.fallback;
    EXPECT_EQ(s.Find(c.x0, c.y0, c.x1, c.y1), c.route) << c.name;
    EXPECT_TRUE(NoMarks(m.map)) << c.name;
    EXPECT_EQ(g_pendingSearches, 0u) << c.name;
  }
}

TEST(PathSearchTest, MarksKeepTheMapsOwnBits) {
  TestMap m(kField);
  for (std::uint8_t& f : m.map->cellFlags) f = 0x3F;
  ASSERT_TRUE(m.Build(kPathClassTank));
  Searcher s;
  EXPECT_FALSE(s.Find(1, 1, 7, 6).empty());
  for (std::uint8_t f : m.map->cellFlags) ASSERT_EQ(f, 0x3F);
}

TEST(PathSearchTest, NodeHeapDropsTheLastSlotAtTheLimit) {
  NodeHeap heap;
  for (int i = 0; i < 499; ++i) heap.Push(SearchNode{0, std::uint16_t(i), std::uint8_t(i % 256), std::uint8_t(i / 256)});
  EXPECT_EQ(heap.Count(), 499);
  EXPECT_EQ(heap.At(499).f, 498);
  heap.Push(SearchNode{0, 1000, 7, 7});  // the 500th push
  EXPECT_EQ(heap.Count(), 499);
  EXPECT_EQ(heap.At(499).f, 1000);
  EXPECT_EQ(heap.Find(242, 1), 0) << "the node that held slot 499 is gone";
  EXPECT_EQ(heap.Find(7, 7), 499);
  // Equal f never moves: the newer of two equal nodes stays below.
  NodeHeap small;
  small.Push(SearchNode{0, 5, 1, 0});
  small.Push(SearchNode{0, 5, 2, 0});
  small.Push(SearchNode{0, 4, 3, 0});
  EXPECT_EQ(small.Pop().x, 3);
  EXPECT_EQ(small.Pop().x, 1);
  EXPECT_EQ(small.Pop().x, 2);
}

// The route search's compact heaps are the same heap as NodeHeap slot for slot: random
// pushes (in both forms) with many equal f, pops, removals by cell and limits lowered and raised leave
// both with the same nodes in the same slots.
TEST(PathSearchTest, CellHeapMatchesNodeHeapSlotForSlot) {
  std::mt19937 rng(66);
  for (int round = 0; round < 40; ++round) {
    NodeHeap plain;
    CellHeap compact;
    const int limits[] = {1000, 500, 40, 12, 2};
    auto setLimit = [&](int limit) {
      plain.SetLimit(limit);
      compact.SetLimit(limit);
    };
    setLimit(limits[round % 5]);
    std::vector<int> held;  // the keys in both heaps
    auto refreshHeld = [&] {
      held.clear();
      for (int i = 1; i <= plain.Count(); ++i) held.push_back(plain.At(i).y * 256 + plain.At(i).x);
    };
    const int fRange = 1 + int(rng() % 40);
    for (int op = 0; op < 3000; ++op) {
      const unsigned what = rng() % 16;
      if (what < 9 || plain.Empty()) {
        int key;
        do key = int(rng() % 65536); while (std::find(held.begin(), held.end(), key) != held.end());
        const std::uint16_t f = std::uint16_t(op / 4 + int(rng() % std::uint32_t(fRange)));
        plain.Push(SearchNode{0, f, std::uint8_t(key & 255), std::uint8_t(key >> 8)});
        // Both forms of the push, the one for entries that rise and the plain one, and at
        // the limit the push that replaces the last entry.
        const CellHeap::Entry e = CellHeap::Make(f, key);
        const bool replacing = (op & 2) && compact.Count() >= 1 && compact.Count() + 1 == compact.Limit();
        if (replacing)
          (op & 1) ? compact.PushReplacingLast<true>(e) : compact.PushReplacingLast(e);
        else
          (op & 1) ? compact.Push<true>(e) : compact.Push(e);
      } else if (what < 14) {
        const SearchNode a = plain.Pop();
        const CellHeap::Entry b = compact.Pop();
        ASSERT_EQ(CellHeap::F(b), a.f) << "round " << round << " op " << op;
        ASSERT_EQ(CellHeap::Key(b), a.y * 256 + a.x) << "round " << round << " op " << op;
      } else if (what == 14) {
        const int key = held[rng() % held.size()];
        const int slot = compact.FindKey(key);
        ASSERT_EQ(slot, plain.FindKey(key));
        plain.RemoveAt(slot);
        compact.RemoveAt(slot);
      } else {
        setLimit(limits[rng() % 5]);
      }
      refreshHeld();
      ASSERT_EQ(compact.Count(), plain.Count()) << "round " << round << " op " << op;
      for (int i = 1; i <= plain.Count(); ++i) {
        ASSERT_EQ(compact.At(i), CellHeap::Make(plain.At(i).f, held[std::size_t(i - 1)]))
            << "round " << round << " op " << op << " slot " << i;
      }
    }
  }
}

std::uint32_t s_fakeNow = 0;
std::uint32_t FakeClock() { return s_fakeNow++; }

TEST(PathSearchTest, SlicedSearchGivesTheUnslicedPath) {
  const std::vector<std::string> rows = {"1111111111111", "1111111111111", "1111155111111", "1111155111111",
                                         "1111155111111", "1111155111111", "1111111111111", "1111111111111"};
  TestMap m(rows);
  ASSERT_TRUE(m.Build(kPathClassTank));
  Searcher s;
  const Route whole = s.Find(1, 4, 11, 4);
  ASSERT_FALSE(whole.empty());

  g_pathClock = FakeClock;
  int pending = 0;
  PathNode* r = nullptr;
  for (int x = 1;; ++pending) {
    // The vehicle moves on while the search runs: its start goes in front.
    r = PathFind(&s.pf, std::uint8_t(x), 4, 11, 4, 2);
    if (!PathIsPending(r)) break;
    EXPECT_EQ(g_pendingSearches, std::uint32_t(pending + 1));
    FreePath(r);
    if (pending == 2) x = 2;
  }
  EXPECT_GT(pending, 3);
  Route sliced = Cells(r);
  FreePath(r);
  ASSERT_FALSE(sliced.empty());
  EXPECT_EQ(sliced.front(), std::make_pair(2, 4));
  Route expected = whole;
  expected.front() = {2, 4};
  EXPECT_EQ(sliced, expected);
  EXPECT_TRUE(NoMarks(m.map));

  // The search's own tables rebuilt between slices (as after the grid was rebuilt with
  // the same costs): the nodes met so far keep their g.
  r = nullptr;
  for (pending = 0;; ++pending) {
    r = PathFind(&s.pf, 1, 4, 11, 4, 2);
    if (!PathIsPending(r)) break;
    FreePath(r);
    ++g_costGrid.generation;
  }
  EXPECT_GT(pending, 3);
  EXPECT_EQ(Cells(r), whole);
  FreePath(r);
  EXPECT_TRUE(NoMarks(m.map));
}

TEST(PathSearchTest, ASuspendedSearchAskedForAnotherGoalKeepsItsStoredGoal) {
  TestMap m(kField);
  ASSERT_TRUE(m.Build(kPathClassTank));
  Searcher s;
  const Route stored = s.Find(1, 1, 8, 8);
  ASSERT_FALSE(stored.empty());
  g_pathClock = FakeClock;
  PathNode* r = PathFind(&s.pf, 1, 1, 8, 8, 1);
  ASSERT_TRUE(PathIsPending(r));
  for (int calls = 0; PathIsPending(r) && calls < 1000; ++calls) {
    FreePath(r);
    r = PathFind(&s.pf, 2, 1, 1, 7, 1);
  }
  g_pathClock = plat::TimeMs;
  ASSERT_FALSE(PathIsPending(r));
  const Route got = Cells(r);
  FreePath(r);
  // The stored goal's route, from the start the last call gave.
  Route expected = stored;
  expected.front() = {2, 1};
  EXPECT_EQ(got, expected);
  EXPECT_TRUE(NoMarks(m.map));
}

TEST(PathSearchTest, ResetClearsMarksAndPending) {
  TestMap m(kField);
  ASSERT_TRUE(m.Build(kPathClassTank));
  Searcher s;
  g_pathClock = FakeClock;
  PathNode* r = PathFind(&s.pf, 1, 1, 8, 8, 1);
  ASSERT_TRUE(PathIsPending(r));
  FreePath(r);
  EXPECT_FALSE(NoMarks(m.map));
  // While suspended, the map's flags mark exactly the cells of the open and closed sets.
  auto holds = [](const CellHeap& heap, int key) {
    for (int i = 1; i <= heap.Count(); ++i)
      if (CellHeap::Key(heap.At(i)) == key) return true;
    return false;
  };
  for (int key = 0; key < 256 * 256; ++key) {
    const std::uint8_t f = m.map->cellFlags[key];
    EXPECT_EQ(bool(f & kCellSearchOpen), holds(s.pf.open, key)) << key;
    EXPECT_EQ(bool(f & kCellSearchClosed), holds(s.pf.closed, key)) << key;
  }
  PathfinderReset(&s.pf);
  EXPECT_TRUE(NoMarks(m.map));
  EXPECT_EQ(g_pendingSearches, 0u);
  EXPECT_EQ(s.pf.open.Count() + s.pf.closed.Count(), 0);
}

TEST(PathSearchTest, NoGridNoSearch) {
  CostGridFree();
  Searcher s;
  EXPECT_EQ(PathFind(&s.pf, 1, 1, 5, 5, 25), nullptr);
}

TEST(PathSearchTest, SmoothPathSquaresRoadCorners) {
  // Rows: y = 0 first. Kind 0 road, 7 also squares, 1 grass.
  const std::vector<std::string> rows = {"0000", "0010", "7770", "1111"};
  struct Case {
    const char* name;
    Route in, out;
  };
  const Case cases[] = {
      {"corner A on road", {{0, 0}, {1, 1}}, {{0, 0}, {0, 1}, {1, 1}}},
      {"A on grass: corner B", {{2, 0}, {3, 1}}, {{2, 0}, {3, 0}, {3, 1}}},
      {"A of kind 7: B even on grass", {{1, 1}, {2, 2}}, {{1, 1}, {2, 1}, {2, 2}}},
      {"a grass end stays", {{0, 2}, {1, 3}}, {{0, 2}, {1, 3}}},
      {"straight steps stay", {{0, 0}, {1, 0}, {2, 0}}, {{0, 0}, {1, 0}, {2, 0}}},
      {"two corners", {{0, 0}, {1, 1}, {0, 2}}, {{0, 0}, {0, 1}, {1, 1}, {0, 1}, {0, 2}}},
  };
  for (const Case& c : cases) {
    TestMap m(rows);
    ASSERT_TRUE(m.Build(kPathClassTank)) << c.name;
    PathNode* first = nullptr;
    PathNode** link = &first;
    for (const auto& p : c.in) {
      *link = new PathNode{std::uint8_t(p.first), std::uint8_t(p.second), nullptr, nullptr};
      link = &(*link)->next;
    }
    Pathfinder pf;
    SmoothPath(&pf, first);
    EXPECT_EQ(Cells(first), c.out) << c.name;
    EXPECT_EQ(first->next->prev, first) << c.name;
    FreePath(first);
  }
}

// Random small maps with every kind, cliffs, bridges, walls, rocks, mines and turrets;
// every class and three node limits: the search and the plain rendering agree on the
// route and on the number of nodes expanded. Some maps are 256 cells wide (the grid's
// last column, where a start may lie, borders the next row in memory). Between
// queries the world changes as in play: a bridge is destroyed or mended, a mine laid,
// the grid rebuilt for another class, the jeep's fallback switched.
TEST(PathSearchTest, AgreesWithPlainRulesOnRandomMaps) {
  std::mt19937 rng(12345);
  int found = 0, failed = 0, lastColumn = 0;
  for (int round = 0; round < 96; ++round) {
    const bool wide = round % 8 == 7;
    const int w = wide ? 256 : 8 + int(rng() % 12), h = wide ? 5 + int(rng() % 5) : 8 + int(rng() % 12);
    std::vector<std::string> rows(std::size_t(h), std::string(std::size_t(w), '1'));
    const char kinds[] = "000011112233445667#";
    const bool sea = round % 5 == 4;
    for (auto& row : rows)
      for (char& c : row) c = sea ? (rng() % 6 ? (rng() % 3 ? '4' : '3') : '1') : kinds[rng() % 19];
    TestMap m(rows);
    std::vector<Complex*> bridges;
    const int things = int(rng() % 6) + (wide ? 20 : 0);
    for (int i = 0; i < things; ++i) {
      const int x = int(rng() % std::uint32_t(w)), y = int(rng() % std::uint32_t(h));
      switch (rng() % 5) {
        case 0: {
          Complex* b = m.AddBridge(x, y);
          if (rng() % 3 == 0) b->flags |= kComplexDestroyed;
          bridges.push_back(b);
          break;
        }
        case 1: m.AddWall(x, y); break;
        case 2: m.AddRocks(x, y, rng() % 2); break;
        case 3: m.AddTurret(x, y, int(rng() % 3) == 0 ? 16 : 2); break;
        default: m.AddMine(float(x) * 10 + float(rng() % 10), float(y) * 10 + float(rng() % 10)); break;
      }
    }
    const std::uint8_t classes[] = {kPathClassTank, kPathClassJeep, kPathClassAsv};
    const std::uint8_t cls = sea ? kPathClassPtBoat : classes[rng() % 3];
    ASSERT_TRUE(m.Build(cls, int(rng() % 3)));
    bool fallback = rng() % 2;
    const int limits[] = {500, 40, 12};
    const int limit = limits[rng() % 3];
    for (int q = 0; q < 6; ++q) {
      if (q > 0) {
        switch (rng() % 5) {
          case 0:
            if (!bridges.empty()) bridges[rng() % bridges.size()]->flags ^= kComplexDestroyed;
            break;
          case 1: m.AddMine(float(rng() % std::uint32_t(w * 10)), float(rng() % std::uint32_t(h * 10))); break;
          case 2:
            if (!sea) BuildCostGrid(classes[rng() % 3]);
            break;
          case 3: fallback = !fallback; break;
          default: break;
        }
      }
      int x0 = int(rng() % std::uint32_t(w)), y0 = int(rng() % std::uint32_t(h));
      int x1 = int(rng() % std::uint32_t(w)), y1 = int(rng() % std::uint32_t(h));
      if (wide) {
        // Along the right edge, from the last column now and then.
        x0 = w - 1 - int(rng() % 40);
        x1 = w - 1 - int(rng() % 40);
        if (q % 2 == 0) x0 = w - 1;
      }
      Searcher s;
      s.pf.jeepWaterFallback = fallback;
      PathfinderSetLimit(&s.pf, limit);
      pathtest::PlainSearch plain(m.map, m.world, fallback, limit);
      const Route want = plain.Find(x0, y0, x1, y1);
      ASSERT_EQ(s.Find(x0, y0, x1, y1), want) << "round " << round << " query " << q;
      if (std::abs(x1 - x0) > 1 || std::abs(y1 - y0) > 1) {
        ASSERT_EQ(int(s.pf.expansions), plain.expansions) << "round " << round << " query " << q;
        lastColumn += x0 == w - 1 && w == 256 && plain.expansions > 1;
      }
      ASSERT_TRUE(NoMarks(m.map));
      (want.size() > 1 ? found : failed)++;
    }
  }
  EXPECT_GT(found, 100);
  EXPECT_GT(failed, 20);
  EXPECT_GT(lastColumn, 3);
}


// A slice that counts expansions slices alike however the clock runs: still, or
// leaping a second a reading as on a machine too busy to keep up. Set by a harness
// (three a millisecond here: six a slice of 2 ms), or by a fixed frame clock (the
// scripted runs') with kPathExpansionsPerMs, which a search on this small field never
// runs out of, where the leaping clock alone would cut it after eight.
TEST(PathSearchTest, ACountedBudgetSlicesAlikeHoweverTheClockRuns) {
  const std::vector<std::string> rows = {"1111111111111", "1111111111111", "1111155111111", "1111155111111",
                                         "1111155111111", "1111155111111", "1111111111111", "1111111111111"};
  TestMap m(rows);
  ASSERT_TRUE(m.Build(kPathClassTank));
  Searcher s;
  const Route whole = s.Find(1, 4, 11, 4);
  const std::uint32_t wholeExpansions = s.pf.expansions;
  ASSERT_GT(wholeExpansions, 12u);
  struct Clock {
    const char* name;
    std::uint32_t (*read)();
  };
  const Clock clocks[] = {{"still", [] { return std::uint32_t(0); }},
                          {"leaping", [] { return s_fakeNow += 1000; }}};
  g_pathExpansionsPerMs = 3;
  for (const Clock& c : clocks) {
    SCOPED_TRACE(c.name);
    g_pathClock = c.read;
    PathNode* r = nullptr;
    std::uint32_t slices = 0;
    for (;; ++slices) {
      r = PathFind(&s.pf, 1, 4, 11, 4, 2);
      if (!PathIsPending(r)) break;
      EXPECT_EQ(s.pf.expansions, 6 * (slices + 1));
      FreePath(r);
    }
    EXPECT_EQ(slices, (wholeExpansions - 1) / 6);
    EXPECT_EQ(Cells(r), whole);
    FreePath(r);
    EXPECT_TRUE(NoMarks(m.map));
  }
  g_pathExpansionsPerMs = 0;

  plat::SetFixedClock(40);
  g_pathClock = FakeClock;
  PathNode* r = PathFind(&s.pf, 1, 4, 11, 4, 1);
  plat::SetFixedClock(0);
  EXPECT_FALSE(PathIsPending(r));
  EXPECT_EQ(Cells(r), whole);
  FreePath(r);
}

}  // namespace
