// The world view's frame cost through the OpenGL module (Mesa's llvmpipe on one
// thread) beside the Glide module over the board stand-in, in the same run.
//
// The standard scene of bench/standard_scene.h becomes a world: its 2,000 textured
// triangles are placed in camera space in front of the view's eye at their depths
// (1 to 1000) and given to both modules as render models (twelve of them, since a
// detail record holds at most 512 vertices), with the scene's brick texture. Each
// module is loaded through the game's binding, draws the world view as the game has
// it drawn (gfx_opengl: converted models through its texture batches under its fog;
// gfx_glide: the core's polygon path through the stand-in), and the program prints
// both frame times and their ratio.
//
// Run: build-rel/bench/gl_world_bench --benchmark_repetitions=5
#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench/standard_scene.h"
#include "common/math3d.h"
#include "common/mmg_writer.h"
#include "common/tga_writer.h"
#include "common/view_camera.h"
#include "game/core/app_state.h"
#include "game/core/console_output.h"
#include "game/core/db_schema.h"
#include "game/core/file_service.h"
#include "game/core/screen_binding.h"
#include "interface/model.h"

namespace {

constexpr int kParts = 12;
constexpr int kTrianglesPerPart = (bench::kSceneTriangles + kParts - 1) / kParts;

std::filesystem::path g_home;
ModelInstanceOf<1> g_instances[kParts];

void Quiet(const char*, void*) {}

// Camera-space position of a screen point at a depth, for a 42-degree vertical view.
Vec3 Unproject(float x, float y, float depth) {
  const float f = 240.0f / std::tan(21.0f * 3.14159265f / 180.0f);
  return {(x - 320.0f) / f * depth, (240.0f - y) / f * depth, depth};
}

void WriteData() {
  g_home = std::filesystem::temp_directory_path() / ("gl_world_bench_" + std::to_string(::getpid()));
  std::filesystem::create_directories(g_home / "Data" / "Models");
  std::filesystem::create_directories(g_home / "Data" / "Graphics");
  setenv("TARVEX_HOME", g_home.string().c_str(), 1);
  TgaPicture tex;
  tex.Resize(bench::kSceneTexture, bench::kSceneTexture, 24);
  for (int y = 0; y < bench::kSceneTexture; ++y)
    for (int x = 0; x < bench::kSceneTexture; ++x) tex.Set(x, y, 0xFF000000u | bench::SceneTexel(x, y));
  const auto tga = EncodeTga(tex);
  std::ofstream(g_home / "Data" / "Graphics" / "BenchD1.tga", std::ios::binary)
      .write(reinterpret_cast<const char*>(tga.data()), std::streamsize(tga.size()));
  const std::vector<bench::SceneTriangle> scene = bench::StandardScene();
  MmgModel model;
  model.name = "benchscene";
  for (int p = 0; p < kParts; ++p) {
    MmgPart part;
    part.texture = "BenchD1";
    MmgDetail d;
    for (int i = p * kTrianglesPerPart; i < (p + 1) * kTrianglesPerPart && i < int(scene.size()); ++i) {
      MmgGroup g;
      g.normal = {0, 0, -1};
      MmgPolygon poly{};
      const std::uint16_t base = std::uint16_t(d.vertices.size());
      for (int k = 0; k < 3; ++k) {
        const bench::SceneVertex& v = scene[std::size_t(i)].v[k];
        d.vertices.push_back(Unproject(v.x, v.y, v.depth));
        d.texCoords.push_back(v.s * 256.0f);
        d.texCoords.push_back(v.t * 256.0f);
      }
      poly.a = base, poly.b = base + 1, poly.c = base + 2;
      poly.kind = 8;
      poly.st[0] = base, poly.st[1] = base + 1, poly.st[2] = base + 2;
      g.polygons.push_back(poly);
      d.groups.push_back(g);
    }
    part.details.emplace_back(d);
    MmgFitBounds(part);
    model.parts.emplace_back(part);
  }
  const auto bytes = WriteMmg(model);
  std::ofstream(g_home / "Data" / "Models" / "benchscene.mmg", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

ModelInstance* SceneList(View*, int kind, const ModelBox*) { return kind == 2 ? g_instances[0].instance() : nullptr; }

bool StartModule(const char* name) {
  g_fileService = CreateFileService();
  const std::string data = std::string(TARVEX_BENCH_BUILD_DIR) + "/game/Data";
  g_fileService->FileServiceAddFolder(data.c_str(), nullptr, kFolderMustExist, nullptr);
  g_fileService->FileServiceAddFolder((g_home / "Data").string().c_str(), nullptr, kFolderMustExist, nullptr);
  g_worldSettings = WorldSettings{};
  g_quitFlag = 0;
  SetConsoleOutputHook(Quiet, nullptr);
  const std::string path = data + "/DLL/" + name + ".so";
  if (StartScreenModule(path.c_str()) != kResultOk) return false;
  if (g_screenApi.ScreenUpdate() != kResultOk) return false;
  int model = 0;
  if (g_screenApi.RModelAdd("benchscene", &model) != kResultOk) return false;
  for (int p = 0; p < kParts; ++p) {
    ModelInstanceOf<1>& in = g_instances[p];
    in = ModelInstanceOf<1>{};
    in.layout = "*";
    in.radius = 0.0f;
    in.team = 16;
    in.colour = 16;
    in.flags = kInstanceFixedDetail;
    in.parts[0].model = std::uint32_t(model) | std::uint32_t(p) << 16;
    for (int i = 0; i < 9; ++i) in.parts[0].rot[i] = kMat34Identity[i];
    in.next = p + 1 < kParts ? g_instances[p + 1].instance() : nullptr;
  }
  View* view = g_screenApi.ViewCreate(0, 0, 640, 480, 10);
  ViewCamera* cam = g_screenApi.ViewGetMVView(view);
  cam->frame.matrix = kMat34Identity;
  cam->frame.inverse = kMat34Identity;
  g_screenApi.ViewSetFar(view, 1500.0f);
  g_screenApi.ViewSetWorld(view);
  g_screenApi.ViewOn(view, 1);
  g_screenHost.getDrawList = SceneList;
  return true;
}

void StopModule() {
  g_screenHost.getDrawList = GetDrawList;
  StopScreenModule();
  SetConsoleOutputHook(nullptr, nullptr);
  if (g_fileService) g_fileService->Release();
  g_fileService = nullptr;
}

void BM_ModuleFrame(benchmark::State& state, const char* module, bool finishGl) {
  if (!StartModule(module)) {
    state.SkipWithError("the module did not start");
    StopModule();
    return;
  }
  for (auto _ : state) {
    g_screenApi.ScreenUpdate();
    if (finishGl) glFinish();
  }
  StopModule();
}

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration && r.iterations > 0)
        times_[r.run_name.function_name] = r.GetAdjustedRealTime() / 1e3;
  }
  double Time(const std::string& name) const {
    const auto it = times_.find(name);
    return it == times_.end() ? 0.0 : it->second;
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  setenv("LP_NUM_THREADS", "1", 1);  // llvmpipe on one core, as the stand-in
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  WriteData();
  benchmark::RegisterBenchmark("GlideModuleWorldFrame", BM_ModuleFrame, "gfx_glide", false)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("OpenGlModuleWorldFrame", BM_ModuleFrame, "gfx_opengl", true)
      ->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double glide = reporter.Time("GlideModuleWorldFrame"), gl = reporter.Time("OpenGlModuleWorldFrame");
  if (glide > 0) std::printf("gfx_glide world frame: %.3f ms\n", glide * 1e3);
  if (gl > 0) std::printf("gfx_opengl world frame (llvmpipe, 1 thread): %.3f ms\n", gl * 1e3);
  if (glide > 0 && gl > 0) std::printf("ratio gfx_opengl / gfx_glide: %.2f (below 1: OpenGL is faster)\n", gl / glide);
  std::error_code ignored;
  std::filesystem::remove_all(g_home, ignored);
  benchmark::Shutdown();
  return 0;
}
