// CD audio: a CD-audio device over "discs" that are folders.
//
// A drive is a folder: the one TARVEX_CD names (when it is set) or those a caller
// names with SetCdDriveFolders. The drive holds an audio disc when the folder has
// the manifest "disc.txt":
//
//     # any comment
//     identity 5A17C0DE
//     tracks 23
//
// ("identity": the media identity text, 1..63 printable characters; "tracks": the
// number of tracks, 1..99) and one PCM wave file per track, "TRACK01.WAV" ..
// "TRACK23.WAV" (names matched ignoring case). Every track has the same format.
// A folder without a manifest, or no folder at all, is a drive without a disc. A
// damaged manifest or track file refuses the whole disc with an "ERROR: " line in
// the platform log; the drive then also reads as holding no disc.
//
// The disc plays as one run of audio, track after track, through a streamed voice
// of the sound device. Without a sound device it plays silently, timed by the clock,
// so that everything that waits for a range to end still works.
//
// Positions: in the TMSF format, track in bits 0-7, minutes 8-15, seconds 16-23,
// frames (1/75 s) 24-31, the time counted from the start of that track (a time past
// the track's end runs on into the following tracks, as on a real disc); in the
// MSF format, minutes in bits 0-7, seconds 8-15, frames 16-23 from the start of
// the disc. Track lengths are always given in the MSF packing. Every position is
// clamped to the end of the disc.
//
// Completion notices: a play asked with notify reports how it ended, once:
// kCdNoticeSuccessful when it reached its end, kCdNoticeSuperseded when another play
// replaced it, kCdNoticeAborted when it was stopped or the device closed. Notices
// are queued and handed to the notice handler only from Poll, on the caller's
// thread, so the handler may call back into the device. The game's CD player wires
// the handler to a window message posted to its notification window and calls Poll
// once per pass of its message pump; a notice of a play that ended but was replaced
// before Poll delivered it arrives as superseded (a new play never hears of an old
// one's end).
//
// Results are the device's error codes: 0 or one of kCdError*.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace plat {

class SoundDevice;
class SoundStream;

inline constexpr std::uint32_t kCdErrorNotReady = 0x114;    // no disc in the drive, or the device is not open
inline constexpr std::uint32_t kCdErrorOutOfRange = 0x11A;  // a track or range outside the disc
inline constexpr std::uint32_t kCdErrorNoDevice = 0x133;    // no such drive

enum class CdTimeFormat : std::uint32_t { kMsf = 0, kTmsf = 1 };

enum class CdMode : std::uint32_t {
  kNotReady = 1,  // the device is not open
  kNoDisc = 2,    // the drive holds no audio disc
  kStopped = 3,
  kPlaying = 4,
  kPaused = 5,
};

inline constexpr std::uint32_t kCdNoticeSuccessful = 0x1;
inline constexpr std::uint32_t kCdNoticeSuperseded = 0x2;
inline constexpr std::uint32_t kCdNoticeAborted = 0x4;

inline constexpr std::uint32_t kCdFramesPerSecond = 75;
inline constexpr int kCdMaxTracks = 99;
inline constexpr const char* kCdManifestName = "disc.txt";

constexpr std::uint32_t CdTmsf(std::uint32_t track, std::uint32_t minutes, std::uint32_t seconds,
                               std::uint32_t frames) {
  return (track & 0xFF) | (minutes & 0xFF) << 8 | (seconds & 0xFF) << 16 | (frames & 0xFF) << 24;
}
constexpr std::uint32_t CdMsf(std::uint32_t minutes, std::uint32_t seconds, std::uint32_t frames) {
  return (minutes & 0xFF) | (seconds & 0xFF) << 8 | (frames & 0xFF) << 16;
}
constexpr std::uint32_t CdTmsfTrack(std::uint32_t tmsf) { return tmsf & 0xFF; }

// The drives, in order. By default the one folder TARVEX_CD names (none when unset).
std::vector<std::string> CdDriveFolders();
void SetCdDriveFolders(std::vector<std::string> folders);
void ResetCdDriveFolders();  // back to TARVEX_CD

// The manifest of a disc folder.
struct DiscManifest {
  std::string identity;
  int trackCount = 0;
};
inline constexpr std::size_t kDiscManifestMaxBytes = 4096;
inline constexpr std::size_t kDiscIdentityMaxChars = 63;
// kResultOk, or kResultBadFileData with a reason in `error`.
Result ParseDiscManifest(std::string_view text, DiscManifest* out, std::string* error = nullptr);
std::string BuildDiscManifest(const DiscManifest& manifest);
std::string CdTrackFileName(int track);  // "TRACK07.WAV"

class CdAudio {
 public:
  using NoticeHandler = std::function<void(std::uint32_t notice)>;
  using Clock = std::function<std::uint32_t()>;  // milliseconds, wrapping

  // Plays through a streamed voice of `sound`; with a null `sound` (no audio
  // device) play is silent and timed by `clock` (plat::TimeMs when not given).
  explicit CdAudio(SoundDevice* sound, Clock clock = {});
  ~CdAudio();  // closes without notices
  CdAudio(const CdAudio&) = delete;
  CdAudio& operator=(const CdAudio&) = delete;

  // Opens drive `drive` (an index into CdDriveFolders), closing any drive open
  // before; reads the disc in it. kCdErrorNoDevice for a drive that is not there.
  // A drive without a disc opens (its mode is kNoDisc).
  std::uint32_t Open(int drive);
  void Close();  // stops (an unfinished notify play reports aborted)
  bool IsOpen() const { return drive_ >= 0; }
  int Drive() const { return drive_; }

  std::uint32_t SetTimeFormat(CdTimeFormat format);
  std::uint32_t StatusMode(CdMode* mode);
  std::uint32_t StatusTrackCount(std::uint32_t* count);
  std::uint32_t StatusTrackLength(std::uint32_t track, std::uint32_t* msf);
  std::uint32_t StatusPosition(std::uint32_t* position);  // in the time format
  std::uint32_t MediaIdentity(std::string* identity);

  // Plays from `from` (none: the current position) to `to` (none: the end of the
  // disc), in the time format. kCdErrorOutOfRange for a track outside the disc or
  // a range that ends before it starts; the earlier play then goes on untouched.
  std::uint32_t Play(std::optional<std::uint32_t> from, std::optional<std::uint32_t> to, bool notify);
  std::uint32_t Stop();    // keeps the position
  std::uint32_t Pause();   // keeps the position and the pending notice
  std::uint32_t Resume();  // after Pause: plays on to the same end

  void SetNoticeHandler(NoticeHandler handler) { handler_ = std::move(handler); }
  // Notices end of play and delivers the queued notices.
  void Poll();

 private:
  struct Disc;

  bool HasDisc() const;
  std::uint32_t Check() const;  // kCdErrorNotReady unless a disc is there
  std::uint64_t Progress();
  void Refresh();
  void Halt();  // stops the sound, keeps the position
  std::uint64_t CurrentFrame();
  std::uint32_t ToFrame(std::uint32_t position, std::uint64_t* frame) const;
  std::uint32_t FromFrame(std::uint64_t frame) const;
  std::uint32_t Now() const;

  SoundDevice* sound_;
  Clock clock_;
  std::unique_ptr<SoundStream> stream_;
  std::unique_ptr<Disc> disc_;
  NoticeHandler handler_;
  std::vector<std::uint32_t> notices_;
  int drive_ = -1;
  CdTimeFormat timeFormat_ = CdTimeFormat::kMsf;
  CdMode mode_ = CdMode::kNotReady;
  std::uint64_t position_ = 0;   // disc frame while stopped or paused
  std::uint64_t playFrom_ = 0;   // the range playing, in disc frames
  std::uint64_t playTo_ = 0;
  std::uint64_t clockBase_ = 0;  // silent play: frames played before the current run
  std::uint32_t clockStart_ = 0; // silent play: clock at the start of the current run
  bool notifyPending_ = false;
};

}  // namespace plat
