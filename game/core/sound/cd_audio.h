// The CD-audio player: music from the audio tracks of a CD.
//
// One player wraps one CD-audio device of the platform layer. It finds the drives,
// opens one at a time, reads the number and lengths of the disc's tracks, plays a
// range between two positions, stops, pauses and resumes, and reads the disc's media
// identity. A range that plays to its end reports through a hidden notification
// window ("CD", of the class "CDAudioClass") while the program pumps its messages:
// the end callback given with the range then decides whether the range plays again.
// The menus loop a track that way (CdAudioLoopForever); the game's music learns that
// a segment ended.
//
// Positions are TMSF values: track in bits 0-7, minutes 8-15, seconds 16-23, frames
// (1/75 s) 24-31. Track lengths come in the MSF packing: minutes in bits 0-7, seconds
// 8-15, frames 16-23.
//
// How end notices travel: the device queues a notice when a range ends, is replaced
// (superseded) or is stopped (aborted); the player's pump hook polls the device once
// per pass of the message pump, and each notice becomes a kMsgMciNotify message
// posted to the notification window, which the same pass dispatches. Any loop that
// pumps messages (the main loop, the menus' loop) therefore hears of ends in time.
//
// Results are the device's error codes: 0, or plat::kCdErrorNotReady (0x114: no
// device open), kCdErrorOutOfRange (0x11A: a track outside the disc) and
// kCdErrorNoDevice (0x133: no such drive). Nothing here prints a message.
//
// Single thread: the window thread.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/media/cd_audio.h"

namespace plat {
struct Window;
class SoundDevice;
}  // namespace plat

// Called when a range ended normally: 1 plays the same range again, any other value
// ends it.
using CdAudioEndCallback = int (*)(std::uint32_t from, std::uint32_t to, void* context);

inline constexpr int kCdMaxDrives = 32;

struct CdAudioPlayer {
  std::uint8_t ready = 0;            // 1 once the notification window exists
  std::uint8_t classRegistered = 0;  // this player registered the class "CDAudioClass"
  std::uint8_t paused = 0;           // between a successful pause and the next resume, play or stop
  plat::Window* window = nullptr;    // the hidden notification window
  std::uint32_t lastError = 0;       // result of the last device command
  std::int8_t driveCount = 0;        // CD drives found at creation
  char driveLetters[kCdMaxDrives] = {};  // their letters, in drive order ('D' for the first)
  std::int8_t openDrive = -1;        // index into driveLetters of the open drive, -1 when none
  std::uint32_t deviceId = 0;        // the open device, 0 when none
  std::int32_t trackCount = 0;       // tracks of the open disc, 0 before they are read or on error
  CdAudioEndCallback endCallback = nullptr;  // of the range playing
  void* callbackContext = nullptr;
  std::uint32_t from = 0;            // the range last started successfully (TMSF)
  std::uint32_t to = 0;
  CdAudioEndCallback savedCallback = nullptr;  // put aside during a pause

  std::unique_ptr<plat::CdAudio> device;  // the CD-audio device all commands go to
};

// The one player of the program, made by the sound start-up and deleted at its
// shutdown; null without one.
extern CdAudioPlayer* g_cdAudio;

// Makes a player whose notification window is owned by `parent`; its tracks play
// through `sound` (null: silently, timed by `clock`, plat::TimeMs when not given).
// Never fails as a call: when the window cannot be made (the class is already
// registered by another player, or the layer refuses the window) ready stays 0 and
// no drive is scanned.
CdAudioPlayer* CdAudioInit(plat::Window* parent, plat::SoundDevice* sound = nullptr,
                           plat::CdAudio::Clock clock = {});
// Stops and closes the open device, destroys the window, unregisters the class when
// this player registered it, frees the player. Null is ignored.
void CdAudioDestroy(CdAudioPlayer* player);

// Opens drive `index` (-1: the first drive that holds an audio disc, answering its
// index; drive 0 when none does). 0 on success, else a device error.
std::uint32_t CdAudioOpen(CdAudioPlayer* player, int index);
void CdAudioClose(CdAudioPlayer* player);
// Reads the number of tracks into trackCount (0 on error) and answers it.
std::int32_t CdAudioReadTrackCount(CdAudioPlayer* player);
// Reads the track count, then the length of each track (MSF packing, 0 when its query
// fails) into table[track - 1], at most `capacity` entries. Answers the track count.
std::int32_t CdAudioReadTrackTable(CdAudioPlayer* player, std::uint32_t* table, std::int32_t capacity);
// Plays from `from` to `to` (TMSF); a `to` whose track lies above the disc plays to
// the end of the disc. On success the range, callback and context are remembered;
// a failure keeps the earlier ones.
std::uint32_t CdAudioPlay(CdAudioPlayer* player, std::uint32_t from, std::uint32_t to, CdAudioEndCallback callback,
                          void* context);
std::uint32_t CdAudioStop(CdAudioPlayer* player);
// Pauses the range playing; no end is reported until it is resumed.
std::uint32_t CdAudioPause(CdAudioPlayer* player);
// Goes on from where the pause left off, to the remembered end, with the callback.
std::uint32_t CdAudioResume(CdAudioPlayer* player);
// The media identity text of the disc, zero-terminated, into `buffer` of `*length`
// bytes; `*length` becomes the number of characters written.
std::uint32_t CdAudioMediaIdentity(CdAudioPlayer* player, char* buffer, std::uint32_t* length);
// An end callback that always plays the range again.
int CdAudioLoopForever(std::uint32_t from, std::uint32_t to, void* context);
