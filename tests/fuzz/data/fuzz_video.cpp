// The video layer over arbitrary bytes: a file either fails to open with a reason or
// opens with a sane size and frame count; its frames then decode into a buffer that
// holds them, with their sound queued, until the last frame or the first failure,
// after which nothing more is decoded. Nothing may be read or written out of bounds.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/media/sound.h"
#include "platform/media/video.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static std::unique_ptr<plat::SoundDevice> device = [] {
    auto d = plat::SoundDevice::OpenOffline();
    plat::Video::UseSoundDevice(d.get());
    return d;
  }();
  plat::VideoOpenError why = plat::VideoOpenError::kNone;
  std::string reason;
  auto video = plat::Video::OpenMemory(std::vector<std::uint8_t>(data, data + size), &why, &reason);
  if (!video) {
    if (why != plat::VideoOpenError::kDamaged || reason.empty()) __builtin_trap();
    return 0;
  }
  const int width = video->width(), height = video->height();
  if (width < 1 || height < 1 || width > plat::kVideoMaxSide || height > plat::kVideoMaxSide ||
      video->frameCount() < 1 || video->frameCount() > size)
    __builtin_trap();
  // A 16-bit buffer exactly the frame's size (the sanitizer sees every write beyond
  // it); every other input an 8-bit one with a row offset.
  const bool wide = size & 1;
  const int top = wide ? 0 : 3;
  const int bytes = wide ? 2 : 1;
  std::vector<std::uint8_t> buffer(std::size_t(width) * bytes * std::size_t(height + top));
  if (video->ToBuffer(0, top, width * bytes, width, height + top, buffer.data(),
                      wide ? plat::kVideoSurfaceRgb565 : plat::kVideoSurfacePalettised) != kResultOk)
    __builtin_trap();
  for (;;) {
    if (video->currentFrame() >= video->frameCount()) __builtin_trap();
    if (video->DoFrame() != kResultOk) __builtin_trap();
    if (video->currentFrame() + 1 >= video->frameCount()) break;
    if (video->NextFrame() != kResultOk) {
      if (video->error().empty() || video->DoFrame() == kResultOk || video->NextFrame() == kResultOk)
        __builtin_trap();
      break;
    }
  }
  std::vector<std::int16_t> out(2 * 1024);
  device->Render(out.data(), 1024);
  return 0;
}
