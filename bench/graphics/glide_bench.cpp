// The board stand-in's frame cost against OpenGL on Mesa's llvmpipe (in the drawing
// thread) and against the software module's fillers.
//
// The standard scene of bench/graphics/standard_scene.h: a 640x480 frame of 2,000 textured,
// fogged, depth-tested triangles covering the screen about three times at depths
// from 1 to 1000, drawn in a fixed random order. Through the stand-in the texture is
// the scene's 64x64 picture in RGB 5:6:5 with every mip level, filtered bilinearly
// (nearest level), wrapped; colour = texel x vertex colour (white), table fog from
// w 1 to 1000, depth test "less" into the w-buffer, as the Glide module draws its
// world. The same triangles go through OpenGL 1.1 in an offscreen context and through
// the software fillers (8-bit surface, point sampled, their own fog tables, fog on
// the far triangles only, as the module draws them); every frame counts its clear
// and its present on each side. The program prints the three frame times and the
// ratios. Without an OpenGL context the OpenGL half is skipped with a message.
//
// Run: build-rel/bench/glide_bench --benchmark_repetitions=5
// GLIDE_BENCH_DUMP=frame.ppm writes the stand-in's frame as a picture.
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <SDL_opengl.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "bench/graphics/soft_scene.h"
#include "bench/graphics/glide_scene.h"
#include "bench/graphics/standard_scene.h"
#include "platform/glide/glide.h"
#include "screen/soft/spans/spans.h"

namespace {

namespace G = plat::Glide;

constexpr int kWidth = bench::kSceneWidth, kHeight = bench::kSceneHeight;
constexpr float kFogNear = bench::kGlideFogNear, kFogFar = bench::kGlideFogFar;
constexpr int kLevels = bench::kGlideSceneLevels;

const std::vector<bench::SceneTriangle> g_scene = bench::StandardScene();
const std::vector<bench::SceneTriangle> g_slantedScene = bench::StandardScene(true);
std::vector<std::uint16_t> g_texels;  // every level, largest first, RGB 5:6:5

// ---- The stand-in ----------------------------------------------------------------

std::vector<G::Vertex> g_glideVertices, g_slantedVertices;

void SetupGlide() {
  G::Init();
  if (!G::WinOpen(nullptr, G::kRes640x480, 0, 0, 0, 2, 1)) {
    std::fprintf(stderr, "glide_bench: the stand-in did not open\n");
    std::exit(1);
  }
  bench::SetGlideSceneState(g_texels);
  g_glideVertices = bench::GlideSceneVertices(g_scene);
  g_slantedVertices = bench::GlideSceneVertices(g_slantedScene);
}

void GlideFrame(const std::vector<G::Vertex>& vertices = g_glideVertices) { bench::DrawGlideScene(vertices); }

void BM_GlideFrame(benchmark::State& state) {
  for (auto _ : state) GlideFrame();
  state.counters["triangles"] = double(g_glideVertices.size() / 3);
}

// The same frame with w changing over every triangle: the general path, without the
// short cuts of a triangle at one depth.
void BM_GlideFrameSlanted(benchmark::State& state) {
  for (auto _ : state) GlideFrame(g_slantedVertices);
  state.counters["triangles"] = double(g_slantedVertices.size() / 3);
}

// ---- The software fillers ------------------------------------------------------------

void BM_SoftFillFrame(benchmark::State& state) {
  static bench::SoftScene scene;
  for (auto _ : state) {
    scene.DrawFrame();
    benchmark::DoNotOptimize(scene.Pixels()[0]);
  }
  state.counters["triangles"] = double(scene.triangles.size());
}

// Both on a processor with AVX2 alone, as far as this one can stand for it: the board's
// span rasteriser and the fillers' span loops forced to their AVX2 builds.
void BM_GlideFrameAvx2(benchmark::State& state) {
  if (!G::RasterPathAvailable(G::kRasterAvx2)) {
    state.SkipWithError("this processor lacks AVX2");
    return;
  }
  G::TestControls controls;
  controls.rasterPath = G::kRasterAvx2;
  G::SetTestControls(controls);
  for (auto _ : state) GlideFrame();
  G::SetTestControls(G::TestControls{});
}

void BM_SoftFillFrameAvx2(benchmark::State& state) {
  static bench::SoftScene scene;
  if (!spans::UsePath(spans::kAvx2)) {
    state.SkipWithError("this processor lacks AVX2");
    return;
  }
  for (auto _ : state) {
    scene.DrawFrame();
    benchmark::DoNotOptimize(scene.Pixels()[0]);
  }
  spans::UsePath(spans::BestPath());
}

// ---- OpenGL ------------------------------------------------------------------------

SDL_Window* g_window = nullptr;
SDL_GLContext g_context = nullptr;
std::vector<float> g_glVertices, g_glTexCoords;

bool SetupOpenGl(std::string& why) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return why = SDL_GetError(), false;
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  g_window = SDL_CreateWindow("glide_bench", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (!g_window) return why = SDL_GetError(), false;
  g_context = SDL_GL_CreateContext(g_window);
  if (!g_context) return why = SDL_GetError(), false;
  SDL_GL_SetSwapInterval(0);
  const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  std::printf("OpenGL renderer: %s\n", renderer ? renderer : "(unknown)");

  glViewport(0, 0, kWidth, kHeight);
  // Eye coordinates carry the depth as the distance: a perspective matrix from 0.5
  // to 2000, so that the clip w is the scene's depth.
  const float n = 0.5f, f = 2000.0f;
  const float projection[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -(f + n) / (f - n), -1, 0, 0, -2 * f * n / (f - n), 0};
  glMatrixMode(GL_PROJECTION);
  glLoadMatrixf(projection);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DITHER);
  glEnable(GL_FOG);
  glFogi(GL_FOG_MODE, GL_LINEAR);
  glFogf(GL_FOG_START, kFogNear);
  glFogf(GL_FOG_END, kFogFar);
  const float fogColor[4] = {0xA8 / 255.0f, 0xB4 / 255.0f, 0xC8 / 255.0f, 1};
  glFogfv(GL_FOG_COLOR, fogColor);
  glClearColor(fogColor[0], fogColor[1], fogColor[2], 1);
  GLuint texture;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  std::size_t offset = 0;
  for (int lod = 0; lod < kLevels; ++lod) {
    const int size = bench::kSceneTexture >> lod;
    glTexImage2D(GL_TEXTURE_2D, lod, GL_RGB, size, size, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, g_texels.data() + offset);
    offset += std::size_t(size * size);
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glEnable(GL_TEXTURE_2D);
  for (const bench::SceneTriangle& tri : g_scene)
    for (const bench::SceneVertex& s : tri.v) {
      g_glVertices.insert(g_glVertices.end(), {(s.x / (kWidth / 2.0f) - 1.0f) * s.depth,
                                               (1.0f - s.y / (kHeight / 2.0f)) * s.depth, -s.depth});
      g_glTexCoords.insert(g_glTexCoords.end(), {s.s, s.t});
    }
  glColor4ub(255, 255, 255, 255);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, g_glVertices.data());
  glTexCoordPointer(2, GL_FLOAT, 0, g_glTexCoords.data());
  return glGetError() == GL_NO_ERROR || (why = "an OpenGL set-up call failed", false);
}

void BM_OpenGLFrame(benchmark::State& state) {
  for (auto _ : state) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(g_glVertices.size() / 3));
    glFinish();  // llvmpipe rasterises lazily: the frame is done only here
  }
  state.counters["triangles"] = double(g_scene.size());
}

// Keeps the processor time per iteration of every benchmark (of the whole process:
// llvmpipe draws on threads of its own; on a shared machine the wall time also
// counts the others' work): the median of its repetitions when there are several,
// else its one run.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> seconds, medians;
  std::map<std::string, std::vector<double>> repetitions;  // every repetition's time, in order
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.iterations <= 0) continue;
      const double unit = run.time_unit == benchmark::kMillisecond   ? 1e-3
                          : run.time_unit == benchmark::kMicrosecond ? 1e-6
                                                                     : 1e-9;
      const double value = run.GetAdjustedCPUTime() * unit;
      if (run.run_type == Run::RT_Iteration) {
        seconds[run.run_name.function_name] = value;
        repetitions[run.run_name.function_name].push_back(value);
      }
      else if (run.aggregate_name == "median") medians[run.run_name.function_name] = value;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // Repetition i of `board` against repetition i of `fillers`: in how many the
  // fillers are at least twice as fast, out of how many, and the lowest ratio.
  struct EveryRepetition {
    int met = 0, of = 0;
    double lowest = 0.0;
  };
  EveryRepetition TwiceInEach(const std::string& board, const std::string& fillers) const {
    EveryRepetition result;
    const auto b = repetitions.find(board), f = repetitions.find(fillers);
    if (b == repetitions.end() || f == repetitions.end()) return result;
    for (std::size_t i = 0; i < b->second.size() && i < f->second.size(); ++i) {
      const double ratio = b->second[i] / f->second[i];
      result.met += ratio >= 2.0;
      result.lowest = result.of++ == 0 || ratio < result.lowest ? ratio : result.lowest;
    }
    return result;
  }
  double Time(const std::string& name) const {
    if (auto m = medians.find(name); m != medians.end()) return m->second;
    auto s = seconds.find(name);
    return s != seconds.end() ? s->second : 0.0;
  }
};

void DumpFrame(const char* path) {
  FILE* out = std::fopen(path, "wb");
  if (!out) return;
  std::fprintf(out, "P6\n%d %d\n255\n", kWidth, kHeight);
  const std::uint16_t* front = G::FrontBuffer();
  for (int i = 0; i < kWidth * kHeight; ++i) {
    std::uint16_t c = front[i];
    unsigned char rgb[3] = {std::uint8_t((c >> 11) << 3), std::uint8_t(((c >> 5) & 63) << 2), std::uint8_t((c & 31) << 3)};
    std::fwrite(rgb, 1, 3, out);
  }
  std::fclose(out);
}

}  // namespace

int main(int argc, char** argv) {
  // llvmpipe in the drawing thread, as the game runs it and as the stand-in draws
  // (LP_NUM_THREADS from the environment is kept).
  setenv("LP_NUM_THREADS", "0", 0);
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  g_texels = bench::GlideSceneTexels();
  SetupGlide();
  benchmark::RegisterBenchmark("GlideFrame", BM_GlideFrame)
      ->Unit(benchmark::kMillisecond)
      ->MeasureProcessCPUTime();
  benchmark::RegisterBenchmark("GlideFrameSlanted", BM_GlideFrameSlanted)
      ->Unit(benchmark::kMillisecond)
      ->MeasureProcessCPUTime();
  benchmark::RegisterBenchmark("SoftFillFrame", BM_SoftFillFrame)
      ->Unit(benchmark::kMillisecond)
      ->MeasureProcessCPUTime();
  benchmark::RegisterBenchmark("GlideFrameAvx2", BM_GlideFrameAvx2)
      ->Unit(benchmark::kMillisecond)
      ->MeasureProcessCPUTime();
  benchmark::RegisterBenchmark("SoftFillFrameAvx2", BM_SoftFillFrameAvx2)
      ->Unit(benchmark::kMillisecond)
      ->MeasureProcessCPUTime();
  std::string why;
  const bool gl = SetupOpenGl(why);
  if (gl)
    benchmark::RegisterBenchmark("OpenGLFrame", BM_OpenGLFrame)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
  else std::printf("OpenGL: no offscreen context (%s); skipping the OpenGL half\n", why.c_str());
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  if (const char* dump = std::getenv("GLIDE_BENCH_DUMP")) {
    GlideFrame();
    DumpFrame(dump);
  }
  const double glide = reporter.Time("GlideFrame"), soft = reporter.Time("SoftFillFrame");
  const double opengl = reporter.Time("OpenGLFrame");
  const double slanted = reporter.Time("GlideFrameSlanted");
  if (glide > 0) std::printf("stand-in frame: %.3f ms of processor time\n", glide * 1e3);
  if (slanted > 0) std::printf("stand-in frame, w changing over each triangle: %.3f ms of processor time\n", slanted * 1e3);
  if (soft > 0) {
    static const char* const kPathNames[] = {"portable", "AVX2", "AVX-512"};
    std::printf("software fillers frame: %.3f ms of processor time (%s span loops)\n", soft * 1e3,
                kPathNames[spans::CurrentPath()]);
  }
  if (opengl > 0) std::printf("OpenGL (llvmpipe in the drawing thread) frame: %.3f ms of processor time\n", opengl * 1e3);
  if (glide > 0)
    std::printf("stand-in frame against the 4 ms target: %s\n", glide < 4e-3 ? "under" : "over");
  if (glide > 0 && opengl > 0)
    std::printf("ratio OpenGL / stand-in: %.2f (above 1: the stand-in is faster)\n", opengl / glide);
  if (glide > 0 && soft > 0) {
    std::printf("ratio stand-in / software fillers: %.2f (above 1: the fillers are faster)\n", glide / soft);
    std::printf("software fillers against the stand-in on the same picture: %.2f times as fast, the 2x target %s\n",
                glide / soft, glide >= 2.0 * soft ? "met" : "not met");
  }
  const double glide2 = reporter.Time("GlideFrameAvx2"), soft2 = reporter.Time("SoftFillFrameAvx2");
  if (glide2 > 0 && soft2 > 0)
    std::printf("with AVX2 alone: stand-in %.3f ms, software fillers %.3f ms, %.2f times as fast, the 2x target %s\n",
                glide2 * 1e3, soft2 * 1e3, glide2 / soft2, glide2 >= 2.0 * soft2 ? "met" : "not met");
  // With repetitions, each one on its own (repetition i of the stand-in against
  // repetition i of the fillers; --benchmark_enable_random_interleaving=true runs
  // them mixed, so that a pair sees the same load).
  const auto everyRepetition = [&](const char* what, const char* board, const char* fillers) {
    const RatioReporter::EveryRepetition each = reporter.TwiceInEach(board, fillers);
    if (each.of > 1)
      std::printf("%s: the fillers twice as fast in %d of %d repetitions (lowest %.2f), the 2x target in every "
                  "repetition %s\n",
                  what, each.met, each.of, each.lowest, each.met == each.of ? "met" : "not met");
  };
  static const char* const kBestNames[] = {"with the portable loops", "with AVX2", "with AVX-512"};
  everyRepetition(kBestNames[spans::CurrentPath()], "GlideFrame", "SoftFillFrame");
  everyRepetition("with AVX2 alone", "GlideFrameAvx2", "SoftFillFrameAvx2");
  if (g_context) SDL_GL_DeleteContext(g_context);
  if (g_window) SDL_DestroyWindow(g_window);
  SDL_Quit();
  G::Shutdown();
  benchmark::Shutdown();
  return 0;
}
