// The lobby plug-in end to end: the lobby host opens the offer over a copy of the
// program folder, shows offers and a team click, prepares the launch, and the game
// started in that folder with the same user folder runs the launch script.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/program/run_program.h"
#include "tests/support/program/scripted_program.h"
#include "tests/support/program/screenshot_pixels.h"
#include "tests/support/program/sun_run.h"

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

// A 24-bit picture of any size, as the lobby host writes them: its size and pixels
// (0xRRGGBB, row 0 at the top); none when the file is not one.
struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;
  std::uint32_t At(int x, int y) const { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
};

Picture ReadPicture(const fs::path& file) {
  const std::string b = ReadAll(file);
  Picture p;
  auto u32 = [&b](std::size_t at) {
    return std::uint32_t(std::uint8_t(b[at])) | std::uint32_t(std::uint8_t(b[at + 1])) << 8 |
           std::uint32_t(std::uint8_t(b[at + 2])) << 16 | std::uint32_t(std::uint8_t(b[at + 3])) << 24;
  };
  if (b.size() < 54 || b[0] != 'B' || b[1] != 'M' || (u32(28) & 0xFFFF) != 24) return p;
  const int width = int(u32(18)), height = int(u32(22));
  const std::size_t stride = (std::size_t(width) * 3 + 3) / 4 * 4, data = u32(10);
  if (width <= 0 || height <= 0 || data + stride * std::size_t(height) > b.size()) return p;
  p.width = width, p.height = height;
  p.pixels.resize(std::size_t(width) * std::size_t(height));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::size_t at = data + std::size_t(height - 1 - y) * stride + std::size_t(x) * 3;
      p.pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)] = std::uint32_t(std::uint8_t(b[at + 2])) << 16 |
                                                                       std::uint32_t(std::uint8_t(b[at + 1])) << 8 |
                                                                       std::uint8_t(b[at]);
    }
  return p;
}

// The hosting player edits the offer in the settings dialog by the lobby host's dialog
// steps: Team on Sun, 3 flags, 2 teams, the player's choice (the 5 minutes came with
// the offer before). The dialog's picture shows Sun's preview and the Team controls;
// the offer window and the launch script then show the edited offer.
TEST(LobbyRun, SettingsDialogEditsTheOfferByTheHostsSteps) {
  REQUIRE_SUN();
  ScriptedProgram program("gfx_soft");
  const fs::path folder = program.program();
  fs::copy_file(fs::path(TARVEX_TEST_GAME_DIR) / "lobbylink-101.bmp", folder / "lobbylink-101.bmp");
  const fs::path work = program.work();
  const std::string sun = "53756E00000000000000000000000000";
  std::ostringstream steps;
  steps << "t0 open " << folder.string() << "\n"
        << "t100 offer 010001004A000000" << sun << "\n"  // Rogue, 1 flag, 2 teams, 5 minutes, auto
        << "t200 modify\n"
        << "t300 dlg click 1004\n"                       // Team
        << "t350 dlg choose 1005 2\n"                    // 3 flags
        << "t400 dlg choose 1006 0\n"                    // 2 teams
        << "t450 dlg click 1009\n"                       // the player's choice
        << "t500 dlg type 1001 Nowhere\n"                // no such map: Sun stays
        << "t550 dlg shot " << (work / "dialog.bmp").string() << "\n"
        << "t600 dlg ok\n"
        << "t700 shot " << (work / "edited.bmp").string() << "\n"
        << "t800 prelaunch " << folder.string() << " -session 3\n"
        // Steps the dialog refuses, and a dialog left open: cancelled, the offer kept.
        << "t900 modify\n"
        << "t1000 dlg click 1007\n"
        << "t1100 dlg frob\n"
        << "t1200 close\n"
        << "t1300 quit\n";
  const std::string stepsFile = (work / "dialog_steps.txt").string();
  std::ofstream(stepsFile) << steps.str();
  const testsupport::RunResult host =
      testsupport::RunProgram(TARVEX_LOBBYHOST, {(folder / "lobbylink.so").string(), stepsFile},
                              {{"TARVEX_HOME", program.home().string()}, {"SDL_VIDEODRIVER", "offscreen"}}, 60);
  EXPECT_EQ(host.exitCode, 1) << "the refused steps" << host.out << host.err;
  const std::string edited = "MPModifyOffer: 0 offer 010103000A000000" + sun;
  const std::size_t first = host.out.find(edited);
  ASSERT_NE(first, std::string::npos) << host.out;
  EXPECT_NE(host.out.find(edited, first + 1), std::string::npos) << "the cancelled dialog keeps it\n" << host.out;
  for (const char* line : {"dlg click 1004\n", "dlg choose 1005 2\n", "dlg click 1009\n", "dlg type 1001 \"Nowhere\"\n",
                           "dlg ok\n", "ERROR: line 14: dlg click 1007: no such control, or it is hidden or disabled.\n",
                           "ERROR: line 15: a dialog step is", "ERROR: the settings dialog is still open"})
    EXPECT_NE(host.out.find(line), std::string::npos) << line << "\n" << host.out;
  EXPECT_EQ(ReadAll(folder / "Data/CONFIG/Lobby.cfg"), std::string("map Sun -f3 -t2\njointime 5\n\0", 28));

  // The dialog (861 x 265 pixels): Sun's preview at its own size from (525, 12), the
  // same as the offer window's, and the Team controls' texts black, none grey.
  const Picture dialog = ReadPicture(work / "dialog.bmp");
  ASSERT_EQ(dialog.width, 861);
  ASSERT_EQ(dialog.height, 265);
  const auto offer = testsupport::ReadScreenshot(work / "edited.bmp", "lobby_edited");
  EXPECT_EQ(dialog.At(525 + 66, 12 + 66), At(offer, kBoxLeft + 400 - 66, kBoxTop + 66));
  int black = 0, grey = 0;
  for (int y = 125; y < 145; ++y)  // "Number Of Teams"
    for (int x = 180; x < 354; ++x) {
      black += dialog.At(x, y) == 0x000000;
      grey += dialog.At(x, y) == 0x808080;
    }
  EXPECT_GT(black, 50);
  EXPECT_EQ(grey, 0);
  // The offer window shows the team row of the player's choice, with two teams.
  EXPECT_EQ(At(offer, kRadioCentre[2], kTeamRowTop + 7), 0xFFFFFFu) << "#2 shown, not checked";
  EXPECT_EQ(At(offer, kRadioCentre[3], kTeamRowTop + 7), 0x000000u) << "no #3";
}

}  // namespace
