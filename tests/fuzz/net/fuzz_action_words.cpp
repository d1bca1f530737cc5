// The action word library's reader over arbitrary file bytes: every entry holds texts
// within their length, and an entry can be looked up and shown in full.
#include <cstdint>
#include <vector>

#include "game/net/chat/action_words.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A private copy of exactly the file's length, so an over-read is caught.
  std::vector<char> bytes(data, data + size);
  const int count = ActionWordsRead(bytes.data(), bytes.size());
  if (count != ActionWordCount() || ActionWordAt(count) != nullptr) __builtin_trap();
  for (int i = 0; i < count; ++i) {
    const ActionWord* e = ActionWordAt(i);
    for (const std::string* text : {&e->word, &e->action, &e->player, &e->self, &e->whisper, &e->team, &e->group})
      if (text->size() > kActionTextMax) __builtin_trap();
    if (FindActionWord(e->word.c_str()) == nullptr) __builtin_trap();
  }
  return 0;
}
