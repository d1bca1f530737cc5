// The intrusive doubly linked list used throughout the game.
//
// A ListNode {next, prev, owner} sits inside the object it links; `owner` points back
// at that object. A ListHead holds two sentinel nodes: the head sentinel before the
// first node and the tail sentinel after the last, whose next is always null, so
// that a walk runs `for (n = head.first(); n->next; n = n->next)`. A node whose next
// is null is in no list; unlinking such a node does nothing.
#pragma once

#include <cstddef>

struct ListNode {
  ListNode* next = nullptr;
  ListNode* prev = nullptr;
  void* owner = nullptr;

  bool linked() const { return next != nullptr; }
  template <class T>
  T* Owner() const {
    return static_cast<T*>(owner);
  }
};

class ListHead {
 public:
  ListHead() { Clear(); }
  ListHead(const ListHead&) = delete;
  ListHead& operator=(const ListHead&) = delete;

  // Empties the head without touching the nodes (they keep stale links).
  void Clear() {
    head_.next = &tail_;
    head_.prev = nullptr;
    tail_.next = nullptr;
    tail_.prev = &head_;
  }

  bool empty() const { return head_.next == &tail_; }
  // The first node, or the tail sentinel (next == null) when the list is empty.
  ListNode* first() const { return head_.next; }
  // The last node, or the head sentinel when the list is empty.
  ListNode* last() const { return tail_.prev; }
  const ListNode* end() const { return &tail_; }

  void AddHead(ListNode* node) { InsertBefore(head_.next, node); }
  void AddTail(ListNode* node) { InsertBefore(&tail_, node); }

  // Inserts `node` in front of the first node for which before(existing, node) is
  // true, else at the tail: nodes with equal keys keep the order they came in.
  template <class Pred>
  void InsertOrdered(ListNode* node, Pred before) {
    ListNode* n = head_.next;
    while (n->next && !before(n, node)) n = n->next;
    InsertBefore(n, node);
  }

  // Owner of the first node, or null when the list is empty.
  template <class T>
  T* FirstOwner() const {
    return empty() ? nullptr : head_.next->Owner<T>();
  }
  // Owner of the node after `node`, or null at the end.
  template <class T>
  static T* NextOwner(const ListNode* node) {
    return node->next && node->next->next ? node->next->Owner<T>() : nullptr;
  }

  std::size_t Count() const {
    std::size_t n = 0;
    for (ListNode* p = head_.next; p->next; p = p->next) ++n;
    return n;
  }

  // Links `node` in front of `at` (a node of some list or its tail sentinel).
  static void InsertBefore(ListNode* at, ListNode* node) {
    node->prev = at->prev;
    node->next = at;
    at->prev->next = node;
    at->prev = node;
  }

 private:
  ListNode head_;
  ListNode tail_;
};

// Takes a node out of its list; nothing when it is in none.
inline void ListNodeUnlink(ListNode* node) {
  if (!node->next) return;
  node->next->prev = node->prev;
  if (node->prev) node->prev->next = node->next;
  node->next = nullptr;
  node->prev = nullptr;
}
