#include "game/players/computer/paths/node_heap.h"

NodeHeap::NodeHeap() : slots_{}, slotOf_(256 * 256, 0) {}

void NodeHeap::Clear() {
  for (int i = 1; i <= count_; ++i) slotOf_[Key(slots_[i].x, slots_[i].y)] = 0;
  count_ = 0;
}

void NodeHeap::SetLimit(int limit) { limit_ = limit < 1 ? 1 : limit > kSlots ? kSlots : limit; }

void NodeHeap::Place(int slot, const SearchNode& node) {
  slots_[slot] = node;
  slotOf_[Key(node.x, node.y)] = std::uint16_t(slot);
}

void NodeHeap::Push(const SearchNode& node) {
  ++count_;
  if (count_ >= limit_) {
    count_ = limit_ - 1;
    if (count_ < 1) {
      count_ = 0;
      return;
    }
    const SearchNode& dropped = slots_[count_];
    if (slotOf_[Key(dropped.x, dropped.y)] == count_) slotOf_[Key(dropped.x, dropped.y)] = 0;
  }
  Place(count_, node);
  SiftUp(count_);
}

// Both sifts move the node through a hole: each node passed is written once, where the
// swaps of the textbook form would write two.
void NodeHeap::SiftUp(int slot) {
  const SearchNode moving = slots_[slot];
  while (slot > 1 && slots_[slot / 2].f > moving.f) {
    Place(slot, slots_[slot / 2]);
    slot /= 2;
  }
  Place(slot, moving);
}

void NodeHeap::SiftDown(int slot) {
  const SearchNode moving = slots_[slot];
  for (;;) {
    int chosen = 0;
    const int left = 2 * slot, right = left + 1;
    if (left <= count_ && slots_[left].f < moving.f) chosen = left;
    if (right <= count_ && slots_[right].f < (chosen ? slots_[chosen].f : moving.f)) chosen = right;
    if (!chosen) break;
    Place(slot, slots_[chosen]);
    slot = chosen;
  }
  Place(slot, moving);
}

SearchNode NodeHeap::Pop() {
  const SearchNode top = slots_[1];
  RemoveAt(1);
  return top;
}

void NodeHeap::RemoveAt(int slot) {
  if (slot < 1 || slot > count_) return;
  slotOf_[Key(slots_[slot].x, slots_[slot].y)] = 0;
  if (slot != count_) Place(slot, slots_[count_]);
  slots_[count_] = SearchNode{};
  --count_;
  if (slot <= count_) SiftDown(slot);
}
