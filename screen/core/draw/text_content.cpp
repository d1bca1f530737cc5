// The text console content: a ring of text bytes split into lines by a ring of line
// starts, drawn bottom-up with the game's edit line under it; the stats line and the
// requester built on it, and their exports.
#include <cstdio>
#include <cstring>
#include <new>

#include "interface/screen_exports.h"
#include "interface/text_input_line.h"
#include "interface/world_settings.h"
#include "platform/system/clock.h"
#include "screen/core/module/back_end.h"
#include "screen/core/draw/colour_entries.h"
#include "screen/core/draw/contents.h"
#include "screen/core/module/device.h"
#include "screen/core/module/module_state.h"
#include "screen/core/draw/text.h"

namespace {

int ScreenW() { return g_screen.host ? g_screen.host->screenWidth : 640; }
int ScreenH() { return g_screen.host ? g_screen.host->screenHeight : 480; }

// Half-dark panel over the whole screen, which the view's clip window limits.
void DrawPanel() {
  // Text drawing must follow this with BeginText: the panel leaves its own constant colour,
  // combine state and disabled colour key on the device.
  const ScreenDevice& dev = Device();
  dev.DepthBufferFunction(kDevCmpAlways);
  dev.ColorCombineFunction(kDevColorFormConstant);
  dev.AlphaSource(kDevAlphaSourceConstant);
  dev.AlphaBlendFunction(kDevBlendSrcAlpha, kDevBlendOneMinusSrcAlpha, kDevBlendZero, kDevBlendZero);
  dev.ChromakeyMode(kDevChromaOff);
  dev.ConstantColorValue(0x7F000000);
  DeviceVertex v[4]{};
  // Corners on the screen's outer edges, so that the last column and row are covered.
  const float w = float(ScreenW()), h = float(ScreenH());
  const float xy[4][2] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
  for (int i = 0; i < 4; ++i) {
    v[i].x = xy[i][0];
    v[i].y = xy[i][1];
    v[i].oow = 1.0f;
    v[i].a = 255.0f;
  }
  dev.DrawTriangleWithClip(&v[0], &v[1], &v[2]);
  dev.DrawTriangleWithClip(&v[0], &v[2], &v[3]);
  g_screen.triangleCounter += 2;
  dev.AlphaBlendFunction(kDevBlendOne, kDevBlendZero, kDevBlendZero, kDevBlendZero);
  g_screen.panelDrawn = true;
}

// The single stats view, handed out again by CreateStatsView for as long as it is set. It has to
// be forgotten once the view is released elsewhere, or a dead pointer would be returned.
View* s_statsView = nullptr;

}  // namespace

// ---- The ring

TextContent::~TextContent() {
  if (font) TextureRelease(font, 0);
}

void TextContent::Append(const char* text) {
  // Only appending is blocked by the frozen flag; the scroll and clear commands of SetData still
  // work.
  if (!(flags & kFrozen)) TextRing::Append(text);
}

// Can run again on the same content: AllocateRing keeps a ring that already exists, whatever sizes
// are asked for, and Reflow splits its text for the new column count. A failed font lookup does
// not stop the setup but is returned at the end, and the callers here then delete the content.
Result TextContent::Init(View* view, int bufferBytes, int lines, int cw, int ch, TextInputLine* in, int panel,
                         std::uint32_t c) {
  Texture* f = nullptr;
  const Result r = TextureAdd("TetextD1", &f, 0);
  // The old texture reference is given up only when a new one has arrived, so a failed lookup
  // keeps the previous font.
  if (font && f) TextureRelease(font, 0);
  if (f) font = f;
  if (AllocateRing(bufferBytes, lines) != kResultOk) return kResultOutOfMemory;
  charWidth = cw > 0 ? cw : 8;
  charHeight = ch > 0 ? ch : 8;
  input = in;
  colour = c;
  columns = view->w / charWidth;
  if (columns < 1) columns = 1;
  if (panel) flags |= kPanel;
  Reflow();
  return r;
}

Result TextContent::SetData(View*, const char* command, void*) {
  // Only the first character counts, and an empty command fails. Case matters for the shadow
  // alone: 'S' turns it on, 's' off.
  switch (command[0]) {
    case 'B': case 'b': ScrollToNewest(); break;
    case 'C': case 'c': Clear(); break;
    case 'D': case 'd': ScrollDown(); break;
    case 'U': case 'u': ScrollUp(); break;
    case 'S': flags |= kShadow; break;
    case 's': flags &= std::uint8_t(~kShadow); break;
    default: return kResultFail;
  }
  return kResultOk;
}

namespace {

// FNV-1a over 64-bit words.
struct KeyMix {
  std::uint64_t h = 14695981039346656037ull;
  void Word(std::uint64_t v) { h = (h ^ v) * 1099511628211ull; }
  void Bytes(const void* data, std::size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (; n >= 8; n -= 8, p += 8) {
      std::uint64_t v;
      std::memcpy(&v, p, 8);
      Word(v);
    }
    std::uint64_t tail = 0;
    std::memcpy(&tail, p, n);
    // The last 0 to 7 bytes are padded with zeros, so their count goes into the top byte, which
    // they leave free on a little-endian machine. Without it, two bytes and the same two followed
    // by a zero byte would give the same key.
    Word(tail ^ (std::uint64_t(n) << 56));
  }
};

}  // namespace

// Hashes what Draw's picture depends on, so that equal keys can be taken as an unchanged picture.
// Anything new that Draw reads has to be added here, or its changes would go unnoticed. The clock
// behind the blinking cursor glyph is left out on purpose: FrameDamage reports the cursor's cell
// separately.
std::uint64_t TextContent::DrawingKey(const View* view) const {
  KeyMix k;
  const ViewCamera& cam = view->camera;
  const std::int64_t numbers[] = {cam.left, cam.top,    cam.right, cam.bottom, ScreenW(), ScreenH(),
                                  charWidth, charHeight, flags,     colour,     columns};
  k.Bytes(numbers, sizeof numbers);
  k.Word(std::uint64_t(reinterpret_cast<std::uintptr_t>(font)));
  // BeginText selects the text service's font and not this content's own reference, so both
  // pointers count.
  k.Word(std::uint64_t(reinterpret_cast<std::uintptr_t>(FontTexture())));
  if (input && input->text) {
    const char* start = input->text;
    const std::size_t length =
        input->end && input->end >= start ? std::size_t(input->end - start) : std::strlen(start);
    k.Word(length);
    // A missing cursor gets a value of its own, as Draw then places it at the end of the text.
    k.Word(input->cursor ? std::uint64_t(input->cursor - start) : ~0ull);
    k.Bytes(start, length);
  } else {
    k.Word(~1ull);
  }
  const std::int64_t ring[] = {ringSize_, oldest_, end_, cursor_, lineCap_, first_, newest_, bottom_};
  k.Bytes(ring, sizeof ring);
  if (ring_) k.Bytes(ring_, std::size_t(ringSize_));
  if (lineStart_) k.Bytes(lineStart_, std::size_t(lineCap_) * sizeof(int));
  // Colour codes in the text pick team and player colours.
  for (const ColorEntry& e : TeamColorTable) k.Word(e.value);
  for (const ColorEntry& e : PlayerColorTable) k.Word(e.value);
  return k.h;
}

std::uint64_t TextContent::FrameKey(const View* view) const {
  // A key that DrawingChanged took when the frame number was one lower is reused, for example one
  // taken at 41 and asked for at 42. This saves hashing the whole ring a second time.
  if (taken_ && takenFrame_ + 1 == g_screen.frameNumber) return takenKey_;
  return DrawingKey(view);
}

bool TextContent::FrameDamage(const View* view, PixelRect* changed) {
  // If the previous frame drew this same picture, only the cursor's cell can differ, because its
  // glyph changes with time. A gap in the frame numbers or a different key reports the whole view.
  if (drawnOnce_ && drawnFrame_ + 1 == g_screen.frameNumber && FrameKey(view) == drawnKey_) {
    *changed = drawnCursor_;
    return true;
  }
  const ViewCamera& cam = view->camera;
  *changed = PixelRect{cam.left, cam.top, cam.right, cam.bottom};
  return true;
}

bool TextContent::DrawingChanged(const View* view) const {
  // The key is stored as well as compared, so that FrameKey can use it one frame number later.
  takenKey_ = DrawingKey(view);
  takenFrame_ = g_screen.frameNumber;
  taken_ = true;
  return !drawnOnce_ || takenKey_ != drawnKey_;
}

// Draw may replace the stats line just before drawing it, which a key computed beforehand cannot
// show, so the whole view is reported each time.
bool StatsContent::FrameDamage(const View* view, PixelRect* changed) {
  const ViewCamera& cam = view->camera;
  *changed = PixelRect{cam.left, cam.top, cam.right, cam.bottom};
  return true;
}

int TextContent::Draw(View* view) {
  // The key, the frame number and the cursor cell recorded here are what FrameDamage and
  // DrawingChanged compare against later. The cell is reset first, so that a view without an input
  // line does not keep an old one.
  drawnKey_ = DrawingKey(view);
  drawnFrame_ = g_screen.frameNumber;
  drawnOnce_ = true;
  drawnCursor_ = PixelRect{};
  if (flags & kPanel) DrawPanel();
  // Glyph sizes are given for a 640 x 480 screen and scaled to the real one, rounding down: 8 x 8
  // on 1024 x 768 becomes 12 x 12.
  const int gwi = ScreenW() * charWidth / 640, ghi = ScreenH() * charHeight / 480;
  const float gw = float(gwi), gh = float(ghi);
  // The glyphs fill their cells (capitals from the top row, descenders to the bottom
  // one): lines are a quarter of a glyph apart, so that one line's descenders do not
  // run into the capitals of the line under it.
  const float pitch = float(ghi + (ghi + 3) / 4);
  const ViewCamera& cam = view->camera;
  // The camera edges are inclusive, hence the + 1.
  const float viewW = float(cam.right - cam.left + 1), viewH = float(cam.bottom - cam.top + 1);
  const int shadow = (flags & kShadow) ? 1 : 0;
  // Index 24 is the letter 'y' counted from 'a', the same palette entry the cursor glyph uses
  // below.
  BeginText(shadow, kTextPalette, 24);
  float y = viewH - gh - float(shadow);
  if (input && input->text) {
    const char* start = input->text;
    const int length = input->end && input->end >= start ? int(input->end - start) : int(std::strlen(start));
    int cursor = input->cursor && input->cursor >= start ? int(input->cursor - start) : length;
    if (cursor > length) cursor = length;
    // One cell is held back so that the cursor has room behind the last character shown.
    const int visible = int(viewW / float(charWidth)) - 1;
    int firstShown = 0;
    if (visible > 0 && length > visible) {
      // Scrolls the input line just far enough to keep the cursor in sight. With 79 visible, a
      // length of 100 and the cursor at 90, the text starts at 11 and the cursor stands in cell
      // 79, right behind the shown part; with the cursor at 50 it starts at 0.
      firstShown = cursor - visible > 0 ? cursor - visible : 0;
    }
    const int shown = visible > 0 ? (length - firstShown < visible ? length - firstShown : visible) : 0;
    float x = 0.0f, yy = y;
    DrawText(&x, &yy, start + firstShown, shown, gw, gh);
    // The animated cursor glyph in palette colour 'y'. The text service honours a
    // colour code only with two characters after its letter, so the colour is popped
    // behind the glyph (code 6): without it the letter would show as text.
    const char mark[4] = {2, 'y', char(16 + (plat::TimeMs() / 125) % 8), 6};
    x = float(cursor - firstShown) * gw;
    yy = y;
    {
      // Its cell with a margin for the shadow and the snapping of glyph corners.
      const int cx = cam.left + int(x), cy = cam.top + int(y);
      drawnCursor_ = PixelRect{cx - 3, cy - 3, cx + gwi + 3, cy + ghi + 3};
    }
    DrawText(&x, &yy, mark, 4, gw, gh);
    y -= pitch;
  }
  if (ring_ && lineStart_ && LineCount() > 0) {
    // Goes upward from the line at the bottom of the view until the position is above the top edge
    // or the oldest line has been drawn. An empty line draws nothing but still takes its height.
    for (int i = bottom_; y > -gh;) {
      if (lineStart_[i] >= 0) {
        const std::string line = LineText(i);
        if (!line.empty()) {
          // Lines are drawn from newer to older, so colour codes in one line would otherwise tint
          // the line above it. Each starts again from the default colour with an empty stack.
          SetTextColor(kTextPalette, 24);
          ResetTextColorStack();
          float x = 0.0f, yy = y;
          DrawText(&x, &yy, line.data(), int(line.size()), gw, gh);
        }
        y -= pitch;
      }
      if (i == first_) break;
      i = PrevLine(i);
    }
  }
  Device().DepthBufferFunction(kDevCmpLessEqual);
  EndText();
  return 0;
}

// ---- Stats line

int StatsContent::Draw(View* view) {
  const std::uint32_t now = g_screen.world ? g_screen.world->frameRealTimeMs : plat::TimeMs();
  // The unsigned difference stays right when the millisecond counter wraps round.
  const std::uint32_t elapsed = now - sampleTime;
  if (!sampled || elapsed > 1000) {
    if (sampled && frames > 0 && elapsed > 0) {
      const double ms = double(elapsed);
      const double afps = g_screen.world ? double(g_screen.world->framesPerSecond1000) * 0.001 : 0.0;
      char line[96];
      // The draw that opens a window sets the count to 1 and the one that closes it adds nothing,
      // so the count equals the intervals elapsed. At 17 ms a draw, the window closes after 1003
      // ms with 59 frames: 59 * 1000 / 1003 = 58.8.
      BackEnd().FormatStats(line, sizeof line, double(frames) * 1000.0 / ms, afps, g_screen.frameTriangleCount,
                            int(double(g_screen.triangleCounter - sampleTriangles) * 1000.0 / ms));
      SetSingleLine(line);
    } else {
      // The first draw has no earlier sample to measure from, so it shows a placeholder.
      SetSingleLine("--");
    }
    sampled = true;
    sampleTime = now;
    sampleTriangles = g_screen.triangleCounter;
    frames = 1;
  } else {
    ++frames;
  }
  return TextContent::Draw(view);
}

void CoreFormatStats(char* line, std::size_t size, double fps, double averageFps, int triangles,
                     int trianglesPerSecond) {
  // The fixed field widths hold the line at 46 characters while the numbers fit them, so its
  // columns do not jump. A buffer too small cuts the line but still ends it with a zero.
  std::snprintf(line, size, "fps:%5.1f afps:%5.1f tri:%8d, tps:%7d", fps, averageFps, triangles, trianglesPerSecond);
}

View* CreateStatsView() {
  if (s_statsView) return s_statsView;
  View* view = ViewCreate(0, 468, 640, 13, 2000);
  if (!view) return nullptr;
  StatsContent* content = new (std::nothrow) StatsContent;
  if (!content || content->Init(view, 256, 2, BackEnd().statsGlyphWidth, BackEnd().statsGlyphHeight, nullptr, 1,
                                0) != kResultOk) {
    // Reached with a null content too, which delete accepts. The view is released here because
    // nothing else has hold of it yet.
    delete content;
    ViewRelease(view);
    return nullptr;
  }
  content->Append("\r");
  ViewAttachContent(view, content);
  s_statsView = view;
  return view;
}

void ForgetStatsView() { s_statsView = nullptr; }

// ---- Exports

Result ViewSetText(View* view, int bufferBytes, int lines, int charWidth, int charHeight, TextInputLine* input,
                   int panel, std::uint32_t colour) {
  if (!view) return kResultBadArgument;
  if (bufferBytes < 0 || lines < 0) return kResultBadArgument;
  if (charWidth <= 0) charWidth = 8;
  if (charHeight <= 0) charHeight = 8;
  // With both sizes 0 a view that already shows text keeps it: only the settings change, and
  // Reflow splits the kept bytes for the new width. A panel of 0 does not remove a panel set
  // earlier.
  if (view->content && view->content->Kind() == kContentText && bufferBytes == 0 && lines == 0) {
    auto* text = static_cast<TextContent*>(view->content);
    text->charWidth = charWidth;
    text->charHeight = charHeight;
    text->colour = colour;
    text->input = input;
    text->columns = view->w / charWidth > 0 ? view->w / charWidth : 1;
    if (panel) text->flags |= TextContent::kPanel;
    text->Reflow();
    return kResultOk;
  }
  const int pixelW = view->camera.right - view->camera.left + 1;
  const int pixelH = view->camera.bottom - view->camera.top + 1;
  // Sizes left at 0 follow from the view: 640 x 480 pixels with 8 x 8 glyphs give 480 / 8 + 1 = 61
  // lines and (80 + 2) * 61 = 5002 bytes.
  if (lines == 0) lines = pixelH / charHeight + 1;
  if (lines < 2) lines = 2;
  if (bufferBytes == 0) bufferBytes = (pixelW / charWidth + 2) * lines;
  TextContent* content = new (std::nothrow) TextContent;
  if (!content) return kResultFail;
  const Result r = content->Init(view, bufferBytes, lines, charWidth, charHeight, input, panel, colour);
  if (r != kResultOk) {
    // The new content is attached only after Init succeeds, so a failure leaves the view's present
    // content in place.
    delete content;
    return r;
  }
  ViewAttachContent(view, content);
  return kResultOk;
}

Result ViewSendText(View* view, const char* text) {
  // The kind has to be checked before the cast, as a view can hold content that is not text.
  if (!view || !view->content || view->content->Kind() != kContentText) return kResultBadArgument;
  static_cast<TextContent*>(view->content)->Append(text);
  return kResultOk;
}

Result ViewSetRequester(View* view, const char* text) {
  if (!view) return kResultBadArgument;
  // Centres the view on the 640 x 480 layout: a width of 320 gives left edge 160 and inclusive
  // right edge 479. The view is moved before the allocations, so it stays there even when they
  // fail.
  const int x0 = (640 - view->w) / 2, y0 = (480 - view->h) / 2;
  const int rect[4] = {x0, y0, x0 + view->w - 1, y0 + view->h - 1};
  ViewSetRect(view, rect);
  RequesterContent* content = new (std::nothrow) RequesterContent;
  if (!content) return kResultFail;
  // The requester keeps its own copy of the text, so a caller that lets its text go
  // while the box is shown leaves nothing dangling.
  const int length = text ? int(std::strlen(text)) : 0;
  // Two spare bytes are the least that lets Append take the text without dropping lines: for 10
  // characters the ring has 12 bytes, 11 of them free, and the shortfall is -1. One byte fewer
  // would make it 0, which already drops.
  Result r = length + 2 > (1 << 22) ? kResultOutOfMemory
                                    : content->Init(view, length + 2, 64, 8, 8, nullptr, 1, 96);
  if (r != kResultOk) {
    delete content;
    return r;
  }
  if (text) content->Append(text);
  // Must come after the Append above, which the flag would otherwise turn into nothing.
  content->flags |= TextContent::kFrozen;
  ViewAttachContent(view, content);
  return kResultOk;
}
