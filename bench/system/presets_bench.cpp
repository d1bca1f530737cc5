// A control preset of 3,000 rows inserted into the binding set. Rows in list-0 order
// (device, code, vehicle), as the writer stores them, go in beside the cursor the
// previous insertion left, without walking list 0; shuffled rows walk it. Reading the
// whole preset file is measured too.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "game/frontend/control_presets.h"

namespace {

struct Row {
  int player, slot, device, code;
};

// 3,000 distinct bindings in list-0 order: each device's player, every code of the
// device, every vehicle, a function of the row's own.
std::vector<Row> ListZeroRows() {
  std::vector<Row> rows;
  for (int device = 0; device < kPresetDevices; ++device)
    for (int code = kFirstKeyCode; code <= kLastJoyCode; ++code) {
      if (!PresetCodeIsValid(code)) continue;
      for (int vehicle = 0; vehicle < kPresetVehicles; ++vehicle) {
        if (rows.size() == 3000) return rows;
        const int player = device < 2 ? 1 : device - 1;
        rows.push_back({player, kPresetFirstSlot + vehicle * kPresetFunctions + (code + vehicle) % kPresetFunctions,
                        device, code});
      }
    }
  return rows;
}

void Insert(benchmark::State& state, const std::vector<Row>& rows) {
  for (auto _ : state) {
    PresetBindingSet set;
    for (const Row& r : rows) PresetBindingSetAdd(&set, new PresetBinding(r.player, r.slot, r.device, r.code, 0));
    if (ListCount(&set) != std::int32_t(rows.size())) state.SkipWithError("bindings were lost");
    benchmark::DoNotOptimize(set.first);
  }
  state.SetItemsProcessed(state.iterations() * std::int64_t(rows.size()));
}

void BM_PresetInsertInListZeroOrder(benchmark::State& state) { Insert(state, ListZeroRows()); }
BENCHMARK(BM_PresetInsertInListZeroOrder)->Unit(benchmark::kMicrosecond);

void BM_PresetInsertShuffled(benchmark::State& state) {
  std::vector<Row> rows = ListZeroRows();
  std::shuffle(rows.begin(), rows.end(), std::mt19937(4711));
  Insert(state, rows);
}
BENCHMARK(BM_PresetInsertShuffled)->Unit(benchmark::kMicrosecond);

void BM_PresetReadFile(benchmark::State& state) {
  const auto file = std::filesystem::temp_directory_path() / "tarvex_presets_bench.vfg";
  {
    PresetBindingSet set;
    for (const Row& r : ListZeroRows())
      PresetBindingSetAdd(&set, new PresetBinding(r.player, r.slot, r.device, r.code, 0));
    const std::string text = PresetText(set);
    std::FILE* f = std::fopen(file.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
  for (auto _ : state) {
    PresetBindingSet set;
    if (!PresetRead(file.string(), &set, nullptr) || ListCount(&set) != 3000) state.SkipWithError("read failed");
  }
  std::filesystem::remove(file);
}
BENCHMARK(BM_PresetReadFile)->Unit(benchmark::kMicrosecond);

}  // namespace
