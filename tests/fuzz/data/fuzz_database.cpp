// Database text parser and bound-value loading over arbitrary bytes: the parser must
// never read or write past the buffer, however the text is damaged, and binding the
// resulting tree into the schema's variables must not misbehave on any value.
#include <cstdint>
#include <cstring>
#include <vector>

#include "game/core/console/console_output.h"
#include "game/core/data/database.h"
#include "game/core/data/db_resources.h"
#include "game/core/data/db_schema.h"

namespace {

int NoModel(const char*) { return 0; }
const char* NoName(int) { return nullptr; }
void NoRelease(int) {}
Sound* NoSound(const char*) { return nullptr; }
void NoDelete(Sound*) {}
const DbResourceHooks kHooks = {NoModel, NoName, NoRelease, NoSound, NoDelete};
void Quiet(const char*, void*) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static bool ready = [] {
    DbInit();
    DbSetResourceHooks(&kHooks);
    SetConsoleOutputHook(Quiet, nullptr);
    return true;
  }();
  (void)ready;
  // A private copy of exactly `size` bytes, unscrambled when marked, as a file load does.
  std::vector<char> block(data, data + size);
  char* text = DecodeDataBuffer(block.data(), block.size(), nullptr);
  DbParseBuffer(text, block.size() - std::size_t(text - block.data()), nullptr, "fuzz");
  DbLoadBoundVars(DbSchema, nullptr);
  // Every node's value must be readable as text.
  for (DbNode* n = DbFirstChild(nullptr); n; n = DbNextSibling(n)) {
    DbGetText(n, "");
    for (DbNode* c = DbFirstChild(n); c; c = DbNextSibling(c)) DbGetText(c, "");
  }
  DbFreeAll();
  g_worldSettings = WorldSettings{};
  return 0;
}
