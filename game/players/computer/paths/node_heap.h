// The search's open and closed sets: a binary heap of up to 1000 nodes used from slot 1,
// ordered by f, that drops its last node once `limit` - 1 nodes are held. A cell-to-slot
// index (keyed y * 256 + x) finds a cell's node without scanning the slots.
#pragma once

#include <cstdint>
#include <vector>

struct SearchNode {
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
  void Place(int slot, const SearchNode& node);
  void SiftUp(int slot);
  void SiftDown(int slot);

  SearchNode slots_[kSlots];
  std::int32_t count_ = 0;
  std::int32_t limit_ = kDefaultLimit;
  std::vector<std::uint16_t> slotOf_;
};

// Open and closed marks of a searched cell.
inline constexpr std::uint8_t kNodeOpen = 0x80;
inline constexpr std::uint8_t kNodeClosed = 0x40;

// A neighbour of the expanded node reached with node.g (f = g + heuristic): true when
// it takes the expanded node as its parent. A cell that is open or closed with a node
// of a smaller g keeps its own; ties accept the newer parent; an open node keeps its g
// and f; a closed one is reopened with the new node, a fresh cell opened. `marks` holds
// the cell's kNodeOpen and kNodeClosed bits; a cell whose node a heap dropped keeps its
// mark and is never entered again.
inline bool RelaxNode(NodeHeap& open, NodeHeap& closed, std::uint8_t& marks, const SearchNode& node) {
  const bool isOpen = marks & kNodeOpen, isClosed = !isOpen && (marks & kNodeClosed);
  if (isOpen || isClosed) {
    NodeHeap& heap = isOpen ? open : closed;
    const int slot = heap.Find(node.x, node.y);
    if (!slot || !(node.g <= heap.At(slot).g)) return false;
    if (isOpen) return true;
    closed.RemoveAt(slot);
    marks = std::uint8_t(marks & ~kNodeClosed);
  }
  open.Push(node);
  marks = std::uint8_t(marks | kNodeOpen);
  return true;
}
