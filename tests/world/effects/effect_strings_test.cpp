// Building effect strings: the text cursor over inline segments and shared strings,
// the argument words, and runs on buildings of a small generated map loaded by the
// real loader: the queue rules (followers, dropped strings, held runs), waits, state
// words, the state changes, messages under the debug class, the bridge bases' built-in
// strings, part runs and the object sets of "objfxstr.dat".
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/writers/map_writer.h"
#include "common/terrain.h"
#include "game/core/console/console_output.h"
#include "game/core/data/database.h"
#include "game/core/data/file_service.h"
#include "game/core/data/db_schema.h"
#include "game/frontend/ui_data.h"
#include "game/players/session/game_session.h"
#include "game/world/bases/men.h"
#include "game/world/complexes/complex_kinds.h"
#include "game/world/effects/blasts/explosion_pyros.h"
#include "game/world/effects/blasts/smoke_pyros.h"
#include "game/world/effects/core/pyro_list.h"
#include "game/world/effects/strings/effect_strings.h"
#include "game/world/map/complex.h"
#include "game/world/map/map_load.h"
#include "game/world/objects/object_table.h"
#include "tests/core/sound/sound_test_util.h"
#include "tests/support/program/console_capture.h"
#include "tests/support/fakes/object_fakes.h"
#include "tests/world/map_test_support.h"

namespace {

using testsupport::ConsoleSaid;
using testsupport::CountConsoleLines;

std::vector<std::uint8_t> Literal(const std::string& text) {
  std::vector<std::uint8_t> t = MapLiteralEffect(text);
  t.push_back(0);
  return t;
}

// Everything a cursor reads from a text.
std::string ReadAll(const std::uint8_t* text, const std::uint8_t* end, const EffectSharedStrings& shared) {
  EffectTextCursor c;
  EffectTextStart(&c, text, end, shared);
  std::string out;
  for (int i = 0; i < 1000 && !EffectTextEnded(c); ++i, EffectTextNext(&c)) out += char(EffectTextPeek(c));
  return out;
}

// A table of shared strings as the map loader builds it: zero-ended texts one after
// the other, each string's offset in the index.
struct Shared {
  explicit Shared(const std::vector<std::string>& strings) {
    for (const std::string& s : strings) {
      index.push_back(std::uint16_t(bytes.size()));
      bytes.insert(bytes.end(), s.begin(), s.end());
      bytes.push_back(0);
    }
    table.start = bytes.data();
    table.count = std::int32_t(strings.size());
    table.index = index.data();
    table.bytes = std::uint32_t(bytes.size());
  }
  std::vector<char> bytes;
  std::vector<std::uint16_t> index;
  EffectSharedStrings table;
};

TEST(EffectText, InlineSegmentsAndReferencesReadWithOneBlankBetween) {
  std::vector<std::string> strings(300, "s");
  strings[0] = "E1";
  strings[1] = "";
  strings[256] = "W5";
  Shared shared(strings);
  const struct {
    const char* title;
    std::vector<std::uint8_t> text;
    std::string read;
  } cases[] = {
      {"an empty text", {0}, ""},
      {"inline up to the 0", {1, 'a', 'b', 0}, "ab"},
      {"inline ended by 1, then a reference", {1, 'a', 1, 2, 0}, "a E1 "},
      {"a reference, then inline", {2, 1, 'x', 0}, "E1 x"},
      {"two references", {2, 2, 0}, "E1 E1 "},
      {"the two-byte reference to string 256", {129, 0, 2, 0}, "W5 E1 "},
      {"an empty shared string ends the text", {2, 3, 2, 0}, "E1 "},
      {"a reference past the table ends the text", {2, 0x80 | 2, 0x00, 2, 0}, "E1 "},
      {"a two-byte reference past the table", {0x81, 0x40, 2, 0}, ""},
      {"an empty inline segment still separates", {1, 1, 2, 0}, " E1 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    EXPECT_EQ(ReadAll(c.text.data(), nullptr, shared.table), c.read);
  }
  // Nothing is read past a bound: a text cut inside an inline segment or inside a
  // two-byte reference ends there.
  const std::uint8_t cut[] = {1, 'a', 'b', 'c'};
  EXPECT_EQ(ReadAll(cut, cut + 3, shared.table), "ab");
  const std::uint8_t wide[] = {2, 129};
  EXPECT_EQ(ReadAll(wide, wide + 2, shared.table), "E1 ");
  // Without shared strings every reference ends the text.
  const std::uint8_t ref[] = {2, 0};
  EXPECT_EQ(ReadAll(ref, nullptr, EffectSharedStrings{}), "");
  EXPECT_EQ(ReadAll(nullptr, nullptr, shared.table), "");
}

TEST(EffectText, ArgumentWordsSetWhatTheyNameAndStopAtAnUnknownLetter) {
  const struct {
    const char* word;  // the arguments after the command letter
    EffectArgs start;
    EffectArgs want;
    int unknown;
  } cases[] = {
      {"3D0#4", {1, 0, 1, 1000, 1}, {3, 0, 4, 1000, 1}, 0},
      {"2x9.5d0#1", {1, 0, 1, 1000, 1}, {2, 0, 1, 1000, 9.5f}, 0},
      {"x.5", {1, 0, 1, 1000, 1}, {1, 0, 1, 1000, 0.5f}, 0},
      {"x-2", {1, 0, 1, 1000, 1}, {1, 0, 1, 1000, -2}, 0},
      {"X3.", {1, 0, 1, 1000, 1}, {1, 0, 1, 1000, 3}, 0},
      {"x", {1, 0, 1, 1000, 1}, {1, 0, 1, 1000, 1}, 0},
      {"300", {0, 0, 1, 1000, 1}, {300, 0, 1, 1000, 1}, 0},
      {"0", {0, 0, 1, 1000, 1}, {0, 0, 1, 1000, 1}, 0},
      {"-", {0, 0, 1, 1000, 1}, {0, 0, 1, 1000, 1}, 0},
      {"-40", {0, 0, 1, 1000, 1}, {-40, 0, 1, 1000, 1}, 0},
      {"24", {0, 0, 1, 1000, 1}, {24, 0, 1, 1000, 1}, 0},
      {"#3", {7, 0, 1, 360, 1}, {7, 0, 3, 360, 1}, 0},
      {"1X0.2*2000D1#1", {1, 0, 1, 1000, 1}, {1, 1, 1, 2000, 0.2f}, 0},
      {"#", {1, 0, 1, 1000, 1}, {1, 0, 1, 1000, 1}, 0},
      {"3q#4", {1, 0, 1, 1000, 1}, {3, 0, 1, 1000, 1}, 'q'},
      {"2#5!9", {1, 0, 1, 1000, 1}, {2, 0, 5, 1000, 1}, '!'},
      {"99999999999999", {0, 0, 1, 1000, 1}, {1000000000, 0, 1, 1000, 1}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    const std::vector<std::uint8_t> text = Literal(std::string(c.word) + " next");
    EffectTextCursor cur;
    EffectTextStart(&cur, text.data(), nullptr, EffectSharedStrings{});
    EffectArgs a = c.start;
    EXPECT_EQ(EffectReadArgs(&cur, &a), c.unknown);
    EXPECT_EQ(a.lead, c.want.lead);
    EXPECT_EQ(a.d, c.want.d);
    EXPECT_EQ(a.count, c.want.count);
    EXPECT_EQ(a.time, c.want.time);
    EXPECT_FLOAT_EQ(a.scale, c.want.scale);
    // The rest of the word is skipped up to the next word.
    EffectTextSkipWord(&cur);
    EffectTextSkipBlanks(&cur);
    EXPECT_EQ(EffectTextPeek(cur), 'n');
  }
}

// ---- Runs on a map ----------------------------------------------------------------------

// Points that the fake screen module scatters, and the bursts that asked for them.
struct BurstCall {
  std::int32_t time;
  int surface;
  int count;
};
std::vector<BurstCall> s_bursts;
int FakePointList(ModelHandle, int surface, int count, float* points, float* normals) {
  s_bursts.push_back({std::int32_t(g_worldSettings.gameTimeMs), surface, count});
  if (surface > 1) return 0;
  for (int i = 0; i < count; ++i) {
    points[3 * i] = float(i);
    points[3 * i + 1] = 1.0f;
    points[3 * i + 2] = 0.0f;
    normals[3 * i] = 0.0f;
    normals[3 * i + 1] = 1.0f;
    normals[3 * i + 2] = 0.0f;
  }
  return count;
}

// A game that records the statistics it is given.
class StatSession : public GameSession {
 public:
  void GameSessionAddTeamStat(int colour, int amount) override { stats.push_back({colour, amount}); }
  std::vector<std::pair<int, int>> stats;
};

// A kind that records the falls of its complexes.
class RecordingKind : public ComplexKind {
 public:
  void ComplexDestroyed(Complex* complex, int code, int colour) override { falls.push_back({code, colour}); (void)complex; }
  std::vector<std::pair<int, int>> falls;
};

class EffectRunsTest : public ::testing::Test {
 protected:
  EffectRunsTest() {
    f_ = maptest::GrassMap("Strings", MapCell{0, 10, 0});
  }
  void SetUp() override {
    map_ = static_cast<MapData*>(std::calloc(1, sizeof(MapData)));
    maptest::InstallScreen();
    testsupport::CaptureConsole();
    savedSettings_ = g_worldSettings;
    g_worldSettings.gameTimeMs = 1000;
    g_debugClassMask = 0;
    s_bursts.clear();
    g_screenApi.RModelPyroPointList = FakePointList;
    g_pUiData->pyroDetail = 100;
    PyroListFree();
    PyroListCreate(300);
    g_pyroPieceScale = 1.0f;
  }
  void TearDown() override {
    EffectRunsFreeAll();
    g_currentGame = nullptr;
    PyroListFree();
    MapUnload(map_);
    std::free(map_);
    TerrainSetMap(nullptr);
    testsupport::StopCapturingConsole();
    maptest::RestoreScreen();
    g_worldSettings = savedSettings_;
    g_debugClassMask = 0;
  }

  // A building kind with its five strings (inline texts; "" none).
  int Kind(const std::vector<std::string>& fx, std::uint8_t hp = 10, std::uint8_t damaged = 4) {
    MapFileBuildingInfo b;
    b.model = "Block";
    b.hitPoints = hp;
    b.damagedHitPoints = damaged;
    for (std::size_t k = 0; k < fx.size() && k < 5; ++k)
      if (!fx[k].empty()) b.effects[k] = MapLiteralEffect(fx[k]);
    f_.buildingInfos.push_back(b);
    return int(f_.buildingInfos.size()) - 1;
  }
  // A complex of buildings of consecutive kinds from `firstKind`, placed at cell (cx, cz).
  int Complex1(const std::string& name, int firstKind, int n, int cx, int cz, int colour = 1) {
    MapFileComplexInfo c;
    c.name = name;
    c.firstBuildingInfo = firstKind;
    c.buildingCount = n;
    c.layout = "*c#c2>c" + std::string(std::size_t(n), 't');
    for (int k = 0; k < n; ++k) {
      ModelPart p{};
      p.rot[0] = p.rot[4] = p.rot[8] = 1.0f;
      p.pos[0] = float(k) * 3.0f;
      c.parts.push_back(p);
    }
    f_.complexInfos.push_back(c);
    MapFileComplex placed;
    placed.colour = std::uint8_t(colour);
    placed.x = std::int16_t(cx * 10 + 5);
    placed.z = std::int16_t(cz * 10 + 5);
    placed.info = int(f_.complexInfos.size()) - 1;
    placed.firstBuilding = int(f_.buildings.size());
    for (int k = 0; k < n; ++k) f_.buildings.push_back(firstKind + k);
    f_.complexes.push_back(placed);
    return int(f_.complexes.size()) - 1;
  }
  void Load() {
    const std::vector<std::uint8_t> bytes = maptest::Write(f_);
    auto* block = static_cast<std::uint8_t*>(std::malloc(bytes.size()));
    std::memcpy(block, bytes.data(), bytes.size());
    ASSERT_EQ(MapLoadFromMemory(map_, "Strings", 'p', block, std::uint32_t(bytes.size()), std::free), kResultOk)
        << testsupport::ConsoleText();
  }
  Complex& C(int i) { return map_->complexes[i]; }
  Building& B(int complex, int k) { return *ComplexBuilding(&C(complex), k); }
  static int Shown(const Building& b) { return ModelPartOf(b.model); }
  static int Runs() { return int(g_effectRunList.Count()); }
  // The game clock moves on by ms and the due runs run.
  static void Advance(int ms) {
    g_worldSettings.gameTimeMs += std::uint32_t(ms);
    EffectRunsUpdate();
  }
  template <class T>
  static int Pyros() {
    int n = 0;
    for (Pyro* p = g_pyroList->head; p; p = p->next) n += dynamic_cast<T*>(p) != nullptr;
    return n;
  }

  MapFile f_;
  MapData* map_ = nullptr;
  WorldSettings savedSettings_;
};

TEST_F(EffectRunsTest, AnEmptyTextChangesTheStateAtOnceAndSaysSoOnlyUnderTheDebugClass) {
  const int empty = Complex1("hut", Kind({}), 1, 2, 2);
  Load();
  for (const std::uint32_t mask : {0u, kDebugEffectStrings}) {
    SCOPED_TRACE(mask);
    g_debugClassMask = mask;
    testsupport::ClearConsoleLines();
    B(empty, 0) = Building{B(empty, 0).model & ~kModelPartMask, 0, 0, B(empty, 0).infoIndex};
    BuildingEffectStart(&C(empty), 0, 0, 2, nullptr);
    EXPECT_EQ(Runs(), 0);
    EXPECT_EQ(B(empty, 0).state, 1);
    EXPECT_EQ(Shown(B(empty, 0)), 1);
    EXPECT_EQ(B(empty, 0).hitPoints, 4);  // the damaged hit points of the new state
    EXPECT_EQ(CountConsoleLines("String did not change building."), mask ? 1 : 0);
    EXPECT_EQ(CountConsoleLines("Complex \"hut\", Building 1-AB"), mask ? 1 : 0);
  }
  // A damage number past 4: D at once, with its message.
  testsupport::ClearConsoleLines();
  BuildingEffectStart(&C(empty), 0, 7, 2, nullptr);
  EXPECT_EQ(B(empty, 0).state, 3);
  EXPECT_EQ(Shown(B(empty, 0)), 3);
  EXPECT_EQ(B(empty, 0).hitPoints, 0);
  EXPECT_TRUE(ConsoleSaid("        DamageNum 7 is out of range."));
  EXPECT_TRUE(ConsoleSaid("Complex \"hut\", Building 1-**"));
}

TEST_F(EffectRunsTest, AMapUnloadedOutsideAGameEndsItsRunsBeforeItsComplexesGo) {
  const int c = Complex1("hut", Kind({"", "", "w300 1D"}), 1, 2, 2);
  Load();
  BuildingEffectStart(&C(c), 0, 2, 1, nullptr);
  ASSERT_EQ(Runs(), 1);
  MapUnload(map_);
  EXPECT_EQ(Runs(), 0) << "a run left behind would touch the freed complex at the next free";
}

TEST_F(EffectRunsTest, StateWordsWaitsAndTheEndOfAText) {
  // Building 1: waits, applies its own state part-way, knocks building 3 down, ends at
  // "1:" before the words behind it. Building 2 and 3: empty strings.
  const int k = Kind({"", "", "w300 w0 w-50 E1D0#2 w200 1D 3D 1: 2D E2D0#1"});
  Kind({});
  Kind({});
  const int c = Complex1("row", k, 3, 3, 3);
  Load();
  BuildingEffectStart(&C(c), 0, 2, 1, nullptr);
  // The logical state moves at the start, the shown state when the string applies it.
  EXPECT_EQ(B(c, 0).state, 3);
  EXPECT_EQ(Shown(B(c, 0)), 0);
  EXPECT_EQ(Runs(), 1);
  Advance(0);
  EXPECT_TRUE(s_bursts.empty());
  Advance(299);
  EXPECT_TRUE(s_bursts.empty());
  // At 300: the zero and negative waits do not stop it; the burst, then 200 more.
  Advance(1);
  ASSERT_EQ(s_bursts.size(), 1u);
  EXPECT_EQ(s_bursts[0].time, 1300);  // w-50 moved the wake time back to 1250
  EXPECT_EQ(Shown(B(c, 0)), 0);
  Advance(149);
  EXPECT_EQ(Shown(B(c, 0)), 0);
  Advance(1);  // 1450: 1250 + 200
  EXPECT_EQ(Shown(B(c, 0)), 3);
  EXPECT_EQ(B(c, 0).hitPoints, 0);
  EXPECT_EQ(B(c, 2).state, 3);  // "3D": building 3 from A with letter D
  EXPECT_EQ(Shown(B(c, 2)), 3);
  EXPECT_EQ(B(c, 1).state, 0);  // behind "1:": never run
  EXPECT_EQ(s_bursts.size(), 1u);
  EXPECT_EQ(Runs(), 0);
}

TEST_F(EffectRunsTest, StateLettersByTheTargetsStateAndOutOfRangeNumbers) {
  // Building 1's string hits building 2 with one letter; building 2 records the damage
  // number that started its string by the state it shows.
  const struct {
    const char* word;
    std::uint8_t from;  // building 2's logical state
    int damage;         // -1: no string started
  } cases[] = {
      {"2B", 0, 0}, {"2C", 0, 1}, {"2D", 0, 2}, {"2e", 0, 3}, {"2Z", 0, 2},
      {"2B", 1, -1}, {"2C", 1, 3}, {"2D", 1, 3}, {"2C", 2, -1}, {"2B", 2, 4}, {"2E", 2, 4},
      {"2D", 3, -1}, {"0D", 0, -1}, {"3D", 0, -1}, {"2", 0, 2},
  };
  std::vector<std::string> texts;
  for (const auto& c : cases) texts.push_back(c.word);
  int first = -1;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const int k = Kind({"", "", texts[i]});
    // Building 2 of each pair: every damage number marks its own state 1..5 into the
    // hit points with a fresh string of its own ("*" keeps them).
    Kind({"*", "*", "*", "*", "*"}, 10, 0);
    const int c = Complex1("pair", k, 2, int(i % 16), int(i / 16) * 4 + 1);
    if (first < 0) first = c;
  }
  Load();
  g_debugClassMask = kDebugEffectStrings;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.word + std::string(" from ") + std::to_string(c.from));
    Building& target = B(first + int(i), 1);
    target.state = c.from;
    target.model = (target.model & ~kModelPartMask) | (std::uint32_t(c.from) << 16);
    target.hitPoints = 9;
    testsupport::ClearConsoleLines();
    BuildingEffectStart(&C(first + int(i)), 0, 2, 1, nullptr);
    Advance(0);
    if (c.damage < 0) {
      EXPECT_EQ(target.state, c.from);
      EXPECT_EQ(target.hitPoints, 9);
    } else {
      EXPECT_EQ(target.state, EffectTargetState(c.damage));
    }
    EXPECT_EQ(ConsoleSaid("State 'Z' out of range."), std::string(c.word) == "2Z");
  }
}

TEST_F(EffectRunsTest, ASecondStringFollowsTheFirstAndAThirdIsDropped) {
  const int k = Kind({"E1D0#1 w100 1B E2D0#1", "1C w100 E1D0#1", "", "E3D0#1 w100 1D", "w50 1D"});
  const int c = Complex1("hut", k, 1, 2, 2);
  Load();
  BuildingEffectStart(&C(c), 0, 0, 1, nullptr);
  BuildingEffectStart(&C(c), 0, 3, 1, nullptr);  // waits as the follower
  BuildingEffectStart(&C(c), 0, 4, 1, nullptr);  // dropped
  EXPECT_EQ(Runs(), 1);
  EXPECT_EQ(B(c, 0).state, 3);  // both started strings set the logical state at once
  Advance(0);
  ASSERT_EQ(s_bursts.size(), 1u);
  // At 100 the first applies B... but the logical state is already D, so D shows; the
  // follower is released at once and plays its first burst.
  Advance(100);
  EXPECT_EQ(Shown(B(c, 0)), 3);
  EXPECT_EQ(s_bursts.size(), 3u);  // E2 of the first, E3 of the follower
  EXPECT_EQ(Runs(), 1);
  Advance(100);
  EXPECT_EQ(Runs(), 0);
  EXPECT_EQ(s_bursts.size(), 3u);  // the dropped string never ran
  // A run that has applied its state no longer holds a new string back.
  B(c, 0) = Building{B(c, 0).model & ~kModelPartMask, 0, 10, B(c, 0).infoIndex};
  BuildingEffectStart(&C(c), 0, 1, 1, nullptr);
  Advance(0);  // "1C" applied; it waits
  EXPECT_EQ(Shown(B(c, 0)), 2);
  BuildingEffectStart(&C(c), 0, 4, 1, nullptr);
  EXPECT_EQ(Runs(), 2);
}

TEST_F(EffectRunsTest, AStarStateWordHoldsItsRunUntilTheChildReleasesItOrEnds) {
  // Building 1: "2D*" holds it; building 2 releases it with ">" after 200 ms and goes on.
  const int k = Kind({"", "", "2D* E1D0#1 1D"});
  Kind({"", "", "w200 > w300 E2D0#1 2D"});
  // A third and fourth: the child ends without '>'.
  Kind({"", "", "2D* E3D0#1"});
  Kind({"", "", "w500 E4D0#1"});
  const int held = Complex1("pair", k, 2, 2, 2);
  const int ended = Complex1("pair", k + 2, 2, 6, 2);
  Load();
  BuildingEffectStart(&C(held), 0, 2, 1, nullptr);
  Advance(0);
  EXPECT_EQ(Runs(), 1);  // only the child is queued; the parent waits outside
  EXPECT_TRUE(s_bursts.empty());
  Advance(200);  // released: the parent continues with the word after "2D*"
  ASSERT_EQ(s_bursts.size(), 1u);
  EXPECT_EQ(Shown(B(held, 0)), 3);
  EXPECT_EQ(Runs(), 1);
  Advance(300);
  EXPECT_EQ(s_bursts.size(), 2u);
  EXPECT_EQ(Runs(), 0);

  s_bursts.clear();
  BuildingEffectStart(&C(ended), 0, 2, 1, nullptr);
  Advance(0);
  Advance(499);
  EXPECT_TRUE(s_bursts.empty());
  Advance(1);  // the child bursts and ends: the parent goes on at once
  ASSERT_EQ(s_bursts.size(), 2u);
  EXPECT_EQ(Runs(), 0);
  // The parent never applied its own state: done at its end.
  EXPECT_EQ(Shown(B(ended, 0)), 3);
}

TEST_F(EffectRunsTest, TheRunMovedLastIsDueFirstAmongEqualWakeTimes) {
  // Three buildings wait 100 ms, then each bursts once with its own count.
  const int k = Kind({"w100 E1D0#1"});
  Kind({"w100 E1D0#2"});
  Kind({"w100 E1D0#3"});
  const int c = Complex1("three", k, 3, 2, 2);
  Load();
  for (int b = 0; b < 3; ++b) BuildingEffectStart(&C(c), b, 0, 1, nullptr);
  Advance(0);  // each steps once and is moved in front of the earlier ones
  Advance(100);
  ASSERT_EQ(s_bursts.size(), 3u);
  EXPECT_EQ(s_bursts[0].count, 1);
  EXPECT_EQ(s_bursts[1].count, 2);
  EXPECT_EQ(s_bursts[2].count, 3);
}

TEST_F(EffectRunsTest, CommandsSoundsPointsMenAndTheFallOfTheComplex) {
  const int k = Kind({"!4 !24 !0 A7 A-2 T3 q9 E9D0#1 Ez ?"});
  const int c = Complex1("hut", k, 1, 2, 2, 2);
  Load();
  RecordingKind kind;
  C(c).kind = &kind;
  StatSession session;
  g_currentGame = &session;
  // One sound: explosion_large (4); 24 and 0 are outside the table.
  soundtest::g_files = {{"boom", soundtest::Wave()}};
  SetSoundFileReader(soundtest::MemoryReader);
  {
    SoundManager sm;
    ASSERT_EQ(sm.SoundManagerInitDevice(nullptr, std::make_unique<soundtest::FakeDevice>()), kResultOk);
    Sound* boom = sm.SoundCreate("boom");
    ASSERT_NE(boom, nullptr);
    g_worldSettings.sfx.explosion_large = boom;
    g_debugClassMask = kDebugEffectStrings;
    BuildingEffectStart(&C(c), 0, 0, 5, nullptr);
    Advance(0);
    ASSERT_EQ(sm.waiting.Count(), 1u);
    const Sound* played = sm.waiting.FirstOwner<Sound>();
    Vec3 at;
    MapObjectPosition(&C(c).object, &at);
    EXPECT_FLOAT_EQ(played->ownPosition[0], at.x);
    EXPECT_FLOAT_EQ(played->ownPosition[2], at.z);
    g_worldSettings.sfx.explosion_large = nullptr;
    sm.SoundManagerFree();
  }
  SetSoundFileReader(nullptr);
  EXPECT_EQ(session.stats, (std::vector<std::pair<int, int>>{{5, 7}, {5, -2}}));
  EXPECT_EQ(kind.falls, (std::vector<std::pair<int, int>>{{3, 5}}));
  EXPECT_TRUE(ConsoleSaid("         Invalid Message 'q'"));
  EXPECT_TRUE(ConsoleSaid("         Invalid Message '?'"));
  EXPECT_TRUE(ConsoleSaid("         Unknown argument 'z'"));
  EXPECT_EQ(s_bursts.size(), 2u);  // E9 still asks for its points; it makes no piece
  g_currentGame = nullptr;
}

TEST_F(EffectRunsTest, MenRunOutOfTheRunsOwnBuildingOrTheOneNamed) {
  // Building 2 sends three men out of itself, one out of building 1, none out of 5.
  const int k = Kind({});
  Kind({"M#3 M1 M5 M0#2"});
  const int c = Complex1("barracks", k, 2, 4, 4, 2);
  Load();
  g_men.firstSlot = g_objectTable.nextSlot;
  for (int i = 0; i < 6; ++i) ASSERT_NE(g_men.AddObject(new Man(i, i < 5 ? 2 : 3)), nullptr);
  BuildingEffectStart(&C(c), 1, 0, 1, nullptr);
  Advance(0);
  std::vector<float> xs;
  for (ListNode* n = g_men.active.first(); n->next; n = n->next) xs.push_back(n->Owner<Man>()->Position().x);
  ASSERT_EQ(xs.size(), 4u);
  // Building 2 stands 3 units east of building 1 (the fake models have no radius).
  Vec3 at;
  MapObjectPosition(&C(c).object, &at);
  EXPECT_EQ(xs, (std::vector<float>{at.x + 3, at.x + 3, at.x + 3, at.x}));
  for (GameObject*& o : g_objectTable.slots)
    if (o && o->manager == &g_men) {
      o->RemoveFromPlay();
      delete o;
      o = nullptr;
    }
  g_men.count = 0;
}

TEST_F(EffectRunsTest, TheBridgeBasesPlayTheirBuiltInStrings) {
  const int k = Kind({});
  Kind({});
  const int base = Complex1("brbasA1", k, 2, 5, 5);
  Load();
  RecordingKind kind;
  C(base).kind = &kind;
  // Building 1, A to D: bursts, 300 ms, a burst, 250 ms, the rest at once.
  BuildingEffectStart(&C(base), 0, 2, 3, nullptr);
  Advance(0);
  auto counts = [](std::int32_t time) {
    std::vector<int> out;
    for (const BurstCall& b : s_bursts)
      if (b.time == time) out.push_back(b.count * 10 + b.surface);
    return out;
  };
  EXPECT_EQ(counts(1000), (std::vector<int>{40, 10, 10, 40}));
  EXPECT_EQ(Shown(B(base, 0)), 0);
  Advance(299);
  EXPECT_EQ(counts(1299).size(), 0u);
  Advance(1);
  EXPECT_EQ(counts(1300), (std::vector<int>{10}));
  Advance(250);
  // e2x2 #4, n1 #5 and #6, e3 #4; "1D" own, "2D" building 2 (its string kS4 follows
  // in the same pass), "!4", F and P on surface 1.
  EXPECT_EQ(counts(1550), (std::vector<int>{40, 50, 60, 40, 11, 11, 10, 10, 80, 100}));
  EXPECT_EQ(Shown(B(base, 0)), 3);
  EXPECT_EQ(Shown(B(base, 1)), 3);
  EXPECT_EQ(kind.falls, (std::vector<std::pair<int, int>>{{1, 3}}));
  EXPECT_EQ(Runs(), 0);
  // The fire and the smoke source watch building 1's model word.
  EXPECT_EQ(Pyros<PyroFire>(), 1);
  EXPECT_EQ(Pyros<PyroSmokeSource>(), 1);
}

// A destructible object with a three-part model.
class PartObject : public GameObject {
 public:
  PartObject() {
    rec.layout = "*t(t)";
    for (ModelPart& p : rec.parts) {
      p.model = 5;
      p.rot[0] = p.rot[4] = p.rot[8] = 1.0f;
    }
  }
  ModelInstance* GetInstance() override { return rec.instance(); }
  ModelInstanceOf<3> rec{};
};

TEST_F(EffectRunsTest, PartRunsStartTogetherSkipStateWordsAndEndWithTheirObject) {
  testsupport::TestManager manager(21);
  ASSERT_EQ(testsupport::BuildTestPool(&manager, 0), kResultOk);
  auto* object = new PartObject;
  ASSERT_NE(manager.AddObject(object), nullptr);
  ASSERT_EQ(DbInit(), kResultOk);
  char text[] =
      "ObjectEffectStrings { objfxstr_boat {\n"
      "  hull = \"xE1D0#2 1D w100 S1D1#1 w5000 E2D0#1\"\n"
      "  cabin\n"
      "  gun = \"*E3D0#3\"\n"
      "} empty_set { } }\n";
  ASSERT_EQ(DbParseText(text, nullptr), kResultOk);
  EXPECT_EQ(ObjectEffectStringsBind(object, "objfxstr_nothing"), 0);
  EXPECT_EQ(ObjectEffectStringsBind(object, "empty_set"), 0);
  EXPECT_EQ(Runs(), 0);
  EXPECT_EQ(ObjectEffectStringsBind(object, "objfxstr_boat"), 1);
  // Part 0 and part 2 run at once; the cabin's child has no value.
  EXPECT_EQ(Runs(), 2);
  Advance(0);
  ASSERT_EQ(s_bursts.size(), 2u);
  // The gun's run came last, to the tail: due first.
  EXPECT_EQ(s_bursts[0].count, 3);  // gun: its first character is the mark, not '*'
  EXPECT_EQ(s_bursts[1].count, 2);  // hull: "x" stood for the mark; the state word skipped
  EXPECT_EQ(Runs(), 1);
  Advance(100);
  EXPECT_EQ(s_bursts.size(), 3u);
  // The database keeps its text.
  DbNode* hull = DbFindNode("hull", DbFindNode("objfxstr_boat", DbFindNode("ObjectEffectStrings", nullptr)));
  EXPECT_STREQ(DbGetText(hull, nullptr), "xE1D0#2 1D w100 S1D1#1 w5000 E2D0#1");
  // The object leaves play in the middle of the wait: the run ends at its next step.
  object->RemoveFromPlay();
  Advance(5000);
  EXPECT_EQ(s_bursts.size(), 3u);
  EXPECT_EQ(Runs(), 0);
  DbFreeAll();
  manager.ClearAll();
}

}  // namespace

namespace {

// The data set's "objfxstr.dat" loads without faults into the section, and both sets
// the game binds start a run on every part their children name.
TEST(ObjectEffectStringsFile, TheSampleSetsOfThePtBoatAndTheCarrierLoadAndBind) {
  testsupport::CaptureConsole();
  FileService* saved = g_fileService;
  g_fileService = CreateFileService();
  ASSERT_EQ(g_fileService->FileServiceAddFolder((std::string(TARVEX_TEST_GAME_DIR) + "/Data").c_str(), nullptr, 0,
                                                nullptr),
            kResultOk);
  ASSERT_EQ(DbInit(), kResultOk);
  ASSERT_EQ(ObjectEffectStringsLoad("objfxstr.dat"), kResultOk);
  ASSERT_EQ(ObjectEffectStringsLoad("objfxstr.dat"), kResultOk);  // again: emptied first
  EXPECT_FALSE(testsupport::ConsoleSaid("ERROR")) << testsupport::ConsoleText();
  DbNode* section = DbFindNode("ObjectEffectStrings", nullptr);
  ASSERT_NE(section, nullptr);
  for (const char* name : {"objfxstr_ptboat", "objfxstr_carrier"}) {
    SCOPED_TRACE(name);
    DbNode* set = DbFindNode(name, section);
    ASSERT_NE(set, nullptr);
    int children = 0;
    for (DbNode* c = set->child; c; c = c->next, ++children) {
      const std::string value = DbGetText(c, "");
      ASSERT_GT(value.size(), 1u) << c->name;
      EXPECT_EQ(value[0], 'x') << c->name;
    }
    EXPECT_GE(children, 4);
  }
  EXPECT_NE(ObjectEffectStringsLoad("no such file.dat"), kResultOk);
  DbFreeAll();
  g_fileService->Release();
  g_fileService = saved;
  testsupport::StopCapturingConsole();
}

}  // namespace
