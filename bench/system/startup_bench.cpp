// Start-up costs of the services the program sets up before its first picture:
// resolving the data set's names as the settings' binding does (every model, sound
// and picture name, in the case the settings spell it, not the files'), the same
// names looked up where they are not (a search through several folders), and the
// board stand-in started by the module's probe, stopped, and started for good.
// And the whole start-up of the built program with each screen module, headless:
// from its launch to the first frame of its main loop (the loading panel's pictures
// are shown before it), taken by a scripted run that prints a line at the start of
// frame 0, saves a screenshot in it and quits; the time is the wall time until that
// line comes, the counters cpu_ms the program's processor time and faults the pages
// it touched by then. The user's folder is kept over the runs, as a player's is: the
// first, untimed, run fills its texture cache. The program started only to answer
// "--version" gives the floor: loading and linking it and its libraries.
//
// Run: build-rel/bench/startup_bench --benchmark_repetitions=5
#include <benchmark/benchmark.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "platform/system/files.h"
#include "platform/glide/glide.h"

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

// The pages a running process has faulted in so far without reading the disk (the
// tenth field of its stat, after the name in brackets), or -1. Fresh memory is dear
// on some machines: this counts what the start-up touches.
double MinorFaults(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  for (int i = 3; i <= 10 && fields >> field; ++i)
    if (i == 10) return std::strtod(field.c_str(), nullptr);
  return -1;
}

constexpr const char* kFirstFrameLine = "startup-bench: frame 0";

struct Started {
  double seconds = -1;  // launch to the first frame (or to the end, for a run without frames)
  double cpuMs = -1;    // the main thread's processor time by then
  double faults = -1;   // pages faulted in by then
};

// One start of the built program with its output on a pipe: the time from the launch
// until it prints `until` (the console echo that the script runs at the start of
// frame 0, before that frame is drawn), or until it ends when `until` is null. The
// screenshot it saves in that frame is the check that a picture was there; writing
// it (and flushing it to the disk) is the benchmark's own work, not the start-up's,
// and comes after the time is taken.
Started StartOnce(const std::filesystem::path& home, const std::filesystem::path* shot,
                  const std::vector<std::string>& args, const char* until) {
  namespace fs = std::filesystem;
  std::error_code ignored;
  if (shot) fs::remove(*shot, ignored);
  const std::string game = std::string(TARVEX_BENCH_BUILD_DIR) + "/game";
  int out[2];
  if (::pipe(out) != 0) return {};
  const auto t0 = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(game.c_str()) != 0) ::_exit(127);
    ::setenv("TARVEX_HOME", home.c_str(), 1);
    ::setenv("TARVEX_RUN_SCRIPT", (home / "first.txt").c_str(), 1);
    ::setenv("TARVEX_FRAME_MS", "10", 1);
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    ::dup2(out[1], 1);
    ::close(out[0]);
    ::close(out[1]);
    if (std::FILE* err = std::freopen("/dev/null", "w", stderr)) (void)err;
    std::vector<char*> argv{const_cast<char*>("./TarvexII")};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv("./TarvexII", argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  if (pid < 0) {
    ::close(out[0]);
    return {};
  }
  Started started;
  std::string pending;
  bool seen = until == nullptr;
  char buffer[4096];
  // Read to the end of its output: the script quits after that frame; a program
  // that hangs is stopped by its id.
  for (;;) {
    struct pollfd p {out[0], POLLIN, 0};
    const int ready = ::poll(&p, 1, 20000);
    if (ready <= 0) {
      ::kill(pid, SIGKILL);
      break;
    }
    const ssize_t n = ::read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    if (seen) continue;
    pending.append(buffer, std::size_t(n));
    if (pending.find(until) != std::string::npos) {
      started.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      started.cpuMs = CpuNanoseconds(pid) / 1e6;
      started.faults = MinorFaults(pid);
      seen = true;
    }
  }
  ::close(out[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!until) {
    started.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) started.seconds = -1;
  }
  if (shot && (!fs::exists(*shot, ignored) || fs::file_size(*shot, ignored) == 0)) started.seconds = -1;
  return started;
}

void BM_ProgramStart(benchmark::State& state, const char* module) {
  namespace fs = std::filesystem;
  const fs::path home = fs::temp_directory_path() / ("tarvex_startup_" + std::to_string(::getpid()) + "_" + module);
  fs::remove_all(home);
  fs::create_directories(home);
  std::ofstream(home / "registry.txt") << "[Software\\Quendral\\TarvexII\\1.0]\nGfxDLL=sz:" << module << "\n";
  const fs::path shot = home / "first.bmp";
  std::ofstream(home / "first.txt") << "f0 con echo " << kFirstFrameLine << "\nf0 shot " << shot.string()
                                    << "\nf0 quit\n";
  if (StartOnce(home, &shot, {}, kFirstFrameLine).seconds < 0) {  // fills the caches
    state.SkipWithError("the program did not reach its first frame");
    fs::remove_all(home);
    return;
  }
  double cpuSum = 0, faultSum = 0;
  for (auto _ : state) {
    const Started run = StartOnce(home, &shot, {}, kFirstFrameLine);
    if (run.seconds < 0) {
      state.SkipWithError("the program did not reach its first frame");
      break;
    }
    state.SetIterationTime(run.seconds);
    cpuSum += run.cpuMs;
    faultSum += run.faults;
  }
  if (state.iterations() > 0) {
    state.counters["cpu_ms"] = cpuSum / double(state.iterations());
    state.counters["faults"] = faultSum / double(state.iterations());
  }
  fs::remove_all(home);
}
// Three starts a module (after the one that fills the caches); one in the short form
// that the tests run (TARVEX_BENCH_SHORT), where a start of the checked build under
// load takes seconds.
int StartsPerModule() { return std::getenv("TARVEX_BENCH_SHORT") ? 1 : 3; }

[[maybe_unused]] const bool g_programStartsRegistered = [] {
  for (const char* module : {"gfx_glide", "gfx_soft", "gfx_opengl"})
    benchmark::RegisterBenchmark((std::string("BM_ProgramStart/") + module).c_str(), BM_ProgramStart, module)
        ->UseManualTime()
        ->Iterations(StartsPerModule())
        ->Unit(benchmark::kMillisecond);
  return true;
}();

// The floor under those: the same program loaded and linked with all its libraries
// and ended at once ("--version" answers before anything starts). What the machine
// takes for that, none of the start-up can save.
void BM_ProgramLoadOnly(benchmark::State& state) {
  namespace fs = std::filesystem;
  const fs::path home = fs::temp_directory_path() / ("tarvex_startup_" + std::to_string(::getpid()) + "_load");
  fs::create_directories(home);
  for (auto _ : state) {
    const Started run = StartOnce(home, nullptr, {"--version"}, nullptr);
    if (run.seconds < 0) {
      state.SkipWithError("the program did not answer --version");
      break;
    }
    state.SetIterationTime(run.seconds);
  }
  fs::remove_all(home);
}
BENCHMARK(BM_ProgramLoadOnly)->UseManualTime()->Iterations(StartsPerModule())->Unit(benchmark::kMillisecond);

}  // namespace
