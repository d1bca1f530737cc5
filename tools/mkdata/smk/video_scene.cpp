/*
 * Turns key/value settings into a checked scene and computes from it the pixels, palette and sound
 * of any frame. SceneFromValues comes first: the drawing code relies on the ranges and multiples
 * of 4 it enforces and does not clip. SceneMovie then walks the frames in order, calling
 * ScenePixels, ScenePalette and SceneSound for each. Those depend only on the scene and the frame
 * number, with no state carried between calls, so a single frame can be recomputed alone and
 * compared.
 */
#include "tools/mkdata/smk/video_scene.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "platform/display/bitmap_font.h"

namespace mkdata {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Rejects empty text and trailing characters. A number too large for long is caught too, since
// strtol then returns the limit of long, which falls outside min..max. `out` is written only on
// success.
bool ParseInt(const std::string& text, long min, long max, long* out) {
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end || v < min || v > max) return false;
  *out = v;
  return true;
}

// The digits are checked one by one because strtoul alone would also accept a sign, leading spaces
// or a 0x prefix.
bool ParseColour(const std::string& text, std::uint32_t* out) {
  if (text.size() != 6) return false;
  for (char c : text)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  *out = std::uint32_t(std::strtoul(text.c_str(), nullptr, 16));
  return true;
}

// A position sliding at `speed` over 0..range and bouncing off both ends.
int Bounce(int start, int speed, int frame, int range) {
  if (range <= 0) return 0;
  // The path is unfolded into a there-and-back trip of twice the range, then folded. With range
  // 100, start 96 and speed 8, frame 2 gives 112, which folds to 88.
  const long period = 2L * range;
  long p = (long(start) + long(speed) * frame) % period;
  // The remainder keeps the sign of a leftward or upward move: start 4, speed -8, frame 1 gives
  // -4, which becomes 196 and folds to 4.
  if (p < 0) p += period;
  return int(p > range ? period - p : p);
}

// An xorshift step. A state of zero would stay zero for good.
std::uint32_t NextRandom(std::uint32_t& state) {
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  return state;
}

}  // namespace

bool SceneFromValues(const std::function<std::string(const std::string&, const std::string&)>& get,
                     VideoScene* s, std::string* error) {
  // Only the first error is kept, and a rejected value leaves its target unchanged; reading
  // continues with the next key.
  auto integer = [&](const char* key, long fallback, long min, long max, int* out) {
    const std::string text = get(key, std::to_string(fallback));
    long v = 0;
    if (!ParseInt(text, min, max, &v)) {
      if (error->empty())
        *error = std::string(key) + "=" + text + " must be a whole number in " + std::to_string(min) + ".." +
                 std::to_string(max);
      return;
    }
    *out = int(v);
  };
  auto colour = [&](const char* key, const char* fallback, std::uint32_t* out) {
    const std::string text = get(key, fallback);
    if (!ParseColour(text, out) && error->empty()) *error = std::string(key) + "=" + text + " must be RRGGBB";
  };
  error->clear();
  integer("width", 640, 4, 2048, &s->width);
  integer("height", 480, 4, 2048, &s->height);
  integer("frames", 60, 1, 3000, &s->frames);
  integer("fps", 30, 1, 100, &s->framesPerSecond);
  colour("background", "102040", &s->background);
  s->text = get("text", "");
  colour("text_color", "ffffff", &s->textColour);
  integer("text_scale", 10, 1, 64, &s->textScale);
  integer("shape_size", 64, 4, 1024, &s->shapeSize);
  integer("speed", 8, 0, 64, &s->speed);
  integer("fade", 10, 0, 1000, &s->fadeFrames);
  // Read into plain ints because the scene's fields have other types than the lambda writes.
  int tone = 440, toneMs = 400, seed = 1;
  integer("tone", 440, 0, 10000, &tone);
  integer("tone_ms", 400, 0, 60000, &toneMs);
  integer("seed", 1, 1, 1000000, &seed);
  s->tone = tone;
  s->toneMs = toneMs;
  s->seed = std::uint32_t(seed);
  s->shapeColours.clear();
  const std::string shapes = get("shapes", "");
  for (std::size_t at = 0; at < shapes.size();) {
    // Without a further comma, find returns npos, which min cuts to the end of the text. An empty
    // list gives no shapes, and one trailing comma is accepted, but an empty entry between commas
    // is an error.
    const std::size_t comma = std::min(shapes.find(',', at), shapes.size());
    std::uint32_t c = 0;
    if (!ParseColour(shapes.substr(at, comma - at), &c)) {
      if (error->empty()) *error = "shapes=" + shapes + " must be RRGGBB colours separated by commas";
      break;
    }
    s->shapeColours.push_back(c);
    at = comma + 1;
  }
  // The checks below combine several fields, so they run only once each value has passed its own
  // range.
  if (!error->empty()) return false;
  for (char& c : s->text) c = char(std::toupper(static_cast<unsigned char>(c)));
  if (s->width % 4 || s->height % 4) *error = "width and height must be multiples of 4";
  else if (s->shapeSize % 4 || s->speed % 4) *error = "shape_size and speed must be multiples of 4";
  else if (int(s->shapeColours.size()) > kSceneMaxShapes) *error = "at most 8 shapes";
  else if (s->shapeSize > s->width || s->shapeSize > s->height) *error = "the shapes are larger than the frame";
  else if (s->tone * 2 >= kSceneSoundRate) *error = "tone must lie below half the sound rate";
  else if (kSceneSoundRate % std::uint32_t(s->framesPerSecond)) *error = "fps must divide the sound rate 22050";
  else {
    const SceneRect box = SceneTextBox(*s);
    if (box.width > s->width || box.height > s->height) *error = "the text does not fit the frame";
  }
  return error->empty();
}

SceneRect SceneShape(const VideoScene& s, int i, int frame) {
  // The state is rebuilt from the seed and shape number on each call, so a shape has the same
  // start and direction in whichever frame is asked for. The order of the draws below is part of
  // the result: swapping them moves the shapes.
  std::uint32_t state = s.seed * 2654435761u + std::uint32_t(i) * 40503u + 1;
  for (int k = 0; k < 4; ++k) NextRandom(state);
  const int rangeX = s.width - s.shapeSize, rangeY = s.height - s.shapeSize;
  // Picks a multiple of 4 from 0 up to the range inclusive: width 640 and size 64 give range 576
  // and 145 possible columns.
  const int x0 = int(NextRandom(state) % std::uint32_t(rangeX / 4 + 1)) * 4;
  const int y0 = int(NextRandom(state) % std::uint32_t(rangeY / 4 + 1)) * 4;
  const int dx = (NextRandom(state) & 1) ? s.speed : -s.speed;
  const int dy = (NextRandom(state) & 1) ? s.speed : -s.speed;
  return {Bounce(x0, dx, frame, rangeX), Bounce(y0, dy, frame, rangeY), s.shapeSize, s.shapeSize};
}

SceneRect SceneTextBox(const VideoScene& s) {
  const int n = int(s.text.size());
  // The last character's cell counts one font pixel less, so the spacing after it does not shift
  // the centring.
  const int width = n ? (n * plat::kFontCellWidth - 1) * s.textScale : 0;
  const int height = n ? plat::kFontGlyphHeight * s.textScale : 0;
  // An odd column and a row off the block grid, so that the strokes cut blocks.
  return {((s.width - width) / 2) | 1, (s.height - height) / 2 + 2, width, height};
}

bool SceneTextPixel(const VideoScene& s, int c, int column, int row) {
  if (c < 0 || c >= int(s.text.size()) || column < 0 || column >= plat::kFontGlyphWidth || row < 0 ||
      row >= plat::kFontGlyphHeight)
    return false;
  // The leftmost column is the highest of the glyph's bits, hence the reversed shift.
  return (plat::FontGlyph(s.text[std::size_t(c)])[row] >> (plat::kFontGlyphWidth - 1 - column)) & 1;
}

// Paints back to front: background, shapes in list order, then text, so a later shape covers an
// earlier one and the word covers them all.
std::vector<std::uint8_t> ScenePixels(const VideoScene& s, int frame) {
  std::vector<std::uint8_t> p(std::size_t(s.width) * s.height, kSceneBackgroundIndex);
  for (int i = 0; i < int(s.shapeColours.size()); ++i) {
    const SceneRect r = SceneShape(s, i, frame);
    for (int y = r.y; y < r.y + r.height; ++y)
      std::fill_n(p.begin() + std::ptrdiff_t(y) * s.width + r.x, r.width, std::uint8_t(kSceneFirstShapeIndex + i));
  }
  const SceneRect box = SceneTextBox(s);
  for (int c = 0; c < int(s.text.size()); ++c)
    for (int row = 0; row < plat::kFontGlyphHeight; ++row)
      for (int column = 0; column < plat::kFontGlyphWidth; ++column) {
        if (!SceneTextPixel(s, c, column, row)) continue;
        const int x0 = box.x + (c * plat::kFontCellWidth + column) * s.textScale, y0 = box.y + row * s.textScale;
        for (int y = y0; y < y0 + s.textScale; ++y)
          std::fill_n(p.begin() + std::ptrdiff_t(y) * s.width + x0, s.textScale, kSceneTextIndex);
      }
  return p;
}

SmkPalette ScenePalette(const VideoScene& s, int frame) {
  double k = 1;
  // The smaller of the two ramps wins, so overlapping fades never reach full brightness. With 60
  // frames and a fade of 10, frame 0 has 0.1, frames 9 to 50 have 1, and frame 59 has 0.1.
  if (s.fadeFrames > 0)
    k = std::min({1.0, double(frame + 1) / s.fadeFrames, double(s.frames - frame) / s.fadeFrames});
  SmkPalette palette{};
  auto put = [&](int index, std::uint32_t rgb) {
    for (int c = 0; c < 3; ++c) {
      // Shifts of 16, 8 and 0 take red, green and blue in turn; the fade is applied at 8 bits,
      // before narrowing.
      const double level = double((rgb >> (16 - 8 * c)) & 0xFF) * k;
      palette[std::size_t(index)][std::size_t(c)] = SmkNarrowLevel(std::uint8_t(std::lround(level)));
    }
  };
  put(kSceneBackgroundIndex, s.background);
  put(kSceneTextIndex, s.textColour);
  for (int i = 0; i < int(s.shapeColours.size()); ++i) put(kSceneFirstShapeIndex + i, s.shapeColours[std::size_t(i)]);
  return palette;
}

std::vector<std::uint8_t> SceneSound(const VideoScene& s, int frame) {
  const std::uint64_t rate = kSceneSoundRate, fps = std::uint64_t(s.framesPerSecond);
  // One frame's end is the next one's first sample, so the pieces join without gap or overlap.
  const std::uint64_t first = std::uint64_t(frame) * rate / fps, end = std::uint64_t(frame + 1) * rate / fps;
  std::vector<std::uint8_t> out;
  out.reserve(end - first);
  const double length = s.toneMs / 1000.0;
  for (std::uint64_t n = first; n < end; ++n) {
    // Time counts from the start of the video, not of the frame, which keeps the sine's phase
    // continuous across frames.
    const double t = double(n) / double(rate);
    double v = 0;
    if (s.tone > 0 && t < length) {
      // Ramps of 10 ms at both ends avoid clicks; a tone shorter than 20 ms never reaches full
      // level.
      const double envelope = std::min({1.0, t / 0.01, (length - t) / 0.01});
      v = 80.0 * envelope * std::sin(2 * kPi * s.tone * t);
    }
    // Silence is 128 in unsigned samples, and the amplitude of 80 keeps the tone within 48..208.
    out.push_back(std::uint8_t(std::clamp(128 + std::lround(v), 0L, 255L)));
  }
  return out;
}

SmkMovie SceneMovie(const VideoScene& s) {
  SmkMovie m;
  m.width = std::uint32_t(s.width);
  m.height = std::uint32_t(s.height);
  m.framesPerSecond = std::uint32_t(s.framesPerSecond);
  m.soundRate = kSceneSoundRate;
  SmkPalette shown{};
  for (int f = 0; f < s.frames; ++f) {
    SmkFrame frame;
    frame.pixels = ScenePixels(s, f);
    const SmkPalette palette = ScenePalette(s, f);
    // A palette is stored only when it differs from the last one stored. Frame 0 always gets one,
    // even if it equals the zeroed `shown`.
    if (f == 0 || palette != shown) frame.palette = shown = palette;
    frame.sound = SceneSound(s, f);
    m.frames.push_back(std::move(frame));
  }
  return m;
}

}  // namespace mkdata
