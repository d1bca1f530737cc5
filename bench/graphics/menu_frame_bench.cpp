// One frame of a main menu on the menus' 640 x 480 x 16 display: the background, 25
// keyed pictures, four panels sliding in, the menu cursor, the flip and the presenter's
// conversion of the frame into the window. The budget is 2 ms on one core.
//
// Run: SDL_VIDEODRIVER=offscreen build/bench/menu_frame_bench
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "game/frontend/menu/menu_cursor.h"
#include "game/frontend/menu/menu_display.h"
#include "platform/display/window.h"

namespace {

// A picture of the display's depth: a pattern with a cyan keyed border and hole.
std::unique_ptr<plat::Surface> Picture(MenuDisplay* display, int width, int height, std::uint32_t seed) {
  auto s = SurfaceCreateOffscreen(width, height, display);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const bool key = x < 3 || y < 3 || x >= width - 3 || y >= height - 3 ||
                       (x > width / 3 && x < width / 2 && y > height / 3 && y < height / 2);
      s->SetPixelRgb(x, y, key ? 0x00FFFF : (seed * 2654435761u + std::uint32_t(x * 7 + y * 13)) & 0xF0F0F0);
    }
  SetColorKeyRGB(s.get(), kMenuKeyColor);
  return s;
}

struct MainMenu {
  MainMenu() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    plat::WindowDesc desc;
    window = plat::WindowCreate(desc);
    display = MenuDisplayCreate(window);
    MenuDisplaySetMode(display.get(), 640, 480, 16);
    background = Picture(display.get(), 640, 480, 1);
    background->ClearColorKey();
    for (int i = 0; i < 25; ++i) pictures.push_back(Picture(display.get(), 72, 40, std::uint32_t(i + 2)));
    for (int i = 0; i < 4; ++i) panels.push_back(Picture(display.get(), 220, 110, std::uint32_t(i + 40)));
    // The cursor's cells: a keyed 16 x 16 arrow, eight cells side by side.
    cursor = std::make_unique<MenuCursor>();
    cursor->display = display.get();
    cursor->surface = Picture(display.get(), 128, 16, 99);
    const plat::SurfaceRect cell{0, 0, 16, 16};
    TickerInit(cursor->ticker, 8, 75, &cell, 0);
    cursor->visible = true;
  }
  ~MainMenu() {
    MenuDisplayRelease(display.get());
    plat::WindowDestroy(window);
  }

  void Frame(int n) {
    plat::Surface* back = display->backBuffer;
    SurfaceBltFast(back, 0, 0, background.get(), nullptr);
    for (int i = 0; i < 25; ++i)
      SurfaceBltFast(back, 20 + (i % 5) * 120, 30 + (i / 5) * 80, pictures[i].get(), nullptr);
    // The panels slide in from the right edge, one pixel step a frame, and wrap.
    for (int i = 0; i < 4; ++i) {
      plat::SurfaceRect source{0, 0, 220, 110};
      plat::SurfaceRect target{640 - (n * 8 + i * 60) % 860, 10 + i * 115, 640, 480};
      if (ClipBlitRect(source, target)) SurfaceBltFast(back, target.left, target.top, panels[i].get(), &source);
    }
    plat::SetCursorPos(n % 640, (n * 3) % 480);
    MenuCursorDraw(cursor.get());
    display->primary->Flip();
  }

  plat::Window* window = nullptr;
  std::unique_ptr<MenuDisplay> display;
  std::unique_ptr<plat::Surface> background;
  std::vector<std::unique_ptr<plat::Surface>> pictures, panels;
  std::unique_ptr<MenuCursor> cursor;
};

void BM_MainMenuFrame(benchmark::State& state) {
  MainMenu menu;
  if (!menu.window || !menu.display->backBuffer) {
    state.SkipWithError("no window or display");
    return;
  }
  int n = 0;
  for (auto _ : state) menu.Frame(n++);
  plat::Frame shown;
  if (!plat::WindowLastFrame(menu.window, shown)) state.SkipWithError("the frames were not presented");
}
BENCHMARK(BM_MainMenuFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
