// The board stand-in's calls: library, screen, buffers, state and texture memory.
// Drawing itself is in glide_raster.cpp.
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include <sys/mman.h>

#include "platform/glide/glide_internal.h"

namespace plat::Glide {
namespace detail {

// The one Device behind the whole API, built on first use and kept until the program ends. Setters
// write its pipeline block p or a texture unit, and the draw calls hand vertices to the raster
// functions. The needed order is Init, which gives texture memory, then WinOpen, which gives the
// colour and depth buffers. WinOpen also resets the pipeline, so state set before it is lost.
Device& B() {
  static Device board;
  return board;
}

ZeroedBytes::~ZeroedBytes() {
  if (data_) ::munmap(data_, size_);
}

// Drops the old mapping first, so a failed call leaves the object empty rather than holding its
// former memory. Zero bytes is a valid request for an empty object and returns before mmap, which
// rejects a zero length.
bool ZeroedBytes::Reset(std::size_t bytes) {
  if (data_) ::munmap(data_, size_);
  data_ = nullptr;
  size_ = 0;
  if (bytes == 0) return true;
  void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return false;
  data_ = static_cast<std::uint8_t*>(p);
  size_ = bytes;
  return true;
}

// Zeroes in place: address and size stay the same, so pointers into the block remain good. An
// empty object is left alone.
void ZeroedBytes::Clear() {
  // Private anonymous pages read as zeros again once given back.
  if (data_ && ::madvise(data_, size_, MADV_DONTNEED) != 0) std::memset(data_, 0, size_);
}

// Reports and returns; even a fatal error does not stop the caller. Setters below therefore use
// "return Error(...)" to leave before they change the state.
void Error(const char* message, bool fatal) {
  Device& b = B();
  if (b.errorCallback) b.errorCallback(message, fatal ? 1 : 0);
}

}  // namespace detail

using detail::B;
using detail::Device;
using detail::Error;

namespace {

// Appends one call to the log while recording is on.
[[gnu::format(printf, 2, 3)]] void Rec(const char* name, const char* format, ...) {
  Device& b = B();
  if (!b.recording) return;
  char text[512];
  va_list args;
  va_start(args, format);
  // vsnprintf cuts text that does not fit in 512 bytes, so a long polygon entry can end in the
  // middle of a vertex.
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  b.calls.push_back(Call{name, text});
}

std::string VertexText(const Vertex* v) {
  if (!v) return "null";
  char text[200];
  std::snprintf(text, sizeof text, "{%g,%g rgba %g,%g,%g,%g oow %g st %g,%g}", v->x, v->y, v->r, v->g, v->b, v->a,
                v->oow, v->tmu[0].sow, v->tmu[0].tow);
  return text;
}

std::string InfoText(const TexInfo* info) {
  if (!info) return "null";
  char text[100];
  std::snprintf(text, sizeof text, "{lod %d-%d aspect %d format %d}", info->largeLod, info->smallLod, info->aspect,
                info->format);
  return text;
}

// Raises the error itself, so callers only have to return. It must run before any use of tmu as an
// array index.
bool ValidTmu(int tmu) {
  if (tmu == 0 || tmu == 1) return true;
  Error("texel unit out of range");
  return false;
}

struct Resolution {
  int code, width, height;
};
constexpr Resolution kResolutions[] = {
    {kRes320x200, 320, 200}, {kRes320x240, 320, 240}, {kRes512x384, 512, 384}, {kRes640x400, 640, 400},
    {kRes640x480, 640, 480}, {kRes800x600, 800, 600}, {kRes960x720, 960, 720},
};

// Reads width and height for the clip window, so it must run after they are set. It leaves texture
// memory, palettes and colour tables alone, but sourceValid is cleared: a texture has to be named
// again with TexSource.
void ResetPipeline(Device& b) {
  b.p = detail::Pipeline{};
  b.p.clipMaxX = b.width;
  b.p.clipMaxY = b.height;
  for (auto& unit : b.tmu) {
    unit.sourceValid = false;
    unit.clampS = unit.clampT = kClampWrap;
    unit.minFilter = unit.magFilter = kFilterPoint;
    unit.mipMode = kMipMapDisable;
    unit.lodBias = 0.0f;
    unit.lutDirty = true;
  }
}

// Clamps the test controls to what is reported: a boardCount of 9 gives 4 boards, and a texelUnits
// of 0 gives 1. Entries beyond boardCount keep the defaults of HwConfig.
void FillFakeConfig(const Device& b, HwConfig* config) {
  *config = HwConfig{};
  config->boardCount = std::clamp(b.controls.boardCount, 0, 4);
  for (int i = 0; i < config->boardCount; ++i) {
    config->boards[i].type = b.controls.boardType;
    config->boards[i].texelUnits = std::clamp(b.controls.texelUnits, 1, 2);
  }
}

}  // namespace

// ---- Library and board -----------------------------------------------------------

void Init() {
  Rec("Init", "%s", "");
  Device& b = B();
  // A second Init without a Shutdown between leaves textures and pipeline as they are; it only
  // appears in the log.
  if (b.initialised) return;
  b.initialised = true;
  // Texture memory starts cleared. It is kept over a shut-down (the module's probe
  // starts and stops the library before the module starts it for good), so it is
  // allocated and cleared once, and cleared again only if texels were written.
  for (auto& unit : b.tmu) {
    const std::size_t bytes = kTextureMemoryBytes + detail::kTableSlack;
    if (unit.memory.size() != bytes) {
      if (!unit.memory.Reset(bytes)) throw std::bad_alloc();
    } else if (unit.memoryWritten) {
      unit.memory.Clear();
    }
    unit.memoryWritten = false;
  }
  ResetPipeline(b);
}

// Frees the screen and resets the texture units, but leaves recording, the logged calls, the
// presenter and the test controls in place, so a test can set them before the library is started
// again.
void Shutdown() {
  Rec("Shutdown", "%s", "");
  Device& b = B();
  b.open = false;
  // Swapping with an empty vector releases the storage; clear() would keep the capacity.
  for (auto& c : b.color) std::vector<std::uint16_t>().swap(c);
  std::vector<std::uint16_t>().swap(b.depth);
  for (auto& unit : b.tmu) {
    // The mapping is moved aside while the unit is reset to defaults, then put back. The written
    // flag goes with it, since the next Init uses it to decide whether the memory must be cleared.
    detail::ZeroedBytes memory = std::move(unit.memory);
    const bool written = unit.memoryWritten;
    unit = detail::TexUnit{};
    unit.memory = std::move(memory);
    unit.memoryWritten = written;
  }
  b.initialised = false;
  b.width = b.height = 0;
  b.errorCallback = nullptr;
}

// Succeeds even when zero boards are reported; QueryHardware fails in that case and also when the
// controls ask it to.
bool QueryBoards(HwConfig* config) {
  Rec("QueryBoards", "%s", "");
  if (!config) return false;
  FillFakeConfig(B(), config);
  return true;
}

bool QueryHardware(HwConfig* config) {
  Rec("QueryHardware", "%s", "");
  Device& b = B();
  if (!config || b.controls.failQueryHardware) return false;
  FillFakeConfig(b, config);
  return config->boardCount > 0;
}

void SelectBoard(int board) { Rec("SelectBoard", "%d", board); }

void SetErrorCallback(ErrorCallback callback) {
  Rec("SetErrorCallback", "%s", callback ? "callback" : "null");
  B().errorCallback = callback;
}

// ---- Screen and buffers ----------------------------------------------------------

bool WinOpen(const void* window, int res, int refresh, int colorFormat, int origin, int colorBuffers,
             int auxBuffers) {
  Rec("WinOpen", "%d, %d, %d, %d, %d, %d", res, refresh, colorFormat, origin, colorBuffers, auxBuffers);
  Device& b = B();
  if (!b.initialised || b.controls.failWinOpen) return false;
  const Resolution* found = nullptr;
  for (const Resolution& r : kResolutions)
    if (r.code == res) found = &r;
  if (!found || colorBuffers < 1 || colorBuffers > 2 || auxBuffers > 1) return false;
  b.width = found->width;
  b.height = found->height;
  std::size_t pixels = std::size_t(b.width) * std::size_t(b.height);
  for (auto& c : b.color) c.assign(pixels + detail::kBufferSlack, 0);
  // 0xFFFF is the largest depth value, the one DepthOfW gives for the greatest distances, so a new
  // screen starts at the far end.
  b.depth.assign(pixels + detail::kBufferSlack, 0xFFFF);
  b.frontIndex = 0;
  b.open = true;
  // Has to follow the new width and height, because the clip window is opened to the full screen
  // from them.
  ResetPipeline(b);
  return true;
}

// Width and height keep their values here; ScreenWidth and ScreenHeight test the open flag and
// report 0 instead.
void WinClose() {
  Rec("WinClose", "%s", "");
  Device& b = B();
  b.open = false;
  for (auto& c : b.color) std::vector<std::uint16_t>().swap(c);
  std::vector<std::uint16_t>().swap(b.depth);
}

std::uint32_t ScreenWidth() {
  Rec("ScreenWidth", "%s", "");
  return std::uint32_t(B().open ? B().width : 0);
}
std::uint32_t ScreenHeight() {
  Rec("ScreenHeight", "%s", "");
  return std::uint32_t(B().open ? B().height : 0);
}

// Nothing is carried out; the result only tells whether the code lies in the known range.
bool Control(std::uint32_t code) {
  Rec("Control", "%u", code);
  return code >= kControlActivate && code <= kControlMove;
}

std::uint32_t Status() {
  Rec("Status", "%s", "");
  return 0;
}

// Copies the pipeline block only; texture unit settings are not part of it. Pipeline must stay
// trivially copyable for the memcpy, and must fit in the caller's block, which the static_assert
// checks.
void GetState(State* state) {
  Rec("GetState", "%s", "");
  if (!state) return;
  static_assert(sizeof(detail::Pipeline) <= sizeof(State::bytes), "the state block holds the pipeline");
  // Zeroing first gives the bytes behind the pipeline a fixed value, so the unused tail does not
  // differ between two snapshots.
  std::memset(state->bytes, 0, sizeof state->bytes);
  std::memcpy(state->bytes, &B().p, sizeof(detail::Pipeline));
}

void Hints(int hint, std::uint32_t value) { Rec("Hints", "%d, %u", hint, value); }

// Fills colour and depth inside the clip window only, so a full clear needs a full window. Alpha
// is logged but has no buffer to go to.
void BufferClear(std::uint32_t color, std::uint32_t alpha, std::uint16_t depth) {
  Rec("BufferClear", "0x%08X, %u, 0x%04X", color, alpha, depth);
  Device& b = B();
  std::uint16_t* target = b.Target();
  if (!target) return Error("clear with no open screen");
  std::uint16_t c565 = detail::To565(color);
  const auto& p = b.p;
  // The clip maxima are exclusive. On a 640 wide screen row 2 starts at pixel 1280, and a window
  // from x 10 to 20 fills pixels 1290 to 1299 of the buffers.
  for (int y = p.clipMinY; y < p.clipMaxY; ++y) {
    std::size_t row = std::size_t(y) * std::size_t(b.width);
    std::fill(target + row + p.clipMinX, target + row + p.clipMaxX, c565);
    std::fill(b.depth.data() + row + p.clipMinX, b.depth.data() + row + p.clipMaxX, depth);
  }
}

void BufferSwap(int interval) {
  Rec("BufferSwap", "%d", interval);
  Device& b = B();
  if (!b.open) return;
  // The two buffers trade roles without a copy, so the new back buffer still holds the older frame
  // until it is cleared or drawn over. The flip comes before the presenter call, which must
  // receive the frame just finished.
  b.frontIndex = 1 - b.frontIndex;
  if (b.presenter) b.presenter(b.color[b.frontIndex].data(), b.width, b.height);
}

// BufferSwap completes within its own call, so no swap is left waiting.
int BufferNumPending() {
  Rec("BufferNumPending", "%s", "");
  return 0;
}

void RenderBuffer(int buffer) {
  Rec("RenderBuffer", "%d", buffer);
  if (buffer != kBufferFront && buffer != kBufferBack) return Error("render buffer must be front or back");
  B().p.renderBuffer = buffer;
}

void ClipWindow(std::uint32_t minX, std::uint32_t minY, std::uint32_t maxX, std::uint32_t maxY) {
  Rec("ClipWindow", "%u, %u, %u, %u", minX, minY, maxX, maxY);
  Device& b = B();
  auto& p = b.p;
  // The maxima are limited to the screen first and the minima then to the maxima, which keeps 0 <=
  // min <= max <= screen size. On a 640 wide screen, x from 700 to 800 becomes 640 to 640, an
  // empty window; x from 300 to 200 becomes 200 to 200.
  p.clipMaxX = int(std::min<std::uint32_t>(maxX, std::uint32_t(b.width)));
  p.clipMaxY = int(std::min<std::uint32_t>(maxY, std::uint32_t(b.height)));
  p.clipMinX = int(std::min<std::uint32_t>(minX, std::uint32_t(p.clipMaxX)));
  p.clipMinY = int(std::min<std::uint32_t>(minY, std::uint32_t(p.clipMaxY)));
}

// Copies a rectangle of 16-bit values row by row. Front and back are resolved through frontIndex
// at the time of the call, and the aux buffer is the depth buffer. Bytes between the end of a row
// and the next stride are not touched.
bool LfbReadRegion(int buffer, std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height,
                   std::uint32_t strideBytes, void* destination) {
  Rec("LfbReadRegion", "%d, %u, %u, %u, %u, %u", buffer, x, y, width, height, strideBytes);
  Device& b = B();
  if (!b.open || !destination || b.controls.failLfbRead) return false;
  const std::uint16_t* source = nullptr;
  if (buffer == kBufferFront) source = b.color[b.frontIndex].data();
  else if (buffer == kBufferBack) source = b.color[1 - b.frontIndex].data();
  else if (buffer == kBufferAux) source = b.depth.data();
  else return false;
  // Each size is compared with the room left after its offset, so huge unsigned values cannot wrap
  // round: with width 640 and x 600, at most 40 columns pass. The stride test uses 64 bits because
  // width * 2 could overflow 32.
  if (x > std::uint32_t(b.width) || width > std::uint32_t(b.width) - x || y > std::uint32_t(b.height) ||
      height > std::uint32_t(b.height) - y || std::uint64_t(strideBytes) < std::uint64_t(width) * 2)
    return false;
  auto* out = static_cast<std::uint8_t*>(destination);
  for (std::uint32_t row = 0; row < height; ++row)
    std::memcpy(out + std::size_t(row) * strideBytes, source + std::size_t(y + row) * std::size_t(b.width) + x,
                std::size_t(width) * 2);
  return true;
}

// ---- Pipeline state --------------------------------------------------------------

void DepthBufferMode(int mode) {
  Rec("DepthBufferMode", "%d", mode);
  if (mode != kDepthDisable && mode != kDepthWBuffer && mode != kDepthWBufferCompareToBias)
    return Error("depth buffer mode not supported");
  B().p.depthMode = mode;
}

void DepthBufferFunction(int function) {
  Rec("DepthBufferFunction", "%d", function);
  if (function < kCmpNever || function > kCmpAlways) return Error("depth function out of range");
  B().p.depthFunc = function;
}

void DepthMask(bool on) {
  Rec("DepthMask", "%d", on ? 1 : 0);
  B().p.depthMask = on;
}

void DepthBiasLevel(int level) {
  Rec("DepthBiasLevel", "%d", level);
  // Keeps the low 16 bits, so a negative bias is stored in two's complement: -4 becomes 0xFFFC.
  B().p.depthBias = std::uint16_t(level & 0xFFFF);
}

void CullMode(int mode) {
  Rec("CullMode", "%d", mode);
  if (mode < kCullOff || mode > kCullPositive) return Error("cull mode out of range");
  B().p.cull = mode;
}

// Reduces the general combine equation to one of a few fixed forms. For example, scale-other with
// a local factor, texture as other and a constant local gives kTextureTimesConstant. Combinations
// without a form raise an error and leave the earlier one active.
void ColorCombine(int function, int factor, int local, int other, bool invert) {
  Rec("ColorCombine", "%d, %d, %d, %d, %d", function, factor, local, other, invert ? 1 : 0);
  using detail::ColorForm;
  auto& p = B().p;
  bool localConstant = local == kCombineLocalConstant;
  // Local is checked for every function, even for zero, which does not use it.
  if (invert || (local != kCombineLocalIterated && local != kCombineLocalConstant))
    return Error("colour combine form not supported");
  if (function == kCombineFuncZero) {
    p.color = ColorForm::kZero;
  } else if (function == kCombineFuncLocal) {
    p.color = localConstant ? ColorForm::kConstant : ColorForm::kIterated;
  } else if (function == kCombineFuncScaleOther && other == kCombineOtherTexture) {
    if (factor == kCombineFactorOne) p.color = ColorForm::kTexture;
    else if (factor == kCombineFactorLocal)
      p.color = localConstant ? ColorForm::kTextureTimesConstant : ColorForm::kTextureTimesIterated;
    else if (factor == kCombineFactorZero) p.color = ColorForm::kZero;
    else return Error("colour combine form not supported");
  } else {
    Error("colour combine form not supported");
  }
}

// Works like ColorCombine but with its own set of forms: a zero factor is refused here, and
// one-minus-local-alpha is accepted only with a constant local. With an iterated local that factor
// falls through to the error.
void AlphaCombine(int function, int factor, int local, int other, bool invert) {
  Rec("AlphaCombine", "%d, %d, %d, %d, %d", function, factor, local, other, invert ? 1 : 0);
  using detail::AlphaForm;
  auto& p = B().p;
  bool localConstant = local == kCombineLocalConstant;
  if (invert || (local != kCombineLocalIterated && local != kCombineLocalConstant))
    return Error("alpha combine form not supported");
  if (function == kCombineFuncZero) {
    p.alpha = AlphaForm::kZero;
  } else if (function == kCombineFuncLocal) {
    p.alpha = localConstant ? AlphaForm::kConstant : AlphaForm::kIterated;
  } else if (function == kCombineFuncScaleOther && other == kCombineOtherTexture) {
    if (factor == kCombineFactorOne) p.alpha = AlphaForm::kTexture;
    else if (factor == kCombineFactorOneMinusLocalAlpha && localConstant)
      p.alpha = AlphaForm::kTextureTimesOneMinusConstant;
    else if (factor == kCombineFactorLocal)
      p.alpha = localConstant ? AlphaForm::kTextureTimesConstant : AlphaForm::kTextureTimesIterated;
    else return Error("alpha combine form not supported");
  } else {
    Error("alpha combine form not supported");
  }
}

void AlphaBlendFunction(int rgbSrc, int rgbDst, int alphaSrc, int alphaDst) {
  Rec("AlphaBlendFunction", "%d, %d, %d, %d", rgbSrc, rgbDst, alphaSrc, alphaDst);
  // The range test relies on the blend constants from kBlendZero to kBlendOneMinusDstAlpha being
  // consecutive.
  if (rgbSrc < kBlendZero || rgbSrc > kBlendOneMinusDstAlpha || rgbDst < kBlendZero ||
      rgbDst > kBlendOneMinusDstAlpha)
    return Error("blend factor not supported");
  // There is no destination alpha buffer: the alpha factors have nothing to act on.
  auto& p = B().p;
  p.blendSrc = rgbSrc;
  p.blendDst = rgbDst;
}

void AlphaControlsIteratedLighting(bool on) {
  Rec("AlphaControlsIteratedLighting", "%d", on ? 1 : 0);
  B().p.itrgbLighting = on;
}

void ConstantColorValue(std::uint32_t color) {
  Rec("ConstantColorValue", "0x%08X", color);
  B().p.constant = color;
}

void ChromakeyMode(int mode) {
  Rec("ChromakeyMode", "%d", mode);
  // Every value other than kChromaOn turns the key off, without an error.
  B().p.chroma = mode == kChromaOn;
}

void ChromakeyValue(std::uint32_t color) {
  Rec("ChromakeyValue", "0x%08X", color);
  // The top byte is dropped so that the key holds colour only: 0xFF00FF00 is stored as 0x0000FF00.
  B().p.chromaKey = color & 0x00FFFFFFu;
}

void FogMode(int mode) {
  Rec("FogMode", "%d", mode);
  if (mode != kFogOff && mode != kFogWithTable) return Error("fog mode not supported");
  B().p.fogMode = mode;
}

void FogTableSet(const std::uint8_t table[64]) {
  // The log name is "FogTable", not the function's name; code that searches the recorded calls
  // must look for that.
  Rec("FogTable", "%s", table ? "table" : "null");
  if (!table) return Error("no fog table");
  std::memcpy(B().p.fogTable, table, 64);
}

void FogColorValue(std::uint32_t color) {
  Rec("FogColorValue", "0x%08X", color);
  B().p.fogColor = color;
}

// A shorter way to set the same field as ColorCombine, so whichever of the two was called last
// decides. AlphaSource and AlphaCombine share their field in the same way.
void ColorCombineForm(int form) {
  Rec("ColorCombineForm", "%d", form);
  using detail::ColorForm;
  auto& p = B().p;
  switch (form) {
    case kColorFormConstant: p.color = ColorForm::kConstant; break;
    case kColorFormIterated: p.color = ColorForm::kIterated; break;
    case kColorFormTexture: p.color = ColorForm::kTexture; break;
    case kColorFormTextureTimesConstant: p.color = ColorForm::kTextureTimesConstant; break;
    case kColorFormTextureTimesIterated: p.color = ColorForm::kTextureTimesIterated; break;
    default: Error("colour combine form not supported");
  }
}

void AlphaSource(int source) {
  Rec("AlphaSource", "%d", source);
  using detail::AlphaForm;
  auto& p = B().p;
  switch (source) {
    case kAlphaSourceConstant: p.alpha = AlphaForm::kConstant; break;
    case kAlphaSourceIterated: p.alpha = AlphaForm::kIterated; break;
    case kAlphaSourceTexture: p.alpha = AlphaForm::kTexture; break;
    default: Error("alpha source not supported");
  }
}

float FogTableIndexToW(int index) {
  index = std::clamp(index, 0, kFogTableSize - 1);
  // Every four entries double w, and the divisor 8, 7, 6, 5 sets the steps between. Index 0 gives
  // 8/8 = 1, index 3 gives 8/5 = 1.6, index 4 gives 16/8 = 2.
  return std::ldexp(1.0f, 3 + index / 4) / float(8 - index % 4);
}

// Fills the caller's table only; fog changes when that table is passed to FogTableSet.
void FogGenerateLinear(std::uint8_t table[64], float nearW, float farW) {
  Rec("FogGenerateLinear", "%g, %g", nearW, farW);
  if (!table) return;
  for (int i = 0; i < kFogTableSize; ++i) {
    float w = FogTableIndexToW(i);
    float f;
    // When far is not beyond near, the ramp would divide by zero or run backwards, so a hard step
    // at farW is used. The negated test also catches NaN.
    if (!(farW > nearW)) f = w >= farW ? 1.0f : 0.0f;
    else f = std::clamp((w - nearW) / (farW - nearW), 0.0f, 1.0f);
    // With near 1 and far 5, entry 4 has w = 2, so f = 0.25 and the stored value is 63.75 rounded
    // to 64.
    table[i] = std::uint8_t(std::lround(f * 255.0f));
  }
}

// ---- Textures ----------------------------------------------------------------------

void TexCombineFunction(int tmu, int function) {
  Rec("TexCombineFunction", "%d, %d", tmu, function);
  if (!ValidTmu(tmu)) return;
  if (function != kTexCombineDecal) return Error("texture combine not supported");
  B().tmu[tmu].combine = function;
}

void TexClampMode(int tmu, int sMode, int tMode) {
  Rec("TexClampMode", "%d, %d, %d", tmu, sMode, tMode);
  if (!ValidTmu(tmu)) return;
  // Anything but clamp is taken as wrap, without an error; TexFilterMode falls back to point
  // sampling in the same way.
  B().tmu[tmu].clampS = sMode == kClampClamp ? kClampClamp : kClampWrap;
  B().tmu[tmu].clampT = tMode == kClampClamp ? kClampClamp : kClampWrap;
}

void TexFilterMode(int tmu, int minFilter, int magFilter) {
  Rec("TexFilterMode", "%d, %d, %d", tmu, minFilter, magFilter);
  if (!ValidTmu(tmu)) return;
  B().tmu[tmu].minFilter = minFilter == kFilterBilinear ? kFilterBilinear : kFilterPoint;
  B().tmu[tmu].magFilter = magFilter == kFilterBilinear ? kFilterBilinear : kFilterPoint;
}

// lodBlend is only logged; the mode alone is stored.
void TexMipMapMode(int tmu, int mode, bool lodBlend) {
  Rec("TexMipMapMode", "%d, %d, %d", tmu, mode, lodBlend ? 1 : 0);
  if (!ValidTmu(tmu)) return;
  if (mode < kMipMapDisable || mode > kMipMapNearestDither) return Error("mipmap mode out of range");
  B().tmu[tmu].mipMode = mode;
}

void TexLodBiasValue(int tmu, float bias) {
  Rec("TexLodBiasValue", "%d, %g", tmu, bias);
  if (!ValidTmu(tmu)) return;
  // The finite test must come first, since std::clamp lets NaN through. Infinity also gives 0, not
  // the limit of 8.
  B().tmu[tmu].lodBias = std::isfinite(bias) ? std::clamp(bias, -8.0f, 8.0f) : 0.0f;
}

std::uint32_t TexMinAddress(int tmu) {
  Rec("TexMinAddress", "%d", tmu);
  return 0;
}

std::uint32_t TexMaxAddress(int tmu) {
  Rec("TexMaxAddress", "%d", tmu);
  return ValidTmu(tmu) ? kTextureMemoryBytes : 0;
}

// A higher lod is a smaller level, and aspects before kAspect1x1 are wide, those after it tall.
// Lod 2, two steps to the wide side, gives 64 by 16. The short side never drops below 1, so small
// levels of a narrow texture remain valid. On false the outputs are not written.
bool LevelSize(int lod, int aspect, int* width, int* height) {
  if (lod < kLod256 || lod > kLod1 || aspect < kAspect8x1 || aspect > kAspect1x8) return false;
  int longer = 256 >> lod;
  int shorter = std::max(1, longer >> std::abs(aspect - kAspect1x1));
  *width = aspect <= kAspect1x1 ? longer : shorter;
  *height = aspect <= kAspect1x1 ? shorter : longer;
  return true;
}

// Relies on the order of the format constants: those from kTexArgb8332 on take two bytes per
// texel.
int TexelBytes(int format) { return format < kTexArgb8332 ? 1 : 2; }

namespace {
bool ValidFormat(int format) {
  return (format >= kTexRgb332 && format <= kTexPalette8) || (format >= kTexArgb8332 && format <= kTexAlphaPalette88);
}
}  // namespace

// Sums the levels from largest to smallest, both ends included. Square levels with lod 6 to 8 hold
// 16 + 4 + 1 = 21 texels, so 21 or 42 bytes. Zero means an invalid description, and the download
// and source calls rely on that.
std::uint32_t TexLevelBytes(int smallLod, int largeLod, int aspect, int format) {
  if (!ValidFormat(format) || largeLod > smallLod) return 0;
  std::uint32_t total = 0;
  for (int lod = largeLod; lod <= smallLod; ++lod) {
    int w, h;
    if (!LevelSize(lod, aspect, &w, &h)) return 0;
    total += std::uint32_t(w * h * TexelBytes(format));
  }
  return total;
}

std::uint32_t TexCalcMemRequired(int smallLod, int largeLod, int aspect, int format) {
  Rec("TexCalcMemRequired", "%d, %d, %d, %d", smallLod, largeLod, aspect, format);
  std::uint32_t bytes = TexLevelBytes(smallLod, largeLod, aspect, format);
  // Rounds up to a multiple of kTexMemAlign; an invalid description stays 0.
  return (bytes + kTexMemAlign - 1) / kTexMemAlign * kTexMemAlign;
}

// Copies the levels as one packed run, largest first, the layout TexSource assumes. The unit's
// source is not changed, and no table rebuild is needed because the lookup table depends on format
// and colour tables, not on texels.
void TexDownloadMipMap(int tmu, std::uint32_t start, std::uint32_t evenOdd, const TexInfo* info) {
  Rec("TexDownloadMipMap", "%d, 0x%X, %u, %s", tmu, start, evenOdd, InfoText(info).c_str());
  Device& b = B();
  if (!ValidTmu(tmu) || !b.initialised) return;
  if (!info || !info->data) return Error("download without texels");
  std::uint32_t bytes = TexLevelBytes(info->smallLod, info->largeLod, info->aspect, info->format);
  if (bytes == 0) return Error("download of a texture description that is not valid");
  // Subtracting start from the limit avoids a sum that could wrap; the first test keeps that
  // subtraction from going below zero.
  if (start > kTextureMemoryBytes || bytes > kTextureMemoryBytes - start)
    return Error("download beyond the end of texture memory");
  std::memcpy(b.tmu[tmu].memory.data() + start, info->data, bytes);
  b.tmu[tmu].memoryWritten = true;
}

void TexSource(int tmu, std::uint32_t start, std::uint32_t evenOdd, const TexInfo* info) {
  Rec("TexSource", "%d, 0x%X, %u, %s", tmu, start, evenOdd, InfoText(info).c_str());
  Device& b = B();
  if (!ValidTmu(tmu)) return;
  detail::TexUnit& unit = b.tmu[tmu];
  // Cleared before the checks, so a refused description leaves the unit with no source instead of
  // the previous texture.
  unit.sourceValid = false;
  if (!info) return Error("texture source without a description");
  std::uint32_t bytes = TexLevelBytes(info->smallLod, info->largeLod, info->aspect, info->format);
  if (bytes == 0) return Error("texture source description not valid");
  if (start > kTextureMemoryBytes || bytes > kTextureMemoryBytes - start)
    return Error("texture source beyond the end of texture memory");
  unit.start = start;
  unit.smallLod = info->smallLod;
  unit.largeLod = info->largeLod;
  unit.aspect = info->aspect;
  unit.format = info->format;
  // Works out where each level starts. One-byte square levels with lod 6 to 8 at 0x100 get offsets
  // 0x100, 0x110 and 0x114. widthShift is the base-2 logarithm of the width, 6 for 64, and scale
  // is the level's longer side over 256, so 0.25 for lod 2.
  std::uint32_t offset = start;
  for (int lod = info->largeLod; lod <= info->smallLod; ++lod) {
    detail::Level& level = unit.levels[lod];
    LevelSize(lod, info->aspect, &level.width, &level.height);
    level.offset = offset;
    level.widthShift = 0;
    while ((1 << level.widthShift) < level.width) ++level.widthShift;
    level.scale = float(256 >> lod) / 256.0f;
    offset += std::uint32_t(level.width * level.height * TexelBytes(info->format));
  }
  unit.sourceValid = true;
  // The new source may have another format, which changes what each byte means in the lookup
  // table.
  unit.lutDirty = true;
}

// The caller must supply a full palette or a full NccTable, as the size is fixed by the table
// type. The NCC constants also serve as indices into unit.ncc, so their values must fit that
// array.
void TexDownloadTable(int tmu, int table, const void* data) {
  Rec("TexDownloadTable", "%d, %d", tmu, table);
  if (!ValidTmu(tmu)) return;
  if (!data) return Error("table download without data");
  detail::TexUnit& unit = B().tmu[tmu];
  if (table == kTablePalette) std::memcpy(unit.palette, data, sizeof unit.palette);
  else if (table == kTableNcc0 || table == kTableNcc1) std::memcpy(&unit.ncc[table], data, sizeof(NccTable));
  else return Error("table type out of range");
  unit.lutDirty = true;
}

void TexNccTable(int tmu, int table) {
  Rec("TexNccTable", "%d, %d", tmu, table);
  if (!ValidTmu(tmu)) return;
  if (table != kTableNcc0 && table != kTableNcc1) return Error("colour table out of range");
  B().tmu[tmu].nccCurrent = table;
  B().tmu[tmu].lutDirty = true;
}

namespace detail {

// The 8-bit part of a texel -> 0xAARRGGBB, for the current source format. 16-bit
// formats with an 8-bit colour part (8332, AYIQ, AI88, AP88) use it for their low
// byte and take their alpha from the high byte.
void RebuildLut(TexUnit& unit) {
  unit.lutDirty = false;
  // Repeats the bit pattern downwards so that full scale maps to 255. For v = 5 (101) with 3 bits
  // the shifts are 5, 2 and -1, giving 10110110 = 182.
  auto rep = [](unsigned v, int bits) -> unsigned {  // replicate `bits` bits to 8
    unsigned out = 0;
    int shift = 8 - bits;
    while (shift > -bits) {
      out |= shift >= 0 ? v << shift : v >> -shift;
      shift -= bits;
    }
    return out & 0xFF;
  };
  const NccTable& ncc = unit.ncc[unit.nccCurrent];
  for (unsigned v = 0; v < 256; ++v) {
    unsigned a = 255, r = 0, g = 0, bl = 0;
    switch (unit.format) {
      case kTexRgb332:
      case kTexArgb8332:
        // Byte 0xB6 splits into red 5, green 5 and blue 2, which widen to 182, 182 and 170.
        r = rep(v >> 5, 3), g = rep((v >> 2) & 7, 3), bl = rep(v & 3, 2);
        break;
      case kTexYiq422:
      case kTexAyiq8422: {
        // The byte holds 4 bits of y and 2 bits each of i and q: 0xB6 selects y[11], i[1] and
        // q[2]. The sums can leave the byte range, hence the clamps.
        int y = ncc.y[v >> 4], i = (v >> 2) & 3, q = v & 3;
        r = unsigned(std::clamp(y + ncc.i[i][0] + ncc.q[q][0], 0, 255));
        g = unsigned(std::clamp(y + ncc.i[i][1] + ncc.q[q][1], 0, 255));
        bl = unsigned(std::clamp(y + ncc.i[i][2] + ncc.q[q][2], 0, 255));
        break;
      }
      case kTexAlpha8: a = r = g = bl = v; break;
      case kTexIntensity8:
      case kTexAlphaIntensity88: r = g = bl = v; break;
      case kTexAlphaIntensity44: a = rep(v >> 4, 4), r = g = bl = rep(v & 15, 4); break;
      case kTexPalette8:
      case kTexAlphaPalette88: {
        // The top byte of a palette entry is ignored; alpha stays 255 here.
        std::uint32_t e = unit.palette[v];
        r = (e >> 16) & 0xFF, g = (e >> 8) & 0xFF, bl = e & 0xFF;
        break;
      }
      default: break;
    }
    unit.lut8[v] = (a << 24) | (r << 16) | (g << 8) | bl;
  }
}

}  // namespace detail

// ---- Drawing entry points ----------------------------------------------------------

namespace {
// Filters NaN and infinity before the raster code sees them. Only the first texture coordinate set
// is tested.
bool Finite(const Vertex* v) {
  return std::isfinite(v->x) && std::isfinite(v->y) && std::isfinite(v->oow) && std::isfinite(v->r) &&
         std::isfinite(v->g) && std::isfinite(v->b) && std::isfinite(v->a) && std::isfinite(v->tmu[0].sow) &&
         std::isfinite(v->tmu[0].tow);
}
bool CanDraw() {
  if (B().open) return true;
  Error("drawing with no open screen");
  return false;
}
}  // namespace

void DrawTriangle(const Vertex* a, const Vertex* b, const Vertex* c) {
  // Tested here as well as in Rec, so the vertex strings are not built when recording is off.
  // Logging comes before the checks, so refused draws are recorded too.
  if (B().recording)
    Rec("DrawTriangle", "%s, %s, %s", VertexText(a).c_str(), VertexText(b).c_str(), VertexText(c).c_str());
  if (!a || !b || !c || !CanDraw()) return;
  if (Finite(a) && Finite(b) && Finite(c)) detail::RasterTriangle(*a, *b, *c);
}

// Draws exactly as DrawTriangle does; only the name in the log differs.
void DrawTriangleWithClip(const Vertex* a, const Vertex* b, const Vertex* c) {
  if (B().recording)
    Rec("DrawTriangleWithClip", "%s, %s, %s", VertexText(a).c_str(), VertexText(b).c_str(), VertexText(c).c_str());
  if (!a || !b || !c || !CanDraw()) return;
  if (Finite(a) && Finite(b) && Finite(c)) detail::RasterTriangle(*a, *b, *c);
}

void DrawLine(const Vertex* a, const Vertex* b) {
  if (B().recording) Rec("DrawLine", "%s, %s", VertexText(a).c_str(), VertexText(b).c_str());
  if (!a || !b || !CanDraw()) return;
  if (Finite(a) && Finite(b)) detail::RasterLine(*a, *b);
}

void DrawPoint(const Vertex* v) {
  if (B().recording) Rec("DrawPoint", "%s", VertexText(v).c_str());
  if (!v || !CanDraw()) return;
  if (Finite(v)) detail::RasterPoint(*v);
}

// Draws the polygon as a fan around its first vertex: five vertices give (0,1,2), (0,2,3) and
// (0,3,4). This suits convex outlines. Each index in ilist must be valid for vlist.
void DrawPolygon(int count, const int ilist[], const Vertex vlist[]) {
  if (B().recording) {
    std::string text = std::to_string(count);
    for (int i = 0; ilist && vlist && i < count && i < 64; ++i) text += ", " + VertexText(&vlist[ilist[i]]);
    Rec("DrawPolygon", "%s", text.c_str());
  }
  if (!ilist || !vlist || count < 3 || !CanDraw()) return;
  const Vertex& first = vlist[ilist[0]];
  for (int i = 1; i + 1 < count; ++i) {
    const Vertex& b = vlist[ilist[i]];
    const Vertex& c = vlist[ilist[i + 1]];
    // Tested per triangle, so a bad vertex drops only the triangles that use it; a bad first
    // vertex drops them all.
    if (Finite(&first) && Finite(&b) && Finite(&c)) detail::RasterTriangle(first, b, c);
  }
}

// ---- Presentation, recording and test controls -------------------------------------

void SetPresenter(Presenter presenter) { B().presenter = std::move(presenter); }

void SetRecording(bool on) { B().recording = on; }
// Returns the live list, not a copy: later recorded calls may move its elements, and
// ClearRecording empties it.
const std::vector<Call>& RecordedCalls() { return B().calls; }
void ClearRecording() { B().calls.clear(); }

void SetTestControls(const TestControls& controls) { B().controls = controls; }

void RaiseError(const char* message, bool fatal) { Error(message ? message : "", fatal); }

// The pointer follows the role at the time of the call. After a BufferSwap the same address is the
// back buffer, and closing or reopening the screen ends its validity.
const std::uint16_t* FrontBuffer() { return B().open ? B().color[B().frontIndex].data() : nullptr; }
const std::uint16_t* BackBuffer() { return B().open ? B().color[1 - B().frontIndex].data() : nullptr; }
const std::uint16_t* DepthBuffer() { return B().open ? B().depth.data() : nullptr; }

std::uint16_t DepthOfW(float w) {
  // Written as a negated test so that NaN also gives 0.
  if (!(w >= 1.0f)) return 0;
  if (w >= 65536.0f) return 0xFFFF;
  std::uint32_t bits;
  std::memcpy(&bits, &w, 4);
  // Takes 4 exponent bits and 12 mantissa bits from the float, so each doubling of w spans 4096
  // steps: w = 1 gives 0, 2 gives 0x1000, 3 gives 0x1800. Adding 0x400 rounds to nearest, and just
  // below 65536 that reaches 0x10000, so the minimum keeps it within 16 bits.
  return std::uint16_t(std::min<std::uint32_t>((bits - 0x3F800000u + 0x400u) >> 11, 0xFFFF));
}

}  // namespace plat::Glide
