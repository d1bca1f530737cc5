// "preload.dat" read by the real start-up step: any bytes as the file, through the
// file service, with a screen module that knows no model or texture and no sound
// device. Every listed line must be tried and reported, whatever the line ends,
// lengths and bytes.
#include <cstdint>

#include "game/core/console/console_output.h"
#include "game/core/data/file_service.h"
#include "game/core/screen/panels.h"
#include "game/core/data/preload.h"
#include "game/core/screen/screen_binding.h"
#include "tests/fuzz/fuzz_folder.h"

namespace {

void Quiet(const char*, void*) {}
Result NoModel(const char*, int* index) {
  *index = 0;
  return kResultFail;
}
Result NoTexture(const char*, Texture** out, std::uint16_t) {
  *out = nullptr;
  return kResultFail;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::filesystem::path folder = [] {
    const auto& f = fuzzsupport::ScratchFolder("preload");
    g_fileService = CreateFileService();
    g_fileService->FileServiceAddFolder(f.string().c_str(), nullptr, 0, nullptr);
    g_screenApi.RModelAdd = NoModel;
    g_screenApi.TextureAdd = NoTexture;
    SetConsoleOutputHook(Quiet, nullptr);
    return f;
  }();
  fuzzsupport::WriteInput(folder / "preload.dat", data, size);
  PreloadResources();
  PanelHide(&g_panel);
  return 0;
}
