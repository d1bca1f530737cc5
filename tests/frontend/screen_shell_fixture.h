// Fixtures for the tests of the menus on a front-end window: the window, the menus'
// record of the test, a fixed clock, the user's folder of the test and a current
// folder (the test's own, or the program's with its pictures and maps), the console
// collected. ScreenShellTest tests one menu screen as the shell opens it: Open(code)
// opens the screen of a navigation code.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/app/app.h"
#include "game/core/data/data_files.h"
#include "game/core/data/file_service.h"
#include "game/core/data/ui_record.h"
#include "game/core/sound/sound_manager.h"
#include "game/frontend/front_end.h"
#include "game/frontend/shell/front_end_shell.h"
#include "platform/display/window.h"
#include "platform/system/clock.h"
#include "platform/system/files.h"
#include "tests/support/program/console_capture.h"
#include "tests/support/temp_folder.h"

namespace screentest {

inline plat::LParam At(int x, int y) { return plat::LParam(std::uint32_t(x) | (std::uint32_t(y) << 16)); }

class FrontEndWindowTest : public testsupport::TempHomeTest {
 protected:
  void SetUp() override {
    TempHomeTest::SetUp();
    plat::SetFixedClock(10, 1000);
    folder_ = plat::CurrentFolder();
    ASSERT_TRUE(plat::SetCurrentFolder(home_.str()));
    InitConfigFolder();
    savedUi_ = g_pUiData;
    g_pUiData = &ui_;
    ui_.videosOn = 0;
    std::snprintf(ui_.mapName, sizeof ui_.mapName, "Sun");
    plat::WindowDesc desc;
    desc.proc = [](plat::Window* w, std::uint32_t msg, plat::WParam wp, plat::LParam lp) {
      return plat::DefaultWindowProc(w, msg, wp, lp);
    };
    window_ = plat::WindowCreate(desc);
    ASSERT_NE(window_, nullptr);
    testsupport::CaptureConsole();
  }
  void TearDown() override {
    if (ownFileService_ && g_fileService) g_fileService->Release();
    if (ownFileService_) g_fileService = nullptr;
    testsupport::StopCapturingConsole();
    LeaveFrontEnd();
    FrontEndStop();
    plat::WindowDestroy(window_);
    plat::PumpWindowMessages();
    g_pUiData = savedUi_;
    g_menusActive = 0;
    plat::SetCurrentFolder(folder_);
    plat::SetFixedClock(0);
    TempHomeTest::TearDown();
  }
  // The program's own maps and pictures: its folder current and its data folder in a
  // file service of the test's, released first when the test ends.
  void UseProgramData() {
    ASSERT_TRUE(plat::SetCurrentFolder(TARVEX_TEST_GAME_DIR));
    g_fileService = CreateFileService();
    ownFileService_ = true;
    ASSERT_NE(g_fileService, nullptr);
    ASSERT_EQ(g_fileService->FileServiceAddFolder(TARVEX_TEST_GAME_DIR "/Data", nullptr, kFolderMustExist, nullptr),
              kResultOk);
  }

  std::string folder_;
  plat::Window* window_ = nullptr;
  UiData ui_;
  UiData* savedUi_ = nullptr;
  SoundManager sounds_;

 private:
  bool ownFileService_ = false;
};

class ScreenShellTest : public FrontEndWindowTest {
 protected:
  // The screen of a navigation code, as the shell opens it; null when it is another.
  template <typename Screen>
  Screen* Open(int code) {
    EXPECT_EQ(FrontEndStart(window_, &sounds_, nullptr), kResultOk);
    EnterFrontEnd(code, 0);
    Codes(true);
    return dynamic_cast<Screen*>(FrontEndCurrentScreen());
  }
  // The navigation codes waiting, taken; unless `follow`, not followed, so that the
  // screen stays.
  std::vector<int> Codes(bool follow = false) {
    std::vector<int> codes;
    plat::Message m;
    for (int guard = 0; guard < 200 && plat::PeekWindowMessage(m); ++guard) {
      if (m.message == kMsgChangeScreen) {
        codes.push_back(int(m.lParam));
        if (!follow) continue;
      }
      plat::DispatchWindowMessage(m);
    }
    return codes;
  }
};

}  // namespace screentest
