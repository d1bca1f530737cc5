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

void NodeHeap::SiftUp(int slot) {
  while (slot > 1 && slots_[slot / 2].f > slots_[slot].f) {
    const SearchNode parent = slots_[slot / 2];
    Place(slot / 2, slots_[slot]);
    Place(slot, parent);
    slot /= 2;
  }
}

void NodeHeap::SiftDown(int slot) {
  for (;;) {
    int chosen = 0;
    const int left = 2 * slot, right = left + 1;
    if (left <= count_ && slots_[left].f < slots_[slot].f) chosen = left;
    if (right <= count_ && slots_[right].f < slots_[chosen ? chosen : slot].f) chosen = right;
    if (!chosen) return;
    const SearchNode here = slots_[slot];
    Place(slot, slots_[chosen]);
    Place(chosen, here);
    slot = chosen;
  }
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
