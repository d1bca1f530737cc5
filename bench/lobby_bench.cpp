// The lobby plug-in's offer window with the sample data: the preview of Sun (the
// picture read, stretched over the background with its cyan left out) and a paint of
// a Team offer with its team row into a 640 x 480 window. Each should stay well under
// 2 ms, so that an offer arriving in the lobby shows at once.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>

#include "lobbylink/offer_window.h"
#include "platform/system.h"
#include "platform/window.h"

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

}  // namespace
