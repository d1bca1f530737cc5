// The sample maps of the data set: each form loads from the program folder with every
// texture and building model it names present there, and holds what the game's
// later parts rely on (bunkers, flag towers, buoys, the bridge, the header bytes).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "common/ascii.h"
#include "common/terrain.h"
#include "game/core/data/file_service.h"
#include "game/world/complexes/complex_kinds.h"
#include "game/world/map/complex.h"
#include "game/world/effects/strings/effect_text.h"
#include "game/world/map/map_load.h"
#include "tests/support/program/console_capture.h"
#include "tests/world/map_test_support.h"

namespace {

const std::string kData = std::string(TARVEX_TEST_GAME_DIR) + "/Data";

bool ModelFileExists(const std::string& name) {
  return std::filesystem::exists(kData + "/Models/" + name + ".mmg");
}
bool TextureFileExists(const std::string& name) {
  return std::filesystem::exists(kData + "/Graphics/" + name + ".tga") &&
         std::filesystem::exists(kData + "/Graphics/" + name + ".bmp");
}

// The least horizontal distance between the legs a1-a2 and b1-b2 of two buoy chains
// (points 1/64 of a leg apart against the other leg).
float LegDistance(const Buoy& a1, const Buoy& a2, const Buoy& b1, const Buoy& b2) {
  const auto toLeg = [](float px, float pz, const Buoy& s, const Buoy& e) {
    const float dx = float(e.x - s.x), dz = float(e.z - s.z), l2 = dx * dx + dz * dz;
    const float t = l2 > 0.0f ? std::clamp(((px - s.x) * dx + (pz - s.z) * dz) / l2, 0.0f, 1.0f) : 0.0f;
    return std::hypot(px - (s.x + t * dx), pz - (s.z + t * dz));
  };
  float best = 1e9f;
  for (int k = 0; k <= 64; ++k) {
    const float t = float(k) / 64.0f;
    best = std::min(best, toLeg(a1.x + t * float(a2.x - a1.x), a1.z + t * float(a2.z - a1.z), b1, b2));
  }
  return best;
}

class SampleMapsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    map_ = static_cast<MapData*>(std::calloc(1, sizeof(MapData)));
    maptest::InstallScreen();
    maptest::Screen().modelExists = ModelFileExists;
    maptest::Screen().textureExists = TextureFileExists;
    testsupport::CaptureConsole();
    saved_ = g_fileService;
    g_fileService = CreateFileService();
    ASSERT_EQ(g_fileService->FileServiceAddFolder(kData.c_str(), nullptr, 0, nullptr), kResultOk);
  }
  void TearDown() override {
    MapUnload(map_);
    std::free(map_);
    TerrainSetMap(nullptr);
    g_fileService->Release();
    g_fileService = saved_;
    testsupport::StopCapturingConsole();
    maptest::RestoreScreen();
  }

  // Colours of the complexes of a name, with their building counts.
  std::multimap<int, int> Complexes(const char* name) const {
    std::multimap<int, int> found;
    for (int i = 0; i < map_->complexCount; ++i) {
      const Complex& c = map_->complexes[i];
      if (EqualsIgnoringCase(ComplexName(&c), name)) found.insert({c.object.colour, ComplexBuildingCount(&c)});
    }
    return found;
  }
  const char* Title() const { return reinterpret_cast<const char*>(map_->header) + LoadU32(map_->header + 0x0C); }

  MapData* map_ = nullptr;
  FileService* saved_ = nullptr;
};

TEST_F(SampleMapsTest, SunLoadsWithEverythingItNames) {
  ASSERT_EQ(MapLoad(map_, "Sun", 'p'), kResultOk) << testsupport::ConsoleText();
  EXPECT_FALSE(testsupport::ConsoleSaid("ERROR")) << testsupport::ConsoleText();
  EXPECT_FALSE(testsupport::ConsoleSaid("Can't find")) << testsupport::ConsoleText();
  EXPECT_STREQ(Title(), "Sun");
  EXPECT_EQ(map_->width, 64);
  EXPECT_EQ(map_->height, 64);
  EXPECT_EQ(std::int8_t(map_->header[0x86]), 4);
  // Four bunker colours in two teams, colour 0 with the signal building.
  const auto bunkers = Complexes("buxtlC1");
  ASSERT_EQ(bunkers.size(), 4u);
  EXPECT_EQ(bunkers.find(0)->second, 5);
  for (int c = 1; c < 4; ++c) EXPECT_EQ(bunkers.count(c), 1u) << c;
  EXPECT_EQ(map_->header[0x44 + 4 * 1 + 1], 1);
  EXPECT_EQ(map_->header[0x44 + 4 * 3 + 1], 2);
  // Two flag towers per team.
  const auto towers = Complexes("deftwA1");
  EXPECT_EQ(towers.size(), 4u);
  // The kinds the later parts look for, and the bridge between road tiles.
  for (const char* name : {"detwsA1", "dewlsA1", "dewlaA1", "desbsA1", "demgtA1", "demgnA1", "furefAC1", "fudepAC2",
                           "fustaSC1", "amfacAC3", "amdepAC2", "amstaSC", "pwpltAC2", "pwstaA1", "pwswbAC1", "degatA1",
                           "rarbcA1", "rarshAC1", "rarapSC1", "brbasA1", "brtopA1", "narokA1", "natreA1"})
    EXPECT_FALSE(Complexes(name).empty()) << name;
  EXPECT_GE(Complexes("fustaSC1").begin()->second, 3);
  EXPECT_GE(Complexes("amstaSC").begin()->second, 8);
  EXPECT_GE(Complexes("degatA1").begin()->second, 4);
  const float s = map_->cellSize;
  for (int x : {29, 35}) {
    const TileShape* tile = map_->tileEntries[map_->cells[24 * 256 + x].tileEntry].shape;
    EXPECT_STREQ(tile->name, "Road") << x;
  }
  // A buoy chain for every colour: each has its carrier. Colour 1's chain ends at its
  // last buoy, the others are closed.
  std::map<int, int> buoys;
  int chainEnds = 0;
  for (int i = 0; i < map_->buoyCount; ++i) {
    ++buoys[map_->buoys[i].owner];
    if (map_->buoys[i].next == 255) {
      ++chainEnds;
      EXPECT_EQ(map_->buoys[i].owner, 1);
    } else {
      EXPECT_LT(map_->buoys[i].next, map_->buoyCount);
    }
    EXPECT_LE(TerrainHeight(map_, map_->buoys[i].x, map_->buoys[i].z), 0.0f);
  }
  EXPECT_EQ(buoys, (std::map<int, int>{{0, 3}, {1, 3}, {2, 3}, {3, 3}}));
  EXPECT_EQ(chainEnds, 1);
  // The carriers sail their chains' legs; no leg comes within a carrier cannon's reach
  // (the database's 500) of a leg of another team's chain, or each carrier's guns
  // would shoot the aircraft on the other's deck.
  const auto team = [&](int colour) { return map_->header[0x44 + 4 * colour + 1]; };
  for (int i = 0; i < map_->buoyCount; ++i)
    for (int j = 0; j < map_->buoyCount; ++j) {
      const Buoy &a = map_->buoys[i], &b = map_->buoys[j];
      if (a.next == 255 || b.next == 255 || team(a.owner) == team(b.owner)) continue;
      const Buoy &a2 = map_->buoys[a.next], &b2 = map_->buoys[b.next];
      EXPECT_GT(LegDistance(a, a2, b, b2), 500.0f) << "buoys " << i << " and " << j;
    }
  // Every surface kind of the map information, a raised cell, hills.
  std::set<int> kinds;
  bool raised = false;
  for (int z = 0; z < 64; ++z)
    for (int x = 0; x < 64; ++x) {
      kinds.insert(TerrainSurfaceKind(map_, (x + 0.5f) * s, (z + 0.5f) * s));
      raised = raised || (map_->cellFlags[z * 256 + x] & kCellRaised);
    }
  EXPECT_EQ(kinds, (std::set<int>{0, 1, 2, 3, 4, 5, 6}));
  EXPECT_TRUE(raised);
  EXPECT_GT(TerrainHeight(map_, 12.5f * s, 39.5f * s), 20.0f);
  // The effect strings of everything but bunkers and bridges end their final damage
  // numbers with "T1"; a gate's posts name their own part ("T3", "T4"), so that the
  // walls beside them fall.
  for (int i = 0; i < map_->complexInfoCount; ++i) {
    const ComplexInfo& c = map_->complexInfos[i];
    const std::string name = c.name;
    if (name == "buxtlC1" || name.rfind("brbas", 0) == 0 || name.rfind("brtop", 0) == 0) continue;
    for (int b = 0; b < c.buildingCount; ++b)
      for (int k = 2; k < 5; ++k) {
        const std::uint8_t* e = c.buildingInfos[b].effects[k];
        ASSERT_NE(e, nullptr) << name;
        const std::string text(reinterpret_cast<const char*>(e));
        const std::string end = name == "degatA1" && b >= 2 ? "T" + std::to_string(b + 1) : "T1";
        EXPECT_EQ(text.substr(text.size() - 2), end) << name << " " << b << " " << k;
      }
  }
  // Literal text and both forms of shared-text references are used.
  bool one = false, two = false;
  for (int i = 0; i < map_->buildingInfoCount; ++i)
    for (const std::uint8_t* e : map_->buildingInfos[i].effects) {
      while (e && *e) {
        const std::uint8_t b = *e++;
        if (b == 1) {
          while (*e > 1) ++e;
          if (*e == 1) ++e;
        } else if (b >= 128) {
          two = true;
          ++e;
        } else {
          one = true;
        }
      }
    }
  EXPECT_TRUE(one);
  EXPECT_TRUE(two);
  // Sun's strings, read as the game reads them, use every command of the language.
  std::set<std::string> commands;
  for (int i = 0; i < map_->buildingInfoCount; ++i)
    for (const std::uint8_t* e : map_->buildingInfos[i].effects) {
      EffectTextCursor c;
      EffectTextStart(&c, e, nullptr, EffectMapSharedStrings());
      std::string word;
      for (; ; EffectTextNext(&c)) {
        const int ch = EffectTextPeek(c);
        if (ch != ' ' && ch != 0) {
          word += char(ch);
          continue;
        }
        if (!word.empty()) {
          const bool state = word[0] >= '1' && word[0] <= '9';
          commands.insert(state ? (word.back() == '*' ? "state*" : "state") : std::string(1, char(std::toupper(word[0]))));
        }
        word.clear();
        if (ch == 0) break;
      }
    }
  for (const char* command : {"E", "F", "N", "P", "S", "M", "T", "W", "!", "A", ">", "state", "state*"})
    EXPECT_TRUE(commands.count(command)) << command;
}

TEST_F(SampleMapsTest, SunVariantsAndTinyLoad) {
  ASSERT_EQ(MapLoad(map_, "Sun", 's'), kResultOk) << testsupport::ConsoleText();
  EXPECT_STREQ(Title(), "Sun Single");
  EXPECT_EQ(std::int8_t(map_->header[0x86]), 2);
  const auto single = Complexes("buxtlC1");
  ASSERT_EQ(single.size(), 2u);
  EXPECT_EQ(single.count(0), 1u);
  EXPECT_EQ(single.count(2), 1u);

  ASSERT_EQ(MapLoad(map_, "Sun", 'j'), kResultOk) << testsupport::ConsoleText();
  EXPECT_STREQ(Title(), "Sun Jet Duel");
  EXPECT_TRUE(Complexes("buxtlC1").empty());

  ASSERT_EQ(MapLoad(map_, "Tiny", 'p'), kResultOk) << testsupport::ConsoleText();
  EXPECT_EQ(map_->width, 16);
  EXPECT_EQ(Complexes("buxtlC1").size(), 2u);
  EXPECT_EQ(Complexes("deftwA1").size(), 2u);
  EXPECT_FALSE(testsupport::ConsoleSaid("ERROR")) << testsupport::ConsoleText();
  EXPECT_FALSE(testsupport::ConsoleSaid("Can't find")) << testsupport::ConsoleText();
}

// Sun at game start: every complex has its kind, the bridge pieces are fitted between
// the road ends, and the rocks lean with the hills.
TEST_F(SampleMapsTest, SunStartsWithEveryComplexKindedAndTheBridgeFitted) {
  ASSERT_EQ(MapLoad(map_, "Sun", 'p'), kResultOk) << testsupport::ConsoleText();
  ASSERT_EQ(ComplexKindsStart(), kResultOk) << testsupport::ConsoleText();
  EXPECT_FALSE(testsupport::ConsoleSaid("ERROR")) << testsupport::ConsoleText();
  EXPECT_FALSE(testsupport::ConsoleSaid("Warning")) << testsupport::ConsoleText();
  int bridges = 0, rocks = 0, leaning = 0;
  const float roadEnd = TerrainHeight(map_, 29.5f * map_->cellSize, 24.5f * map_->cellSize);
  EXPECT_FLOAT_EQ(roadEnd, TerrainHeight(map_, 35.5f * map_->cellSize, 24.5f * map_->cellSize));
  EXPECT_GT(roadEnd, 0.0f);  // above the water
  for (int i = 0; i < map_->complexCount; ++i) {
    Complex& c = map_->complexes[i];
    ASSERT_NE(c.kind, nullptr) << ComplexName(&c);
    EXPECT_EQ(c.kind, ComplexKindForName(ComplexName(&c))) << ComplexName(&c);
    if (c.kind->KindId() == kKindBridge) {
      ++bridges;
      EXPECT_EQ(c.object.position.word & 7u, 2u) << i;  // along x
      EXPECT_NEAR(c.box.max.y, roadEnd + 1.19f, 1e-3f) << i;
    }
    if (c.kind->KindId() == kKindRocks) {
      ++rocks;
      ASSERT_TRUE(c.flags & kComplexOwnMatrix);
      leaning += std::fabs(ModelPartMatrix(c.ownMatrix)->Row(1).y) < 0.999f;
    }
  }
  EXPECT_EQ(bridges, 5);
  EXPECT_GE(rocks, 4);
  EXPECT_GE(leaning, 4);  // the rocks on the hills' slopes
  EXPECT_NE(ComplexFirstOfKind(kKindBunker), nullptr);
}

// Vast, the map at the largest size a map file takes: it loads and starts as Sun does,
// every complex of a kind, a bunker for each of the four colours, both bridges fitted.
TEST_F(SampleMapsTest, VastLoadsAndStartsAtTheLargestSize) {
  ASSERT_EQ(MapLoad(map_, "Vast", 'p'), kResultOk) << testsupport::ConsoleText();
  EXPECT_STREQ(Title(), "Vast");
  EXPECT_EQ(map_->width, 256);
  EXPECT_EQ(map_->height, 256);
  const auto bunkers = Complexes("buxtlC1");
  EXPECT_EQ(bunkers.size(), 4u);
  for (int colour = 0; colour < 4; ++colour) EXPECT_EQ(bunkers.count(colour), 1u) << colour;
  ASSERT_EQ(ComplexKindsStart(), kResultOk) << testsupport::ConsoleText();
  EXPECT_FALSE(testsupport::ConsoleSaid("ERROR")) << testsupport::ConsoleText();
  EXPECT_FALSE(testsupport::ConsoleSaid("Warning")) << testsupport::ConsoleText();
  int bridges = 0;
  for (int i = 0; i < map_->complexCount; ++i) {
    Complex& c = map_->complexes[i];
    ASSERT_NE(c.kind, nullptr) << ComplexName(&c);
    bridges += c.kind->KindId() == kKindBridge;
  }
  EXPECT_EQ(bridges, 10);
  EXPECT_EQ(map_->buoyCount, 12);  // a closed chain of three for each colour's carrier
}

// A copy of Sun whose road west of the river is grass: the bridge has no end there.
TEST_F(SampleMapsTest, ABridgeWithoutItsEndTileStopsTheStart) {
  void* data = nullptr;
  std::uint32_t size = 0;
  ASSERT_EQ(g_fileService->FileServiceLoad("Maps\\Sun.map", kFileRead, &data, &size), kResultOk);
  std::vector<std::uint8_t> bytes(static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
  g_fileService->FileServiceFree(data);
  const std::size_t cells = maptest::ChunkAt(bytes, "MCEL") + 8;
  const std::uint16_t grass = LoadU16(bytes.data() + cells);
  for (int x = 0; x < 30; ++x) StoreU16(bytes.data() + cells + std::size_t(24 * 256 + x) * 4, grass);
  maptest::Reseal(bytes);
  auto* block = static_cast<std::uint8_t*>(std::malloc(bytes.size()));
  std::memcpy(block, bytes.data(), bytes.size());
  ASSERT_EQ(MapLoadFromMemory(map_, "SunCut", 'p', block, std::uint32_t(bytes.size()), std::free), kResultOk)
      << testsupport::ConsoleText();
  EXPECT_EQ(ComplexKindsStart(), kResultFail);
  const std::string text = testsupport::ConsoleText();
  EXPECT_NE(text.find("ERROR: Bridge piece on tile"), std::string::npos) << text;
  EXPECT_NE(text.find("30,24 does not have"), std::string::npos) << text;
}

}  // namespace
