// The settings store with many values: one write (read, change, atomic rewrite of the
// whole file) and one look-up of an opened key, for stores of 1,000 to 12,000 values.
// The cost of both must grow with the number of values, not with its square.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "platform/system/registry.h"
#include "platform/system/system.h"

namespace {

constexpr char kKey[] = "Software\\Quendral\\TarvexII\\1.0";

// A fresh store folder holding `count` values "Value0".."Value<count-1>".
std::filesystem::path FillStore(int count) {
  const auto folder = std::filesystem::temp_directory_path() / ("tarvex_registry_bench_" + std::to_string(count));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  plat::SetEnv("TARVEX_HOME", folder.string());
  std::string text = "# Tarvex II settings\n[" + std::string(kKey) + "]\n";
  for (int i = 0; i < count; ++i) text += "Value" + std::to_string(i) + "=dword:0000002A\n";
  std::FILE* f = std::fopen((folder / "registry.txt").c_str(), "wb");
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
  return folder;
}

void BM_RegistryWrite(benchmark::State& state) {
  const int count = int(state.range(0));
  const auto folder = FillStore(count);
  std::uint32_t n = 0;
  for (auto _ : state) {
    auto key = plat::RegistryKey::Open(kKey, plat::RegAccess::Full);
    if (!key || !key->SetDword("Value" + std::to_string(count / 2), ++n)) state.SkipWithError("write failed");
  }
  std::filesystem::remove_all(folder);
  state.SetComplexityN(count);
}
BENCHMARK(BM_RegistryWrite)->Arg(1000)->Arg(4000)->Arg(12000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_RegistryLookUp(benchmark::State& state) {
  const int count = int(state.range(0));
  const auto folder = FillStore(count);
  auto key = plat::RegistryKey::Open(kKey, plat::RegAccess::Read);
  plat::RegValue value;
  int i = 0;
  for (auto _ : state) {
    if (!key || !key->Query("VALUE" + std::to_string(i++ % count), value)) state.SkipWithError("look-up failed");
    benchmark::DoNotOptimize(value);
  }
  std::filesystem::remove_all(folder);
  state.SetComplexityN(count);
}
BENCHMARK(BM_RegistryLookUp)->Arg(1000)->Arg(4000)->Arg(12000)->Complexity();

}  // namespace
