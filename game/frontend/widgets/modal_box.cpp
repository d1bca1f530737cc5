/*
 * Runs a yes/no or OK question as a blocking loop inside the current screen and returns the answer
 * as a number. ModalPromptBox composes background, text and buttons on the box's own surface, then
 * pumps window messages and keeps the front end ticking until the box is marked ended. A mouse
 * click, or the Y or N key, becomes a panel notification to the window, from which ModalBoxOnEvent
 * records the result that stops the loop. Pictures and child panels live for one prompt, while the
 * box and its label field are reused.
 */
#include "game/frontend/widgets/modal_box.h"

#include <string>
#include <vector>

#include "game/core/screen/app_state.h"
#include "game/core/sound/sound_startup.h"
#include "game/frontend/front_end.h"
#include "game/frontend/menu/menu_display.h"
#include "game/frontend/menu/menu_screen.h"
#include "game/frontend/widgets/text_field.h"

namespace {

constexpr plat::WParam kKeyEscape = 27, kKeyN = 78, kKeyY = 89;

ModalFrameHook s_frameHook = nullptr;

// The picture of a button: normal and pressed, in the button picture's column at x 0.
struct ButtonPicture {
  std::int32_t id;
  plat::SurfaceRect normal, pressed;
};
constexpr ButtonPicture kButtonPictures[] = {
    {kModalOk, {0, 0, 93, 24}, {0, 24, 93, 48}},
    {kModalYes, {0, 48, 66, 72}, {0, 72, 66, 96}},
    {kModalNo, {0, 96, 66, 120}, {0, 120, 66, 144}},
};

const ButtonPicture* PictureOf(std::int32_t id) {
  for (const ButtonPicture& p : kButtonPictures)
    if (p.id == id) return &p;
  return nullptr;
}

// The panel of the box's tree that lParam names; null when it names none of them (the
// pointer is only compared, never followed, until it is found in the tree).
Panel* FindPanel(Panel& panel, plat::LParam lParam) {
  if (reinterpret_cast<plat::LParam>(&panel) == lParam) return &panel;
  for (Panel* child = PanelFirstChild(panel); child; child = PanelNextSibling(*child))
    if (Panel* found = FindPanel(*child, lParam)) return found;
  return nullptr;
}

Panel* ChildWithId(ModalBox& box, std::int32_t id) {
  for (Panel* child = PanelFirstChild(box); child; child = PanelNextSibling(*child))
    if (child->id == id) return child;
  return nullptr;
}

// Only marks the prompt as answered. The loop in ModalPromptBox sees ended and does the closing,
// so this may run deep inside a notification while the panels are still being walked.
void End(ModalBox& box, std::int32_t result, plat::WParam code) {
  box.result = result;
  box.ended = true;
  box.endCode = code;
}

// The button's rectangle is already in the box's coordinates, because the button was set up to
// draw on the box's surface. The pressed bit alone picks the picture, so the state must be updated
// before this runs.
void BlitButton(ModalBox& box, Panel& button) {
  const ButtonPicture* picture = PictureOf(button.id);
  if (!picture || !box.buttons || !box.surface) return;
  const plat::SurfaceRect& source = (button.state & kPanelPressed) ? picture->pressed : picture->normal;
  box.surface->BltFast(button.rect.left, button.rect.top, box.buttons.get(), &source, plat::kBltWait);
}

// A picture of the data set on a surface of its size with the display's palette and
// the cyan key; null (the loader has said why) when it cannot be had.
std::unique_ptr<plat::Surface> LoadPicture(MenuDisplay* display, const char* name) {
  plat::Bitmap bitmap;
  if (LoadUiBitmapFile(display, name, &bitmap) != kResultOk) return nullptr;
  auto surface = SurfaceCreateOffscreen(bitmap.width, bitmap.height, display);
  if (!surface) return nullptr;
  if (display->palette) surface->SetPalette(display->palette);
  SetColorKeyRGB(surface.get(), kMenuKeyColor);
  CopyBitmapToSurface(surface.get(), &bitmap, 0, 0, 0, 0);
  return surface;
}

void DrawLines(ModalBox& box, const char* text) {
  TextField* field = box.labelField.get();
  if (!field || !text) return;
  const std::string all = text;
  std::size_t start = 0;
  // The rows lie at y 90, 102 and 114; 126 ends the loop and further lines are dropped. A text
  // ending in a line feed makes start equal to the size once, which draws one last empty line.
  for (int y = kPromptFirstLineY; y < kPromptLinesEndY && start <= all.size(); y += kPromptLineStep) {
    std::size_t end = all.find('\n', start);
    if (end == std::string::npos) end = all.size();
    const std::string line = all.substr(start, end - start);
    TextFieldSetText(*field, line.c_str());
    // Centres by character count, which relies on fixed-width glyphs; a line wider than the prompt
    // gets a negative x.
    TextFieldSetPos(*field, (kPromptWidth - int(line.size()) * kMenuGlyphWidth) / 2, y);
    TextFieldDraw(*field, box.surface);
    if (end == all.size()) break;
    start = end + 1;
  }
}

}  // namespace

ModalBox::ModalBox(plat::Window* w, MenuDisplay* d, SoundManager* s) : Panel(w, d, s) {
  kind = kPanelKindModalBox;
  labelField = TextFieldCreate(kMenuFontPath, d, s, kMenuGlyphWidth, kMenuGlyphHeight, kMenuSheetOffset);
}

ModalBox::~ModalBox() {
  background.reset();
  buttons.reset();
}

std::unique_ptr<ModalBox> ModalBoxCreate(plat::Window* window, MenuDisplay* display, SoundManager* sounds) {
  return std::make_unique<ModalBox>(window, display, sounds);
}

void SetModalFrameHook(ModalFrameHook hook) { s_frameHook = hook; }

std::uint32_t ModalBoxOnEvent(ModalBox& box, plat::WParam wParam, plat::LParam lParam) {
  if ((wParam & 0xFFFF) != 1) return 0;
  Panel* panel = FindPanel(box, lParam);
  if (!panel) return 0;
  const std::uint32_t event = std::uint32_t(wParam >> 16) & 0xFFFF;
  // The box itself was set up with id 0, so a click on its bare area matches no answer and leaves
  // the prompt open.
  if (event == kPanelClicked && panel->id >= kModalOk && panel->id <= kModalNo) {
    End(box, panel->id, 1);
  } else if (event == kPanelStateChanged) {
    if ((panel->style & kPanelNoFace) && panel != &box) BlitButton(box, *panel);
    box.state |= kPanelNeedsPresent;
  }
  return 0;
}

// Y and N go through the window as a click notification instead of ending the box here, so they
// take the same path as the mouse. An OK box has neither button, so there both keys do nothing.
std::uint32_t ModalBoxKeyUp(ModalBox& box, plat::WParam key, plat::LParam) {
  if (key == kKeyEscape) {
    End(box, 0, 0);
  } else if (key == kKeyN || key == kKeyY) {
    if (Panel* button = ChildWithId(box, key == kKeyY ? kModalYes : kModalNo))
      plat::SendWindowMessage(box.window, kMsgPanelNotify, PanelNotifyWParam(kPanelClicked),
                              reinterpret_cast<plat::LParam>(button));
  }
  return 0;
}

void ModalBoxClose(ModalBox& box) {
  box.background.reset();
  box.buttons.reset();
  PanelRelease(box);
}

std::int32_t ModalPromptBox(ModalBox& box, const char* text, bool twoButtons) {
  // A handler inside the loop (even one reached from the box's own mouse walk) would
  // set the box up again under the running prompt.
  if (box.running) return 0;
  box.background = LoadPicture(box.display, kModalBlankPath);
  box.buttons = LoadPicture(box.display, kModalButtonPath);
  if (!box.background || !box.buttons ||
      PanelSetup(box, kPromptX, kPromptY, kPromptWidth, kPromptHeight, kPanelNoFace, 0, nullptr, nullptr) !=
          kResultOk) {
    ModalBoxClose(box);
    return 0;
  }
  const plat::SurfaceRect whole = {0, 0, kPromptWidth, kPromptHeight};
  // The background is copied once. It survives later mouse repaints because the box has
  // kPanelNoFace, which makes PanelDraw return at once.
  box.surface->BltFast(0, 0, box.background.get(), &whole, plat::kBltWait);
  DrawLines(box, text);
  const std::uint32_t buttonStyle = kPanelButton | kPanelNoFace;
  if (twoButtons) {
    // Passing the box's surface makes each button's rectangle relative to the box: Yes becomes 32,
    // 136 to 97, 159. The first blit is needed since no state change has drawn the button yet.
    if (Panel* yes = PanelAddChild(box, 32, 136, 66, 24, buttonStyle, kModalYes, nullptr, box.surface))
      BlitButton(box, *yes);
    if (Panel* no = PanelAddChild(box, 128, 136, 66, 24, buttonStyle, kModalNo, nullptr, box.surface))
      BlitButton(box, *no);
  } else if (Panel* ok = PanelAddChild(box, 65, 136, 93, 24, buttonStyle, kModalOk, nullptr, box.surface)) {
    BlitButton(box, *ok);
  }

  box.result = 0;
  box.ended = false;
  box.endCode = 0;
  box.running = true;
  std::vector<plat::Message> kept;  // navigation codes, posted again once closed
  bool quitTaken = false;
  plat::WParam quitCode = 0;
  while (!box.ended) {
    if (s_frameHook) s_frameHook();
    // Checked right after the hook, so a quit flag set there ends the prompt before another
    // message is handled.
    if (g_quitFlag) {
      End(box, 0, 0);
      break;
    }
    plat::Message message;
    // Testing ended here leaves the messages behind the answer in the queue for the caller's own
    // loop.
    while (!box.ended && plat::PeekWindowMessage(message)) {
      switch (message.message) {
        case plat::kMsgQuit:
          quitTaken = true;
          quitCode = message.wParam;
          End(box, 0, 0);
          break;
        case plat::kMsgSysCommand:
        case plat::kMsgSysKeyDown:
        case plat::kMsgSysKeyUp:
          break;
        case kMsgChangeScreen:
          kept.push_back(message);
          break;
        default:
          plat::DispatchWindowMessage(message);
          break;
      }
    }
    if (box.ended) break;
    FrontEndTick();
    SoundUpdate();
  }

  box.running = false;
  ModalBoxClose(box);
  // The reposts come after the loop, since a message put back inside it would be taken again on a
  // later pass.
  for (const plat::Message& m : kept) plat::PostWindowMessage(m.window, m.message, m.wParam, m.lParam);
  if (quitTaken) plat::PostQuitMessage(int(quitCode));
  return box.endCode ? box.result : 0;
}
