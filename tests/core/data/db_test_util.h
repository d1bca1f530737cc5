// Shared pieces of the database tests: a fixture that starts from an empty tree and
// captures printed lines, and recording fakes of the model and sound services.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "game/core/console/console_output.h"
#include "game/core/data/database.h"
#include "game/core/data/db_resources.h"

namespace dbtest {

inline std::vector<std::string> g_printed;

inline void Capture(const char* text, void*) {
  std::string t = text;
  while (!t.empty() && t.back() == '\n') t.pop_back();
  g_printed.push_back(t);
}

// Lines printed that start with `prefix`.
inline std::vector<std::string> LinesStartingWith(const std::string& prefix) {
  std::vector<std::string> out;
  for (const auto& l : g_printed)
    if (l.rfind(prefix, 0) == 0) out.push_back(l);
  return out;
}

// Render models and sounds as the screen module and the sound engine would make them:
// models get indexes from 2 up by name (the same name the same index), sounds are
// addresses of a table; names listed in `missing` cannot be made.
struct FakeResources {
  std::vector<std::string> modelsAdded;
  std::vector<int> modelsReleased;
  std::vector<std::string> soundsCreated;
  int soundsDeleted = 0;
  std::vector<std::string> missing;
  std::map<std::string, int> modelIndex;
  std::vector<std::string> modelNames{"", "ERR"};
  char sounds[4096] = {};

  static FakeResources*& Current() {
    static FakeResources* current = nullptr;
    return current;
  }
  bool IsMissing(const std::string& name) const {
    for (const auto& m : missing)
      if (m == name) return true;
    return false;
  }
  static int ModelAdd(const char* name) {
    FakeResources* f = Current();
    f->modelsAdded.push_back(name);
    if (f->IsMissing(name)) return 0;
    std::string upper = name;
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    auto [it, added] = f->modelIndex.emplace(upper, int(f->modelNames.size()));
    if (added) f->modelNames.push_back(upper);
    return it->second;
  }
  static const char* ModelName(int index) {
    FakeResources* f = Current();
    if (index <= 0 || index >= int(f->modelNames.size())) return nullptr;
    return f->modelNames[std::size_t(index)].c_str();
  }
  static void ModelRelease(int index) { Current()->modelsReleased.push_back(index); }
  static Sound* SoundMake(const char* spec) {
    FakeResources* f = Current();
    f->soundsCreated.push_back(spec);
    if (f->IsMissing(spec)) return nullptr;
    return reinterpret_cast<Sound*>(&f->sounds[f->soundsCreated.size() % sizeof f->sounds]);
  }
  static void SoundFree(Sound* sound) {
    if (sound) ++Current()->soundsDeleted;
  }

  FakeResources() {
    Current() = this;
    previous_ = DbSetResourceHooks(&kHooks);
  }
  ~FakeResources() {
    DbSetResourceHooks(previous_);
    Current() = nullptr;
  }
  FakeResources(const FakeResources&) = delete;
  FakeResources& operator=(const FakeResources&) = delete;

 private:
  static constexpr DbResourceHooks kHooks = {ModelAdd, ModelName, ModelRelease, SoundMake, SoundFree};
  const DbResourceHooks* previous_ = nullptr;
};

class DbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DbInit();
    DbFreeAll();
    g_printed.clear();
    SetConsoleOutputHook(Capture, nullptr);
  }
  void TearDown() override {
    SetConsoleOutputHook(nullptr, nullptr);
    DbFreeAll();
  }
  // Parses a text (a private copy) below the root.
  Result Parse(const std::string& text, DbNode* parent = nullptr) {
    std::vector<char> copy(text.begin(), text.end());
    copy.push_back('\0');
    return DbParseText(copy.data(), parent);
  }
  // The node at a dotted path below the root, or null.
  static DbNode* At(const std::string& path) {
    DbNode* node = nullptr;
    std::size_t start = 0;
    for (;;) {
      const std::size_t dot = path.find('.', start);
      const std::string name = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
      node = DbFindNode(name.c_str(), node);
      if (!node || dot == std::string::npos) return node;
      start = dot + 1;
    }
  }
};

}  // namespace dbtest
