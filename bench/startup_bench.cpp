// Start-up costs of the services the program sets up before its first picture:
// resolving the data set's names as the settings' binding does (every model, sound
// and picture name, in the case the settings spell it, not the files'), the same
// names looked up where they are not (a search through several folders), and the
// board stand-in started by the module's probe, stopped, and started for good.
//
// Run: build-rel/bench/startup_bench --benchmark_repetitions=5
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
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

}  // namespace
