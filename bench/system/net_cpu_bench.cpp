// The processor cost of network play in the real program: four TarvexII on loopback
// in one game on Sun (A hosts "+host tcpip Duel +map Sun", B, C and D "+connect tcpip
// auto"), each on the real clock with a user folder, a port, a seed, a run script and a
// trace of its own, each driving its tank, against one TarvexII alone in a game on Sun
// ("+map Sun") driving its tank on the same steps. Every program is held to its frame
// cap, so its processor time says what its frames cost.
//
// Each program's processor time (user and system, from /proc/<pid>/stat) is read over
// the same 60-second spell of play: from 26 seconds after the last program's start
// (every tank off its lift and driving for 12 seconds), in the lone run from the same
// moment of its own start. Each network machine's trace must show its tank driving. Target: each of the four within 15 % of the lone program. The
// ratios are printed; the figures mean something only in a release build on a machine
// with processor time to spare (four programs and their frames at once).
//
// About four minutes: not one of the tests. Run it by hand:
//   build/bench/net_cpu_bench
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

const fs::path kGame = fs::path(TARVEX_BENCH_BUILD_DIR) / "game";
constexpr int kMachines = 4;
constexpr auto kSettle = std::chrono::seconds(12);
constexpr auto kSpell = std::chrono::seconds(60);

// User plus system time of a process in seconds (the 14th and 15th fields of
// /proc/<pid>/stat, counted after the command name's closing parenthesis); negative
// once the process is gone.
double CpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(text.substr(close + 2));
  std::string field, state;
  long utime = 0, stime = 0;
  for (int i = 3; fields >> field; ++i) {
    if (i == 3) state = field;
    if (i == 14) utime = std::atol(field.c_str());
    if (i == 15) {
      stime = std::atol(field.c_str());
      break;
    }
  }
  if (state == "Z") return -1;
  return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// A tank chosen at `chooseAt` ms of the program's clock, driven from `driveAt` on, a
// turn every 6 seconds, until `quitAt`.
std::string TankScript(int chooseAt, int driveAt, int quitAt, bool client) {
  std::string s;
  // A client gives the address prompt no answer: the host is found by broadcast.
  if (client) s += "t300 key ESC tap\n";
  s += "t" + std::to_string(chooseAt) + " con vehicle 1 tank\n";
  s += "t" + std::to_string(driveAt) + " joy 1 axis z -32767\n";
  for (int t = driveAt + 4000; t + 2000 < quitAt; t += 6000) {
    s += "t" + std::to_string(t) + " joy 1 axis x 20000\n";
    s += "t" + std::to_string(t + 2000) + " joy 1 axis x 0\n";
  }
  s += "t" + std::to_string(quitAt) + " quit\n";
  return s;
}

// One program: its user folder (with its screen module chosen), script, trace and
// output in a folder of its own, started by fork and exec, stopped by its process id.
class Program {
 public:
  Program(const fs::path& folder, const std::string& script, const std::map<std::string, std::string>& env,
          const std::vector<std::string>& args)
      : folder_(folder) {
    fs::remove_all(folder_);
    fs::create_directories(folder_ / "home");
    std::ofstream(folder_ / "home" / "registry.txt") << "[Software\\Quendral\\TarvexII\\1.0]\nGfxDLL=sz:gfx_soft\n";
    std::ofstream(folder_ / "script.txt") << script;
    std::vector<std::string> envWords = {"TARVEX_HOME=" + (folder_ / "home").string(),
                                         "TARVEX_RUN_SCRIPT=" + (folder_ / "script.txt").string(),
                                         "TARVEX_TRACE=" + (folder_ / "trace.txt").string(),
                                         "SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy"};
    for (const auto& [k, v] : env) envWords.push_back(k + "=" + v);
    for (char** e = environ; *e; ++e) {
      const std::string word = *e;
      const std::string key = word.substr(0, word.find('='));
      if (key.rfind("TARVEX_", 0) != 0 && key.rfind("SDL_", 0) != 0) envWords.push_back(word);
    }
    std::vector<std::string> argWords = {(kGame / "TarvexII").string()};
    argWords.insert(argWords.end(), args.begin(), args.end());
    std::vector<char*> argv, envp;
    for (std::string& w : argWords) argv.push_back(w.data());
    for (std::string& w : envWords) envp.push_back(w.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    const std::string out = (folder_ / "out.txt").string();
    started_ = Clock::now();
    pid_ = fork();
    if (pid_ == 0) {
      const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int in = open("/dev/null", O_RDONLY);
      if (fd >= 0) {
        dup2(fd, 1);
        dup2(fd, 2);
      }
      if (in >= 0) dup2(in, 0);
      if (chdir(kGame.c_str()) != 0) _exit(127);
      execve(argv[0], argv.data(), envp.data());
      _exit(127);
    }
  }
  ~Program() {
    Stop();
    fs::remove_all(folder_);
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  pid_t pid() const { return pid_; }
  // Once ended (Wait): its whole processor time, frames drawn and real time.
  double totalCpu() const { return totalCpu_; }
  unsigned frames() const { return frames_; }
  double lifeSeconds() const { return lifeSeconds_; }
  Clock::time_point started() const { return started_; }
  std::string Output() const {
    std::ifstream in(folder_ / "out.txt");
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  std::string Trace() const {
    std::ifstream in(folder_ / "trace.txt");
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // Waits up to `limit` for a line of the output that begins with `prefix`.
  bool WaitForLine(const std::string& prefix, std::chrono::seconds limit) const {
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
      std::istringstream lines(Output());
      for (std::string line; std::getline(lines, line);)
        if (line.rfind(prefix, 0) == 0) return true;
      if (CpuSeconds(pid_) < 0) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  // Waits up to `limit` for the program to end by itself; answers its exit code, or
  // -1 when it was stopped at the limit. An ended program's whole processor time and
  // frames are kept.
  int Wait(std::chrono::seconds limit) {
    const auto end = Clock::now() + limit;
    while (pid_ > 0) {
      int status = 0;
      rusage usage{};
      if (wait4(pid_, &status, WNOHANG, &usage) == pid_) {
        pid_ = -1;
        totalCpu_ = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                    double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
        // The scripted run's last line: "run: N frames in M ms real time (...)".
        const std::string out = Output();
        const std::size_t at = out.rfind("run: ");
        unsigned long long ms = 0;
        if (at != std::string::npos) std::sscanf(out.c_str() + at, "run: %u frames in %llu ms", &frames_, &ms);
        lifeSeconds_ = double(ms) / 1000.0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      if (Clock::now() > end) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    Stop();
    return -1;
  }
  // SIGTERM, then SIGKILL after 3 seconds, to this program's process id only.
  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    for (int i = 0; i < 60 && waitpid(pid_, nullptr, WNOHANG) != pid_; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (kill(pid_, 0) == 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
  }

 private:
  fs::path folder_;
  pid_t pid_ = -1;
  Clock::time_point started_;
  double totalCpu_ = 0, lifeSeconds_ = 0;
  unsigned frames_ = 0;
};

// Processor seconds of each program over the spell from `from`; empty when one of
// them ended early.
std::vector<double> CpuOverSpell(const std::vector<Program*>& programs, Clock::time_point from) {
  std::this_thread::sleep_until(from);
  std::vector<double> before;
  for (Program* p : programs) before.push_back(CpuSeconds(p->pid()));
  const auto t0 = Clock::now();
  std::this_thread::sleep_until(from + kSpell);
  std::vector<double> used;
  const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
  for (std::size_t i = 0; i < programs.size(); ++i) {
    const double after = CpuSeconds(programs[i]->pid());
    if (before[i] < 0 || after < 0) return {};
    // Per 60 seconds of wall time, however long the spell really was.
    used.push_back((after - before[i]) * 60.0 / wall);
  }
  return used;
}

// How far the tank played at a network machine went, by its trace's "vehicles" lines
// (once a second: each side's vehicle and its ground position, "*" the machine's own):
// from its first position to the farthest one.
double OwnTankTravel(const std::string& trace) {
  std::istringstream lines(trace);
  bool first = true;
  double x0 = 0, z0 = 0, farthest = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("vehicles ", 0) != 0) continue;
    const std::size_t own = line.find(" *");
    const std::size_t at = own == std::string::npos ? own : line.find('@', own);
    if (at == std::string::npos || line.find(' ', own + 1) < at) continue;
    unsigned kind = 0;
    double x = 0, z = 0;
    if (std::sscanf(line.c_str() + at, "@%u,%lf,%lf", &kind, &x, &z) != 3) continue;
    if (first) {
      x0 = x, z0 = z, first = false;
    }
    farthest = std::max(farthest, std::hypot(x - x0, z - z0));
  }
  return farthest;
}

fs::path Scratch(const std::string& name) {
  return fs::temp_directory_path() / ("tarvex_net_cpu_" + std::to_string(getpid()) + "_" + name);
}

// What each run measured: processor seconds a minute over the spell, and over the
// whole run processor milliseconds a frame and frames a second.
struct Figures {
  double spell = 0, msPerFrame = 0, fps = 0;
};
Figures g_alone;
std::array<Figures, kMachines> g_networked{};

Figures Measured(double spell, const Program& p) {
  Figures f;
  f.spell = spell;
  if (p.frames() > 0) f.msPerFrame = p.totalCpu() * 1000.0 / double(p.frames());
  if (p.lifeSeconds() > 0) f.fps = double(p.frames()) / p.lifeSeconds();
  return f;
}

// Script times of the host (and of the lone program): the tank at 2 s, driving from 12 s,
// quitting at 100 s; the clients start after the host has its game and enter a few
// seconds later: the tank at 8 s of their own clock, driving from 14 s, quitting at 90 s.
constexpr int kHostChoose = 2000, kHostDrive = 12000, kHostQuit = 100000;
constexpr int kClientChoose = 8000, kClientDrive = 14000, kClientQuit = 90000;
// The spell begins this long after the last program's start (26 s: its tank has driven
// for 12 s) and ends 60 s later, before any program quits.
constexpr auto kSpellFromStart = std::chrono::milliseconds(kClientDrive) + kSettle;
static_assert(kClientDrive / 1000 + 12 + 60 < kClientQuit / 1000);

void BM_OneMachine(benchmark::State& state) {
  for (auto _ : state) {
    Program p(Scratch("alone"), TankScript(kHostChoose, kHostDrive, kHostQuit, false), {{"TARVEX_SEED", "100"}},
              {"+map", "Sun"});
    if (!p.WaitForLine("Game started.", std::chrono::seconds(90))) {
      state.SkipWithError(("the lone game did not start:\n" + p.Output()).c_str());
      return;
    }
    // The same moment of its run as the four machines' spell.
    const std::vector<double> used = CpuOverSpell({&p}, p.started() + kSpellFromStart);
    if (used.empty()) {
      state.SkipWithError(("the lone program ended early:\n" + p.Output()).c_str());
      return;
    }
    p.Wait(std::chrono::seconds(120));
    g_alone = Measured(used[0], p);
    state.SetIterationTime(60.0);
    state.counters["cpu_s_per_min"] = used[0];
  }
}

void BM_FourMachines(benchmark::State& state) {
  // Ten ports of this run's own, apart from the tests' (20000-34999).
  const int base = 40000 + int(getpid() % 2000) * 10;
  const std::string broadcast = "127.255.255.255:" + std::to_string(base + 9);
  auto env = [&](int n) {
    return std::map<std::string, std::string>{{"TARVEX_NET_PORT", std::to_string(base + n)},
                                              {"TARVEX_NET_BROADCAST", broadcast},
                                              {"TARVEX_SEED", std::to_string(100 + n)},
                                              // The trace shows where each machine's tank is.
                                              {"TARVEX_NET_TRACE_PARTS", "1"}};
  };
  for (auto _ : state) {
    std::vector<std::unique_ptr<Program>> programs;
    programs.push_back(std::make_unique<Program>(Scratch("A"), TankScript(kHostChoose, kHostDrive, kHostQuit, false),
                                                 env(0), std::vector<std::string>{"+setname", "1", "AAA", "+host",
                                                                                  "tcpip", "Duel", "+map", "Sun"}));
    if (!programs[0]->WaitForLine("*** HOST STARTED ***", std::chrono::seconds(90))) {
      state.SkipWithError(("the host did not start its game:\n" + programs[0]->Output()).c_str());
      return;
    }
    for (int i = 1; i < kMachines; ++i)
      programs.push_back(std::make_unique<Program>(
          Scratch(std::string(1, char('A' + i))), TankScript(kClientChoose, kClientDrive, kClientQuit, true), env(i),
          std::vector<std::string>{"+setname", "1", std::string(3, char('A' + i)), "+connect", "tcpip", "auto"}));
    for (int i = 1; i < kMachines; ++i)
      if (!programs[std::size_t(i)]->WaitForLine("Game Started.", std::chrono::seconds(120))) {
        state.SkipWithError(("a client did not enter the game:\n" + programs[std::size_t(i)]->Output()).c_str());
        return;
      }
    // From the last client's start: its tank driving, then settled.
    Clock::time_point last = programs[1]->started();
    for (const auto& p : programs) last = std::max(last, p->started());
    std::vector<Program*> all;
    for (const auto& p : programs) all.push_back(p.get());
    const std::vector<double> used = CpuOverSpell(all, last + kSpellFromStart);
    if (used.empty()) {
      std::string out;
      for (const auto& p : programs) out += p->Output();
      state.SkipWithError(("a program ended before the spell's end:\n" + out).c_str());
      return;
    }
    for (int i = kMachines - 1; i >= 0; --i) programs[std::size_t(i)]->Wait(std::chrono::seconds(60));
    for (int i = 0; i < kMachines; ++i)
      if (OwnTankTravel(programs[std::size_t(i)]->Trace()) < 50.0) {
        state.SkipWithError((std::string("machine ") + char('A' + i) + "'s tank did not drive:\n" +
                             programs[std::size_t(i)]->Trace())
                                .c_str());
        return;
      }
    for (int i = 0; i < kMachines; ++i) {
      g_networked[std::size_t(i)] = Measured(used[std::size_t(i)], *programs[std::size_t(i)]);
      state.counters[std::string("cpu_s_per_min_") + char('A' + i)] = used[std::size_t(i)];
    }
    state.SetIterationTime(60.0);
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("OneMachineDrivingItsTank", BM_OneMachine)
      ->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
  benchmark::RegisterBenchmark("FourMachinesDrivingTheirTanks", BM_FourMachines)
      ->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  if (g_alone.spell > 0 && g_networked[0].spell > 0) {
    std::printf("processor seconds a minute of play (whole run: processor ms a frame, frames a second):\n");
    std::printf("  alone:              %6.2f (%.2f ms, %.1f)\n", g_alone.spell, g_alone.msPerFrame, g_alone.fps);
    bool met = true;
    for (int i = 0; i < kMachines; ++i) {
      const Figures& f = g_networked[std::size_t(i)];
      const double ratio = f.spell / g_alone.spell;
      met = met && std::fabs(ratio - 1.0) <= 0.15;
      std::printf("  machine %c (%s): %6.2f (%.2f ms, %.1f), ratio to the lone program %.3f, a frame %.3f\n",
                  char('A' + i), i == 0 ? "host  " : "client", f.spell, f.msPerFrame, f.fps, ratio,
                  g_alone.msPerFrame > 0 ? f.msPerFrame / g_alone.msPerFrame : 0.0);
    }
    std::printf("target: each of the four within 15 %% of the lone program: %s\n", met ? "met" : "NOT met");
  }
  benchmark::Shutdown();
  return 0;
}
