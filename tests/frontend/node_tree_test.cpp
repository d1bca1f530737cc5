// The node tree: the list's cursor rules, removal at the ends and in the middle, seeking
// from the nearer place, and trees of children.
#include "game/frontend/node_tree.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A node that counts its destruction.
struct Counted : TreeNode {
  explicit Counted(int v, int* deaths = nullptr) : value(v), deaths_(deaths) {}
  ~Counted() override {
    if (deaths_) ++*deaths_;
  }
  int value;
  int* deaths_;
};

int ValueOf(const TreeNode* node) { return node ? static_cast<const Counted*>(node)->value : -1; }

// The values from first to last, checking the links both ways and the count.
std::vector<int> Values(const NodeList& list) {
  std::vector<int> forward;
  const TreeNode* previous = nullptr;
  for (const TreeNode* n = ListFirst(&list); n; previous = n, n = n->next) {
    EXPECT_EQ(n->previous, previous);
    EXPECT_EQ(n->parentList, &list);
    forward.push_back(ValueOf(n));
  }
  EXPECT_EQ(previous, ListLast(&list));
  EXPECT_EQ(int(forward.size()), ListCount(&list));
  return forward;
}

// The cursor's index agrees with its position.
void ExpectCursorAt(const NodeList& list, int index) {
  EXPECT_EQ(ListCursorIndex(&list), index);
  if (index > 0) EXPECT_EQ(ListCursor(&list), ListNodeAt(&list, index - 1));
}

struct Five : ::testing::Test {
  void SetUp() override {
    for (int i = 1; i <= 5; ++i) ListPushBack(&list, new Counted(i, &deaths));
  }
  int deaths = 0;
  NodeList list;
};

TEST_F(Five, RemovalLeavesTheCursorOnTheNeighbourWithItsIndex) {
  // The third of five, as the cursor: the fourth (now third) is the cursor, index 3.
  ASSERT_EQ(ListSeek(&list, 2), 1);
  delete ListRemoveCursor(&list);
  EXPECT_EQ(Values(list), (std::vector<int>{1, 2, 4, 5}));
  EXPECT_EQ(ValueOf(ListCursor(&list)), 4);
  ExpectCursorAt(list, 3);
  // The first: the new first, index 1. The last: the new last, index = count.
  ListFirstCursor(&list);
  delete ListRemoveCursor(&list);
  EXPECT_EQ(ValueOf(ListCursor(&list)), 2);
  ExpectCursorAt(list, 1);
  ListLastCursor(&list);
  delete ListRemoveCursor(&list);
  EXPECT_EQ(ValueOf(ListCursor(&list)), 4);
  ExpectCursorAt(list, 2);
  EXPECT_EQ(Values(list), (std::vector<int>{2, 4}));
  // ListRemove finds its node from the front; a node of no list is not found.
  Counted stranger(9);
  EXPECT_EQ(ListRemove(&list, &stranger), nullptr);
  delete ListRemove(&list, ListFirst(&list));
  EXPECT_EQ(Values(list), (std::vector<int>{4}));
  delete ListPopBack(&list);
  EXPECT_EQ(ListCursor(&list), nullptr);
  EXPECT_EQ(ListCursorIndex(&list), 0);
  EXPECT_EQ(ListPopFront(&list), nullptr);
  EXPECT_EQ(deaths, 5);
}

TEST_F(Five, SeekingStopsAtTheEndsAndStepsStayPut) {
  EXPECT_EQ(ListSeek(&list, 7), 0);
  EXPECT_EQ(ValueOf(ListCursor(&list)), 5);
  ExpectCursorAt(list, 5);
  EXPECT_EQ(ListNext(&list), nullptr);
  EXPECT_EQ(ValueOf(ListCursor(&list)), 5);
  EXPECT_EQ(ListSeek(&list, -1), 0);
  ExpectCursorAt(list, 1);
  EXPECT_EQ(ListPrevious(&list), nullptr);
  ExpectCursorAt(list, 1);
  // Every target from every start lands on its node.
  for (int from = 0; from < 5; ++from)
    for (int to = 0; to < 5; ++to) {
      ListSeek(&list, from);
      ASSERT_EQ(ListSeek(&list, to), 1);
      EXPECT_EQ(ValueOf(ListCursor(&list)), to + 1) << from << " -> " << to;
      EXPECT_EQ(ListCursorPosition(&list), to);
    }
  EXPECT_EQ(ListNodeAt(&list, 5), nullptr);
  EXPECT_EQ(ListNodeAt(&list, -1), nullptr);
}

TEST_F(Five, InsertingAndReplacingAtTheCursor) {
  ListSeek(&list, 1);
  ListInsertAfterCursor(&list, new Counted(20, &deaths));
  ExpectCursorAt(list, 3);
  ListInsertBeforeCursor(&list, new Counted(15, &deaths));
  ExpectCursorAt(list, 3);
  EXPECT_EQ(Values(list), (std::vector<int>{1, 2, 15, 20, 3, 4, 5}));
  TreeNode* old = ListReplaceCursor(&list, new Counted(16, &deaths));
  EXPECT_EQ(ValueOf(old), 15);
  delete old;
  ExpectCursorAt(list, 3);
  EXPECT_EQ(ValueOf(ListCursor(&list)), 16);
  // Before and after a given node; a null new node only answers the search.
  EXPECT_EQ(ListInsertBeforeNode(&list, new Counted(0, &deaths), ListFirst(&list)), 1);
  EXPECT_EQ(ListInsertAfterNode(&list, new Counted(6, &deaths), ListLast(&list)), 1);
  EXPECT_EQ(ListInsertAfterNode(&list, nullptr, ListLast(&list)), 1);
  Counted stranger(9);
  EXPECT_EQ(ListInsertAfterNode(&list, nullptr, &stranger), 0);
  EXPECT_EQ(Values(list), (std::vector<int>{0, 1, 2, 16, 20, 3, 4, 5, 6}));
  // NodeInsertAfter on the last node makes the new node the last.
  NodeInsertAfter(ListLast(&list), new Counted(7, &deaths));
  EXPECT_EQ(ValueOf(ListLast(&list)), 7);
  ExpectCursorAt(list, 10);
  NodeInsertBefore(ListFirst(&list), new Counted(-1, &deaths));
  EXPECT_EQ(ValueOf(ListFirst(&list)), -1);
  ExpectCursorAt(list, 1);
  ListDeleteAt(&list, 4);
  EXPECT_EQ(Values(list), (std::vector<int>{-1, 0, 1, 2, 20, 3, 4, 5, 6, 7}));
  ListClear(&list);
  EXPECT_EQ(ListCount(&list), 0);
  EXPECT_EQ(deaths, 5 + 7);
}

TEST(NodeTreeTest, AnEmptyListPushesWhatItReplaces) {
  NodeList list;
  EXPECT_EQ(ListReplaceCursor(&list, new Counted(1)), nullptr);
  EXPECT_EQ(Values(list), (std::vector<int>{1}));
  ExpectCursorAt(list, 1);
  NodeList other;
  ListInsertAfterCursor(&other, new Counted(2));
  ListInsertBeforeCursor(&other, new Counted(3));
  ListTakeAll(&list, &other);
  EXPECT_EQ(Values(list), (std::vector<int>{1, 3, 2}));
  EXPECT_EQ(ListCount(&other), 0);
  EXPECT_EQ(ValueOf(ListCursor(&list)), 2);
  ExpectCursorAt(list, 3);
}

TEST(NodeTreeTest, TreesOfChildrenAndTheirRoots) {
  int deaths = 0;
  auto* top = new Counted(1, &deaths);
  Counted lonely(0);
  EXPECT_EQ(NodeRoot(&lonely), &lonely);
  EXPECT_EQ(NodeParent(&lonely), nullptr);
  NodeList* children = NodeCreateChildren(top);
  ASSERT_NE(children, nullptr);
  EXPECT_EQ(children->data, children);
  auto* child = new Counted(2, &deaths);
  ListPushBack(children, child);
  ListPushBack(NodeCreateChildren(child), new Counted(3, &deaths));
  TreeNode* grandchild = NodeFirstChild(child);
  EXPECT_EQ(NodeRoot(grandchild), top);
  EXPECT_EQ(NodeParent(grandchild), child);
  EXPECT_EQ(NodeFirstChild(top), child);
  EXPECT_EQ(NodeFirstChild(grandchild), nullptr);
  // Destroying the top destroys the whole tree.
  delete top;
  EXPECT_EQ(deaths, 3);
}

TEST(NodeTreeTest, TextListsOwnTheirCopies) {
  NodeList list;
  char text[] = "first";
  EXPECT_EQ(ListAddText(&list, text), 0);
  std::strcpy(text, "other");
  ListAddText(&list, "second");
  EXPECT_STREQ(static_cast<const char*>(NodeData(ListFirst(&list))), "first");
  EXPECT_STREQ(static_cast<const char*>(NodeData(ListCursor(&list))), "second");
  EXPECT_EQ(ListClearTexts(&list), 0);
  EXPECT_EQ(ListCount(&list), 0);
}

// Nodes outside any list: only the links of the two and their neighbours change.
TEST(NodeTreeTest, FreeNodesAreLinkedRaw) {
  Counted a(1), b(2), c(3);
  NodeInsertAfter(&a, &c);
  NodeInsertBefore(&c, &b);
  EXPECT_EQ(a.next, &b);
  EXPECT_EQ(b.next, &c);
  EXPECT_EQ(c.previous, &b);
  EXPECT_EQ(b.previous, &a);
  EXPECT_EQ(NodeInsertAfter(&a, nullptr), nullptr);
  EXPECT_EQ(NodeSetNext(&c, &a), nullptr);
  EXPECT_EQ(NodeNextOf(nullptr), nullptr);
  c.next = nullptr;
}

}  // namespace
