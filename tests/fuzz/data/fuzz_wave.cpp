// Wave file reader over arbitrary bytes: a file it accepts must describe sample data
// that lies inside the file, and that data must load into a buffer and mix.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/media/sound.h"
#include "platform/media/wave_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static std::unique_ptr<plat::SoundDevice> device = plat::SoundDevice::OpenOffline(44100);
  // A private copy of exactly `size` bytes, so that any over-read is caught.
  std::vector<std::uint8_t> file(data, data + size);
  plat::WaveInfo info;
  if (plat::ParseWave(file, &info) != kResultOk) return 0;
  if (!info.format.Valid() || info.frames == 0 || info.dataBytes != info.frames * info.format.FrameBytes() ||
      info.dataOffset > file.size() || info.dataBytes > file.size() - info.dataOffset)
    __builtin_trap();

  std::unique_ptr<plat::SoundBuffer> buffer;
  if (device->CreateSampleBuffer(info.format, std::uint32_t(info.dataBytes), &buffer) != kResultOk) __builtin_trap();
  plat::SoundLock lock;
  if (buffer->Lock(0, 0, &lock) != kResultOk || lock.firstBytes != info.dataBytes) __builtin_trap();
  std::copy(file.begin() + std::ptrdiff_t(info.dataOffset),
            file.begin() + std::ptrdiff_t(info.dataOffset + info.dataBytes), lock.first);
  buffer->Unlock();
  buffer->SetFrequency(info.format.rate * 3);
  buffer->Play(false);
  std::int16_t out[2 * 256];
  device->Render(out, 256);
  return 0;
}
