// The screen module's exports as the game calls them: one function pointer per
// export, filled when the module is bound. Only the exports the game uses so far are
// listed here; the binding fills every one of them.
#pragma once

#include <cstdint>

#include "common/result.h"

struct View;
struct TextInputLine;

struct ScreenApi {
  // A new view at x, y of w x h virtual pixels with z order z; null when out of memory.
  View* (*ViewCreate)(int x, int y, int w, int h, int z);
  // Shows (on 1) or hides (on 0) the view; returns it.
  View* (*ViewOn)(View* view, int on);
  // Places the view at the inclusive rectangle x0, y0, x1, y1 (virtual 640 x 480).
  void (*ViewSetRect)(View* view, const int rect[4]);
  // A command to the view's content ("u", "d", "b" scroll a text view).
  Result (*ViewSetData)(View* view, const char* command, void* value);
  // Makes the view a text view (or, with bufferBytes and lines 0, renews only its
  // character size, edit line, panel flag and colour).
  Result (*ViewSetText)(View* view, int bufferBytes, int lines, int charWidth, int charHeight,
                        TextInputLine* input, int panel, std::uint32_t colour);
  // Adds text (lines ended by line feeds) to a text view's scroll-back.
  Result (*ViewSendText)(View* view, const char* text);
  // Registers the render model of that name (or counts one more reference of a loaded
  // one) and stores its index (0 when none could be made) in *index.
  Result (*RModelAdd)(const char* name, int* index);
  // The upper-case name of the model, or null for an empty slot.
  const char* (*RModelName)(int index);
  // Gives a model reference back.
  void (*RModelRelease)(int index);
};
