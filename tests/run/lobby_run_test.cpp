// The lobby plug-in end to end: the lobby host opens the offer over a copy of the
// program folder, shows offers and a team click, prepares the launch, and the game
// started in that folder with the same user folder runs the launch script.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/run_program.h"
#include "tests/support/scripted_program.h"
#include "tests/support/screenshot_pixels.h"
#include "tests/support/sun_run.h"

namespace fs = std::filesystem;
using testsupport::ScriptedProgram;
using testsupport::ScriptRun;

namespace {

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The offer box of the 640 x 480 host window, and where its team row's radios are.
constexpr int kBoxLeft = 120, kBoxTop = 145;
constexpr int kTeamRowTop = kBoxTop + 22 + 22 + 14 + 22 + 22 + 14 + 14;
constexpr int kRadioCentre[] = {0, kBoxLeft + 16 + 7, kBoxLeft + 60 + 7, kBoxLeft + 104 + 7, kBoxLeft + 148 + 7};

std::uint32_t At(const std::vector<std::uint32_t>& px, int x, int y) {
  return px[std::size_t(y) * 640 + std::size_t(x)];
}

TEST(LobbyRun, OfferShownThenTheGameStartsFromTheLaunchFiles) {
  REQUIRE_SUN();
  ScriptedProgram program("gfx_soft");
  const fs::path folder = program.program();
  fs::copy_file(fs::path(TARVEX_TEST_GAME_DIR) / "lobbylink-101.bmp", folder / "lobbylink-101.bmp");
  const fs::path work = program.work();
  const std::string sun = "53756E00000000000000000000000000", tiny = "54696E79000000000000000000000000";
  std::ostringstream steps;
  steps << "t0 open " << folder.string() << "\n"
        << "t100 shot " << (work / "rogue_sun.bmp").string() << "\n"
        << "t200 offer 0102010062000000" << sun << "\n"  // Jet Duel on Sun
        << "t300 shot " << (work / "jet_duel.bmp").string() << "\n"
        << "t400 offer 0101030014000000" << tiny << "\n"  // Team on Tiny, 4 teams, the player's choice
        << "t500 click " << kRadioCentre[2] << " " << kTeamRowTop + 7 << "\n"
        << "t600 shot " << (work / "team_tiny.bmp").string() << "\n"
        << "t700 offer 0101030014000000" << sun << "\n"  // Team on Sun, 3 flags, 4 teams, 10 minutes
        << "t800 prelaunch " << folder.string() << " -session 12\n"
        << "t900 close\n"
        << "t1000 quit\n";
  const std::string stepsFile = (work / "lobby_steps.txt").string();
  std::ofstream(stepsFile) << steps.str();
  const testsupport::RunResult host =
      testsupport::RunProgram(TARVEX_LOBBYHOST, {(folder / "lobbylink.so").string(), stepsFile},
                              {{"TARVEX_HOME", program.home().string()}, {"SDL_VIDEODRIVER", "offscreen"}}, 60);
  ASSERT_EQ(host.exitCode, 0) << host.out << host.err;
  EXPECT_NE(host.out.find("MPOpenOffer: 0 size 24 offer 010001006200000053756E"), std::string::npos) << host.out;
  EXPECT_NE(host.out.find("MPPrelaunchOffer: 0 text \"-session 12\""), std::string::npos) << host.out;
  EXPECT_EQ(host.out.find("ERROR"), std::string::npos) << host.out;

  // The pictures: Sun's preview in both Sun offers, the plain background for Tiny, and
  // the radio of team 2 checked after the click.
  const auto rogue = testsupport::ReadScreenshot(work / "rogue_sun.bmp", "lobby_rogue_sun");
  const auto duel = testsupport::ReadScreenshot(work / "jet_duel.bmp", "lobby_jet_duel");
  const auto team = testsupport::ReadScreenshot(work / "team_tiny.bmp", "lobby_team_tiny");
  const int previewCentreX = kBoxLeft + 400 - 66, previewCentreY = kBoxTop + 66;
  EXPECT_EQ(At(rogue, previewCentreX, previewCentreY), At(duel, previewCentreX, previewCentreY));
  EXPECT_NE(At(rogue, previewCentreX, previewCentreY), At(team, previewCentreX, previewCentreY));
  EXPECT_GT(testsupport::ChangedPixels(rogue, duel, kBoxLeft, kBoxLeft + 250), 100) << "the text differs";
  EXPECT_EQ(At(team, kRadioCentre[2], kTeamRowTop + 7), 0x000000u) << "#2 checked";
  EXPECT_EQ(At(team, kRadioCentre[1], kTeamRowTop + 7), 0xFFFFFFu) << "#1 not checked";
  EXPECT_EQ(At(team, kRadioCentre[3], kTeamRowTop + 7), 0xFFFFFFu) << "#3 not checked";

  // The launch files.
  EXPECT_EQ(ReadAll(folder / "Data/CONFIG/Lobby.cfg"), std::string("map Sun -f3 -t4\njointime 10\n\0", 29));
  const std::string registry = ReadAll(program.home() / "registry.txt");
  EXPECT_NE(registry.find("Lobby=dword:00000001"), std::string::npos) << registry;
  EXPECT_NE(registry.find("LobbyTeam=dword:00000002"), std::string::npos) << registry;

  // The game in that folder, with that user folder.
  testsupport::ScriptRunOptions options;
  options.env = {{"TARVEX_SEED", "4711"}};
  const ScriptRun game = program.Run("f2 con exec lobby.cfg\nf4 con map !\nt3000 quit\n", options);
  EXPECT_TRUE(testsupport::RanCleanly(game, {"Game started.", "Current map: Sun"}));
  const std::string after = ReadAll(program.home() / "registry.txt");
  EXPECT_NE(after.find("Lobby=dword:00000000"), std::string::npos) << "the game takes the launch once\n" << after;
}

}  // namespace
