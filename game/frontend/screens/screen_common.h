// What every menu screen does alike: its background picture with the menus' palette,
// the menus' cursor, posting navigation codes and showing the finished frame.
#pragma once

#include <memory>

#include "platform/display/surface.h"
#include "platform/display/window.h"

struct MenuDisplay;
struct MenuCursor;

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
