// The search's open and closed sets: a binary heap of up to 1000 nodes used from slot 1,
// ordered by f, that drops its last node once `limit` - 1 nodes are held. A cell-to-slot
// index (keyed y * 256 + x) finds a cell's node without scanning the slots.
#pragma once

#include <cstdint>
#include <vector>

// Eight bytes with the padding: a node moves as one word.
struct alignas(8) SearchNode {
  std::uint16_t g;  // cost from the start
  std::uint16_t f;  // g plus the heuristic
  std::uint8_t x, y;
};

class NodeHeap {
 public:
  static constexpr int kSlots = 1000;
  static constexpr int kDefaultLimit = 500;

  NodeHeap();
  // Empties the heap (count 0); the limit stays.
  void Clear();
  // Pushes the node. At the limit the node in slot limit - 1 is dropped first.
  void Push(const SearchNode& node);
  // Takes the node with the least f (the heap must not be empty).
  SearchNode Pop();
  // The slot of the cell's node, 0 when the heap holds none.
  int Find(std::uint8_t x, std::uint8_t y) const { return slotOf_[Key(x, y)]; }
  // The same by the cell's key, y * 256 + x.
  int FindKey(int key) const { return slotOf_[std::size_t(key)]; }
  // Removes the node in the slot.
  void RemoveAt(int slot);
  const SearchNode& At(int slot) const { return slots_[slot]; }
  bool Empty() const { return count_ == 0; }
  int Count() const { return count_; }
  int Limit() const { return limit_; }
  // 1..1000.
  void SetLimit(int limit);

 private:
  static int Key(std::uint8_t x, std::uint8_t y) { return int(y) * 256 + int(x); }
  static int Key(const SearchNode& n) { return Key(n.x, n.y); }
  void Place(int slot, const SearchNode& node);
  void SiftUp(int slot);
  void SiftDown(int slot);

  SearchNode slots_[kSlots];
  std::int32_t count_ = 0;
  std::int32_t limit_ = kDefaultLimit;
  std::vector<std::uint16_t> slotOf_;
};

// The hot operations are inline: the searches call them for every cell they expand.
inline void NodeHeap::Place(int slot, const SearchNode& node) {
  slots_[slot] = node;
  slotOf_[Key(node)] = std::uint16_t(slot);
}

inline void NodeHeap::Push(const SearchNode& node) {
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
// swaps of the textbook form would write two. Going down, the smaller child is picked
// without a branch (the right one only when strictly smaller, the left one otherwise),
// then taken when it is strictly smaller than the moving node: the same choice as
// testing the left child first and the right one against the smaller of the two.
inline void NodeHeap::SiftUp(int slot) {
  const SearchNode moving = slots_[slot];
  while (slot > 1 && slots_[slot / 2].f > moving.f) {
    Place(slot, slots_[slot / 2]);
    slot /= 2;
  }
  Place(slot, moving);
}

inline void NodeHeap::SiftDown(int slot) {
  const SearchNode moving = slots_[slot];
  const int count = count_;
  for (;;) {
    const int left = 2 * slot;
    if (left > count) break;
    int chosen = left;
    if (left < count) chosen += int(slots_[left + 1].f < slots_[left].f);
    if (!(slots_[chosen].f < moving.f)) break;
    Place(slot, slots_[chosen]);
    slot = chosen;
  }
  Place(slot, moving);
}

// RemoveAt(1), inline.
inline SearchNode NodeHeap::Pop() {
  const SearchNode top = slots_[1];
  slotOf_[Key(top.x, top.y)] = 0;
  if (count_ != 1) Place(1, slots_[count_]);
  slots_[count_] = SearchNode{};
  --count_;
  if (count_ >= 1) SiftDown(1);
  return top;
}

// Open and closed marks of a searched cell.
inline constexpr std::uint8_t kNodeOpen = 0x80;
inline constexpr std::uint8_t kNodeClosed = 0x40;

// A neighbour of the expanded node reached with node.g (f = g + heuristic): true when
// it takes the expanded node as its parent. A cell that is open or closed with a node
// of a smaller g keeps its own; ties accept the newer parent; an open node keeps its g
// and f; a closed one is reopened with the new node, a fresh cell opened. `marks` holds
// the cell's kNodeOpen and kNodeClosed bits; a cell whose node a heap dropped keeps its
// mark and is never entered again.
// The test is written to branch once on the usual outcome (a neighbour already met
// keeping its node): a fresh cell is in neither heap, so its lookup finds no slot.
[[gnu::always_inline]] inline bool RelaxNode(NodeHeap& open, NodeHeap& closed, std::uint8_t& marks,
                                             const SearchNode& node) {
  const bool isOpen = marks & kNodeOpen, isClosed = !isOpen && (marks & kNodeClosed);
  const bool fresh = !isOpen && !isClosed;
  NodeHeap& heap = isOpen ? open : closed;
  const int slot = heap.Find(node.x, node.y);
  const bool better = (slot != 0) & (node.g <= heap.At(slot).g);
  if (!(fresh | better)) return false;
  if (isOpen) return true;
  if (isClosed) {
    closed.RemoveAt(slot);
    marks = std::uint8_t(marks & ~kNodeClosed);
  }
  open.Push(node);
  marks = std::uint8_t(marks | kNodeOpen);
  return true;
}
