// The front end's general container: a doubly linked list with a built-in cursor
// (NodeList) of nodes (TreeNode) that may each own a list of children, giving a tree.
// Panels keep their parts in it, list boxes their texts, the control presets their
// bindings. Derived classes add their own data to a node; the container only ever
// calls the virtual destructor.
//
// Invariants: every node in a list has that list as its parent list; first's previous
// and last's next are null; count is the number of nodes; while the cursor is set,
// cursorIndex is its position counted from 1 (0 for an empty list). Destroying a node
// does not take it out of its list: callers remove it first.
#pragma once

#include <cstdint>

struct NodeList;

struct TreeNode {
  TreeNode() : data(this) {}
  explicit TreeNode(void* value) : data(value) {}
  // Destroys the children list, and through it every child.
  virtual ~TreeNode();
  TreeNode(const TreeNode&) = delete;
  TreeNode& operator=(const TreeNode&) = delete;

  NodeList* parentList = nullptr;
  NodeList* children = nullptr;
  TreeNode* next = nullptr;
  TreeNode* previous = nullptr;
  void* data;
};

struct NodeList {
  // A free-standing list: no owner, data the list itself.
  NodeList() : data(this) {}
  NodeList(TreeNode* ownerNode, void* value) : owner(ownerNode), data(value) {}
  // Takes the first node off and destroys it until the list is empty, then clears the
  // owner's children link.
  virtual ~NodeList();
  NodeList(const NodeList&) = delete;
  NodeList& operator=(const NodeList&) = delete;

  TreeNode* owner = nullptr;
  TreeNode* first = nullptr;
  TreeNode* last = nullptr;
  TreeNode* cursor = nullptr;
  std::int32_t count = 0;
  std::int32_t cursorIndex = 0;  // from 1
  void* data;
};

// Nodes.
void* NodeData(const TreeNode* node);
void NodeSetData(TreeNode* node, void* data);
NodeList* NodeParentList(const TreeNode* node);
NodeList* NodeChildren(const TreeNode* node);
TreeNode* NodeParent(const TreeNode* node);
TreeNode* NodeRoot(TreeNode* node);
// The first child, made the cursor of the children list; null without children.
TreeNode* NodeFirstChild(TreeNode* node);
TreeNode* NodeNextSibling(const TreeNode* node);
TreeNode* NodeNextOf(const TreeNode* node);
TreeNode* NodePreviousOf(const TreeNode* node);
// Raw link changes answering the old link; the list's ends and count stay.
TreeNode* NodeSetNext(TreeNode* node, TreeNode* next);
TreeNode* NodeSetPrevious(TreeNode* node, TreeNode* previous);
// An empty children list owned by the node (its data the list itself); null when memory
// runs out.
NodeList* NodeCreateChildren(TreeNode* node);
void NodeDeleteChildren(TreeNode* node);
// Puts `added` directly before or after `node`: in node's list (counted, the cursor)
// when it is in one, else only the links of the two and their neighbours. Answer
// `added`; a null one changes nothing.
TreeNode* NodeInsertBefore(TreeNode* node, TreeNode* added);
TreeNode* NodeInsertAfter(TreeNode* node, TreeNode* added);

// Lists. Index arguments count from 0.
void ListClear(NodeList* list);
void ListForget(NodeList* list);
TreeNode* ListCursor(const NodeList* list);
std::int32_t ListCursorIndex(const NodeList* list);     // from 1
std::int32_t ListCursorPosition(const NodeList* list);  // from 0
std::int32_t ListCount(const NodeList* list);
TreeNode* ListFirst(const NodeList* list);
TreeNode* ListLast(const NodeList* list);
void ListSetData(NodeList* list, void* data);
void ListPushFront(NodeList* list, TreeNode* node);
void ListPushBack(NodeList* list, TreeNode* node);
TreeNode* ListPopFront(NodeList* list);
TreeNode* ListPopBack(NodeList* list);
void ListTakeAll(NodeList* list, NodeList* other);
TreeNode* ListRemoveCursor(NodeList* list);
TreeNode* ListRemove(NodeList* list, TreeNode* node);
void ListInsertAfterCursor(NodeList* list, TreeNode* node);
void ListInsertBeforeCursor(NodeList* list, TreeNode* node);
TreeNode* ListReplaceCursor(NodeList* list, TreeNode* node);
TreeNode* ListFirstCursor(NodeList* list);
TreeNode* ListLastCursor(NodeList* list);
TreeNode* ListNext(NodeList* list);
TreeNode* ListPrevious(NodeList* list);
int ListContains(NodeList* list, const TreeNode* node);
int ListSeek(NodeList* list, std::int32_t index);
TreeNode* ListNodeAt(const NodeList* list, std::int32_t index);
int ListInsertBeforeNode(NodeList* list, TreeNode* added, TreeNode* existing);
int ListInsertAfterNode(NodeList* list, TreeNode* added, TreeNode* existing);
// A node whose data is a heap copy of the text, appended (the cursor). 0.
int ListAddText(NodeList* list, const char* text);
// Removes every node from the front, frees its text copy and destroys it. 0.
int ListClearTexts(NodeList* list);
// Takes the node at that position out and destroys it, when there is one. 0.
int ListDeleteAt(NodeList* list, std::int32_t index);
