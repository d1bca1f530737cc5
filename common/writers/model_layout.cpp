/*
 * Interprets a model instance's layout string and hands out the parts it names, with their
 * combined matrices or their levels. LayoutBegin handles the prefix and finds the top part,
 * LayoutAfterTop steps past it, and LayoutNext then consumes symbols up to the next event. The two
 * walks drive these steps in a loop with a visitor, while the iterator keeps the same state
 * between calls. Text position and part cursor advance together in LayoutCursor, so skipping or
 * repeating a step shifts every later part. A pass also writes to the instance: its mark flag, and
 * the model words of parts while a list is active.
 */
#include "common/writers/model_layout.h"

#include <cstddef>
#include <cstring>

#include "common/math/math3d.h"
#include "common/terrain.h"
#include "interface/map_object.h"

namespace {

constexpr std::size_t kPartBytes = sizeof(ModelPart);

// What LayoutNext reports to a walker; symbols that only move the cursor, set the mark or start a
// list are handled inside it.
enum class LayoutEvent { kVisit, kOpen, kClose, kEnd };

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Rounds up to the next multiple of the pointer alignment: with 8, an address ending in 4 moves up
// by 4, and an aligned one stays.
std::uint8_t* AlignPointer(std::uint8_t* p) {
  const std::uintptr_t a = alignof(void*);
  return reinterpret_cast<std::uint8_t*>((reinterpret_cast<std::uintptr_t>(p) + a - 1) & ~(a - 1));
}

// The pointer stored at the cursor's next pointer-aligned address, and the address
// after it.
template <typename T>
T* ReadStoredPointer(std::uint8_t** cursor) {
  std::uint8_t* at = AlignPointer(*cursor);
  T* p;
  std::memcpy(&p, at, sizeof p);
  *cursor = at + sizeof p;
  return p;
}

void SetMark(ModelInstance* instance, bool on) {
  if (on) {
    instance->flags |= kInstanceMarked;
  } else {
    instance->flags &= std::uint8_t(~kInstanceMarked);
  }
}

// '#': a model-handle list from the cursor; the text is at the character after '#'.
void ReadModelList(LayoutCursor& c) {
  if (*c.text == 'c') {
    ++c.text;
    std::uint16_t index;
    std::memcpy(&index, c.cursor, sizeof index);
    // The index is 16 bits wide but occupies a whole 32-bit word.
    c.cursor += 4;
    const MapData* map = TerrainBoundMap();
    if (map && map->buildings && index < map->buildingCount) {
      c.list = reinterpret_cast<const std::uint8_t*>(&map->buildings[index]);
      c.listEnd = reinterpret_cast<const std::uint8_t*>(map->buildings + map->buildingCount);
    } else {
      // Without a bound map or with an index out of range there is no list, and the parts keep the
      // model words they have.
      c.list = nullptr;
      c.listEnd = nullptr;
    }
  } else {
    c.list = ReadStoredPointer<const std::uint8_t>(&c.cursor);
    c.listEnd = nullptr;
  }
  c.stride = 0;
  // The digit counts 32-bit words, so '3' steps 12 bytes. Without a digit the step stays 0 and
  // every part gets the same element.
  if (IsDigit(*c.text)) c.stride = 4 * (*c.text++ - '0');
}

// Gives the part the current list element and steps the list.
void TakeListModel(LayoutCursor& c, ModelPart* part) {
  if (!c.list) return;
  // At the table's end the list is dropped, so later parts keep their own model words instead of
  // reading past it.
  if (c.listEnd && (c.list >= c.listEnd || std::size_t(c.listEnd - c.list) < 4)) {
    c.list = nullptr;
    return;
  }
  std::memcpy(&part->model, c.list, 4);
  c.list += c.stride;
}

// Reads the prefix and the '*'; *top gets the top part. False when there is no '*'.
bool LayoutBegin(LayoutCursor& c, ModelInstance* instance, ModelPart** top) {
  c.instance = instance;
  c.text = instance ? instance->layout : nullptr;
  c.list = nullptr;
  c.listEnd = nullptr;
  c.stride = 0;
  if (!c.text) return false;
  c.cursor = reinterpret_cast<std::uint8_t*>(instance->parts);
  // The mark is cleared before the prefix is read, so one left by an earlier pass doesn't carry
  // over, while a '^' in the prefix still takes effect.
  SetMark(instance, false);
  for (;;) {
    const char ch = *c.text;
    if (ch == '\0') return false;
    ++c.text;
    if (ch == '*') break;
    if (ch == '^') SetMark(instance, true);
    if (ch == '#') ReadModelList(c);
  }
  // The 'c' is only looked at here; LayoutAfterTop consumes it. This form needs an instance that
  // is the start of a MapObject.
  if (*c.text == 'c') {
    *top = ObjectMatrix(reinterpret_cast<MapObject*>(instance));
  } else {
    *top = reinterpret_cast<ModelPart*>(c.cursor);
  }
  TakeListModel(c, *top);
  return true;
}

// The cursor step that follows the top part's visit.
void LayoutAfterTop(LayoutCursor& c) {
  // Has to run exactly once, before the first LayoutNext. Without it, a layout with no 'c' would
  // visit the top part again as its first child.
  if (*c.text == 'c') {
    ++c.text;
    // From here a following '#c' reads the object's own model index.
    c.cursor = reinterpret_cast<std::uint8_t*>(&reinterpret_cast<MapObject*>(c.instance)->modelIndex);
  } else {
    c.cursor += kPartBytes;
  }
}

// Interprets symbols up to the next visit, level change or the end.
LayoutEvent LayoutNext(LayoutCursor& c, char* symbol, ModelPart** part) {
  for (;;) {
    const char ch = *c.text;
    // The text isn't advanced at the end, so further calls report the end again.
    if (ch == '\0') return LayoutEvent::kEnd;
    ++c.text;
    switch (ch) {
      case '(':
        return LayoutEvent::kOpen;
      case ')':
        return LayoutEvent::kClose;
      case '_':
        // A skipped part takes no list element, so the list doesn't step either.
        c.cursor += kPartBytes;
        break;
      case '^':
        SetMark(c.instance, true);
        break;
      case 'v':
        SetMark(c.instance, false);
        break;
      case '$':
        c.cursor += 4;
        if (*c.text == 'c') ++c.text;
        break;
      case '#':
        ReadModelList(c);
        break;
      case '>': {
        ModelPart* block = ReadStoredPointer<ModelPart>(&c.cursor);
        if (*c.text == 'c') ++c.text;
        // A null block counts as a normal end, so the walks still return 1.
        if (!block) return LayoutEvent::kEnd;
        c.cursor = reinterpret_cast<std::uint8_t*>(block);
        break;
      }
      default:
        if (IsLetter(ch) && ch != 'c') {
          *symbol = ch;
          *part = reinterpret_cast<ModelPart*>(c.cursor);
          // The model word is stored before the visit is reported, so the visitor already sees it.
          TakeListModel(c, *part);
          c.cursor += kPartBytes;
          return LayoutEvent::kVisit;
        }
        break;  // a stray 'c' or an unknown character
    }
  }
}

void TopCombined(Mat34* out, const ModelPart* top, const Mat34* matrix) {
  if (matrix) {
    MatrixMultiply(out, *ModelPartMatrix(top), *matrix);
  } else {
    *out = *ModelPartMatrix(top);
  }
}

}  // namespace

int ObjectNodeWalk(ModelInstance* instance, const Mat34* matrix, PartVisitor visitor, void* user) {
  LayoutCursor c;
  ModelPart* top;
  if (!LayoutBegin(c, instance, &top)) return 0;
  // Per level: the parent's combined matrix and the part visited last on it.
  struct Level {
    // In "*a(b)d", b is combined with a's matrix, kept in last, while d after the ')' uses level
    // 1's parent again, the top part's matrix.
    Mat34 parent;
    Mat34 last;
    bool visited;
  } levels[kLayoutMaxLevel + 1];
  Mat34 combined;
  TopCombined(&combined, top, matrix);
  if (!visitor(instance, '*', top, &combined, user)) return 0;
  LayoutAfterTop(c);
  int level = 1;
  levels[1].parent = combined;
  levels[1].visited = false;
  for (;;) {
    char symbol = 0;
    ModelPart* part = nullptr;
    switch (LayoutNext(c, &symbol, &part)) {
      case LayoutEvent::kEnd:
        return 1;
      case LayoutEvent::kOpen: {
        // Tested before level + 1 is written, which keeps the index within the array's eight
        // entries.
        if (level >= kLayoutMaxLevel) return 0;
        Level& outer = levels[level];
        // A '(' before any part on this level has no part to hang from, so the new level inherits
        // this level's parent.
        levels[level + 1].parent = outer.visited ? outer.last : outer.parent;
        levels[level + 1].visited = false;
        ++level;
        break;
      }
      case LayoutEvent::kClose:
        // A surplus ')' is ignored; level 0 belongs to the top part alone.
        if (level > 1) --level;
        break;
      case LayoutEvent::kVisit: {
        Level& here = levels[level];
        MatrixMultiply(&here.last, *ModelPartMatrix(part), here.parent);
        here.visited = true;
        if (!visitor(instance, symbol, part, &here.last, user)) return 0;
        break;
      }
    }
  }
}

int ObjectNodeWalkNested(ModelInstance* instance, NestedPartVisitor visitor, void* user) {
  LayoutCursor c;
  ModelPart* top;
  if (!LayoutBegin(c, instance, &top)) return 0;
  // Entries aren't cleared when a level closes: in "*a(b)d", entry 2 still holds b while d is
  // visited. A level opened without a visit leaves null, as entries 1 and 2 are for a in "*((a))".
  ModelPart* parts[kLayoutMaxLevel + 1] = {};
  parts[0] = top;
  if (!visitor(instance, '*', 0, parts, user)) return 0;
  LayoutAfterTop(c);
  int level = 1;
  for (;;) {
    char symbol = 0;
    ModelPart* part = nullptr;
    switch (LayoutNext(c, &symbol, &part)) {
      case LayoutEvent::kEnd:
        return 1;
      case LayoutEvent::kOpen:
        if (level >= kLayoutMaxLevel) return 0;
        ++level;
        break;
      case LayoutEvent::kClose:
        if (level > 1) --level;
        break;
      case LayoutEvent::kVisit:
        parts[level] = part;
        if (!visitor(instance, symbol, level, parts, user)) return 0;
        break;
    }
  }
}

void PartIteratorStart(PartIterator* it, ModelInstance* instance, const Mat34* matrix) {
  it->instance = instance;
  it->depth = 0;
  it->stackDepth = 0;
  it->symbol = '*';
  it->topPending = false;
  ModelPart* top;
  if (!LayoutBegin(it->layout, instance, &top)) {
    it->part = nullptr;
    return;
  }
  it->part = top;
  TopCombined(&it->combined, top, matrix);
  // Parts on level 1 hang from the top part, so its combined matrix is the first level matrix.
  it->levelMatrix = it->combined;
  // The top part's cursor step waits for the first PartIteratorNext, since LayoutAfterTop would
  // consume the 'c' and move the cursor.
  it->topPending = true;
}

// Resumes from the cursor saved in the iterator and returns at the next visited part. The combined
// matrix is overwritten by each visit, so a caller that needs it longer has to copy it. Once part
// is null, further calls do nothing.
void PartIteratorNext(PartIterator* it) {
  if (!it->part) return;
  LayoutCursor& c = it->layout;
  if (it->topPending) {
    it->topPending = false;
    LayoutAfterTop(c);
  }
  for (;;) {
    char symbol = 0;
    ModelPart* part = nullptr;
    switch (LayoutNext(c, &symbol, &part)) {
      case LayoutEvent::kEnd:
        it->part = nullptr;
        return;
      case LayoutEvent::kOpen:
        if (it->stackDepth < 8) {
          it->stack[it->stackDepth++] = it->levelMatrix;
          it->levelMatrix = it->combined;
          ++it->depth;
        }
        break;
      case LayoutEvent::kClose:
        if (it->stackDepth > 0) {
          it->levelMatrix = it->stack[--it->stackDepth];
          --it->depth;
        }
        break;
      case LayoutEvent::kVisit:
        it->part = part;
        it->symbol = symbol;
        MatrixMultiply(&it->combined, *ModelPartMatrix(part), it->levelMatrix);
        return;
    }
  }
}
