/*
 * Paints a small picture into a pixel vector from fixed coordinates. The monitor goes first and
 * the landscape over its screen area, since later drawing simply replaces earlier pixels. All of
 * it goes through one canvas that clips to the picture. The result is built once and kept, so
 * pointers to its pixels stay valid while the program runs.
 */
#include "gfxprobe/setup_picture.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr std::uint32_t kBackground = 0xC0C0C0;  // the dialog's face colour
constexpr std::uint32_t kBezel = 0x34343C;
constexpr std::uint32_t kBezelLight = 0x6A6A74;
constexpr std::uint32_t kBezelDark = 0x18181C;

// The screen inside the bezel, and its horizon.
constexpr int kScreenX0 = 12, kScreenY0 = 9, kScreenX1 = 117, kScreenY1 = 67;
// Sky fills rows 9 to 43, ground rows 44 to 66.
constexpr int kHorizon = 44;

// Nothing is clamped: a channel outside 0..255 would spill into its neighbours.
std::uint32_t Rgb(int r, int g, int b) { return std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | std::uint32_t(b); }

// Whole-number blend from a (t = 0) towards b: Mix(20, 150, 17, 35) is 20 + 2210 / 35 = 83. The
// callers keep t below range, so b itself is not reached.
int Mix(int a, int b, int t, int range) { return a + (b - a) * t / std::max(1, range); }

// Holds only a reference: the vector must outlive the canvas and already have its full size.
class Canvas {
 public:
  explicit Canvas(std::vector<std::uint32_t>& pixels) : pixels_(pixels) {}
  void Put(int x, int y, std::uint32_t c) {
    if (x >= 0 && y >= 0 && x < kSetupPictureWidth && y < kSetupPictureHeight)
      pixels_[std::size_t(y) * kSetupPictureWidth + std::size_t(x)] = c;
  }
  void Box(int x0, int y0, int x1, int y1, std::uint32_t c) {  // [x0, x1) x [y0, y1)
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) Put(x, y, c);
  }
  // Rows y0..y1 of the screen between the edges of a shape given per row.
  template <class Span>
  void Shape(int y0, int y1, Span span, std::uint32_t c) {
    // span answers the left edge and the exclusive right edge. Only the columns are clipped to the
    // screen, so the caller must choose rows inside it.
    for (int y = y0; y < y1; ++y) {
      auto [a, b] = span(y);
      for (int x = std::max(a, kScreenX0); x < std::min(b, kScreenX1); ++x) Put(x, y, c);
    }
  }

 private:
  std::vector<std::uint32_t>& pixels_;
};

void DrawMonitor(Canvas& c) {
  c.Box(4, 2, 125, 75, kBezel);
  c.Box(4, 2, 125, 3, kBezelLight);
  c.Box(4, 2, 5, 75, kBezelLight);
  c.Box(4, 74, 125, 75, kBezelDark);
  c.Box(124, 2, 125, 75, kBezelDark);
  // Dark above and left, light below and right, the reverse of the case's edges, makes the screen
  // look sunken.
  c.Box(kScreenX0 - 1, kScreenY0 - 1, kScreenX1 + 1, kScreenY0, kBezelDark);
  c.Box(kScreenX0 - 1, kScreenY0 - 1, kScreenX0, kScreenY1 + 1, kBezelDark);
  c.Box(kScreenX0 - 1, kScreenY1, kScreenX1 + 1, kScreenY1 + 1, kBezelLight);
  c.Box(kScreenX1, kScreenY0 - 1, kScreenX1 + 1, kScreenY1 + 1, kBezelLight);
  c.Box(104, 70, 110, 72, 0x40D040);  // the power light
  // Neck and foot.
  c.Box(54, 75, 75, 81, kBezelDark);
  c.Box(36, 81, 93, 87, kBezel);
  c.Box(36, 81, 93, 82, kBezelLight);
  c.Box(36, 86, 93, 87, kBezelDark);
}

void DrawLandscape(Canvas& c) {
  // Sky from deep blue to a pale horizon, the sun, and two blue-grey mountains.
  for (int y = kScreenY0; y < kHorizon; ++y) {
    int t = y - kScreenY0, range = kHorizon - kScreenY0;
    c.Box(kScreenX0, y, kScreenX1, y + 1, Rgb(Mix(20, 150, t, range), Mix(40, 190, t, range), Mix(110, 235, t, range)));
  }
  // A disc of radius 6 with a paler core of radius 4: offset (3, 3) gives 18, above 16, and so
  // takes the outer colour.
  for (int y = -6; y <= 6; ++y)
    for (int x = -6; x <= 6; ++x)
      if (x * x + y * y <= 36) c.Put(95 + x, 20 + y, y * y + x * x <= 16 ? 0xFFF4A0 : 0xFFD850);
  // The half width grows by 1.5 pixels a row from the peak at (40, 24): row 27 gives 9 / 2 = 4, so
  // columns 36 to 43.
  c.Shape(24, kHorizon, [](int y) { int h = (y - 24) * 3 / 2; return std::pair{40 - h, 40 + h}; }, 0x5A6688);
  c.Shape(30, kHorizon, [](int y) { int h = (y - 30) * 2; return std::pair{70 - h, 70 + h}; }, 0x4A5470);
  // Repeats the first mountain's slope for its top four rows, so the pale cap fits its edges
  // exactly.
  c.Shape(24, 28, [](int y) { int h = (y - 24) * 3 / 2; return std::pair{40 - h, 40 + h}; }, 0xE8ECF4);

  // Ground: darker towards the viewer, with a grid running to the vanishing point.
  for (int y = kHorizon; y < kScreenY1; ++y) {
    int t = y - kHorizon, range = kScreenY1 - kHorizon;
    c.Box(kScreenX0, y, kScreenX1, y + 1, Rgb(Mix(70, 30, t, range), Mix(140, 90, t, range), Mix(60, 30, t, range)));
  }
  const int vanishX = 64;
  for (int k = -8; k <= 8; ++k)
    for (int y = kHorizon + 1; y < kScreenY1; ++y) {
      // Multiplying before dividing matters: (y - kHorizon) / 23 alone would be 0 in every row.
      // For k = 1 the line reaches column 77 in the last row.
      int x = vanishX + k * 14 * (y - kHorizon) / (kScreenY1 - kHorizon);
      // The outer lines leave the screen, and Put alone would let them run over the bezel.
      if (x >= kScreenX0 && x < kScreenX1) c.Put(x, y, 0x2E6A2A);
    }
  for (int step = 1; step <= 5; ++step) {
    // Squared steps widen the gaps towards the viewer: rows 44, 47, 52 and 58. The fifth gives 67,
    // already the bezel, which the test below rejects.
    int y = kHorizon + (kScreenY1 - kHorizon) * step * step / 25;
    if (y < kScreenY1) c.Box(kScreenX0, y, kScreenX1, y + 1, 0x2E6A2A);
  }

  // A tank on the plain: tracks, hull, turret and gun.
  c.Box(30, 58, 58, 62, 0x202418);
  for (int x = 31; x < 58; x += 4) c.Put(x, 60, 0x5A5E48);
  c.Box(32, 53, 56, 58, 0x5E6A34);
  c.Box(32, 53, 56, 54, 0x8A9650);
  c.Box(38, 49, 49, 53, 0x4E5A2C);
  c.Box(38, 49, 49, 50, 0x7A8646);
  c.Box(49, 50, 66, 52, 0x3A4220);
}

}  // namespace

const std::vector<std::uint32_t>& SetupPicture() {
  static const std::vector<std::uint32_t> picture = [] {
    // What the monitor leaves uncovered keeps the dialog's colour, so the picture shows no border.
    std::vector<std::uint32_t> pixels(std::size_t(kSetupPictureWidth) * kSetupPictureHeight, kBackground);
    Canvas canvas(pixels);
    DrawMonitor(canvas);
    DrawLandscape(canvas);
    return pixels;
  }();
  return picture;
}
