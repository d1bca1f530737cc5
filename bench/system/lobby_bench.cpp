// The lobby plug-in's offer window with the sample data: the preview of Sun (the
// picture read, stretched over the background with its cyan left out) and a paint of
// a Team offer with its team row into a 640 x 480 window. Each should stay well under
// 2 ms, so that an offer arriving in the lobby shows at once. And the settings
// dialog's map list filled from 500 map files (each one's player count read), which
// should stay under 20 ms, so that switching the game type answers at once.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "lobbylink/offer_window.h"
#include "lobbylink/settings_dialog.h"
#include "platform/system/system.h"
#include "platform/display/window.h"

namespace {

const std::string kGame = std::string(TARVEX_BENCH_BUILD_DIR) + "/game";

struct Offer {
  plat::Window* host = nullptr;
  std::unique_ptr<lobby::OfferWindow> window;
  Offer() {
    plat::SetEnv("SDL_VIDEODRIVER", "offscreen");
    plat::WindowDesc desc;
    host = plat::WindowCreate(desc);
    window = lobby::OfferWindow::OfferWindowInit(host, lobby::ModuleInstance{kGame}, kGame.c_str());
  }
  ~Offer() {
    window.reset();
    plat::WindowDestroy(host);
  }
  bool ok() const { return window && window->window(); }
};

void BM_RenderSunPreview(benchmark::State& state) {
  Offer offer;
  if (!offer.ok()) return state.SkipWithError("the offer does not open (is the sample data built?)");
  // Two spellings of one picture, so that every call renders it anew.
  const char* names[] = {"Sun", "sun.bmp"};
  int i = 0;
  for (auto _ : state)
    if (offer.window->RenderMapPreview(names[i++ & 1]) != 1) return state.SkipWithError("no picture of Sun");
}
BENCHMARK(BM_RenderSunPreview)->Unit(benchmark::kMicrosecond);

void BM_PaintTeamOffer(benchmark::State& state) {
  Offer offer;
  if (!offer.ok()) return state.SkipWithError("the offer does not open (is the sample data built?)");
  lobby::OfferSettings team = lobby::DefaultOffer();
  team.gameType = lobby::kGameTeam;
  team.options = 4 | (2u << lobby::kOptionJoinShift);  // four teams, the player's choice
  offer.window->SetOffer(team);
  lobby::Canvas canvas;
  canvas.Resize(640, 480);
  for (auto _ : state) {
    canvas.Fill(0);
    offer.window->PaintOffer(canvas);
    benchmark::DoNotOptimize(canvas.pixels());
  }
}
BENCHMARK(BM_PaintTeamOffer)->Unit(benchmark::kMicrosecond);

// A game folder of 500 map files of 200 bytes (their counts 2 to 17), made once.
std::string MapFolder() {
  static const std::string folder = [] {
    const std::filesystem::path base = std::filesystem::temp_directory_path() / "tarvex_bench_lobby_maps";
    const std::filesystem::path maps = base / "data" / "maps";
    std::filesystem::create_directories(maps);
    for (int i = 0; i < 500; ++i) {
      std::string bytes(200, '\0');
      bytes[134] = char(2 + i % 16);
      std::ofstream(maps / ("Map" + std::to_string(i) + ".map"), std::ios::binary) << bytes;
    }
    return base.string();
  }();
  return folder;
}

struct FillRun {
  benchmark::State* state = nullptr;
  lobby::SettingsDialogState dialog;
};
FillRun* g_fillRun = nullptr;

// The benchmark runs inside the dialog, once its controls exist: each pass lists the
// files anew.
std::intptr_t FillProc(plat::Dialog* d, std::uint32_t message, plat::WParam, plat::LParam) {
  if (message != plat::kMsgInitDialog || !g_fillRun) return 0;
  lobby::InitSettingsDialog(d, plat::LParam(&g_fillRun->dialog));
  for (auto _ : *g_fillRun->state) {
    g_fillRun->dialog.listed = lobby::MapListKind::kNone;
    lobby::FillMapList(d);
  }
  if (plat::ListBoxCount(d, lobby::kSettingsMapList) != 500) g_fillRun->state->SkipWithError("not 500 maps listed");
  plat::DialogEnd(d, 0);
  return 0;
}

void BM_FillMapList500(benchmark::State& state) {
  plat::SetEnv("SDL_VIDEODRIVER", "offscreen");
  const std::string folder = MapFolder();
  plat::WindowDesc desc;
  plat::Window* host = plat::WindowCreate(desc);
  {
    std::unique_ptr<lobby::OfferWindow> window =
        lobby::OfferWindow::OfferWindowInit(host, lobby::ModuleInstance{kGame}, folder.c_str());
    if (!window || !window->window()) {
      state.SkipWithError("the offer does not open (is the sample data built?)");
    } else {
      FillRun run;
      run.state = &state;
      run.dialog.window = window.get();
      g_fillRun = &run;
      plat::DialogRun(lobby::SettingsDialogTemplate(), FillProc, 0);
      g_fillRun = nullptr;
    }
  }
  plat::WindowDestroy(host);
}
BENCHMARK(BM_FillMapList500)->Unit(benchmark::kMillisecond);

}  // namespace
