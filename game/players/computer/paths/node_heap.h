// The local re-path's open and closed sets: a binary heap of up to 1000 nodes used from
// slot 1, ordered by f, that drops its last node once `limit` - 1 nodes are held, with a
// cell-to-slot index (keyed y * 256 + x) that finds a cell's node without scanning the
// slots. (The route search keeps the same heap in the compact form below.)
#pragma once

#include <cstddef>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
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

  NodeHeap() : slots_{} { slotOf_.assign(256 * 256, 0); }
  // Empties the heap (count 0); the limit stays.
  void Clear() {
    for (int i = 1; i <= count_; ++i) slotOf_[std::size_t(Key(slots_[i]))] = 0;
    count_ = 0;
  }
  // Pushes the node. At the limit the node in slot limit - 1 is dropped first.
  void Push(const SearchNode& node);
  // Takes the node with the least f (the heap must not be empty).
  SearchNode Pop();
  // The slot of the cell's node, 0 when the heap holds none.
  int Find(std::uint8_t x, std::uint8_t y) const { return slotOf_[std::size_t(Key(x, y))]; }
  // The same by the cell's key, y * 256 + x.
  int FindKey(int key) const { return slotOf_[std::size_t(key)]; }
  // Removes the node in the slot.
  void RemoveAt(int slot);
  const SearchNode& At(int slot) const { return slots_[slot]; }
  bool Empty() const { return count_ == 0; }
  int Count() const { return count_; }
  int Limit() const { return limit_; }
  // 1..1000.
  void SetLimit(int limit) { limit_ = limit < 1 ? 1 : limit > kSlots ? kSlots : limit; }

 private:
  static int Key(std::uint8_t x, std::uint8_t y) { return int(y) * 256 + int(x); }
  static int Key(const SearchNode& n) { return Key(n.x, n.y); }
  void Place(int slot, const SearchNode& node) {
    slots_[slot] = node;
    slotOf_[std::size_t(Key(node))] = std::uint16_t(slot);
  }
  void SiftUp(int slot);
  void SiftDown(int slot);

  SearchNode slots_[kSlots];
  std::int32_t count_ = 0;
  std::int32_t limit_ = kDefaultLimit;
  std::vector<std::uint16_t> slotOf_;
};

// The hot operations are inline: the searches call them for every cell they expand.
inline void NodeHeap::Push(const SearchNode& node) {
  ++count_;
  if (count_ >= limit_) {
    count_ = limit_ - 1;
    if (count_ < 1) {
      count_ = 0;
      return;
    }
    const SearchNode& dropped = slots_[count_];
    if (slotOf_[std::size_t(Key(dropped))] == count_) slotOf_[std::size_t(Key(dropped))] = 0;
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

// Taking slot 1 and sifting the last node down from there. A heap that only pushes and
// pops keeps every parent's f at most its children's, so the smaller children from slot
// 1 to a leaf have rising f: the hole is taken down that chain without comparing with
// the moving node (a branch the processor cannot foresee), then the node goes back up
// past the children whose f is not below its own. It ends where the textbook sift ends
// (above an equal child), in fewer steps.
inline SearchNode NodeHeap::Pop() {
  SearchNode* const s = slots_;
  const SearchNode top = s[1];
  slotOf_[std::size_t(Key(top))] = 0;
  const unsigned count = unsigned(count_ - 1);
  const SearchNode moving = s[count + 1];
  s[count + 1] = SearchNode{};
  count_ = int(count);
  if (count < 1) return top;
  unsigned hole = 1;
  for (unsigned child = 2; child <= count; child = 2 * hole) {
    child += unsigned(child < count) & unsigned(s[child + 1].f < s[child].f);
    Place(int(hole), s[child]);
    hole = child;
  }
  while (hole > 1 && s[hole / 2].f >= moving.f) {
    Place(int(hole), s[hole / 2]);
    hole /= 2;
  }
  Place(int(hole), moving);
  return top;
}

inline void NodeHeap::RemoveAt(int slot) {
  if (slot < 1 || slot > count_) return;
  slotOf_[std::size_t(Key(slots_[slot]))] = 0;
  if (slot != count_) Place(slot, slots_[count_]);
  slots_[count_] = SearchNode{};
  --count_;
  if (slot <= count_) SiftDown(slot);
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

// c ? a : b as a conditional move. The heap's choices between two children or between
// rising and staying are as good as random, and the compiler, left to itself, turns
// several of them into branches that the processor then mispredicts about half the time.
template <class T>
[[gnu::always_inline]] inline T HeapPick(bool c, T a, T b) {
  static_assert(sizeof(T) == 4 || sizeof(T) == 8);
#if defined(__x86_64__) && defined(__GNUC__)
  if constexpr (sizeof(T) == 4)
    asm("testb %[c], %[c]\n\tcmovnel %[a], %[b]" : [b] "+r"(b) : [c] "q"(c), [a] "r"(a) : "cc");
  else
    asm("testb %[c], %[c]\n\tcmovneq %[a], %[b]" : [b] "+r"(b) : [c] "q"(c), [a] "r"(a) : "cc");
  return b;
#else
  T mask = T(0) - T(c);
#if defined(__GNUC__)
  asm("" : "+r"(mask));
#endif
  return T((a & mask) | (b & ~mask));
#endif
}

// The route search's open and closed sets: the same heap as NodeHeap, slot for slot (the
// same drops at the limit, the same order among equal f), in 4-byte entries: f in the high
// half, the cell's key y * 256 + x in the low one. The nodes' g live in the search's cell
// table. A cell's node is found by scanning the slots: only a closed cell reopened needs
// it, which is rare.
// Two children are 8 bytes side by side, and comparing f is comparing entries with the
// key bits masked. The slots past the last node hold kFree (the largest f, never chosen)
// as far as the children of the last node reach, so that a descent needs no bounds test.
class CellHeap {
 public:
  using Entry = std::uint32_t;
  static constexpr int kSlots = 1000;
  static constexpr int kDefaultLimit = 500;
  static constexpr Entry kFree = 0xFFFFFFFFu;

  static Entry Make(std::uint16_t f, int key) { return Entry(f) << 16 | Entry(key & 0xFFFF); }
  static std::uint16_t F(Entry e) { return std::uint16_t(e >> 16); }
  static int Key(Entry e) { return int(e & 0xFFFF); }

  CellHeap() {
    for (Entry& e : slots_) e = kFree;
  }
  // Empties the heap (count 0); the limit stays.
  void Clear() {
    for (int i = 1; i <= count_; ++i) slots_[i] = kFree;
    count_ = 0;
  }
  // Pushes the entry. At the limit the entry in slot limit - 1 is dropped first.
  // kRising: for entries that often rise a level or two (the open set's); the closed
  // set's seldom move.
  template <bool kRising = false>
  void Push(Entry entry);
  // The same push when the heap holds limit - 1 entries (at least one): the last one is
  // dropped.
  template <bool kRising = false>
  void PushReplacingLast(Entry entry);
  // Takes the entry with the least f (the heap must not be empty).
  Entry Pop();
  // The slot of the cell's entry, 0 when the heap holds none: four slots a step where
  // the processor compares them at once.
  int FindKey(int key) const {
    int i = 1;
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi32(key & 0xFFFF);
    const __m128i keyBits = _mm_set1_epi32(int(kKeyBits));
    for (; i + 3 <= count_; i += 4) {
      const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(slots_ + i));
      const int hits = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(four, keyBits), wanted)));
      if (hits) return i + __builtin_ctz(unsigned(hits));
    }
#endif
    for (; i <= count_; ++i)
      if (Key(slots_[i]) == key) return i;
    return 0;
  }
  // Removes the entry in the slot: the last one takes its place and sifts down.
  void RemoveAt(int slot);
  Entry At(int slot) const { return slots_[slot]; }
  // The entry Pop takes next.
  Entry Top() const { return slots_[1]; }
  bool Empty() const { return count_ == 0; }
  int Count() const { return count_; }
  int Limit() const { return limit_; }
  // 1..1000.
  void SetLimit(int limit) { limit_ = limit < 1 ? 1 : limit > kSlots ? kSlots : limit; }

 private:
  static constexpr Entry kKeyBits = 0xFFFFu;
  // The entry placed in the slot moves up past the parents whose f is greater.
  template <bool kRising>
  void SiftUp(std::size_t slot, Entry entry);
  alignas(64) Entry slots_[2 * kSlots + 4];
  std::int32_t count_ = 0;
  std::int32_t limit_ = kDefaultLimit;
};

// Sifts up past the parents whose f is greater (an equal f stays above).
template <bool kRising>
inline void CellHeap::Push(Entry entry) {
  ++count_;
  if (count_ >= limit_) {
    const int held = count_ - 1;
    count_ = limit_ - 1;
    // A limit lowered below the count forgets the entries past it.
    for (int i = count_ + 1; i <= held; ++i) slots_[i] = kFree;
    if (count_ < 1) {
      count_ = 0;
      return;
    }
  }
  SiftUp<kRising>(std::size_t(count_), entry);
}

// The push of a heap holding limit - 1 entries (at least one): the last entry gives way.
template <bool kRising>
inline void CellHeap::PushReplacingLast(Entry entry) {
  SiftUp<kRising>(std::size_t(count_), entry);
}

template <bool kRising>
inline void CellHeap::SiftUp(std::size_t slot, Entry entry) {
  const Entry above = entry | kKeyBits;  // a parent moves down when its entry is greater
  if (kRising && slot >= 4) {
    // Rising by no level, one or two is decided without a branch: the two parents are
    // read at once and each of the three slots is written.
#if defined(__x86_64__) && defined(__GNUC__)
    // By hand: each comparison's carry moves the entries and counts the rises.
    std::size_t up1, up2;
    Entry a, b, v1, v2;
    unsigned rises;
    asm("movq %[slot], %[up1]\n\t"
        "shrq $1, %[up1]\n\t"
        "movq %[slot], %[up2]\n\t"
        "shrq $2, %[up2]\n\t"
        "movl (%[s],%[up1],4), %[a]\n\t"
        "movl (%[s],%[up2],4), %[b]\n\t"
        "movl %[entry], %[v1]\n\t"
        "movl %[a], %[v2]\n\t"
        "xorl %[rises], %[rises]\n\t"
        "cmpl %[a], %[above]\n\t"
        "cmovbl %[a], %[v1]\n\t"
        "cmovbl %[entry], %[v2]\n\t"
        "adcl $0, %[rises]\n\t"
        "cmpl %[b], %[above]\n\t"
        "adcl $0, %[rises]\n\t"
        "movl %[v1], (%[s],%[slot],4)\n\t"
        "cmpl $2, %[rises]\n\t"
        "cmovel %[b], %[v2]\n\t"
        "movl %[v2], (%[s],%[up1],4)"
        : [up1] "=&r"(up1), [up2] "=&r"(up2), [a] "=&r"(a), [b] "=&r"(b), [v1] "=&r"(v1), [v2] "=&r"(v2),
          [rises] "=&r"(rises), "+m"(slots_)
        : [s] "r"(slots_), [slot] "r"(slot), [entry] "r"(entry), [above] "r"(above)
        : "cc");
    if (rises != 2) return;
    slot = up2;
#else
    const std::size_t up1 = slot / 2, up2 = slot / 4;
    const Entry a = slots_[up1], b = slots_[up2];
    const bool rise1 = a > above;
    const bool rise2 = rise1 & (b > above);
    slots_[slot] = HeapPick(rise1, a, entry);
    slots_[up1] = HeapPick(rise2, b, HeapPick(rise1, entry, a));
    if (!rise2) return;
    slot = up2;
#endif
  }
  while (slot > 1 && slots_[slot / 2] > above) {
    slots_[slot] = slots_[slot / 2];
    slot /= 2;
  }
  slots_[slot] = entry;
}

// Taking slot 1 and sifting the last entry down from there, as NodeHeap does: the hole
// goes down the chain of smaller children (the right one only when strictly smaller) to a
// leaf, then the moving entry goes back up past the children whose f is not below its own;
// it ends where the textbook sift ends. With 2^d <= count, every slot above depth d - 1 has
// a left child: those steps run without a test of the count, one more is taken or not
// without a branch.
[[gnu::always_inline]] inline CellHeap::Entry CellHeap::Pop() {
  Entry* const s = slots_;
  const Entry top = s[1];
  const std::size_t count = std::size_t(count_ - 1);
  const Entry moving = s[count + 1];
  s[count + 1] = kFree;
  count_ = int(count);
  if (count < 1) return top;
  const int depth = 31 - __builtin_clz(unsigned(count));
  std::size_t hole = 1;
  // The right child is taken when its entry is below the left one's with the key bits
  // cleared: then its f is strictly smaller.
  // Two levels a step: the smaller child and the smaller child of each child are found at
  // once, so that each step waits for one round of loads instead of two.
  auto twoLevels = [this, s, &hole] {
#if defined(__x86_64__) && defined(__GNUC__)
    // The same step by hand: each choice is one comparison whose carry both moves the
    // entries (cmovb) and adds to the slot taken (adc), where the compiler makes a flag
    // byte and tests it once per use; the chain of loads waits on fewer steps. The f of
    // two entries are compared as the 16-bit high halves in the table (no masking).
    std::size_t h = hole, g, c, iR;
    Entry left, right, ll, lr, rl, rr, t;
    asm("leaq (,%[h],4), %[g]\n\t"
        "movl (%[s],%[h],8), %[left]\n\t"
        "movl 4(%[s],%[h],8), %[right]\n\t"
        "movl (%[s],%[g],4), %[ll]\n\t"
        "movl 4(%[s],%[g],4), %[lr]\n\t"
        "movl 8(%[s],%[g],4), %[rl]\n\t"
        "movl 12(%[s],%[g],4), %[rr]\n\t"
        "leaq 2(%[g]), %[iR]\n\t"
        "leaq (%[h],%[h]), %[c]\n\t"
        "movzwl 6(%[s],%[g],4), %[t]\n\t"
        "cmpw 2(%[s],%[g],4), %w[t]\n\t"
        "cmovbl %[lr], %[ll]\n\t"
        "adcq $0, %[g]\n\t"
        "movzwl 14(%[s],%[c],8), %[t]\n\t"
        "cmpw 10(%[s],%[c],8), %w[t]\n\t"
        "cmovbl %[rr], %[rl]\n\t"
        "adcq $0, %[iR]\n\t"
        "movzwl 6(%[s],%[h],8), %[t]\n\t"
        "cmpw 2(%[s],%[h],8), %w[t]\n\t"
        "cmovbl %[right], %[left]\n\t"
        "cmovbl %[rl], %[ll]\n\t"
        "cmovbq %[iR], %[g]\n\t"
        "adcq $0, %[c]\n\t"
        "movl %[left], (%[s],%[h],4)\n\t"
        "movl %[ll], (%[s],%[c],4)"
        : [g] "=&r"(g), [c] "=&r"(c), [iR] "=&r"(iR), [left] "=&r"(left), [right] "=&r"(right),
          [ll] "=&r"(ll), [lr] "=&r"(lr), [rl] "=&r"(rl), [rr] "=&r"(rr), [t] "=&r"(t),
          "+m"(slots_)
        : [s] "r"(s), [h] "r"(h)
        : "cc");
    hole = g;
#else
    const std::size_t c = 2 * hole, g = 4 * hole;
    const Entry left = s[c], right = s[c + 1];
    const Entry ll = s[g], lr = s[g + 1], rl = s[g + 2], rr = s[g + 3];
    const bool pick = right < (left & ~kKeyBits);
    const bool pickL = lr < (ll & ~kKeyBits), pickR = rr < (rl & ~kKeyBits);
    const std::size_t child = c + std::size_t(pick);
    const Entry underL = HeapPick(pickL, lr, ll), underR = HeapPick(pickR, rr, rl);
    s[hole] = HeapPick(pick, right, left);
    s[child] = HeapPick(pick, underR, underL);
    hole = HeapPick(pick, g + 2 + std::size_t(pickR), g + std::size_t(pickL));
#endif
  };
  auto oneLevel = [s, &hole] {
    const std::size_t c = 2 * hole;
    const Entry left = s[c], right = s[c + 1];
    const bool pick = right < (left & ~kKeyBits);
    s[hole] = HeapPick(pick, right, left);
    hole = c + std::size_t(pick);
  };
  // The levels above depth - 1 as straight code for each depth a heap of up to 999
  // entries has (depth - 1 levels: pairs, and one more when that is odd).
  switch (depth) {
    case 9: twoLevels(); [[fallthrough]];
    case 7: twoLevels(); [[fallthrough]];
    case 5: twoLevels(); [[fallthrough]];
    case 3: twoLevels(); break;
    case 8: twoLevels(); [[fallthrough]];
    case 6: twoLevels(); [[fallthrough]];
    case 4: twoLevels(); [[fallthrough]];
    case 2: oneLevel(); break;
    default: {
      int level = 1;
      for (; level + 1 < depth; level += 2) twoLevels();
      if (level < depth) oneLevel();
    }
  }
  const Entry below = moving & ~kKeyBits;  // a parent comes down when its entry is not below
#if defined(__x86_64__) && defined(__GNUC__)
  // The last level and the first two levels of the rise by hand, as the two-level step:
  // the carry of each comparison moves the entries and counts the refusals, so that no
  // flag byte is made and tested for each use (the same choices as the portable form).
  {
    std::size_t h = hole, c;
    Entry left, right, t;
    asm("leaq (%[h],%[h]), %[c]\n\t"
        "movl (%[s],%[h],8), %[left]\n\t"
        "movl 4(%[s],%[h],8), %[right]\n\t"
        "movzwl 6(%[s],%[h],8), %[t]\n\t"
        "cmpw 2(%[s],%[h],8), %w[t]\n\t"
        "cmovbl %[right], %[left]\n\t"
        "adcq $0, %[c]\n\t"
        "movl %[left], (%[s],%[h],4)\n\t"
        "cmpq %[c], %[count]\n\t"
        "cmovaeq %[c], %[h]"
        : [h] "+r"(h), [c] "=&r"(c), [left] "=&r"(left), [right] "=&r"(right), [t] "=&r"(t), "+m"(slots_)
        : [s] "r"(s), [count] "r"(count)
        : "cc");
    hole = h;
  }
  if (hole > 1) {
    std::size_t up1, up2;
    Entry a, b, v1, v2;
    unsigned refused;
    asm("movq %[h], %[up1]\n\t"
        "shrq $1, %[up1]\n\t"
        "movq %[h], %[up2]\n\t"
        "shrq $2, %[up2]\n\t"
        "movl (%[s],%[up1],4), %[a]\n\t"
        "movl (%[s],%[up2],4), %[b]\n\t"
        "movl %[moving], %[v1]\n\t"
        "movl %[a], %[v2]\n\t"
        "xorl %[refused], %[refused]\n\t"
        "cmpl %[below], %[a]\n\t"
        "cmovael %[a], %[v1]\n\t"
        "cmovael %[moving], %[v2]\n\t"
        "adcl $0, %[refused]\n\t"
        "cmpl %[below], %[b]\n\t"
        "adcl $0, %[refused]\n\t"
        "cmpq $4, %[h]\n\t"
        "adcl $0, %[refused]\n\t"
        "movl %[v1], (%[s],%[h],4)\n\t"
        "testl %[refused], %[refused]\n\t"
        "cmovzl %[b], %[v2]\n\t"
        "movl %[v2], (%[s],%[up1],4)"
        : [up1] "=&r"(up1), [up2] "=&r"(up2), [a] "=&r"(a), [b] "=&r"(b), [v1] "=&r"(v1), [v2] "=&r"(v2),
          [refused] "=&r"(refused), "+m"(slots_)
        : [s] "r"(s), [h] "r"(hole), [moving] "r"(moving), [below] "r"(below)
        : "cc");
    if (refused) return top;
    hole = up2;
  }
#else
  {
    const std::size_t c = 2 * hole;
    const Entry left = s[c], right = s[c + 1];
    const bool pick = right < (left & ~kKeyBits);
    // Without children both are kFree: the hole takes it and stays.
    s[hole] = HeapPick(pick, right, left);
    hole = HeapPick(c <= count, c + std::size_t(pick), hole);
  }
  // Mostly the entry goes up by no level or one, as often one as the other: the first two
  // levels are decided without a branch (slot 0, never used, may be read).
  if (hole > 1) {
    const std::size_t up1 = hole / 2, up2 = hole / 4;
    const Entry a = s[up1], b = s[up2];
    const bool rise1 = a >= below;
    const bool rise2 = rise1 & (up1 > 1) & (b >= below);
    s[hole] = HeapPick(rise1, a, moving);
    s[up1] = HeapPick(rise2, b, HeapPick(rise1, moving, a));
    if (!rise2) return top;
    hole = up2;
  }
#endif
  while (hole > 1 && s[hole / 2] >= below) {
    s[hole] = s[hole / 2];
    hole /= 2;
  }
  s[hole] = moving;
  return top;
}

inline void CellHeap::RemoveAt(int slot) {
  if (slot < 1 || slot > count_) return;
  const std::size_t count = std::size_t(count_ - 1);
  Entry moving = slots_[count_];
  slots_[count_] = kFree;
  count_ = int(count);
  if (std::size_t(slot) > count) return;
  // The smaller child (the right one only when strictly smaller) moves up while its f is
  // below the moving entry's.
  std::size_t hole = std::size_t(slot);
  const Entry below = moving & ~kKeyBits;
  for (;;) {
    const std::size_t c = 2 * hole;
    if (c > count) break;
    const Entry left = slots_[c], right = slots_[c + 1];
    const bool pick = right < (left & ~kKeyBits);
    const Entry child = pick ? right : left;
    if (!(child < below)) break;
    slots_[hole] = child;
    hole = c + std::size_t(pick);
  }
  slots_[hole] = moving;
}
