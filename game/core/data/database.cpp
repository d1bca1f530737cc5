#include "game/core/data/database.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/tokens.h"
#include "game/core/console/console_print.h"
#include "game/core/data/db_resources.h"
#include "game/core/data/db_schema.h"
#include "game/core/data/file_service.h"

namespace {

char g_rootName[] = "ROOT";
DbNode g_root = {nullptr, nullptr, g_rootName, nullptr, kDbNodeNone, 0, 0};

// The cursors: valid only until the next database call.
DbNode* g_previousNode = nullptr;
DbNode* g_currentNode = nullptr;

// Conversion buffers of DbGetText and DbSetValue.
char g_textBuffer[256];
char g_valueBuffer[256];

constexpr int kParentStackSize = 32;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A value token is a number when it begins with a digit, or with '+', '-' or '.'
// followed by a digit; a sign may also be followed by '.' and a digit ("-.5").
bool StartsNumber(const char* p) {
  if (IsDigit(p[0])) return true;
  if (p[0] == '.') return IsDigit(p[1]);
  if (p[0] != '+' && p[0] != '-') return false;
  return IsDigit(p[1]) || (p[1] == '.' && IsDigit(p[2]));
}

// A double narrowed to float without leaving the float range.
float ToFloat(double d) {
  if (std::isnan(d)) return 0.0f;
  if (d > FLT_MAX) return HUGE_VALF;
  if (d < -FLT_MAX) return -HUGE_VALF;
  return float(d);
}

// The leading number of a token.
float LeadingNumber(const char* p) { return ToFloat(std::strtod(p, nullptr)); }

// A float truncated toward zero as a 64-bit integer, clamped (so that huge or
// not-a-number values read from a file cannot overflow the conversion).
std::int64_t Truncate(float f) {
  if (std::isnan(f)) return 0;
  double d = std::trunc(double(f));
  if (d >= 9.2e18) return INT64_C(9200000000000000000);
  if (d <= -9.2e18) return -INT64_C(9200000000000000000);
  return std::int64_t(d);
}

// One token of a value text: [start, end) and where the next search begins.
struct Token {
  const char* start;
  const char* end;
};

// Finds up to `max` tokens (plain or double-quoted) of a value text; answers how many.
int ValueTokens(const char* text, Token* tokens, int max) {
  int count = 0;
  const char* p = text;
  while (count < max) {
    while (*p && IsSpace(*p)) ++p;
    if (!*p) break;
    Token t;
    if (*p == '"') {
      t.start = ++p;
      while (*p && *p != '"') ++p;
      t.end = p;
      if (*p) ++p;
    } else {
      t.start = p;
      while (*p && !IsSpace(*p)) ++p;
      t.end = p;
    }
    tokens[count++] = t;
  }
  // A fourth token means "more than three": tell the caller by answering max + 1.
  if (count == max) {
    while (*p && IsSpace(*p)) ++p;
    if (*p) return max + 1;
  }
  return count;
}

bool SameName(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

bool SameNameIgnoringCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    char x = *a, y = *b;
    if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
    if (x != y) return false;
    if (!x) return true;
  }
}

// Does the node match the searched name? Its own name exactly, or up to a '*' in its
// name that is reached before the end of the searched name.
bool NodeMatches(const DbNode* node, const char* name) {
  if (!(node->flags & kDbNodeSharedName) && SameName(node->name, name)) return true;
  if (!*name) return false;
  const char* n = node->name;
  const char* s = name;
  for (;;) {
    if (*n == '*') return *s != '\0';
    if (*n == '\0' || *n != *s) return false;
    ++n;
    ++s;
  }
}

// The last node of the run of nodes that share `first`'s name.
DbNode* LastOfRun(DbNode* first) {
  DbNode* last = first;
  while (last->next && (last->next->flags & kDbNodeSharedName) && last->next->name == first->name) last = last->next;
  return last;
}

void FreeValue(DbNode* node) {
  if ((node->flags & kDbNodeOwnsValue) && node->value) std::free(node->value);
  node->value = nullptr;
  node->type = kDbNodeNone;
  node->size = 0;
  node->flags &= std::uint8_t(~kDbNodeOwnsValue);
}

// Types the value text and stores it in a new value block of the node.
Result StoreValue(DbNode* node, const char* text) {
  FreeValue(node);
  if (!text) return kResultOk;
  Token tokens[3];
  const int count = ValueTokens(text, tokens, 3);
  std::uint8_t type;
  if (count == 0) return kResultOk;
  if (count == 1)
    type = StartsNumber(tokens[0].start) ? kDbNodeNumber : kDbNodeString;
  else if (count == 3)
    type = (StartsNumber(tokens[0].start) && StartsNumber(tokens[1].start) && StartsNumber(tokens[2].start))
               ? kDbNodeVector
               : kDbNodeWords;
  else
    type = kDbNodeString;

  std::size_t size;
  if (type == kDbNodeNumber)
    size = sizeof(float);
  else if (type == kDbNodeVector)
    size = 3 * sizeof(float);
  else
    size = std::strlen(text) + 1;
  // The size field holds 16 bits: a longer text is cut to fit.
  if (size > 0xFFFF) size = 0xFFFF;
  void* block = std::malloc(size);
  if (!block) return kResultOutOfMemory;
  if (type == kDbNodeNumber) {
    float f = LeadingNumber(tokens[0].start);
    std::memcpy(block, &f, sizeof f);
  } else if (type == kDbNodeVector) {
    float v[3] = {LeadingNumber(tokens[0].start), LeadingNumber(tokens[1].start), LeadingNumber(tokens[2].start)};
    std::memcpy(block, v, sizeof v);
  } else {
    std::memcpy(block, text, size - 1);
    static_cast<char*>(block)[size - 1] = '\0';
  }
  node->value = block;
  node->type = type;
  node->size = std::uint16_t(size);
  node->flags |= kDbNodeOwnsValue;
  return kResultOk;
}

// A new heap node; its own copy of `name` follows the record unless `shared` is given.
DbNode* NewNode(const char* name, char* shared) {
  const std::size_t nameSize = shared ? 0 : std::strlen(name) + 1;
  auto* node = static_cast<DbNode*>(std::malloc(sizeof(DbNode) + nameSize));
  if (!node) return nullptr;
  node->next = nullptr;
  node->child = nullptr;
  node->value = nullptr;
  node->type = kDbNodeNone;
  node->size = 0;
  node->flags = kDbNodeHeap;
  if (shared) {
    node->name = shared;
    node->flags |= kDbNodeSharedName;
  } else {
    node->name = reinterpret_cast<char*>(node + 1);
    std::memcpy(node->name, name, nameSize);
  }
  return node;
}

void FreeNode(DbNode* node) {
  if (node->flags & kDbNodeHeap) std::free(node);
}

// Links a new node sharing `first`'s name behind the last node of its run.
DbNode* RepeatNode(DbNode* first) {
  DbNode* last = LastOfRun(first);
  DbNode* node = NewNode(first->name, first->name);
  if (!node) return nullptr;
  node->next = last->next;
  last->next = node;
  return node;
}

void UnlinkNode(DbNode* parent, DbNode* node) {
  if (parent->child == node) {
    parent->child = node->next;
    return;
  }
  for (DbNode* n = parent->child; n; n = n->next)
    if (n->next == node) {
      n->next = node->next;
      return;
    }
}

// Copies the first n characters of a text into a text variable of n + 1 bytes; its
// last byte is not written. Shorter texts are padded with zeros.
void CopyText(char* out, const char* text, std::size_t n) {
  std::size_t i = 0;
  for (; i < n && text[i]; ++i) out[i] = text[i];
  for (; i < n; ++i) out[i] = '\0';
}

void StoreInteger(std::uint32_t type, std::int64_t v, void* out) {
  switch (type) {
    case kDbI8:
    case kDbU8: {
      std::uint8_t b = std::uint8_t(v);
      std::memcpy(out, &b, 1);
      break;
    }
    case kDbI16:
    case kDbU16: {
      std::uint16_t h = std::uint16_t(v);
      std::memcpy(out, &h, 2);
      break;
    }
    default: {
      std::uint32_t w = std::uint32_t(v);
      std::memcpy(out, &w, 4);
      break;
    }
  }
}

const char* NodeText(const DbNode* node) {
  if (!node->value || (node->type != kDbNodeWords && node->type != kDbNodeString)) return nullptr;
  return static_cast<const char*>(node->value);
}

}  // namespace

// ---------------------------------------------------------------------------------
// Tree

Result DbInit() {
  g_root.name = g_rootName;
  g_previousNode = nullptr;
  g_currentNode = nullptr;
  return kResultOk;
}

DbNode* DbRoot() { return &g_root; }
DbNode* DbCurrentNode() { return g_currentNode; }
DbNode* DbPreviousNode() { return g_previousNode; }

DbNode* DbFindNode(const char* name, DbNode* parent) {
  if (!parent) parent = &g_root;
  g_previousNode = parent;
  g_currentNode = nullptr;
  if (!name) return nullptr;
  for (DbNode* node = parent->child; node; node = node->next) {
    if (NodeMatches(node, name)) {
      g_currentNode = node;
      return node;
    }
    g_previousNode = node;
  }
  return nullptr;
}

DbNode* DbFirstChild(DbNode* node) {
  if (!node) node = &g_root;
  g_currentNode = node->child;
  return g_currentNode;
}

DbNode* DbNextSibling(DbNode* node) {
  g_currentNode = node ? node->next : nullptr;
  return g_currentNode;
}

void* DbNodeValue(DbNode* node) { return node ? node->value : nullptr; }

Result DbSetNode(const char* name, const char* valueText, DbNode* parent, int replace) {
  DbNode* node = nullptr;
  DbNode* made = nullptr;  // a node this call linked into the tree
  DbNode* owner = nullptr;
  if (name) {
    owner = parent ? parent : &g_root;
    DbNode* found = DbFindNode(name, owner);
    if (found && replace) {
      node = found;
    } else if (found) {
      node = made = RepeatNode(found);
    } else {
      node = made = NewNode(name, nullptr);
      if (node) {
        if (!owner->child) {
          owner->child = node;
        } else {
          DbNode* last = owner->child;
          while (last->next) last = last->next;
          last->next = node;
        }
      }
    }
  } else {
    if (!parent) return kResultBadArgument;
    if (replace) {
      node = parent;
    } else {
      // The run's first node owns the name; a repetition is linked behind the run.
      node = made = RepeatNode(parent);
      owner = nullptr;
    }
  }
  if (!node) return kResultOutOfMemory;

  Result r = StoreValue(node, valueText);
  if (Failed(r)) {
    if (made) {
      // A node made by this call does not stay in the tree.
      if (owner) {
        UnlinkNode(owner, made);
      } else {
        for (DbNode* n = parent; n; n = n->next)
          if (n->next == made) {
            n->next = made->next;
            break;
          }
      }
      FreeNode(made);
    }
    return r;
  }
  g_currentNode = node;
  return kResultOk;
}

// ---------------------------------------------------------------------------------
// Typed reading and writing

int DbGetValue(DbNode* node, std::uint32_t type, void* out) {
  if (!node || !out) return 0;
  const DbResourceHooks* hooks = DbGetResourceHooks();
  switch (type) {
    case kDbI8:
    case kDbU8:
    case kDbI16:
    case kDbU16:
    case kDbI32:
    case kDbU32: {
      if (node->type != kDbNodeNumber || !node->value) return 0;
      float f;
      std::memcpy(&f, node->value, sizeof f);
      StoreInteger(type, Truncate(f), out);
      return 1;
    }
    case kDbFloat:
    case kDbAngle: {
      if (node->type != kDbNodeNumber || !node->value) return 0;
      float f;
      std::memcpy(&f, node->value, sizeof f);
      if (type == kDbAngle) f *= 0.017453292f;
      std::memcpy(out, &f, sizeof f);
      return 1;
    }
    case kDbDouble: {
      if (node->type != kDbNodeNumber || !node->value) return 0;
      float f;
      std::memcpy(&f, node->value, sizeof f);
      double d = f;
      std::memcpy(out, &d, sizeof d);
      return 1;
    }
    case kDbVector: {
      if (node->type != kDbNodeVector || !node->value) return 0;
      std::memcpy(out, node->value, 3 * sizeof(float));
      return 1;
    }
    case kDbModel: {
      const char* text = NodeText(node);
      if (!text) return 0;
      int model;
      std::memcpy(&model, out, sizeof model);
      if (model) {
        const char* current = hooks->modelName(model);
        if (current && SameNameIgnoringCase(current, text)) return 1;
        hooks->modelRelease(model);
      }
      model = hooks->modelAdd(text);
      std::memcpy(out, &model, sizeof model);
      return 1;
    }
    case kDbSound: {
      const char* text = NodeText(node);
      if (!text) return 0;
      Sound* sound;
      std::memcpy(&sound, out, sizeof sound);
      hooks->soundDelete(sound);
      sound = hooks->soundCreate(text);
      std::memcpy(out, &sound, sizeof sound);
      return 1;
    }
    default:
      break;
  }
  if (!DbIsTextType(type)) return 0;
  const std::size_t n = DbTextLength(type);
  char number[128];
  const char* text = NodeText(node);
  if (!text) {
    if (!node->value) return 0;
    float v[3];
    if (node->type == kDbNodeNumber) {
      std::memcpy(v, node->value, sizeof(float));
      std::snprintf(number, sizeof number, "%f", double(v[0]));
    } else if (node->type == kDbNodeVector) {
      std::memcpy(v, node->value, sizeof v);
      std::snprintf(number, sizeof number, "%f %f %f", double(v[0]), double(v[1]), double(v[2]));
    } else {
      return 0;
    }
    text = number;
  }
  CopyText(static_cast<char*>(out), text, n);
  return 1;
}

Result DbSetValue(DbNode* node, std::uint32_t type, const void* value, int replace) {
  if (!node || !value) return kResultBadArgument;
  char* b = g_valueBuffer;
  const std::size_t size = sizeof g_valueBuffer;
  const char* text = b;
  switch (type) {
    case kDbI8: {
      std::int8_t v;
      std::memcpy(&v, value, 1);
      std::snprintf(b, size, "%d", int(v));
      break;
    }
    case kDbU8: {
      std::uint8_t v;
      std::memcpy(&v, value, 1);
      std::snprintf(b, size, "%d", int(v));
      break;
    }
    case kDbI16: {
      std::int16_t v;
      std::memcpy(&v, value, 2);
      std::snprintf(b, size, "%d", int(v));
      break;
    }
    case kDbU16: {
      std::uint16_t v;
      std::memcpy(&v, value, 2);
      std::snprintf(b, size, "%d", int(v));
      break;
    }
    case kDbI32: {
      std::int32_t v;
      std::memcpy(&v, value, 4);
      std::snprintf(b, size, "%ld", long(v));
      break;
    }
    case kDbU32: {
      std::uint32_t v;
      std::memcpy(&v, value, 4);
      std::snprintf(b, size, "%lu", static_cast<unsigned long>(v));
      break;
    }
    case kDbFloat: {
      float v;
      std::memcpy(&v, value, 4);
      std::snprintf(b, size, "%f", double(v));
      break;
    }
    case kDbDouble: {
      double v;
      std::memcpy(&v, value, 8);
      std::snprintf(b, size, "%f", v);
      break;
    }
    case kDbVector: {
      float v[3];
      std::memcpy(v, value, sizeof v);
      std::snprintf(b, size, "%f %f %f", double(v[0]), double(v[1]), double(v[2]));
      break;
    }
    case kDbModel: {
      int model;
      std::memcpy(&model, value, sizeof model);
      text = model ? DbGetResourceHooks()->modelName(model) : nullptr;
      if (text) {
        std::snprintf(b, size, "%s", text);
        text = b;
      }
      break;
    }
    case kDbAngle: {
      float v;
      std::memcpy(&v, value, 4);
      std::snprintf(b, size, "%.3f", double(v) * 57.29578);
      break;
    }
    case kDbSound:
      return kResultOk;
    default: {
      if (!DbIsTextType(type)) return kResultBadArgument;
      // The variable holds n + 1 bytes; copy at most n characters and the zero.
      const std::size_t n = DbTextLength(type);
      const char* v = static_cast<const char*>(value);
      std::size_t i = 0;
      for (; i < n && i + 1 < size && v[i]; ++i) b[i] = v[i];
      b[i] = '\0';
      break;
    }
  }
  return DbSetNode(nullptr, text, node, replace);
}

const char* DbGetText(DbNode* node, const char* defaultText) {
  if (node && node->value) {
    if (node->type == kDbNodeString || node->type == kDbNodeWords) return static_cast<const char*>(node->value);
    float v[3];
    if (node->type == kDbNodeNumber) {
      std::memcpy(v, node->value, sizeof(float));
      std::snprintf(g_textBuffer, sizeof g_textBuffer, "%f", double(v[0]));
      return g_textBuffer;
    }
    if (node->type == kDbNodeVector) {
      std::memcpy(v, node->value, sizeof v);
      std::snprintf(g_textBuffer, sizeof g_textBuffer, "%f %f %f", double(v[0]), double(v[1]), double(v[2]));
      return g_textBuffer;
    }
  }
  if (!defaultText) return nullptr;
  std::snprintf(g_textBuffer, sizeof g_textBuffer, "%s", defaultText);
  return g_textBuffer;
}

// ---------------------------------------------------------------------------------
// Parser

namespace {

// Replaces every '=' outside double quotes by a blank.
void BlankEquals(char* s) {
  bool quoted = false;
  for (; *s; ++s) {
    if (*s == '"')
      quoted = !quoted;
    else if (*s == '=' && !quoted)
      *s = ' ';
  }
}

}  // namespace

Result DbParseBuffer(char* text, std::size_t length, DbNode* parent, const char* source) {
  if (!text) return kResultBadArgument;
  if (!source) source = "database text";
  DbNode* stack[kParentStackSize];
  int depth = 0;
  DbNode* current = parent ? parent : &g_root;
  DbNode* currentNode = nullptr;
  // Blocks opened after an error are skipped up to their closing brace.
  int skipDepth = 0;
  Result result = kResultOk;
  int line = 1;

  char* p = text;
  char* const end = text + length;
  while (p < end) {
    const int statementLine = line;
    char* start = p;
    char endChar = 0;
    bool comment = false;
    // The statement runs to the first end character or "//".
    while (p < end) {
      const char c = *p;
      if (c == '\n' || c == '\r' || c == '{' || c == '}' || c == ';' || c == '\0') {
        endChar = c;
        break;
      }
      if (c == '/' && p + 1 < end && p[1] == '/') {
        comment = true;
        break;
      }
      ++p;
    }
    char* statementEnd = p;
    if (comment) {
      // Skip the comment to the next '\n', else the next '\r', else the end.
      char* q = static_cast<char*>(std::memchr(p, '\n', std::size_t(end - p)));
      if (!q) q = static_cast<char*>(std::memchr(p, '\r', std::size_t(end - p)));
      p = q ? q + 1 : end;
      if (q) ++line;
      endChar = 0;
    } else if (p < end) {
      if (*p == '\n') ++line;
      ++p;  // behind the end character
    }
    // The statement becomes a zero-terminated text in place; the end character (or
    // the first '/' of a comment) makes room for its zero. A statement that ends at
    // the end of the buffer is copied out so nothing is written past it.
    char local[1024];
    char* statement = start;
    const std::size_t statementLength = std::size_t(statementEnd - start);
    if (statementEnd < end) {
      *statementEnd = '\0';
    } else if (statementLength < sizeof local) {
      std::memcpy(local, start, statementLength);
      local[statementLength] = '\0';
      statement = local;
    } else {
      // A last statement longer than the local buffer: cut it.
      std::memcpy(local, start, sizeof local - 1);
      local[sizeof local - 1] = '\0';
      statement = local;
    }
    if (endChar == '\0' && !comment && statementEnd < end) {
      // An embedded zero byte ends the text.
      p = end;
    }

    if (skipDepth == 0) {
      BlankEquals(statement);
      char* args[17];
      const int count = SplitTokens(statement, 17, args);
      if (count > 0) {
        Result r = DbSetNode(args[0], count > 1 ? args[1] : nullptr, current, 0);
        if (Failed(r)) {
          ConsolePrintf("ERROR: %s(%d): out of memory for \"%s\"", source, statementLine, args[0]);
          return r;
        }
        currentNode = g_currentNode;
      }
    }

    if (endChar == '{') {
      if (skipDepth > 0) {
        ++skipDepth;
      } else if (!currentNode) {
        ConsolePrintf("ERROR: %s(%d): '{' without a name before it; the block is skipped", source, statementLine);
        if (!Failed(result)) result = kResultFail;
        skipDepth = 1;
      } else if (depth == kParentStackSize) {
        ConsolePrintf("ERROR: %s(%d): sections nested deeper than %d; the block is skipped", source, statementLine,
                      kParentStackSize);
        if (!Failed(result)) result = kResultFail;
        skipDepth = 1;
      } else {
        stack[depth++] = current;
        current = currentNode;
      }
      currentNode = nullptr;
    } else if (endChar == '}') {
      if (skipDepth > 0) {
        --skipDepth;
      } else if (depth == 0) {
        ConsolePrintf("ERROR: %s(%d): '}' without an open '{'", source, statementLine);
        if (!Failed(result)) result = kResultFail;
      } else {
        current = stack[--depth];
      }
      currentNode = nullptr;
    }
  }
  if (depth > 0 || skipDepth > 0)
    ConsolePrintf("Warning: %s: %d section(s) not closed at the end of the text", source, depth + skipDepth);
  return result;
}

Result DbParseText(char* text, DbNode* parent) {
  if (!text) return kResultBadArgument;
  return DbParseBuffer(text, std::strlen(text), parent, nullptr);
}

Result DbLoadFile(const char* name, DbNode* parent) {
  if (!name) return kResultBadArgument;
  if (!g_fileService) return kResultFail;
  void* data = nullptr;
  std::uint32_t size = 0;
  Result r = g_fileService->FileServiceLoad(name, kFileRead, &data, &size);
  if (Failed(r)) return r;
  // The parser and the unscrambling work on a private copy with a zero behind the
  // last byte, so that the file's last character is kept and nothing is read or
  // written past its end.
  char* copy = static_cast<char*>(std::malloc(std::size_t(size) + 1));
  if (!copy) {
    g_fileService->FileServiceFree(data);
    return kResultOutOfMemory;
  }
  std::memcpy(copy, data, size);
  copy[size] = '\0';
  g_fileService->FileServiceFree(data);
  char* textStart = DecodeDataBuffer(copy, size, nullptr);
  r = DbParseBuffer(textStart, size - std::size_t(textStart - copy), parent, name);
  std::free(copy);
  return r;
}

// ---------------------------------------------------------------------------------
// Freeing

void DbFreeChildren(DbNode* node) {
  if (!node) node = &g_root;
  DbNode* child = node->child;
  while (child) {
    DbNode* next = child->next;
    DbFreeChildren(child);
    FreeNode(child);
    child = next;
  }
  node->child = nullptr;
  FreeValue(node);
  g_previousNode = nullptr;
  g_currentNode = nullptr;
}

void DbFreeAll() { DbFreeChildren(&g_root); }
