// A captured flag in the tally's flag list, drawn by each of the three screen modules
// in a two-team game on Sun: the flag sprite ("SMFlag", drawn texture times iterated
// colour with alpha-controlled lighting and the black key) shows its grey pole beside
// and below the cloth, and the Glide and OpenGL modules give the cloth the colour of
// the team whose flag was taken.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "game/core/console/console_commands.h"
#include "game/net/net_session.h"
#include "platform/system/files.h"
#include "tests/opengl/gl_sun_game.h"

namespace {

struct ModuleCase {
  const char* module;
  // The software module draws the cloth in the picture's own light grey: it has no
  // alpha-controlled lighting.
  bool tintsTheCloth;
};

class TallyFlagTest : public gltest::GlSunGameTest, public testing::WithParamInterface<ModuleCase> {
 protected:
  // The software module reads its own pictures from the program folder.
  void SetUp() override {
    previousFolder_ = plat::CurrentFolder();
    plat::SetCurrentFolder(TARVEX_TEST_GAME_DIR);
    GlSunGameTest::SetUp();
  }
  void TearDown() override {
    GlSunGameTest::TearDown();
    plat::SetCurrentFolder(previousFolder_);
  }
  std::string ModuleName() const override { return GetParam().module; }

  std::string previousFolder_;
};

int Channel(std::uint32_t c, int shift) { return int((c >> shift) & 0xFF); }

// Pixels x0..x1-1, y0..y1-1 of a 640 x 480 screenshot that `wanted` picks.
template <class Wanted>
int Count(const std::vector<std::uint32_t>& px, int x0, int y0, int x1, int y1, Wanted wanted) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += wanted(px[std::size_t(y) * 640 + std::size_t(x)]) ? 1 : 0;
  return n;
}

// A colour as a 16-bit screen keeps it: every channel within 24.
bool Near(std::uint32_t c, std::uint32_t wanted) {
  for (int shift : {0, 8, 16})
    if (std::abs(Channel(c, shift) - Channel(wanted, shift)) > 24) return false;
  return true;
}
// The pole: a mid grey, its channels alike.
bool Grey(std::uint32_t c) {
  const int r = Channel(c, 16), g = Channel(c, 8), b = Channel(c, 0);
  return std::max({r, g, b}) - std::min({r, g, b}) <= 16 && g >= 60 && g <= 200;
}
bool Bright(std::uint32_t c) { return Channel(c, 16) > 200 && Channel(c, 8) > 200 && Channel(c, 0) > 200; }

TEST_P(TallyFlagTest, ACapturedFlagShowsItsPoleAndTheTeamsColour) {
  ASSERT_NO_FATAL_FAILURE(StartSun());
  Frames(100);
  // A named player of each colour with a bunker joins its team; team 1 has taken
  // team 0's flag.
  for (Participant& p : g_currentGame->participants)
    if (p.bunker && p.team < 2) {
      std::memcpy(p.name, p.team == 0 ? "ABLE" : "BAKE", 4);
      p.teamRecord = GameTeamByIndex(p.team);
      TeamListAddMember(p.teamRecord, &p);
    }
  TeamList* raiders = GameTeamByIndex(1);
  ASSERT_NE(raiders, nullptr);
  ASSERT_GT(raiders->memberCount, 0);
  raiders->captured[0] = 0;
  raiders->capturedCount = 1;
  ExecuteCommandLine("+tally");
  const auto px = Picture(std::string("tally_flag_") + GetParam().module);
  ASSERT_FALSE(testsupport::ConsoleSaid("ERROR")) << testsupport::ConsoleText();

  // The team with the most flags comes first: its flag of team 0 lies in team 0's
  // column, 16 x 16 pixels at (117, 103) of the tally. The sprite's 128 x 128 texels
  // hold the cloth at texels (30..109, 10..80) and the pole at (20..29, 10..119): the
  // cloth covers pixels (120..130, 104..111), the pole runs down x 119 to row 117.
  const std::uint32_t team = g_screenApi.GetTeamColorValue(0) & 0xFFFFFF;
  const int cloth = Count(px, 121, 105, 130, 111, [&](std::uint32_t c) { return Near(c, team); });
  const int white = Count(px, 117, 103, 133, 119, Bright);
  const int pole = Count(px, 117, 113, 122, 119, Grey);
  if (GetParam().tintsTheCloth) {
    EXPECT_GE(cloth, 40) << "the cloth in team 0's colour";
    EXPECT_EQ(white, 0) << "no texel of the cloth left white";
  } else {
    EXPECT_GE(white, 40) << "the cloth drawn";
  }
  EXPECT_GE(pole, 4) << "the grey pole below the cloth";
}

INSTANTIATE_TEST_SUITE_P(Modules, TallyFlagTest,
                         testing::Values(ModuleCase{"gfx_glide", true}, ModuleCase{"gfx_opengl", true},
                                         ModuleCase{"gfx_soft", false}),
                         [](const testing::TestParamInfo<ModuleCase>& info) { return std::string(info.param.module); });

}  // namespace
