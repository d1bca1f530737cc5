// Sound spec texts over arbitrary bytes: whatever the text, a template made from it
// plays, changes pitch and is scheduled without faults, and the parameters it parses
// stay within their types.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "game/core/sound/sound_manager.h"
#include "platform/media/sound.h"
#include "platform/media/wave_file.h"

namespace {

// Every name is the same short sample.
int AnyName(const char* name, void** data, std::uint32_t* size) {
  static const std::vector<std::uint8_t> wave = [] {
    std::vector<std::uint8_t> pcm(64);
    for (std::size_t i = 0; i < pcm.size(); ++i) pcm[i] = std::uint8_t(i * 37);
    return plat::BuildWave(plat::SoundFormat{22050, 1, 16}, pcm);
  }();
  if (!name) {
    std::free(*data);
    *data = nullptr;
    return 0;
  }
  *data = std::malloc(wave.size());
  std::memcpy(*data, wave.data(), wave.size());
  *size = std::uint32_t(wave.size());
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);  // stops at a zero byte like C text

  SoundSpec spec;
  SoundSpecParse(&spec, text.c_str(), 22050);
  if (spec.references != 1 || spec.sample) __builtin_trap();

  SetSoundFileReader(AnyName);
  SoundManager sm;
  sm.SoundManagerInitDevice(nullptr, plat::SoundDevice::OpenOffline(44100));
  static const Frame listener = [] {
    Frame f{};
    f.matrix[9] = 5;
    return f;
  }();
  sm.SoundAddListener(&listener);
  if (Sound* t = sm.SoundCreate(text.c_str())) {
    Sound* v = nullptr;
    sm.SoundVoiceCreateAtPoint(&v, t, 1, 2, 3, 1);
    sm.PlaySoundAt(t);
    sm.SoundManagerUpdate();
    for (float pitch : {-1.0f, 0.25f, 0.5f, 0.999f, 2.0f}) v->SoundSetPitch(pitch);
    std::int16_t out[2 * 64];
    sm.device()->Render(out, 64);
    sm.SoundManagerUpdate();
    sm.SoundVoiceRelease(v);
    sm.SoundManagerUpdate();
  }
  sm.SoundManagerFree();
  return 0;
}
