/*
 * Turns sound spec texts into voices and shares a limited number of device voices among them,
 * frame by frame. SoundCreate finds or loads a wave sample by name and builds an idle template;
 * the play and voice calls put a copy of it into the waiting list, and the next SoundManagerUpdate
 * starts it, keeps it waiting or drops it. A Sound's state tells which list it is linked in, and
 * playingCount follows the playing list, so MoveTo changes them together. Samples outlive the
 * Sounds made from them and are freed in SoundManagerFree. SoundManagerInit must have found a
 * device before anything is heard; until then enabled is 0 and the play calls do nothing.
 */
#include "game/core/sound/sound_manager.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <span>
#include <string>

#include "common/tokens.h"
#include "game/core/console/console_output.h"
#include "platform/system/files.h"
#include "platform/media/wave_file.h"

// Set to null at compile time, before the constructor of g_soundManager runs and stores its own
// address here.
SoundManager* SoundManager::current_ = nullptr;
SoundManager g_soundManager;

namespace {

// The scheduler's candidate tables. The voice limit comes from an 8-bit setting, so a
// table of 256 playing candidates holds every voice that can be playing; at most 64
// waiting Sounds are looked at per frame (the others are not updated that frame).
constexpr int kPlayingCandidates = 256;
constexpr int kWaitingCandidates = 64;

// Used for loads from now on; a sample remembers the reader that loaded it, so changing this does
// not affect how existing file data is released.
SoundFileReader s_reader = SoundFileReadDefault;

// Compares without regard to case for the letters A to Z; other bytes must match exactly. When one
// name is shorter, its end mark differs from the other's letter, so the loop stops there and never
// reads past either end.
bool SameName(const char* a, const char* b) {
  for (;; ++a, ++b) {
    const unsigned char ca = static_cast<unsigned char>(*a), cb = static_cast<unsigned char>(*b);
    const int la = (ca >= 'A' && ca <= 'Z') ? ca + 32 : ca;
    const int lb = (cb >= 'A' && cb <= 'Z') ? cb + 32 : cb;
    if (la != lb) return false;
    if (!ca) return true;
  }
}

// A number as C's atoi reads it (leading blanks, sign, digits), held to 32 bits.
std::int32_t CInteger(const char* text) {
  // strtoll reads 64 bits on every platform, so a number such as 3000000000 arrives whole and is
  // then held to 2147483647.
  const long long v = std::strtoll(text, nullptr, 10);
  return std::int32_t(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
}

// An F or f value: a number of Hz, or "*factor" times the sample's rate.
std::uint32_t Frequency(const char* text, std::uint32_t sampleRate) {
  // With a sample rate of 22050, "*1.5" gives 33075, while a plain "11025" is taken as it stands.
  if (*text != '*') return static_cast<std::uint32_t>(CInteger(text));
  const double hz = std::strtod(text + 1, nullptr) * double(sampleRate);
  if (!(hz > 0)) return 0;  // also a factor that is not a number
  // Converting a double outside the target's range to an integer is undefined, so large products
  // are caught before the cast.
  if (hz >= 4294967295.0) return 0xFFFFFFFFu;
  return std::uint32_t(hz);
}

// A number as C's atof reads it, held to the range of a float.
float CFloat(const char* text) {
  const double v = std::strtod(text, nullptr);
  // A value that is not a number is passed on; Audible is written so that such radii end at the
  // edge volume.
  if (std::isnan(v)) return float(v);
  return float(std::clamp(v, -double(FLT_MAX), double(FLT_MAX)));
}

// Paused Sounds count as well: they keep their voice and stay in the playing list.
bool InPlayingList(SoundState s) { return s == kSoundPlaying || s == kSoundPaused; }

// Order for std::sort, best first: priority decides, and loudness only between equal priorities.
// Equal Sounds compare false both ways, as std::sort requires.
bool Louder(const Sound* a, const Sound* b) {
  if (a->priority != b->priority) return a->priority > b->priority;
  return a->volume > b->volume;
}

// Returns null when memory runs out; otherwise the caller owns the copy and frees it with
// delete[], as FreeSample does.
char* CopyName(const char* name) {
  const std::size_t n = std::strlen(name);
  char* copy = new (std::nothrow) char[n + 1];
  if (copy) std::memcpy(copy, name, n + 1);
  return copy;
}

}  // namespace

// ---------------------------------------------------------------------------
// Spec texts

void SoundSpecParse(SoundSpec* spec, const char* text, std::uint32_t sampleRate) {
  // Fields without a token keep the value they had, so the caller fills in defaults first. When a
  // letter appears twice, the later token wins.
  if (!spec || !text) return;
  char token[256];
  const char* cursor = text;
  while (NextToken(&cursor, token, sizeof token)) {
    const char* number = token + 1;
    switch (token[0]) {
      case 'F':
        spec->baseFrequency = Frequency(number, sampleRate);
        break;
      // This sets both ends, so order matters. At a rate of 22050, "f*1.5 F*1.0" gives a top of
      // 33075 and a base of 22050, but "F*1.0 f*1.5" gives 33075 for both.
      case 'f':
        spec->topFrequency = Frequency(number, sampleRate);
        spec->baseFrequency = spec->topFrequency;
        break;
      case 'V':
        spec->volume = CInteger(number);
        break;
      case 'v':
        spec->edgeVolume = CInteger(number);
        break;
      case 'R':
        spec->outerRadius = CFloat(number);
        break;
      case 'r':
        spec->innerRadius = CFloat(number);
        break;
      case 'P':
        // Keeps the low eight bits as a signed number: P100 stays 100, P200 becomes -56 and P300
        // becomes 44.
        spec->priority = static_cast<std::int8_t>(CInteger(number) & 0xFF);
        break;
      case 'p':
        spec->secondPriority = static_cast<std::int8_t>(CInteger(number) & 0xFF);
        break;
      case 'T':
      case 't':
        // Keeps the low sixteen bits, so T70000 becomes 4464. StartSound only asks whether the
        // result is zero.
        spec->priorityTime = static_cast<std::uint16_t>(CInteger(number) & 0xFFFF);
        break;
      default:
        break;  // not a parameter
    }
  }
}

// ---------------------------------------------------------------------------
// Operations on a Sound

Result Sound::SoundStop() {
  // A waiting Sound is left alone and can still start at the next scheduler pass.
  if (state != kSoundPlaying) return kResultOk;
  if (SoundManager* m = SoundManager::Current()) m->StopSound(this);
  return kResultOk;
}

int Sound::SoundIsPlaying() const { return state == kSoundPlaying || state == kSoundWaiting ? 1 : 0; }

// Works on any state: the frequency is stored in the Sound, and MakeBuffer applies it when the
// voice gets its buffer later. With a base of 22050 and a top of 33075, t = 0.5 gives 22050 + 5512
// = 27562.
void Sound::SoundSetPitch(float t) {
  const std::uint32_t base = spec->baseFrequency;
  const std::uint32_t top = spec->topFrequency;
  std::uint32_t hz;
  // Written as a negation so that a t that is not a number also selects the base.
  if (!(t > 0)) {
    hz = base;
  } else if (t >= 1) {
    hz = top;
  } else {
    // The difference is signed: a top below the base gives a falling range between
    // the two instead of wrapping round to a huge frequency.
    const double span = double(std::int64_t(top) - std::int64_t(base)) * double(t);
    hz = std::uint32_t(std::int64_t(base) + std::int64_t(span));
  }
  // Callers may set the pitch every frame; the device is only asked when the value really changes.
  if (hz == frequency) return;
  frequency = hz;
  if (buffer) buffer->SetFrequency(hz);
}

// ---------------------------------------------------------------------------
// The manager

SoundManager::SoundManager() {
  // Managers stack up: a later one takes over as current and hands back to this one when it is
  // destroyed.
  previous_ = current_;
  current_ = this;
}

SoundManager::~SoundManager() {
  SoundManagerFree();
  // Only the manager on top hands back. This comes after SoundManagerFree, so the manager is still
  // current while its Sounds are deleted.
  if (current_ == this) current_ = previous_;
}

Result SoundManager::SoundManagerInit(plat::Window* win) {
  return SoundManagerInitDevice(win, plat::SoundDevice::Open());
}

// Takes ownership of the device. enabled becomes 1 only as the last step, after the primary buffer
// exists and its volume is known, so a first start that fails on the way leaves the play calls
// inactive.
Result SoundManager::SoundManagerInitDevice(plat::Window* win, std::unique_ptr<plat::SoundDevice> device) {
  window = win;
  paused = 0;
  if (!device) {
    enabled = 0;  // no sound device: the game runs silent
    return kResultOk;
  }
  directSound = std::move(device);
  const Result made = directSound->CreatePrimaryBuffer(&primaryBuffer);
  if (Failed(made) || !primaryBuffer) {
    primaryBuffer.reset();
    return Failed(made) ? made : kResultFail;
  }
  primaryBuffer->Play(true);
  std::int32_t volume = 0;
  const Result read = primaryBuffer->GetVolume(&volume);
  if (Failed(read)) {
    // A device volume is 0 or below, so 1 marks that no volume was read and SoundManagerFree must
    // not write one back.
    restoreVolume = 1;
    return read;
  }
  // Two copies with different uses: restoreVolume is given back at shutdown, startVolume is what
  // SoundSetLevel returns to when sound is switched on again.
  restoreVolume = volume;
  startVolume = volume;
  enabled = 1;
  return kResultOk;
}

// SoundDelete unlinks the node, so taking the first one again and again empties the list.
void SoundManager::DeleteList(ListHead& list) {
  while (!list.empty()) SoundDelete(list.first()->Owner<Sound>());
}

// Can be called again, since every list is then empty and the pointers are null; the destructor
// relies on this after an explicit shutdown. Listener and Sound pointers held by callers are
// invalid afterwards.
Result SoundManager::SoundManagerFree() {
  while (!listeners.empty()) SoundRemoveListener(listeners.first()->Owner<SoundListener>());
  // Sounds go before the samples their specs point to, and all buffers go before the device that
  // made them.
  DeleteList(waiting);
  DeleteList(playing);
  DeleteList(idle);
  DeleteList(ended);
  while (!samples.empty()) {
    SoundSample* sample = samples.first()->Owner<SoundSample>();
    ListNodeUnlink(&sample->node);
    FreeSample(sample);
  }
  // Must happen while the primary buffer still exists; the sentinel 1 skips it.
  if (restoreVolume <= 0 && primaryBuffer) primaryBuffer->SetVolume(restoreVolume);
  restoreVolume = 1;
  if (primaryBuffer) {
    primaryBuffer->Stop();
    primaryBuffer.reset();
  }
  directSound.reset();
  // Nothing is left to play on: later calls behave as on a machine without sound.
  enabled = 0;
  playingCount = 0;
  return kResultOk;
}

// ---------------------------------------------------------------------------
// Samples

SoundSample* SoundManager::NewSample(const char* name) {
  // Null means out of memory only. Every other failure returns a sample with a null buffer, which
  // the caller can keep in the list to remember that the name failed.
  auto* sample = new (std::nothrow) SoundSample;
  if (!sample) return nullptr;
  sample->node.owner = sample;
  sample->name = CopyName(name);
  if (!sample->name) {
    delete sample;
    return nullptr;
  }
  if (!directSound) return sample;  // no device: the file is not read

  const SoundFileReader reader = s_reader;
  void* data = nullptr;
  std::uint32_t size = 0;
  const int read = reader ? reader(name, &data, &size) : int(kResultFail);
  if (read == int(kResultBadFileData)) {
    ConsolePrintf("ERROR: Sound \"%s\" is not a usable wave file: the file is empty.", name);
    return sample;
  }
  if (read != 0) return sample;  // missing: the caller warns
  if (!data) return sample;
  // Recorded before the data is checked, so that FreeSample can give it back even when parsing
  // fails below.
  sample->fileData = data;
  sample->fileSize = size;
  sample->reader = reader;

  plat::WaveInfo info;
  std::string why;
  const std::span<const std::uint8_t> file(static_cast<const std::uint8_t*>(data), size);
  if (Failed(plat::ParseWave(file, &info, &why))) {
    ConsolePrintf("ERROR: Sound \"%s\" is not a usable wave file: %s.", name, why.c_str());
    return sample;
  }
  sample->channels = info.format.channels;

  std::unique_ptr<plat::SoundBuffer> buffer;
  if (Failed(directSound->CreateSampleBuffer(info.format, std::uint32_t(info.dataBytes), &buffer)) || !buffer)
    return sample;
  // A lock may come back in two pieces when it wraps round the end of the buffer. The copy goes on
  // in the second piece where the first stopped: for 1500 bytes with a first piece of 1000, the
  // second takes 500. Both sizes are held to the data left, so the file is never read past its
  // samples.
  plat::SoundLock lock;
  if (Failed(buffer->Lock(0, 0, &lock))) return sample;  // the buffer goes with `buffer`
  const std::uint8_t* pcm = file.data() + info.dataOffset;
  const std::size_t first = std::min<std::size_t>(lock.firstBytes, info.dataBytes);
  std::memcpy(lock.first, pcm, first);
  if (lock.second) {
    const std::size_t second = std::min<std::size_t>(lock.secondBytes, info.dataBytes - first);
    std::memcpy(lock.second, pcm + first, second);
  }
  buffer->Unlock();
  // Handed over only after the samples are in, so a sample with a buffer has its sound data
  // loaded.
  sample->buffer = std::move(buffer);
  return sample;
}

// The caller unlinks the node first. No spec may still point to this sample.
void SoundManager::FreeSample(SoundSample* sample) {
  sample->buffer.reset();
  // The data goes back to the reader that gave it, even when another reader has
  // been installed since.
  if (sample->fileData && sample->reader) sample->reader(nullptr, &sample->fileData, &sample->fileSize);
  delete[] sample->name;
  delete sample;
}

// Adds to the front without searching the list, so a later SoundCreate of that name finds this
// entry first.
SoundSample* SoundManager::LoadSound(const char* name) {
  if (!enabled || !name) return nullptr;
  SoundSample* sample = NewSample(name);
  if (sample) samples.AddHead(&sample->node);
  return sample;
}

Sound* SoundManager::SoundCreate(const char* text) {
  if (!text) return nullptr;
  char name[256];
  // NextToken moves the cursor past the name, and what is left goes to SoundSpecParse as the
  // parameters.
  const char* cursor = text;
  if (!NextToken(&cursor, name, sizeof name)) return nullptr;

  SoundSample* sample = nullptr;
  // The list ends in a node whose next is null and which belongs to no sample, so the test also
  // handles an empty list.
  for (ListNode* n = samples.first(); n->next; n = n->next) {
    SoundSample* s = n->Owner<SoundSample>();
    if (SameName(s->name, name)) {
      sample = s;
      break;
    }
  }
  if (!sample) {
    // A name whose file failed stays in the list, so it fails at once from now on.
    sample = NewSample(name);
    if (!sample) return nullptr;
    samples.AddHead(&sample->node);
  }
  // Covers a file that failed now or earlier, and a machine without a device.
  if (!sample->buffer) return nullptr;

  auto* spec = new (std::nothrow) SoundSpec;
  if (!spec) return nullptr;
  spec->sample = sample;
  // The sample's own rate and volume are the defaults, and must be set before the parse, which
  // scales the * factors by this rate.
  if (Failed(sample->buffer->GetFrequency(&spec->baseFrequency))) spec->baseFrequency = 0;
  spec->topFrequency = spec->baseFrequency;
  if (Failed(sample->buffer->GetVolume(&spec->volume))) spec->volume = 0;
  SoundSpecParse(spec, cursor, spec->baseFrequency ? spec->baseFrequency : 0);

  auto* sound = new (std::nothrow) Sound;
  if (!sound) {
    delete spec;
    return nullptr;
  }
  sound->node.owner = sound;
  sound->spec = spec;
  // Keeps the scheduler from deleting the template; it stays idle until SoundDelete.
  sound->reusable = 1;
  sound->volume = spec->volume;
  sound->frequency = spec->baseFrequency;
  sound->state = kSoundIdle;
  idle.AddTail(&sound->node);
  return sound;
}

// Deletes in any state without waiting for the voice to end. The pointer is invalid afterwards.
Result SoundManager::SoundDelete(Sound* sound) {
  if (!sound) return kResultOk;
  // Done here because a deleted Sound never passes through MoveTo again; without it the voice
  // would count against the limit for ever.
  if (InPlayingList(sound->state)) --playingCount;
  if (sound->buffer) {
    sound->buffer->Stop();
    sound->buffer.reset();
  }
  // The template and its copies each hold one reference, so a template can be deleted while copies
  // still play.
  if (sound->spec && --sound->spec->references <= 0) delete sound->spec;
  ListNodeUnlink(&sound->node);
  delete sound;
  return kResultOk;
}

// ---------------------------------------------------------------------------
// Copies

Sound* SoundManager::MakeCopy(Sound* tmpl) {
  // The copy is a one-shot unless NewVoice marks it otherwise: reusable stays 0, and the scheduler
  // deletes it when it ends or gets no voice. Such a pointer must not be kept by the game.
  auto* sound = new (std::nothrow) Sound;
  if (!sound) return nullptr;
  sound->node.owner = sound;
  sound->spec = tmpl->spec;
  ++sound->spec->references;
  sound->volume = sound->spec->volume;
  sound->frequency = sound->spec->baseFrequency;
  sound->state = kSoundWaiting;
  waiting.AddTail(&sound->node);  // it never plays before the next scheduler pass
  return sound;
}

Result SoundManager::PlaySoundAt(Sound* tmpl) {
  // Sound switched off is a success, and is tested before the arguments, so a null template is
  // accepted then.
  if (level <= 1 || !enabled) return kResultOk;
  if (!tmpl) return kResultFail;
  return MakeCopy(tmpl) ? kResultOk : kResultOutOfMemory;
}

Result SoundManager::PlaySoundAtPoint(Sound* tmpl, const float* point) {
  if (level <= 1 || !enabled) return kResultOk;
  if (!tmpl || !point) return kResultFail;
  Sound* sound = MakeCopy(tmpl);
  if (!sound) return kResultOutOfMemory;
  // The point is copied, so the caller's array need not outlive the call.
  std::memcpy(sound->ownPosition, point, sizeof sound->ownPosition);
  sound->position = sound->ownPosition;
  return kResultOk;
}

Result SoundManager::PlaySoundTracked(Sound* tmpl, SoundPositionCallback callback, void* context) {
  if (!enabled) return kResultOk;
  if (!tmpl || !callback) return kResultFail;
  float at[3] = {0, 0, 0};
  // Asked once up front: if the thing is already gone, nothing is played and that is not an error.
  if (!callback(at, context)) return kResultOk;
  Sound* sound = MakeCopy(tmpl);
  if (!sound) return kResultOutOfMemory;
  std::memcpy(sound->ownPosition, at, sizeof at);
  sound->position = sound->ownPosition;
  sound->callback = callback;
  sound->context = context;
  return kResultOk;
}

Result SoundManager::NewVoice(Sound** out, Sound* tmpl, int looping) {
  Sound* sound = MakeCopy(tmpl);
  *out = sound;
  if (!sound) return kResultOutOfMemory;
  // Makes the copy persistent: it goes idle instead of being deleted, and the caller must give it
  // back with SoundVoiceRelease.
  sound->reusable = 1;
  sound->looping = looping ? 1 : 0;
  return kResultOk;
}

Result SoundManager::SoundVoiceCreate(Sound** out, Sound* tmpl, int looping) {
  if (level <= 1 || !out || !tmpl) return kResultFail;
  if (!enabled) return kResultOk;
  return NewVoice(out, tmpl, looping);
}

Result SoundManager::SoundVoiceCreateAt(Sound** out, Sound* tmpl, float* position, int looping) {
  if (level <= 1 || !out || !tmpl) return kResultFail;
  if (!enabled) return kResultOk;
  const Result r = NewVoice(out, tmpl, looping);
  // The array must stay valid until the voice is released, which is when SoundVoiceRelease copies
  // it.
  if (Succeeded(r)) (*out)->position = position;  // the caller's vector, followed every frame
  return r;
}

Result SoundManager::SoundVoiceCreateAtPoint(Sound** out, Sound* tmpl, float x, float y, float z, int looping) {
  if (level <= 1 || !out || !tmpl) return kResultFail;
  if (!enabled) return kResultOk;
  const Result r = NewVoice(out, tmpl, looping);
  if (Succeeded(r)) {
    Sound* sound = *out;
    sound->ownPosition[0] = x;
    sound->ownPosition[1] = y;
    sound->ownPosition[2] = z;
    sound->position = sound->ownPosition;
  }
  return r;
}

Result SoundManager::SoundVoiceCreateTracked(Sound** out, Sound* tmpl, SoundPositionCallback callback, void* context,
                                             int looping) {
  if (!out || !tmpl || !callback) return kResultFail;
  if (!enabled) return kResultOk;
  *out = nullptr;
  float at[3] = {0, 0, 0};
  // The thing is gone: success with a null voice, so callers must check the pointer as well as the
  // result.
  if (!callback(at, context)) return kResultOk;
  if (level <= 1) return kResultFail;
  const Result r = NewVoice(out, tmpl, looping);
  if (Succeeded(r)) {
    Sound* sound = *out;
    std::memcpy(sound->ownPosition, at, sizeof at);
    sound->position = sound->ownPosition;
    sound->callback = callback;
    sound->context = context;
  }
  return r;
}

Result SoundManager::SoundVoiceRelease(Sound* sound) {
  if (!sound) return kResultOk;
  // From here the scheduler owns the Sound and the caller must forget the pointer. Anything not
  // playing, paused included, is deleted on the spot.
  sound->reusable = 0;
  if (sound->state != kSoundPlaying) return SoundDelete(sound);
  // Playing: let the current pass end; the scheduler deletes it then.
  sound->callback = nullptr;
  // The caller's vector may vanish after the release, so the last position is copied and the
  // remaining sound stays there.
  if (sound->position && sound->position != sound->ownPosition) {
    std::memcpy(sound->ownPosition, sound->position, sizeof sound->ownPosition);
    sound->position = sound->ownPosition;
  }
  if (sound->looping) {
    // Playing again without looping lets the buffer run out; UpdateSound then sees it stopped, and
    // the ended pass deletes it.
    sound->looping = 0;
    if (sound->buffer) sound->buffer->Play(false);
  }
  return kResultOk;
}

// ---------------------------------------------------------------------------
// States

void SoundManager::MoveTo(Sound* sound, SoundState state) {
  // Both tests come before the state is overwritten. A move between Playing and Paused, or within
  // the other states, leaves the count as it is.
  const bool was = InPlayingList(sound->state);
  const bool now = InPlayingList(state);
  if (was && !now) --playingCount;
  if (!was && now) ++playingCount;
  ListNodeUnlink(&sound->node);
  sound->state = state;
  switch (state) {
    case kSoundIdle: idle.AddTail(&sound->node); break;
    case kSoundWaiting: waiting.AddTail(&sound->node); break;
    case kSoundEnded: ended.AddTail(&sound->node); break;
    case kSoundPlaying:
    case kSoundPaused: playing.AddTail(&sound->node); break;
  }
}

void SoundManager::StopSound(Sound* sound) {
  if (sound->state != kSoundPlaying) return;
  if (sound->buffer) sound->buffer->Stop();
  // A persistent loop goes idle here and so stays silent, unlike after Preempt, which lets it
  // return to waiting.
  MoveTo(sound, sound->reusable ? kSoundIdle : kSoundEnded);
}

// A playing Sound that loses its voice to the voice limit or to a Sound of higher
// priority ends; the end-of-frame pass then sends a persistent loop back to waiting,
// so it starts again when a voice is free instead of falling silent for good.
void SoundManager::Preempt(Sound* sound) {
  if (sound->state != kSoundPlaying) return;
  if (sound->buffer) sound->buffer->Stop();
  MoveTo(sound, kSoundEnded);
}

void SoundManager::EndOrIdle(Sound* sound) { MoveTo(sound, sound->reusable ? kSoundIdle : kSoundEnded); }

// Needs a position. Adds up the gains of all listeners and turns the sum into a volume between the
// edge volume and the full one; false means nobody hears it.
bool SoundManager::Audible(Sound* sound, std::int32_t* volume) const {
  const SoundSpec& spec = *sound->spec;
  const float* p = sound->position;
  float sum = 0;
  for (ListNode* n = listeners.first(); n->next; n = n->next) {
    const Mat34& m = n->Owner<SoundListener>()->frame->matrix;
    const float dx = p[0] - m[9], dy = p[1] - m[10], dz = p[2] - m[11];
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    // With radii 100 and 1, a distance of 50.5 gives 1 - 49.5 / 99 = 0.5, and with volumes 0 and
    // -10000 that is -5000. When the inner radius is not below the outer one, any distance that
    // gets here is within the inner radius, so the division by zero is never reached.
    if (d < spec.outerRadius) {
      sum += d <= spec.innerRadius ? 1.0f : 1.0f - (d - spec.innerRadius) / (spec.outerRadius - spec.innerRadius);
    }
  }
  if (sum >= 1) {
    *volume = spec.volume;
  } else if (!(sum > 0)) {
    *volume = spec.edgeVolume;  // also radii that are not numbers
  } else {
    const double v = double(spec.edgeVolume) + (double(spec.volume) - double(spec.edgeVolume)) * double(sum);
    *volume = std::int32_t(std::clamp(v, double(INT32_MIN), double(INT32_MAX)));
  }
  return sum > 0;
}

// Returns true while the Sound remains a candidate for a voice. On false it has already been moved
// to another list, so callers must fetch the next node beforehand.
bool SoundManager::UpdateSound(Sound* sound) {
  if (sound->state == kSoundPlaying) {
    std::uint32_t status = 0;
    if (Failed(sound->buffer->GetStatus(&status))) {
      sound->buffer->Stop();
      MoveTo(sound, kSoundEnded);
      return false;
    }
    // The device stopped by itself, so the sound has run to its end.
    if (!(status & plat::kSoundStatusPlaying)) {
      EndOrIdle(sound);
      return false;
    }
  }
  if (!sound->position) return true;

  if (sound->callback && !sound->callback(sound->position, sound->context)) {
    // The tracked thing is gone: the Sound stays where it was last seen.
    if (sound->position != sound->ownPosition) {
      std::memcpy(sound->ownPosition, sound->position, sizeof sound->ownPosition);
      sound->position = sound->ownPosition;
    }
    sound->callback = nullptr;
  }

  std::int32_t volume = 0;
  if (!Audible(sound, &volume)) {
    if (sound->state == kSoundPlaying) {
      sound->buffer->Stop();
      MoveTo(sound, kSoundEnded);
      return false;
    }
    // A persistent loop out of range goes from waiting to ended and back to waiting within one
    // pass, and so is tested again every frame until a listener comes near.
    if (sound->state == kSoundWaiting) {
      MoveTo(sound, kSoundEnded);
      return false;
    }
  }
  const std::int32_t pan = 0;
  if (sound->buffer) {
    if (volume != sound->volume) sound->buffer->SetVolume(volume);
    if (pan != sound->pan) sound->buffer->SetPan(pan);
  }
  // Stored even without a buffer: Louder sorts by it, and MakeBuffer applies it to a new voice.
  sound->volume = volume;
  sound->pan = pan;
  return true;
}

// The duplicate gets the frequency, volume and pan gathered so far, since changes made before now
// had no buffer to go to.
bool SoundManager::MakeBuffer(Sound* sound) {
  SoundSample* sample = sound->spec->sample;
  if (!directSound || !sample || !sample->buffer) return false;
  std::unique_ptr<plat::SoundBuffer> voice;
  if (Failed(directSound->DuplicateBuffer(*sample->buffer, &voice)) || !voice) return false;
  voice->SetFrequency(sound->frequency);
  voice->SetVolume(sound->volume);
  voice->SetPan(sound->pan);
  sound->buffer = std::move(voice);
  return true;
}

void SoundManager::StartSound(Sound* sound) {
  if (!sound->buffer && !MakeBuffer(sound)) return;  // stays waiting
  // A buffer kept from an earlier run is used again, so it has to be rewound.
  sound->buffer->SetCurrentPosition(0);
  if (Failed(sound->buffer->Play(sound->looping != 0))) {
    MoveTo(sound, kSoundEnded);
    return;
  }
  // Set at the start of playing; until then a copy competes with priority 0.
  sound->priority = sound->spec->priorityTime ? sound->spec->priority : sound->spec->secondPriority;
  MoveTo(sound, kSoundPlaying);
}

// Call once per frame. The steps depend on their order: updates free the voices of finished Sounds
// before the limit is applied, and ended Sounds are handled last so that those preempted in this
// pass are dealt with too.
Result SoundManager::SoundManagerUpdate() {
  if (paused || !enabled) return kResultOk;

  // 1. Playing candidates.
  Sound* play[kPlayingCandidates];
  int playCount = 0;
  for (ListNode* n = playing.first(); n->next;) {
    // Fetched first, because UpdateSound may move the Sound to another list.
    ListNode* next = n->next;
    Sound* sound = n->Owner<Sound>();
    if (UpdateSound(sound) && playCount < kPlayingCandidates) play[playCount++] = sound;
    n = next;
  }
  // Best first, so voices are taken from the back of this table and given from the front of the
  // waiting one.
  std::sort(play, play + playCount, Louder);

  // 2. Waiting candidates.
  Sound* wait[kWaitingCandidates];
  int waitCount = 0;
  for (ListNode* n = waiting.first(); n->next && waitCount < kWaitingCandidates;) {
    ListNode* next = n->next;
    Sound* sound = n->Owner<Sound>();
    if (UpdateSound(sound)) wait[waitCount++] = sound;
    n = next;
  }
  std::sort(wait, wait + waitCount, Louder);

  // 3. Over the limit: the lowest playing ones give up their voices.
  int lowPlay = playCount;
  while (playingCount > maxPlaying && lowPlay > 0) Preempt(play[--lowPlay]);

  // 4. Free voices go to the best waiting ones.
  int bestWait = 0;
  while (bestWait < waitCount && playingCount < maxPlaying) StartSound(wait[bestWait++]);

  // 5. A waiting Sound of strictly higher priority takes the voice of the lowest one.
  while (lowPlay > 0 && bestWait < waitCount) {
    Sound* low = play[lowPlay - 1];
    Sound* best = wait[bestWait];
    // Both tables are sorted, so when the best waiting Sound cannot beat the lowest playing one,
    // no later pair can. Equal priority does not take a voice, which keeps two equal Sounds from
    // swapping every frame.
    if (best->priority <= low->priority) break;
    --lowPlay;
    ++bestWait;
    Preempt(low);
    StartSound(best);
  }

  // 6. Waiting leftovers: only persistent loops wait on.
  for (ListNode* n = waiting.first(); n->next;) {
    ListNode* next = n->next;
    Sound* sound = n->Owner<Sound>();
    // A one-shot has just this one pass to get a voice; playing it late would be out of step with
    // its event.
    if (!sound->reusable)
      SoundDelete(sound);
    else if (!sound->looping)
      MoveTo(sound, kSoundIdle);
    n = next;
  }

  // 7. Ended Sounds.
  for (ListNode* n = ended.first(); n->next;) {
    ListNode* next = n->next;
    Sound* sound = n->Owner<Sound>();
    // One-shots are deleted here. A persistent loop waits for a voice again, provided it has a
    // buffer or can get one.
    if (!sound->reusable)
      SoundDelete(sound);
    else if (!sound->looping)
      MoveTo(sound, kSoundIdle);
    else
      MoveTo(sound, sound->buffer || MakeBuffer(sound) ? kSoundWaiting : kSoundIdle);
    n = next;
  }
  return kResultOk;
}

// ---------------------------------------------------------------------------
// Pause, listeners, level, master volume

Result SoundManager::SoundPauseAll() {
  if (paused) return kResultOk;
  for (ListNode* n = playing.first(); n->next; n = n->next) {
    Sound* sound = n->Owner<Sound>();
    if (sound->state != kSoundPlaying || !sound->buffer) continue;
    std::uint32_t status = 0;
    // A sound that has already run out stays Playing, so that the first update after resuming ends
    // it instead of starting it again.
    if (Succeeded(sound->buffer->GetStatus(&status)) && (status & plat::kSoundStatusPlaying)) {
      sound->buffer->Stop();
      sound->state = kSoundPaused;  // keeps its voice: stays in playing and in playingCount
    }
  }
  paused = 1;
  return kResultOk;
}

Result SoundManager::SoundResumeAll() {
  if (!paused) return kResultOk;
  for (ListNode* n = playing.first(); n->next; n = n->next) {
    Sound* sound = n->Owner<Sound>();
    // Play goes on from where Stop left the buffer; only StartSound rewinds.
    if (sound->state == kSoundPaused && Succeeded(sound->buffer->Play(sound->looping != 0)))
      sound->state = kSoundPlaying;
  }
  paused = 0;
  return kResultOk;
}

SoundListener* SoundManager::SoundAddListener(const Frame* frame) {
  if (!frame) return nullptr;
  auto* listener = new (std::nothrow) SoundListener;
  if (!listener) return nullptr;
  // Only the pointer is kept and its matrix is read on every pass, so the frame must outlive the
  // listener.
  listener->frame = frame;
  listener->node.owner = listener;
  listeners.AddTail(&listener->node);
  return listener;
}

void SoundManager::SoundRemoveListener(SoundListener* listener) {
  if (!listener) return;
  ListNodeUnlink(&listener->node);
  delete listener;
}

void SoundManager::SoundReloadBuffers() {
  for (ListNode* n = samples.first(); n->next; n = n->next) {
    SoundSample* sample = n->Owner<SoundSample>();
    if (!sample->buffer) continue;
    plat::SoundLock lock;
    if (Failed(sample->buffer->Lock(0, 0, &lock))) continue;
    volatile std::uint8_t sink = 0;
    // Reads one byte in every 512 to touch the sample memory; the volatile sink keeps the reads
    // from being optimized away.
    for (std::uint32_t i = 0; i < lock.firstBytes; i += 512) sink = sink + lock.first[i];
    for (std::uint32_t i = 0; i < lock.secondBytes; i += 512) sink = sink + lock.second[i];
    sample->buffer->Unlock();
  }
}

// Returns the old level so that the caller can put it back later.
int SoundManager::SoundSetLevel(int newLevel) {
  const int previous = level;
  level = newLevel;
  if (newLevel <= 1) {
    for (ListNode* n = playing.first(); n->next;) {
      // StopSound moves the node to another list, so the next one is fetched first.
      ListNode* next = n->next;
      StopSound(n->Owner<Sound>());
      n = next;
    }
    if (primaryBuffer) primaryBuffer->SetVolume(kSoundSilent);
  } else if (primaryBuffer) {
    primaryBuffer->SetVolume(startVolume);
  }
  return previous;
}

// Volumes are hundredths of a decibel: a factor of 0.5 gives 2000 * log10(0.5), about -602. Zero,
// negative and not-a-number factors give silence, which also keeps them away from the logarithm.
Result SoundManager::SoundSetMasterVolume(float factor) {
  if (!primaryBuffer) return kResultFail;
  std::int32_t volume;
  if (!(factor > 0))
    volume = kSoundSilent;
  else if (factor >= 1)
    volume = 0;
  else
    volume = std::int32_t(2000.0 * std::log10(double(factor)));
  return primaryBuffer->SetVolume(volume);
}

float SoundManager::SoundGetMasterVolume() {
  std::int32_t volume = 0;
  if (!primaryBuffer || Failed(primaryBuffer->GetVolume(&volume))) return 0.0f;
  if (volume >= 0) return 1.0f;
  // The inverse of SoundSetMasterVolume: -602 gives 10 to the power -0.301, about 0.5.
  return float(std::pow(10.0, double(volume) * 0.0005));
}

// ---------------------------------------------------------------------------
// Free functions

Sound* SoundCreate(const char* spec) {
  SoundManager* m = SoundManager::Current();
  return m ? m->SoundCreate(spec) : nullptr;
}

Result SoundDelete(Sound* sound) {
  SoundManager* m = SoundManager::Current();
  return m ? m->SoundDelete(sound) : kResultOk;
}

Result SetSoundFileReader(SoundFileReader reader) {
  // Null puts the default reader back, so s_reader is never null.
  s_reader = reader ? reader : SoundFileReadDefault;
  return kResultOk;
}

int SoundFileReadDefault(const char* name, void** data, std::uint32_t* size) {
  // The release call: it frees with std::free, matching the malloc in ReadWholeFile.
  if (!name) {
    if (data) {
      std::free(*data);
      *data = nullptr;
    }
    return 0;
  }
  return int(ReadWholeFile(name, data, size));
}

Result ReadWholeFile(const char* path, void** data, std::uint32_t* size) {
  // Cleared first, so that after a failure the caller sees a null block and size 0.
  if (size) *size = 0;
  if (data) *data = nullptr;
  if (!path) return kResultBadArgument;
  std::FILE* file = std::fopen(plat::ResolvePath(path).c_str(), "rb");
  if (!file) return kResultBadArgument;
  Result result = kResultFail;
  long length = -1;
  if (data && std::fseek(file, 0, SEEK_END) == 0) length = std::ftell(file);
  if (length >= 0 && length <= long(0xFFFFFFFFu) && std::fseek(file, 0, SEEK_SET) == 0) {
    // The extra byte makes an empty file a real, non-null block with size 0, since malloc(0) may
    // return null.
    void* block = std::malloc(std::size_t(length) + 1);
    if (!block) {
      result = kResultOutOfMemory;
    } else if (std::fread(block, 1, std::size_t(length), file) != std::size_t(length)) {
      // A short read counts as failure: the block is freed and the result stays kResultFail.
      std::free(block);
    } else {
      *data = block;
      if (size) *size = std::uint32_t(length);
      result = kResultOk;
    }
  }
  std::fclose(file);
  return result;
}
