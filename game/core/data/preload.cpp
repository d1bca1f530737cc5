#include "game/core/data/preload.h"

#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/math/random.h"
#include "game/core/console/console_output.h"
#include "game/core/data/data_files.h"
#include "game/core/data/file_service.h"
#include "game/core/screen/panels.h"
#include "game/core/screen/screen_binding.h"
#include "game/core/sound/sound_manager.h"
#include "platform/system/clock.h"
#include "platform/system/module.h"
#include "platform/system/system.h"

namespace {

void Update() {
  if (g_screenApi.ScreenUpdate) g_screenApi.ScreenUpdate();
}

bool IsListedKind(char c) { return c == 'm' || c == 's' || c == 't'; }

// Loads one listed resource; false when it failed.
bool LoadOne(char kind, const std::string& name) {
  switch (kind) {
    case 'm': {
      int index = 0;
      return g_screenApi.RModelAdd && g_screenApi.RModelAdd(name.c_str(), &index) == kResultOk && index != 0;
    }
    case 's': {
      // A sample whose file is missing or damaged is kept without a buffer; with no
      // sound device no sample gets one, and none is read.
      const SoundSample* sample = g_soundManager.LoadSound(name.c_str());
      return sample && (sample->buffer || !g_soundManager.device());
    }
    default: {
      Texture* texture = nullptr;
      return g_screenApi.TextureAdd && g_screenApi.TextureAdd(name.c_str(), &texture, 0) == kResultOk;
    }
  }
}

void ReportFailure(char kind, const std::string& name) {
  if (kind == 'm')
    ConsolePrintf("Can't Load Model:\n    \"%s\"", name.c_str());
  else if (kind == 's')
    ConsolePrintf("Can't Load:\n    \"%s.wav\"", name.c_str());
  else
    ConsolePrintf("Can't Load Texture:\n    \"%s\"", name.c_str());
}

// Mixes what differs from run to run: where the program and the heap lie, the clock
// and the milliseconds of the local time. A scripted run that must repeat itself
// names its seed in TARVEX_SEED (a decimal number).
std::uint32_t StartSeed() {
  if (auto fixed = plat::GetEnv("TARVEX_SEED")) {
    // Digits only, within 32 bits: "-1" or a longer number would wrap into another seed.
    std::uint32_t value = 0;
    const char* end = fixed->data() + fixed->size();
    const auto [at, ec] = std::from_chars(fixed->data(), end, value, 10);
    if (ec == std::errc() && at == end && !fixed->empty()) return value;
    ConsolePrintf("ERROR: TARVEX_SEED \"%s\" is not a number from 0 to 4294967295: a seed of its own is drawn.",
                  fixed->c_str());
  }
  const auto program = reinterpret_cast<std::uintptr_t>(plat::ProgramModule());
  std::string probe(64, ' ');
  const auto heap = reinterpret_cast<std::uintptr_t>(probe.data());
  const auto wall = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
  return std::uint32_t(program ^ (program >> 32) ^ heap ^ (heap >> 32)) ^ plat::TimeMs() ^
         std::uint32_t(wall % 1000);
}

}  // namespace

int PreloadCountLines(const char* text) {
  int count = 0;
  bool lineStart = true;
  for (const char* p = text; *p; ++p) {
    if (lineStart && IsListedKind(*p)) ++count;
    lineStart = *p == '\n';
  }
  return count;
}

Result PreloadResources() {
  if (g_screenApi.ScreenOnOff) g_screenApi.ScreenOnOff(1);
  if (!g_fileService) return kResultFail;
  void* data = nullptr;
  std::uint32_t size = 0;
  const Result r = g_fileService->FileServiceLoad("preload.dat", kFileRead, &data, &size);
  if (r != kResultOk) return r;
  // A terminated copy: the last line counts whether or not the file ends with a
  // line break, and the shared block stays as it was loaded.
  const std::string text(static_cast<const char*>(data), size);
  g_fileService->FileServiceFree(data);

  const int count = PreloadCountLines(text.c_str());
  RandomSeed(StartSeed());

  Update();
  if (g_screenApi.ViewSetBackdrop && g_screenHost.baseView)
    g_screenApi.ViewSetBackdrop(g_screenHost.baseView, "bak", 64, 64, 1);
  PanelShow(&g_panel, kPanelLoading, count, 1500);
  Update();

  int loaded = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const char kind = text[at];
    if (IsListedKind(kind)) {
      // The name starts at the line's third character and ends at a carriage return.
      std::string name = end - at > 2 ? text.substr(at + 2, end - at - 2) : std::string();
      if (std::size_t cr = name.find('\r'); cr != std::string::npos) name.resize(cr);
      if (std::size_t nul = name.find('\0'); nul != std::string::npos) name.resize(nul);
      if (!LoadOne(kind, name)) ReportFailure(kind, name);
      ++loaded;
      if (PanelProgress(&g_panel, loaded)) Update();
    }
    at = end + 1;
  }
  PanelProgress(&g_panel, loaded);
  Update();
  Update();
  Update();
  PanelHide(&g_panel);
  return kResultOk;
}
