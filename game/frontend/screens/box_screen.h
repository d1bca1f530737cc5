// The base of the screens that ask their questions in a modal box: it holds the box,
// and while the box is open the screen's mouse, keys and modal results are the box's.
// A screen overrides the input it handles itself; what it leaves to this base goes to
// the open box and does nothing while the box is closed.
#pragma once

#include <cstdint>
#include <memory>

#include "game/frontend/menu/menu_screen.h"
#include "game/frontend/screens/screen_common.h"

struct ModalBox;

class BoxScreen : public MenuScreen {
 public:
  ~BoxScreen() override;

  std::uint32_t OnLButtonDown(WParam, LParam) override;
  std::uint32_t OnLButtonUp(WParam, LParam) override;
  std::uint32_t OnKeyDown(WParam, LParam) override;
  std::uint32_t OnMouseMove(WParam, LParam) override;
  std::uint32_t OnKeyUp(WParam, LParam) override;
  std::uint32_t OnModalResult1(WParam, LParam) override;

 protected:
  BoxScreen() = default;

  bool BoxOpen() const { return ScreenBoxOpen(box_.get()); }
  // The input to the box while it is open (true), else nothing (false).
  bool ToOpenBox(BoxInput input, WParam wParam, LParam lParam) {
    return ForwardToOpenBox(box_.get(), input, wParam, lParam);
  }

  std::unique_ptr<ModalBox> box_;
};
