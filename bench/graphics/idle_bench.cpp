// The idle load of the real program: it is started at the console with each screen
// module, headless and on an X server of its own (Xvfb, a desktop without a graphics
// card: its OpenGL is a software one), left to settle, and the processor time it takes
// over 5 seconds is read from /proc. The counter "cpu_percent" is the share of one core
// (the target at the idle console is below 5 in a release build).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

const std::string kGame = std::string(TARVEX_BENCH_BUILD_DIR) + "/game";

// User plus system time of a process in clock ticks (the 14th and 15th fields of
// /proc/<pid>/stat, counted after the command name's closing parenthesis).
long CpuTicks(const std::string& pid) {
  std::ifstream in("/proc/" + pid + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  long utime = 0, stime = 0;
  for (int i = 3; fields >> field; ++i) {
    if (i == 14) utime = std::atol(field.c_str());
    if (i == 15) {
      stime = std::atol(field.c_str());
      break;
    }
  }
  return utime + stime;
}

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// An X server for the length of one measurement, on the first free display.
class XServer {
 public:
  explicit XServer(const fs::path& folder) {
    const fs::path displayFile = folder / "display", pidFile = folder / "xpid";
    const std::string start = "command -v Xvfb >/dev/null && { Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp "
                              "3>'" + displayFile.string() + "' >/dev/null 2>&1 & echo $! >'" + pidFile.string() + "'; }";
    if (std::system(start.c_str()) != 0) return;
    std::ifstream(pidFile) >> pid_;
    for (int i = 0; i < 200 && ReadAll(displayFile).find('\n') == std::string::npos; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::istringstream(ReadAll(displayFile)) >> number_;
  }
  ~XServer() {
    if (!pid_.empty()) std::system(("kill " + pid_ + " 2>/dev/null").c_str());
  }
  std::string display() const { return number_.empty() ? std::string() : ":" + number_; }

 private:
  std::string pid_, number_;
};

void IdleConsole(benchmark::State& state, const char* module, bool onX) {
  const fs::path home =
      fs::temp_directory_path() / ("tarvex_idle_" + std::string(module) + (onX ? "_x" : ""));
  fs::remove_all(home);
  fs::create_directories(home);
  std::ofstream(home / "registry.txt") << "[Software\\Quendral\\TarvexII\\1.0]\nGfxDLL=sz:" << module << "\n";
  const fs::path pidFile = home / "pid";
  for (auto _ : state) {
    std::unique_ptr<XServer> x;
    std::string video = "SDL_VIDEODRIVER=offscreen";
    if (onX) {
      x = std::make_unique<XServer>(home);
      if (x->display().empty()) {
        state.SkipWithError("no X server (Xvfb)");
        return;
      }
      video = "SDL_VIDEODRIVER=x11 DISPLAY=" + x->display();
    }
    // The console is opened by the command line; the program runs until it is stopped.
    const std::string start = "cd '" + kGame + "' && TARVEX_HOME='" + home.string() + "' " + video +
                              " SDL_AUDIODRIVER=dummy ./TarvexII +con "
                              "</dev/null >/dev/null 2>&1 & echo $! >'" + pidFile.string() + "'";
    if (std::system(start.c_str()) != 0) {
      state.SkipWithError("the program did not start");
      return;
    }
    std::string pid;
    std::ifstream(pidFile) >> pid;
    std::this_thread::sleep_for(std::chrono::seconds(8));  // start-up and the first fades
    const long before = CpuTicks(pid);
    const auto t0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(5));
    const long after = CpuTicks(pid);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // Stopped by its own id: a polite request first, then for good.
    std::system(("kill " + pid + " 2>/dev/null; sleep 5; kill -9 " + pid + " 2>/dev/null").c_str());
    if (before < 0 || after < 0) {
      state.SkipWithError("the program ended early");
      return;
    }
    const double ticksPerSecond = 100.0;  // USER_HZ on Linux
    state.counters["cpu_percent"] = double(after - before) / ticksPerSecond / seconds * 100.0;
  }
  fs::remove_all(home);
}

}  // namespace

BENCHMARK_CAPTURE(IdleConsole, gfx_soft, "gfx_soft", false)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(IdleConsole, gfx_glide, "gfx_glide", false)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(IdleConsole, gfx_opengl, "gfx_opengl", false)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(IdleConsole, gfx_soft_x, "gfx_soft", true)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(IdleConsole, gfx_glide_x, "gfx_glide", true)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(IdleConsole, gfx_opengl_x, "gfx_opengl", true)->Iterations(1)->Unit(benchmark::kSecond);
