// The object effect strings of "objfxstr.dat": loaded once into the database section
// "ObjectEffectStrings", bound by set name to the parts of an object's model.
#include <cstring>
#include <memory>
#include <new>

#include "common/writers/model_layout.h"
#include "game/core/data/database.h"
#include "game/world/effects/strings/effect_strings.h"

namespace {

constexpr const char* kSection = "ObjectEffectStrings";
constexpr int kMaxBoundParts = 64;

}  // namespace

Result ObjectEffectStringsLoad(const char* fileName) {
  DbNode* section = DbFindNode(kSection, nullptr);
  if (!section) {
    if (const Result r = DbSetNode(kSection, nullptr, nullptr, 0); r != kResultOk) return r;
    section = DbFindNode(kSection, nullptr);
    if (!section) return kResultFail;
  } else {
    DbFreeChildren(section);
  }
  return DbLoadFile(fileName, section);
}

int ObjectEffectStringsBind(GameObject* object, const char* setName) {
  if (!object || !setName) return 0;
  DbNode* section = DbFindNode(kSection, nullptr);
  DbNode* set = section ? DbFindNode(setName, section) : nullptr;
  DbNode* child = set ? set->child : nullptr;
  if (!child) return 0;
  // The model parts in the order the instance's layout visits them.
  ModelPart* parts[kMaxBoundParts];
  int partCount = 0;
  PartIterator it;
  PartIteratorStart(&it, object->GetInstance(), nullptr);
  for (; it.part && partCount < kMaxBoundParts; PartIteratorNext(&it)) parts[partCount++] = it.part;
  for (int i = 0; child && i < partCount; child = child->next, ++i) {
    if (!child->value) continue;
    const char* value = DbGetText(child, nullptr);
    if (!value || !*value) continue;
    // The first character stands for the inline-segment mark, so that the whole value
    // reads as one inline segment; the database keeps its own text.
    const std::size_t length = std::strlen(value) + 1;
    std::unique_ptr<std::uint8_t[]> text(new (std::nothrow) std::uint8_t[length]);
    if (!text) continue;
    std::memcpy(text.get(), value, length);
    text[0] = 1;
    ObjectEffectRunStart(object, parts[i], std::move(text));
  }
  return 1;
}
