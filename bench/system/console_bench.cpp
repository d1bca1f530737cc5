// Running console commands: a bound key's compiled list (the cost of a key press)
// against executing a fresh command line (read, split and looked up every time).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>

#include "game/core/console/console_commands.h"

namespace {

const char kTag = 0;
int s_calls = 0;

Result Count(const char*, const char* args, std::uintptr_t, ConsoleCommand*) {
  ++s_calls;
  benchmark::DoNotOptimize(args);
  return kResultOk;
}

void RegisterSome() {
  FreeCommandRegistry();
  // A registry about as full as the game's: ~80 commands spread over the buckets.
  char name[16];
  for (int i = 0; i < 80; ++i) {
    std::snprintf(name, sizeof name, "cmd%d", i);
    RegisterCommand(name, Count, 0, &kTag);
  }
  RegisterCommand("+fire", Count, 0, &kTag);
  RegisterCommand("-fire", Count, 0, &kTag);
  RegisterCommand("view", Count, 0, &kTag);
}

void CompiledKeyPress(benchmark::State& state) {
  RegisterSome();
  CommandList* list = nullptr;
  CompileCommandList("+fire 1", &list);
  for (auto _ : state) {
    ButtonCommandDown(list);
    ButtonCommandUp(list);
  }
  FreeCommandList(list);
  FreeCommandRegistry();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(CompiledKeyPress);

void CompiledTwoCommands(benchmark::State& state) {
  RegisterSome();
  CommandList* list = nullptr;
  CompileCommandList("+fire 1; view 2", &list);
  for (auto _ : state) ButtonCommandDown(list);
  FreeCommandList(list);
  FreeCommandRegistry();
}
BENCHMARK(CompiledTwoCommands);

void FreshLine(benchmark::State& state) {
  RegisterSome();
  for (auto _ : state) ExecuteCommandLine("+fire 1; view 2 // a comment");
  FreeCommandRegistry();
}
BENCHMARK(FreshLine);

}  // namespace
