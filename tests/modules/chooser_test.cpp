#include "game/app/screen_chooser.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/registry.h"
#include "platform/display/dialog.h"
#include "platform/input/keys.h"
#include "platform/system/system.h"
#include "platform/display/window.h"
#include "tests/modules/module_folder.h"

namespace {

class ChooserTest : public ModuleFolderTest {
 protected:
  void SetUp() override {
    ModuleFolderTest::SetUp();
    Install("fixture_alpha", "alpha");
    Install("fixture_beta", "beta");
    Install("fixture_gamma", "gamma");
    plat::SetLogSink([this](std::string_view line) { log_.emplace_back(line); });
  }
  void TearDown() override {
    plat::SetDialogTestHooks({});
    plat::SetLogSink(nullptr);
    ModuleFolderTest::TearDown();
  }

  // Shows the dialog window (kept in memory) and feeds it these messages.
  void Drive(std::vector<plat::Message> messages, plat::Frame* shot = nullptr) {
    plat::DialogTestHooks hooks;
    hooks.showWithoutDisplay = true;
    hooks.onShown = [messages, shot](plat::Dialog* d) {
      plat::Window* w = plat::DialogWindow(d);
      if (shot) plat::WindowLastFrame(w, *shot);
      for (const plat::Message& m : messages) plat::PostWindowMessage(w, m.message, m.wParam, m.lParam);
    };
    plat::SetDialogTestHooks(hooks);
  }
  static plat::Message Key(std::uint8_t key) { return {nullptr, plat::kMsgKeyDown, key, 0, 0}; }
  static plat::Message Mouse(std::uint32_t message, int x, int y) {
    return {nullptr, message, 0, plat::LParam(plat::MousePosition(x, y)), 0};
  }
  static std::string GfxDll() {
    const char* v = RegGetString("GfxDLL", nullptr);
    return v ? v : "(none)";
  }

  std::vector<std::string> log_;
};

TEST_F(ChooserTest, WithoutADisplayTheBestModuleIsTakenAndSaid) {
  ChooseScreenModule();
  EXPECT_EQ(GfxDll(), "beta");
  EXPECT_TRUE(g_screenModuleList.empty());
  EXPECT_EQ(g_chosenEntry, nullptr);
  ASSERT_EQ(log_.size(), 1u);
  EXPECT_NE(log_[0].find("Select Graphics Mode"), std::string::npos);
  EXPECT_NE(log_[0].find("\"Beta\""), std::string::npos) << log_[0];

  // With a usable choice stored, the default is that module.
  RegSetString("GfxDLL", "GAMMA");
  ChooseScreenModule();
  EXPECT_EQ(GfxDll(), "gamma");
}

TEST_F(ChooserTest, NoModuleNoDialogNoChoice) {
  std::filesystem::remove_all(std::filesystem::path(plat::CurrentFolder()) / "Data" / "DLL");
  ChooseScreenModule();
  EXPECT_EQ(GfxDll(), "(none)");
  EXPECT_TRUE(log_.empty());
}

TEST_F(ChooserTest, KeyboardChoosesTheSecondItem) {
  plat::Frame shot;
  Drive({Key(plat::kKeyDown), Key(plat::kKeyReturn)}, &shot);
  ChooseScreenModule();
  EXPECT_EQ(GfxDll(), "alpha");
  EXPECT_EQ(shot.width, 558);
  EXPECT_EQ(shot.height, 235);
  if (const char* out = std::getenv("TARVEX_DIALOG_SHOT")) {
    // A picture of the dialog for a look by eye (PPM).
    if (FILE* f = std::fopen(out, "wb")) {
      std::fprintf(f, "P6\n%d %d\n255\n", shot.width, shot.height);
      for (std::uint32_t p : shot.pixels) {
        unsigned char rgb[3] = {std::uint8_t(p >> 16), std::uint8_t(p >> 8), std::uint8_t(p)};
        std::fwrite(rgb, 1, 3, f);
      }
      std::fclose(f);
    }
  }
  // The list shows the names in score order, the first selected: a highlighted row
  // at the top of the list and white ones below it.
  auto at = [&](int x, int y) { return shot.pixels[std::size_t(y) * std::size_t(shot.width) + std::size_t(x)]; };
  EXPECT_EQ(at(150, 22), 0x000080u);
  EXPECT_EQ(at(150, 45), 0xFFFFFFu);
}

TEST_F(ChooserTest, CancelAndTheCloseButtonKeepTheStoredChoice) {
  for (std::uint32_t how : {std::uint32_t(plat::kMsgKeyDown), std::uint32_t(plat::kMsgClose)}) {
    RegSetString("GfxDLL", "nothing");
    Drive({Key(plat::kKeyDown), how == plat::kMsgClose ? plat::Message{nullptr, plat::kMsgClose, 0, 0, 0}
                                                        : Key(plat::kKeyEscape)});
    ChooseScreenModule();
    EXPECT_EQ(GfxDll(), "nothing");
  }
}

TEST_F(ChooserTest, MouseSelectsAnItemAndPressesOk) {
  // List items are 20 pixels high from y 19; "OK" spans x 387..536, y 17..51.
  Drive({Mouse(plat::kMsgLButtonDown, 60, 19 + 2 * 20 + 10), Mouse(plat::kMsgLButtonUp, 60, 69),
         Mouse(plat::kMsgLButtonDown, 460, 30), Mouse(plat::kMsgLButtonUp, 460, 30)});
  ChooseScreenModule();
  EXPECT_EQ(GfxDll(), "gamma");

  // A press released outside the button does not count; Tab on to "Cancel" and Space does.
  Drive({Mouse(plat::kMsgLButtonDown, 460, 30), Mouse(plat::kMsgLButtonUp, 10, 200), Key(plat::kKeyTab),
         Key(plat::kKeySpace)});
  ChooseScreenModule();
  EXPECT_EQ(GfxDll(), "gamma");
}

}  // namespace
