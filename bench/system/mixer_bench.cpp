// The software mixer: ten looping voices recorded at 22,050 Hz mixed into a
// 44,100 Hz stereo device, in device periods of 1,024 frames. "core_%" is the share
// of one core that mixing takes in real time (CPU seconds per second of sound).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

#include "common/math/random.h"
#include "game/core/sound/sound_manager.h"
#include "platform/media/sound.h"
#include "platform/media/wave_file.h"

namespace {

void BM_MixTenLoopingVoices(benchmark::State& state) {
  auto device = plat::SoundDevice::OpenOffline(44100);
  const plat::SoundFormat format{22050, 1, 16};
  std::vector<std::unique_ptr<plat::SoundBuffer>> voices;
  std::unique_ptr<plat::SoundBuffer> sample;
  device->CreateSampleBuffer(format, 22050 * 2, &sample);  // one second of noise
  plat::SoundLock lock;
  sample->Lock(0, 0, &lock);
  RandomSeed(7);
  for (std::uint32_t i = 0; i < lock.firstBytes; ++i) lock.first[i] = std::uint8_t(Random());
  sample->Unlock();
  for (int i = 0; i < 10; ++i) {
    std::unique_ptr<plat::SoundBuffer> voice;
    device->DuplicateBuffer(*sample, &voice);
    voice->SetVolume(-300 * i);
    voice->SetFrequency(22050 + 500 * std::uint32_t(i));  // each voice its own pitch
    voice->SetCurrentPosition(std::uint32_t(i) * 4000);
    voice->Play(true);
    voices.push_back(std::move(voice));
  }
  constexpr std::size_t kPeriod = 1024;
  std::vector<std::int16_t> out(kPeriod * 2);
  const std::clock_t start = std::clock();
  for (auto _ : state) {
    device->Render(out.data(), kPeriod);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  const double cpuSeconds = double(std::clock() - start) / CLOCKS_PER_SEC;
  const double soundSeconds = double(state.iterations()) * double(kPeriod) / 44100.0;
  state.counters["core_%"] = soundSeconds > 0 ? 100.0 * cpuSeconds / soundSeconds : 0.0;
}
BENCHMARK(BM_MixTenLoopingVoices);

// One frame of the sound engine in a busy split-screen game: two listeners, 24
// persistent engine loops that move every frame, four new positional one-shots per
// frame, the scheduler at the default voice limit of 10, and the frame's 1/60 s of
// mixing. "frame_%" is the share of a 60 Hz frame the whole pass takes.
int AnyName(const char* name, void** data, std::uint32_t* size) {
  if (!name) {
    std::free(*data);
    *data = nullptr;
    return 0;
  }
  std::vector<std::uint8_t> pcm(22050);  // half a second
  RandomSeed(3);
  for (auto& b : pcm) b = std::uint8_t(Random());
  const auto wave = plat::BuildWave(plat::SoundFormat{22050, 1, 16}, pcm);
  *data = std::malloc(wave.size());
  std::memcpy(*data, wave.data(), wave.size());
  *size = std::uint32_t(wave.size());
  return 0;
}

void BM_SchedulerFrame(benchmark::State& state) {
  SetSoundFileReader(AnyName);
  SoundManager sm;
  sm.SoundManagerInitDevice(nullptr, plat::SoundDevice::OpenOffline(44100));
  sm.SetMaxPlaying(10);
  Frame cameras[2]{};
  cameras[1].matrix[9] = 300;
  sm.SoundAddListener(&cameras[0]);
  sm.SoundAddListener(&cameras[1]);
  Sound* motor = sm.SoundCreate("motor f*1.5 F*0.8 R200 r5 p-1");
  Sound* blast = sm.SoundCreate("blast R600 r20 P5 T1");
  float where[24][3];
  Sound* loops[24];
  for (int i = 0; i < 24; ++i) {
    where[i][0] = float(i * 25);
    where[i][1] = 0;
    where[i][2] = float((i % 5) * 40);
    sm.SoundVoiceCreateAt(&loops[i], motor, where[i], 1);
  }
  std::vector<std::int16_t> out(735 * 2);
  int frame = 0;
  const std::clock_t start = std::clock();
  for (auto _ : state) {
    ++frame;
    for (int i = 0; i < 24; ++i) {
      where[i][0] += (i & 1) ? 1.5f : -1.5f;
      if (where[i][0] < -300 || where[i][0] > 900) where[i][0] = 300;
      loops[i]->SoundSetPitch(float((frame + i) % 60) / 60.0f);
    }
    for (int i = 0; i < 4; ++i) {
      const float point[3] = {float((frame * 37 + i * 91) % 900 - 300), 0, float(i * 30)};
      sm.PlaySoundAtPoint(blast, point);
    }
    sm.SoundManagerUpdate();
    sm.device()->Render(out.data(), 735);
    benchmark::DoNotOptimize(out.data());
  }
  const double cpuSeconds = double(std::clock() - start) / CLOCKS_PER_SEC;
  const double frameSeconds = double(state.iterations()) / 60.0;
  state.counters["frame_%"] = frameSeconds > 0 ? 100.0 * cpuSeconds / frameSeconds : 0.0;
  sm.SoundManagerFree();
  SetSoundFileReader(nullptr);
}
BENCHMARK(BM_SchedulerFrame);

}  // namespace

BENCHMARK_MAIN();
