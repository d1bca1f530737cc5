// The texel units' block allocator and the checks of a texture image's header, on
// their own: whole and split blocks and where they go in the LRU list, joining freed
// neighbours, the granule kept free at 2 MB, and damaged cache headers.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "common/bytes.h"
#include "screen/glide/textures/texture_heap.h"
#include "screen/glide/textures/texture_image.h"

namespace {

struct HeapDeleter {
  void operator()(TmuHeap* h) const { TmuHeapDestroy(h); }
};
using Heap = std::unique_ptr<TmuHeap, HeapDeleter>;

std::vector<std::uint32_t> FreeSizes(const TmuHeap& h) {
  std::vector<std::uint32_t> out;
  for (ListNode* n = h.freeList.first(); n->next; n = n->next) out.push_back(n->Owner<TmuBlock>()->Bytes());
  return out;
}

std::vector<TmuBlock*> Lru(const TmuHeap& h) {
  std::vector<TmuBlock*> out;
  for (TmuBlock* b = TmuLeastRecent(&h); b; b = TmuNextRecent(b)) out.push_back(b);
  return out;
}

Texture* Tag(int i) { return reinterpret_cast<Texture*>(std::uintptr_t(0x1000 + i)); }

TEST(TextureHeap, ExactFitTakesTheBlockWholeAndALargerOneIsSplit) {
  Heap heap(TmuHeapCreate(0, 1024, 8));
  ASSERT_TRUE(heap);
  TmuBlock* a = TmuAlloc(heap.get(), 100, Tag(1), true);  // rounded to 104, split
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->start, 0u);
  EXPECT_EQ(a->Bytes(), 104u);
  EXPECT_EQ(a->owner, Tag(1));
  TmuBlock* b = TmuAlloc(heap.get(), 200, Tag(2), true);
  EXPECT_EQ(b->start, 104u);
  // Splits go to the LRU tail, in the order they were made.
  EXPECT_EQ(Lru(*heap), (std::vector<TmuBlock*>{a, b}));
  EXPECT_EQ(FreeSizes(*heap), std::vector<std::uint32_t>{1024 - 304});

  // Free a; then a request of a's size finds it exactly (not the larger rest) and
  // takes it whole, to the head of the LRU list.
  TmuFree(heap.get(), a);
  EXPECT_EQ(FreeSizes(*heap), (std::vector<std::uint32_t>{720, 104}));
  TmuBlock* c = TmuAlloc(heap.get(), 104, Tag(3), true);
  EXPECT_EQ(c->start, 0u);
  EXPECT_EQ(Lru(*heap).front(), c);
  // Not exact: the largest block, split.
  TmuFree(heap.get(), c);
  TmuBlock* d = TmuAlloc(heap.get(), 104, Tag(4), false);
  EXPECT_EQ(d->start, 304u);
  EXPECT_EQ(Lru(*heap).back(), d);
  // A block one granule larger than the request is taken whole, granule included.
  TmuBlock* e = TmuAlloc(heap.get(), 1024 - 408 - 8, Tag(5), true);
  EXPECT_EQ(e->start, 408u);
  EXPECT_EQ(e->Bytes(), 1024u - 408u);
  EXPECT_EQ(Lru(*heap).front(), e);
  // Nothing that large left.
  EXPECT_EQ(TmuAlloc(heap.get(), 2000, Tag(6), true), nullptr);
  EXPECT_EQ(TmuAlloc(heap.get(), 0, Tag(6), true), nullptr);
}

TEST(TextureHeap, FreedNeighboursJoinIntoOneBlock) {
  Heap heap(TmuHeapCreate(0, 800, 8));
  TmuBlock* a = TmuAlloc(heap.get(), 200, Tag(1), true);
  TmuBlock* b = TmuAlloc(heap.get(), 200, Tag(2), true);
  TmuBlock* c = TmuAlloc(heap.get(), 200, Tag(3), true);
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(FreeSizes(*heap), std::vector<std::uint32_t>{200});
  TmuFree(heap.get(), a);
  TmuFree(heap.get(), b);  // joins a before it
  EXPECT_EQ(FreeSizes(*heap), (std::vector<std::uint32_t>{400, 200}));
  TmuFree(heap.get(), c);  // joins both sides: the whole range again
  EXPECT_EQ(FreeSizes(*heap), std::vector<std::uint32_t>{800});
  EXPECT_TRUE(Lru(*heap).empty());
  TmuFree(heap.get(), nullptr);
}

TEST(TextureHeap, NoBlockLiesAcrossTwoMegabytes) {
  struct Case {
    std::uint32_t bytes;
    std::size_t reserved;
  };
  for (const Case& c : {Case{4u << 20, 1}, Case{2u << 20, 0}}) {
    Heap heap(TmuHeapCreate(0, c.bytes, 8));
    TmuReserveBoundary(heap.get(), 0x200000);
    TmuReserveBoundary(heap.get(), 0x400000);
    EXPECT_EQ(heap->reservedList.Count(), c.reserved) << c.bytes;
    // Fill the unit with textures of 174768 bytes (256 x 256 RGB 5:6:5, all levels).
    std::vector<TmuBlock*> blocks;
    while (TmuBlock* b = TmuAlloc(heap.get(), 174768, Tag(int(blocks.size())), true)) blocks.push_back(b);
    EXPECT_EQ(blocks.size(), c.bytes == (4u << 20) ? 22u : 11u);
    for (TmuBlock* b : blocks) EXPECT_FALSE(b->start < 0x200000 && b->start + b->Bytes() > 0x200000) << b->start;
    if (c.reserved) {
      const TmuBlock* r = heap->reservedList.FirstOwner<TmuBlock>();
      EXPECT_EQ(r->start, 0x200000u);
      EXPECT_EQ(r->Bytes(), 8u);
    }
  }
}

// ---- Texture image headers -----------------------------------------------------------

std::vector<std::uint8_t> Image(std::uint32_t w, std::uint32_t h, int small, int large, int format,
                                std::uint32_t texelBytes, std::size_t actualTexels) {
  std::vector<std::uint8_t> bytes(kTextureImageHeaderBytes + actualTexels, 0);
  TextureImageHeader hd;
  hd.width = w;
  hd.height = h;
  hd.smallLod = small;
  hd.largeLod = large;
  hd.aspect = AspectCode(int(w), int(h));
  hd.format = format;
  hd.texelBytes = texelBytes;
  WriteTextureImageHeader(bytes.data(), hd);
  return bytes;
}

TEST(TextureImage, HeadersThatDoNotFitTheirBytesAreRefused) {
  // 64 x 32 RGB 5:6:5, levels 64x32 .. 1x1: (2048 + 512 + 128 + 32 + 8 + 2 + 1) x 2.
  const std::uint32_t full = TextureLevelBytes(64, 32, 8, 2, kFormatRgb565);
  EXPECT_EQ(full, 2u * (2048 + 512 + 128 + 32 + 8 + 2 + 1));
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    TextureImageFault fault;
  };
  std::vector<Case> cases = {
      {"sound", Image(64, 32, 8, 2, kFormatRgb565, full, full), TextureImageFault::kNone},
      {"short header", std::vector<std::uint8_t>(1055, 0), TextureImageFault::kShort},
      {"count past the end", Image(64, 32, 8, 2, kFormatRgb565, full, full - 2), TextureImageFault::kTexelCount},
      {"count below the levels", Image(64, 32, 8, 2, kFormatRgb565, full - 2, full), TextureImageFault::kTexelCount},
      {"huge count", Image(64, 32, 8, 2, kFormatRgb565, 0xFFFFFFF0u, full), TextureImageFault::kTexelCount},
      {"size not of the level", Image(128, 32, 8, 2, kFormatRgb565, full, full), TextureImageFault::kSize},
      {"not a power of two", Image(64, 48, 8, 2, kFormatRgb565, full, full), TextureImageFault::kSize},
      {"ratio beyond 8", Image(256, 16, 8, 0, kFormatRgb565, 1u << 20, 1u << 20), TextureImageFault::kSize},
      {"levels reversed", Image(64, 32, 1, 2, kFormatRgb565, full, full), TextureImageFault::kLevels},
      {"level past 1 texel", Image(64, 32, 9, 2, kFormatRgb565, full, full), TextureImageFault::kLevels},
      {"negative level", Image(64, 32, 8, -1, kFormatRgb565, full, full), TextureImageFault::kLevels},
      {"picture format", Image(64, 32, 8, 2, kFormatRgb888, full, full), TextureImageFault::kFormat},
  };
  for (const Case& c : cases) {
    TextureImageHeader out;
    EXPECT_EQ(ReadTextureImage(c.bytes.data(), c.bytes.size(), &out), c.fault) << c.what;
  }
}

TEST(TextureImage, AspectCodesComeFromTheExactRatio) {
  struct Case {
    int w, h, code;
  };
  for (const Case& c : {Case{256, 32, 0}, Case{256, 64, 1}, Case{256, 128, 2}, Case{64, 64, 3}, Case{128, 256, 4},
                        Case{64, 256, 5}, Case{32, 256, 6}, Case{96, 64, 3}, Case{256, 16, 3}})
    EXPECT_EQ(AspectCode(c.w, c.h), c.code) << c.w << "x" << c.h;
}

}  // namespace
