/*
 * Plays a folder holding a manifest and WAV tracks as if it were an audio CD in a drive. Open
 * checks the folder and builds a Disc; from then on every position is kept as a sample frame
 * counted from the start of the disc and is converted to CD time only at the interface. Sound goes
 * through a stream when there is one, otherwise a millisecond clock measures the progress. The end
 * of a play is not signalled but discovered by Refresh, which the status calls and Poll run.
 * Notices are queued and reach the handler only from Poll, so that has to be called regularly.
 */
#include "platform/media/cd_audio.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "platform/system/clock.h"
#include "platform/system/files.h"
#include "platform/media/sound.h"
#include "platform/system/system.h"
#include "platform/media/wave_file.h"

namespace plat {

// ---------------------------------------------------------------------------
// Drives

namespace {

// Unset means no override. A list that is set but empty is an override too, and means a machine
// without drives.
std::optional<std::vector<std::string>>& DriveOverride() {
  static std::optional<std::vector<std::string>> folders;
  return folders;
}

}  // namespace

// The override wins over the environment variable, which can name one folder and so gives at most
// one drive, number 0.
std::vector<std::string> CdDriveFolders() {
  if (DriveOverride()) return *DriveOverride();
  if (auto cd = GetEnv("TARVEX_CD"); cd && !cd->empty()) return {*cd};
  return {};
}

void SetCdDriveFolders(std::vector<std::string> folders) { DriveOverride() = std::move(folders); }
void ResetCdDriveFolders() { DriveOverride().reset(); }

// ---------------------------------------------------------------------------
// Manifest

namespace {

// Returns the error code so that a check can refuse and leave in one statement; the reason is
// dropped when the caller passed no string.
Result RefuseManifest(std::string* error, std::string reason) {
  if (error) *error = std::move(reason);
  return kResultBadFileData;
}

// Bytes go through unsigned char because tolower is undefined for negative values other than EOF.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// Also drops a carriage return at the end, so files with Windows line ends parse the same.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

}  // namespace

// Reads "key value" lines, skipping blank ones and those starting with '#'. The result is gathered
// in a local and moved to *out only at the end, so a refused manifest leaves *out untouched.
Result ParseDiscManifest(std::string_view text, DiscManifest* out, std::string* error) {
  if (!out) return kResultBadArgument;
  if (text.size() > kDiscManifestMaxBytes) return RefuseManifest(error, "manifest too large");
  DiscManifest result;
  bool haveIdentity = false, haveTracks = false;
  int lineNumber = 0;
  while (!text.empty()) {
    ++lineNumber;
    const std::size_t eol = text.find('\n');
    // On a last line without a newline eol is npos, and substr then takes all that remains.
    std::string_view line = Trim(text.substr(0, eol));
    text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
    if (line.empty() || line.front() == '#') continue;
    // Runs before the key is looked at, so a control character is refused even in a line whose key
    // would be ignored.
    for (char c : line)
      if (static_cast<unsigned char>(c) < 0x20 && c != '\t')
        return RefuseManifest(error, "control character in line " + std::to_string(lineNumber));
    // A key standing alone gets an empty value, which both known keys refuse.
    const std::size_t gap = line.find_first_of(" \t");
    const std::string_view key = line.substr(0, gap);
    const std::string_view value = gap == std::string_view::npos ? std::string_view() : Trim(line.substr(gap));
    if (EqualsIgnoringCase(key, "identity")) {
      if (haveIdentity) return RefuseManifest(error, "identity given twice");
      if (value.empty() || value.size() > kDiscIdentityMaxChars)
        return RefuseManifest(error, "identity must be 1 to 63 characters");
      for (char c : value)
        if (static_cast<unsigned char>(c) > 0x7E) return RefuseManifest(error, "identity is not printable text");
      result.identity = std::string(value);
      haveIdentity = true;
    } else if (EqualsIgnoringCase(key, "tracks")) {
      if (haveTracks) return RefuseManifest(error, "track count given twice");
      int count = 0;
      // At most two characters, so the sum below cannot overflow. "07" is accepted as 7; "00"
      // passes here and is refused by the range check after the loop.
      if (value.empty() || value.size() > 2) return RefuseManifest(error, "track count must be 1 to 99");
      for (char c : value) {
        if (c < '0' || c > '9') return RefuseManifest(error, "track count must be 1 to 99");
        count = count * 10 + (c - '0');
      }
      if (count < 1 || count > kCdMaxTracks) return RefuseManifest(error, "track count must be 1 to 99");
      result.trackCount = count;
      haveTracks = true;
    }
    // Other keys are left for later versions of the format.
  }
  // Checked after the last line, which lets the two keys come in either order.
  if (!haveIdentity) return RefuseManifest(error, "no identity");
  if (!haveTracks) return RefuseManifest(error, "no track count");
  *out = std::move(result);
  return kResultOk;
}

// Writes the form ParseDiscManifest reads: identity ABC with 12 tracks gives the lines "identity
// ABC" and "tracks 12". The values are not checked here.
std::string BuildDiscManifest(const DiscManifest& manifest) {
  return "identity " + manifest.identity + "\ntracks " + std::to_string(manifest.trackCount) + "\n";
}

// Two digits with a leading zero: track 3 is TRACK03.WAV.
std::string CdTrackFileName(int track) {
  char name[16];
  std::snprintf(name, sizeof name, "TRACK%02d.WAV", track);
  return name;
}

// ---------------------------------------------------------------------------
// The disc in a drive

struct CdAudio::Disc {
  struct Track {
    // Owns the mapping pcm points into. It is shared because Play hands a copy to the stream with
    // each piece, which keeps the samples mapped even after the disc is dropped.
    std::shared_ptr<MappedFile> file;
    const std::uint8_t* pcm = nullptr;
    std::uint64_t frames = 0;
    std::uint64_t start = 0;  // disc frame of its first frame
  };
  std::string identity;
  SoundFormat format;
  std::vector<Track> tracks;
  std::uint64_t frames = 0;  // the whole disc

  // Multiplies before dividing to lose no precision, and rounds down. At 44100 Hz a CD frame is
  // 588 samples, so 75 CD frames become 44100; ToCd turns 44100 back into 75, but 587 into 0.
  std::uint64_t ToSource(std::uint64_t cdFrames) const { return cdFrames * format.rate / kCdFramesPerSecond; }
  std::uint64_t ToCd(std::uint64_t sourceFrames) const { return sourceFrames * kCdFramesPerSecond / format.rate; }
};

namespace {

void ReportBadDisc(const std::string& folder, const std::string& reason) {
  Log("ERROR: CD in " + folder + ": " + reason + "; the disc is ignored.");
}

}  // namespace

std::uint32_t CdAudio::Now() const { return clock_ ? clock_() : TimeMs(); }

// Without a sound device, or when it gives no stream, stream_ stays null and the object still
// plays, timed by the clock.
CdAudio::CdAudio(SoundDevice* sound, Clock clock) : sound_(sound), clock_(std::move(clock)) {
  if (sound_) stream_ = sound_->CreateStream();
}

CdAudio::~CdAudio() {
  if (stream_) stream_->Clear();
}

// Fails only for a drive number that does not exist, and then leaves a drive opened before as it
// was. An empty drive or a refused disc still returns 0: the drive is open in mode kNoDisc, and
// calls that need a disc answer kCdErrorNotReady.
std::uint32_t CdAudio::Open(int drive) {
  const std::vector<std::string> drives = CdDriveFolders();
  if (drive < 0 || std::size_t(drive) >= drives.size()) return kCdErrorNoDevice;
  if (IsOpen()) Close();
  drive_ = drive;
  mode_ = CdMode::kNoDisc;
  position_ = playFrom_ = playTo_ = 0;
  disc_.reset();

  const std::string& folder = drives[std::size_t(drive)];
  const std::string manifestPath = folder + "/" + kCdManifestName;
  if (!FileExists(manifestPath)) return 0;  // an empty drive

  std::vector<std::uint8_t> text;
  // The size is tested before the read, so an oversized file is never loaded.
  const auto size = FileSize(manifestPath);
  if (!size || *size > kDiscManifestMaxBytes || !ReadWholeFile(manifestPath, text)) {
    ReportBadDisc(folder, "manifest unreadable or too large");
    return 0;
  }
  DiscManifest manifest;
  std::string error;
  if (ParseDiscManifest(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()), &manifest,
                        &error) != kResultOk) {
    ReportBadDisc(folder, std::string(kCdManifestName) + ": " + error);
    return 0;
  }

  // Built aside and handed to disc_ only when every track has passed; leaving early therefore
  // means no disc, never half of one.
  auto disc = std::make_unique<Disc>();
  disc->identity = manifest.identity;
  for (int t = 1; t <= manifest.trackCount; ++t) {
    const std::string name = CdTrackFileName(t);
    std::shared_ptr<MappedFile> file = MappedFile::Open(folder + "/" + name);
    if (!file) {
      ReportBadDisc(folder, name + " missing or unreadable");
      return 0;
    }
    WaveInfo info;
    if (ParseWave({file->data(), file->size()}, &info, &error) != kResultOk) {
      ReportBadDisc(folder, name + ": " + error);
      return 0;
    }
    // One format has to hold for the whole disc, since positions are converted with a single rate
    // and the stream is started with a single format.
    if (t == 1) {
      disc->format = info.format;
    } else if (!(info.format == disc->format)) {
      ReportBadDisc(folder, name + ": format differs from track 1");
      return 0;
    }
    Disc::Track track;
    track.pcm = file->data() + info.dataOffset;
    track.frames = info.frames;
    // The running total so far: tracks of 1000 and 500 frames start at 0 and 1000, and the disc
    // has 1500.
    track.start = disc->frames;
    track.file = std::move(file);
    disc->frames += track.frames;
    disc->tracks.push_back(std::move(track));
  }
  disc_ = std::move(disc);
  mode_ = CdMode::kStopped;
  return 0;
}

// Stop comes first because working out the position reached still needs the disc. A notice it
// queues survives the close and goes out with the next Poll.
void CdAudio::Close() {
  if (!IsOpen()) return;
  Stop();
  disc_.reset();
  drive_ = -1;
  mode_ = CdMode::kNotReady;
  position_ = playFrom_ = playTo_ = 0;
}

bool CdAudio::HasDisc() const { return IsOpen() && disc_ != nullptr; }

std::uint32_t CdAudio::Check() const { return HasDisc() ? 0 : kCdErrorNotReady; }

// Needs an open drive but no disc. It changes only how positions are packed at the interface, so a
// running play is not disturbed.
std::uint32_t CdAudio::SetTimeFormat(CdTimeFormat format) {
  if (!IsOpen()) return kCdErrorNotReady;
  if (format != CdTimeFormat::kMsf && format != CdTimeFormat::kTmsf) return kCdErrorOutOfRange;
  timeFormat_ = format;
  return 0;
}

// Refreshes first, so a play that has run out is reported as stopped rather than still playing.
// Works without a disc as well.
std::uint32_t CdAudio::StatusMode(CdMode* mode) {
  if (!mode) return kCdErrorOutOfRange;
  Refresh();
  *mode = mode_;
  return 0;
}

std::uint32_t CdAudio::StatusTrackCount(std::uint32_t* count) {
  if (const std::uint32_t e = Check()) return e;
  if (count) *count = std::uint32_t(disc_->tracks.size());
  return 0;
}

// The length is given as minutes, seconds and frames in either time format. At 44100 Hz, 7938000
// samples are 13500 CD frames, thus 3:00:00.
std::uint32_t CdAudio::StatusTrackLength(std::uint32_t track, std::uint32_t* msf) {
  if (const std::uint32_t e = Check()) return e;
  if (track < 1 || track > disc_->tracks.size()) return kCdErrorOutOfRange;
  const std::uint64_t cd = disc_->ToCd(disc_->tracks[track - 1].frames);
  // Minutes have one byte in the packed value, so longer tracks show 255 instead of wrapping
  // round.
  const std::uint64_t minutes = std::min<std::uint64_t>(cd / (60 * kCdFramesPerSecond), 255);
  if (msf) *msf = CdMsf(std::uint32_t(minutes), std::uint32_t(cd / kCdFramesPerSecond % 60),
                        std::uint32_t(cd % kCdFramesPerSecond));
  return 0;
}

std::uint32_t CdAudio::StatusPosition(std::uint32_t* position) {
  if (const std::uint32_t e = Check()) return e;
  if (position) *position = FromFrame(CurrentFrame());
  return 0;
}

std::uint32_t CdAudio::MediaIdentity(std::string* identity) {
  if (const std::uint32_t e = Check()) return e;
  if (identity) *identity = disc_->identity;
  return 0;
}

// Unpacks a position in the current time format; the caller must have made sure of a disc. In MSF,
// 2:30:00 is 11250 CD frames, or 6615000 samples at 44100 Hz. Positions past the end of the disc
// are cut back to it.
std::uint32_t CdAudio::ToFrame(std::uint32_t position, std::uint64_t* frame) const {
  const std::uint64_t minutes = position & 0xFF;
  if (timeFormat_ == CdTimeFormat::kMsf) {
    const std::uint64_t cd = (minutes * 60 + ((position >> 8) & 0xFF)) * kCdFramesPerSecond + ((position >> 16) & 0xFF);
    *frame = std::min(disc_->ToSource(cd), disc_->frames);
    return 0;
  }
  const std::uint32_t track = CdTmsfTrack(position);
  // Only the track number is checked. A time longer than the track is allowed and lands in the
  // tracks after it.
  if (track < 1 || track > disc_->tracks.size()) return kCdErrorOutOfRange;
  const std::uint64_t cd =
      (std::uint64_t((position >> 8) & 0xFF) * 60 + ((position >> 16) & 0xFF)) * kCdFramesPerSecond +
      ((position >> 24) & 0xFF);
  *frame = std::min(disc_->tracks[track - 1].start + disc_->ToSource(cd), disc_->frames);
  return 0;
}

// The reverse of ToFrame, rounded down to a whole CD frame. The literal 4500 is a minute of 75
// frames a second.
std::uint32_t CdAudio::FromFrame(std::uint64_t frame) const {
  if (timeFormat_ == CdTimeFormat::kMsf) {
    const std::uint64_t cd = disc_->ToCd(frame);
    return CdMsf(std::uint32_t(std::min<std::uint64_t>(cd / 4500, 255)), std::uint32_t(cd / 75 % 60),
                 std::uint32_t(cd % 75));
  }
  // Finds the last track starting at or before the frame: a frame on a boundary belongs to the
  // following track, and the very end of the disc to the last one.
  std::size_t t = 0;
  while (t + 1 < disc_->tracks.size() && frame >= disc_->tracks[t + 1].start) ++t;
  const std::uint64_t cd = disc_->ToCd(frame - disc_->tracks[t].start);
  return CdTmsf(std::uint32_t(t + 1), std::uint32_t(std::min<std::uint64_t>(cd / 4500, 255)),
                std::uint32_t(cd / 75 % 60), std::uint32_t(cd % 75));
}

// Sample frames played since playFrom_. On the clock this is what was counted up to the last pause
// plus, while playing, the time since clockStart_.
std::uint64_t CdAudio::Progress() {
  if (stream_) return stream_->FramesPlayed();
  std::uint64_t frames = clockBase_;
  // The 32-bit difference stays right when the millisecond counter wraps: from 0xFFFFFF00 to
  // 0x00000100 is 512 ms.
  if (mode_ == CdMode::kPlaying)
    frames += std::uint64_t(std::uint32_t(Now() - clockStart_)) * disc_->format.rate / 1000;
  return frames;
}

// The clock can run past the end of the range between two calls, hence the cap at playTo_.
std::uint64_t CdAudio::CurrentFrame() {
  Refresh();
  if (mode_ == CdMode::kPlaying || mode_ == CdMode::kPaused)
    return std::min(playFrom_ + Progress(), playTo_);
  return position_;
}

// Ends a play that has run its course. The pending flag is cleared as the notice is queued, so one
// play reports success at most once.
void CdAudio::Refresh() {
  if (mode_ != CdMode::kPlaying) return;
  const bool ended = stream_ ? stream_->Finished() : playFrom_ + Progress() >= playTo_;
  if (!ended) return;
  mode_ = CdMode::kStopped;
  position_ = playTo_;
  if (stream_) stream_->Clear();
  if (notifyPending_) {
    notifyPending_ = false;
    notices_.push_back(kCdNoticeSuccessful);
  }
}

// Stops and keeps the place reached. The position is read before the stream is cleared, because
// the stream is what counts the progress. notifyPending_ is left to the caller: Play turns it into
// "superseded", Stop into "aborted".
void CdAudio::Halt() {
  if (mode_ != CdMode::kPlaying && mode_ != CdMode::kPaused) return;
  position_ = CurrentFrame();
  if (mode_ != CdMode::kPlaying && mode_ != CdMode::kPaused) return;  // it ended just now
  if (stream_) stream_->Clear();
  mode_ = CdMode::kStopped;
}

// Without `from` it continues at the current position, without `to` it runs to the end of the
// disc. Both are checked before Halt, so a refused call does not cut off the play in progress.
std::uint32_t CdAudio::Play(std::optional<std::uint32_t> from, std::optional<std::uint32_t> to, bool notify) {
  if (const std::uint32_t e = Check()) return e;
  std::uint64_t start = 0, end = disc_->frames;
  if (from) {
    if (const std::uint32_t e = ToFrame(*from, &start)) return e;
  } else {
    start = CurrentFrame();
  }
  if (to) {
    if (const std::uint32_t e = ToFrame(*to, &end)) return e;
  }
  if (end < start) return kCdErrorOutOfRange;

  Halt();
  // The play being replaced: its end, even one noticed but not yet delivered, is
  // never reported as a success now.
  for (std::uint32_t& n : notices_)
    if (n == kCdNoticeSuccessful) n = kCdNoticeSuperseded;
  // Still set only if the old play had not ended by itself; otherwise Refresh has already queued
  // its notice, and the loop above has changed it.
  if (notifyPending_) notices_.push_back(kCdNoticeSuperseded);
  notifyPending_ = notify;

  playFrom_ = start;
  playTo_ = end;
  position_ = start;
  mode_ = CdMode::kPlaying;
  clockBase_ = 0;
  clockStart_ = Now();
  if (stream_) {
    const std::size_t frameBytes = disc_->format.FrameBytes();
    std::vector<SoundStream::Piece> pieces;
    for (const Disc::Track& track : disc_->tracks) {
      // The part of this track inside the range. With three tracks of 1000 frames, playing 800 to
      // 2500 gives pieces of 200, 1000 and 500 frames.
      const std::uint64_t a = std::max(start, track.start), b = std::min(end, track.start + track.frames);
      if (a >= b) continue;
      pieces.push_back({track.file, track.pcm + (a - track.start) * frameBytes, std::size_t(b - a)});
    }
    stream_->Start(disc_->format, std::move(pieces));
  }
  Refresh();  // an empty range ends at once
  return 0;
}

// If the play turns out to have ended just now, Halt has queued its success and cleared the flag,
// so no "aborted" follows.
std::uint32_t CdAudio::Stop() {
  if (!IsOpen()) return kCdErrorNotReady;
  Halt();
  if (notifyPending_) {
    notifyPending_ = false;
    notices_.push_back(kCdNoticeAborted);
  }
  return 0;
}

std::uint32_t CdAudio::Pause() {
  if (const std::uint32_t e = Check()) return e;
  Refresh();
  if (mode_ != CdMode::kPlaying) return 0;
  if (stream_) {
    stream_->Pause();
  } else {
    // Must come before the mode changes, since Progress adds the running time only in kPlaying.
    clockBase_ = Progress();
  }
  mode_ = CdMode::kPaused;
  return 0;
}

std::uint32_t CdAudio::Resume() {
  if (const std::uint32_t e = Check()) return e;
  if (mode_ != CdMode::kPaused) return 0;
  mode_ = CdMode::kPlaying;
  // Restarts the clock so that the time spent paused does not count as played.
  clockStart_ = Now();
  if (stream_) stream_->Resume();
  Refresh();
  return 0;
}

void CdAudio::Poll() {
  Refresh();
  if (notices_.empty()) return;
  // The queue is swapped out first because the handler may call Play or Stop, which change
  // notices_ and would upset a loop over it. Notices queued meanwhile wait for the next Poll.
  std::vector<std::uint32_t> due;
  due.swap(notices_);
  for (std::uint32_t notice : due)
    if (handler_) handler_(notice);
}

}  // namespace plat
