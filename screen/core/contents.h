// The view contents the shell draws and the content exports' shared parts. The
// backdrop, text console, stats line, requester, stage, world and tally contents
// here are their least versions until their own files replace them.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "screen/core/views.h"

struct Texture;
struct TextInputLine;

// A tiled picture at the far depth.
class BackdropContent : public ViewContent {
 public:
  ~BackdropContent() override;
  int Kind() const override { return kContentBackdrop; }
  int Draw(View* view) override;

  Texture* texture = nullptr;
  int texWidth = 0, texHeight = 0;
  int staticBackdrop = 0;
};

// Text lines drawn bottom-up over an optional dark panel, with the game's edit line.
class TextContent : public ViewContent {
 public:
  enum : std::uint8_t { kPanel = 0x1, kFrozen = 0x4, kShadow = 0x8 };
  int Kind() const override { return kContentText; }
  int Draw(View* view) override;
  Result SetData(View* view, const char* command, void* value) override;

  void Setup(View* view, int lines, int charWidth, int charHeight, TextInputLine* input, int panel,
             std::uint32_t colour);
  void Append(const char* text);
  void Clear();

  std::deque<std::string> lines;  // oldest first; the last one is being written
  int maxLines = 2;
  int charWidth = 8, charHeight = 8;
  int columns = 80;
  TextInputLine* input = nullptr;
  std::uint8_t flags = 0;
  std::uint32_t colour = 0;
  int scroll = 0;  // lines scrolled back from the newest
};

// The glyphs of a text shown while the view is on; its text is frozen.
class RequesterContent : public TextContent {};

// Makes the stats view the first time (off); null when it cannot.
View* CreateStatsView();
// Forgets the module-made views (stats, line window, tally) after every view was released.
void ForgetModuleViews();

// The debugging line window (created off at ScreenInit).
Result CreateLineWindow();

// The tally overlay: shown or hidden, toggled.
void TallySetShown(int shown);
void TallyToggle();
int TallyShown();
void ForgetTallyView();
