#include <gtest/gtest.h>

#include "screen/soft/message_picture.h"
#include "tests/screen/soft/soft_module_support.h"

namespace {

using softtest::kBlack;
using softtest::kBlue;
using softtest::kGreen;
using softtest::kRed;
using softtest::kWhite;
using softtest::Picture8;
using softtest::SoftModuleTest;

class SoftOverlayTest : public SoftModuleTest {
 protected:
  void SetUp() override {
    SoftModuleTest::SetUp();
    // A 32 x 16 picture: red left half, green right half, one cyan (transparent) column.
    WritePicture("panel", Picture8(32, 16, [](int x, int) { return x == 3 ? 35 : x < 16 ? kRed : kGreen; }));
    OpenDisplay(64, 48);
    ClearDrawing(kBlack);
  }
  std::string Path(const char* name) { return SoftPicturePath(name); }
};

TEST_F(SoftOverlayTest, LayersDrawTenFirstAndZeroOnTop) {
  OverlayBatch batch;
  ASSERT_TRUE(batch.LoadPicture(Path("panel")));
  batch.SetPosition(0, 0);
  batch.SetSource(16, 0, 8, 8);  // green, queued first on top
  batch.Submit(0, 0);
  batch.SetPosition(4, 4);
  batch.SetSource(0, 0, 8, 8);  // red below it
  batch.Submit(10, 0);
  batch.SetPosition(20, 20);
  batch.SetFill(kBlue, 3, 2);
  batch.Submit(5, 1);
  PresentFrame();
  EXPECT_EQ(Shown(5, 5), kGreen);
  EXPECT_EQ(Shown(9, 9), kRed);
  EXPECT_EQ(Shown(7, 9), kBlack);  // the cyan column lets the frame through
  EXPECT_EQ(Shown(22, 21), kBlue);
  EXPECT_EQ(Shown(23, 21), kBlack);
  EXPECT_EQ(batch.queued(), 0);  // emptied after the frame
  // Scaled items are stretched.
  batch.scale = 2.0f;
  batch.SetPosition(30, 30);
  batch.SetSource(4, 0, 4, 4);
  batch.Submit(0, 0);
  PresentFrame();
  EXPECT_EQ(Shown(37, 37), kRed);
  EXPECT_EQ(Shown(38, 38), kBlack);
}

// Every slot of a full batch is drawn; what comes after it is left out and never
// overwrites the last item.
TEST_F(SoftOverlayTest, AFullBatchDrawsAllItsItemsAndDropsTheRest) {
  OverlayBatch batch(100);
  ASSERT_TRUE(batch.LoadPicture(Path("panel")));
  for (int i = 0; i < 105; ++i) {
    batch.SetPosition(i % 64, i / 64);
    batch.SetFill(kWhite, 1, 1);
    batch.Submit(0, 1);
  }
  EXPECT_EQ(batch.queued(), 100);
  EXPECT_EQ(batch.item(99).x, 99 % 64);
  PresentFrame();
  int white = 0;
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) white += Shown(x, y) == kWhite;
  EXPECT_EQ(white, 100);
}

TEST_F(SoftOverlayTest, ABatchWithoutPictureDrawsNothingAndForgetEmpties) {
  OverlayBatch batch;
  EXPECT_FALSE(batch.LoadPicture(Path("none")));
  batch.SetFill(kWhite, 8, 8);
  batch.Submit(0, 1);
  PresentFrame();
  EXPECT_EQ(Shown(1, 1), kBlack);
  ASSERT_TRUE(batch.LoadPicture(Path("panel")));
  EXPECT_EQ(batch.path(), Path("panel"));
  batch.Submit(0, 1);
  ForgetAllOverlays();
  EXPECT_FALSE(batch.HasPicture());
  EXPECT_EQ(batch.queued(), 0);
  EXPECT_TRUE(batch.path().empty());
}

TEST_F(SoftOverlayTest, ClearRectClearsToIndexZeroAndHalvesInLowResolution) {
  ClearDrawing(kRed);
  g_lowResolution = true;
  ClearRect(0, 0, 64, 48);
  EXPECT_EQ(CountDrawn(0), 32 * 24);
  EXPECT_EQ(Drawn(31, 23), 0);
  EXPECT_EQ(Drawn(32, 23), kRed);
  g_lowResolution = false;
  ClearRect(-10, 40, 1000, 1000);  // cut to the surface
  EXPECT_EQ(Drawn(63, 47), 0);
  EXPECT_EQ(Drawn(40, 39), kRed);
}

// Glyph drawing straight into the surface from the selected font picture.
class SoftTextTest : public SoftOverlayTest {
 protected:
  void SetUp() override {
    SoftOverlayTest::SetUp();
    // A 64 x 64 font of 8 x 8 cells: character c's cell holds the value c (253 at its
    // right column, transparent).
    font_ = softtest::Texture(Picture8(64, 64, [](int x, int y) { return x % 8 == 7 ? 253 : (y / 8) * 8 + x / 8; }));
    SetTextureObject(BmpReaderTextureObject(font_.get()));
    SetClipRect(0, 0, 64, 48);
    SetGlyphMetrics(8, 8, 8, 8);
  }
  void TearDown() override {
    SelectDefaultTextureObject();
    font_.reset();
    SoftOverlayTest::TearDown();
  }
  std::unique_ptr<BmpReader> font_;
};

TEST_F(SoftTextTest, DirectGlyphsSkipSpacesAndTransparentTexels) {
  EXPECT_EQ(g_soft2d.glyphsPerRow, 8);
  const char text[] = {'\x01', '\x02', ' ', '\x03', 0};
  EXPECT_EQ(DrawGlyphsDirect(0, 0, text, -1), 4);
  EXPECT_EQ(Drawn(0, 0), 1);
  EXPECT_EQ(Drawn(8, 0), 2);
  EXPECT_EQ(Drawn(16, 0), kBlack);  // the space
  EXPECT_EQ(Drawn(24, 7), 3);
  EXPECT_EQ(Drawn(7, 0), kBlack);  // texel 253
  // The clip rectangle ends the run; characters above 127 read no cell outside the font.
  SetClipRect(0, 0, 20, 48);
  EXPECT_EQ(DrawGlyphsDirect(0, 10, "\x05\x05\x05", 3), 2);
  EXPECT_EQ(DrawGlyphsDirect(0, 30, "\xF0", 1), 1);
}

TEST_F(SoftTextTest, TextRunsTabsLineFeedsAndColourCodes) {
  static std::vector<std::pair<int, int>> colours;
  colours.clear();
  g_softCore.selectTextColor = [](int kind, int index) { colours.push_back({kind, index}); };
  auto queuedX = [] {
    std::vector<int> xs;
    for (int i = 0; i < g_frameOverlay->queued(); ++i) xs.push_back(g_frameOverlay->item(i).x);
    return xs;
  };
  ASSERT_NE(g_frameOverlay, nullptr);
  float x = 0, y = 0;
  DrawTextRun(&x, &y, "a\tb", 0, 8, 8, 1, 0);
  EXPECT_EQ(queuedX(), (std::vector<int>{0, 32}));
  g_frameOverlay->Clear();
  x = 10, y = 0;
  DrawTextRun(&x, &y, "ab\tc\n", 0, 8, 8, 1, 0);
  EXPECT_EQ(queuedX(), (std::vector<int>{10, 18, 42}));
  EXPECT_EQ(x, 10.0f);
  EXPECT_EQ(y, 8.0f);  // one line down for the trailing line feed
  g_frameOverlay->Clear();
  x = 0, y = 0;
  DrawTextRun(&x, &y, "\x02" "ca\x03!b\x04" "dc\x02", 0, 8, 8, 1, 0);
  EXPECT_EQ(queuedX(), (std::vector<int>{0, 8, 16}));
  EXPECT_EQ(colours, (std::vector<std::pair<int, int>>{{0, 2}, {0, 24}, {1, 3}}));
  // Runs below the screen are skipped without moving x.
  g_frameOverlay->Clear();
  x = 0, y = 48;
  DrawTextRun(&x, &y, "abc", 0, 8, 8, 1, 0);
  EXPECT_EQ(g_frameOverlay->queued(), 0);
  EXPECT_EQ(x, 0.0f);
}

class SoftMessageTest : public SoftOverlayTest {
 protected:
  void SetUp() override {
    SoftOverlayTest::SetUp();
    InitMessagePictureCache();
    for (int i = 0; i < 12; ++i) WritePicture("msg" + std::to_string(i), Picture8(8, 8, [i](int, int) { return 100 + i; }));
  }
  void TearDown() override {
    DestroyMessagePictureCache();
    SoftOverlayTest::TearDown();
  }
  int SlotsInUse() {
    int n = 0;
    for (int i = 0; i < kMessagePictureSlots; ++i) n += MessagePictureSlot(i)->HasPicture();
    return n;
  }
};

TEST_F(SoftMessageTest, OneSlotPerPictureAndTheRedrawRule) {
  MessagePicture a, b;
  EXPECT_EQ(LoadMessagePicture(&a, "msg0", 32, 16, 0), 0);
  EXPECT_EQ(LoadMessagePicture(&b, "msg0", 32, 16, 1), 0);
  EXPECT_EQ(a.slot, b.slot);
  EXPECT_EQ(SlotsInUse(), 1);
  EXPECT_EQ(host_.redrawRequested, 1);
  EXPECT_EQ(LoadMessagePicture(&a, "none", 32, 16, 0), 1);
  EXPECT_EQ(a.path, SoftPicturePath("msg0"));  // unchanged

  static int countdown = 2;
  g_softCore.redrawCountdown = [] { return countdown; };
  EXPECT_EQ(DrawMessageContent(&b, 4, 4), 0);
  countdown = 1;
  EXPECT_EQ(DrawMessageContent(&b, 4, 4), 0);
  countdown = 0;
  EXPECT_EQ(DrawMessageContent(&b, 4, 4), 1);  // the third frame: nothing new
  EXPECT_EQ(DrawMessageContent(&a, 4, 4), 0);  // without redraw always queued
  PresentFrame();
  EXPECT_EQ(Shown(4, 4), 100);
  EXPECT_EQ(Shown(11, 11), 100);
  EXPECT_EQ(Shown(12, 12), kBlack);
}

TEST_F(SoftMessageTest, PictureIsCutToTheViewSize) {
  MessagePicture a;
  ASSERT_EQ(LoadMessagePicture(&a, "msg1", 4, 3, 0), 0);
  DrawMessageContent(&a, 0, 0);
  PresentFrame();
  EXPECT_EQ(Shown(3, 2), 101);
  EXPECT_EQ(Shown(4, 2), kBlack);
  EXPECT_EQ(Shown(3, 3), kBlack);
}

// Ten pictures on show fill the cache; once a content lets its picture go, the
// least recently used picture nobody shows makes room for a new one.
TEST_F(SoftMessageTest, AFullCacheGivesUpPicturesNoContentShows) {
  std::vector<std::unique_ptr<MessagePicture>> shown;
  for (int i = 0; i < 10; ++i) {
    shown.push_back(std::make_unique<MessagePicture>());
    ASSERT_EQ(LoadMessagePicture(shown.back().get(), ("msg" + std::to_string(i)).c_str(), 8, 8, 0), 0);
  }
  MessagePicture extra;
  EXPECT_EQ(LoadMessagePicture(&extra, "msg10", 8, 8, 0), 1);
  OverlayBatch* freed = shown[3]->slot;
  shown[3].reset();
  shown[6].reset();
  EXPECT_EQ(LoadMessagePicture(&extra, "msg10", 8, 8, 0), 0);
  EXPECT_EQ(extra.slot, freed);
  EXPECT_EQ(SlotsInUse(), 10);
  // Showing another picture lets the old one go as well.
  EXPECT_EQ(LoadMessagePicture(&extra, "msg11", 8, 8, 0), 0);
  MessagePicture again;
  EXPECT_EQ(LoadMessagePicture(&again, "msg3", 8, 8, 0), 0);
  // After the display went, a content draws nothing until it is set again.
  ForgetAllOverlays();
  EXPECT_EQ(DrawMessageContent(shown[0].get(), 0, 0), 0);
  EXPECT_EQ(shown[0]->slot->queued(), 0);
}

}  // namespace
