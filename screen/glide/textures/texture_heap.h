// Block allocator over one texel unit's texture memory.
//
// The heap covers the address range the board reports for the unit. Every block,
// free or used, sits in the address list in address order; a free block also sits in
// the free list (largest first, equal sizes in the order they came), a block handed
// to a texture in the LRU list (least recently used first), and a block that is never
// given back while the heap lives in the reserved list. Sizes are multiples of the
// granularity: the memory the board needs for its smallest texture.
//
// The heap knows nothing of the board: the texture memory's owner asks the board for
// the range and the granularity and downloads into the blocks it gets.
#pragma once

#include <cstdint>

#include "common/list.h"

struct Texture;

struct TmuBlock {
  ListNode addressLink;  // the heap's address list
  ListNode listLink;     // the free, LRU or reserved list
  Texture* owner = nullptr;  // null for free and reserved blocks
  std::uint32_t start = 0;   // address in the unit's texture memory
  int size = 0;              // bytes: positive when free, negative when used

  std::uint32_t Bytes() const { return std::uint32_t(size < 0 ? -size : size); }
  bool Free() const { return size > 0; }
};

struct TmuHeap {
  std::uint32_t granularity = 0;
  std::uint32_t total = 0;
  ListHead addressList;
  ListHead freeList;
  ListHead lruList;
  ListHead reservedList;

  TmuHeap() = default;
  TmuHeap(const TmuHeap&) = delete;
  TmuHeap& operator=(const TmuHeap&) = delete;
  ~TmuHeap();
};

// A heap over [minAddress, maxAddress) holding one free block of the whole range
// (no block for an empty range); null when out of memory. A granularity of 0 counts
// as 1.
TmuHeap* TmuHeapCreate(std::uint32_t minAddress, std::uint32_t maxAddress, std::uint32_t granularity);
// Frees the heap and every block in it (null: nothing).
void TmuHeapDestroy(TmuHeap* heap);

// A used block of at least `size` bytes (rounded up to the granularity) owned by
// `texture`, or null when no free block is large enough.
//   exact: the first free block of exactly that size when there is one, else the
//          largest; not exact: the largest.
// A chosen block more than one granule larger than the request is split: the new
// used block takes its start and goes to the tail of the LRU list. Otherwise the whole
// block is used and goes to the head of the LRU list.
TmuBlock* TmuAlloc(TmuHeap* heap, std::uint32_t size, Texture* texture, bool exact);
// Gives a block back (null: nothing), joining it with free neighbours in address
// order; the block may be freed, so the pointer is dead afterwards.
void TmuFree(TmuHeap* heap, TmuBlock* block);

// Keeps the granule right behind the first `boundary` bytes of the heap out of use
// when the heap reaches past it, so that no block can lie across that address.
void TmuReserveBoundary(TmuHeap* heap, std::uint32_t boundary);
// Moves a used block from the LRU list to the head of the reserved list.
void TmuReserve(TmuHeap* heap, TmuBlock* block);
// Moves a used block to the LRU list's tail (just used).
void TmuTouch(TmuHeap* heap, TmuBlock* block);
// The block at the head of the LRU list, or null.
TmuBlock* TmuLeastRecent(const TmuHeap* heap);
// The block after `block` in the LRU list, or null.
TmuBlock* TmuNextRecent(const TmuBlock* block);
