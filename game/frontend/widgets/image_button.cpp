/*
 * Slides menu pictures in and out and turns clicks on them into a sound and a posted navigation
 * code. A click only records clicked and clears posted; ImageButtonUpdate, called once a frame,
 * does the rest: it settles hovered, moves the delay and slide times, derives the position from
 * the slide time, posts a due click and draws the visible part. Linked buttons are locked and take
 * their hovered flag from the button that links them. Place a button before its first update,
 * since the source and hit rectangles come from there.
 */
#include "game/frontend/widgets/image_button.h"

#include <algorithm>

#include "game/core/sound/sound_manager.h"
#include "game/frontend/menu/menu_display.h"
#include "game/frontend/ui_data.h"
#include "platform/system/clock.h"

// Without a settings record the sounds count as off.
bool MenuSoundsOn() { return g_pUiData && g_pUiData->menuSounds != 0; }

namespace {

void PlayClick(ImageButton& b) {
  if (b.clickSound && b.soundManager && MenuSoundsOn()) b.soundManager->PlaySoundAt(b.clickSound);
}

void PostCode(ImageButton& b) {
  if (b.code != 0 && b.display && b.display->window)
    plat::PostWindowMessage(b.display->window, kMsgChangeScreen, 0, plat::LParam(b.code));
}

// A pending click's sound and code, once per click.
void PostClickOnce(ImageButton& b) {
  // The clicked flag stays set after the post, so without this guard every further update would
  // play and post again.
  if (b.posted) return;
  b.posted = 1;
  PlayClick(b);
  PostCode(b);
}

bool StrictlyInside(const plat::SurfaceRect& r, int x, int y) {
  return x > r.left && y > r.top && x < r.right && y < r.bottom;
}

}  // namespace

// The sound goes back through its manager, so the manager must outlive the button.
ImageButton::~ImageButton() {
  if (clickSound && soundManager) soundManager->SoundDelete(clickSound);
}

std::unique_ptr<ImageButton> ImageButtonCreate(const char* bitmapPath, MenuDisplay* display, int slideSteps,
                                               int delaySteps, std::int32_t code) {
  auto b = std::make_unique<ImageButton>();
  b->display = display;
  if (display && display->directDraw) {
    b->bitmap = LoadUiBitmap(display->directDraw.get(), bitmapPath, 0, 0);
    if (b->bitmap) SetColorKeyRGB(b->bitmap.get(), kMenuKeyColor);
    // The display's size is copied once here; without a display the defaults of 640 x 480 stay.
    b->displayWidth = display->width;
    b->displayHeight = display->height;
  }
  b->slideSteps = std::max(slideSteps, 0);
  b->delaySteps = std::max(delaySteps, 0);
  b->constructionCode = b->code = code;
  return b;
}

std::unique_ptr<ImageButton> ImageButtonCreatePlaced(const char* bitmapPath, MenuDisplay* display, int sourceLeft,
                                                     int sourceTop, int sourceRight, int sourceBottom,
                                                     int retractedX, int retractedY, int inX, int inY,
                                                     int slideSteps, int delaySteps, std::int32_t code) {
  auto b = ImageButtonCreate(bitmapPath, display, slideSteps, delaySteps, code);
  ImageButtonPlace(*b, sourceLeft, sourceTop, sourceRight, sourceBottom, retractedX, retractedY, inX, inY);
  return b;
}

Result ImageButtonPlace(ImageButton& b, int sourceLeft, int sourceTop, int sourceRight, int sourceBottom,
                        int retractedX, int retractedY, int inX, int inY) {
  b.source = {sourceLeft, sourceTop, sourceRight, sourceBottom};
  b.retractedX = b.x = retractedX;
  b.retractedY = b.y = retractedY;
  b.inX = inX;
  b.inY = inY;
  b.hit = {retractedX, retractedY, retractedX + b.source.width(), retractedY + b.source.height()};
  if (b.slideSteps > 0) {
    b.stepX = float(retractedX - inX) / float(b.slideSteps);
    b.stepY = float(retractedY - inY) / float(b.slideSteps);
  }
  return kResultOk;
}

void ImageButtonFree(std::unique_ptr<ImageButton> button) { button.reset(); }

Result ImageButtonSetSound(ImageButton& b, SoundManager* manager, const char* name) {
  // The old sound must be deleted before soundManager is overwritten, since it belongs to the old
  // manager.
  if (b.clickSound && b.soundManager) b.soundManager->SoundDelete(b.clickSound);
  b.clickSound = nullptr;
  b.soundManager = manager;
  if (manager && name) b.clickSound = manager->SoundCreate(name);
  return b.clickSound ? kResultOk : kResultFail;
}

// The links are plain pointers that each ImageButtonUpdate writes through, so linked buttons must
// outlive this one or be unlinked first.
void ImageButtonLink(ImageButton& b, ImageButton* a, ImageButton* c, ImageButton* d, ImageButton* e) {
  ImageButton* given[4] = {a, c, d, e};
  for (int i = 0; i < 4; ++i) {
    b.links[i] = given[i];
    if (given[i]) given[i]->locked = 1;
  }
}

void ImageButtonSetClicked(ImageButton& b, int flag) {
  b.clicked = flag;
  if (flag) b.posted = 0;
}

Result ImageButtonUpdate(ImageButton& b) {
  // 1. Hover.
  if (!b.locked) {
    // In toggle mode the hovered flag belongs to ImageButtonClick, and a cursor test here would
    // undo the flip; alwaysIn still overrides it.
    if (!(b.toggleMode && !b.alwaysIn)) {
      int cx = 0, cy = 0;
      plat::GetCursorPos(cx, cy);
      b.hovered = b.alwaysIn ? 1 : b.hoverEnabled ? (StrictlyInside(b.hit, cx, cy) ? 1 : 0) : 0;
    }
    // With postAfterRetract a clicked button is forced back even while the cursor rests on it, and
    // posts in the retracted branch below; otherwise it posts at once.
    if (b.hovered && b.clicked) {
      if (b.postAfterRetract)
        b.hovered = 0;
      else
        PostClickOnce(b);
    }
    for (ImageButton* link : b.links)
      if (link) link->hovered = b.hovered;
  }
  // 2. Timing. The first update only notes the time.
  const std::uint32_t now = plat::TimeMs();
  // The unsigned difference stays right when the millisecond clock wraps: from 0xFFFFFFF6 to
  // 0x0000000A is 20.
  const std::int32_t dt = b.lastUpdate == 0 ? 0 : std::int32_t(now - b.lastUpdate);
  b.lastUpdate = now;
  const std::int32_t delayLimit = b.delaySteps * std::int32_t(kImageButtonStepMs);
  const std::int32_t slideLimit = b.slideSteps * std::int32_t(kImageButtonStepMs);
  if (b.hovered) {  // 3.
    b.state = 1;
    // An update's time goes to one counter only, the delay first. With 5 delay steps and 10 slide
    // steps, 100 ms of hovering pass before the 200 ms slide starts.
    if (b.delayTime < delayLimit)
      b.delayTime += dt;
    else if (b.slideTime < slideLimit)
      b.slideTime += dt;
    else
      b.state = 2;
  } else {  // 4.
    b.state = 3;
    if (b.slideTime > 0) {
      b.slideTime -= dt;
    } else {
      b.state = 0;
      for (ImageButton* link : b.links)
        if (link) link->delayTime = 0;
      // Reached only in an update that begins with the slide time at 0, so the picture has been
      // placed fully back before the code goes out.
      if (b.clicked) PostClickOnce(b);
    }
  }
  // 5.
  b.slideTime = std::clamp(b.slideTime, 0, slideLimit);
  // A long frame can overshoot either end; the clamp keeps the slide fraction below between 0 and
  // 1.
  b.delayTime = std::clamp(b.delayTime, 0, delayLimit);
  // 6. Position.
  const double f = slideLimit == 0 ? 0.0 : double(b.slideTime) / double(slideLimit);
  // From -100 retracted to 20 in, 50 ms of a 200 ms slide give f = 0.25 and x = -100 + 30 = -70.
  b.x = b.retractedX + int((b.inX - b.retractedX) * f);
  b.y = b.retractedY + int((b.inY - b.retractedY) * f);
  // Tested only after the timing, so a button whose bitmap failed to load still posts its clicks.
  if (!b.bitmap) return kResultFail;
  // 7. The visible part; a cut makes it the hit rectangle.
  plat::SurfaceRect src = b.source;
  int drawX = b.x, drawY = b.y;
  bool cut = false;
  if (drawX + src.width() > b.displayWidth) {
    src.right = src.left + (b.displayWidth - drawX);
    cut = true;
  }
  if (drawY + src.height() > b.displayHeight) {
    src.bottom = src.top + (b.displayHeight - drawY);
    cut = true;
  }
  // What hangs over the left edge is skipped in the source: x = -30 moves src.left 30 to the right
  // and draws at 0.
  if (drawX < 0) {
    src.left -= drawX;
    drawX = 0;
    cut = true;
  }
  if (drawY < 0) {
    src.top -= drawY;
    drawY = 0;
    cut = true;
  }
  // The widths are held at 0 or more, so a button wholly off the display gets an empty hit
  // rectangle that no point lies inside.
  if (cut) b.hit = {drawX, drawY, drawX + std::max(src.width(), 0), drawY + std::max(src.height(), 0)};
  // 8.
  if (src.width() <= 0 || src.height() <= 0 || !b.display || !b.display->backBuffer) return kResultOk;
  plat::SurfaceRect target = {drawX, drawY, b.displayWidth, b.displayHeight};
  if (!ClipBlitRect(src, target)) return kResultOk;
  return SurfaceBltFast(b.display->backBuffer, target.left, target.top, b.bitmap.get(), &src);
}

int ImageButtonClick(ImageButton& b, plat::WParam, plat::LParam lParam) {
  const int x = int(lParam & 0xFFFF), y = int((lParam >> 16) & 0xFFFF);
  if (!StrictlyInside(b.hit, x, y)) return 0;
  b.pressed = 0;
  // A locked button swallows the click: it answers 1 but records nothing.
  if (b.locked) return 1;
  if (b.toggleMode) {
    b.hovered = !b.hovered;
  } else {
    b.hovered = 0;
  }
  // Stays set until ImageButtonSetClicked clears it.
  b.clicked = 1;
  b.posted = 0;
  return 1;
}

int ImageButtonPress(ImageButton& b, plat::WParam, plat::LParam) {
  b.pressed = 0;
  return 0;
}

// Rounded up, so that 0 means fully in (a part step still has to be waited for).
int ImageButtonStepsToGo(const ImageButton& b) {
  // Counts the slide only, not the delay: 10 steps with 150 ms done leave 50 ms, and (50 + 19) /
  // 20 = 3.
  const std::int32_t step = std::int32_t(kImageButtonStepMs);
  const std::int32_t left = std::max(b.slideSteps * step - b.slideTime, 0);
  return (left + step - 1) / step;
}

// Goes round the posted flag, so each call sounds and posts anew.
Result ImageButtonTrigger(ImageButton& b) {
  PlayClick(b);
  PostCode(b);
  return kResultOk;
}

int ImageButtonHit(const ImageButton& b, int x, int y) { return StrictlyInside(b.hit, x, y) ? 1 : 0; }
