/*
 * Checks the intrusive list through items that carry their own node: empty walks, adding at both
 * ends, unlinking and ordered insertion. Tags records the walk order, so each case compares a
 * whole sequence.
 */
#include "common/list.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Item {
  int key;
  int tag;
  ListNode node;
  Item(int k, int t) : key(k), tag(t) { node.owner = this; }
};

std::vector<int> Tags(const ListHead& head) {
  std::vector<int> tags;
  for (Item* i = head.FirstOwner<Item>(); i; i = ListHead::NextOwner<Item>(&i->node)) tags.push_back(i->tag);
  return tags;
}

TEST(List, EmptyHeadWalksNothing) {
  ListHead head;
  EXPECT_TRUE(head.empty());
  EXPECT_EQ(head.first()->next, nullptr) << "an empty list's first node is the tail sentinel";
  EXPECT_EQ(head.FirstOwner<Item>(), nullptr);
  EXPECT_EQ(head.Count(), 0u);
}

TEST(List, AddHeadTailAndUnlink) {
  ListHead head;
  Item a(0, 1), b(0, 2), c(0, 3);
  head.AddTail(&a.node);
  head.AddTail(&b.node);
  head.AddHead(&c.node);
  EXPECT_EQ(Tags(head), (std::vector<int>{3, 1, 2}));
  EXPECT_EQ(head.last(), &b.node);
  ListNodeUnlink(&a.node);
  EXPECT_FALSE(a.node.linked());
  EXPECT_EQ(Tags(head), (std::vector<int>{3, 2}));
  ListNodeUnlink(&a.node);  // not linked: nothing happens
  ListNodeUnlink(&c.node);
  ListNodeUnlink(&b.node);
  EXPECT_TRUE(head.empty());
}

TEST(List, OrderedInsertionKeepsEqualKeysInArrivalOrder) {
  ListHead head;
  // Sorted high to low: insert in front of the first existing item with a lower key.
  auto before = [](ListNode* existing, ListNode* added) {
    // Strictly less, so a new item passes those with an equal key: tag 3 with key 5 goes behind
    // tag 1.
    return existing->Owner<Item>()->key < added->Owner<Item>()->key;
  };
  std::vector<Item> items{{5, 1}, {9, 2}, {5, 3}, {1, 4}, {9, 5}, {5, 6}};
  // The vector holds copies whose owner still points at the initialiser's items, so each is set to
  // its final address before linking.
  for (auto& i : items) i.node.owner = &i;
  for (auto& i : items) head.InsertOrdered(&i.node, before);
  // The keys behind these tags read 9, 9, 5, 5, 5, 1.
  EXPECT_EQ(Tags(head), (std::vector<int>{2, 5, 1, 3, 6, 4}));
}

}  // namespace
