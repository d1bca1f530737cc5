// The text database: one tree of named nodes holding every tuning value of the game,
// read from database text files ("TarvexII.dat", "objfxstr.dat") at start-up.
//
// Text form: statements "key value" (or "key = value") ended by a line break, ';',
// '{' or '}'; "name {" ... "}" opens a section; "//" starts a comment that runs to
// the end of the line; double quotes keep blanks inside a value. A value of one number
// is a number, three numbers are a vector, anything else a string.
//
// Paths are names joined by dots; the root is "ROOT". Lookups of a name among a node's
// children find the first node of that name, or the first whose name ends in '*' and
// matches the searched name up to that '*'.
//
// The database keeps two cursors (the previous and the current node) that are valid
// only until the next database call. Everything runs on the window thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/result.h"

// DbNode.type: the kind of value a node holds.
enum DbNodeType : std::uint8_t {
  kDbNodeNone = 0,
  kDbNodeWords = 1,   // text of three words, not all numbers
  kDbNodeString = 2,  // any other text
  kDbNodeNumber = 3,  // one float
  kDbNodeVector = 4,  // three floats
};

// DbNode.flags.
enum DbNodeFlags : std::uint8_t {
  kDbNodeHeap = 0x01,        // the node is a heap block, freed with the tree
  kDbNodeOwnsValue = 0x02,   // the node owns its value block
  kDbNodeSharedName = 0x04,  // the name belongs to an earlier sibling of the same name
};

// One node of the tree. A node and its own copy of its name are one heap block; a
// repeated name points at the first node's name.
struct DbNode {
  DbNode* next;   // next sibling, in file order
  DbNode* child;  // first child
  char* name;
  void* value;  // the value block, or null
  std::uint8_t type;
  std::uint8_t flags;
  std::uint16_t size;  // bytes of the value block: 0, 4, 12 or text length + 1
};

// The value-type codes of typed reading and writing (and of the schema rows). Integer
// codes come in pairs: odd signed, even unsigned.
enum DbValueType : std::uint32_t {
  kDbI8 = 1,
  kDbU8 = 2,
  kDbI16 = 3,
  kDbU16 = 4,
  kDbI32 = 5,
  kDbU32 = 6,
  kDbFloat = 7,
  kDbDouble = 8,
  kDbVector = 9,   // three floats
  kDbModel = 10,   // ModelHandle (int): a render model named by the value
  kDbAngle = 11,   // float radians, given in degrees
  kDbSound = 12,   // Sound*: a voice of the sound named by the value
  kDbSection = 14, // a section row of the schema
  kDbTextBase = 0x0F,  // 0x0F + (n << 8): a text of n + 1 bytes
};

// The value type of a text variable of n characters and its zero.
constexpr std::uint32_t DbTextType(std::uint32_t n) { return kDbTextBase + (n << 8); }
constexpr bool DbIsTextType(std::uint32_t type) { return (type & 0xFF) == kDbTextBase; }
constexpr std::uint32_t DbTextLength(std::uint32_t type) { return type >> 8; }

// Names the root "ROOT"; 0.
Result DbInit();

// The root node (for iteration from the top).
DbNode* DbRoot();

// The first child of `parent` (null: the root) matching `name`, or null.
DbNode* DbFindNode(const char* name, DbNode* parent);
// The first child of `node` (null: the root), which becomes the current node.
DbNode* DbFirstChild(DbNode* node);
// The next sibling of `node` (null allowed), which becomes the current node.
DbNode* DbNextSibling(DbNode* node);
// The node's raw value block (null for a null node).
void* DbNodeValue(DbNode* node);
// The cursors of the last lookup: the node found, made or stepped to, and the last
// node passed over by a lookup.
DbNode* DbCurrentNode();
DbNode* DbPreviousNode();

// Creates, repeats or updates a node. With a name: among the children of `parent`
// (null: the root) the node of that name is updated (replace set) or repeated
// (replace clear); a missing name gets a new node behind the last child. With a null
// name, `parent` is the node itself. The value text (or null for no value) is typed
// by its tokens. 0, kResultBadArgument (neither name nor node), kResultOutOfMemory.
Result DbSetNode(const char* name, const char* valueText, DbNode* parent, int replace);

// Converts the node's value into the caller's variable of `type`: 1 when written, 0
// when the node is null or its value does not fit the type (the variable is kept).
int DbGetValue(DbNode* node, std::uint32_t type, void* out);
// Stores the variable's value as the node's value text. kResultBadArgument for a null
// node or an unknown type; a sound stores nothing (0).
Result DbSetValue(DbNode* node, std::uint32_t type, const void* value, int replace);
// The node's value as text: a string as stored, others converted into a static
// 256-byte buffer; without node or value the default copied there (null for null).
const char* DbGetText(DbNode* node, const char* defaultText);

// Adds the statements of a zero-terminated text (modified in place) below `parent`
// (null: the root). A syntax error prints an "ERROR: " line with the line number and
// the rest of the text still loads; the result is 0 or the first failure.
Result DbParseText(char* text, DbNode* parent);
// The same, naming `source` in the error lines, over `length` bytes of `text` (which
// need not be zero-terminated and may hold any bytes).
Result DbParseBuffer(char* text, std::size_t length, DbNode* parent, const char* source);
// Loads a database file through the file service, unscrambles it when it is marked
// "**ENC**" (with the built-in key) and parses it. The load's or the parser's code.
Result DbLoadFile(const char* name, DbNode* parent);

// Frees the node's whole subtree and its own value.
void DbFreeChildren(DbNode* node);
// Frees everything below the root and the root's value.
void DbFreeAll();
