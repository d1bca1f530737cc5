/*
 * Adapts the texture kit's picture decoders to the reference-counted SourceImage interface through
 * one template. Size, format and palette calls go straight to the decoder, while LockPixels and
 * UnlockPixels share one block, decoded at the first lock and counted by locks_. A reader starts
 * with one reference and deletes itself in Release.
 */
#include "screen/glide/textures/texture_source_image.h"

#include <new>

#include "platform/glide/texus.h"

namespace {

// One reader over the kit's decoder of that picture kind.
template <class Decoder>
class PictureReader final : public SourceImage {
 public:
  PictureReader(const void* data, std::size_t size) : decoder_(data, size) {}

  Result QueryInterface(const void*, void** out) override {
    if (out) *out = nullptr;
    return kResultBadArgument;
  }
  std::uint32_t AddRef() override { return ++references_; }
  std::uint32_t Release() override {
    // The count is copied out because no member may be read after the delete. Outstanding locks
    // don't delay it: their pixels go too.
    const std::uint32_t left = --references_;
    if (left == 0) delete this;
    return left;
  }
  int IsValid() override { return decoder_.IsValid() ? 1 : 0; }
  int Width() override { return decoder_.Width(); }
  int Height() override { return decoder_.Height(); }
  std::uint32_t PixelBytes() override { return std::uint32_t(decoder_.PixelBytes()); }
  int Format() override { return decoder_.Format(); }
  Result LockPixels(const void** out) override {
    if (!out) return kResultBadArgument;
    *out = nullptr;
    if (!pixels_) {
      if (!decoder_.IsValid()) return kResultFail;
      pixels_ = new (std::nothrow) std::uint8_t[decoder_.PixelBytes()];
      if (!pixels_) return kResultOutOfMemory;
      const Result r = decoder_.ReadPixels(pixels_);
      // A failed decode drops the block and leaves locks_ alone, so the next lock decodes afresh
      // instead of returning partial pixels.
      if (r != kResultOk) {
        delete[] pixels_;
        pixels_ = nullptr;
        return r;
      }
    }
    ++locks_;
    *out = pixels_;
    return kResultOk;
  }
  void UnlockPixels() override {
    // Surplus unlocks are ignored. After two locks, the first unlock leaves 1 and keeps the block;
    // the second frees it.
    if (locks_ == 0 || --locks_ > 0) return;
    delete[] pixels_;
    pixels_ = nullptr;
  }
  Result ReadPixels(void* destination) override { return decoder_.ReadPixels(destination); }
  Result ReadPalette(std::uint32_t* entries, int count) override { return decoder_.ReadPalette(entries, count); }

 private:
  ~PictureReader() override { delete[] pixels_; }

  Decoder decoder_;
  std::uint32_t references_ = 1;
  int locks_ = 0;
  std::uint8_t* pixels_ = nullptr;
};

}  // namespace

SourceImage* CreateTgaImage(const void* data, std::size_t size) {
  return new (std::nothrow) PictureReader<plat::TgaImage>(data, size);
}

SourceImage* CreatePcxImage(const void* data, std::size_t size) {
  return new (std::nothrow) PictureReader<plat::PcxImage>(data, size);
}
