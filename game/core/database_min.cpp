// Until the settings database exists: a plain tree of named text values, enough for
// the callers that look texts up by name.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "game/core/database.h"

// A node owns its children through plain pointers; its destructor does not free them, so removal
// goes through FreeChildren.
struct DbNode {
  std::string name;
  std::string value;
  bool hasValue = false;
  std::vector<DbNode*> children;
};

namespace {

DbNode s_root{"ROOT", "", false, {}};
char s_text[256];

// A '*' in the node's name stands for at least one more character: "cam*" takes "cam1" but not
// "cam". An empty name matches just an empty node name.
bool Matches(const std::string& node, const char* name) {
  if (node == name) return true;
  if (!*name) return false;
  for (std::size_t i = 0;; ++i) {
    if (i < node.size() && node[i] == '*') return name[i] != '\0';
    if (i >= node.size() || name[i] == '\0' || node[i] != name[i]) return false;
  }
}

void FreeChildren(DbNode* node) {
  for (DbNode* c : node->children) {
    FreeChildren(c);
    delete c;
  }
  node->children.clear();
}

}  // namespace

DbNode* DbFindNode(const char* name, DbNode* parent) {
  if (!name) return nullptr;
  for (DbNode* c : (parent ? parent : &s_root)->children)
    if (Matches(c->name, name)) return c;
  return nullptr;
}

Result DbSetNode(const char* name, const char* value, DbNode* parent, int replace) {
  DbNode* node = nullptr;
  if (!name) {
    if (!parent) return kResultBadArgument;
    node = parent;
  } else {
    DbNode* owner = parent ? parent : &s_root;
    // Without replace a second node of the same name is appended, and DbFindNode keeps returning
    // the earlier one.
    node = replace ? DbFindNode(name, owner) : nullptr;
    if (!node) {
      node = new DbNode{name, "", false, {}};
      owner->children.push_back(node);
    }
  }
  // An empty text counts as no value, so DbGetText then answers with the caller's default.
  node->hasValue = value != nullptr && *value;
  node->value = value ? value : "";
  return kResultOk;
}

const char* DbGetText(DbNode* node, const char* defaultText) {
  if (node && node->hasValue) return node->value.c_str();
  if (!defaultText) return nullptr;
  // Longer defaults are cut to 255 characters, and the next default overwrites this one.
  std::snprintf(s_text, sizeof s_text, "%s", defaultText);
  return s_text;
}

void DbFreeAll() { FreeChildren(&s_root); }
