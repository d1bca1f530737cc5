// Two small list widgets of the menus with rows 12 pixels high drawn with colour fills:
// the ListBox owns its texts and draws them with a text field; the TextList draws only
// the frame and the highlight over texts its screen draws itself.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/frontend/widgets/text_field.h"

// GDI colours of both lists.
inline constexpr std::uint32_t kListWhite = 0xFFFFFF, kListDark = 0x3F3B3B, kListFace = 0x861600,
                               kListHighlight = 0x63FFFF;
inline constexpr int kListRowHeight = 12;

struct ListBox {
  MenuDisplay* display = nullptr;
  SoundManager* soundManager = nullptr;
  std::vector<std::string> texts;
  std::unique_ptr<TextField> field;
  std::int32_t count = 0;     // the texts held
  std::int32_t selected = 0;  // row from 1, 0 none
  int x = 0, y = 0, width = 0, height = kListRowHeight;
  std::int32_t hoverRow = 0;  // from 1
  std::int32_t visible = 0;   // drawn only when exactly 1
};

// Width: 12 x the width value.
std::unique_ptr<ListBox> ListBoxCreate(MenuDisplay* display, SoundManager* sounds, const char* fontPath, int x,
                                       int y, int widthValue, int firstSelected);
void ListBoxFree(std::unique_ptr<ListBox> list);
void ListBoxAdd(ListBox& list, const char* text);
// No texts (and no rows).
void ListBoxClear(ListBox& list);
inline void ListBoxSetVisible(ListBox& list, int flag) { list.visible = flag; }
inline void ListBoxSelect(ListBox& list, int position) { list.selected = position + 1; }
// The row under a point strictly inside becomes the hover row.
int ListBoxHover(ListBox& list, plat::WParam wParam, plat::LParam lParam);
// A point strictly inside selects its row and hides the list; 1 in any case.
int ListBoxClick(ListBox& list, plat::WParam wParam, plat::LParam lParam);
Result ListBoxDraw(ListBox& list, plat::Surface* target = nullptr);

struct TextList {
  MenuDisplay* display = nullptr;
  std::int32_t callerValue = 0;
  const char* const* texts = nullptr;  // the screen's; counted up to the first null
  int capacity = 0;
  std::int32_t selected = -1;  // row from 0, -1 none
  std::int32_t visible = 0;
  int width = 0, x = 0, y = 0;
};

void TextListInit(TextList& list, MenuDisplay* display, std::int32_t callerValue, int x, int y,
                  const char* const* texts, int capacity, int width);
// The entries before the first null, at most the capacity.
int TextListCount(const TextList& list);
// WM_MOUSEMOVE: the row under the point, or -1. 0.
int TextListHover(TextList& list, plat::WParam wParam, plat::LParam lParam);
Result TextListDraw(TextList& list, plat::Surface* target = nullptr);
