// The software mixer: ten looping voices recorded at 22,050 Hz mixed into a
// 44,100 Hz stereo device, in device periods of 1,024 frames. "core_%" is the share
// of one core that mixing takes in real time (CPU seconds per second of sound).
#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>
#include <vector>

#include "common/random.h"
#include "platform/sound.h"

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

}  // namespace

BENCHMARK_MAIN();
