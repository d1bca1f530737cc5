// game/core/sound: the sound area of the engine (the sound engine and its start-up,
// the music by game situation, the CD player). It calls the platform, common/ and the
// other core areas only; the music asks the game through SetMusicGameQuery.
//
// The sound engine: short wave samples played on the sound device for everything in
// the game and the menus.
//
// Four things are kept apart:
//   SoundSample   one wave file, loaded once by name into a sample buffer, shared by
//                 everything that uses that name and kept until shutdown;
//   SoundSpec     the parameters of a sound spec text (frequencies, volumes, radii,
//                 priorities), shared by reference count between a template and its
//                 copies;
//   Sound         a voice. SoundCreate makes a template that never plays; the game
//                 plays copies of it: one-shots that delete themselves when they end,
//                 and persistent copies that the caller holds and releases;
//   listeners     the frames of the active cameras. A positional sound's loudness is
//                 the sum of its distance gains to every listener; there is no panning.
//
// Only maxPlaying voices really play at once. Every frame the scheduler
// (SoundManagerUpdate) decides which copies wait, which play and which are dropped,
// by priority and then loudness.
//
// Sound spec text: the sample name, then tokens of one letter and a number:
//   F<hz>  base frequency (F*<factor>: factor times the sample's own rate)
//   f<hz>  top frequency, and the base too (so "f*1.5 F*1.0" is a range 1x .. 1.5x)
//   V<v>   volume, v<v> volume at the edge of hearing (hundredths of a decibel)
//   R<d>   outer radius (heard up to it), r<d> inner radius (full volume within it)
//   P<n>   priority, p<n> second priority, T<n>/t<n> priority time
// Other tokens are ignored.
//
// Everything runs on the main thread; the device mixes on its own thread and the
// engine only asks the buffers for their status.
#pragma once

#include <cstdint>
#include <memory>

#include "common/list.h"
#include "common/result.h"
#include "common/math/view_camera.h"
#include "game/core/sound/sound.h"
#include "platform/media/sound.h"

namespace plat {
struct Window;
}

// Volumes follow the device: 0 is full volume, -10000 silence.
inline constexpr std::int32_t kSoundSilent = -10000;

enum SoundState : std::uint8_t {
  kSoundIdle = 0,
  kSoundPlaying = 1,
  kSoundWaiting = 2,
  kSoundEnded = 3,
  kSoundPaused = 4,
};

// Reads the sound file of a sample name: 0 with *data and *size, or non-zero. Called
// with a null name it releases *data and sets it to null.
using SoundFileReader = int (*)(const char* name, void** data, std::uint32_t* size);

// Refreshes a tracked position (three floats); non-zero while the tracked thing exists.
using SoundPositionCallback = int (*)(float* position, void* context);

struct SoundSample {
  void* fileData = nullptr;  // the whole wave file as the reader returned it
  std::uint16_t channels = 1;
  char* name = nullptr;      // owned copy, without folder or extension
  std::uint32_t fileSize = 0;
  std::unique_ptr<plat::SoundBuffer> buffer;  // null when the file failed or no buffer was made
  ListNode node;
  SoundFileReader reader = nullptr;  // the reader the file data goes back to
};

struct SoundSpec {
  std::int32_t references = 1;
  SoundSample* sample = nullptr;
  std::uint32_t baseFrequency = 0;
  std::uint32_t topFrequency = 0;
  std::int32_t volume = 0;
  std::int32_t edgeVolume = kSoundSilent;
  float outerRadius = 100.0f;
  float innerRadius = 1.0f;
  std::int8_t priority = 0;
  std::int8_t secondPriority = 0;
  std::uint16_t priorityTime = 0;
};

// Fills a spec's parameters from the tokens of a spec text behind the sample name.
// `sampleRate` is the sample's own frequency, which the factors of F* and f* scale.
void SoundSpecParse(SoundSpec* spec, const char* text, std::uint32_t sampleRate);

struct Sound {
  ListNode node;  // in the manager's list of its state
  SoundSpec* spec = nullptr;
  std::unique_ptr<plat::SoundBuffer> buffer;  // duplicate of the sample's, made when it first starts
  float* position = nullptr;                   // null: heard everywhere
  float ownPosition[3] = {0, 0, 0};
  SoundPositionCallback callback = nullptr;
  void* context = nullptr;
  std::uint8_t looping = 0;
  std::uint8_t reusable = 0;  // 1 for templates and persistent copies
  std::int8_t priority = 0;   // 0 until it first starts
  SoundState state = kSoundIdle;
  std::int32_t volume = 0;
  std::int32_t pan = 0;
  std::uint32_t frequency = 0;

  // Only a Playing Sound: stops it; a reusable one becomes Idle, a one-shot Ended.
  Result SoundStop();
  // 1 when Playing or Waiting.
  int SoundIsPlaying() const;
  // t <= 0: the base frequency, t >= 1: the top one, between: in proportion.
  void SoundSetPitch(float t);
};

struct SoundListener {
  const Frame* frame = nullptr;  // its position is the matrix's translation
  ListNode node;
};

class SoundManager {
 public:
  // The first manager constructed (g_soundManager) and, for tests, any later one
  // becomes the current manager that the Sound operations and the free functions use.
  SoundManager();
  ~SoundManager();
  SoundManager(const SoundManager&) = delete;
  SoundManager& operator=(const SoundManager&) = delete;

  static SoundManager* Current() { return current_; }

  // Opens the sound device for the window. 0 also without a device (the game then
  // runs silent, enabled 0); the failure when the primary buffer cannot be made or
  // its volume not read.
  Result SoundManagerInit(plat::Window* window);
  // The same on a given device (null: no device), for tests and tools.
  Result SoundManagerInitDevice(plat::Window* window, std::unique_ptr<plat::SoundDevice> device);
  // Frees listeners, Sounds and samples, gives the primary volume back, closes the device.
  Result SoundManagerFree();
  // The per-frame scheduler.
  Result SoundManagerUpdate();

  SoundSample* LoadSound(const char* name);
  Sound* SoundCreate(const char* text);
  Result SoundDelete(Sound* sound);
  Result SoundDeleteAlt(Sound* sound) { return SoundDelete(sound); }

  Result PlaySoundAt(Sound* tmpl);
  Result PlaySoundAtPoint(Sound* tmpl, const float* point);
  Result PlaySoundTracked(Sound* tmpl, SoundPositionCallback callback, void* context);
  Result SoundVoiceCreate(Sound** out, Sound* tmpl, int looping);
  Result SoundVoiceCreateAt(Sound** out, Sound* tmpl, float* position, int looping);
  Result SoundVoiceCreateAtPoint(Sound** out, Sound* tmpl, float x, float y, float z, int looping);
  Result SoundVoiceCreateTracked(Sound** out, Sound* tmpl, SoundPositionCallback callback, void* context,
                                 int looping);
  Result SoundVoiceRelease(Sound* sound);

  Result SoundPauseAll();
  Result SoundResumeAll();
  SoundListener* SoundAddListener(const Frame* frame);
  void SoundRemoveListener(SoundListener* listener);
  void SoundReloadBuffers();
  int SoundSetLevel(int level);
  Result SoundSetMasterVolume(float factor);
  float SoundGetMasterVolume();

  // The voice limit; start-up sets it from the settings' prefs.max_sound_channels.
  void SetMaxPlaying(int count) { maxPlaying = count; }

  // Used by the Sound operations.
  void StopSound(Sound* sound);
  // For tests and tools: the device sounds are made on (null without one).
  plat::SoundDevice* device() const { return directSound.get(); }

  std::int32_t level = 2;  // sound on above 1
  ListHead waiting;
  ListHead idle;
  ListHead ended;
  ListHead playing;  // Playing and Paused
  ListHead samples;  // new ones at the front
  ListHead listeners;
  std::unique_ptr<plat::SoundBuffer> primaryBuffer;
  plat::Window* window = nullptr;
  std::int32_t playingCount = 0;
  std::int32_t maxPlaying = 8;
  std::int32_t startVolume = 0;
  std::int32_t restoreVolume = 1;  // 1: nothing to give back
  std::int32_t paused = 0;
  std::int32_t enabled = 0;
  std::unique_ptr<plat::SoundDevice> directSound;

 private:
  SoundSample* NewSample(const char* name);
  void FreeSample(SoundSample* sample);
  Sound* MakeCopy(Sound* tmpl);
  Result NewVoice(Sound** out, Sound* tmpl, int looping);
  void MoveTo(Sound* sound, SoundState state);
  void EndOrIdle(Sound* sound);
  bool UpdateSound(Sound* sound);
  bool Audible(Sound* sound, std::int32_t* volume) const;
  bool MakeBuffer(Sound* sound);
  void StartSound(Sound* sound);
  void Preempt(Sound* sound);
  void DeleteList(ListHead& list);

  static SoundManager* current_;
  SoundManager* previous_ = nullptr;
};

// The game's sound manager, made before the program starts and destroyed after it.
extern SoundManager g_soundManager;

// Replaces the reader of sound files for all later loads; 0.
Result SetSoundFileReader(SoundFileReader reader);
// Reads the file of that path into a heap block; a null name frees *data. 0, or the
// failure of ReadWholeFile.
int SoundFileReadDefault(const char* name, void** data, std::uint32_t* size);
// Reads a whole file into a new heap block (free with std::free). E_INVALIDARG when it
// cannot be opened, E_FAIL when it cannot be read, E_OUTOFMEMORY.
Result ReadWholeFile(const char* path, void** data, std::uint32_t* size);
