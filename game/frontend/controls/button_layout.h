// The button layout of the controls screen: its panels and every button on them, read
// from "data\BtnData.dat", with the sprite table that tells where each button's
// pictures lie on the screen's surfaces. Pressing, moving and releasing the mouse over
// the panels turns into events for the screen (WM_USER+302..304 on the front-end
// window, lParam the record concerned); dirty records are redrawn panel by panel; the
// page panels slide between their home and the screen's edge. Also the small line
// table of "TOOLTIP.TXT".
//
// The layout works on the part of the controls screen's state that it shares with the
// assignment rules (ControlsScreenState): the panel chain, the id and sprite tables, the
// four surfaces, the colours, the current device and player.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "game/frontend/node_tree.h"
#include "platform/display/surface.h"
#include "platform/display/window.h"

struct MenuDisplay;
struct PresetBindingSet;
struct TextField;
struct ControlsScreenState;
struct ModalBox;

inline constexpr const char* kButtonLayoutFile = "data\\BtnData.dat";
inline constexpr const char* kToolTipFile = "Data\\UIArt\\TOOLTIP.TXT";
inline constexpr int kLayoutIds = 600;      // ids and sprite indexes 0..599
inline constexpr int kLayoutLineMax = 1999;  // longest line of the layout file

// Record flags (from the file).
inline constexpr std::uint32_t kLayoutEnabled = 1u << 0;
inline constexpr std::uint32_t kLayoutPressTracking = 1u << 2;
inline constexpr std::uint32_t kLayoutSingleSelection = 1u << 3;
inline constexpr std::uint32_t kLayoutAssignMask = 0xF0;  // bits 4..7: the panel posts assign events
inline constexpr std::uint32_t kLayoutBehaviourMask = 0xFC;  // bits 2..7
// Record state (run time).
inline constexpr std::uint32_t kStateDirty = 1u << 1;
inline constexpr std::uint32_t kStatePressed = 1u << 2;
inline constexpr std::uint32_t kStateSelected = 1u << 3;
inline constexpr std::uint32_t kStatePlayers = 0xF0;  // 0x10 player 1 .. 0x80 player 4
inline constexpr std::uint32_t kStatePanelDirty = 1u << 30;
inline constexpr std::uint32_t PlayerBit(int player) { return 0x10u << (player - 1); }

// Layout events: the wParam of WM_USER+302 (the high word the kind, the low word 2).
inline constexpr plat::WParam kLayoutActivate = 0x00000002;
inline constexpr plat::WParam kLayoutDraw = 0x00010002;
inline constexpr plat::WParam kLayoutPress = 0x00020002;
inline constexpr plat::WParam kLayoutRelease = 0x00030002;
inline constexpr plat::WParam kLayoutNotice = 0x00000002;  // of WM_USER+303 and +304

// Fixed panels and records the screen relies on.
inline constexpr int kPanelTop = 1, kPanelDevices = 2, kPanelPlayers = 3, kPanelFunctions = 4;
inline constexpr int kPanelKeys = 5, kPanelMouse = 6, kPanelJoystick = 7;
inline constexpr int kRecordBack = 9, kRecordKeyboard = 11, kRecordMouse = 12, kRecordJoystick = 13;
inline constexpr int kRecordPreviousPlayer = 15, kRecordNextPlayer = 16, kRecordPresetList = 17,
                     kRecordNameEntry = 18, kRecordSave = 260;
// Sprites of the digits 1..9, 0 (joystick buttons) and the small ones (their labels).
inline constexpr int kDigitSprites = 325, kSmallDigitSprites = 335;

struct LayoutRecord : TreeNode {
  LayoutRecord() = default;
  ~LayoutRecord() override = default;

  std::int32_t parentId = 0;
  std::int32_t id = 0;
  plat::SurfaceRect rect;  // 0, 0, width, height
  std::int32_t x = 0, y = 0;  // on the parent record (a panel: on the screen)
  std::int16_t tooltip = 0;
  std::uint32_t flags = 0;
  std::uint32_t state = kStateDirty;
  std::uint16_t pairFlags = 0;
  std::int32_t normalSprite = 0;  // 0: the sprite numbered like the id
  std::int32_t highlightSprite = 0, disabledSprite = 0, assignedSprite = 0, labelSprite = 0;

  bool enabled() const { return (flags & kLayoutEnabled) != 0; }
  int width() const { return rect.right; }
  int height() const { return rect.bottom; }
};

struct LayoutPanel : LayoutRecord {
  ~LayoutPanel() override;

  plat::Window* window = nullptr;          // borrowed
  MenuDisplay* display = nullptr;          // borrowed
  ControlsScreenState* screen = nullptr;   // borrowed
  LayoutRecord* root = this;
  LayoutRecord* pressedItem = nullptr;     // borrowed
  LayoutRecord* selectedItem = nullptr;    // borrowed
  std::unique_ptr<plat::Surface> surface;  // the panel's picture; null when it could not be made
  std::uint32_t transparent = 0;           // pixel value of colour 13
  int panelWidth = 0, panelHeight = 0;
  int homeX = 0, homeY = 0;
  std::int32_t slideSteps = 1;
};

struct LayoutSprite {
  std::int32_t surface = 0;  // 2 composed, 3 clean background, 4 page picture, 5 parts; 0 none
  std::int32_t index = 0;
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;
  std::int32_t advance = 0;  // of a label
  std::int32_t spare = 0;
};

// The screen's 19 colours: as 0x00RRGGBB and (filled by the screen) as pixel values.
inline constexpr int kMenuColors = 19;
inline constexpr int kColorTransparent = 13;
extern const std::uint32_t kMenuColorRgb[kMenuColors];

// The state of the controls screen that the layout and the assignment rules share.
// The screen owns it; tests build it on a display of their own.
struct ControlsScreenState {
  ControlsScreenState();
  ~ControlsScreenState();
  ControlsScreenState(const ControlsScreenState&) = delete;
  ControlsScreenState& operator=(const ControlsScreenState&) = delete;

  plat::Window* window = nullptr;  // the front-end window (borrowed)
  MenuDisplay* display = nullptr;  // borrowed
  std::unique_ptr<NodeList> panels;  // the panel chain, in file order
  std::array<LayoutRecord*, kLayoutIds> ids{};
  std::array<LayoutSprite, kLayoutIds> sprites{};
  plat::Surface* surfaces[6] = {};  // 2..5 (borrowed)
  std::uint32_t colors[kMenuColors] = {};  // pixel values
  int currentDevice = 0;  // 0 keyboard, 1 mouse, 2..5 the joystick of player 1..4
  int currentPlayer = 1;
  int currentVehicle = 0;
  int pageShown = -1;  // the device whose picture the page panel shows
  PresetBindingSet* bindings = nullptr;  // borrowed
  int presetChanged = 0;
  // The screen's modal prompt box, where refusals are shown (borrowed; none: not shown).
  ModalBox* promptBox = nullptr;
};

// Fills `colors` from the table, matched to the surface's pixels.
void LayoutMatchColors(ControlsScreenState* screen, plat::Surface* surface);

// Reads the layout file into the screen's panel chain, id table and sprite table
// (which must be empty). A damaged line is skipped with a "Warning: " line naming the
// file and line; a missing file or another header version loads nothing (an "ERROR: "
// line for the version). Panels get surfaces when the screen has a display. Answers the
// number of records loaded.
int LoadButtonLayout(ControlsScreenState* screen, const char* name = kButtonLayoutFile);
// The same from text in memory; `name` only names it in warnings.
int LoadButtonLayoutText(ControlsScreenState* screen, const char* text, std::size_t size, const char* name);
// Frees the panel chain and clears both tables.
void FreeButtonLayout(ControlsScreenState* screen);

LayoutRecord* LayoutFindById(LayoutRecord* first, int id, int thisLevelOnly);
LayoutPanel* LayoutFindPanelOf(LayoutPanel* first, int id);
LayoutPanel* LayoutFindPanel(LayoutPanel* first, int id);
LayoutPanel* LayoutFirstPanel(const ControlsScreenState* screen);
LayoutPanel* LayoutPanelOf(LayoutRecord* record);  // its root
LayoutRecord* LayoutHitTest(LayoutPanel* panel, LayoutRecord* first, int x, int y, int thisLevelOnly);
void LayoutParentOffset(const LayoutRecord* record, int* x, int* y);
void LayoutMarkDirty(LayoutRecord* record);

LayoutRecord* LayoutPress(LayoutPanel* first, int x, int y);
LayoutRecord* LayoutTrack(LayoutPanel* first, int x, int y);
LayoutRecord* LayoutRelease(LayoutPanel* first, int x, int y);

void LayoutDrawPanel(LayoutPanel* panel, plat::Surface* target);
// The colour-keyed copy of the source rectangle to x, y, clipped to the target.
void LayoutCopyKeyed(plat::Surface* target, int x, int y, plat::Surface* source, plat::SurfaceRect rect);
// The screen's frame step: restores the home rectangles of the changed panels (but
// panel 1) from the clean copy and draws every changed panel onto the composed
// surface. True when a panel was drawn.
bool LayoutRedrawPanels(ControlsScreenState* screen, plat::Surface* composed, plat::Surface* clean);
// The screen's answer to the draw event: the record by its state, then (function
// buttons) their bindings.
void LayoutDrawRecord(ControlsScreenState* screen, LayoutRecord* record);

int LayoutSlide(LayoutPanel* panel, int direction, int towardHome);
void LayoutSetSlideSteps(LayoutPanel* panel, int steps);

// The whole file ResolveDataPath gives for the name; null (size 0) when it does not
// open or is empty. The buffer holds one zero byte behind the file's bytes.
std::unique_ptr<char[]> ReadWholeFile(const char* name, std::size_t* size);

struct TextLineTable {
  std::int32_t current = -1;
  std::int32_t count = 0;
  int x = 0, y = 0;
  std::unique_ptr<std::uint32_t[]> offsets;  // count + 2 entries
  std::unique_ptr<char[]> text;
  TextField* field = nullptr;  // borrowed
};
// Reads the table from the file; an unreadable file leaves it empty. The count.
int TextLineTableLoad(TextLineTable* table, const char* name = kToolTipFile);
int TextLineTableFromText(TextLineTable* table, std::unique_ptr<char[]> text, std::size_t size);
// Line n, or null outside the table.
const char* TextLineTableLine(const TextLineTable* table, int n);
// Shows line n in the field (moved to the table's position, drawn on `target`).
void TextLineTableShow(TextLineTable* table, int n, plat::Surface* target = nullptr);
