/*
 * Clears, bounds and removes from the heap, keeping the cell-to-slot index matched to the slots.
 */
#include "game/players/computer/paths/node_heap.h"

NodeHeap::NodeHeap() : slots_{}, slotOf_(256 * 256, 0) {}

void NodeHeap::Clear() {
  // Must run while count_ still bounds the held nodes.
  for (int i = 1; i <= count_; ++i) slotOf_[Key(slots_[i].x, slots_[i].y)] = 0;
  count_ = 0;
}

void NodeHeap::SetLimit(int limit) { limit_ = limit < 1 ? 1 : limit > kSlots ? kSlots : limit; }

void NodeHeap::RemoveAt(int slot) {
  // Slot 0, Find's answer for an absent cell, removes nothing.
  if (slot < 1 || slot > count_) return;
  slotOf_[Key(slots_[slot].x, slots_[slot].y)] = 0;
  if (slot != count_) Place(slot, slots_[count_]);
  slots_[count_] = SearchNode{};
  --count_;
  if (slot <= count_) SiftDown(slot);
}
