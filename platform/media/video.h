// Videos of the menus (".smk" files), standing in for the video library the menus
// were written for, over FFmpeg's demuxer and decoder of the format.
//
// The calls map one to one onto the library's: the sound device videos play through
// (UseSoundDevice), the frame rate the next video is paced at (SetFrameRate), open a
// file or bytes in memory (Open, OpenMemory), the surface type of a primary surface,
// the software-cursor question (always no: SDL draws the cursor), "is the next frame
// due" (Wait), where the next frame goes (ToBuffer), show the current frame (DoFrame),
// advance (NextFrame), close (the destructor).
//
// A frame is decoded when the video gets to it (Open decodes frame 0, NextFrame the
// next), so its palette and palette-changed flag are known before DoFrame writes it.
// DoFrame writes it through its palette as RGB565 into a 16-bit buffer, or as palette
// indexes into an 8-bit one, and queues its sound on the video's sound stream. Nothing
// runs on a thread of its own and no call blocks: the whole file is read at Open.
//
// Bad input: a file that cannot be read opens as missing; a damaged one (a header
// that does not fit the file, no frames, a size beyond kVideoMaxSide, a demuxer or
// decoder error, a frame that does not fit the buffer given) answers a failure and
// a reason (error()), and no later call writes anything.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "platform/media/sound.h"
#include "platform/display/surface.h"

namespace plat {

inline constexpr int kVideoMaxSide = 2048;
inline constexpr std::uint32_t kVideoDefaultFrameRate = 30;

// Surface types of ToBuffer's buffers: palette indexes or RGB 5:6:5.
inline constexpr int kVideoSurfacePalettised = 0;
inline constexpr int kVideoSurfaceRgb565 = 1;
inline constexpr int kVideoSurfaceUnsupported = -1;

enum class VideoOpenError { kNone, kMissing, kDamaged };

class Video {
 public:
  // The device later videos play their sound through; null: silent. The device must
  // outlive the videos opened while it is set.
  static void UseSoundDevice(SoundDevice* device);
  // Frames per second of the videos opened after this call; 0: each file's own rate.
  static void SetFrameRate(std::uint32_t framesPerSecond);

  // Opens a video and decodes its first frame. Null on failure, with `why` (when not
  // null) saying whether the file is missing or damaged and `reason` why.
  static std::unique_ptr<Video> Open(const std::string& path, VideoOpenError* why = nullptr,
                                     std::string* reason = nullptr);
  static std::unique_ptr<Video> OpenMemory(std::vector<std::uint8_t> bytes, VideoOpenError* why = nullptr,
                                           std::string* reason = nullptr);

  // The type of a primary surface for ToBuffer: kVideoSurfacePalettised for 8 bits,
  // kVideoSurfaceRgb565 for 16, kVideoSurfaceUnsupported else.
  static int SurfaceType(const Surface& primary);
  // Whether frames must save and restore a software cursor: never here.
  static bool IsSoftwareCursor(const Surface&, const void* /*cursor*/) { return false; }

  ~Video();
  Video(const Video&) = delete;
  Video& operator=(const Video&) = delete;

  int width() const;
  int height() const;
  std::uint32_t frameCount() const;
  std::uint32_t currentFrame() const;  // 0 .. frameCount() - 1
  // The current frame's palette differs from the one before it (always for frame 0).
  bool paletteChanged() const;
  // The current frame's palette: 256 entries of red, green, blue.
  const std::uint8_t* palette() const;
  // Milliseconds until the current frame is due on TimeMs; 0 when it is due.
  std::uint32_t Wait() const;

  // Where DoFrame writes: the frame's top-left corner at (left, top) of a buffer of
  // `bufferWidth` x `bufferHeight` pixels, `pitch` bytes a row, of surface type `type`.
  // A frame that does not fit, an unsupported type or a null buffer fails (and makes
  // the video damaged: error() says why).
  Result ToBuffer(int left, int top, int pitch, int bufferWidth, int bufferHeight, void* memory, int type);
  // Writes the current frame into the buffer of ToBuffer (nothing when none is set)
  // and queues its sound. Fails only after an earlier failure.
  Result DoFrame();
  // Decodes the next frame; a demuxer or decoder error, or going past the last frame,
  // fails with error() saying why.
  Result NextFrame();

  // Why the last call failed; empty while nothing failed.
  const std::string& error() const;
  // The video's sound track: samples per second (0 without one) and the samples
  // queued so far.
  std::uint32_t soundRate() const;
  std::uint64_t soundSamplesQueued() const;

 private:
  struct State;
  explicit Video(std::unique_ptr<State> state);
  std::unique_ptr<State> s_;
};

}  // namespace plat
