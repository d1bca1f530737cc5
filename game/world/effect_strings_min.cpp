// Until the world objects exist, the effect strings are only loaded: nothing runs them.
#include "game/world/effect_strings.h"

#include "game/core/database.h"

Result ObjectEffectStringsLoad(const char* fileName) {
  DbNode* section = DbFindNode("ObjectEffectStrings", nullptr);
  if (!section) {
    const Result r = DbSetNode("ObjectEffectStrings", nullptr, nullptr, 0);
    if (r != kResultOk) return r;
    section = DbFindNode("ObjectEffectStrings", nullptr);
    if (!section) return kResultFail;
  } else {
    DbFreeChildren(section);
  }
  return DbLoadFile(fileName, section);
}
