// The menus' sliding pictures: a part of a keyed bitmap drawn on the menu display at a
// place that moves between a retracted and a slid-in position. It slides in while the
// cursor rests on it (after an optional delay), slides back when the cursor leaves,
// and a click posts its navigation code to the front-end window once it has slid back.
// Time runs in 20 ms steps of the real time between two updates. Also the fixed click
// areas of the menus (HotSpot).
#pragma once

#include <cstdint>
#include <memory>

#include "common/result.h"
#include "platform/display/surface.h"
#include "platform/display/window.h"

struct MenuDisplay;
struct Sound;
class SoundManager;

// The navigation message of the front-end window: lParam carries the code.
inline constexpr std::uint32_t kMsgChangeScreen = plat::kMsgUser + 301;

struct ImageButton {
  std::int32_t locked = 0;    // skips its own hover test and ignores clicks (a linked button)
  std::int32_t alwaysIn = 0;  // counts as hovered at all times
  std::int32_t constructionCode = 0, code = 0;  // code: what is posted (0 nothing)
  std::unique_ptr<plat::Surface> bitmap;        // keyed on cyan; null when the load failed
  MenuDisplay* display = nullptr;
  plat::SurfaceRect source;  // within the bitmap
  plat::SurfaceRect hit;     // on the display; tested strictly inside
  int retractedX = 0, retractedY = 0, x = 0, y = 0, inX = 0, inY = 0;
  std::int32_t pressed = 0;
  std::int32_t slideSteps = 0, delaySteps = 0;  // in steps of 20 ms
  float stepX = 0, stepY = 0;                   // (retracted - slid in) / slide steps, kept
  std::int32_t hovered = 0;
  std::int32_t clicked = 0;  // set by a click
  // The code of the last click has been posted; the next click clears it, so that a
  // click posts once however many updates follow before the screen changes.
  std::int32_t posted = 0;
  std::int32_t postAfterRetract = 1;  // 1: a click slides back and posts once retracted
  std::int32_t toggleMode = 0;        // a click flips hovered
  std::int32_t hoverEnabled = 1;      // 0: stays back unless always in
  ImageButton* links[4] = {};
  std::int32_t state = 0;  // 0 retracted, 1 sliding in, 2 in, 3 sliding back
  int displayWidth = 640, displayHeight = 480;
  std::int32_t delayTime = 0, slideTime = 0;  // milliseconds
  std::uint32_t lastUpdate = 0;
  Sound* clickSound = nullptr;  // owned, through soundManager
  SoundManager* soundManager = nullptr;

  ImageButton() = default;
  ~ImageButton();
  ImageButton(const ImageButton&) = delete;
  ImageButton& operator=(const ImageButton&) = delete;
};

inline constexpr std::uint32_t kImageButtonStepMs = 20;

// Loads the bitmap (a failed load leaves a button that never draws), keys it on cyan;
// both codes the given one.
std::unique_ptr<ImageButton> ImageButtonCreate(const char* bitmapPath, MenuDisplay* display, int slideSteps,
                                               int delaySteps, std::int32_t code);
std::unique_ptr<ImageButton> ImageButtonCreatePlaced(const char* bitmapPath, MenuDisplay* display, int sourceLeft,
                                                     int sourceTop, int sourceRight, int sourceBottom,
                                                     int retractedX, int retractedY, int inX, int inY,
                                                     int slideSteps, int delaySteps, std::int32_t code);
// The source rectangle and both positions; the button and its hit rectangle start at
// the retracted place. 0.
Result ImageButtonPlace(ImageButton& b, int sourceLeft, int sourceTop, int sourceRight, int sourceBottom,
                        int retractedX, int retractedY, int inX, int inY);
// Releases the surface and the click sound.
void ImageButtonFree(std::unique_ptr<ImageButton> button);
Result ImageButtonSetSound(ImageButton& b, SoundManager* manager, const char* name);
// Links up to four buttons (null for none); each given one becomes locked.
void ImageButtonLink(ImageButton& b, ImageButton* a, ImageButton* c = nullptr, ImageButton* d = nullptr,
                     ImageButton* e = nullptr);
inline void ImageButtonSetAlwaysIn(ImageButton& b, int flag) { b.alwaysIn = flag; }
inline void ImageButtonSetHovered(ImageButton& b, int flag) { b.hovered = flag; }
inline void ImageButtonSetCode(ImageButton& b, std::int32_t code) { b.code = code; }
inline std::int32_t ImageButtonClicked(const ImageButton& b) { return b.clicked; }
void ImageButtonSetClicked(ImageButton& b, int flag);
// One frame: hover test, timing, position, drawing on the back buffer. kResultFail
// without a surface, 0 when nothing of it is visible, else the blit's result.
Result ImageButtonUpdate(ImageButton& b);
// WM_LBUTTONUP: 1 when the point lies strictly inside the hit rectangle.
int ImageButtonClick(ImageButton& b, plat::WParam wParam, plat::LParam lParam);
// WM_LBUTTONDOWN: clears the pressed word; 0.
int ImageButtonPress(ImageButton& b, plat::WParam wParam, plat::LParam lParam);
// The whole 20 ms steps still needed to be fully in.
int ImageButtonStepsToGo(const ImageButton& b);
// Plays the click sound (while menu sounds are on) and posts the current code. 0.
Result ImageButtonTrigger(ImageButton& b);
int ImageButtonHit(const ImageButton& b, int x, int y);

// A fixed click area with a picture part to show there.
struct HotSpot {
  int x = 0, y = 0, width = 0, height = 0;
  int pictureX = 0, pictureY = 0, pictureWidth = 0, pictureHeight = 0;
  std::int32_t hitFlag = 0;
  plat::Surface* picture = nullptr;  // borrowed

  HotSpot() = default;
  HotSpot(int x, int y, int width, int height, int px, int py, int pw, int ph, plat::Surface* picture)
      : x(x), y(y), width(width), height(height), pictureX(px), pictureY(py), pictureWidth(pw), pictureHeight(ph),
        picture(picture) {}
  void Set(int nx, int ny, int nw, int nh, int px, int py, int pw, int ph) {
    x = nx, y = ny, width = nw, height = nh, pictureX = px, pictureY = py, pictureWidth = pw, pictureHeight = ph;
  }
  // Strictly inside.
  bool Contains(int px, int py) const { return px > x && px < x + width && py > y && py < y + height; }
  // Tests the point of a mouse message; stores and answers the result.
  std::int32_t Hit(plat::LParam lParam) {
    hitFlag = Contains(int(lParam & 0xFFFF), int((lParam >> 16) & 0xFFFF)) ? 1 : 0;
    return hitFlag;
  }
  void Clear() { hitFlag = 0; }
  std::int32_t IsHit() const { return hitFlag; }
  void SetHit(std::int32_t flag) { hitFlag = flag; }
};

// Whether the menus' sounds are on (the menus' settings record).
bool MenuSoundsOn();
