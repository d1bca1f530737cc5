// The program under a real X server (Xvfb), as a player on a Linux desktop meets it,
// with each screen module: one window, opened as a window at a whole multiple of the
// game's size; the console after Tab and the quit prompt after ESC in its screenshots;
// and a prompt exit when the desktop asks it to stop (SIGTERM).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/program/run_program.h"
#include "tests/support/program/scripted_program.h"
#include "tests/support/program/screenshot_pixels.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;
using testsupport::ScriptedProgram;

namespace {

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string Shell(const std::string& command) {
  testsupport::TempFolder capture;
  const fs::path out = capture.path() / "out.txt";
  if (std::system((command + " >'" + out.string() + "' 2>/dev/null").c_str()) != 0) return {};
  return ReadAll(out);
}

bool WaitFor(const std::function<bool()>& done, int seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return done();
}

bool Running(const std::string& pid) { return std::system(("kill -0 " + pid + " 2>/dev/null").c_str()) == 0; }

// An X server of its own for the test program, on the first free display.
class XServer {
 public:
  XServer() {
    if (std::system("command -v Xvfb >/dev/null 2>&1") != 0) return;
    const fs::path displayFile = folder_.path() / "display", pidFile = folder_.path() / "pid";
    const std::string start = "Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>'" + displayFile.string() +
                              "' >/dev/null 2>&1 & echo $! >'" + pidFile.string() + "'";
    if (std::system(start.c_str()) != 0) return;
    std::ifstream(pidFile) >> pid_;
    WaitFor([&] { return ReadAll(displayFile).find('\n') != std::string::npos; }, 20);
    std::istringstream(ReadAll(displayFile)) >> number_;
  }
  ~XServer() {
    if (!pid_.empty()) std::system(("kill " + pid_ + " 2>/dev/null").c_str());
  }
  bool ok() const { return !number_.empty(); }
  std::string display() const { return ":" + number_; }

 private:
  testsupport::TempFolder folder_;
  std::string pid_, number_;
};

// The program's top-level windows ("Tarvex II") with their sizes, as the X server
// lists them.
std::vector<std::string> GameWindowSizes(const std::string& display) {
  std::vector<std::string> sizes;
  std::istringstream lines(Shell("xwininfo -display " + display + " -root -children"));
  for (std::string line; std::getline(lines, line);) {
    if (line.find("\"Tarvex II\"") == std::string::npos) continue;
    const std::size_t close = line.rfind(')');
    std::istringstream rest(line.substr(close == std::string::npos ? 0 : close + 1));
    std::string geometry;
    rest >> geometry;
    sizes.push_back(geometry.substr(0, geometry.find('+')));
  }
  return sizes;
}

// Pixels of the quit panel's yellow frame (the quit picture sits at 192,112, 256 x 256).
int FramePixels(const std::vector<std::uint32_t>& px) {
  int n = 0;
  for (int y = 112; y < 368; ++y)
    for (int x = 192; x < 448; ++x) {
      const std::uint32_t p = px[std::size_t(y) * 640 + std::size_t(x)];
      if (int(p >> 16) > 150 && int((p >> 8) & 0xFF) > 120 && int(p & 0xFF) < 100) ++n;
    }
  return n;
}

// Bright pixels in the console's top left corner (its text), above the quit panel.
int ConsoleTextPixels(const std::vector<std::uint32_t>& px) {
  int n = 0;
  for (int y = 0; y < 110; ++y)
    for (int x = 0; x < 320; ++x) {
      const std::uint32_t p = px[std::size_t(y) * 640 + std::size_t(x)];
      if (int(p >> 16) > 150 && int((p >> 8) & 0xFF) > 150) ++n;
    }
  return n;
}

// The program started on the X server in the background, with more environment.
struct XRun {
  std::string pid;
  fs::path log;
  fs::path status;  // the exit status, once it has ended
};

XRun StartOnX(const ScriptedProgram& program, const XServer& x, const std::string& env) {
  XRun run;
  run.log = program.work() / "log.txt";
  run.status = program.work() / "status.txt";
  const fs::path pidFile = program.work() / "pid";
  fs::remove(run.status);
  fs::remove(pidFile);
  const std::string start = "cd '" + program.program().string() + "' && ( env " + env + " TARVEX_HOME='" +
                            program.home().string() + "' SDL_VIDEODRIVER=x11 DISPLAY=" + x.display() +
                            " SDL_AUDIODRIVER=dummy ./TarvexII </dev/null >'" + run.log.string() +
                            "' 2>&1 & echo $! >'" + pidFile.string() + "'; wait $!; echo $? >'" +
                            run.status.string() + "' ) >/dev/null 2>&1 &";
  if (std::system(start.c_str()) != 0) return run;
  WaitFor([&] { return ReadAll(pidFile).find('\n') != std::string::npos; }, 20);
  std::ifstream(pidFile) >> run.pid;
  return run;
}

class XDisplayTest : public ::testing::TestWithParam<const char*> {};

TEST_P(XDisplayTest, OneWindowConsoleQuitPromptAndPromptExitOnSigterm) {
  XServer x;
  if (!x.ok()) GTEST_SKIP() << "no Xvfb to run an X server";
  if (std::system("command -v xwininfo >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xwininfo";
  ScriptedProgram program(GetParam());
  // Program time in steps of 100 ms (the sanitized build is slow), on a real display.
  std::ofstream(program.work() / "run.txt") << "t1000 key ESC tap\n"
                                               "t2400 shot quit.bmp\n"
                                               "t2500 key N tap\n"
                                               "t2800 key TAB tap\n"
                                               "t3600 shot console.bmp\n";
  const XRun run = StartOnX(program, x, "TARVEX_FRAME_MS=100 TARVEX_RUN_SCRIPT='" +
                                           (program.work() / "run.txt").string() + "'");
  const std::string& pid = run.pid;
  const fs::path& log = run.log;
  ASSERT_FALSE(pid.empty());
  const bool shot = WaitFor([&] { return fs::exists(program.work() / "console.bmp") || !Running(pid); }, 200);

  // One window, a whole multiple of 640 x 480 that fits the 1600 x 1200 desktop.
  const std::vector<std::string> windows = GameWindowSizes(x.display());
  EXPECT_EQ(windows.size(), 1u) << "windows: " << ::testing::PrintToString(windows);
  if (!windows.empty()) EXPECT_EQ(windows.front(), "1280x960");

  // Asked to stop, the program ends at once.
  const auto asked = std::chrono::steady_clock::now();
  std::system(("kill -TERM " + pid + " 2>/dev/null").c_str());
  const bool ended = WaitFor([&] { return !Running(pid); }, 90);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
  if (!ended) std::system(("kill -KILL " + pid + " 2>/dev/null").c_str());
  const std::string out = ReadAll(log);
  ASSERT_TRUE(shot) << out;
  EXPECT_TRUE(ended) << out;
  // The program acts on the signal (it used to go on for good); how soon it is gone is
  // a matter of the sanitized build's shut-down and leak check on a loaded machine,
  // which take from a few seconds to tens of seconds here.
  EXPECT_LT(seconds, 60.0) << out;

  const auto console =
      testsupport::ReadScreenshot(program.work() / "console.bmp", std::string("x_console_") + GetParam());
  const auto quit = testsupport::ReadScreenshot(program.work() / "quit.bmp", std::string("x_quit_") + GetParam());
  ASSERT_EQ(console.size(), 640u * 480u) << out;
  ASSERT_EQ(quit.size(), 640u * 480u) << out;
  EXPECT_GT(ConsoleTextPixels(console), ConsoleTextPixels(quit) + 100) << "no console text in the screenshot";
  EXPECT_GT(FramePixels(quit), 1500) << "no quit picture in the screenshot";
}


// The window's close button (the window manager's close request), an interrupt from
// the terminal (Ctrl+C) and the desktop's request to stop (SIGTERM) end the program
// at once and cleanly (status 0, not killed by the signal), as soon as it is up: the
// close used to take the window away while the program ran on without one, and a
// signal during the start was ignored or killed it.
TEST_P(XDisplayTest, TheCloseButtonAnInterruptAndATerminateEndTheProgramAtOnce) {
#ifndef TARVEX_X_CLOSE_WINDOW
  GTEST_SKIP() << "no X client library to close the window with";
#else
  XServer x;
  if (!x.ok()) GTEST_SKIP() << "no Xvfb to run an X server";
  if (std::system("command -v xwininfo >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xwininfo";
  ScriptedProgram program(GetParam());
  for (const std::string way : {"close", "interrupt", "terminate"}) {
    SCOPED_TRACE(way);
    // The sanitizer's leak check at exit is left out: it alone takes tens of seconds
    // on a loaded machine and is not what is measured here.
    const XRun run = StartOnX(program, x, "ASAN_OPTIONS=detect_leaks=0:intercept_tls_get_addr=0");
    ASSERT_FALSE(run.pid.empty());
    // Up: the start-up scripts have run, the screen is on again after the menus (its
    // size is set once more) and the window is shown.
    auto atConsole = [&] {
      const std::string out = ReadAll(run.log);
      const std::size_t scripts = out.find("Local.cfg done");
      return scripts != std::string::npos && out.find("Screen size set", scripts) != std::string::npos &&
             !GameWindowSizes(x.display()).empty();
    };
    const bool up = WaitFor([&] { return atConsole() || !Running(run.pid); }, 120);
    ASSERT_TRUE(up && Running(run.pid)) << ReadAll(run.log);
    const auto asked = std::chrono::steady_clock::now();
    if (way == "close") {
      EXPECT_EQ(std::system(("'" + std::string(TARVEX_X_CLOSE_WINDOW) + "' " + x.display() + " 'Tarvex II'").c_str()),
                0);
    } else {
      std::system(("kill -" + std::string(way == "interrupt" ? "INT " : "TERM ") + run.pid + " 2>/dev/null").c_str());
    }
    const bool ended = WaitFor([&] { return !ReadAll(run.status).empty(); }, 60);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
    if (!ended) {
      std::system(("kill -KILL " + run.pid + " 2>/dev/null").c_str());
      WaitFor([&] { return !ReadAll(run.status).empty(); }, 20);
    }
    const std::string out = ReadAll(run.log);
    EXPECT_TRUE(ended) << out;
    // The shut-down of the sanitized build, modules, window and sound device
    // included, takes a second or two; the OpenGL module used to stall for 12 to 19 s.
    EXPECT_LT(seconds, 10.0) << out;
    std::printf("%s %s: ended %.1f s after the request\n", GetParam(), way.c_str(), seconds);
    EXPECT_EQ(ReadAll(run.status), "0\n") << out;
  }
#endif
}

#ifdef TARVEX_X_WINDOW_TOOL
// The test's X client (x_window_tool.cpp) on the game's window.
std::string WindowTool(const XServer& x, const std::string& args) {
  return Shell("'" + std::string(TARVEX_X_WINDOW_TOOL) + "' " + x.display() + " 'Tarvex II' " + args);
}

std::string WindowSize(const XServer& x) {
  std::string size = WindowTool(x, "size");
  while (!size.empty() && (size.back() == '\n' || size.back() == '\r')) size.pop_back();
  return size;
}

// What a window of the X server shows, read back by the test's X client (a binary PPM
// picture), as 0xRRGGBB.
struct WindowPicture {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;
};

WindowPicture GrabWindow(const XServer& x, const fs::path& file) {
  WindowPicture picture;
  fs::remove(file);
  WindowTool(x, "grab '" + file.string() + "'");
  std::ifstream in(file, std::ios::binary);
  std::string magic;
  int maxValue = 0;
  in >> magic >> picture.width >> picture.height >> maxValue;
  in.get();
  if (magic != "P6" || maxValue != 255 || picture.width <= 0 || picture.height <= 0) return {};
  picture.pixels.resize(std::size_t(picture.width) * std::size_t(picture.height));
  for (std::uint32_t& p : picture.pixels) {
    unsigned char rgb[3] = {};
    in.read(reinterpret_cast<char*>(rgb), 3);
    p = std::uint32_t(rgb[0]) << 16 | std::uint32_t(rgb[1]) << 8 | rgb[2];
  }
  return in ? picture : WindowPicture{};
}

// How the window shows the game's 640 x 480 picture: the share of lit pixels outside
// the picture fitted to the window with its aspect kept (the bars, which must be black),
// and the mean difference per channel between the game's picture and the window's, in
// blocks of 16 x 16 game pixels (a stretched, shifted or lost picture differs widely).
struct ShownFit {
  double litBars = 1.0;
  double meanBlockDifference = 255.0;
};

ShownFit CompareShown(const std::vector<std::uint32_t>& game, const WindowPicture& window) {
  ShownFit fit;
  if (game.size() != 640u * 480u || window.pixels.empty()) return fit;
  const double scale = std::min(window.width / 640.0, window.height / 480.0);
  const double x0 = (window.width - 640 * scale) / 2.0, y0 = (window.height - 480 * scale) / 2.0;
  auto channel = [](std::uint32_t p, int c) { return int((p >> (16 - 8 * c)) & 0xFF); };
  long barPixels = 0, litBars = 0;
  for (int y = 0; y < window.height; ++y)
    for (int x = 0; x < window.width; ++x) {
      const bool inside = x >= x0 - 2 && x < x0 + 640 * scale + 2 && y >= y0 - 2 && y < y0 + 480 * scale + 2;
      if (inside) continue;
      ++barPixels;
      if (window.pixels[std::size_t(y) * std::size_t(window.width) + std::size_t(x)] != 0) ++litBars;
    }
  fit.litBars = barPixels ? double(litBars) / double(barPixels) : 0.0;
  double total = 0.0;
  int blocks = 0;
  for (int by = 0; by < 480; by += 16)
    for (int bx = 0; bx < 640; bx += 16) {
      double sumGame[3] = {}, sumWindow[3] = {};
      int nGame = 0, nWindow = 0;
      for (int y = by; y < by + 16; ++y)
        for (int x = bx; x < bx + 16; ++x, ++nGame)
          for (int c = 0; c < 3; ++c) sumGame[c] += channel(game[std::size_t(y) * 640 + std::size_t(x)], c);
      const int wx0 = int(x0 + bx * scale + 1), wx1 = int(x0 + (bx + 16) * scale - 1);
      const int wy0 = int(y0 + by * scale + 1), wy1 = int(y0 + (by + 16) * scale - 1);
      for (int y = wy0; y < wy1 && y < window.height; ++y)
        for (int x = wx0; x < wx1 && x < window.width; ++x, ++nWindow)
          for (int c = 0; c < 3; ++c)
            sumWindow[c] += channel(window.pixels[std::size_t(y) * std::size_t(window.width) + std::size_t(x)], c);
      if (!nWindow) continue;
      for (int c = 0; c < 3; ++c) total += std::abs(sumGame[c] / nGame - sumWindow[c] / nWindow);
      blocks += 3;
    }
  fit.meanBlockDifference = blocks ? total / blocks : 255.0;
  return fit;
}

// The player drags the window to another shape and switches to full screen and back
// with Alt+Enter, under a window manager (the test client's least one): each time the
// window shows the game's whole picture, scaled with its aspect kept and black bars
// beside it, and the full-screen window covers the desktop.
TEST_P(XDisplayTest, AResizedWindowAndFullScreenShowTheWholePictureScaled) {
  XServer x;
  if (!x.ok()) GTEST_SKIP() << "no Xvfb to run an X server";
  ScriptedProgram program(GetParam());
  // A window manager for the test's length (it ends by itself).
  std::system(("'" + std::string(TARVEX_X_WINDOW_TOOL) + "' " + x.display() + " - wm 280 >/dev/null 2>&1 &").c_str());
  // Real time (no fixed frame time), so the picture stands still at the console.
  std::ofstream(program.work() / "run.txt") << "t2000 key TAB tap\n"
                                               "t10000 shot before.bmp\n";
  const XRun run = StartOnX(program, x,
                            "ASAN_OPTIONS=detect_leaks=0:intercept_tls_get_addr=0 TARVEX_RUN_SCRIPT='" +
                                (program.work() / "run.txt").string() + "'");
  ASSERT_FALSE(run.pid.empty());
  const bool shot = WaitFor([&] { return fs::exists(program.work() / "before.bmp") || !Running(run.pid); }, 200);
  std::this_thread::sleep_for(std::chrono::seconds(1));
  ASSERT_TRUE(shot && Running(run.pid)) << ReadAll(run.log);
  const auto before =
      testsupport::ReadScreenshot(program.work() / "before.bmp", std::string("x_before_resize_") + GetParam());
  ASSERT_EQ(before.size(), 640u * 480u);
  // The program's own picture of the console (an all-black one was seen once with the
  // OpenGL module on a loaded machine, while its window showed the console: the log
  // tells what the program did).
  EXPECT_GT(std::count_if(before.begin(), before.end(), [](std::uint32_t p) { return p != 0; }), 1000)
      << ReadAll(run.log);

  struct Step {
    const char* what;
    std::string action;  // the window tool's arguments
    std::function<bool(const std::string&)> sizeReached;
  };
  const std::vector<Step> steps = {
      {"resized to a wide window", "resize 1000 500", [](const std::string& s) { return s == "1000x500"; }},
      {"full screen", "alt-enter", [](const std::string& s) { return s == "1600x1200"; }},
      {"windowed again", "alt-enter", [](const std::string& s) { return !s.empty() && s != "1600x1200"; }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    WindowTool(x, step.action);
    const bool reached = WaitFor([&] { return step.sizeReached(WindowSize(x)); }, 30);
    EXPECT_TRUE(reached) << "window size " << WindowSize(x);
    // A few frames at the new size; on a loaded machine the first frames drawn at it
    // can come late, so the window is looked at again for a while before it counts.
    WindowPicture shown;
    ShownFit fit;
    for (int look = 0; look < 10; ++look) {
      std::this_thread::sleep_for(std::chrono::seconds(2));
      shown = GrabWindow(x, program.work() / "window.ppm");
      ASSERT_FALSE(shown.pixels.empty());
      fit = CompareShown(before, shown);
      if (fit.litBars < 0.001 && fit.meanBlockDifference < 8.0) break;
    }
    EXPECT_LT(fit.litBars, 0.001) << shown.width << "x" << shown.height;
    EXPECT_LT(fit.meanBlockDifference, 8.0) << shown.width << "x" << shown.height;
    std::printf("%s %s: %dx%d, bars lit %.4f, mean block difference %.2f\n", GetParam(), step.what, shown.width,
                shown.height, fit.litBars, fit.meanBlockDifference);
  }
  std::system(("kill -TERM " + run.pid + " 2>/dev/null").c_str());
  if (!WaitFor([&] { return !ReadAll(run.status).empty(); }, 60))
    std::system(("kill -KILL " + run.pid + " 2>/dev/null").c_str());
}
#endif

INSTANTIATE_TEST_SUITE_P(Modules, XDisplayTest, ::testing::Values("gfx_glide", "gfx_opengl", "gfx_soft"));

}  // namespace
