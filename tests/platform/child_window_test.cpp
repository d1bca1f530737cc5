// Child windows: rectangles of a parent with procedures of their own, whose frames
// are composed into the parent's and which take the mouse messages over them.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/input/keys.h"
#include "platform/display/window.h"

namespace {

using plat::LParam;
using plat::LResult;
using plat::Window;
using plat::WParam;

struct Click {
  Window* window;
  int x, y;
  bool operator==(const Click&) const = default;
};
std::vector<Click> g_clicks;
int g_paints = 0;

LResult ChildProc(Window* w, std::uint32_t msg, WParam wp, LParam lp) {
  if (msg == plat::kMsgLButtonDown) g_clicks.push_back({w, std::int16_t(lp & 0xFFFF), std::int16_t(lp >> 16)});
  if (msg == plat::kMsgPaint) ++g_paints;
  return plat::DefaultWindowProc(w, msg, wp, lp);
}

void Pump() {
  plat::Message m;
  while (plat::PeekWindowMessage(m)) plat::DispatchWindowMessage(m);
}

void Present(Window* w, int width, int height, std::uint32_t colour) {
  std::vector<std::uint32_t> px(std::size_t(width * height), colour);
  ASSERT_TRUE(plat::WindowPresent(w, px.data(), width, height, width * 4, plat::PixelFormat::kXrgb8888));
}

std::uint32_t At(Window* w, int x, int y) {
  plat::Frame f;
  EXPECT_TRUE(plat::WindowLastFrame(w, f));
  return f.pixels.empty() ? 0xDEAD : f.pixels[std::size_t(y * f.width + x)];
}

class ChildWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_clicks.clear();
    g_paints = 0;
    plat::WindowDesc desc;
    desc.width = 64;
    desc.height = 48;
    parent_ = plat::WindowCreate(desc);
    ASSERT_NE(parent_, nullptr);
    // Two overlapping children: b over a where they meet, b reaching past the parent.
    a_ = plat::ChildWindowCreate(parent_, 0, 0, 32, 24, ChildProc, nullptr);
    b_ = plat::ChildWindowCreate(parent_, 16, 12, 64, 48, ChildProc, nullptr);
    ASSERT_TRUE(a_ && b_);
    Pump();
  }
  void TearDown() override { plat::WindowDestroy(parent_); }
  Window* parent_ = nullptr;
  Window* a_ = nullptr;
  Window* b_ = nullptr;
};

TEST_F(ChildWindowTest, FramesAreComposedOverTheParentsOwnInTheirOrder) {
  Present(parent_, 64, 48, 0x101010);
  Present(a_, 32, 24, 0xAA0000);
  Present(b_, 64, 48, 0x00BB00);
  EXPECT_EQ(At(parent_, 2, 2), 0xAA0000u);
  EXPECT_EQ(At(parent_, 20, 16), 0x00BB00u) << "b is over a";
  EXPECT_EQ(At(parent_, 63, 47), 0x00BB00u) << "clipped to the parent";
  EXPECT_EQ(At(parent_, 40, 4), 0x101010u) << "the parent's own pixels";
  // The parent's own frame again: still under its children.
  Present(parent_, 64, 48, 0x202020);
  EXPECT_EQ(At(parent_, 2, 2), 0xAA0000u);
  EXPECT_EQ(At(parent_, 40, 4), 0x202020u);
  // Put under its sibling, b no longer covers a; destroyed, it leaves a's pixels alone.
  plat::ChildWindowToBottom(b_);
  EXPECT_EQ(At(parent_, 20, 16), 0xAA0000u);
  plat::WindowDestroy(a_);
  EXPECT_EQ(At(parent_, 2, 2), 0x202020u);
  EXPECT_EQ(At(parent_, 20, 16), 0x00BB00u);
}

TEST_F(ChildWindowTest, MouseMessagesGoToTheTopmostChildUnderThePoint) {
  auto click = [this](int x, int y) {
    plat::PostWindowMessage(parent_, plat::kMsgLButtonDown, 1, LParam(plat::MousePosition(x, y)));
    Pump();
  };
  click(2, 3);
  click(20, 16);
  click(40, 4);  // over no child: the parent's (default) procedure
  plat::ChildWindowToBottom(b_);
  click(20, 16);
  EXPECT_EQ(g_clicks, (std::vector<Click>{{a_, 2, 3}, {b_, 4, 4}, {a_, 20, 16}}));
}

TEST_F(ChildWindowTest, RepaintsAreAskedForOnceAndChildrenGoWithTheirParent) {
  plat::WindowInvalidate(a_);
  plat::WindowInvalidate(a_);
  plat::WindowInvalidate(b_);
  Pump();
  EXPECT_EQ(g_paints, 2);
  EXPECT_EQ(plat::ChildWindowCreate(a_, 0, 0, 4, 4, ChildProc, nullptr), nullptr) << "no child of a child";
  EXPECT_EQ(plat::ChildWindowCreate(nullptr, 0, 0, 4, 4, ChildProc, nullptr), nullptr);
  plat::WindowDestroy(parent_);
  EXPECT_FALSE(plat::WindowExists(a_));
  EXPECT_FALSE(plat::WindowExists(b_));
  parent_ = nullptr;
}

}  // namespace
