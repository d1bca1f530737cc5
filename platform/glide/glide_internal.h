// Internal state of the board stand-in, shared by its calls and its rasteriser.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/glide/glide.h"

namespace plat::Glide::detail {

// One level of the current texture source, as the fetch loops read it.
struct Level {
  std::uint32_t offset = 0;  // byte offset in texture memory
  int width = 1, height = 1;
  int widthShift = 0;        // log2(width)
  float scale = 1.0f;        // texels per s/t unit (longer side / 256)
};

// Bytes readable past the end of texture memory and of the fog table: the span
// stages read whole 32-bit words around the last entry (glide_simd.h's gathers).
constexpr std::size_t kTableSlack = 4;

// Bytes that start as zeros without being written: pages are taken from the system
// (and zeroed by it) only where something is stored, so a cleared texture memory
// costs nothing until textures are downloaded into it.
class ZeroedBytes {
 public:
  ZeroedBytes() = default;
  ZeroedBytes(const ZeroedBytes&) = delete;
  ZeroedBytes& operator=(const ZeroedBytes&) = delete;
  ZeroedBytes(ZeroedBytes&& other) noexcept { Swap(other); }
  ZeroedBytes& operator=(ZeroedBytes&& other) noexcept {
    Swap(other);
    return *this;
  }
  ~ZeroedBytes();
  // `bytes` zeros (the old contents are given back); false when the system has no memory.
  bool Reset(std::size_t bytes);
  // Zeros again, keeping the size.
  void Clear();
  std::uint8_t* data() const { return data_; }
  std::size_t size() const { return size_; }

 private:
  void Swap(ZeroedBytes& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
  }
  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

struct TexUnit {
  ZeroedBytes memory;                // kTextureMemoryBytes + kTableSlack
  bool memoryWritten = false;        // texels downloaded since it was last cleared
  // Current source.
  bool sourceValid = false;
  std::uint32_t start = 0;
  int smallLod = 0, largeLod = 0, aspect = 3, format = kTexRgb565;
  Level levels[9];  // indexed by LOD code
  // Tables and modes.
  std::uint32_t palette[256] = {};
  NccTable ncc[2] = {};
  int nccCurrent = 0;
  std::array<std::uint32_t, 256> lut8{};  // 8-bit texel value -> 0xAARRGGBB for the source format
  bool lutDirty = true;
  int clampS = kClampWrap, clampT = kClampWrap;
  int minFilter = kFilterPoint, magFilter = kFilterPoint;
  int mipMode = kMipMapDisable;
  float lodBias = 0.0f;
  int combine = kTexCombineDecal;
};

// How the colour and the alpha of a fragment are formed (from the combine calls).
enum class ColorForm { kZero, kConstant, kIterated, kTexture, kTextureTimesConstant, kTextureTimesIterated };
enum class AlphaForm { kZero, kConstant, kIterated, kTexture, kTextureTimesOneMinusConstant, kTextureTimesConstant,
                       kTextureTimesIterated };

struct Pipeline {
  int depthMode = kDepthDisable;
  int depthFunc = kCmpLess;
  bool depthMask = false;
  std::uint16_t depthBias = 0;
  int cull = kCullOff;
  ColorForm color = ColorForm::kIterated;
  AlphaForm alpha = AlphaForm::kIterated;
  int blendSrc = kBlendOne, blendDst = kBlendZero;
  bool itrgbLighting = false;
  std::uint32_t constant = 0;
  bool chroma = false;
  std::uint32_t chromaKey = 0;
  int fogMode = kFogOff;
  std::uint8_t fogTable[64] = {};
  std::uint32_t fogColor = 0;
  int clipMinX = 0, clipMinY = 0, clipMaxX = 0, clipMaxY = 0;
  int renderBuffer = kBufferBack;
};

// Pixels allocated after the last row of the colour and depth buffers: the span
// stages read and write eight pixels at a time and may run past a row's end there
// (they store back what they read for pixels they do not draw).
constexpr std::size_t kBufferSlack = 8;

struct Device {
  bool initialised = false;
  bool open = false;
  int width = 0, height = 0;
  std::vector<std::uint16_t> color[2];  // index by frontIndex
  std::vector<std::uint16_t> depth;
  int frontIndex = 0;
  Pipeline p;
  TexUnit tmu[2];
  ErrorCallback errorCallback = nullptr;
  Presenter presenter;
  TestControls controls;
  bool recording = false;
  std::vector<Call> calls;
  // Fog blend per stored depth value, rebuilt when the fog table changes.
  std::vector<std::uint8_t> fogLut;
  std::uint8_t fogLutTable[64] = {};
  bool fogLutValid = false;
  std::vector<std::uint8_t> fogLutSpare;
  std::uint8_t fogLutSpareTable[64] = {};
  bool fogLutSpareValid = false;

  std::uint16_t* Target() {
    if (!open) return nullptr;
    int index = p.renderBuffer == kBufferFront ? frontIndex : 1 - frontIndex;
    return color[index].data();
  }
};

Device& B();

// Errors of the stand-in go to the module's callback (non-fatal unless told).
void Error(const char* message, bool fatal = false);

void RebuildLut(TexUnit& unit);
void EnsureFogLut();

// Rasteriser entry points: triangles in spans (glide_raster.cpp), lines, points and
// the reference pipeline of triangles per fragment (glide_raster_ref.cpp).
void RasterTriangle(const Vertex& a, const Vertex& b, const Vertex& c);
void RefTriangle(const Vertex& a, const Vertex& b, const Vertex& c);
void RasterLine(const Vertex& a, const Vertex& b);
void RasterPoint(const Vertex& v);

inline std::uint16_t To565(std::uint32_t argb) {
  return std::uint16_t(((argb >> 8) & 0xF800) | ((argb >> 5) & 0x07E0) | ((argb >> 3) & 0x001F));
}

}  // namespace plat::Glide::detail
