// Walkers of a model instance's parts by its layout string (ModelInstance::layout),
// which says how the parts hang together.
//
// A layout begins with '*' (characters before it form a prefix in which '^' and '#'
// act as below). The part cursor starts at the instance's first part; parts are 52-byte
// ModelPart records. After the '*':
//   '*'    the top part: the part at the cursor, or with a following 'c' the map
//          object's placement (ObjectMatrix); visited first with the symbol '*'. Then a
//          following 'c' moves the cursor to the map object's model index field, else
//          the cursor moves to the next part.
//   letter (not 'c' or 'v') visit the part at the cursor with that symbol, next part.
//   '_'    skip one part.         '(' ... ')'  the parts inside are children of the
//          part visited last on this level (of this level's parent when none was).
//   '>'    the cursor continues at the part block whose pointer is stored at the cursor
//          (at the next pointer-aligned address); a 'c' after it is skipped.
//   '$'    skip one 32-bit word; a 'c' after it is skipped.
//   '#'    take a list of model handles: with 'c' the bound map's model table from the
//          16-bit model index at the cursor (the cursor moves 4 bytes), else from the
//          pointer stored at the cursor; then a digit d. Every part visited from then
//          on first receives the current element as its model word; the list steps by d
//          32-bit words and ends with the model table.
//   '^'    set bit 0 of the instance's flags;  'v' clear it.
// Parts after the top part form level 1, below the top part; every '(' adds a level.
// A part's combined matrix is its own matrix followed by its parent's combined matrix;
// the top part's is its matrix followed by the caller's (parent) matrix when one is
// given. Nesting deeper than level 7 stops a walk. A '>' through a null pointer ends it.
//
// The walkers keep their state on the caller's side, so walks may nest.
#pragma once

#include <cstdint>

#include "common/math/math_types.h"
#include "interface/model.h"

// The state of one pass over a layout string (shared by the walkers).
struct LayoutCursor {
  ModelInstance* instance;
  const char* text;              // next symbol
  std::uint8_t* cursor;          // part cursor
  const std::uint8_t* list;      // model-handle list, null when none
  const std::uint8_t* listEnd;   // end of the list's table, null when unbounded
  int stride;                    // bytes the list steps per visited part
};

inline constexpr int kLayoutMaxLevel = 7;

// visitor(instance, symbol, part, combined matrix, user): non-zero to go on.
using PartVisitor = int (*)(ModelInstance* instance, char symbol, ModelPart* part,
                            const Mat34* combined, void* user);
// visitor(instance, symbol, level, parts by level, user): entry k of the array is the
// part visited last on level k (level 0 the top part); non-zero to go on.
using NestedPartVisitor = int (*)(ModelInstance* instance, char symbol, int level,
                                  ModelPart* const* partsByLevel, void* user);

// Calls the visitor for the top part and every visited part in layout order. Non-zero
// when the walk ran to its end; 0 when the visitor stopped it, the instance has no
// layout (or none with a '*'), or the nesting went too deep.
int ObjectNodeWalk(ModelInstance* instance, const Mat34* matrix, PartVisitor visitor, void* user);

// As ObjectNodeWalk, handing out levels and the parts by level instead of matrices.
int ObjectNodeWalkNested(ModelInstance* instance, NestedPartVisitor visitor, void* user);

// Caller-owned state of one iteration.
struct PartIterator {
  ModelInstance* instance;
  ModelPart* part;          // the current part, null when finished
  Mat34 combined;           // its combined matrix
  char symbol;              // its symbol
  int depth;                // nesting depth ('(' levels open)
  LayoutCursor layout;      // string cursor, part cursor and model list
  Mat34 levelMatrix;        // the parent's combined matrix on the current level
  Mat34 stack[8];           // saved level matrices
  int stackDepth;
  bool topPending;          // the top part's own cursor step is still to come
};

// Prepares the iteration and makes the top part current (symbol '*'); with no layout
// the part is null.
void PartIteratorStart(PartIterator* it, ModelInstance* instance, const Mat34* matrix);
// Makes the next visited part current; part becomes null at the end.
void PartIteratorNext(PartIterator* it);
