// The picture readers of the texture loader: TgaImage and PcxImage, each made over
// the bytes of a loaded file (not copied: the file must stay loaded while the reader
// lives). Both answer the SourceImage interface; the decoding is the texture kit's.
//
// Decoded pixels are rows of Width() pixels from the top row down, each row directly
// behind the previous one: source format 5 one palette index a pixel, 11 one 16-bit
// ARGB 1:5:5:5 word, 16 one 32-bit word 0xAARRGGBB, 17 three bytes red, green, blue.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/result.h"

class SourceImage {
 public:
  // Always kResultBadArgument: the readers answer no other interface.
  virtual Result QueryInterface(const void* id, void** out) = 0;
  virtual std::uint32_t AddRef() = 0;
  // The new count; at 0 the cached pixels and the reader are freed.
  virtual std::uint32_t Release() = 0;
  // 1 when the header was accepted, else 0.
  virtual int IsValid() = 0;
  // 0 when not valid.
  virtual int Width() = 0;
  virtual int Height() = 0;
  virtual std::uint32_t PixelBytes() = 0;
  // Source format 5, 11, 16 or 17; 0x7FFFFFFF when not valid.
  virtual int Format() = 0;
  // Decodes once into a cached block (one lock more): 0, or the decoding's failure
  // with *out null.
  virtual Result LockPixels(const void** out) = 0;
  // One lock less; at 0 the cached block is freed.
  virtual void UnlockPixels() = 0;
  // Decodes into the caller's block of PixelBytes() bytes: 0, kResultFail (not valid
  // or damaged data) or kResultOutOfMemory.
  virtual Result ReadPixels(void* destination) = 0;
  // Writes `count` 32-bit entries 0x00RRGGBB (zeros where the picture has none): 0 or
  // kResultFail.
  virtual Result ReadPalette(std::uint32_t* entries, int count) = 0;

 protected:
  virtual ~SourceImage() = default;
};

// A new reader with one reference, or null when out of memory.
SourceImage* CreateTgaImage(const void* data, std::size_t size);
SourceImage* CreatePcxImage(const void* data, std::size_t size);
