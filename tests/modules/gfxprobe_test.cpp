// The "Video Mode Setup" program: its dialog driven in-process, and the real program
// run from a terminal, over the test module installed as the machine's modules.
#include "gfxprobe/video_mode_setup.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/registry.h"
#include "game/core/screen/screen_binding.h"
#include "platform/display/dialog.h"
#include "platform/input/keys.h"
#include "platform/system/registry.h"
#include "platform/system/system.h"
#include "platform/display/window.h"
#include "tests/modules/module_folder.h"

namespace {

// Pixel positions of the dialog (3 x 2.5 pixels per dialog unit): the drop-down
// list's field and the first item of its opened list, and "OK".
constexpr int kFieldX = 560, kFieldY = 60;
constexpr int kFirstItemY = 88, kItemHeight = 20;
constexpr int kOkX = 300, kOkY = 250;

class GfxprobeTest : public ModuleFolderTest {
 protected:
  void SetUp() override {
    ModuleFolderTest::SetUp();
    plat::SetLogSink([this](std::string_view line) { log_.emplace_back(line); });
  }
  void TearDown() override {
    plat::SetDialogTestHooks({});
    plat::SetLogSink(nullptr);
    ClearScreenModuleList(g_videoModeList);
    ModuleFolderTest::TearDown();
  }

  // The machine of the examples: Glide (with or without its board) and OpenGL at
  // 10000, the software module at 100.
  void InstallThree(bool glideBoard = true) {
    Install(glideBoard ? "fixture_glide" : "fixture_glide_absent", "gfx_glide");
    Install("fixture_opengl", "gfx_opengl");
    Install("fixture_soft", "gfx_soft");
  }

  static std::string GfxDll() {
    const char* v = RegGetString("GfxDLL", nullptr);
    return v ? v : "(none)";
  }

  // What the dialog showed when it opened.
  struct Shown {
    std::vector<std::string> items;
    int selection = -2;
    plat::Frame frame;
  };

  // Lists the modules as the program does and runs its dialog (in memory) with these
  // messages; answers the dialog's answer.
  std::intptr_t RunDialog(std::vector<plat::Message> messages, Shown* shown = nullptr) {
    g_registeredEntry = ListScreenModules(g_videoModeList);
    plat::DialogTestHooks hooks;
    hooks.showWithoutDisplay = true;
    hooks.onShown = [messages, shown](plat::Dialog* d) {
      plat::Window* w = plat::DialogWindow(d);
      if (shown) {
        for (int i = 0; i < plat::ListBoxCount(d, kVideoModeList); ++i)
          shown->items.push_back(plat::ListBoxText(d, kVideoModeList, i));
        shown->selection = plat::ListBoxSelection(d, kVideoModeList);
        plat::WindowLastFrame(w, shown->frame);
      }
      for (const plat::Message& m : messages) plat::PostWindowMessage(w, m.message, m.wParam, m.lParam);
    };
    plat::SetDialogTestHooks(hooks);
    std::intptr_t answer = plat::DialogRun(VideoModeDialogTemplate(), VideoModeDlgProc, 0);
    ClearScreenModuleList(g_videoModeList);
    return answer;
  }

  static plat::Message Key(std::uint8_t key) { return {nullptr, plat::kMsgKeyDown, key, 0, 0}; }
  static plat::Message Close() { return {nullptr, plat::kMsgClose, 0, 0, 0}; }
  static std::vector<plat::Message> Click(int x, int y) {
    plat::LParam at = plat::LParam(plat::MousePosition(x, y));
    return {{nullptr, plat::kMsgLButtonDown, 0, at, 0}, {nullptr, plat::kMsgLButtonUp, 0, at, 0}};
  }

  // The registry cannot be written: its file is a folder.
  static void BreakRegistry() {
    std::filesystem::remove(plat::RegistryFilePath());
    std::filesystem::create_directories(plat::RegistryFilePath());
  }

  struct Run {
    int code = -1;
    std::string out, err;
  };
  // Runs the real program on this program folder, without a display.
  Run Gfxprobe(const std::string& args) {
    const std::string out = home_.str() + "/out.txt", err = home_.str() + "/err.txt", code = home_.str() + "/code.txt";
    const std::string command = "SDL_VIDEODRIVER=offscreen '" + std::string(TARVEX_GFXPROBE) + "' --folder '" +
                                home_.str() + "' " + args + " >'" + out + "' 2>'" + err + "'; echo $? >'" + code + "'";
    Run run;
    if (std::system(command.c_str()) != 0) return run;
    run.out = home_.Read("out.txt");
    run.err = home_.Read("err.txt");
    run.code = std::atoi(home_.Read("code.txt").c_str());
    return run;
  }

  std::vector<std::string> log_;
};

void SavePicture(const plat::Frame& shot, const char* suffix = "") {
  const char* out = std::getenv("TARVEX_DIALOG_SHOT");
  if (!out) return;
  // A picture of the dialog for a look by eye (PPM).
  if (FILE* f = std::fopen((std::string(out) + suffix).c_str(), "wb")) {
    std::fprintf(f, "P6\n%d %d\n255\n", shot.width, shot.height);
    for (std::uint32_t p : shot.pixels) {
      unsigned char rgb[3] = {std::uint8_t(p >> 16), std::uint8_t(p >> 8), std::uint8_t(p)};
      std::fwrite(rgb, 1, 3, f);
    }
    std::fclose(f);
  }
}

TEST_F(GfxprobeTest, OffersTheAvailableModulesBestFirstWithTheStoredOnePreselected) {
  InstallThree();
  // Nothing stored yet: the best module is preselected.
  Shown shown;
  EXPECT_EQ(RunDialog({Key(plat::kKeyReturn)}, &shown), 1);
  EXPECT_EQ(shown.items, (std::vector<std::string>{"Glide", "OpenGL", "Soft 3D"}));
  EXPECT_EQ(shown.selection, 0);
  EXPECT_EQ(GfxDll(), "gfx_glide");

  // 280 x 125 dialog units; the field shows the preselected module highlighted and
  // the picture its monitor.
  ASSERT_EQ(shown.frame.width, 840);
  ASSERT_EQ(shown.frame.height, 312);
  SavePicture(shown.frame);
  auto at = [&](int x, int y) { return shown.frame.pixels[std::size_t(y) * 840 + std::size_t(x)]; };
  EXPECT_EQ(at(kFieldX, kFieldY), 0x000080u);
  EXPECT_EQ(at(60 + 2 * 20, 50 + 2 * 5), 0x34343Cu);  // the bezel

  // The stored choice is preselected (its name in any case), so OK keeps it.
  RegSetString("GfxDLL", "GFX_SOFT");
  Shown stored;
  EXPECT_EQ(RunDialog({Key(plat::kKeyReturn)}, &stored), 1);
  EXPECT_EQ(stored.selection, 2);
  EXPECT_EQ(GfxDll(), "gfx_soft");

  // Without the Glide board only the other two are offered; a stored module that is
  // not offered leaves the best one preselected.
  RegSetString("GfxDLL", "gfx_glide");
  InstallThree(false);
  Shown without;
  RunDialog({Key(plat::kKeyReturn)}, &without);
  EXPECT_EQ(without.items, (std::vector<std::string>{"OpenGL", "Soft 3D"}));
  EXPECT_EQ(without.selection, 0);
  EXPECT_EQ(GfxDll(), "gfx_opengl");
}

TEST_F(GfxprobeTest, KeyboardAndMouseChooseWhatIsStored) {
  InstallThree();
  auto concat = [](std::vector<std::vector<plat::Message>> parts) {
    std::vector<plat::Message> all;
    for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  };
  struct Case {
    const char* what;
    std::vector<plat::Message> messages;
    std::intptr_t answer;
    const char* stored;
  };
  const Case cases[] = {
      {"arrows step through the closed list", {Key(plat::kKeyDown), Key(plat::kKeyDown), Key(plat::kKeyReturn)}, 1,
       "gfx_soft"},
      {"F4 opens, Return takes the item, Return again is OK",
       {Key(plat::kKeyF4), Key(plat::kKeyDown), Key(plat::kKeyReturn), Key(plat::kKeyReturn)}, 1, "gfx_opengl"},
      {"Escape closes the opened list unchanged",
       {Key(plat::kKeyF4), Key(plat::kKeyDown), Key(plat::kKeyEscape), Key(plat::kKeyReturn)}, 1, "gfx_glide"},
      {"a click opens, a click takes the third item, a click on OK",
       concat({Click(kFieldX, kFieldY), Click(kFieldX, kFirstItemY + 2 * kItemHeight), Click(kOkX, kOkY)}), 1,
       "gfx_soft"},
      {"Escape is Cancel", {Key(plat::kKeyDown), Key(plat::kKeyEscape)}, 0, "gfx_gone"},
      {"the close button is Cancel", {Key(plat::kKeyDown), Close()}, 0, "gfx_gone"},
  };
  for (const Case& c : cases) {
    // Cancel keeps even a choice of a module that is no longer installed.
    RegSetString("GfxDLL", "gfx_gone");
    EXPECT_EQ(RunDialog(c.messages), c.answer) << c.what;
    EXPECT_EQ(GfxDll(), c.stored) << c.what;
  }
}

TEST_F(GfxprobeTest, TheOpenedListShowsBelowItsField) {
  InstallThree();
  g_registeredEntry = ListScreenModules(g_videoModeList);
  plat::Frame opened;
  int frames = 0;
  plat::DialogTestHooks hooks;
  hooks.showWithoutDisplay = true;
  hooks.onShown = [](plat::Dialog* d) {
    plat::Window* w = plat::DialogWindow(d);
    for (std::uint8_t key : {plat::kKeyF4, plat::kKeyDown}) plat::PostWindowMessage(w, plat::kMsgKeyDown, key, 0);
  };
  hooks.onDrawn = [&](plat::Dialog* d) {
    plat::Window* w = plat::DialogWindow(d);
    if (frames++ == 0) {
      plat::WindowLastFrame(w, opened);
      EXPECT_EQ(plat::ListBoxSelection(d, kVideoModeList), 1);
    }
    // Escape closes the list (back to the first item), a second one is Cancel.
    plat::PostWindowMessage(w, plat::kMsgKeyDown, plat::kKeyEscape, 0);
  };
  plat::SetDialogTestHooks(hooks);
  EXPECT_EQ(plat::DialogRun(VideoModeDialogTemplate(), VideoModeDlgProc, 0), 0);
  EXPECT_EQ(GfxDll(), "(none)");
  ASSERT_EQ(opened.width, 840);
  SavePicture(opened, ".open.ppm");
  // Three rows below the field, the second highlighted; the field itself is no longer.
  auto at = [&](int x, int y) { return opened.pixels[std::size_t(y) * 840 + std::size_t(x)]; };
  EXPECT_EQ(at(kFieldX, kFirstItemY), 0xFFFFFFu);
  EXPECT_EQ(at(kFieldX, kFirstItemY + kItemHeight), 0x000080u);
  EXPECT_EQ(at(kFieldX, kFirstItemY + 2 * kItemHeight), 0xFFFFFFu);
  EXPECT_EQ(at(kFieldX, kFieldY), 0xFFFFFFu);
}

TEST_F(GfxprobeTest, NoModuleOkStoresNothing) {
  Install("fixture_glide_absent", "gfx_glide");
  Shown shown;
  EXPECT_EQ(RunDialog({Key(plat::kKeyReturn)}, &shown), 1);
  EXPECT_TRUE(shown.items.empty());
  EXPECT_EQ(shown.selection, -1);
  EXPECT_EQ(GfxDll(), "(none)");
}

TEST_F(GfxprobeTest, AFailedWriteIsReportedNotTakenForStored) {
  InstallThree();
  BreakRegistry();
  EXPECT_EQ(RunDialog({Key(plat::kKeyReturn)}), kVideoModeNotStored);
  EXPECT_EQ(GfxDll(), "(none)");
}

TEST_F(GfxprobeTest, TheProgramListsAndChoosesFromATerminal) {
  InstallThree();
  Run list = Gfxprobe("--list");
  EXPECT_EQ(list.code, 0) << list.err;
  const std::size_t glide = list.out.find("1. gfx_glide"), opengl = list.out.find("2. gfx_opengl"),
                    soft = list.out.find("3. gfx_soft");
  ASSERT_NE(soft, std::string::npos) << list.out;
  EXPECT_LT(glide, opengl);
  EXPECT_LT(opengl, soft);
  EXPECT_NE(list.out.find("\"Soft 3D\", score 100"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("\"Glide\", score 10000 (preselected)"), std::string::npos) << list.out;
  EXPECT_EQ(GfxDll(), "(none)");

  // Without a display and without a choice nothing is stored.
  Run plain = Gfxprobe("");
  EXPECT_EQ(plain.code, 0);
  EXPECT_NE(plain.out.find("nothing stored"), std::string::npos) << plain.out;
  EXPECT_EQ(GfxDll(), "(none)");

  Run best = Gfxprobe("--default");
  EXPECT_EQ(best.code, 0) << best.err;
  EXPECT_EQ(GfxDll(), "gfx_glide");

  // The name is matched ignoring case and stored as the file's base name.
  Run soft3d = Gfxprobe("--choose GFX_SOFT");
  EXPECT_EQ(soft3d.code, 0) << soft3d.err;
  EXPECT_EQ(GfxDll(), "gfx_soft");
  EXPECT_NE(soft3d.out.find("GfxDLL set to gfx_soft"), std::string::npos) << soft3d.out;

  // The game's next start: its module list takes the stored module, and its binding
  // loads that file.
  ListHead list2;
  ScreenModuleEntry* registered = ListScreenModules(list2);
  ASSERT_NE(registered, nullptr);
  EXPECT_EQ(registered->fileName, "gfx_soft");
  ClearScreenModuleList(list2);
  const std::string path = std::string("Data\\DLL\\") + GfxDll() + ".dll";
  ASSERT_EQ(BindScreenModule(path.c_str()), kResultOk);
  using InfoFn = Result (*)(ModuleInfo*, std::uint32_t*);
  auto info = reinterpret_cast<InfoFn>(plat::ModuleSymbol(g_screenModule, "GetScreenDLLInfo"));
  ASSERT_NE(info, nullptr);
  std::uint32_t size = 0;
  ASSERT_EQ(info(nullptr, &size), kResultRecordTooSmall);
  std::vector<std::uint64_t> block((size + 7) / 8);
  ASSERT_EQ(info(reinterpret_cast<ModuleInfo*>(block.data()), &size), kResultOk);
  EXPECT_STREQ(reinterpret_cast<ModuleInfo*>(block.data())->name, "Soft 3D");
  UnloadScreenModule();
}

TEST_F(GfxprobeTest, TheProgramListsPastAModuleCutShort) {
  InstallThree();
  InstallCut("fixture_soft", "gfx_cut", 300);
  InstallCut("fixture_soft", "gfx_most", LoadedSize("fixture_soft") - 1);
  Run list = Gfxprobe("--list");
  EXPECT_EQ(list.code, 0) << list.err;
  EXPECT_NE(list.out.find("3. gfx_soft"), std::string::npos) << list.out;
  for (const char* file : {"gfx_cut.so", "gfx_most.so"}) {
    const std::string all = list.out + list.err;
    const std::size_t at = all.find(file);
    ASSERT_NE(at, std::string::npos) << all;
    EXPECT_NE(all.find("is not a loadable module", at), std::string::npos) << all;
  }
}

TEST_F(GfxprobeTest, TheProgramRefusesWhatItCannotStore) {
  InstallThree(false);
  RegSetString("GfxDLL", "gfx_soft");
  struct Case {
    const char* args;
    int code;
    const char* says;
  };
  const Case cases[] = {
      {"--choose gfx_glide", 1, "ERROR: \"gfx_glide\" is not an available screen module"},
      {"--choose gfx_none", 1, "ERROR: \"gfx_none\" is not an available screen module"},
      {"--choose", 2, "ERROR: gfxprobe: unexpected argument \"--choose\""},
      {"--default --list", 2, "ERROR: gfxprobe: unexpected argument \"--list\""},
      {"--frobnicate", 2, "ERROR: gfxprobe: unexpected argument"},
  };
  for (const Case& c : cases) {
    Run run = Gfxprobe(c.args);
    EXPECT_EQ(run.code, c.code) << c.args;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << c.args << ": " << run.err;
    EXPECT_EQ(GfxDll(), "gfx_soft") << c.args;
  }
  // The unavailable module is named as such in the list.
  EXPECT_NE(Gfxprobe("--list").out.find("Not available on this machine: gfx_glide"), std::string::npos);

  // No module at all, and a registry that cannot be written.
  std::filesystem::remove_all(home_.path() / "Data" / "DLL");
  Run none = Gfxprobe("--default");
  EXPECT_EQ(none.code, 1);
  EXPECT_NE(none.err.find("ERROR: no available screen module"), std::string::npos) << none.err;
  std::filesystem::create_directories(home_.path() / "Data" / "DLL");
  InstallThree();
  BreakRegistry();
  Run broken = Gfxprobe("--default");
  EXPECT_EQ(broken.code, 1);
  EXPECT_NE(broken.err.find("ERROR: GfxDLL could not be stored"), std::string::npos) << broken.err;
}

}  // namespace
