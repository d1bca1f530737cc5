/*
 * Parcels out one unit's texture memory by bookkeeping alone: the blocks describe address ranges
 * and the texels are never touched here. A block's state is kept twice, in the sign of its size
 * and in the list that holds its listLink, and each operation must change both. TmuAlloc takes a
 * block from the free list, splitting it if worthwhile, and puts it on the LRU list; TmuFree turns
 * the size positive, merges with free neighbours found through the address list and sorts the
 * result back in. The LRU functions only reorder or read, leaving the choice of what to take back
 * to the caller.
 */
#include "screen/glide/textures/texture_heap.h"

#include <new>

namespace {

TmuBlock* NewBlock(std::uint32_t start, int size) {
  TmuBlock* b = new (std::nothrow) TmuBlock;
  if (!b) return nullptr;
  b->addressLink.owner = b;
  b->listLink.owner = b;
  b->start = start;
  b->size = size;
  return b;
}

// A list's end node has a null next, so an empty list or a step past the last block comes out as
// null.
TmuBlock* OfList(const ListNode* n) { return n && n->next ? n->Owner<TmuBlock>() : nullptr; }

// Sorts a free block into the free list: before the first block smaller than it.
void InsertFree(TmuHeap* heap, TmuBlock* block) {
  // The comparison is strict, so a block goes behind those of its own size.
  heap->freeList.InsertOrdered(&block->listLink, [](const ListNode* existing, const ListNode* node) {
    return existing->Owner<TmuBlock>()->size < node->Owner<TmuBlock>()->size;
  });
}

}  // namespace

TmuHeap::~TmuHeap() {
  // Every block is on the address list whatever its state, so this one walk deletes each once. The
  // next pointer is read first because the link lies inside the block being deleted.
  for (ListNode* n = addressList.first(); n->next;) {
    ListNode* next = n->next;
    delete n->Owner<TmuBlock>();
    n = next;
  }
  addressList.Clear();
  freeList.Clear();
  lruList.Clear();
  reservedList.Clear();
}

TmuHeap* TmuHeapCreate(std::uint32_t minAddress, std::uint32_t maxAddress, std::uint32_t granularity) {
  TmuHeap* heap = new (std::nothrow) TmuHeap;
  if (!heap) return nullptr;
  // TmuAlloc divides by the granularity, so it must not be 0.
  heap->granularity = granularity ? granularity : 1;
  heap->total = maxAddress > minAddress ? maxAddress - minAddress : 0;
  // Block sizes are ints: a range beyond 2 GiB is cut (no board has that much).
  if (heap->total > 0x7FFFFFFFu) heap->total = 0x7FFFFFFFu;
  if (heap->total > 0) {
    TmuBlock* all = NewBlock(minAddress, int(heap->total));
    if (!all) {
      delete heap;
      return nullptr;
    }
    heap->addressList.AddTail(&all->addressLink);
    InsertFree(heap, all);
  }
  return heap;
}

void TmuHeapDestroy(TmuHeap* heap) { delete heap; }

TmuBlock* TmuAlloc(TmuHeap* heap, std::uint32_t size, Texture* texture, bool exact) {
  // The upper limit keeps the rounded size within an int, which a used block needs to store it
  // negated.
  if (!heap || size == 0 || size > 0x7FFFFFFFu - heap->granularity) return nullptr;
  // With a granularity of 16, 100 bytes become 115 / 16 = 7 granules, that is 112 bytes.
  const std::uint32_t rounded = (size + heap->granularity - 1) / heap->granularity * heap->granularity;
  TmuBlock* largest = OfList(heap->freeList.first());
  // The list's head is the largest free block, so this one test settles whether the request can be
  // met.
  if (!largest || largest->Bytes() < rounded) return nullptr;
  TmuBlock* chosen = largest;
  if (exact) {
    for (ListNode* n = heap->freeList.first(); n->next; n = n->next) {
      TmuBlock* b = n->Owner<TmuBlock>();
      if (b->Bytes() == rounded) {
        chosen = b;
        break;
      }
      if (b->Bytes() < rounded) break;
    }
  }
  // With a granularity of 16 and a request of 32, a block of 64 is split, but one of 48 leaves
  // just 16 and is handed out whole.
  if (chosen->Bytes() - rounded > heap->granularity) {
    // The new block is made before anything is changed, so running out of memory leaves the heap
    // as it was.
    TmuBlock* used = NewBlock(chosen->start, -int(rounded));
    if (!used) return nullptr;
    used->owner = texture;
    ListHead::InsertBefore(&chosen->addressLink, &used->addressLink);
    heap->lruList.AddTail(&used->listLink);
    chosen->start += rounded;
    chosen->size -= int(rounded);
    // The remainder has shrunk and may belong further down the size-ordered list.
    ListNodeUnlink(&chosen->listLink);
    InsertFree(heap, chosen);
    return used;
  }
  ListNodeUnlink(&chosen->listLink);
  chosen->owner = texture;
  chosen->size = -chosen->size;
  heap->lruList.AddHead(&chosen->listLink);
  return chosen;
}

void TmuFree(TmuHeap* heap, TmuBlock* block) {
  if (!heap || !block) return;
  block->owner = nullptr;
  if (block->size < 0) block->size = -block->size;
  ListNodeUnlink(&block->listLink);
  // The list's sentinels own nothing, so the ends give null.
  TmuBlock* before = block->addressLink.prev ? block->addressLink.prev->Owner<TmuBlock>() : nullptr;
  if (before && before->Free()) {
    before->size += block->size;
    ListNodeUnlink(&block->addressLink);
    delete block;
    block = before;
    // The merged block has grown, so it leaves its old place and is sorted in once, after the
    // other neighbour is joined too. Freeing 32 bytes between free blocks of 64 and 128 gives 96
    // here, then 224.
    ListNodeUnlink(&block->listLink);
  }
  TmuBlock* after = OfList(block->addressLink.next);
  if (after && after->Free()) {
    block->size += after->size;
    ListNodeUnlink(&after->listLink);
    ListNodeUnlink(&after->addressLink);
    delete after;
  }
  InsertFree(heap, block);
}

void TmuReserveBoundary(TmuHeap* heap, std::uint32_t boundary) {
  // A block of the boundary's size from the start; then one granule from the start of
  // the largest free block, which is the granule right behind it.
  TmuBlock* a = TmuAlloc(heap, boundary, nullptr, true);
  if (!a) return;
  if (TmuBlock* r = TmuAlloc(heap, 1, nullptr, true)) TmuReserve(heap, r);
  TmuFree(heap, a);
}

void TmuReserve(TmuHeap* heap, TmuBlock* block) {
  if (!heap || !block || block->Free()) return;
  ListNodeUnlink(&block->listLink);
  block->owner = nullptr;
  // The size stays negative, so TmuFree does not merge neighbours across this block, and off the
  // LRU list it is not offered for taking back.
  heap->reservedList.AddHead(&block->listLink);
}

void TmuTouch(TmuHeap* heap, TmuBlock* block) {
  // A free block's listLink belongs to the free list and must not be moved to the LRU list.
  if (!heap || !block || block->Free()) return;
  if (heap->lruList.last() == &block->listLink) return;
  ListNodeUnlink(&block->listLink);
  heap->lruList.AddTail(&block->listLink);
}

TmuBlock* TmuLeastRecent(const TmuHeap* heap) { return heap ? OfList(heap->lruList.first()) : nullptr; }

// The block must be on the LRU list: listLink serves the other lists too, and a free block would
// lead to the next free one.
TmuBlock* TmuNextRecent(const TmuBlock* block) { return block ? OfList(block->listLink.next) : nullptr; }
