// The settings database: a tree of named nodes read from text files. Only what the
// console needs so far is declared here.
#pragma once

#include "common/result.h"

struct DbNode;

// The first child of `parent` (null: the root) named `name` (exactly, or through a
// node name ending in '*'), or null.
DbNode* DbFindNode(const char* name, DbNode* parent);

// Creates, repeats (replace 0) or updates (replace 1) the node `name` below `parent`
// (with a null name, `parent` is the node itself) and gives it the value text.
Result DbSetNode(const char* name, const char* value, DbNode* parent, int replace);

// The node's value as text; without node or value the default (copied into a static
// buffer of 256 bytes; null for a null default).
const char* DbGetText(DbNode* node, const char* defaultText);

// Frees every node below the root.
void DbFreeAll();
