/*
 * Checks the menu drawing layer by drawing into a 16-bit back buffer without a window and reading
 * pixels back. The display tests share one fixture, which makes a fresh display and picture folder
 * for a test and holds the clock fixed, so animation advances by the milliseconds a test sleeps.
 * Pictures come from the fixtures' writers, and their colours are chosen so that one pixel tells
 * which cell was drawn. Expected colours first pass through the surface's own pixel format,
 * because 16 bits cannot hold all 24-bit colours. The system cursor's display count outlives a
 * test, so tests that change it put it back.
 */
#include "game/frontend/menu/menu_display.h"

#include <gtest/gtest.h>

#include "common/bytes.h"
#include "game/frontend/menu/menu_cursor.h"
#include "game/frontend/menu/menu_screen.h"
#include "game/frontend/menu/sprite_animator.h"
#include "platform/system/clock.h"
#include "platform/display/cursor.h"
#include "platform/display/window.h"
#include "tests/frontend/menu_fixtures.h"
#include "tests/support/program/console_capture.h"

namespace {

using menutest::kCursor;
using menutest::kDark;
using menutest::kLit;

// The target rectangle has two roles: left and top are where the picture goes, right and bottom
// are the limits of the clip area. In the first case a picture at x -30 loses 30 source columns
// and moves to 0, and 480 - 470 leaves 10 rows.
TEST(ClipBlitRect, CutsTheSourceToTheClipArea) {
  struct Case {
    plat::SurfaceRect source, target;
    int answer;
    plat::SurfaceRect cutSource;
    int x, y;
  };
  const Case cases[] = {
      // Left of 0 and over the bottom: x 30..100 of the source, 10 rows, at 0, 470.
      {{0, 0, 100, 50}, {-30, 470, 640, 480}, 1, {30, 0, 100, 10}, 0, 470},
      // Wholly inside: untouched.
      {{5, 6, 25, 26}, {100, 100, 640, 480}, 1, {5, 6, 25, 26}, 100, 100},
      // Above 0 and over the right edge.
      {{0, 0, 16, 16}, {630, -4, 640, 480}, 1, {0, 4, 10, 16}, 630, 0},
      // Nothing on the clip area.
      {{0, 0, 16, 16}, {640, 10, 640, 480}, 0, {0, 0, 16, 16}, 640, 10},
      {{0, 0, 16, 16}, {10, 480, 640, 480}, 0, {0, 0, 16, 16}, 10, 480},
      {{0, 0, 16, 16}, {-16, 10, 640, 480}, 0, {0, 0, 16, 16}, -16, 10},
      {{0, 0, 16, 16}, {10, -16, 640, 480}, 0, {0, 0, 16, 16}, 10, -16},
  };
  for (const Case& c : cases) {
    // ClipBlitRect changes both rectangles in place, so it gets copies. With answer 0 the expected
    // values are the inputs, which means a rejected blit must leave both untouched.
    plat::SurfaceRect source = c.source, target = c.target;
    SCOPED_TRACE(testing::Message() << "at " << c.target.left << ", " << c.target.top);
    EXPECT_EQ(ClipBlitRect(source, target), c.answer);
    EXPECT_EQ(source.left, c.cutSource.left);
    EXPECT_EQ(source.top, c.cutSource.top);
    EXPECT_EQ(source.right, c.cutSource.right);
    EXPECT_EQ(source.bottom, c.cutSource.bottom);
    EXPECT_EQ(target.left, c.x);
    EXPECT_EQ(target.top, c.y);
  }
}

// A menu display without a window (frames go nowhere), on the fixed clock.
class MenuDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::SetFixedClock(1, 5000);
    display_ = MenuDisplayCreate(nullptr);
    ASSERT_EQ(MenuDisplaySetMode(display_.get(), 640, 480, 16), kResultOk);
    ASSERT_NE(display_->backBuffer, nullptr);
    testsupport::CaptureConsole();
  }
  // Runs before the members are destroyed, so the display is released while its object and the
  // picture folder still exist.
  void TearDown() override {
    testsupport::StopCapturingConsole();
    MenuDisplayRelease(display_.get());
    plat::SetFixedClock(0);
  }
  plat::Surface* back() { return display_->backBuffer; }
  std::uint32_t At(int x, int y) { return back()->GetPixelRgb(x, y); }
  // Gives the colour a 24-bit value turns into once stored in the back buffer. Compare At() with
  // this, not with the raw constant, unless the colour survives 16 bits unchanged, as black, white
  // and the pure primaries do.
  std::uint32_t Shown(std::uint32_t rgb) { return back()->RgbOf(back()->PixelValueOf(rgb)); }

  testsupport::TempFolder folder_;
  std::unique_ptr<MenuDisplay> display_;
};

TEST_F(MenuDisplayTest, SetsUpTheModeAndKeysPicturesOnCyan) {
  EXPECT_EQ(display_->width, 640);
  EXPECT_EQ(display_->height, 480);
  EXPECT_EQ(back()->bits(), 16);
  EXPECT_EQ(display_->primary->GetFlipStatus(), kResultOk);
  EXPECT_EQ(MenuShownWindow(), nullptr);  // no window: nothing shows the frames

  auto sprite = LoadUiBitmap(display_->directDraw.get(), menutest::Sprite(folder_).c_str(), 0, 0);
  ASSERT_TRUE(sprite);
  // In 5-6-5 format cyan is no red, all six green bits (0x07E0) and all five blue bits (0x001F),
  // together 0x07FF.
  EXPECT_EQ(SurfaceColorMatch(sprite.get(), kMenuKeyColor), 0x07FFu);
  ASSERT_EQ(SetColorKeyRGB(sprite.get(), kMenuKeyColor), kResultOk);
  EXPECT_EQ(sprite->colorKey()->low, 0x07FFu);
  ASSERT_EQ(SurfaceFill(back(), 0x00FF00, nullptr, 0), kResultOk);  // GDI green
  ASSERT_EQ(SurfaceBltFast(back(), 100, 100, sprite.get(), nullptr), kResultOk);
  EXPECT_EQ(At(100, 100), Shown(menutest::kSprite));
  // 120 - 100 is 20 in the sprite, inside its hole at 15..24.
  EXPECT_EQ(At(120, 120), 0x00FF00u);  // the keyed hole shows what was there

  plat::Bitmap bitmap;
  ASSERT_EQ(LoadUiBitmapFile(display_.get(), menutest::Sprite(folder_).c_str(), &bitmap), kResultOk);
  auto off = SurfaceCreateOffscreen(20, 20, display_.get());
  ASSERT_TRUE(off);
  // The bitmap's keyed middle (15..24) stretched onto the whole surface.
  ASSERT_EQ(BlitBitmap(off.get(), &bitmap, 15, 15, 10, 10, 0, 0, 20, 20), kResultOk);
  // The far corner shows cyan only if the 10 x 10 piece was stretched to 20 x 20. It also shows
  // that this blit copies the key colour instead of skipping it.
  EXPECT_EQ(off->GetPixelRgb(19, 19), Shown(menutest::kCyan));
  ASSERT_EQ(CopyBitmapToSurface(off.get(), &bitmap, 0, 0, 0, 0), kResultOk);
  // The previous blit left cyan here, so the sprite's colour proves that the copy replaced it.
  EXPECT_EQ(off->GetPixelRgb(0, 0), Shown(menutest::kSprite));
  EXPECT_EQ(BlitBitmap(nullptr, &bitmap, 0, 0, 0, 0, 0, 0, 1, 1), kResultFail);
}

// Damaged and missing pictures: a null surface and one "ERROR: " line naming the file.
TEST_F(MenuDisplayTest, BadPicturesGiveNoSurfaceAndOneErrorLine) {
  BmpPicture good;
  good.Resize(8, 8, 8);
  std::vector<std::uint8_t> truncated = EncodeBmp(good);
  // The header still promises 8 x 8 pixels of one byte, 64 in all, but the last 20 bytes are gone.
  truncated.resize(truncated.size() - 20);
  BmpPicture many = good;
  // An 8-bit picture can index 256 colours at most, so a table of 300 is invalid.
  many.colorsUsed = 300;
  std::vector<std::uint8_t> huge = EncodeBmp(good);
  // Offset 18 lies past the 14-byte file header and the info header's 4-byte size field.
  StoreU32(huge.data() + 18, 4000);  // width far beyond the pixels the file holds
  const std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files = {
      {"truncated.bmp", truncated}, {"colours.bmp", EncodeBmp(many)}, {"huge.bmp", huge}};
  for (const auto& [name, bytes] : files) {
    SCOPED_TRACE(name);
    const std::string path =
        folder_.Write(name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    // The counts below must cover this one load, not the lines of the file before it.
    testsupport::ClearConsoleLines();
    EXPECT_EQ(LoadUiBitmap(display_->directDraw.get(), path.c_str(), 0, 0), nullptr);
    EXPECT_EQ(testsupport::CountConsoleLines("ERROR: "), 1) << testsupport::ConsoleText();
    EXPECT_EQ(testsupport::CountConsoleLines(name), 1) << testsupport::ConsoleText();
  }
  testsupport::ClearConsoleLines();
  const std::string missing = folder_.str() + "/none.bmp";
  EXPECT_EQ(LoadUiBitmap(display_->directDraw.get(), missing.c_str(), 0, 0), nullptr);
  EXPECT_EQ(testsupport::CountConsoleLines("ERROR: "), 1) << testsupport::ConsoleText();
  EXPECT_EQ(testsupport::CountConsoleLines("none.bmp"), 1) << testsupport::ConsoleText();
  // A widget whose picture is missing draws nothing.
  SpriteAnimator nothing(display_.get(), missing.c_str(), 0, 0, IndicatorLight::kLitFrames, 8, 0, 0, 0, 80);
  EXPECT_FALSE(nothing.loaded());
  nothing.Draw();
}

TEST_F(MenuDisplayTest, PaletteIsTheColourCubeUnderTheFilesTable) {
  const plat::PaletteEntries cube = ColorCube332();
  // That the red level equals the index 182 is a coincidence of the rounding: 5 * 255 / 7 is 182.
  EXPECT_EQ(cube[182].red, 182);  // 0b101'101'10: 5 * 255 / 7, 5 * 255 / 7, 2 * 255 / 3
  EXPECT_EQ(cube[182].green, 182);
  EXPECT_EQ(cube[182].blue, 170);
  EXPECT_EQ(cube[255].blue, 255);

  // Unlike a bitmap, a palette does not need its file: without one the plain colour cube comes
  // back.
  auto missing = LoadUiPalette(display_->directDraw.get(), (folder_.str() + "/none.bmp").c_str());
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->entries()[182].red, 182);
  auto parts = LoadUiPalette(display_->directDraw.get(), menutest::Parts(folder_).c_str());
  ASSERT_TRUE(parts);
  EXPECT_EQ(parts->entries()[6].red, 0x08);  // the file's seven colours
  EXPECT_EQ(parts->entries()[6].blue, 0x18);
  // Index 7 is the first one past the file's table, so it would show an overwrite that runs one
  // entry too far.
  EXPECT_EQ(parts->entries()[7].green, cube[7].green);  // the cube beyond them
  EXPECT_EQ(parts->entries()[182].red, 182);
}

// Fills and fast blits wait while the surface is still drawing; a lost surface is
// restored and that call's drawing is not repeated.
TEST_F(MenuDisplayTest, FillsAndBlitsSurviveBusyAndLostSurfaces) {
  const plat::SurfaceRect rect{0, 0, 4, 4};
  // The first argument is how many times the surface reports busy, the second marks it lost, and
  // the optional third is the error its restore returns.
  back()->InjectFaults(3, false);
  EXPECT_EQ(SurfaceFill(back(), 0xFFFFFF, &rect, 0), kResultOk);
  EXPECT_EQ(At(1, 1), 0xFFFFFFu);

  back()->InjectFaults(0, true);
  EXPECT_EQ(SurfaceFill(back(), 0x0000FF, &rect, 0), kResultOk);  // restored,
  EXPECT_FALSE(back()->IsLost());
  EXPECT_EQ(At(1, 1), 0xFFFFFFu);  // not filled
  back()->InjectFaults(0, true, 0x887601C2);
  EXPECT_EQ(SurfaceFill(back(), 0x0000FF, &rect, 0), 0x887601C2u);  // a failed restore's error

  auto source = SurfaceCreateOffscreen(4, 4, display_.get());
  ASSERT_EQ(SurfaceFill(source.get(), 0x0000FF, nullptr, 0), kResultOk);
  // The failed restore above left the surface lost, so it is brought back before the next faults
  // are set.
  back()->Restore();
  back()->InjectFaults(2, true);
  EXPECT_EQ(SurfaceBltFast(back(), 0, 0, source.get(), nullptr), kResultOk);
  // Still the white of the first fill: the call restored the surface but did not copy.
  EXPECT_EQ(At(1, 1), 0xFFFFFFu);
  EXPECT_EQ(SurfaceBltFast(back(), 0, 0, source.get(), nullptr), kResultOk);
  EXPECT_EQ(At(1, 1), 0xFF0000u);  // GDI red, now copied
  source->InjectFaults(0, true, 0x88760091);
  EXPECT_EQ(SurfaceBltFast(back(), 0, 0, source.get(), nullptr), 0x88760091u);  // the source's restore failed
}

TEST_F(MenuDisplayTest, CursorCellIsClippedAtTheDisplaysCorner) {
  const int before = plat::CursorDisplayCount();
  auto cursor = MenuCursorCreate(display_.get(), menutest::Cursor(folder_).c_str(), {0, 0, 16, 16}, 2);
  ASSERT_TRUE(cursor->surface);
  EXPECT_EQ(plat::CursorDisplayCount(), before - 1);  // the system cursor is hidden
  EXPECT_EQ(cursor->ticker.frames.size(), 2u);
  EXPECT_EQ(cursor->ticker.frames[1].left, 16);

  // Draws the cursor on a cleared buffer and counts the pixels in its colour. Without the clear,
  // pixels of an earlier position would be counted too.
  auto drawnAt = [&](int x, int y) {
    SurfaceFill(back(), 0, nullptr, 0);
    plat::SetCursorPos(x, y);
    MenuCursorDraw(cursor.get());
    int n = 0;
    for (int py = 0; py < 480; ++py)
      for (int px = 0; px < 640; ++px) n += At(px, py) == Shown(kCursor);
    return n;
  };
  // 640 - 635 and 480 - 475 leave 5 x 5 pixels, and the keyed corner at columns 13..15 is among
  // those cut off.
  EXPECT_EQ(drawnAt(635, 475), 25);
  EXPECT_EQ(drawnAt(100, 100), 16 * 16 - 9);  // less the keyed corner
  // A cell 16 wide at x -20 ends at -4, left of the display.
  EXPECT_EQ(drawnAt(-20, 5), 0);
  cursor->visible = false;
  EXPECT_EQ(drawnAt(100, 100), 0);
  MenuCursorFree(std::move(cursor));
  EXPECT_EQ(plat::CursorDisplayCount(), before);
}

TEST(ShowCursorForce, BringsTheCountToShownOrHiddenInAtMost100FurtherCalls) {
  // Only one of the two loops runs, depending on which side of n the count starts.
  auto setCount = [](int n) {
    while (plat::CursorDisplayCount() < n) plat::ShowCursor(true);
    while (plat::CursorDisplayCount() > n) plat::ShowCursor(false);
  };
  const int start = plat::CursorDisplayCount();
  setCount(2);
  EXPECT_EQ(ShowCursorForce(false), -1);
  EXPECT_EQ(plat::CursorDisplayCount(), -1);
  EXPECT_EQ(ShowCursorForce(true), 0);
  setCount(-5);
  EXPECT_EQ(ShowCursorForce(true), 0);
  // A count already past the wanted side is brought back to it, not driven further.
  EXPECT_EQ(ShowCursorForce(false), -1);
  // Already hidden, but below -1: the count is raised to -1, so one later show call is enough to
  // bring the cursor back.
  setCount(-5);
  EXPECT_EQ(ShowCursorForce(false), -1);
  setCount(3);
  EXPECT_EQ(ShowCursorForce(true), 0);
  setCount(-300);
  // One first call and 100 further ones raise -300 to -199, where it gives up with the cursor
  // still hidden.
  EXPECT_EQ(ShowCursorForce(true), -300 + 1 + 100);
  setCount(start);
}

TEST(WaitCursor, ShowsTheHourglassOnceAndPutsTheCursorBack) {
  ASSERT_FALSE(WaitCursorShowing());
  WaitCursorBegin();
  WaitCursorBegin();  // already showing: the arrow stays the one to put back
  EXPECT_EQ(plat::CurrentCursorShape(), plat::CursorShape::kWait);
  // Begins are not counted: one end undoes both.
  WaitCursorEnd();
  EXPECT_EQ(plat::CurrentCursorShape(), plat::CursorShape::kArrow);
  EXPECT_FALSE(WaitCursorShowing());
}

// Which lit or dark cell of the parts picture shows at x, y: 0..4 lit, 5 dark, -1 none.
class IndicatorTest : public MenuDisplayTest {
 protected:
  // Works because the cell colours stay distinct after rounding to 16 bits. Black, as left by a
  // clear, matches none of them and gives -1.
  int CellAt(int x, int y) {
    for (int i = 0; i < 5; ++i)
      if (At(x, y) == Shown(kLit[i])) return i;
    return At(x, y) == Shown(kDark) ? 5 : -1;
  }
  // Clears first, so a light that draws nothing reads as -1 and not as its previous cell. The
  // offset of 7 is the middle of a 14 x 14 cell.
  int DrawAndSee(IndicatorLight& light) {
    SurfaceFill(back(), 0, nullptr, 0);
    light.Draw();
    return CellAt(light.animator().x() + 7, light.animator().y() + 7);
  }
};

TEST_F(IndicatorTest, CountdownOf30HoldsFrame0ThenPulsesAt80Ms) {
  IndicatorLight light(display_.get(), menutest::Parts(folder_).c_str(), 50, 60, 0, 30, 0);
  ASSERT_TRUE(light.animator().loaded());
  EXPECT_TRUE(light.IsLit());
  // The countdown falls by one per draw, and while it runs the 80 ms pauses do not advance the
  // frame.
  for (int i = 0; i < 30; ++i) {
    EXPECT_EQ(DrawAndSee(light), 0) << "draw " << i;
    plat::SleepMs(80);
  }
  EXPECT_EQ(light.animator().countdown(), 0);
  // The frames' left edges 280, 294, 308, 322, 336, 322, 308, 294: cells 0 1 2 3 4 3 2 1.
  const int pulse[] = {0, 1, 2, 3, 4, 3, 2, 1, 0, 1};
  EXPECT_EQ(DrawAndSee(light), 0);  // the first step notes the time
  // Ten steps go past the eight of a cycle, so the wrap back to cells 0 and 1 is covered.
  for (int i = 1; i < 10; ++i) {
    plat::SleepMs(80);
    EXPECT_EQ(DrawAndSee(light), pulse[i]) << "step " << i;
  }
}

TEST_F(IndicatorTest, ALongPauseSkipsTheMissedFrames) {
  IndicatorLight light(display_.get(), menutest::Parts(folder_).c_str(), 0, 0, 0, 0, 0);
  DrawAndSee(light);
  plat::SleepMs(80);
  // Time alone changes nothing; the frame moves on in Draw.
  EXPECT_EQ(light.animator().frame(), 0);
  DrawAndSee(light);
  EXPECT_EQ(light.animator().frame(), 1);
  // 290 ms is three periods of 80 with 50 over, so frame 1 becomes 4 and the 50 is kept.
  plat::SleepMs(3 * 80 + 50);  // three periods and a bit
  DrawAndSee(light);
  EXPECT_EQ(light.animator().frame(), 4);
  plat::SleepMs(30);  // with the 50 left over: one more period
  DrawAndSee(light);
  EXPECT_EQ(light.animator().frame(), 5);
  // 1000 periods are 125 whole cycles, so wrapping by remainder would land on 5 again. Frame 0
  // shows that the cycle restarts instead.
  plat::SleepMs(80 * 1000);  // far past the cycle: it starts over
  DrawAndSee(light);
  EXPECT_EQ(light.animator().frame(), 0);
  plat::SleepMs(80);
  DrawAndSee(light);
  EXPECT_EQ(light.animator().frame(), 1);
}

TEST_F(IndicatorTest, ADarkLightShowsOneCellWhateverTheStep) {
  IndicatorLight light(display_.get(), menutest::Parts(folder_).c_str(), 100, 100, 0, 0, 0);
  light.SetDark();
  EXPECT_FALSE(light.IsLit());
  // Twelve steps exceed the cycle of eight, so every step is tried in the dark.
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(DrawAndSee(light), 5) << "step " << i;
    plat::SleepMs(80);
  }
  light.SetLit();
  EXPECT_TRUE(light.IsLit());
  EXPECT_NE(DrawAndSee(light), 5);
}

// The step counter runs 0..7 whatever the table holds; a step without a cell draws
// nothing. A paused animator keeps its frame.
TEST_F(IndicatorTest, TheCycleIsEightStepsWhateverTheTable) {
  const plat::SurfaceRect three[3] = {{280, 1, 294, 15}, {294, 1, 308, 15}, {308, 1, 322, 15}};
  SpriteAnimator sprite(display_.get(), menutest::Parts(folder_).c_str(), 10, 10, three, 3, 7, 0, 9, 80);
  EXPECT_EQ(sprite.callerValue1(), 7);
  EXPECT_EQ(sprite.callerValue2(), 9);
  int seen[8];
  for (int i = 0; i < 8; ++i) {
    SurfaceFill(back(), 0, nullptr, 0);
    sprite.Draw();
    seen[i] = CellAt(17, 17);
    EXPECT_EQ(sprite.frame(), i);
    plat::SleepMs(80);
  }
  EXPECT_EQ(seen[2], 2);
  // Step 5 has no entry in the table of three, so the cleared background shows.
  EXPECT_EQ(seen[5], -1);
  sprite.Draw();
  EXPECT_EQ(sprite.frame(), 0);
  sprite.SetPaused(true);
  // Ten periods pass, which would have moved a running animator off frame 0.
  plat::SleepMs(800);
  sprite.Draw();
  EXPECT_EQ(sprite.frame(), 0);

  CaretSprite caret(display_.get(), menutest::Parts(folder_).c_str(), 40, 50);
  caret.MoveRight();
  caret.MoveRight();
  caret.MoveLeft();
  // Two steps right and one left from 40 end at 49: a caret step is 9 pixels.
  EXPECT_EQ(caret.animator().x(), 49);
  caret.MoveTo(3, 4);
  EXPECT_EQ(caret.animator().y(), 4);
}

// The base of the screens answers 0 to everything and is not ready until built.
TEST(MenuScreen, TheBaseAnswersZeroAndStartsNotReady) {
  struct Plain : MenuScreen {};
  Plain plain;
  EXPECT_EQ(plain.ready, 0u);
  // The calls go through the base type, so they reach the handlers by virtual dispatch.
  MenuScreen& s = plain;
  const std::uint32_t answers[] = {
      s.OnLButtonDown(1, 2), s.OnLButtonUp(1, 2), s.OnKeyDown(1, 2),     s.OnChar(1, 2),
      s.OnActivateApp(1, 2), s.OnMouseMove(1, 2), s.Draw(1, 2),          s.OnTimer(0, 0),
      s.PaletteRestore(1, 2), s.ReservedA(1, 2),  s.OnEraseBackground(1, 2), s.ReservedB(1, 2),
      s.Start("a", 1, 2, 3), s.OnSetCursor(1, 2), s.OnKeyUp(1, 2),       s.OnModalResult1(1, 2),
      s.OnModalResult2(1, 2), s.OnModalResult3(1, 2), s.OnSysKeyUp(1, 2), s.OnSysKeyDown(115, 0)};
  for (std::uint32_t a : answers) EXPECT_EQ(a, 0u);
}

}  // namespace
