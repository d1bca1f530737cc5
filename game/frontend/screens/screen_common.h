// What every menu screen does alike: its background picture with the menus' palette,
// the menus' cursor, posting navigation codes and showing the finished frame.
#pragma once

#include <memory>

#include "platform/display/surface.h"
#include "platform/display/window.h"

struct MenuDisplay;
struct MenuCursor;
struct ModalBox;

// The folder of the menus' pictures and videos.
inline constexpr const char* kUiArtFolder = "Data\\UIArt\\";

// A picture of the menus' folder keyed on cyan; null (with the "ERROR: " line of the
// load) when it cannot be loaded.
std::unique_ptr<plat::Surface> LoadScreenPicture(MenuDisplay* display, const char* file);
// The same, and its colours become the display's palette.
std::unique_ptr<plat::Surface> LoadScreenBackground(MenuDisplay* display, const char* file);
// The menus' animated cursor, "cursjet16.bmp": 8 cells of 16 x 16.
std::unique_ptr<MenuCursor> CreateScreenCursor(MenuDisplay* display);
// Shows the back buffer: the flip is repeated while the surface is still drawing; a
// lost primary surface is restored and this frame is not shown.
void FlipMenuDisplay(MenuDisplay* display);
// Drops every message still waiting for the screen being closed, so that none of them
// reaches the next screen; a quit and the navigation codes are the program's and stay.
void DropWaitingScreenMessages();
// Posts a navigation code to a screen's window.
void PostCode(plat::Window* window, int code, plat::WParam wParam = 0);
// The x and y of a mouse message.
inline int MouseX(plat::LParam l) { return int(std::int16_t(l & 0xFFFF)); }
inline int MouseY(plat::LParam l) { return int(std::int16_t((l >> 16) & 0xFFFF)); }

// What a screen hands the modal box its prompts are shown in.
enum class BoxInput { kMouseDown, kMouseUp, kMouseMove, kKeyDown, kKeyUp, kModalResult };
// Whether the screen's box is open (a screen without one has none open).
bool ScreenBoxOpen(const ModalBox* box);
// While the box is open the screen's mouse, keys and modal results are the box's: the
// input goes to it and the answer is true, and the screen then does nothing more with
// it. A closed box, or none, leaves the input to the screen (false).
bool ForwardToOpenBox(ModalBox* box, BoxInput input, plat::WParam wParam, plat::LParam lParam);

// Esc and F12 act on their release, and only when they were pressed on this screen: a
// screen that went on to this one at a key's press leaves that key's release to this
// one, which would otherwise act on it a second time.
class ReleaseOfKeyPressedHere {
 public:
  // A key going down on this screen.
  void Down(plat::WParam key);
  // A key let go: true when it is the Esc or F12 pressed here, which is then forgotten.
  bool Up(plat::WParam key);

 private:
  plat::WParam pressed_ = 0;
};
