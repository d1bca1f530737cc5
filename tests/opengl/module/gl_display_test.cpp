// The OpenGL display: opening the screen on a headless context, the refusal of an
// unaccelerated renderer, the per-view scissor, screenshots, switching the screen off
// and on.
#include <GL/gl.h>

#include "common/bytes.h"
#include "tests/opengl/gl_test_support.h"
#include "platform/system/files.h"

namespace gltest {
namespace {

// The fixture has already opened the screen when the body runs, so the first checks read what that
// opening left in the log, the host and g_gl. The clear and read-back at the end show that the
// context really draws.
TEST_F(GlScreenTest, OpeningPrintsTheScreenAndDrawsRealPixels) {
  EXPECT_TRUE(Printed("Screen size set to 640*480"));
  for (const char* line : {"GL Renderer:", "GL Vendor:", "GL Version:", "GL Extensions:"}) EXPECT_TRUE(Printed(line));
  EXPECT_EQ(host_.screenWidth, 640);
  EXPECT_EQ(host_.screenHeight, 480);
  EXPECT_EQ(host_.displayMode, 0);
  EXPECT_EQ(host_.redrawRequested, 1);
  EXPECT_EQ(g_gl.screenOpen, 1);
  EXPECT_GE(g_gl.depthBits, 24);
  GLint depth = 0;
  glGetIntegerv(GL_DEPTH_BITS, &depth);
  EXPECT_GE(depth, 24);
  ClearTo(1.0f, 0.0f, 0.0f);
  EXPECT_EQ(PixelAt(10, 10), 0xFF0000u);
  EXPECT_FALSE(Printed("ERROR: GL!"));
}

TEST_F(GlScreenTest, GlErrorsArePrintedAndNothingStops) {
  // GL_TEXTURE_ENV is a glTexEnv target, so glEnable raises GL_INVALID_ENUM. GL holds the error
  // until it is fetched, which is why CheckGlError can report it afterwards.
  glEnable(GL_TEXTURE_ENV);  // not a capability
  CheckGlError();
  EXPECT_TRUE(Printed("ERROR: GL!"));
  EXPECT_TRUE(Printed("invalid enumerant"));
}

// The host's displayMode is only a request: after an update the screen still has its size, and
// openedMode still holds the mode it was opened with.
TEST_F(GlScreenTest, ChangingTheDisplayModeWhileOpenKeepsTheSize) {
  host_.displayMode = 2;
  EXPECT_EQ(GlScreenUpdate(), kResultOk);
  EXPECT_EQ(host_.screenWidth, 640);
  EXPECT_EQ(g_gl.openedMode, 0);
}

class GlClosedScreenTest : public GlScreenTest {
 protected:
  // Set in the constructor because googletest runs it before SetUp.
  GlClosedScreenTest() { openScreen_ = false; }
};

TEST_F(GlClosedScreenTest, UnacceleratedRendererRefusedWhenThePlayerSaysNo) {
  g_gl.rendererOverride = "gdi generic";
  BoxAnswer() = 7;  // No
  ASSERT_EQ(CreateGlMainWindow(1), kResultOk);
  EXPECT_EQ(OpenGlScreen(), kResultScreenOpenFailed);
  // The first box is the warning that was answered No, the second the failure that follows from
  // it.
  ASSERT_EQ(Boxes().size(), 2u);
  EXPECT_EQ(Boxes()[0].title, "OpenGL Warning!");
  EXPECT_EQ(Boxes()[1].title, "FATAL ERROR");
  EXPECT_EQ(Boxes()[1].text, "Unable to create main window.\nProgram will now end.");
  EXPECT_EQ(g_gl.screenOpen, 0);
  EXPECT_EQ(g_gl.drawWindow, nullptr);
  EXPECT_EQ(quit_, 0);  // taking the drawing window away does not end the program

  // The override still stands and the main window is not created again, so a refusal leaves enough
  // in place for another try.
  BoxAnswer() = 6;  // Yes: the screen opens on the same renderer
  EXPECT_EQ(OpenGlScreen(), kResultOk);
}

TEST_F(GlClosedScreenTest, OpeningWithoutAGameWindowFails) {
  EXPECT_EQ(OpenGlScreen(), kResultScreenOpenFailed);
  ASSERT_FALSE(Boxes().empty());
  EXPECT_EQ(Boxes().front().text, "GetDC on main window failed");
  ASSERT_FALSE(Boxes().empty());
  EXPECT_EQ(Boxes().back().text, "Unable to create main window.\nProgram will now end.");
}

TEST_F(GlScreenTest, ScissorFollowsTheViewRectangleFromTheTop) {
  ClearTo(0, 0, 0);
  // The arguments are edges, not a size, with right and bottom exclusive: pixel (199, 149) is
  // inside and row 150 is outside. GL counts scissor rows from the bottom, so in 480 rows this box
  // starts at 480 - 150 = 330 and is 100 high.
  SetViewScissor(100, 50, 200, 150);
  glClearColor(0, 1, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
  EXPECT_EQ(PixelAt(100, 50), 0x00FF00u);
  EXPECT_EQ(PixelAt(199, 149), 0x00FF00u);
  EXPECT_EQ(PixelAt(99, 100), 0u);
  EXPECT_EQ(PixelAt(150, 49), 0u);
  EXPECT_EQ(PixelAt(150, 150), 0u);
}

TEST_F(GlScreenTest, ScreenshotIsABottomUpBmp) {
  ClearTo(0, 0, 1);
  // glClear obeys the scissor, so only the upper 240 rows turn red and the lower half stays blue.
  SetViewScissor(0, 0, 640, 240);
  glClearColor(1, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
  const std::string path = root_.str() + "/shot.bmp";
  ASSERT_EQ(GlScreenShot(path.c_str()), kResultOk);
  std::vector<std::uint8_t> bmp;
  ASSERT_TRUE(plat::ReadWholeFile(path, bmp));
  // A 54-byte header, then 480 rows of 640 * 3 = 1920 bytes, already a multiple of four and so
  // without padding.
  ASSERT_EQ(bmp.size(), 54u + 480u * 1920u);
  EXPECT_EQ(bmp[0], 'B');
  EXPECT_EQ(bmp[1], 'M');
  EXPECT_EQ(LoadU32(&bmp[2]), bmp.size());
  EXPECT_EQ(LoadU32(&bmp[10]), 54u);
  EXPECT_EQ(LoadU32(&bmp[14]), 40u);
  // A positive height in a BMP header means that the rows are stored bottom up.
  EXPECT_EQ(LoadU32(&bmp[18]), 640u);
  EXPECT_EQ(LoadU32(&bmp[22]), 480u);
  EXPECT_EQ(LoadU16(&bmp[26]), 1u);
  EXPECT_EQ(LoadU16(&bmp[28]), 24u);
  EXPECT_EQ(LoadU32(&bmp[38]), 2834u);
  // The first stored row is the bottom one (blue); the last the top one (red).
  EXPECT_EQ(bmp[54], 255);
  // BMP pixels are stored blue, green, red, so 255, 0, 0 is pure blue.
  EXPECT_EQ(bmp[55], 0);
  EXPECT_EQ(bmp[56], 0);
  const std::size_t top = 54 + 479u * 1920u;
  EXPECT_EQ(bmp[top], 0);
  EXPECT_EQ(bmp[top + 2], 255);

  EXPECT_EQ(GlScreenShot((root_.str() + "/no/such/folder/shot.bmp").c_str()), kResultBadArgument);
}

TEST(GlScreenshotHeader, OddWidthsPadTheirRows) {
  // A row of 641 * 3 = 1923 bytes is padded to 1924, as BMP rows end on a four-byte boundary.
  const std::vector<std::uint8_t> h = BuildScreenshotHeader(641, 2);
  ASSERT_EQ(h.size(), 54u);
  EXPECT_EQ(LoadU32(&h[2]), 54u + 2u * 1924u);
  const std::vector<std::uint8_t> table = BuildScreenshotHeader(800, 600);
  // 800 * 3 = 2400 needs no padding, and 18 * 3 is the 54-byte header, so the sum is the whole
  // file size.
  EXPECT_EQ(LoadU32(&table[2]), (800u * 600u + 18u) * 3u);
}

TEST_F(GlScreenTest, ScreenOffAndOnMakesTheContextAgain) {
  host_.redrawRequested = 0;
  quit_ = 0;
  ASSERT_EQ(GlScreenOnOff(0), kResultOk);
  EXPECT_EQ(g_gl.screenOpen, 0);
  EXPECT_EQ(g_gl.drawWindow, nullptr);
  EXPECT_EQ(g_gl.texturesLost, 1);
  EXPECT_EQ(quit_, 0);
  EXPECT_NE(host_.window, nullptr);  // the game window stays
  EXPECT_EQ(GlScreenUpdate(), kResultOk);  // off: nothing happens
  EXPECT_EQ(g_gl.drawWindow, nullptr);

  // Emptied so that the size line expected below has to come from the reopening, not from the
  // fixture's first opening.
  Lines().clear();
  ASSERT_EQ(GlScreenOnOff(1), kResultOk);
  EXPECT_EQ(g_gl.screenOpen, 1);
  EXPECT_NE(g_gl.drawWindow, nullptr);
  EXPECT_EQ(g_gl.texturesLost, 0);
  EXPECT_TRUE(Printed("Screen size set to 640*480"));
  EXPECT_EQ(g_gl.redrawCounter, 2);  // set to the clear count by the reopening, one frame run
  ClearTo(0, 1, 0);
  EXPECT_EQ(PixelAt(5, 5), 0x00FF00u);
}

TEST_F(GlScreenTest, WindowMessagesGoToTheGameHook) {
  // Static so that the hook, a lambda without captures, can reach it; set to zero on its own line
  // because a static keeps its value if the test is repeated in one process.
  static int hooked = 0;
  hooked = 0;
  host_.windowHook = [](plat::Window*, std::uint32_t message, std::uintptr_t, std::intptr_t) -> std::intptr_t {
    if (message == plat::kMsgKeyDown) ++hooked;
    return 0;
  };
  EXPECT_EQ(GlScreenWindowProc(g_gl.drawWindow, plat::kMsgKeyDown, 'A', 0), 0);
  EXPECT_EQ(hooked, 1);
  quit_ = 0;
  // Closing only asks the program to quit: the message is answered with 0 and the drawing window
  // still exists afterwards.
  EXPECT_EQ(GlScreenWindowProc(g_gl.drawWindow, plat::kMsgClose, 0, 0), 0);
  EXPECT_EQ(quit_, 1);
  EXPECT_TRUE(plat::WindowExists(g_gl.drawWindow));
}

}  // namespace
}  // namespace gltest
