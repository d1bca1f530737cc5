// The sound engine on a recording fake device: spec texts, sample sharing, damaged
// wave files, and the per-frame scheduler (voice limit, priority, listeners, range).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/core/sound/sound_test_util.h"

namespace {

using namespace soundtest;

struct SpecCase {
  const char* text;
  std::uint32_t base, top;
  std::int32_t volume, edge;
  float outer, inner;
  int priority, second, time;
};

TEST_F(SoundEngineTest, SpecTextsSetTheirParameters) {
  const SpecCase cases[] = {
      {"engine", 22050, 22050, 0, -10000, 100, 1, 0, 0, 0},
      // f sets both ends, so the order of f and F decides the range.
      {"engine F*1.0 f*2.0", 44100, 44100, 0, -10000, 100, 1, 0, 0, 0},
      {"engine f*2.0 F*1.0", 22050, 44100, 0, -10000, 100, 1, 0, 0, 0},
      {"engine F11025 f30000", 30000, 30000, 0, -10000, 100, 1, 0, 0, 0},
      {"engine V-500 v-4000 R250.5 r10 P5 p-3 T300", 22050, 22050, -500, -4000, 250.5f, 10, 5, -3, 300},
      {"engine t7", 22050, 22050, 0, -10000, 100, 1, 0, 0, 7},
      // Priorities keep their low 8 bits, the time its low 16 bits.
      {"engine P300 p-129 T70000", 22050, 22050, 0, -10000, 100, 1, 44, 127, 4464},
      // Unknown letters and bare words are ignored; a factor that is no number is 0.
      {"engine X12 hello *3 F*abc", 0, 22050, 0, -10000, 100, 1, 0, 0, 0},
      {"\"Engine\"   V-20", 22050, 22050, -20, -10000, 100, 1, 0, 0, 0},
  };
  for (const SpecCase& c : cases) {
    Sound* t = Template(c.text);
    ASSERT_NE(t, nullptr);
    const SoundSpec& s = *t->spec;
    EXPECT_EQ(s.baseFrequency, c.base) << c.text;
    EXPECT_EQ(s.topFrequency, c.top) << c.text;
    EXPECT_EQ(s.volume, c.volume) << c.text;
    EXPECT_EQ(s.edgeVolume, c.edge) << c.text;
    EXPECT_FLOAT_EQ(s.outerRadius, c.outer) << c.text;
    EXPECT_FLOAT_EQ(s.innerRadius, c.inner) << c.text;
    EXPECT_EQ(s.priority, c.priority) << c.text;
    EXPECT_EQ(s.secondPriority, c.second) << c.text;
    EXPECT_EQ(s.priorityTime, c.time) << c.text;
    // A template never plays: it waits in idle at the base frequency.
    EXPECT_EQ(t->state, kSoundIdle);
    EXPECT_EQ(t->frequency, c.base);
    EXPECT_EQ(t->reusable, 1);
  }
  // Every template of one name shares one sample, read once whatever the case.
  EXPECT_EQ(g_reads["engine"], 1);
  EXPECT_EQ(device_->samples.size(), 1u);
}

TEST_F(SoundEngineTest, MissingFileIsReadOnceAndEveryCreateAnswersNull) {
  EXPECT_EQ(sm_.SoundCreate("nosuch V-100"), nullptr);
  EXPECT_EQ(sm_.SoundCreate("NOSUCH"), nullptr);
  EXPECT_EQ(g_reads["nosuch"], 1);
  EXPECT_EQ(sm_.SoundCreate(""), nullptr);
  EXPECT_EQ(sm_.SoundCreate(nullptr), nullptr);
  EXPECT_EQ(ErrorLines(), 0);  // the caller reports missing sounds
}

TEST_F(SoundEngineTest, DamagedWaveFilesAreRefusedWithAnErrorLine) {
  const std::vector<std::uint8_t> good = Wave();
  auto riffPast = good;
  riffPast[4] += 16;  // RIFF length beyond the file
  auto dataPast = good;
  dataPast[40] = 0xFF;  // data chunk length beyond the file
  dataPast[41] = 0xFF;
  auto notPcm = good;
  notPcm[20] = 3;  // floating-point samples
  auto empty = plat::BuildWave(plat::SoundFormat{22050, 1, 16}, {});
  auto cut = std::vector<std::uint8_t>(good.begin(), good.begin() + 30);
  const std::pair<const char*, std::vector<std::uint8_t>> files[] = {
      {"riffpast", riffPast}, {"datapast", dataPast}, {"notpcm", notPcm}, {"empty", empty}, {"cut", cut},
      {"text", {'h', 'e', 'l', 'l', 'o'}}};
  for (const auto& [name, bytes] : files) {
    g_files[name] = bytes;
    g_lines.clear();
    EXPECT_EQ(sm_.SoundCreate(name), nullptr) << name;
    ASSERT_EQ(ErrorLines(), 1) << name;
    EXPECT_NE(g_lines[0].find(name), std::string::npos) << g_lines[0];
  }
  EXPECT_TRUE(device_->samples.empty());  // nothing reached the device
  sm_.SoundManagerFree();
  EXPECT_EQ(g_frees, 6);  // every file given back to the reader
}

// Ten looping engine sounds at the limit: a new one-shot waits with priority 0 and
// pre-empts nobody, so it is dropped in the next update.
TEST_F(SoundEngineTest, VoiceLimitDropsTheOneShotThatFindsNoVoice) {
  sm_.SetMaxPlaying(10);
  Sound* engine = Template("engine P0 T1");
  Sound* voices[12];
  for (Sound*& v : voices) v = Voice(engine);
  sm_.SoundManagerUpdate();
  EXPECT_EQ(sm_.playingCount, 10);
  EXPECT_EQ(Count(sm_.waiting), 2u);  // persistent loops wait on
  for (int i = 0; i < 10; ++i) EXPECT_EQ(voices[i]->state, kSoundPlaying) << i;

  ASSERT_EQ(sm_.PlaySoundAt(Template("boom")), kResultOk);
  EXPECT_EQ(Count(sm_.waiting), 3u);
  sm_.SoundManagerUpdate();
  EXPECT_EQ(Count(sm_.waiting), 2u);  // the one-shot is gone
  EXPECT_EQ(sm_.playingCount, 10);

  // A voice that ends frees its place for the first waiting loop.
  sm_.SoundVoiceRelease(voices[0]);
  BufferOf(voices[0])->End();
  sm_.SoundManagerUpdate();
  EXPECT_EQ(sm_.playingCount, 10);
  EXPECT_EQ(Count(sm_.waiting), 1u);
  EXPECT_EQ(device_->duplicates, 11);

  // Lowering the limit stops the lowest voices first.
  sm_.SetMaxPlaying(4);
  sm_.SoundManagerUpdate();
  EXPECT_EQ(sm_.playingCount, 4);
}

TEST_F(SoundEngineTest, HigherPriorityTakesTheVoiceOfTheLowestAndTheLoopWaitsForItsTurn) {
  sm_.SetMaxPlaying(2);
  Sound* low = Template("engine p-2");  // no priority time: the second priority applies
  Sound* lowest = Voice(low);
  Sound* other = Voice(Template("engine p-1"));
  sm_.SoundManagerUpdate();
  ASSERT_EQ(sm_.playingCount, 2);
  EXPECT_EQ(lowest->priority, -2);

  sm_.PlaySoundAt(Template("boom P9 T1"));
  sm_.SoundManagerUpdate();
  EXPECT_EQ(sm_.playingCount, 2);
  EXPECT_EQ(other->state, kSoundPlaying);
  ASSERT_EQ(Count(sm_.playing), 2u);
  Sound* shot = sm_.playing.last()->Owner<Sound>();
  EXPECT_EQ(shot->priority, 9);
  // The loop that lost its voice waits again instead of falling silent for good.
  EXPECT_EQ(lowest->state, kSoundWaiting);
  EXPECT_FALSE(BufferOf(lowest)->playing);

  BufferOf(shot)->End();
  sm_.SoundManagerUpdate();  // the one-shot ends, and the loop gets its voice back from the start
  EXPECT_EQ(lowest->state, kSoundPlaying);
  EXPECT_EQ(BufferOf(lowest)->position, 0u);
  EXPECT_EQ(sm_.playingCount, 2);
}

TEST_F(SoundEngineTest, EqualPrioritiesGoByLoudness) {
  sm_.SetMaxPlaying(1);
  sm_.PlaySoundAt(Template("boom V-2000"));
  sm_.PlaySoundAt(Template("boom V-100"));
  sm_.PlaySoundAt(Template("boom V-900"));
  sm_.SoundManagerUpdate();
  ASSERT_EQ(sm_.playingCount, 1);
  EXPECT_EQ(sm_.playing.first()->Owner<Sound>()->volume, -100);
  EXPECT_TRUE(sm_.waiting.empty());  // the quieter one-shots are dropped
  EXPECT_EQ(device_->duplicates, 1);
}

struct GainCase {
  std::vector<float> listenerDistances;
  bool audible;
  std::int32_t volume;
};

TEST_F(SoundEngineTest, ListenersAddTheirGains) {
  // Gain 1 - d / 100 with an inner radius of 0: 40 gives 0.6.
  const GainCase cases[] = {
      {{40, 40}, true, 0},                // 0.6 + 0.6 is over 1: full volume
      {{40}, true, -4000},                // -10000 + 10000 x 0.6
      {{40, 100}, true, -4000},           // at the outer radius a listener adds nothing
      {{0.0f, 250}, true, 0},             // inside the inner radius: full
      {{100, 300}, false, -10000},        // out of range of every listener
      {{}, false, -10000},                // no listener: the edge volume
  };
  Sound* t = Template("boom R100 r0");
  for (const GainCase& c : cases) {
    std::vector<Frame> frames;
    frames.reserve(c.listenerDistances.size());
    std::vector<SoundListener*> listeners;
    for (float d : c.listenerDistances) {
      frames.push_back(At(10 + d, 5, -3));
      listeners.push_back(sm_.SoundAddListener(&frames.back()));
    }
    const float point[3] = {10, 5, -3};
    ASSERT_EQ(sm_.PlaySoundAtPoint(t, point), kResultOk);
    const int before = device_->duplicates;
    sm_.SoundManagerUpdate();
    if (c.audible) {
      ASSERT_EQ(sm_.playingCount, 1) << c.listenerDistances.size();
      Sound* s = sm_.playing.first()->Owner<Sound>();
      EXPECT_NEAR(s->volume, c.volume, 1);
      EXPECT_NEAR(BufferOf(s)->volume, c.volume, 1);
      sm_.SoundDelete(s);
    } else {
      // A positional one-shot out of range ends in its first update, never played.
      EXPECT_EQ(device_->duplicates, before);
      EXPECT_TRUE(sm_.waiting.empty());
      EXPECT_TRUE(sm_.ended.empty());
      EXPECT_EQ(sm_.playingCount, 0);
    }
    for (SoundListener* l : listeners) sm_.SoundRemoveListener(l);
  }
}

TEST_F(SoundEngineTest, PersistentLoopLeavingRangeStopsAndStartsAgainFromTheBeginning) {
  Frame camera = At(0, 0, 0);
  sm_.SoundAddListener(&camera);
  float where[3] = {50, 0, 0};
  Sound* v = nullptr;
  ASSERT_EQ(sm_.SoundVoiceCreateAt(&v, Template("engine R100"), where, 1), kResultOk);
  EXPECT_EQ(v->state, kSoundWaiting);  // never plays before an update
  sm_.SoundManagerUpdate();
  ASSERT_EQ(v->state, kSoundPlaying);
  FakeBuffer* b = BufferOf(v);
  EXPECT_TRUE(b->looping);
  b->position = 640;  // it has played a while

  where[0] = 150;  // the caller's vector is followed
  sm_.SoundManagerUpdate();
  EXPECT_FALSE(b->playing);  // stopped in the same frame
  EXPECT_EQ(v->state, kSoundWaiting);
  EXPECT_EQ(sm_.playingCount, 0);
  sm_.SoundManagerUpdate();
  EXPECT_EQ(v->state, kSoundWaiting);  // out of range it keeps waiting

  where[0] = 20;
  sm_.SoundManagerUpdate();
  EXPECT_EQ(v->state, kSoundPlaying);
  EXPECT_EQ(BufferOf(v), b);  // same voice buffer
  EXPECT_EQ(b->position, 0u);
  EXPECT_EQ(b->plays, 2);
}

TEST_F(SoundEngineTest, ReleaseDeletesAWaitingVoiceAndLetsAPlayingOneFinishItsPass) {
  Sound* t = Template("engine");
  Sound* waiting = Voice(t);
  sm_.SoundVoiceRelease(waiting);
  EXPECT_TRUE(sm_.waiting.empty());

  float where[3] = {0, 0, 0};
  Frame camera = At(0, 0, 0);
  sm_.SoundAddListener(&camera);
  Sound* v = nullptr;
  sm_.SoundVoiceCreateAt(&v, t, where, 1);
  sm_.SoundManagerUpdate();
  FakeBuffer* b = BufferOf(v);
  ASSERT_TRUE(b->looping);
  sm_.SoundVoiceRelease(v);
  EXPECT_FALSE(b->looping);  // told to play on without looping
  EXPECT_TRUE(b->playing);
  EXPECT_EQ(v->position, v->ownPosition);  // the caller's vector may go away now
  sm_.SoundManagerUpdate();
  EXPECT_EQ(sm_.playingCount, 1);
  b->End();
  sm_.SoundManagerUpdate();  // ends and is deleted
  EXPECT_EQ(sm_.playingCount, 0);
  EXPECT_TRUE(device_->voices.empty());
  EXPECT_EQ(Count(sm_.idle), 1u);  // only the template is left
}

int g_trackedAnswer = 1;
float g_trackedAt[3] = {1, 2, 3};
int g_trackedCalls = 0;
int Track(float* position, void*) {
  ++g_trackedCalls;
  if (g_trackedAnswer) std::memcpy(position, g_trackedAt, sizeof g_trackedAt);
  return g_trackedAnswer;
}

TEST_F(SoundEngineTest, TrackedSoundsFollowTheirThingAndStayWhereItWasLastSeen) {
  Frame camera = At(0, 0, 0);
  sm_.SoundAddListener(&camera);
  Sound* t = Template("engine R100");
  g_trackedCalls = 0;
  g_trackedAnswer = 0;
  EXPECT_EQ(sm_.PlaySoundTracked(t, Track, nullptr), kResultOk);
  EXPECT_TRUE(sm_.waiting.empty());  // gone before it started: nothing made
  EXPECT_EQ(sm_.PlaySoundTracked(t, nullptr, nullptr), kResultFail);

  g_trackedAnswer = 1;
  Sound* v = nullptr;
  ASSERT_EQ(sm_.SoundVoiceCreateTracked(&v, t, Track, nullptr, 1), kResultOk);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->ownPosition[2], 3);
  g_trackedAt[0] = 60;
  sm_.SoundManagerUpdate();
  EXPECT_EQ(v->ownPosition[0], 60);
  EXPECT_EQ(v->state, kSoundPlaying);
  g_trackedAnswer = 0;
  sm_.SoundManagerUpdate();
  EXPECT_EQ(v->callback, nullptr);
  EXPECT_EQ(v->ownPosition[0], 60);
  EXPECT_EQ(v->state, kSoundPlaying);
  EXPECT_EQ(g_trackedCalls, 4);
}

TEST_F(SoundEngineTest, LevelOffStopsPlayingSoundsAndRefusesNewOnes) {
  Sound* t = Template("engine");
  Sound* playing = Voice(t);
  sm_.SoundManagerUpdate();
  ASSERT_EQ(playing->state, kSoundPlaying);
  Sound* waiting = Voice(t);

  EXPECT_EQ(sm_.SoundSetLevel(0), 2);
  EXPECT_EQ(playing->state, kSoundIdle);  // persistent: silent until its owner makes a new one
  EXPECT_EQ(device_->primary->volume, -10000);
  EXPECT_EQ(sm_.PlaySoundAt(t), kResultOk);
  Sound* refused = nullptr;
  EXPECT_EQ(sm_.SoundVoiceCreate(&refused, t, 1), kResultFail);
  EXPECT_EQ(refused, nullptr);
  g_trackedAnswer = 1;
  EXPECT_EQ(sm_.PlaySoundTracked(t, Track, nullptr), kResultOk);  // made, heard through silence
  EXPECT_EQ(Count(sm_.waiting), 2u);

  EXPECT_EQ(sm_.SoundSetLevel(2), 0);
  EXPECT_EQ(device_->primary->volume, 0);
  sm_.SoundManagerUpdate();
  EXPECT_EQ(waiting->state, kSoundPlaying);
  EXPECT_EQ(playing->state, kSoundIdle);
}

TEST_F(SoundEngineTest, PauseKeepsVoicesAndResumeGoesOnFromWhereTheyStopped) {
  Sound* v = Voice(Template("engine"));
  sm_.SoundManagerUpdate();
  FakeBuffer* b = BufferOf(v);
  b->position = 900;
  sm_.SoundPauseAll();
  EXPECT_EQ(v->state, kSoundPaused);
  EXPECT_FALSE(b->playing);
  EXPECT_EQ(sm_.playingCount, 1);
  sm_.PlaySoundAt(Template("boom"));
  sm_.SoundManagerUpdate();  // nothing is scheduled while paused
  EXPECT_EQ(Count(sm_.waiting), 1u);
  sm_.SoundResumeAll();
  EXPECT_EQ(v->state, kSoundPlaying);
  EXPECT_TRUE(b->playing && b->looping);
  EXPECT_EQ(b->position, 900u);
}

TEST_F(SoundEngineTest, MasterVolumeInDecibels) {
  const std::pair<float, std::int32_t> cases[] = {
      {0.5f, -602}, {1.0f, 0}, {3.0f, 0}, {0.0f, -10000}, {-1.0f, -10000},
      {std::numeric_limits<float>::quiet_NaN(), -10000}, {0.25f, -1204}};
  for (const auto& [factor, volume] : cases) {
    EXPECT_EQ(sm_.SoundSetMasterVolume(factor), kResultOk);
    EXPECT_EQ(device_->primary->volume, volume) << factor;
  }
  sm_.SoundSetMasterVolume(0.5f);
  EXPECT_NEAR(sm_.SoundGetMasterVolume(), 0.5f, 0.001f);
  sm_.SoundSetMasterVolume(1.0f);
  EXPECT_EQ(sm_.SoundGetMasterVolume(), 1.0f);
}

TEST_F(SoundEngineTest, PitchMovesBetweenTheBaseAndTheTopFrequency) {
  struct Case {
    const char* text;
    float t;
    std::uint32_t hz;
  };
  const Case cases[] = {
      {"engine f*2.0 F*1.0", 0.0f, 22050},  {"engine f*2.0 F*1.0", 1.0f, 44100},
      {"engine f*2.0 F*1.0", 0.5f, 33075},  {"engine f*2.0 F*1.0", -3.0f, 22050},
      {"engine f*2.0 F*1.0", 7.0f, 44100},  {"engine f*2.0 F*1.0", std::nanf(""), 22050},
      // A top below the base gives a falling range instead of wrapping round.
      {"engine f*0.5 F*1.0", 0.5f, 16538},  {"engine f*0.5 F*1.0", 1.0f, 11025},
  };
  for (const Case& c : cases) {
    Sound* v = Voice(Template(c.text));
    sm_.SoundManagerUpdate();
    v->SoundSetPitch(c.t);
    EXPECT_EQ(v->frequency, c.hz) << c.text << " at " << c.t;
    EXPECT_EQ(BufferOf(v)->frequency, c.hz) << c.text << " at " << c.t;
    sm_.SoundDelete(v);
  }
}

TEST_F(SoundEngineTest, CopiesOutliveTheirTemplateAndStopEndsOnlyPlayingSounds) {
  Sound* t = Template("engine");
  SoundSpec* spec = t->spec;
  Sound* v = Voice(t, 0);
  EXPECT_EQ(spec->references, 2);
  sm_.SoundDelete(t);
  EXPECT_EQ(spec->references, 1);
  EXPECT_EQ(v->SoundIsPlaying(), 1);  // waiting counts as playing
  EXPECT_EQ(v->SoundStop(), kResultOk);
  EXPECT_EQ(v->state, kSoundWaiting);  // only a playing Sound is stopped
  sm_.SoundManagerUpdate();
  ASSERT_EQ(v->state, kSoundPlaying);
  v->SoundStop();
  EXPECT_EQ(v->state, kSoundIdle);
  EXPECT_EQ(v->SoundIsPlaying(), 0);
  EXPECT_EQ(sm_.playingCount, 0);
}

TEST_F(SoundEngineTest, VoiceBufferFailuresKeepWaitingOrEnd) {
  Sound* t = Template("engine");
  device_->failDuplicate = true;
  Sound* v = Voice(t);
  sm_.SoundManagerUpdate();
  EXPECT_EQ(v->state, kSoundWaiting);  // no buffer: it waits on
  device_->failDuplicate = false;
  sm_.SoundManagerUpdate();
  ASSERT_EQ(v->state, kSoundPlaying);
  BufferOf(v)->failStatus = true;  // a buffer that no longer answers ends the Sound
  sm_.SoundManagerUpdate();
  EXPECT_EQ(v->state, kSoundWaiting);  // a persistent loop waits again
  BufferOf(v)->failStatus = false;
  BufferOf(v)->failPlay = true;
  Sound* once = Voice(t, 0);
  sm_.SoundManagerUpdate();
  EXPECT_EQ(once->state, kSoundPlaying);
  EXPECT_EQ(v->state, kSoundWaiting);  // refused to play: ended, then waiting again
  EXPECT_EQ(sm_.playingCount, 1);
}

TEST(SoundEngineNoDevice, RunsSilentWithoutReadingFiles) {
  g_reads.clear();
  SetSoundFileReader(MemoryReader);
  SoundManager sm;
  ASSERT_EQ(sm.SoundManagerInitDevice(nullptr, nullptr), kResultOk);
  EXPECT_EQ(sm.enabled, 0);
  EXPECT_EQ(sm.SoundCreate("engine"), nullptr);
  EXPECT_TRUE(g_reads.empty());
  EXPECT_EQ(sm.LoadSound("engine"), nullptr);
  Sound dummy;
  Sound* out = &dummy;
  EXPECT_EQ(sm.SoundVoiceCreate(&out, &dummy, 1), kResultOk);
  EXPECT_EQ(out, &dummy);  // untouched
  EXPECT_EQ(sm.PlaySoundAt(&dummy), kResultOk);
  EXPECT_TRUE(sm.waiting.empty());
  EXPECT_EQ(sm.SoundSetMasterVolume(0.5f), kResultFail);
  EXPECT_EQ(sm.SoundGetMasterVolume(), 0.0f);
  EXPECT_EQ(sm.SoundManagerUpdate(), kResultOk);
  SetSoundFileReader(nullptr);
}

}  // namespace
