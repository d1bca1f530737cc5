// The computer player's whole ticks over a five-minute single-player game on Sun (and a
// twenty-minute one on Vast, whose raid takes so long that its first route search comes
// after five minutes): its
// strategy update, its brain's think and the movement step with its periodic scans, as
// the game session runs them every 125 ms tick, with the human idle in its bunker: its
// opening raid in a jet (take-off, the flight out and home, the landing on its carrier),
// then its ground vehicles' drive towards the human's side. The game runs through the
// OpenGL screen module (no picture is looked at). Ticks whose event was a plan (a slice
// of the route search) are reported apart from the others: mean and worst of each, in
// ms, and the number of plan ticks. The route searches are
// counted too: how many began, how many slices they took in all, and how many ended
// (with a route or without one) in their first slice (on Sun each search should). A tick
// is timed in the processor time of its thread. The worst plan tick's target: under
// 1.5 ms, printed as met or not.
//
// Run: SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy build-rel/bench/computer_player_bench
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/math/random.h"
#include "game/app/app.h"
#include "game/core/console/console_output.h"
#include "game/core/data/database.h"
#include "game/core/data/db_schema.h"
#include "game/core/data/file_service.h"
#include "game/core/input/joystick.h"
#include "game/core/screen/frame_meter.h"
#include "game/core/screen/screen_binding.h"
#include "game/players/computer/computer_player.h"
#include "game/players/computer/paths/path_search.h"
#include "game/players/session/game_session.h"
#include "game/players/local/local_player.h"
#include "game/players/players.h"
#include "game/world/map/map_load.h"
#include "platform/system/module.h"

namespace {

void Quiet(const char*, void*) {}
// While the data loads, its complaints show.
void Loud(const char* text, void*) { std::fprintf(stderr, "%s\n", text); }

// The processor time of this thread in ms: a tick's time without the time the thread
// waited for a core (on a loaded machine a tick is otherwise now and then a
// scheduler's slice of 4 ms longer than its work).
double ThreadMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// One computer-player tick timed; plan ticks counted apart.
struct TickTimes {
  double sum = 0, worst = 0, planSum = 0, planWorst = 0;
  long count = 0, plans = 0;
};
TickTimes g_times;

// The route searches: each call of the search reads its clock first, so a tick in which
// the clock was read ran one slice; a slice that found no search suspended began one.
struct SearchCounts {
  long searches = 0, slices = 0, endedInFirstSlice = 0;
};
SearchCounts g_searches;
long g_clockReads = 0;
std::uint32_t (*g_realPathClock)() = nullptr;
std::uint32_t CountedPathClock() {
  ++g_clockReads;
  return g_realPathClock();
}

class TimedComputer : public ComputerPlayer {
 public:
  TimedComputer() : ComputerPlayer(kComputerPlayerSlot, kComputerColourEntry, kComputerTeam) {}
  void TickControl() override {
    const bool plan = brain.events.head && brain.events.head->code == kBrainEventPlan;
    const std::uint32_t pendingBefore = g_pendingSearches;
    g_clockReads = 0;
    const double t0 = ThreadMs();
    ComputerPlayer::TickControl();
    const double ms = ThreadMs() - t0;
    if (g_clockReads > 0) {
      ++g_searches.slices;
      if (pendingBefore == 0) {
        ++g_searches.searches;
        if (g_pendingSearches == 0) ++g_searches.endedInFirstSlice;
      }
    }
    if (plan) {
      g_times.planSum += ms;
      g_times.planWorst = std::max(g_times.planWorst, ms);
      ++g_times.plans;
    } else {
      g_times.sum += ms;
      g_times.worst = std::max(g_times.worst, ms);
      ++g_times.count;
    }
  }
};

bool StartGameData() {
  static bool started = false, ok = false;
  if (started) return ok;
  started = true;
  const std::filesystem::path home = std::filesystem::temp_directory_path() / "tarvex_cp_bench";
  std::filesystem::create_directories(home / "Data");
  setenv("TARVEX_HOME", home.c_str(), 1);
  SetConsoleOutputHook(Loud, nullptr);
  const std::string data = std::string(TARVEX_BENCH_BUILD_DIR) + "/game/Data";
  g_fileService = CreateFileService();
  if (g_fileService->FileServiceAddFolder(data.c_str(), nullptr, kFolderMustExist, nullptr) != kResultOk) return false;
  g_fileService->FileServiceAddFolder((home / "Data").c_str(), nullptr, kFolderMustExist, nullptr);
  const std::string module = data + "/DLL/gfx_opengl.so";
  const char* failed = nullptr;
  if (StartScreenModule(module.c_str()) != kResultOk) {
    failed = "the software module";
    std::fprintf(stderr, "computer_player_bench: %s\n", plat::ModuleLastError().c_str());
  }
  else if (g_screenApi.ScreenUpdate() != kResultOk)
    failed = "the first screen update";
  else if (DbInit() != kResultOk || DbLoadFile("TarvexII.dat", nullptr) != kResultOk)
    failed = "TarvexII.dat";
  else if (!LoadBoundResources())
    failed = "the models and sounds";
  else if (JoystickInit() != kResultOk)  // the bunker binds the joystick's fire buttons
    failed = "the joysticks";
  if (failed) std::fprintf(stderr, "computer_player_bench: %s did not load\n", failed);
  ok = !failed;
  SetConsoleOutputHook(Quiet, nullptr);
  g_appState = 24;
  return ok;
}

// A planning tick longer than this is a hitch in a game drawn at 60 frames a second.
constexpr double kPlanTickTargetMs = 1.5;

void BM_ComputerPlayerTicks(benchmark::State& state, const char* map, int minutes) {
  if (!StartGameData()) {
    state.SkipWithError("the sample data or the software module did not load");
    return;
  }
  const int gameMs = minutes * 60 * 1000;
  for (auto _ : state) {
    RandomSeed(4711);
    g_times = {};
    g_searches = {};
    g_realPathClock = g_pathClock;
    g_pathClock = CountedPathClock;
    auto* game = new GameSession;
    if (game->GameSessionStart(map, 2, 'z', kGameKindSingle, 1, 0, 0) != kResultOk) {
      state.SkipWithError("no game on the map");
      return;
    }
    auto* human = new LocalPlayer(0);
    g_localPlayers[0] = human;
    human->JoinGame();
    auto* cp = new TimedComputer;
    cp->JoinGame();
    for (int t = 0; t < gameMs; t += 125) {
      FrameMeterAdd(&g_frameMeter, 16);
      g_worldSettings.frameMs = 125;
      g_currentGame->GameSessionFrame();
    }
    g_pathClock = g_realPathClock;
    state.SetIterationTime((g_times.sum + g_times.planSum) / 1000.0);
    GameSessionDelete();
    DeleteAllPlayers();
    MapUnload(&g_map);
  }
  state.counters["ticks"] = double(g_times.count);
  state.counters["mean_ms"] = g_times.count ? g_times.sum / double(g_times.count) : 0.0;
  state.counters["worst_ms"] = g_times.worst;
  state.counters["search_slices"] = double(g_times.plans);
  state.counters["search_mean_ms"] = g_times.plans ? g_times.planSum / double(g_times.plans) : 0.0;
  state.counters["search_worst_ms"] = g_times.planWorst;
  state.counters["searches"] = double(g_searches.searches);
  state.counters["search_calls"] = double(g_searches.slices);
  state.counters["first_slice_searches"] = double(g_searches.endedInFirstSlice);
  std::printf("route searches: %ld begun in %ld slices, %ld ended in their first slice\n", g_searches.searches,
              g_searches.slices, g_searches.endedInFirstSlice);
  std::printf("worst planning tick on %s: %.3f ms (target: under %.1f ms): %s\n", map, g_times.planWorst,
              kPlanTickTargetMs, g_times.planWorst < kPlanTickTargetMs ? "met" : "NOT met");
}
BENCHMARK_CAPTURE(BM_ComputerPlayerTicks, Sun, "Sun", 5)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
// The same on Vast, the sample map at the largest size (256 x 256), where routes are longest.
BENCHMARK_CAPTURE(BM_ComputerPlayerTicks, Vast, "Vast", 20)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
