// Least version of the tally overlay: its view (z one below the console's) made at
// the first show and switched on and off; the overlay's drawing replaces this file.
#include <algorithm>
#include <new>

#include "interface/screen_exports.h"
#include "interface/world_settings.h"
#include "screen/core/contents.h"
#include "screen/core/module_state.h"

namespace {

class TallyContent : public ViewContent {
 public:
  int Kind() const override { return kContentTally; }
};

int s_tallyShown = 0;
View* s_tallyView = nullptr;
float s_renderPercentage = 100.0f;

}  // namespace

void TallySetShown(int shown) {
  if (!s_tallyView) {
    const int z = g_screen.world ? g_screen.world->console.pri - 1 : 2999;
    s_tallyView = ViewCreate(0, 0, 640, 480, z);
    if (!s_tallyView) return;
    if (TallyContent* content = new (std::nothrow) TallyContent) ViewAttachContent(s_tallyView, content);
  }
  s_tallyShown = shown ? 1 : 0;
  ViewOn(s_tallyView, s_tallyShown);
}

void TallyToggle() { TallySetShown(!s_tallyShown); }

int TallyShown() { return s_tallyShown; }

void ForgetTallyView() { s_tallyView = nullptr; }

Result SetRenderPercentage(float percent) {
  s_renderPercentage = std::clamp(percent, 0.0f, 100.0f);
  return kResultOk;
}
