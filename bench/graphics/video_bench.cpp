// The menus' videos: decoding one 640 x 300 frame through FFmpeg and writing it as
// RGB565 into the screen's back buffer at row 90 (the letterboxed videos). The sample
// title video is mostly kept and solid blocks; the worst case codes every block of
// every frame as a full block of two colours (lettering everywhere). The budget is
// 2 ms a frame on one core: the time shown is that of one frame.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/media/video.h"
#include "tools/mkdata/smk/smk_writer.h"

namespace {

constexpr int kScreenWidth = 640, kScreenHeight = 480, kTop = 90;

// Decodes frame after frame, starting the video again after its last one.
void DecodeFrames(benchmark::State& state, const std::vector<std::uint8_t>& bytes) {
  std::vector<std::uint16_t> screen(std::size_t(kScreenWidth) * kScreenHeight);
  std::unique_ptr<plat::Video> video;
  auto open = [&] {
    video = plat::Video::OpenMemory(bytes);
    if (!video || video->ToBuffer(0, kTop, kScreenWidth * 2, kScreenWidth, kScreenHeight, screen.data(),
                                  plat::kVideoSurfaceRgb565) != kResultOk) {
      state.SkipWithError("the video does not open");
      return false;
    }
    return true;
  };
  if (!open()) return;
  for (auto _ : state) {
    if (video->currentFrame() + 1 >= video->frameCount()) {
      state.PauseTiming();
      const bool ok = open();
      state.ResumeTiming();
      if (!ok) return;
    } else if (video->NextFrame() != kResultOk) {
      state.SkipWithError(video->error().c_str());
      return;
    }
    video->DoFrame();
    benchmark::DoNotOptimize(screen.data());
  }
}

void BM_SampleTitleFrame(benchmark::State& state) {
  std::ifstream in(std::string(TARVEX_BENCH_BUILD_DIR) + "/game/Data/UIArt/Tarvex2.smk", std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  DecodeFrames(state, bytes);
}
BENCHMARK(BM_SampleTitleFrame);

void BM_EveryBlockFullFrame(benchmark::State& state) {
  mkdata::SmkMovie movie;
  movie.width = 640;
  movie.height = 300;
  mkdata::SmkPalette palette{};
  palette[1] = {63, 63, 63};
  for (int f = 0; f < 30; ++f) {
    mkdata::SmkFrame frame;
    frame.pixels.resize(640 * 300);
    // A checker of two colours whose squares (3 pixels) never line up with the blocks,
    // shifted each frame so that no block is kept.
    for (int y = 0; y < 300; ++y)
      for (int x = 0; x < 640; ++x) frame.pixels[std::size_t(y) * 640 + std::size_t(x)] = ((x + f) / 3 + y / 3) & 1;
    if (f == 0) frame.palette = palette;
    movie.frames.push_back(std::move(frame));
  }
  std::vector<std::uint8_t> bytes;
  std::string error;
  if (!mkdata::WriteSmk(movie, &bytes, &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  DecodeFrames(state, bytes);
}
BENCHMARK(BM_EveryBlockFullFrame);

}  // namespace
