// A test screen holding one of each menu widget, driven through the real pump and read
// back from the window's last frame: a slid-in button, a boxed typed field with its
// caret, an open drop list and a list box.
#include <cstdio>
#include <cstdlib>

#include "game/frontend/widgets/drop_list.h"
#include "game/frontend/widgets/image_button.h"
#include "game/frontend/widgets/list_box.h"
#include "game/frontend/widgets/text_field.h"
#include "tests/frontend/widget_fixtures.h"

namespace {

using namespace widgettest;
using menutest::KeepShot;

TEST_F(WidgetTest, TestScreenShowsEveryWidget) {
  const std::string picture =
      menutest::WritePicture(folder_, "tab.bmp", menutest::Rgb(120, 30, [](int x, int y) {
        return x < 3 || y < 3 || x > 116 || y > 26 ? 0xFFFFFFu : kButton;
      }));
  const std::string background = menutest::Background(folder_);
  auto scenery = LoadUiBitmap(display_->directDraw.get(), background.c_str(), 0, 0);
  ASSERT_TRUE(scenery);
  auto tab = ImageButtonCreatePlaced(picture.c_str(), display_.get(), 0, 0, 120, 30, -100, 40, 0, 40, 10, 0, 205);
  auto name = TextFieldCreate(font_.c_str(), display_.get(), &sounds_, 9, 11, 32);
  TextFieldSetPos(*name, 60, 120);
  TextFieldSetMaxChars(*name, 15);
  TextFieldSetBoxed(*name, 1);
  TextFieldSetCaretFrames(*name, 0, 19, 8, 8, 7);
  TextFieldSetEditable(*name, 1);
  TextFieldSetActive(*name, 1, 0);
  g_onMessage = [&](const Message& m) {
    if (m.msg == plat::kMsgChar) TextFieldChar(*name, m.w, m.l);
  };
  auto drop = DropListCreate(display_.get(), &sounds_, font_.c_str(), 300, 120, 12);
  DropListSetPictures(*drop, {246, 32, 254, 38}, {246, 38, 254, 44});
  DropListSetMarkerFrames(*drop, 200, 0, 8, 8, 3);
  for (const char* item : {"English", "Deutsch", "Francais"}) DropListAdd(*drop, item);
  DropListSelect(*drop, 2);
  drop->open = 1;
  auto box = ListBoxCreate(display_.get(), &sounds_, font_.c_str(), 60, 300, 12, 2);
  for (const char* text : {"OpenGL", "Software", "Glide"}) ListBoxAdd(*box, text);
  ListBoxSetVisible(*box, 1);

  ASSERT_TRUE(plat::InjectMouseMove(5, 50));  // on the tab's visible part
  ASSERT_TRUE(plat::InjectText("Tarvex"));
  plat::Frame frame;
  for (int i = 0; i < 40; ++i) {
    Pump();
    SurfaceBltFast(back(), 0, 0, scenery.get(), nullptr);
    ImageButtonUpdate(*tab);
    TextFieldDraw(*name);
    DropListDraw(*drop);
    ListBoxHover(*box, 0, Point(100, 315));
    ListBoxDraw(*box);
    display_->primary->Flip();
    Wait(20);
  }
  ASSERT_TRUE(plat::WindowLastFrame(window_, frame));
  KeepShot(frame, "menu_widgets.bmp");
  const auto pixel = [&](int x, int y) { return frame.pixels[std::size_t(y) * std::size_t(frame.width) + x]; };
  EXPECT_EQ(tab->x, 0);  // slid in
  EXPECT_EQ(pixel(110, 50), Shown(kButton));
  EXPECT_EQ(name->text, "Tarvex");
  EXPECT_EQ(name->caret, 6);
  EXPECT_EQ(pixel(61, 121), Shown(kGlyph));                    // the first letter
  EXPECT_EQ(pixel(58, 118), Shown(0xFFFFFF));                  // the box's light edge
  EXPECT_EQ(pixel(60 + 12 * 9 - 2 + 20, 125), Shown(0xFFFF00));  // yellow past the text
  EXPECT_EQ(pixel(301, 121 + 16 * 3), Shown(kGlyph));          // the open list's last row
  EXPECT_EQ(pixel(150, 318), Shown(RgbOfGdiColor(kListHighlight)));  // the hovered second row
  EXPECT_EQ(pixel(150, 305), Shown(RgbOfGdiColor(kListFace)));
}

// The shipped font sheet: letters of both cases in their cells, the blank empty, the
// caret frames and the drop list's pictures where the widgets look for them.
TEST_F(WidgetTest, ShippedFontSheetDrawsTextCaretAndDropPictures) {
  const std::string shipped = std::string(TARVEX_TEST_GAME_DIR) + "/Data/UIArt/UIfont1.BMP";
  auto field = TextFieldCreate(shipped.c_str(), display_.get(), &sounds_, kMenuGlyphWidth, kMenuGlyphHeight,
                               kMenuSheetOffset);
  ASSERT_NE(field->font, nullptr);
  EXPECT_GE(field->font->height(), kMenuSheetOffset + 6 * kMenuGlyphHeight);
  TextFieldSetPos(*field, 100, 100);
  TextFieldSetText(*field, "Ta x~");
  TextFieldSetCaretFrames(*field, 0, 19, 8, 8, 7);
  TextFieldSetEditable(*field, 1);
  TextFieldSetActive(*field, 1, 5);
  auto drop = DropListCreate(display_.get(), &sounds_, shipped.c_str(), 100, 200, 10);
  DropListSetPictures(*drop, {246, 32, 254, 38}, {246, 38, 254, 44});
  DropListAdd(*drop, "english");
  DropListSelect(*drop, 1);
  Clear();
  TextFieldDraw(*field);
  DropListDraw(*drop);
  display_->primary->Flip();
  plat::Frame frame;
  ASSERT_TRUE(plat::WindowLastFrame(window_, frame));
  KeepShot(frame, "menu_font.bmp");
  const auto lit = [&](int x, int y, int w, int h) {
    int n = 0;
    for (int row = y; row < y + h; ++row)
      for (int col = x; col < x + w; ++col) n += frame.pixels[std::size_t(row) * 640 + col] != 0;
    return n;
  };
  for (int i : {0, 1, 3, 4}) EXPECT_GT(lit(100 + 9 * i, 100, 9, 11), 3) << i;
  EXPECT_EQ(lit(100 + 9 * 2, 100, 9, 11), 0);  // the blank
  EXPECT_GT(lit(100 + 9 * 5, 100, 8, 8), 0);   // the caret after the text
  EXPECT_GT(lit(100 + 90 - 9 - 4, 201, 8, 6), 10);  // the closed list's arrow
  EXPECT_GT(lit(101, 201, 9, 11), 5);               // "e"
}

}  // namespace
