// The screen modules' back-end tables: the core's check names the first entry a table
// leaves out (and a module with such a table does not start), and every module built
// into the program folder starts with a complete table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game/core/screen/screen_binding.h"
#include "platform/system/files.h"
#include "screen/core/module/back_end.h"
#include "screen/core/module/device.h"
#include "tests/support/program/console_capture.h"
#include "tests/support/screen_module_fixture.h"

namespace {

void AnyOperation() {}

// A device whose every entry is set (to an operation never called).
ScreenDevice FullDevice() {
  ScreenDevice d;
  void (*entry)() = AnyOperation;
  auto* bytes = reinterpret_cast<unsigned char*>(&d);
  for (std::size_t at = 0; at + sizeof entry <= sizeof d; at += sizeof entry) std::memcpy(bytes + at, &entry, sizeof entry);
  return d;
}

const ScreenDevice kFullDevice = FullDevice();

Result NoMessage(View*, const char*, int, int, int) { return kResultOk; }
Result Zero() { return kResultOk; }
void Nothing() {}
void NoFilter(Texture*, int, int) {}
void NoMode(int) {}
bool NoTexels(Texture*, const std::uint16_t*, int, int) { return false; }

// A table with every entry set: the core's defaults where it has them.
ScreenBackEnd FullTable() {
  return ScreenBackEnd{&kFullDevice,          Zero,
                       Nothing,               NoFilter,
                       NoMode,                Nothing,
                       NoTexels,              CoreConvertModelParts,
                       CoreFreeModelParts,    CoreDrawPart,
                       CoreBeginObjectPass,   CoreEndObjectPass,
                       CoreMapTexCoordScale,  CoreDrawWorldFrame,
                       CoreFillWorldSky,      NoMessage,
                       true,
                       CoreDrawBackdrop,      CoreFormatStats,
                       kCoreStatsGlyphWidth,  kCoreStatsGlyphHeight,
                       Zero,                  Zero};
}

TEST(BackEndTable, NamesTheFirstEntryThatIsLeftOut) {
  EXPECT_EQ(BackEndMissingEntry(FullTable()), nullptr);
  struct Case {
    const char* name;
    void (*clear)(ScreenBackEnd&);
  };
  const Case cases[] = {
      {"device", [](ScreenBackEnd& t) { t.device = nullptr; }},
      {"InitTextureStore", [](ScreenBackEnd& t) { t.InitTextureStore = nullptr; }},
      {"ReleaseTextureStore", [](ScreenBackEnd& t) { t.ReleaseTextureStore = nullptr; }},
      {"SetTextureFilter", [](ScreenBackEnd& t) { t.SetTextureFilter = nullptr; }},
      {"SetMipMapMode", [](ScreenBackEnd& t) { t.SetMipMapMode = nullptr; }},
      {"ReloadSchemeTextures", [](ScreenBackEnd& t) { t.ReloadSchemeTextures = nullptr; }},
      {"TextureWrite565", [](ScreenBackEnd& t) { t.TextureWrite565 = nullptr; }},
      {"ConvertModelParts", [](ScreenBackEnd& t) { t.ConvertModelParts = nullptr; }},
      {"FreeModelParts", [](ScreenBackEnd& t) { t.FreeModelParts = nullptr; }},
      {"DrawPart", [](ScreenBackEnd& t) { t.DrawPart = nullptr; }},
      {"BeginObjectPass", [](ScreenBackEnd& t) { t.BeginObjectPass = nullptr; }},
      {"EndObjectPass", [](ScreenBackEnd& t) { t.EndObjectPass = nullptr; }},
      {"MapTexCoordScale", [](ScreenBackEnd& t) { t.MapTexCoordScale = nullptr; }},
      {"DrawWorldFrame", [](ScreenBackEnd& t) { t.DrawWorldFrame = nullptr; }},
      {"FillWorldSky", [](ScreenBackEnd& t) { t.FillWorldSky = nullptr; }},
      {"ViewSetMessage", [](ScreenBackEnd& t) { t.ViewSetMessage = nullptr; }},
      {"DrawBackdrop", [](ScreenBackEnd& t) { t.DrawBackdrop = nullptr; }},
      {"FormatStats", [](ScreenBackEnd& t) { t.FormatStats = nullptr; }},
      {"statsGlyphWidth", [](ScreenBackEnd& t) { t.statsGlyphWidth = 0; }},
      {"statsGlyphHeight", [](ScreenBackEnd& t) { t.statsGlyphHeight = 0; }},
      {"RegisterModuleCommands", [](ScreenBackEnd& t) { t.RegisterModuleCommands = nullptr; }},
      {"UnregisterModuleCommands", [](ScreenBackEnd& t) { t.UnregisterModuleCommands = nullptr; }},
  };
  for (const Case& c : cases) {
    ScreenBackEnd t = FullTable();
    c.clear(t);
    const char* missing = BackEndMissingEntry(t);
    ASSERT_NE(missing, nullptr) << c.name;
    EXPECT_STREQ(missing, c.name);
  }
  // A device entry left out is named by its place in the device table.
  ScreenDevice device = kFullDevice;
  device.DrawLine = nullptr;
  ScreenBackEnd t = FullTable();
  t.device = &device;
  const char* missing = BackEndMissingEntry(t);
  ASSERT_NE(missing, nullptr);
  EXPECT_EQ(std::string(missing).rfind("device entry ", 0), 0u) << missing;
  // No table at all: the device is missing.
  EXPECT_STREQ(BackEndMissingEntry(ScreenBackEnd{}), "device");
}

class ModuleBackEndTest : public testsupport::ScreenModuleTest, public ::testing::WithParamInterface<const char*> {};

// ScreenInit checks the module's table before anything else: a module that starts has
// set every entry the core calls.
TEST_P(ModuleBackEndTest, EveryModuleStartsWithACompleteTable) {
  const std::string dir = std::string(TARVEX_TEST_GAME_DIR);
  const std::string previous = plat::CurrentFolder();
  ASSERT_TRUE(plat::SetCurrentFolder(dir));
  const Result started = StartScreenModule((dir + "/Data/DLL/" + GetParam() + ".so").c_str());
  plat::SetCurrentFolder(previous);
  EXPECT_EQ(started, kResultOk) << GetParam();
  EXPECT_FALSE(testsupport::ConsoleSaid("does not supply")) << GetParam();
}

INSTANTIATE_TEST_SUITE_P(EveryModule, ModuleBackEndTest, ::testing::Values("gfx_glide", "gfx_soft", "gfx_opengl"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
