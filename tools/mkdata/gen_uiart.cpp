// The menus' pictures, drawn from a small list of drawing steps:
//   uiart UIArt/UIS4_A0.bmp source=UIS4_A0.art
// source: the steps, beside the line's description file. Its lines (blank lines and
// '#' lines skipped; colours as r,g,b):
//   size <width> <height>            first; the picture starts black
//   bits <8|24>                      8: palettised with the colours used (at most 256)
//   fill <x> <y> <w> <h> <colour>
//   vgrad <x> <y> <w> <h> <top colour> <bottom colour> <steps>   bands from top to bottom
//   bevel <x> <y> <w> <h> <face> <light> <dark> <edge>           a raised box
//   frame <x> <y> <w> <h> <colour> <edge>                        an outline inside the box
//   key <x> <y> <w> <h>              cyan 0,255,255: the menus' transparent colour
//   label <x> <y> <scale> <colour> <text...>   in the platform layer's font
//   grid <x> <y> <cell w> <cell h> <columns> <rows> <colour>     cell outlines
//   disc <cx> <cy> <radius> <colour>
//   tri <x0> <y0> <x1> <y1> <x2> <y2> <colour>                   pixel centres inside
//   glyphs <x> <y> <cell w> <cell h> <columns> <first> <last> <colour>
//                                    characters first..last in the platform layer's
//                                    font, one per cell, row by row (a font sheet)
// Every colour but the key itself must stay apart from it in RGB 5:6:5 (0x07FF), or
// it would turn transparent on the menus' 16-bit display.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "common/writers/bmp_writer.h"
#include "platform/display/bitmap_font.h"
#include "tools/mkdata/generators.h"

namespace mkdata {

namespace {

constexpr std::uint32_t kKey = 0x00FFFF;

bool ParseColour(const std::string& text, std::uint32_t& out) {
  int r = -1, g = -1, b = -1;
  char c1 = 0, c2 = 0;
  std::istringstream in(text);
  if (!(in >> r >> c1 >> g >> c2 >> b) || c1 != ',' || c2 != ',' || r < 0 || r > 255 || g < 0 || g > 255 || b < 0 ||
      b > 255)
    return false;
  out = (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) | std::uint32_t(b);
  return true;
}

std::uint32_t Rgb565(std::uint32_t rgb) {
  return (((rgb >> 19) & 31) << 11) | (((rgb >> 10) & 63) << 5) | ((rgb >> 3) & 31);
}

std::uint32_t Mix(std::uint32_t a, std::uint32_t b, double t) {
  std::uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const double ca = double((a >> shift) & 255), cb = double((b >> shift) & 255);
    out |= std::uint32_t(std::lround(ca + (cb - ca) * t)) << shift;
  }
  return out;
}

struct Canvas {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;
  void Fill(int x, int y, int w, int h, std::uint32_t c) {
    for (int row = std::max(y, 0); row < std::min(y + h, height); ++row)
      for (int col = std::max(x, 0); col < std::min(x + w, width); ++col) pixels[std::size_t(row) * width + col] = c;
  }
  void Frame(int x, int y, int w, int h, std::uint32_t c, int edge) {
    Fill(x, y, w, edge, c);
    Fill(x, y + h - edge, w, edge, c);
    Fill(x, y, edge, h, c);
    Fill(x + w - edge, y, edge, h, c);
  }
};

bool Step(Canvas& canvas, int& bits, std::istringstream& in, const std::string& op, std::string& error) {
  auto ints = [&](int n, int* out) {
    for (int i = 0; i < n; ++i)
      if (!(in >> out[i])) return false;
    return true;
  };
  auto colours = [&](int n, std::uint32_t* out) {
    for (int i = 0; i < n; ++i) {
      std::string word;
      if (!(in >> word) || !ParseColour(word, out[i])) return false;
    }
    return true;
  };
  int v[8];
  std::uint32_t c[3];
  if (op == "size") {
    if (!ints(2, v) || v[0] < 1 || v[1] < 1 || v[0] > 4096 || v[1] > 4096)
      return error = "size needs 1..4096 x 1..4096", false;
    canvas.width = v[0], canvas.height = v[1];
    canvas.pixels.assign(std::size_t(v[0]) * v[1], 0);
    return true;
  }
  if (canvas.width == 0) return error = "the first step must be size", false;
  if (op == "bits") {
    if (!ints(1, v) || (v[0] != 8 && v[0] != 24)) return error = "bits must be 8 or 24", false;
    bits = v[0];
  } else if (op == "fill") {
    if (!ints(4, v) || !colours(1, c)) return error = "fill x y w h colour", false;
    canvas.Fill(v[0], v[1], v[2], v[3], c[0]);
  } else if (op == "vgrad") {
    if (!ints(4, v) || !colours(2, c) || !ints(1, v + 4) || v[4] < 1 || v[4] > 200)
      return error = "vgrad x y w h top bottom steps(1..200)", false;
    for (int row = 0; row < v[3]; ++row) {
      const int band = int(std::int64_t(row) * v[4] / v[3]);
      canvas.Fill(v[0], v[1] + row, v[2], 1, Mix(c[0], c[1], v[4] > 1 ? double(band) / (v[4] - 1) : 0.0));
    }
  } else if (op == "glyphs") {
    if (!ints(7, v) || !colours(1, c) || v[2] < 1 || v[3] < 1 || v[4] < 1 || v[5] < 32 || v[6] > 126 ||
        v[5] > v[6])
      return error = "glyphs x y cell_w cell_h columns first(32..) last(..126) colour", false;
    // The 5 x 8 glyph two pixels in from the cell's left and one down from its top.
    for (int ch = v[5]; ch <= v[6]; ++ch) {
      const int i = ch - v[5], cx = v[0] + (i % v[4]) * v[2], cy = v[1] + (i / v[4]) * v[3];
      const char text[1] = {char(ch)};
      plat::FontDrawText(canvas.pixels.data(), canvas.width, canvas.height, cx + 2, cy + 1, std::string_view(text, 1),
                         1, c[0], cx, cy, cx + v[2], cy + v[3]);
    }
  } else if (op == "bevel") {
    if (!ints(4, v) || !colours(3, c) || !ints(1, v + 4) || v[4] < 1)
      return error = "bevel x y w h face light dark edge", false;
    canvas.Fill(v[0], v[1], v[2], v[3], c[0]);
    for (int e = 0; e < v[4]; ++e) {
      canvas.Fill(v[0] + e, v[1] + e, v[2] - 2 * e, 1, c[1]);               // top
      canvas.Fill(v[0] + e, v[1] + e, 1, v[3] - 2 * e, c[1]);               // left
      canvas.Fill(v[0] + e, v[1] + v[3] - 1 - e, v[2] - 2 * e, 1, c[2]);    // bottom
      canvas.Fill(v[0] + v[2] - 1 - e, v[1] + e, 1, v[3] - 2 * e, c[2]);    // right
    }
  } else if (op == "frame") {
    if (!ints(4, v) || !colours(1, c) || !ints(1, v + 4) || v[4] < 1) return error = "frame x y w h colour edge", false;
    canvas.Frame(v[0], v[1], v[2], v[3], c[0], v[4]);
  } else if (op == "key") {
    if (!ints(4, v)) return error = "key x y w h", false;
    canvas.Fill(v[0], v[1], v[2], v[3], kKey);
  } else if (op == "label") {
    if (!ints(3, v) || v[2] < 1 || v[2] > 16 || !colours(1, c))
      return error = "label x y scale(1..16) colour text", false;
    std::string text;
    std::getline(in, text);
    const std::size_t first = text.find_first_not_of(' ');
    text = first == std::string::npos ? std::string() : text.substr(first);
    if (text.empty()) return error = "label without text", false;
    plat::FontDrawText(canvas.pixels.data(), canvas.width, canvas.height, v[0], v[1], text, v[2], c[0], 0, 0,
                       canvas.width, canvas.height);
  } else if (op == "grid") {
    if (!ints(6, v) || v[2] < 1 || v[3] < 1 || v[4] < 1 || v[5] < 1 || !colours(1, c))
      return error = "grid x y cellw cellh columns rows colour", false;
    for (int row = 0; row < v[5]; ++row)
      for (int col = 0; col < v[4]; ++col) canvas.Frame(v[0] + col * v[2], v[1] + row * v[3], v[2], v[3], c[0], 1);
  } else if (op == "disc") {
    if (!ints(3, v) || v[2] < 0 || !colours(1, c)) return error = "disc cx cy radius colour", false;
    for (int dy = -v[2]; dy <= v[2]; ++dy)
      for (int dx = -v[2]; dx <= v[2]; ++dx)
        if (dx * dx + dy * dy <= v[2] * v[2]) canvas.Fill(v[0] + dx, v[1] + dy, 1, 1, c[0]);
  } else if (op == "tri") {
    if (!ints(6, v) || !colours(1, c)) return error = "tri x0 y0 x1 y1 x2 y2 colour", false;
    auto side = [](double ax, double ay, double bx, double by, double px, double py) {
      return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
    };
    const int x0 = std::min({v[0], v[2], v[4]}), x1 = std::max({v[0], v[2], v[4]});
    const int y0 = std::min({v[1], v[3], v[5]}), y1 = std::max({v[1], v[3], v[5]});
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        const double px = x + 0.5, py = y + 0.5;
        const double a = side(v[0], v[1], v[2], v[3], px, py), b = side(v[2], v[3], v[4], v[5], px, py),
                     d = side(v[4], v[5], v[0], v[1], px, py);
        if ((a >= 0 && b >= 0 && d >= 0) || (a <= 0 && b <= 0 && d <= 0)) canvas.Fill(x, y, 1, 1, c[0]);
      }
  } else {
    return error = "unknown step \"" + op + "\"", false;
  }
  return true;
}

}  // namespace

bool GenerateUiArt(Params& params, std::vector<std::uint8_t>& out) {
  const std::string source = params.Text("source", "");
  if (!params.error.empty()) return false;
  if (source.empty() || source.find("..") != std::string::npos || source[0] == '/') {
    params.error = "source= must name a list of drawing steps beside this file";
    return false;
  }
  const std::string path = params.folder.empty() ? source : params.folder + "/" + source;
  std::ifstream file(path);
  if (!file) {
    params.error = "cannot read " + path;
    return false;
  }
  Canvas canvas;
  int bits = 24;
  std::string line;
  for (int number = 1; std::getline(file, line); ++number) {
    std::istringstream in(line);
    std::string op, error;
    if (!(in >> op) || op[0] == '#') continue;
    if (!Step(canvas, bits, in, op, error)) {
      params.error = path + ":" + std::to_string(number) + ": " + error;
      return false;
    }
  }
  if (canvas.width == 0) {
    params.error = path + " draws nothing (no size step)";
    return false;
  }
  std::map<std::uint32_t, int> used;
  for (std::uint32_t p : canvas.pixels) {
    if (p != kKey && Rgb565(p) == Rgb565(kKey)) {
      char text[96];
      std::snprintf(text, sizeof text, "colour %u,%u,%u would turn transparent (it is the key 0x07FF in RGB 5:6:5)",
                    unsigned(p >> 16), unsigned((p >> 8) & 255), unsigned(p & 255));
      params.error = path + ": " + text;
      return false;
    }
    used.emplace(p, 0);
  }
  BmpPicture picture;
  if (bits == 24) {
    picture.Resize(canvas.width, canvas.height, 24);
    for (int y = 0; y < canvas.height; ++y)
      for (int x = 0; x < canvas.width; ++x) picture.SetRgb(x, y, canvas.pixels[std::size_t(y) * canvas.width + x]);
  } else {
    if (used.size() > 256) {
      params.error = path + ": " + std::to_string(used.size()) + " colours do not fit an 8-bit picture";
      return false;
    }
    picture.Resize(canvas.width, canvas.height, 8);
    int index = 0;
    for (auto& [colour, slot] : used) {
      slot = index;
      picture.palette[std::size_t(index++)] = colour;
    }
    picture.colorsUsed = std::uint32_t(used.size());
    picture.paletteEntries = int(used.size());
    for (int y = 0; y < canvas.height; ++y)
      for (int x = 0; x < canvas.width; ++x)
        picture.SetIndex(x, y, std::uint8_t(used[canvas.pixels[std::size_t(y) * canvas.width + x]]));
  }
  out = EncodeBmp(picture);
  return true;
}

}  // namespace mkdata
