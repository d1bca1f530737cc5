// The Glide module's drawing device: every entry is the board call of plat::Glide.
// The swap hands the new front buffer to the module's window.
#include <bit>
#include <cstring>
#include <vector>

#include "platform/system/files.h"
#include "platform/glide/glide.h"
#include "platform/display/window.h"
#include "screen/core/module/device.h"
#include "screen/glide/device_glide.h"

namespace G = plat::Glide;

namespace {

// Fits plat::Glide to the core's device table: calls whose signatures already match go in
// directly, and the rest pass through small wrappers that copy vertices, texture descriptions and
// hardware records between the two sets of types. Reading a ".3df" file takes two calls:
// GetInfo3df tells the size, the caller provides the block, and Load3df fills it. The assertion
// guards V, which reinterprets one vertex type as the other.
static_assert(sizeof(G::Vertex) == sizeof(DeviceVertex));

// The bit copy checks the size but not the field order, so a field moved in one vertex type must
// move in the other too.
G::Vertex V(const DeviceVertex* v) { return std::bit_cast<G::Vertex>(*v); }

G::TexInfo Info(const DeviceTexInfo* info) {
  return G::TexInfo{info->smallLod, info->largeLod, info->aspect, info->format, info->data};
}

void ToDevice(const G::HwConfig& in, DeviceHardware* out) {
  *out = DeviceHardware{};
  out->boardCount = in.boardCount;
  // All four slots are copied whatever boardCount says, so a reader must check boardCount before
  // using one.
  for (int i = 0; i < 4; ++i) out->boards[i] = DeviceBoard{in.boards[i].type, in.boards[i].texelUnits};
}

bool QueryBoards(DeviceHardware* hw) {
  G::HwConfig config;
  bool ok = G::QueryBoards(&config);
  // Filled even when the query failed, so the caller must go by the return value.
  if (hw) ToDevice(config, hw);
  return ok;
}
bool QueryHardware(DeviceHardware* hw) {
  G::HwConfig config;
  bool ok = G::QueryHardware(&config);
  if (hw) ToDevice(config, hw);
  return ok;
}

bool WinOpen(plat::Window* window, int res, int refresh, int colourFormat, int origin, int colourBuffers,
             int auxBuffers) {
  // The presenter is set only after the board has opened; a failed open leaves the earlier one in
  // place.
  if (!G::WinOpen(window, res, refresh, colourFormat, origin, colourBuffers, auxBuffers)) return false;
  // Each swapped frame is shown in the module's window (kept in memory when headless).
  G::SetPresenter([window](const std::uint16_t* rgb565, int width, int height) {
    // The lambda holds a bare window pointer and may run after the window is gone, hence the test
    // at each frame. A row takes width * 2 bytes, 1280 for a width of 640.
    if (plat::WindowExists(window)) plat::WindowPresent(window, rgb565, width, height, width * 2, plat::PixelFormat::kRgb565);
  });
  return true;
}
void WinClose() {
  G::WinClose();
  G::SetPresenter({});
}

void GetState(DeviceState* state) {
  G::State s;
  G::GetState(&s);
  static_assert(sizeof s.bytes == sizeof state->bytes);
  std::memcpy(state->bytes, s.bytes, sizeof s.bytes);
}

void DrawTriangle(const DeviceVertex* a, const DeviceVertex* b, const DeviceVertex* c) {
  G::Vertex va = V(a), vb = V(b), vc = V(c);
  G::DrawTriangle(&va, &vb, &vc);
}
void DrawTriangleWithClip(const DeviceVertex* a, const DeviceVertex* b, const DeviceVertex* c) {
  G::Vertex va = V(a), vb = V(b), vc = V(c);
  G::DrawTriangleWithClip(&va, &vb, &vc);
}
void DrawLine(const DeviceVertex* a, const DeviceVertex* b) {
  G::Vertex va = V(a), vb = V(b);
  G::DrawLine(&va, &vb);
}
void DrawPoint(const DeviceVertex* v) {
  G::Vertex vv = V(v);
  G::DrawPoint(&vv);
}
// Drawn as the fan it is, one triangle at a time, so that no vertex array of the
// board's type is needed.
void DrawPolygon(int count, const int ilist[], const DeviceVertex vlist[]) {
  if (count < 3 || !ilist || !vlist) return;
  G::Vertex first = V(&vlist[ilist[0]]);
  // A count of 5 gives the triangles (0,1,2), (0,2,3) and (0,3,4), numbered by position in ilist.
  for (int i = 1; i + 1 < count; ++i) {
    G::Vertex b = V(&vlist[ilist[i]]), c = V(&vlist[ilist[i + 1]]);
    G::DrawTriangle(&first, &b, &c);
  }
}
void DownloadMipMap(int tmu, std::uint32_t start, std::uint32_t evenOdd, const DeviceTexInfo* info) {
  G::TexInfo i = Info(info);
  G::TexDownloadMipMap(tmu, start, evenOdd, &i);
}
void Source(int tmu, std::uint32_t start, std::uint32_t evenOdd, const DeviceTexInfo* info) {
  G::TexInfo i = Info(info);
  G::TexSource(tmu, start, evenOdd, &i);
}

G::Info3df ToInfo3df(const DeviceTextureFile& d) {
  G::Info3df i;
  i.width = d.width;
  i.height = d.height;
  i.smallLod = d.smallLod;
  i.largeLod = d.largeLod;
  i.aspect = d.aspect;
  i.format = d.format;
  std::memcpy(i.table, d.table, sizeof i.table);
  i.data = d.data;
  i.memRequired = d.memRequired;
  return i;
}
// Leaves d->data alone, unlike ToInfo3df, which carries the pointer over: the block belongs to the
// caller.
void FromInfo3df(const G::Info3df& i, DeviceTextureFile* d) {
  d->width = i.width;
  d->height = i.height;
  d->smallLod = i.smallLod;
  d->largeLod = i.largeLod;
  d->aspect = i.aspect;
  d->format = i.format;
  std::memcpy(d->table, i.table, sizeof d->table);
  d->memRequired = i.memRequired;
}
bool GetInfo3df(const char* path, DeviceTextureFile* info) {
  if (!info) return false;
  G::Info3df i;
  if (!G::Read3dfInfo(path, &i)) return false;
  FromInfo3df(i, info);
  // Load3df refuses a null pointer, so the caller must supply a block of memRequired bytes between
  // the two calls.
  info->data = nullptr;
  return true;
}
// The file is read again: it must still fit the caller's block.
bool Load3df(const char* path, DeviceTextureFile* info) {
  if (!info || !info->data) return false;
  std::vector<std::uint8_t> bytes;
  if (!path || !plat::ReadWholeFile(path, bytes)) return false;
  G::Info3df i = ToInfo3df(*info);
  // If the block was sized for 1000 bytes and the file now needs 1200, the load stops here, before
  // the second pass is given the caller's block.
  if (!G::Parse3df(bytes.data(), bytes.size(), &i, false) || i.memRequired > info->memRequired) return false;
  i.data = info->data;
  if (!G::Parse3df(bytes.data(), bytes.size(), &i, true)) return false;
  FromInfo3df(i, info);
  return true;
}

// Entries are matched to ScreenDevice by position, so two neighbours with the same signature could
// be swapped without a compile error. The last two drawing slots reuse DrawTriangle.
const ScreenDevice kGlideDevice = {
    G::Init,
    G::Shutdown,
    QueryBoards,
    QueryHardware,
    G::SelectBoard,
    [](DeviceErrorCallback cb) { G::SetErrorCallback(cb); },
    WinOpen,
    WinClose,
    G::ScreenWidth,
    G::ScreenHeight,
    G::Control,
    G::Status,
    GetState,
    G::Hints,
    G::BufferClear,
    G::BufferSwap,
    G::BufferNumPending,
    G::RenderBuffer,
    G::ClipWindow,
    G::LfbReadRegion,
    [] { return true; },
    [] {},
    G::DepthBufferMode,
    G::DepthBufferFunction,
    G::DepthMask,
    G::DepthBiasLevel,
    G::CullMode,
    G::ColorCombine,
    G::AlphaCombine,
    G::AlphaBlendFunction,
    G::AlphaControlsIteratedLighting,
    G::ConstantColorValue,
    [](int) {},
    G::ChromakeyMode,
    G::ChromakeyValue,
    G::ColorCombineForm,
    G::AlphaSource,
    G::TexCombineFunction,
    G::FogMode,
    G::FogTableSet,
    G::FogColorValue,
    G::FogGenerateLinear,
    G::TexClampMode,
    G::TexFilterMode,
    G::TexMipMapMode,
    G::TexLodBiasValue,
    G::TexMinAddress,
    G::TexMaxAddress,
    G::TexCalcMemRequired,
    DownloadMipMap,
    Source,
    G::TexDownloadTable,
    G::TexNccTable,
    DrawTriangle,
    DrawTriangleWithClip,
    DrawLine,
    DrawPoint,
    DrawPolygon,
    DrawTriangle,
    DrawTriangle,
    GetInfo3df,
    Load3df,
};

}  // namespace

// The table lives for the whole run, so kGlideBackEnd may keep its address.
const ScreenDevice& GlideDevice() { return kGlideDevice; }
