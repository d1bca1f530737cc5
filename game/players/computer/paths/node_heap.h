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
