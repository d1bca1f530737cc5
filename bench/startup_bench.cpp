// Start-up costs of the services the program sets up before its first picture:
// resolving the data set's names as the settings' binding does (every model, sound
// and picture name, in the case the settings spell it, not the files'), the same
// names looked up where they are not (a search through several folders), and the
// board stand-in started by the module's probe, stopped, and started for good.
// And the whole start-up of the built program with each screen module, headless:
// from its launch to the first frame of its main loop (the loading panel's pictures
// are shown before it), taken by a scripted run that saves a screenshot at frame 0
// and quits; the time is the wall time until the screenshot is there, the counter
// cpu_ms the program's processor time by then. The user's folder is kept over the
// runs, as a player's is: the first, untimed, run fills its texture cache.
//
// Run: build-rel/bench/startup_bench --benchmark_repetitions=5
#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "platform/glide.h"

namespace {

// Every file of the built data set as the game names it: "DATA\MODELS\TANK.MMG".
std::vector<std::string> DataNames() {
  std::vector<std::string> names;
  const std::filesystem::path root = std::filesystem::path(TARVEX_BENCH_BUILD_DIR) / "game";
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(root / "Data", error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    if (!it->is_regular_file()) continue;
    std::string name = std::filesystem::relative(it->path(), root).string();
    for (char& c : name) c = c == '/' ? '\\' : char(std::toupper(static_cast<unsigned char>(c)));
    names.push_back(root.string() + "\\" + name);
  }
  return names;
}

void BM_ResolveDataNames(benchmark::State& state) {
  const std::vector<std::string> names = DataNames();
  if (names.empty()) {
    state.SkipWithError("sample data set not built");
    return;
  }
  std::size_t found = 0;
  for (auto _ : state) {
    found = 0;
    for (const std::string& name : names) found += plat::FileExists(name);
  }
  state.counters["names"] = double(names.size());
  state.counters["found"] = double(found);
  if (found != names.size()) state.SkipWithError("some data names did not resolve");
}
BENCHMARK(BM_ResolveDataNames)->Unit(benchmark::kMicrosecond);

// The same names in folders that do not hold them, as a search through several
// data folders meets them: every folder is there, the file is not.
void BM_ResolveMissingNames(benchmark::State& state) {
  std::vector<std::string> names = DataNames();
  if (names.empty()) {
    state.SkipWithError("sample data set not built");
    return;
  }
  for (std::string& name : names) name.insert(name.rfind('\\') + 1, "NOT_");
  std::size_t found = 0;
  for (auto _ : state) {
    found = 0;
    for (const std::string& name : names) found += plat::FileExists(name);
  }
  state.counters["names"] = double(names.size());
  if (found != 0) state.SkipWithError("a missing name was found");
}
BENCHMARK(BM_ResolveMissingNames)->Unit(benchmark::kMicrosecond);

void BM_GlideProbeThenStart(benchmark::State& state) {
  for (auto _ : state) {
    plat::Glide::Init();  // the probe
    plat::Glide::Shutdown();
    plat::Glide::Init();  // the module
    state.PauseTiming();
    plat::Glide::Shutdown();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_GlideProbeThenStart)->Unit(benchmark::kMicrosecond);

// Processor time of a running process in nanoseconds (the first field of its
// schedstat), or -1.
double CpuNanoseconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
  double ns = -1;
  return in >> ns ? ns : -1;
}

// One start of the program with a fresh screenshot target: the seconds until the
// screenshot is there (negative when the program ended without one) and its
// processor time by then.
double StartOnce(const std::filesystem::path& home, const std::filesystem::path& shot, double& cpuMs) {
  namespace fs = std::filesystem;
  std::error_code ignored;
  fs::remove(shot, ignored);
  const std::string game = std::string(TARVEX_BENCH_BUILD_DIR) + "/game";
  const auto t0 = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(game.c_str()) != 0) ::_exit(127);
    ::setenv("TARVEX_HOME", home.c_str(), 1);
    ::setenv("TARVEX_RUN_SCRIPT", (home / "first.txt").c_str(), 1);
    ::setenv("TARVEX_FRAME_MS", "10", 1);
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (std::FILE* out = std::freopen("/dev/null", "w", stdout)) (void)out;
    if (std::FILE* err = std::freopen("/dev/null", "w", stderr)) (void)err;
    ::execl("./TarvexII", "./TarvexII", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  if (pid < 0) return -1;
  double seconds = -1;
  cpuMs = -1;
  for (;;) {
    if (fs::exists(shot, ignored)) {
      seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      cpuMs = CpuNanoseconds(pid) / 1e6;
      break;
    }
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) return -1;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  // The script quits after that frame; a program that hangs there is stopped by its id.
  for (int i = 0; i < 5000; ++i) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) return seconds;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  return seconds;
}

void BM_ProgramStart(benchmark::State& state, const char* module) {
  namespace fs = std::filesystem;
  const fs::path home = fs::temp_directory_path() / ("tarvex_startup_" + std::to_string(::getpid()) + "_" + module);
  fs::remove_all(home);
  fs::create_directories(home);
  std::ofstream(home / "registry.txt") << "[Software\\Quendral\\TarvexII\\1.0]\nGfxDLL=sz:" << module << "\n";
  const fs::path shot = home / "first.bmp";
  std::ofstream(home / "first.txt") << "f0 shot " << shot.string() << "\nf0 quit\n";
  double cpuMs = 0;
  if (StartOnce(home, shot, cpuMs) < 0) {  // fills the caches
    state.SkipWithError("the program did not reach its first frame");
    fs::remove_all(home);
    return;
  }
  double cpuSum = 0;
  for (auto _ : state) {
    const double seconds = StartOnce(home, shot, cpuMs);
    if (seconds < 0) {
      state.SkipWithError("the program did not reach its first frame");
      break;
    }
    state.SetIterationTime(seconds);
    cpuSum += cpuMs;
  }
  if (state.iterations() > 0) state.counters["cpu_ms"] = cpuSum / double(state.iterations());
  fs::remove_all(home);
}
BENCHMARK_CAPTURE(BM_ProgramStart, gfx_glide, "gfx_glide")->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ProgramStart, gfx_soft, "gfx_soft")->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ProgramStart, gfx_opengl, "gfx_opengl")->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
