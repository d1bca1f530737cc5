// Loading the settings at start-up: parse the full sample "TarvexII.dat" (plain and
// scrambled) and bind every schema row, as LoadBoundResources does.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/core/console/console_output.h"
#include "game/core/data/database.h"
#include "game/core/data/db_resources.h"
#include "game/core/data/db_schema.h"
#include "platform/system/files.h"

namespace {

// These stubs stand in for the model and sound services while resource rows are bound. Every model
// name answers 2 and every sound name the address of one static char, so that pointer may be
// compared or stored but never read as a Sound.
int FakeModel(const char*) { return 2; }
const char* FakeName(int) { return nullptr; }
void FakeRelease(int) {}
char g_sound;
Sound* FakeSound(const char*) { return reinterpret_cast<Sound*>(&g_sound); }
void FakeDelete(Sound*) {}
const DbResourceHooks kHooks = {FakeModel, FakeName, FakeRelease, FakeSound, FakeDelete};

std::vector<char> ReadSample(const char* relative) {
  std::vector<std::uint8_t> bytes;
  const std::string path = std::string(TARVEX_BENCH_BUILD_DIR) + "/" + relative;
  // A failed read gives an empty vector, as an empty file would, and LoadAndBind turns either into
  // a skipped benchmark.
  if (!plat::ReadWholeFile(path, bytes)) return {};
  return std::vector<char>(bytes.begin(), bytes.end());
}

void LoadAndBind(benchmark::State& state, const char* relative) {
  const std::vector<char> file = ReadSample(relative);
  if (file.empty()) {
    state.SkipWithError("sample settings file not built");
    return;
  }
  DbInit();
  DbSetResourceHooks(&kHooks);
  // One byte longer than the file, for the closing zero. The file itself stays untouched, so each
  // pass starts from the same bytes whatever the last one wrote here.
  std::vector<char> work(file.size() + 1);
  for (auto _ : state) {
    // What DbLoadFile does after the file service has read the file.
    std::memcpy(work.data(), file.data(), file.size());
    work[file.size()] = '\0';
    char* text = DecodeDataBuffer(work.data(), file.size(), nullptr);
    // The text may start past the head of the buffer, so the length is what remains: a start 4
    // bytes in leaves file.size() - 4.
    DbParseBuffer(text, file.size() - std::size_t(text - work.data()), nullptr, "TarvexII.dat");
    LoadBoundResources();
    benchmark::DoNotOptimize(g_worldSettings.obj_jeep.speed_max);
    // Emptying the database and resetting the settings is left out of the time, yet each pass
    // needs it to begin as a first load does.
    state.PauseTiming();
    DbFreeAll();
    g_worldSettings = WorldSettings{};
    state.ResumeTiming();
  }
  DbSetResourceHooks(nullptr);
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(file.size()));
}

void BM_LoadAndBindPlain(benchmark::State& state) { LoadAndBind(state, "game/Data/TarvexII.dat"); }
void BM_LoadAndBindScrambled(benchmark::State& state) { LoadAndBind(state, "testdata/TarvexII.dat"); }

BENCHMARK(BM_LoadAndBindPlain)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadAndBindScrambled)->Unit(benchmark::kMicrosecond);

}  // namespace
