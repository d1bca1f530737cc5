/*
 * Keeps trees of nodes as doubly linked lists: a node may own one list of children, and that list
 * points back to it through owner. Deleting a node or a list takes everything beneath it along,
 * but no destructor frees the data pointers. A list has a cursor with an index counted from 1, 0
 * meaning none, which inserting, removing and searching move as a side effect. LinkBetween and
 * Unlink keep a list's ends, count and parentList right, and their callers then place the cursor.
 */
#include "game/frontend/node_tree.h"

#include <cstdlib>
#include <cstring>
#include <new>

// Does not take the node off its own list, so it must be unlinked first or its neighbours keep
// pointing at it.
TreeNode::~TreeNode() { NodeDeleteChildren(this); }

NodeList::~NodeList() {
  while (TreeNode* node = ListPopFront(this)) delete node;
  // For a list deleted directly; NodeDeleteChildren has already cleared the pointer when it
  // deletes the list.
  if (owner && owner->children == this) owner->children = nullptr;
}

void* NodeData(const TreeNode* node) { return node->data; }
void NodeSetData(TreeNode* node, void* data) { node->data = data; }
NodeList* NodeParentList(const TreeNode* node) { return node->parentList; }
NodeList* NodeChildren(const TreeNode* node) { return node->children; }
TreeNode* NodeParent(const TreeNode* node) { return node->parentList ? node->parentList->owner : nullptr; }

// Climbs until a node has no list or its list has no owner, so a node outside any tree is its own
// root.
TreeNode* NodeRoot(TreeNode* node) {
  while (node->parentList && node->parentList->owner) node = node->parentList->owner;
  return node;
}

TreeNode* NodeFirstChild(TreeNode* node) {
  NodeList* children = node->children;
  if (!children || !children->first) return nullptr;
  // The cursor moves too, so that ListNext can carry on from the first child.
  children->cursor = children->first;
  children->cursorIndex = 1;
  return children->first;
}

TreeNode* NodeNextSibling(const TreeNode* node) { return node->next; }
TreeNode* NodeNextOf(const TreeNode* node) { return node ? node->next : nullptr; }
TreeNode* NodePreviousOf(const TreeNode* node) { return node ? node->previous : nullptr; }

// Changes one link only: the neighbour's link back, the list's ends and its count are the caller's
// to keep right. NodeSetPrevious works the same way.
TreeNode* NodeSetNext(TreeNode* node, TreeNode* next) {
  TreeNode* old = node->next;
  node->next = next;
  return old;
}

TreeNode* NodeSetPrevious(TreeNode* node, TreeNode* previous) {
  TreeNode* old = node->previous;
  node->previous = previous;
  return old;
}

NodeList* NodeCreateChildren(TreeNode* node) {
  if (node->children) return node->children;
  auto* list = new (std::nothrow) NodeList(node, nullptr);
  if (!list) return nullptr;
  list->data = list;
  node->children = list;
  return list;
}

void NodeDeleteChildren(TreeNode* node) {
  NodeList* children = node->children;
  node->children = nullptr;
  delete children;
}

namespace {

// Links `added` between `before` and `after` (either may be null) of `list`, counted,
// with the list's ends kept; the cursor is left to the caller.
void LinkBetween(NodeList* list, TreeNode* before, TreeNode* added, TreeNode* after) {
  // Old links of `added` are overwritten, so it must not still be in a list, whose nodes would go
  // on pointing at it.
  added->previous = before;
  added->next = after;
  added->parentList = list;
  if (before)
    before->next = added;
  else
    list->first = added;
  if (after)
    after->previous = added;
  else
    list->last = added;
  ++list->count;
}

// Takes the node off the list's links and count; the cursor is left to the caller.
void Unlink(NodeList* list, TreeNode* node) {
  if (node->previous)
    node->previous->next = node->next;
  else
    list->first = node->next;
  if (node->next)
    node->next->previous = node->previous;
  else
    list->last = node->previous;
  node->next = node->previous = nullptr;
  node->parentList = nullptr;
  --list->count;
}

// Moves the cursor to `node` when it is in the list, searching from the first node.
bool FindFromFirst(NodeList* list, const TreeNode* node) {
  std::int32_t index = 1;
  for (TreeNode* at = list->first; at; at = at->next, ++index)
    if (at == node) {
      list->cursor = at;
      list->cursorIndex = index;
      return true;
    }
  return false;
}

void InsertInList(NodeList* list, TreeNode* node, TreeNode* added, bool after) {
  // When the node is not in the list nothing is linked, though NodeInsertBefore and
  // NodeInsertAfter still return `added`.
  if (!FindFromFirst(list, node)) return;
  const std::int32_t index = list->cursorIndex;
  if (after)
    LinkBetween(list, node, added, node->next);
  else
    LinkBetween(list, node->previous, added, node);
  list->cursor = added;
  // Beside a node at index 3, one added after it gets 4; one added before it gets 3 and pushes the
  // old one to 4.
  list->cursorIndex = after ? index + 1 : index;
}

}  // namespace

TreeNode* NodeInsertBefore(TreeNode* node, TreeNode* added) {
  if (!added) return added;
  if (node->parentList) {
    InsertInList(node->parentList, node, added, false);
    return added;
  }
  // Without a list only the bare links change; there is no count, end or cursor to keep.
  added->next = node;
  added->previous = node->previous;
  if (node->previous) node->previous->next = added;
  node->previous = added;
  return added;
}

TreeNode* NodeInsertAfter(TreeNode* node, TreeNode* added) {
  if (!added) return added;
  if (node->parentList) {
    InsertInList(node->parentList, node, added, true);
    return added;
  }
  added->previous = node;
  added->next = node->next;
  if (node->next) node->next->previous = added;
  node->next = added;
  return added;
}

void ListClear(NodeList* list) {
  while (TreeNode* node = ListPopFront(list)) delete node;
}

void ListForget(NodeList* list) {
  // The nodes are not deleted and still hold their links and parentList; deleting them is left to
  // whoever else holds them.
  list->first = list->last = list->cursor = nullptr;
  list->count = 0;
  list->cursorIndex = 0;
}

TreeNode* ListCursor(const NodeList* list) { return list->cursor; }
std::int32_t ListCursorIndex(const NodeList* list) { return list->cursorIndex; }
// Counted from 0, as ListSeek and ListNodeAt take it; -1 without a cursor.
std::int32_t ListCursorPosition(const NodeList* list) { return list->cursorIndex - 1; }
std::int32_t ListCount(const NodeList* list) { return list->count; }
TreeNode* ListFirst(const NodeList* list) { return list->first; }
TreeNode* ListLast(const NodeList* list) { return list->last; }
void ListSetData(NodeList* list, void* data) { list->data = data; }

void ListPushFront(NodeList* list, TreeNode* node) {
  if (!node) return;
  LinkBetween(list, nullptr, node, list->first);
  list->cursor = node;
  list->cursorIndex = 1;
}

void ListPushBack(NodeList* list, TreeNode* node) {
  if (!node) return;
  LinkBetween(list, list->last, node, nullptr);
  list->cursor = node;
  list->cursorIndex = list->count;
}

TreeNode* ListPopFront(NodeList* list) {
  TreeNode* node = list->first;
  if (!node) return nullptr;
  Unlink(list, node);
  list->cursor = list->first;
  list->cursorIndex = list->first ? 1 : 0;
  return node;
}

TreeNode* ListPopBack(NodeList* list) {
  TreeNode* node = list->last;
  if (!node) return nullptr;
  Unlink(list, node);
  list->cursor = list->last;
  list->cursorIndex = list->count;
  return node;
}

void ListTakeAll(NodeList* list, NodeList* other) {
  // Without this test the loop would never end on a list with nodes, since each one popped would
  // come back at the end.
  if (list == other) return;
  while (TreeNode* node = ListPopFront(other)) ListPushBack(list, node);
}

TreeNode* ListRemoveCursor(NodeList* list) {
  TreeNode* node = list->cursor;
  if (!node) return nullptr;
  if (node == list->first) return ListPopFront(list);
  if (node == list->last) return ListPopBack(list);
  // Read before Unlink clears it. Of five nodes, removing the third puts the cursor on the old
  // fourth, which is now the third.
  TreeNode* following = node->next;
  Unlink(list, node);
  list->cursor = following;  // the removed node's index stays
  return node;
}

TreeNode* ListRemove(NodeList* list, TreeNode* node) {
  if (!node || !FindFromFirst(list, node)) return nullptr;
  return ListRemoveCursor(list);
}

void ListInsertAfterCursor(NodeList* list, TreeNode* node) {
  if (!node) return;
  if (!list->cursor) return ListPushFront(list, node);
  LinkBetween(list, list->cursor, node, list->cursor->next);
  list->cursor = node;
  ++list->cursorIndex;
}

void ListInsertBeforeCursor(NodeList* list, TreeNode* node) {
  if (!node) return;
  if (!list->cursor) return ListPushFront(list, node);
  LinkBetween(list, list->cursor->previous, node, list->cursor);
  list->cursor = node;
}

TreeNode* ListReplaceCursor(NodeList* list, TreeNode* node) {
  if (!list->cursor) {
    ListPushFront(list, node);
    return nullptr;
  }
  if (!node) return nullptr;
  // The new node goes in after the old one, which is then removed: for A B C with the cursor on B,
  // X gives A B X C, then A X C with the cursor on X at index 2. The old node is returned, not
  // deleted.
  TreeNode* old = list->cursor;
  ListInsertAfterCursor(list, node);
  list->cursor = old;
  --list->cursorIndex;
  return ListRemoveCursor(list);
}

TreeNode* ListFirstCursor(NodeList* list) {
  list->cursor = list->first;
  list->cursorIndex = list->first ? 1 : 0;
  return list->cursor;
}

TreeNode* ListLastCursor(NodeList* list) {
  list->cursor = list->last;
  list->cursorIndex = list->count;
  return list->cursor;
}

TreeNode* ListNext(NodeList* list) {
  if (!list->cursor || !list->cursor->next) return nullptr;
  list->cursor = list->cursor->next;
  ++list->cursorIndex;
  return list->cursor;
}

TreeNode* ListPrevious(NodeList* list) {
  if (!list->cursor || !list->cursor->previous) return nullptr;
  list->cursor = list->cursor->previous;
  --list->cursorIndex;
  return list->cursor;
}

int ListContains(NodeList* list, const TreeNode* node) { return node && FindFromFirst(list, node) ? 1 : 0; }

int ListSeek(NodeList* list, std::int32_t index) {
  // An index outside the list answers 0 but still moves the cursor, to the first or last node.
  if (index < 0) {
    ListFirstCursor(list);
    return 0;
  }
  if (index >= list->count) {
    ListLastCursor(list);
    return 0;
  }
  // With 10 nodes and the cursor at 4, a seek to 3 goes from the cursor, one to 1 starts at the
  // front, and one to 7 starts at the back, 2 steps away against 3.
  const std::int32_t lastAt = list->count - 1;
  std::int32_t at = list->cursor ? list->cursorIndex - 1 : -1;
  if (at < 0) {
    // No cursor: from the nearer end.
    if (index <= lastAt - index) {
      ListFirstCursor(list);
      at = 0;
    } else {
      ListLastCursor(list);
      at = lastAt;
    }
  } else if (index < at && !(at - index < index)) {
    // Toward the front, from the cursor only when the target is strictly nearer to it.
    ListFirstCursor(list);
    at = 0;
  } else if (index > at && !(index - at <= lastAt - index)) {
    // Toward the back, from the cursor when the target is at least as near to it.
    ListLastCursor(list);
    at = lastAt;
  }
  for (; at < index; ++at) ListNext(list);
  for (; at > index; --at) ListPrevious(list);
  return 1;
}

// Walks from the front and leaves the cursor alone, unlike ListSeek.
TreeNode* ListNodeAt(const NodeList* list, std::int32_t index) {
  if (index < 0 || index >= list->count) return nullptr;
  TreeNode* node = list->first;
  for (std::int32_t i = 0; i < index && node; ++i) node = node->next;
  return node;
}

int ListInsertBeforeNode(NodeList* list, TreeNode* added, TreeNode* existing) {
  if (!existing || !FindFromFirst(list, existing)) return 0;
  // With a null `added` the answer is still 1 and the cursor rests on `existing`.
  if (added) ListInsertBeforeCursor(list, added);
  return 1;
}

int ListInsertAfterNode(NodeList* list, TreeNode* added, TreeNode* existing) {
  if (!existing || !FindFromFirst(list, existing)) return 0;
  if (added) ListInsertAfterCursor(list, added);
  return 1;
}

int ListAddText(NodeList* list, const char* text) {
  const std::size_t size = std::strlen(text ? text : "") + 1;
  // From malloc, because ListClearTexts releases the text with free. A null text is stored as an
  // empty one, and the answer is 0 whether or not the memory could be had.
  auto* copy = static_cast<char*>(std::malloc(size));
  if (!copy) return 0;
  std::memcpy(copy, text ? text : "", size);
  auto* node = new (std::nothrow) TreeNode(copy);
  if (!node) {
    std::free(copy);
    return 0;
  }
  ListPushBack(list, node);
  return 0;
}

int ListClearTexts(NodeList* list) {
  while (TreeNode* node = ListPopFront(list)) {
    // Deleting the node leaves its data, so the text is freed first; the data must have come from
    // malloc, as in ListAddText.
    std::free(node->data);
    delete node;
  }
  return 0;
}

int ListDeleteAt(NodeList* list, std::int32_t index) {
  TreeNode* node = ListNodeAt(list, index);
  // FindFromFirst puts the cursor on the node for ListRemoveCursor; the data pointer is not freed.
  if (node && FindFromFirst(list, node)) delete ListRemoveCursor(list);
  return 0;
}
