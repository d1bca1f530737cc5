/*
 * Runs the screen module listing and probing against files that each test puts into a folder of
 * its own. ListScreenModules fills list_ in order and returns the preselected entry, or null when
 * it finds nothing; Listed() turns the list into strings to compare. Files that are passed over
 * show up as report lines, which Collect gathers in s_lines. The fixture hooks the reporter up
 * before a test and empties the list before the base class takes its folder down.
 */
#include "common/screen_modules.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/registry.h"
#include "tests/modules/module_folder.h"

namespace {

// The report callback receives nothing but the line, so the lines gather at file level; SetUp
// empties them so that a test counts only its own.
std::vector<std::string> s_lines;
void Collect(const char* line) { s_lines.emplace_back(line); }

class ModuleListTest : public ModuleFolderTest {
 protected:
  void SetUp() override {
    ModuleFolderTest::SetUp();
    s_lines.clear();
    SetScreenModuleReport(Collect);
  }
  void TearDown() override {
    ClearScreenModuleList(list_);
    SetScreenModuleReport(nullptr);
    ModuleFolderTest::TearDown();
  }

  // "fileName:name" of every entry, in list order.
  std::vector<std::string> Listed() const {
    std::vector<std::string> out;
    // The walk stops at the node whose next is null, which is no entry, so an empty list gives an
    // empty result.
    for (ListNode* n = list_.first(); n->next; n = n->next) {
      auto* e = n->Owner<ScreenModuleEntry>();
      out.push_back(e->fileName + ":" + e->info->name);
    }
    return out;
  }

  ListHead list_;
};

using Names = std::vector<std::string>;

TEST_F(ModuleListTest, OrderedByUnsignedScoreWithTiesInListingOrder) {
  Install("fixture_alpha", "alpha");
  Install("fixture_beta", "beta");
  Install("fixture_gamma", "gamma");
  ScreenModuleEntry* best = ListScreenModules(list_);
  EXPECT_EQ(Listed(), (Names{"beta:Beta", "alpha:Alpha", "gamma:Gamma"}));
  ASSERT_NE(best, nullptr);
  EXPECT_EQ(best->fileName, "beta");
  ClearScreenModuleList(list_);
  EXPECT_TRUE(list_.empty());

  // A score with the top bit set is the highest, not a negative one.
  Install("fixture_top", "zeta");
  // The three earlier files are still in the folder, so zeta, last by name, can come first only
  // through its score.
  ListScreenModules(list_);
  EXPECT_EQ(Listed().front(), "zeta:Top");
}

TEST_F(ModuleListTest, NamesWithAnUnderscoreNextToLastAreNotModules) {
  for (const char* name : {"mod_d", "a_b", "ab", "x_", "gfx_soft"}) Install("fixture_full", name);
  ListScreenModules(list_);
  // One fixture under every name means equal scores, so the order is by file name: gfx_soft
  // precedes x_ although it was installed after it. An underscore in last place, or further in,
  // does no harm.
  EXPECT_EQ(Listed(), (Names{"ab:Fixture", "gfx_soft:Fixture", "x_:Fixture"}));
}

TEST_F(ModuleListTest, RegistryChoiceIsPreselectedIgnoringCase) {
  Install("fixture_alpha", "alpha");
  Install("fixture_beta", "beta");
  Install("fixture_gamma", "gamma");
  struct Case {
    const char* gfxDll;
    const char* expected;
  } cases[] = {{"GAMMA", "gamma"}, {"alpha", "alpha"}, {"nothing", "beta"}, {nullptr, "beta"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gfxDll ? c.gfxDll : "(unset)");
    if (c.gfxDll) RegSetString("GfxDLL", c.gfxDll);
    ScreenModuleEntry* chosen = ListScreenModules(list_);
    ASSERT_NE(chosen, nullptr);
    // "GAMMA" finds gamma, and "alpha" wins over the better scored beta; a value that matches no
    // file falls back to beta, the head of the list.
    EXPECT_EQ(chosen->fileName, c.expected);
    ClearScreenModuleList(list_);
  }
}

TEST_F(ModuleListTest, UnusableFilesAreSkippedWithALineEach) {
  Install("fixture_full", "good");
  Install("fixture_no_info", "no_info");
  Install("fixture_refuses", "refuses");
  Install("fixture_damaged", "damaged");
  // The first byte agrees with the ELF magic number and the second does not.
  WriteFile("Data/DLL/junk.so", std::string(4096, '\x7f'));
  WriteFile("Data/DLL/empty.so", "");
  WriteFile("Data/DLL/readme.txt", "not even a candidate");
  ListScreenModules(list_);
  EXPECT_EQ(Listed(), (Names{"good:Fixture"}));
  // One line for each of the five bad .so files; good and readme.txt add none.
  ASSERT_EQ(s_lines.size(), 5u);
  auto mentions = [&](const char* file, const char* kind) {
    for (const std::string& l : s_lines)
      if (l.find(file) != std::string::npos && l.rfind(kind, 0) == 0) return true;
    return false;
  };
  EXPECT_TRUE(mentions("damaged.so", "ERROR: "));
  EXPECT_TRUE(mentions("no_info.so", "Warning: "));
  EXPECT_TRUE(mentions("refuses.so", "Warning: "));
  EXPECT_TRUE(mentions("junk.so", "Warning: "));
  EXPECT_TRUE(mentions("empty.so", "Warning: "));
}

// A module cut short is refused before the system loader maps it (which would fault
// on the missing pages): cut inside the ELF header, inside the program headers, a few
// hundred bytes in, and inside its last loaded page.
TEST_F(ModuleListTest, ModulesCutShortAreSkippedWithALineEach) {
  Install("fixture_full", "good");
  const std::size_t loaded = LoadedSize("fixture_full");
  // Above 4096 bytes, loaded / 2 stays clear of 300, so the five cuts differ and so do the file
  // names made from them.
  ASSERT_GT(loaded, 4096u);
  const std::vector<std::size_t> cuts = {40, 100, 300, loaded / 2, loaded - 1};
  for (std::size_t cut : cuts) InstallCut("fixture_full", "cut_" + std::to_string(cut), cut);
  ListScreenModules(list_);
  EXPECT_EQ(Listed(), (Names{"good:Fixture"}));
  ASSERT_EQ(s_lines.size(), cuts.size());
  for (std::size_t cut : cuts) {
    const std::string file = "cut_" + std::to_string(cut) + ".so";
    bool said = false;
    for (const std::string& l : s_lines)
      said = said || (l.find(file) != std::string::npos && l.rfind("Warning: ", 0) == 0 &&
                      l.find("is not a loadable module") != std::string::npos);
    EXPECT_TRUE(said) << file;
  }
  // Asked for directly, by a .dll name, the cut .so is still found and refused, so the check sits
  // in the loader and not in the listing.
  EXPECT_EQ(plat::ModuleLoad("Data\\DLL\\cut_300.dll"), nullptr);
  EXPECT_NE(plat::ModuleLastError().find("cut short"), std::string::npos) << plat::ModuleLastError();
}

TEST_F(ModuleListTest, EmptyFolderLeavesTheListAlone) {
  ScreenModuleEntry kept;
  ScreenModuleEntryInit(&kept, nullptr, "kept");
  list_.AddTail(&kept.node);
  EXPECT_EQ(ListScreenModules(list_), nullptr);
  EXPECT_EQ(list_.Count(), 1u);
  // kept lives on the stack and must leave the list before it goes out of scope, since TearDown
  // clears list_ afterwards.
  ListNodeUnlink(&kept.node);
}

TEST_F(ModuleListTest, ProbeGivesARecordThatOutlivesTheModule) {
  Install("fixture_beta", "beta");
  ModuleInfo* info = ProbeScreenModule("Data\\DLL\\beta.so");
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->headerSize, sizeof(ModuleInfo));
  EXPECT_STREQ(info->name, "Beta");
  EXPECT_STREQ(info->version, "FX1.0");
  // The name's text starts right behind the struct, in the record's own block and not in the
  // module's image.
  EXPECT_EQ(info->name, reinterpret_cast<const char*>(info) + sizeof(ModuleInfo));
  EXPECT_EQ(info->availability, 100);
  EXPECT_EQ(info->score, 10000u);
  FreeModuleInfo(info);
  // A missing file and a null path both give null, which FreeModuleInfo accepts, so a caller may
  // free the result unchecked.
  EXPECT_EQ(ProbeScreenModule("Data\\DLL\\absent.so"), nullptr);
  EXPECT_EQ(ProbeScreenModule(nullptr), nullptr);
  FreeModuleInfo(nullptr);
}

}  // namespace
