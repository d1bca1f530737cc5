// The board stand-in's frame cost against OpenGL on Mesa's llvmpipe (one thread).
//
// The standard scene: a 640x480 frame of 2,016 textured (256x256 RGB 5:6:5 with
// mipmaps, bilinear), fogged, depth-tested triangles in three full-screen layers
// drawn far to near (3x overdraw, every layer passes the depth test), colour =
// texture x vertex colour. The same triangles go through the stand-in and through
// OpenGL 1.1 in an offscreen context; the program prints both frame times and their
// ratio. Without an OpenGL context the OpenGL half is skipped with a message.
//
// Run: SDL_VIDEODRIVER=offscreen build/bench/glide_bench
// GLIDE_BENCH_DUMP=frame.ppm writes the stand-in's frame as a picture.
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <SDL_opengl.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "platform/glide.h"

namespace {

namespace G = plat::Glide;

constexpr int kWidth = 640, kHeight = 480;
constexpr int kCols = 24, kRows = 14, kLayers = 3;
constexpr float kFogNear = 4.0f, kFogFar = 60.0f;

struct SceneVertex {
  float x, y, w, s, t, shade;
};
std::vector<SceneVertex> g_scene;  // three vertices a triangle
std::vector<std::uint16_t> g_texels;

void BuildScene() {
  // Each layer is a grid over the screen whose depth rises from the bottom to the
  // top (a ground plane seen at a slant), with a slight wobble so triangles differ.
  for (int layer = 0; layer < kLayers; ++layer) {
    const float base = 40.0f / float(layer + 1);  // far layer first
    auto vertex = [&](int i, int j) {
      float x = float(i) * kWidth / kCols, y = float(j) * kHeight / kRows;
      float w = base * (1.0f + 1.5f * (1.0f - y / kHeight)) + 0.3f * std::sin(float(i * 7 + j * 3));
      float shade = 160.0f + 95.0f * std::cos(float(i + j + layer));
      // Snapped to 1/16 pixel as the module does.
      x = std::round(x * 16.0f) / 16.0f, y = std::round(y * 16.0f) / 16.0f;
      return SceneVertex{x, y, w, float(i) * 96.0f, float(j) * 96.0f, shade};
    };
    for (int j = 0; j < kRows; ++j)
      for (int i = 0; i < kCols; ++i) {
        SceneVertex a = vertex(i, j), b = vertex(i + 1, j), c = vertex(i + 1, j + 1), d = vertex(i, j + 1);
        g_scene.insert(g_scene.end(), {a, b, c, a, c, d});
      }
  }
  // A 256x256 texture with every level: a coloured check pattern.
  for (int lod = 0; lod <= 8; ++lod) {
    int size = 256 >> lod;
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        int cell = ((x << lod) / 32 + (y << lod) / 32) & 1;
        unsigned r = cell ? 28 : 6, g = unsigned(((x << lod) * 63) / 256), b = unsigned(((y << lod) * 31) / 256);
        g_texels.push_back(std::uint16_t((r << 11) | (g << 5) | b));
      }
  }
}

// ---- The stand-in ----------------------------------------------------------------

std::vector<G::Vertex> g_glideVertices;
G::TexInfo g_info;

void SetupGlide() {
  G::Init();
  if (!G::WinOpen(nullptr, G::kRes640x480, 0, 0, 0, 2, 1)) {
    std::fprintf(stderr, "glide_bench: the stand-in did not open\n");
    std::exit(1);
  }
  G::RenderBuffer(G::kBufferBack);
  G::DepthBufferMode(G::kDepthWBuffer);
  G::DepthBufferFunction(G::kCmpLessEqual);
  G::DepthMask(true);
  G::CullMode(G::kCullOff);
  G::ColorCombineForm(G::kColorFormTextureTimesIterated);
  G::AlphaSource(G::kAlphaSourceConstant);
  G::AlphaBlendFunction(G::kBlendOne, G::kBlendZero, G::kBlendZero, G::kBlendZero);
  G::TexCombineFunction(0, G::kTexCombineDecal);
  g_info = {G::kLod1, G::kLod256, G::kAspect1x1, G::kTexRgb565, g_texels.data()};
  G::TexDownloadMipMap(0, 0, G::kEvenOddBoth, &g_info);
  G::TexSource(0, 0, G::kEvenOddBoth, &g_info);
  G::TexFilterMode(0, G::kFilterBilinear, G::kFilterBilinear);
  G::TexClampMode(0, G::kClampWrap, G::kClampWrap);
  G::TexMipMapMode(0, G::kMipMapNearestDither, false);
  static std::uint8_t fog[64];
  G::FogGenerateLinear(fog, kFogNear, kFogFar);
  fog[63] = 255;
  G::FogTableSet(fog);
  G::FogColorValue(0x00A0B0C0);
  G::FogMode(G::kFogWithTable);
  for (const SceneVertex& s : g_scene) {
    G::Vertex v{};
    v.x = s.x, v.y = s.y, v.r = v.g = v.b = s.shade, v.a = 255;
    v.oow = 1.0f / s.w;
    v.tmu[0] = {s.s * v.oow, s.t * v.oow, v.oow};
    g_glideVertices.push_back(v);
  }
}

void GlideFrame() {
  G::BufferClear(0x00A0B0C0, 0, 0xFFFF);
  for (std::size_t i = 0; i + 2 < g_glideVertices.size(); i += 3)
    G::DrawTriangle(&g_glideVertices[i], &g_glideVertices[i + 1], &g_glideVertices[i + 2]);
  G::BufferSwap(1);
}

void BM_GlideFrame(benchmark::State& state) {
  for (auto _ : state) GlideFrame();
  state.counters["triangles"] = double(g_glideVertices.size() / 3);
}

// ---- OpenGL ------------------------------------------------------------------------

SDL_Window* g_window = nullptr;
SDL_GLContext g_context = nullptr;
std::vector<float> g_glVertices, g_glTexCoords;
std::vector<std::uint8_t> g_glColors;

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
  // Eye coordinates carry w as the distance: a perspective matrix from 1 to 65536.
  const float n = 1.0f, f = 65536.0f;
  const float projection[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -(f + n) / (f - n), -1, 0, 0, -2 * f * n / (f - n), 0};
  glMatrixMode(GL_PROJECTION);
  glLoadMatrixf(projection);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DITHER);
  glEnable(GL_FOG);
  glFogi(GL_FOG_MODE, GL_LINEAR);
  glFogf(GL_FOG_START, kFogNear);
  glFogf(GL_FOG_END, kFogFar);
  const float fogColor[4] = {0xA0 / 255.0f, 0xB0 / 255.0f, 0xC0 / 255.0f, 1};
  glFogfv(GL_FOG_COLOR, fogColor);
  glClearColor(fogColor[0], fogColor[1], fogColor[2], 1);
  GLuint texture;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  std::size_t offset = 0;
  for (int lod = 0; lod <= 8; ++lod) {
    int size = 256 >> lod;
    glTexImage2D(GL_TEXTURE_2D, lod, GL_RGB, size, size, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, g_texels.data() + offset);
    offset += std::size_t(size * size);
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glEnable(GL_TEXTURE_2D);
  for (const SceneVertex& s : g_scene) {
    g_glVertices.insert(g_glVertices.end(),
                        {(s.x / (kWidth / 2.0f) - 1.0f) * s.w, (1.0f - s.y / (kHeight / 2.0f)) * s.w, -s.w});
    g_glTexCoords.insert(g_glTexCoords.end(), {s.s / 256.0f, s.t / 256.0f});
    auto shade = std::uint8_t(s.shade);
    g_glColors.insert(g_glColors.end(), {shade, shade, shade, 255});
  }
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, g_glVertices.data());
  glTexCoordPointer(2, GL_FLOAT, 0, g_glTexCoords.data());
  glColorPointer(4, GL_UNSIGNED_BYTE, 0, g_glColors.data());
  return glGetError() == GL_NO_ERROR || (why = "an OpenGL set-up call failed", false);
}

void BM_OpenGLFrame(benchmark::State& state) {
  for (auto _ : state) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(g_scene.size()));
    glFinish();  // llvmpipe rasterises lazily: the frame is done only here
  }
  state.counters["triangles"] = double(g_scene.size() / 3);
}

// Keeps every run's time per iteration for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> seconds;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (run.iterations > 0 && run.run_type == Run::RT_Iteration)
        seconds[run.benchmark_name()] = run.GetAdjustedRealTime() / 1e9 *
                                        (run.time_unit == benchmark::kMillisecond   ? 1e6
                                         : run.time_unit == benchmark::kMicrosecond ? 1e3
                                                                                    : 1.0);
    ConsoleReporter::ReportRuns(runs);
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
  setenv("LP_NUM_THREADS", "1", 1);  // llvmpipe on one core, as the stand-in
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  BuildScene();
  SetupGlide();
  benchmark::RegisterBenchmark("GlideFrame", BM_GlideFrame)->Unit(benchmark::kMillisecond);
  std::string why;
  bool gl = SetupOpenGl(why);
  if (gl) benchmark::RegisterBenchmark("OpenGLFrame", BM_OpenGLFrame)->Unit(benchmark::kMillisecond);
  else std::printf("OpenGL: no offscreen context (%s); skipping the OpenGL half\n", why.c_str());
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  if (const char* dump = std::getenv("GLIDE_BENCH_DUMP")) {
    GlideFrame();
    DumpFrame(dump);
  }
  double glide = reporter.seconds.count("GlideFrame") ? reporter.seconds["GlideFrame"] : 0;
  double opengl = reporter.seconds.count("OpenGLFrame") ? reporter.seconds["OpenGLFrame"] : 0;
  if (glide > 0) std::printf("stand-in frame: %.3f ms\n", glide * 1e3);
  if (opengl > 0) std::printf("OpenGL (llvmpipe, 1 thread) frame: %.3f ms\n", opengl * 1e3);
  if (glide > 0 && opengl > 0) std::printf("ratio OpenGL / stand-in: %.2f (above 1: the stand-in is faster)\n", opengl / glide);
  if (g_context) SDL_GL_DeleteContext(g_context);
  if (g_window) SDL_DestroyWindow(g_window);
  SDL_Quit();
  G::Shutdown();
  benchmark::Shutdown();
  return 0;
}
