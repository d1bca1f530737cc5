/*
 * Opens a Smacker video held whole in memory, decodes it through FFmpeg one palettised picture at
 * a time, and paces it against the millisecond clock. Opening checks the header by hand, wires
 * FFmpeg to the memory and decodes frame 0, so a new video already has a picture. The caller then
 * names a target with ToBuffer and repeats DoFrame, which draws the picture and queues its sound,
 * NextFrame, which decodes the following one, and Wait, which tells how long until it is due. All
 * of it lives in one State, and a failure recorded there is final: the calls that do work refuse
 * from then on.
 */
#include "platform/media/video.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "platform/system/clock.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
}

namespace plat {
namespace {

// Borrowed, not owned. It is read only while a video opens, so a change affects videos opened
// afterwards and not those already playing.
SoundDevice* g_soundDevice = nullptr;
// 0 keeps each file's own timing. The setter caps it at 1000, so the period derived from it is at
// least 1000 microseconds.
std::uint32_t g_frameRate = 0;

// The per-frame tables begin right after these bytes.
constexpr std::size_t kHeaderBytes = 104;
// Tested before the allocation in Open, because the whole file stays in memory for as long as the
// video exists.
constexpr std::size_t kMaxFileBytes = std::size_t(1) << 30;
constexpr int kIoBufferBytes = 16384;

// FFmpeg's own messages: the last error of the thread that decodes, kept to explain
// a failure, never printed.
thread_local std::string t_lastLibraryMessage;

// FFmpeg's levels fall as severity rises, so this keeps errors and worse. Longer messages are cut
// to 255 characters, and the trailing newline goes because the text ends up inside a sentence.
void LibraryLog(void* /*object*/, int level, const char* format, va_list args) {
  if (level > AV_LOG_ERROR) return;
  char line[256];
  std::vsnprintf(line, sizeof line, format, args);
  std::string text(line);
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  t_lastLibraryMessage = text;
}

// The callback is global to the process, so it is installed once, however many videos open and
// from whichever thread.
void InstallLibraryLog() {
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_callback(LibraryLog); });
}

// Joins the code's general text with the library's last message. That message must be cleared
// before the calls being explained, or an older, unrelated one would be attached.
std::string LibraryError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  std::string out = text;
  if (!t_lastLibraryMessage.empty()) out += ": " + t_lastLibraryMessage;
  return out;
}

// Assembled byte by byte, so neither the alignment of p nor the machine's byte order matters. The
// caller must have made sure that four bytes are there.
std::uint32_t ReadU32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

// The checks of the header that need no decoder: the frame count and every table the
// header announces must fit the file, so that a damaged header fails at once with a
// clear reason. Gives the frame count and the file's frame time in microseconds.
bool CheckHeader(const std::vector<std::uint8_t>& b, std::uint32_t* frames, std::uint32_t* periodMicros,
                 std::string* reason) {
  // Has to come first: the fixed offsets read below, up to byte 55, rely on it.
  if (b.size() < kHeaderBytes) {
    *reason = "the file is " + std::to_string(b.size()) + " bytes, shorter than a video header";
    return false;
  }
  if (std::memcmp(b.data(), "SMK2", 4) != 0 && std::memcmp(b.data(), "SMK4", 4) != 0) {
    *reason = "not a video file";
    return false;
  }
  const std::uint32_t width = ReadU32(&b[4]), height = ReadU32(&b[8]);
  *frames = ReadU32(&b[12]);
  // The sign picks the unit further down: 67 becomes 67000 microseconds, -3333 becomes 33330, and
  // either is capped at ten seconds.
  const std::int32_t rate = std::int32_t(ReadU32(&b[16]));
  const std::uint32_t flags = ReadU32(&b[20]);
  const std::uint64_t treeBytes = ReadU32(&b[52]);
  if (width == 0 || height == 0 || width > std::uint32_t(kVideoMaxSide) || height > std::uint32_t(kVideoMaxSide)) {
    *reason = "its frames are " + std::to_string(width) + " x " + std::to_string(height) + ", outside 1.." +
              std::to_string(kVideoMaxSide) + " a side";
    return false;
  }
  if (*frames == 0) {
    *reason = "it has no frames";
    return false;
  }
  // A ring frame (flag bit 0) follows the last one in the tables.
  const std::uint64_t stored = std::uint64_t(*frames) + (flags & 1);
  // Five bytes a stored frame: the four-byte size summed below and one more. 100 frames with a
  // ring frame and 2000 tree bytes need 104 + 505 + 2000 = 2609. The 64-bit sum cannot wrap for
  // any 32-bit header values.
  const std::uint64_t tables = kHeaderBytes + stored * 5 + treeBytes;
  // Must precede the loop below, since it bounds both the number of turns and the reads from the
  // size table.
  if (tables > b.size()) {
    *reason = "the header claims " + std::to_string(*frames) + " frames, more than the file's " +
              std::to_string(b.size()) + " bytes hold";
    return false;
  }
  std::uint64_t need = tables;
  // The low two bits of an entry are not part of the length: 4097 counts as 4096 bytes.
  for (std::uint64_t i = 0; i < stored; ++i) need += ReadU32(&b[kHeaderBytes + 4 * i]) & ~3u;
  if (need > b.size()) {
    *reason = "it is truncated: its frames need " + std::to_string(need) + " bytes, the file holds " +
              std::to_string(b.size());
    return false;
  }
  // Positive: milliseconds a frame; negative: tens of microseconds; 0: 10 frames a second.
  if (rate > 0) *periodMicros = std::uint32_t(std::min<std::int64_t>(std::int64_t(rate) * 1000, 10000000));
  else if (rate < 0) *periodMicros = std::uint32_t(std::min<std::int64_t>(-std::int64_t(rate) * 10, 10000000));
  else *periodMicros = 100000;
  if (*periodMicros == 0) *periodMicros = 1;
  return true;
}

// FFmpeg keeps the address of this object as its opaque pointer, so it must not move while the
// input is open. pos stays within 0..bytes.size().
struct MemoryInput {
  std::vector<std::uint8_t> bytes;
  std::size_t pos = 0;
};

// Hands over what is left, up to size: with 100 bytes remaining a request for 16384 gets 100, and
// the next one gets AVERROR_EOF, which FFmpeg expects at the end instead of 0.
int ReadPacket(void* opaque, std::uint8_t* buf, int size) {
  auto* in = static_cast<MemoryInput*>(opaque);
  if (in->pos >= in->bytes.size()) return AVERROR_EOF;
  // A negative size is raised to 0 first, as the conversion to size_t would turn it into a huge
  // count.
  const std::size_t n = std::min<std::size_t>(std::size_t(std::max(size, 0)), in->bytes.size() - in->pos);
  std::memcpy(buf, in->bytes.data() + in->pos, n);
  in->pos += n;
  return int(n);
}

std::int64_t SeekPacket(void* opaque, std::int64_t offset, int whence) {
  auto* in = static_cast<MemoryInput*>(opaque);
  const std::int64_t size = std::int64_t(in->bytes.size());
  // A query for the total size, not a move: pos is left alone.
  if (whence & AVSEEK_SIZE) return size;
  std::int64_t to = 0;
  // AVSEEK_FORCE is a hint that may be combined with whence, so it is masked off before the
  // comparison.
  switch (whence & ~AVSEEK_FORCE) {
    case SEEK_SET: to = offset; break;
    case SEEK_CUR: to = std::int64_t(in->pos) + offset; break;
    case SEEK_END: to = size + offset; break;
    default: return AVERROR(EINVAL);
  }
  // Seeking exactly to the end is allowed, and the next read then reports the end of the file. A
  // refused seek leaves pos unchanged.
  if (to < 0 || to > size) return AVERROR(EINVAL);
  in->pos = std::size_t(to);
  return to;
}

// Limited to codecs whose decoded samples are 8-bit unsigned or 16-bit signed, the two kinds
// SoundFormat can describe.
bool SupportedSound(AVCodecID id) {
  return id == AV_CODEC_ID_PCM_U8 || id == AV_CODEC_ID_PCM_S16LE || id == AV_CODEC_ID_SMACKAUDIO;
}

}  // namespace

struct Video::State {
  MemoryInput input;
  AVIOContext* io = nullptr;
  AVFormatContext* format = nullptr;
  AVCodecContext* video = nullptr;
  AVCodecContext* audio = nullptr;
  int videoIndex = -1, audioIndex = -1;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;      // the current picture
  AVFrame* soundFrame = nullptr;

  std::uint32_t frames = 0, current = 0;
  int width = 0, height = 0;
  std::uint8_t palette[768] = {};
  bool paletteChanged = true;

  std::uint32_t periodMicros = 33333;
  // The clock's anchor: frame baseFrame is due at baseMs, and later frames are counted from there.
  // NextFrame moves both together when playback falls behind.
  std::uint32_t baseMs = 0, baseFrame = 0;

  // left counts pixels, top rows and pitch bytes.
  int left = 0, top = 0, pitch = 0, type = kVideoSurfaceUnsupported;
  // The caller's memory, null until ToBuffer accepts a target. Until then DoFrame skips the
  // picture but still handles the sound.
  std::uint8_t* memory = nullptr;

  SoundFormat soundFormat;
  bool hasSound = false;
  std::vector<std::uint8_t> pendingSound;  // the current frame's samples, queued by DoFrame
  // Counts sample frames, a stereo pair once, and goes on counting when there is no stream to play
  // them.
  std::uint64_t soundQueued = 0;
  std::unique_ptr<SoundStream> stream;

  bool failed = false;
  std::string error;

  // Also cleans up a half-built State after a failed open, as these FFmpeg calls accept null
  // pointers. The format goes before io, which it reads through.
  ~State() {
    stream.reset();
    av_frame_free(&frame);
    av_frame_free(&soundFrame);
    av_packet_free(&packet);
    avcodec_free_context(&video);
    avcodec_free_context(&audio);
    avformat_close_input(&format);
    // avio_context_free does not free the buffer, and FFmpeg may have replaced the one first
    // given, so it is taken from the context.
    if (io) av_freep(&io->buffer);
    avio_context_free(&io);
  }

  // Returns the failure code so that callers can record the reason and leave in one statement.
  Result Fail(std::string why) {
    failed = true;
    error = std::move(why);
    return kResultFail;
  }

  // Counts from the anchor instead of adding a rounded period each time, so rounding does not
  // build up: at 33333 microseconds frame 30 is due after 999 ms, where steps of 33 ms would give
  // 990. The frame must not lie before baseFrame.
  std::uint32_t DueMs(std::uint32_t frame) const {
    return baseMs + std::uint32_t(std::uint64_t(frame - baseFrame) * periodMicros / 1000);
  }

  // Decoded samples of one packet of the sound track, added to pendingSound.
  void TakeSound() {
    while (avcodec_receive_frame(audio, soundFrame) == 0) {
      const int channels = soundFrame->ch_layout.nb_channels;
      const int samples = soundFrame->nb_samples;
      const auto fmt = AVSampleFormat(soundFrame->format);
      const int bytes = av_get_bytes_per_sample(fmt);
      // Samples that differ from the layout fixed at opening are dropped, because everything in
      // pendingSound is queued under that one format.
      if (channels != int(soundFormat.channels) || bytes != soundFormat.bits / 8 || samples <= 0) {
        av_frame_unref(soundFrame);
        continue;
      }
      const std::size_t at = pendingSound.size();
      pendingSound.resize(at + std::size_t(samples) * channels * bytes);
      // Planar data has one array per channel and is interleaved here: in 16-bit stereo, sample 1
      // of the right channel lands at byte (1 * 2 + 1) * 2 = 6.
      if (av_sample_fmt_is_planar(fmt)) {
        for (int i = 0; i < samples; ++i)
          for (int c = 0; c < channels; ++c)
            std::memcpy(&pendingSound[at + (std::size_t(i) * channels + c) * bytes],
                        soundFrame->extended_data[c] + std::size_t(i) * bytes, std::size_t(bytes));
      } else {
        std::memcpy(&pendingSound[at], soundFrame->extended_data[0], std::size_t(samples) * channels * bytes);
      }
      av_frame_unref(soundFrame);
    }
  }

  // Reads packets up to the next picture and decodes it (and the sound before it).
  Result DecodeFrame(std::uint32_t index) {
    av_frame_unref(frame);
    // Sound that DoFrame never took is discarded here, so skipping DoFrame for a frame also skips
    // its sound.
    pendingSound.clear();
    const std::string which = "frame " + std::to_string(index);
    for (;;) {
      t_lastLibraryMessage.clear();
      const int got = av_read_frame(format, packet);
      if (got == AVERROR_EOF) return Fail("the file ends before " + which);
      if (got < 0) return Fail(which + " cannot be read (" + LibraryError(got) + ")");
      if (packet->stream_index == audioIndex && audio) {
        // A packet the sound decoder refuses is passed over and the picture carries on.
        if (avcodec_send_packet(audio, packet) == 0) TakeSound();
        av_packet_unref(packet);
        continue;
      }
      if (packet->stream_index != videoIndex) {
        av_packet_unref(packet);
        continue;
      }
      // One packet is expected to give one picture, so a decoder that asks for more input counts
      // as a failure too.
      int r = avcodec_send_packet(video, packet);
      av_packet_unref(packet);
      if (r >= 0) r = avcodec_receive_frame(video, frame);
      if (r < 0) return Fail(which + " does not decode (" + LibraryError(r) + ")");
      break;
    }
    // DoFrame copies width by height pixels without further checks and relies on this test.
    if (frame->format != AV_PIX_FMT_PAL8 || frame->width != width || frame->height != height || !frame->data[0] ||
        !frame->data[1])
      return Fail(which + " is not a " + std::to_string(width) + " x " + std::to_string(height) +
                  " palettised picture");
    std::uint8_t next[768];
    // FFmpeg stores the palette of a PAL8 picture as 32-bit ARGB values in the second plane:
    // 0xFF102030 becomes the bytes 10, 20, 30 in hexadecimal.
    const auto* argb = reinterpret_cast<const std::uint32_t*>(frame->data[1]);
    for (int i = 0; i < 256; ++i) {
      next[3 * i] = std::uint8_t(argb[i] >> 16);
      next[3 * i + 1] = std::uint8_t(argb[i] >> 8);
      next[3 * i + 2] = std::uint8_t(argb[i]);
    }
    // Compared before the old palette is overwritten. Frame 0 always counts as changed, even when
    // it is all black like the initial array.
    paletteChanged = index == 0 || std::memcmp(next, palette, sizeof next) != 0;
    std::memcpy(palette, next, sizeof next);
    return kResultOk;
  }
};

void Video::UseSoundDevice(SoundDevice* device) { g_soundDevice = device; }
void Video::SetFrameRate(std::uint32_t framesPerSecond) { g_frameRate = std::min<std::uint32_t>(framesPerSecond, 1000); }

// Gives the type to pass to ToBuffer, which refuses the unsupported one.
int Video::SurfaceType(const Surface& primary) {
  if (primary.bits() == 8) return kVideoSurfacePalettised;
  if (primary.bits() == 16) return kVideoSurfaceRgb565;
  return kVideoSurfaceUnsupported;
}

std::unique_ptr<Video> Video::Open(const std::string& path, VideoOpenError* why, std::string* reason) {
  std::error_code ec;
  std::ifstream in;
  // The error_code overload keeps a bad path from throwing, and directories are turned away before
  // the stream tries them.
  if (std::filesystem::is_regular_file(path, ec)) in.open(path, std::ios::binary);
  if (!in.is_open()) {
    if (why) *why = VideoOpenError::kMissing;
    if (reason) *reason = "cannot be opened";
    return nullptr;
  }
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  in.seekg(0);
  if (size < 0 || std::uint64_t(size) > kMaxFileBytes) {
    if (why) *why = VideoOpenError::kDamaged;
    if (reason) *reason = size < 0 ? "cannot be read" : "the file is larger than 1 GiB";
    return nullptr;
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  // An empty file skips the read and is then refused by the header check as too short.
  if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), size)) {
    if (why) *why = VideoOpenError::kMissing;
    if (reason) *reason = "cannot be read";
    return nullptr;
  }
  return OpenMemory(std::move(bytes), why, reason);
}

// Builds the State step by step. Each early return destroys it, which releases whatever had been
// set up so far.
std::unique_ptr<Video> Video::OpenMemory(std::vector<std::uint8_t> bytes, VideoOpenError* why, std::string* reason) {
  InstallLibraryLog();
  auto s = std::make_unique<State>();
  auto damaged = [&](const std::string& text) -> std::unique_ptr<Video> {
    if (why) *why = VideoOpenError::kDamaged;
    if (reason) *reason = text;
    return nullptr;
  };
  if (!CheckHeader(bytes, &s->frames, &s->periodMicros, &s->error)) return damaged(s->error);
  // Moved into its final place before FFmpeg is given the address of input.
  s->input.bytes = std::move(bytes);

  // Only the demuxer of the format ever sees the bytes: no probing.
  const AVInputFormat* demuxer = av_find_input_format("smk");
  auto* buffer = static_cast<std::uint8_t*>(av_malloc(kIoBufferBytes));
  s->format = avformat_alloc_context();
  if (!demuxer || !buffer || !s->format) {
    // Nothing owns the buffer until avio_alloc_context succeeds, so both exits before that free it
    // by hand.
    av_free(buffer);
    return damaged("the video decoder is not available");
  }
  s->io = avio_alloc_context(buffer, kIoBufferBytes, 0, &s->input, ReadPacket, nullptr, SeekPacket);
  if (!s->io) {
    av_free(buffer);
    return damaged("out of memory");
  }
  s->format->pb = s->io;
  // Tells FFmpeg that pb belongs to the caller, so closing the format leaves it for the State's
  // destructor.
  s->format->flags |= AVFMT_FLAG_CUSTOM_IO;
  // Allocated with av_strdup because FFmpeg frees this option together with the context.
  s->format->format_whitelist = av_strdup("smk");
  t_lastLibraryMessage.clear();
  // On failure FFmpeg frees the context and sets s->format to null, so the destructor does not
  // close it again.
  if (const int r = avformat_open_input(&s->format, nullptr, demuxer, nullptr); r < 0)
    return damaged("its header does not read (" + LibraryError(r) + ")");

  // Takes the first picture track and the first usable sound track. The others are marked for
  // discarding so that the demuxer can skip their packets.
  for (unsigned i = 0; i < s->format->nb_streams; ++i) {
    AVStream* st = s->format->streams[i];
    const AVCodecParameters* par = st->codecpar;
    if (par->codec_type == AVMEDIA_TYPE_VIDEO && par->codec_id == AV_CODEC_ID_SMACKVIDEO && s->videoIndex < 0) {
      s->videoIndex = int(i);
    } else if (par->codec_type == AVMEDIA_TYPE_AUDIO && SupportedSound(par->codec_id) && s->audioIndex < 0) {
      s->audioIndex = int(i);
    } else {
      st->discard = AVDISCARD_ALL;
    }
  }
  if (s->videoIndex < 0) return damaged("it has no picture track");

  auto openDecoder = [&](int index, AVCodecContext** out) -> int {
    const AVCodecParameters* par = s->format->streams[index]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    if (!codec) return AVERROR_DECODER_NOT_FOUND;
    *out = avcodec_alloc_context3(codec);
    if (!*out) return AVERROR(ENOMEM);
    if (const int r = avcodec_parameters_to_context(*out, par); r < 0) return r;
    (*out)->thread_count = 1;  // decoding stays on the caller's thread
    return avcodec_open2(*out, codec, nullptr);
  };
  if (const int r = openDecoder(s->videoIndex, &s->video); r < 0)
    return damaged("its picture decoder does not start (" + LibraryError(r) + ")");
  s->width = s->video->width;
  s->height = s->video->height;
  if (s->audioIndex >= 0) {
    if (openDecoder(s->audioIndex, &s->audio) < 0) {
      // Leaves audio null, which makes DecodeFrame drop the track's packets as if they belonged to
      // a foreign stream.
      avcodec_free_context(&s->audio);  // a sound track that does not decode: the video plays silent
    } else {
      s->soundFormat.rate = std::uint32_t(s->audio->sample_rate);
      s->soundFormat.channels = std::uint16_t(s->audio->ch_layout.nb_channels);
      s->soundFormat.bits = std::uint16_t(8 * av_get_bytes_per_sample(s->audio->sample_fmt));
      s->hasSound = s->soundFormat.Valid();
      if (!s->hasSound) avcodec_free_context(&s->audio);
    }
  }
  s->packet = av_packet_alloc();
  s->frame = av_frame_alloc();
  s->soundFrame = av_frame_alloc();
  if (!s->packet || !s->frame || !s->soundFrame) return damaged("out of memory");

  // Replaces the file's own period: 15 frames a second gives 66666 microseconds.
  if (g_frameRate) s->periodMicros = 1000000 / g_frameRate;
  // Lets the caller draw at once without NextFrame, and refuses a file whose first picture does
  // not decode.
  if (s->DecodeFrame(0) != kResultOk) return damaged(s->error);
  s->failed = false;
  s->error.clear();
  // Read after the first decode, so the time spent opening does not make frame 1 late.
  s->baseMs = TimeMs();
  s->baseFrame = 0;
  // CreateStream may answer null, in which case the video plays silent.
  if (s->hasSound && g_soundDevice) s->stream = g_soundDevice->CreateStream();
  if (why) *why = VideoOpenError::kNone;
  if (reason) reason->clear();
  return std::unique_ptr<Video>(new Video(std::move(s)));
}

Video::Video(std::unique_ptr<State> state) : s_(std::move(state)) {}
Video::~Video() = default;

int Video::width() const { return s_->width; }
int Video::height() const { return s_->height; }
std::uint32_t Video::frameCount() const { return s_->frames; }
std::uint32_t Video::currentFrame() const { return s_->current; }
bool Video::paletteChanged() const { return s_->paletteChanged; }
// 256 red, green, blue triples of 8 bits, inside the State: NextFrame overwrites them in place.
const std::uint8_t* Video::palette() const { return s_->palette; }
const std::string& Video::error() const { return s_->error; }
std::uint32_t Video::soundRate() const { return s_->hasSound ? s_->soundFormat.rate : 0; }
std::uint64_t Video::soundSamplesQueued() const { return s_->soundQueued; }

std::uint32_t Video::Wait() const {
  // The signed difference holds across the wrap of the 32-bit clock: due at 5 with the clock at
  // 0xFFFFFFFB leaves 10 ms.
  const std::int32_t left = std::int32_t(s_->DueMs(s_->current) - TimeMs());
  return left > 0 ? std::uint32_t(left) : 0;
}

// Only remembers the target, so the memory must stay valid for every later DoFrame. A refused
// target fails the whole video, not just this call.
Result Video::ToBuffer(int left, int top, int pitch, int bufferWidth, int bufferHeight, void* memory, int type) {
  if (s_->failed) return kResultFail;
  const int bytes = type == kVideoSurfacePalettised ? 1 : type == kVideoSurfaceRgb565 ? 2 : 0;
  if (!bytes) return s_->Fail("its frames cannot be written to a surface of type " + std::to_string(type));
  // The sums are made in 64 bits so that large arguments cannot overflow. A 320 x 240 frame at
  // 160, 120 fits a 640 x 480 buffer in 16 bits if the pitch is at least 1280.
  if (!memory || left < 0 || top < 0 || bufferWidth < 0 || bufferHeight < 0 ||
      std::int64_t(pitch) < std::int64_t(bufferWidth) * bytes || std::int64_t(left) + s_->width > bufferWidth ||
      std::int64_t(top) + s_->height > bufferHeight)
    return s_->Fail("a " + std::to_string(s_->width) + " x " + std::to_string(s_->height) + " frame does not fit " +
                    std::to_string(bufferWidth) + " x " + std::to_string(bufferHeight) + " from row " +
                    std::to_string(top));
  s_->left = left;
  s_->top = top;
  s_->pitch = pitch;
  s_->type = type;
  s_->memory = static_cast<std::uint8_t*>(memory);
  return kResultOk;
}

Result Video::DoFrame() {
  State& s = *s_;
  if (s.failed) return kResultFail;
  if (s.memory) {
    const std::uint8_t* src = s.frame->data[0];
    const int srcPitch = s.frame->linesize[0];
    std::uint8_t* dst = s.memory + std::ptrdiff_t(s.top) * s.pitch;
    if (s.type == kVideoSurfacePalettised) {
      for (int y = 0; y < s.height; ++y)
        std::memcpy(dst + std::ptrdiff_t(y) * s.pitch + s.left, src + std::ptrdiff_t(y) * srcPitch,
                    std::size_t(s.width));
    } else {
      // The palette is converted once per call, leaving one lookup per pixel. Red 255, green 128,
      // blue 0 gives 31 << 11 | 32 << 5 | 0 = 0xFC00.
      std::uint16_t rgb565[256];
      for (int i = 0; i < 256; ++i)
        rgb565[i] = std::uint16_t(((s.palette[3 * i] >> 3) << 11) | ((s.palette[3 * i + 1] >> 2) << 5) |
                                  (s.palette[3 * i + 2] >> 3));
      for (int y = 0; y < s.height; ++y) {
        const std::uint8_t* in = src + std::ptrdiff_t(y) * srcPitch;
        std::uint8_t* row = dst + std::ptrdiff_t(y) * s.pitch + std::ptrdiff_t(s.left) * 2;
        // Tested for each row because an odd pitch changes the alignment from row to row. Writing
        // 16-bit values directly needs an even address.
        if ((reinterpret_cast<std::uintptr_t>(row) & 1) == 0) {
          auto* out = reinterpret_cast<std::uint16_t*>(row);
          for (int x = 0; x < s.width; ++x) out[x] = rgb565[in[x]];
        } else {
          for (int x = 0; x < s.width; ++x) std::memcpy(row + 2 * x, &rgb565[in[x]], 2);
        }
      }
    }
  }
  // The sound is handed over once: a second DoFrame on the same frame redraws the picture but
  // finds nothing left to queue.
  if (!s.pendingSound.empty()) {
    const std::size_t frames = s.pendingSound.size() / s.soundFormat.FrameBytes();
    // 5880 bytes of 16-bit stereo make 5880 / 4 = 1470 frames.
    s.soundQueued += frames;
    if (s.stream && frames) {
      // The samples move into shared memory that the piece keeps alive, since pendingSound is
      // reused for the next frame while these may still be playing.
      auto keep = std::make_shared<std::vector<std::uint8_t>>(std::move(s.pendingSound));
      SoundStream::Piece piece{keep, keep->data(), frames};
      s.stream->Append(s.soundFormat, {piece});
    }
    // A vector that has been moved from has unspecified contents, so it is emptied explicitly.
    s.pendingSound.clear();
  }
  return kResultOk;
}

Result Video::NextFrame() {
  State& s = *s_;
  if (s.failed) return kResultFail;
  // With 10 frames, frame 9 is the last and asking for more fails the video. A ring frame counted
  // in the header check is not played.
  if (s.current + 1 >= s.frames) return s.Fail("there is no frame after frame " + std::to_string(s.current));
  // current advances only after a successful decode, so after a failure it still names the last
  // good frame.
  if (s.DecodeFrame(s.current + 1) != kResultOk) return kResultFail;
  ++s.current;
  // A video held up (its window lost the keyboard) goes on from now rather than
  // racing through the frames it missed.
  const std::uint32_t now = TimeMs();
  // Negative when the frame is early. At 33333 microseconds a frame, 33 ms late keeps the anchor,
  // so playback catches up, while 34 ms makes this frame due now.
  if (std::int64_t(std::int32_t(now - s.DueMs(s.current))) * 1000 > std::int64_t(s.periodMicros)) {
    s.baseMs = now;
    s.baseFrame = s.current;
  }
  return kResultOk;
}

}  // namespace plat
