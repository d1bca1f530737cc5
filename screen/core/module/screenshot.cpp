// Screenshots: the front buffer as a 24-bit bottom-up BMP file, written through the
// game's file service (below its first search folder).
#include <cstring>
#include <vector>

#include "common/bytes.h"
#include "game/core/data/file_service.h"
#include "interface/screen_exports.h"
#include "screen/core/module/device.h"
#include "screen/core/module/module_state.h"

namespace {

// The 14-byte file header plus the 40-byte info header, the exact sum of the fields ScreenShot
// writes; a field added or resized there must change this too.
constexpr std::uint32_t kHeaderBytes = 54;
constexpr std::uint32_t kReadStride = 2048;  // bytes of the row read buffer: 1024 pixels
constexpr std::uint32_t kPixelsPerMetre = 2834;

}  // namespace

Result ScreenShot(const char* path) {
  ScreenHost* host = g_screen.host;
  if (!path || !host || !host->fileService) return kResultBadArgument;
  const ScreenDevice& dev = Device();
  // The board finishes what it draws before the read.
  while (dev.SstStatus() & kDevStatusBusyMask) {
  }
  const std::uint32_t width = host->screenWidth > 0 ? std::uint32_t(host->screenWidth) : 0;
  const std::uint32_t height = host->screenHeight > 0 ? std::uint32_t(host->screenHeight) : 0;
  // One row must fit the read buffer, so 1024 pixels is the widest screen accepted.
  if (width == 0 || height == 0 || width > kReadStride / 2) return kResultFail;
  const std::uint32_t rowBytes = width * 3;
  const std::uint32_t fileSize = rowBytes * height + kHeaderBytes;

  FileService* files = host->fileService;
  void* block = nullptr;
  Result r = files->FileServiceCreateBuffer(path, fileSize, &block);
  // Only running out of memory keeps its own code; other failures, a null block included, become
  // kResultBadArgument.
  if (r == kResultOutOfMemory) return kResultOutOfMemory;
  if (r != kResultOk || !block) return kResultBadArgument;
  auto* out = static_cast<std::uint8_t*>(block);

  ByteWriter header;
  header.U8('B');
  header.U8('M');
  header.U32(fileSize);
  header.U16(0);
  header.U16(0);
  header.U32(kHeaderBytes);
  header.U32(40);
  header.U32(width);
  // A positive height marks the rows as stored bottom-up, which the loop below relies on.
  header.U32(height);
  header.U16(1);
  header.U16(24);
  header.U32(0);
  header.U32(0);
  header.U32(kPixelsPerMetre);
  header.U32(kPixelsPerMetre);
  header.U32(0);
  header.U32(0);
  std::memcpy(out, header.bytes().data(), kHeaderBytes);

  dev.ClipWindow(0, 0, width, height);
  std::vector<std::uint16_t> row(kReadStride / 2);
  std::uint8_t* at = out + kHeaderBytes;
  // The test comes before the decrement, so a height of 480 gives y = 479 down to 0 and the
  // unsigned y never wraps inside the body.
  for (std::uint32_t y = height; y-- > 0;) {
    if (!dev.LfbReadRegion(kDevBufferFront, 0, y, width, 1, kReadStride, row.data())) {
      files->FileServiceFree(block);
      return kResultFail;
    }
    for (std::uint32_t x = 0; x < width; ++x) {
      // Splits a 5-6-5 pixel into the blue, green, red order BMP stores. The low bits stay zero,
      // so white 0xFFFF becomes 248, 252, 248.
      const std::uint16_t c = row[x];
      *at++ = std::uint8_t((c & 0x1F) << 3);
      *at++ = std::uint8_t(((c >> 5) & 0x3F) << 2);
      *at++ = std::uint8_t((c >> 11) << 3);
    }
  }
  r = files->FileServiceWrite(nullptr, block, 1);
  // The block is freed whether or not the write succeeded, so r is examined only afterwards.
  files->FileServiceFree(block);
  return r == kResultOk ? kResultOk : kResultFail;
}
