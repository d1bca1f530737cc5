/*
 * Tests the game's side of the screen module binding with real fixture modules installed in a
 * temporary program folder. A start loads the file, binds the exports into g_screenApi, fills
 * g_screenHost and calls ScreenInit; the tests then read the module's own record and the host
 * block to see both sides. Failed starts must leave nothing loaded or bound. The HostCallbacks
 * tests need no module: they put objects into the game's global tables, call the callbacks
 * directly and empty the tables again.
 */
#include "game/core/screen/screen_binding.h"
#include "game/players/screen_host.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "common/version.h"
#include "game/core/screen/app_state.h"
#include "game/core/console/console_commands.h"
#include "game/core/console/console_output.h"
#include "game/core/data/database.h"
#include "game/core/data/db_schema.h"
#include "game/core/data/file_service.h"
#include "game/core/input/key_bindings.h"
#include "game/frontend/ui_data.h"
#include "game/players/session/session.h"
#include "game/world/objects.h"
#include "tests/modules/module_folder.h"

namespace {

using BindingTest = ModuleFolderTest;

// Expands the export list into one check per table entry, so an export added to the list is
// covered without a change here. SetRenderPercentage is skipped by name because the binding leaves
// it null.
bool AllBound() {
  bool all = true;
#define CHECK_BOUND(ret, name, params) \
  if (std::strcmp(#name, "SetRenderPercentage") != 0 && !g_screenApi.name) all = false;
  TARVEX_SCREEN_EXPORTS(CHECK_BOUND)
#undef CHECK_BOUND
  return all;
}

// Makes no exception for SetRenderPercentage, since that entry has to be null in every state.
bool NoneBound() {
  bool none = true;
#define CHECK_UNBOUND(ret, name, params) \
  if (g_screenApi.name) none = false;
  TARVEX_SCREEN_EXPORTS(CHECK_UNBOUND)
#undef CHECK_UNBOUND
  return none;
}

TEST_F(BindingTest, StartBindsEveryExportFillsTheHostAndCallsScreenInit) {
  Install("fixture_full", "gfx_test");
  // The game's path names a .dll with backslashes, while Install wrote Data/DLL/gfx_test.so; the
  // binding has to translate one into the other.
  ASSERT_EQ(StartScreenModule("Data\\DLL\\gfx_test.dll"), kResultOk);
  ASSERT_EQ(IsScreenModuleLoaded(), 1);
  EXPECT_TRUE(AllBound());
  EXPECT_EQ(g_screenApi.SetRenderPercentage, nullptr) << "the 62nd export is never bound";

  // Points into the loaded module, so it must not be read after StopScreenModule.
  FixtureState* s = State();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->initCalls, 1);
  EXPECT_EQ(s->host, &g_screenHost);
  // Compares the snapshot taken on entry to ScreenInit, because the module has since written its
  // own fields into the live block.
  const ScreenHost& h = s->hostAtInit;
  EXPECT_EQ(h.size, sizeof(ScreenHost));
  EXPECT_EQ(h.instance, plat::ProgramModule());
  EXPECT_EQ(h.fileService, g_fileService);
  EXPECT_STREQ(h.graphicsFolder, "Graphics");
  EXPECT_STREQ(h.mapsFolder, "Maps");
  EXPECT_STREQ(h.modelsFolder, "Models");
  // The module gets the address of the flag, not its value, so it can follow later changes.
  EXPECT_EQ(h.quitFlag, &g_quitFlag);
  EXPECT_EQ(h.worldSettings, &g_worldSettings);
  EXPECT_EQ(h.print, &ConsolePrintf);
  EXPECT_EQ(h.registerCommand, &RegisterCommand);
  EXPECT_EQ(h.registerCommandTable, &RegisterCommandTable);
  EXPECT_EQ(h.unregisterCommands, &UnregisterCommands);
  EXPECT_EQ(h.getDrawList, &GetDrawList);
  EXPECT_EQ(h.playerOfView, &PlayerOfView);
  EXPECT_EQ(h.firstListEntry, &FirstObjectManager);
  EXPECT_EQ(h.objectByHandle, &ObjectByHandle);
  EXPECT_EQ(h.currentGameRef, &g_currentGame);
  EXPECT_EQ(h.dbFindNode, &DbFindNode);
  EXPECT_EQ(h.dbGetValue, &DbGetValue);
  EXPECT_EQ(h.dbSetValue, &DbSetValue);
  EXPECT_EQ(h.firstComplexOfKind, &ComplexFirstOfKind);
  EXPECT_EQ(h.nextComplex, &ComplexNextOfKind);
  EXPECT_EQ(h.firstObjectOfType, &ObjectFirstOfType);
  EXPECT_EQ(h.nextObjectOfType, &ObjectNextOfType);
  EXPECT_EQ(h.complexVisibleToTeam, &ComplexVisibleToTeam);
  EXPECT_EQ(h.objectVisibleToTeam, &ObjectVisibleToTeam);
  EXPECT_EQ(h.participantName, &HostParticipantName);
  EXPECT_EQ(h.scoreMatrix, g_scoreTable);
  EXPECT_EQ(h.windowHook, &GameWindowProc);
  EXPECT_EQ(h.frontEndFlag, 1);
  EXPECT_EQ(h.participantByIndex, &HostTeamByIndex);
  EXPECT_EQ(h.debugPrint, &ConsoleDebugPrintf);
  EXPECT_EQ(h.detailSettings, g_pUiData);
  EXPECT_EQ(h.firstParticipant, &HostFirstTeam);
  EXPECT_EQ(h.nextParticipant, &HostNextTeam);
  EXPECT_EQ(h.gameQuery, &HostGameQuery);
  // The module fields were the module's to write.
  EXPECT_EQ(h.window, nullptr);
  EXPECT_EQ(h.screenWidth, 0);
  // ScreenInit wrote 640 x 480 after taking its snapshot, so the live block differs from the copy
  // checked above.
  EXPECT_EQ(g_screenHost.screenWidth, 640);
  EXPECT_EQ(g_screenHost.screenHeight, 480);
  EXPECT_EQ(s->printResult, kResultOk) << "the module printed through the host";
  EXPECT_EQ(g_mainWindow, g_screenHost.window);

  // Calls reach the module through the table.
  EXPECT_EQ(g_screenApi.ScreenUpdate(), kResultOk);
  EXPECT_EQ(s->updateCalls, 1);

  // A second bind changes nothing.
  plat::Module* loaded = g_screenModule;
  // No other.dll is installed, so success shows that a bind with a module already loaded does not
  // try the file at all.
  EXPECT_EQ(BindScreenModule("Data\\DLL\\other.dll"), kResultOk);
  EXPECT_EQ(g_screenModule, loaded);

  StopScreenModule();
  // The module's own destroyCalls went with it; the -1 in the host block is the evidence that
  // remains.
  EXPECT_EQ(g_screenHost.swapPending, -1) << "ScreenDestroy ran before the unload";
  EXPECT_EQ(IsScreenModuleLoaded(), 0);
  EXPECT_TRUE(NoneBound());
  EXPECT_EQ(g_screenHost.size, sizeof(ScreenHost)) << "the block stays after the module goes";
  StopScreenModule();  // harmless without a module
}

TEST_F(BindingTest, StartFailuresLeaveNoModuleLoaded) {
  Install("fixture_missing", "missing");
  Install("fixture_no_render", "no_render");
  Install("fixture_no_info", "no_info");
  Install("fixture_full", "full");
  WriteFile("Data/DLL/junk.so", "this is not a shared library");
  struct Case {
    const char* path;
    Result expected;
  } cases[] = {
      {"Data\\DLL\\missing.dll", kResultNotImplemented},  // lacks ViewSetFar
      {"Data\\DLL\\no_info.dll", kResultNotImplemented},  // lacks GetScreenDLLInfo
      {"Data\\DLL\\no_render.dll", kResultOk},            // lacks only SetRenderPercentage
      {"Data\\DLL\\junk.dll", kResultFail},
      {"Data\\DLL\\absent.dll", kResultFail},
      {nullptr, kResultFail},  // "Screen.dll", which is not there (and never searched for elsewhere)
  };
  // Every case ends with a stop, even after a failure. A module left loaded would make the next
  // bind answer kResultOk without trying its file.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path ? c.path : "(null)");
    EXPECT_EQ(StartScreenModule(c.path), c.expected);
    EXPECT_EQ(IsScreenModuleLoaded(), c.expected == kResultOk ? 1 : 0);
    if (c.expected != kResultOk) EXPECT_TRUE(NoneBound());
    StopScreenModule();
  }
}

TEST_F(BindingTest, ScreenInitFailureUnloadsTheModule) {
  Install("fixture_full", "full");
  // The module runs in this process, so its getenv sees the value, which it parses as hex
  // 0x80004005.
  setenv("TARVEX_FIXTURE_INIT_RESULT", "80004005", 1);
  EXPECT_EQ(StartScreenModule("Data\\DLL\\full.dll"), kResultFail);
  // Has to be cleared before the last start below, which would otherwise be forced to fail as
  // well.
  unsetenv("TARVEX_FIXTURE_INIT_RESULT");
  EXPECT_EQ(IsScreenModuleLoaded(), 0);
  EXPECT_TRUE(NoneBound());

  // The module refuses settings of another interface version.
  g_worldSettings.interfaceVersion = 2;
  // The host block holds the address of g_worldSettings, so the changed version reaches
  // ScreenInit, which accepts only 1.
  EXPECT_EQ(StartScreenModule("Data\\DLL\\full.dll"), kResultAccessDenied);
  // The settings are global and outlive this test; left at 2, they would make later starts fail.
  g_worldSettings.interfaceVersion = kWorldSettingsVersion;
  EXPECT_EQ(IsScreenModuleLoaded(), 0);

  // The same file starts normally after two failures, so neither left anything behind that blocks
  // a new bind.
  EXPECT_EQ(StartScreenModule("Data\\DLL\\full.dll"), kResultOk);
}

TEST_F(BindingTest, VersionTextComesFromASoundRecordOnly) {
  Install("fixture_full", "full");
  Install("fixture_damaged", "damaged");
  Install("fixture_refuses", "refuses");
  EXPECT_STREQ(ScreenModuleVersionText(), kVersionLabel) << "no module loaded";
  struct Case {
    const char* path;
    const char* text;
  } cases[] = {
      {"Data\\DLL\\full.dll", "FX1.0"},
      {"Data\\DLL\\damaged.dll", kVersionLabel},
      {"Data\\DLL\\refuses.dll", kVersionLabel},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // The damaged and refusing variants start normally too, since their ScreenInit is the usual
    // one; only their info export differs, and the text falls back to the game's label.
    ASSERT_EQ(StartScreenModule(c.path), kResultOk);
    const char* first = ScreenModuleVersionText();
    EXPECT_STREQ(first, c.text);
    // Compares the pointers, not the texts: a repeated call must hand out the same address.
    EXPECT_EQ(ScreenModuleVersionText(), first) << "one static buffer";
    StopScreenModule();
  }
  EXPECT_STREQ(VersionLabel(), "QM10.1.2");
}

// A world object with the one field the query reads.
struct TestObject : GameObject {
  // Sets the handle directly, because the test places the object in the table itself.
  explicit TestObject(ObjectHandle h) { handle = h; }
  ModelInstance* GetInstance() override { return &instance; }
  ModelInstance instance{};
};

// The low 11 bits of a handle are the slot and the bits above them its generation: (3 << 11) | 5
// is 6149, slot 5 in generation 3. Generations 2 and 4 of that slot, 4101 and 8197, must find
// nothing. The cases with 1199 and 1200 test the end of the table, and 0x7FF names slot 2047, far
// beyond it.
TEST(HostCallbacks, ObjectByHandleNeedsTheSlotsOwnHandle) {
  TestObject live((3u << 11) | 5), last((1u << 11) | 1199);
  g_objectTable.slots[5] = &live;
  g_objectTable.slots[1199] = &last;
  struct Case {
    std::uint32_t handle;
    GameObject* expected;
  } cases[] = {
      {(3u << 11) | 5, &live},
      {(2u << 11) | 5, nullptr},  // an older generation of the slot
      {(4u << 11) | 5, nullptr},
      {(1u << 11) | 6, nullptr},  // an empty slot
      {(1u << 11) | 1199, &last},
      {(1u << 11) | 1200, nullptr},
      {0x7FF, nullptr},
      {0, nullptr},
  };
  for (const Case& c : cases) EXPECT_EQ(ObjectByHandle(c.handle), c.expected) << std::hex << c.handle;
  // The table is global and the objects are locals, so their pointers must go before the test
  // returns.
  g_objectTable.slots[5] = g_objectTable.slots[1199] = nullptr;
}

TEST(HostCallbacks, PlayerOfViewTakesTheFirstSlotWithThatView) {
  // Made-up addresses that are only compared; nothing may read through them.
  View* a = reinterpret_cast<View*>(0x1000);
  View* b = reinterpret_cast<View*>(0x2000);
  LocalPlayer slot2, slot3, noView;
  slot2.view = a;
  slot3.view = a;
  g_localPlayers[2] = &slot2;
  g_localPlayers[3] = &slot3;
  EXPECT_EQ(PlayerOfView(a), &slot2) << "slots 0 and 1 are empty";
  EXPECT_EQ(PlayerOfView(b), nullptr);
  // With this player in slot 1, a plain comparison of views would match null with null and answer
  // a player.
  g_localPlayers[1] = &noView;
  EXPECT_EQ(PlayerOfView(nullptr), nullptr) << "a player without a view owns no null view";
  // These also point to locals and would dangle in the global array after the test.
  g_localPlayers[1] = g_localPlayers[2] = g_localPlayers[3] = nullptr;
}

TEST(HostCallbacks, FirstObjectManagerInCreationOrder) {
  EXPECT_EQ(FirstObjectManager(), nullptr);
  {
    // The inner scope ends the managers' lives before the last check, which relies on their
    // destructors to unlink them.
    ObjectManager first, second;
    g_managerList.AddTail(&first.listLink);
    g_managerList.AddTail(&second.listLink);
    EXPECT_EQ(FirstObjectManager(), &first);
  }
  EXPECT_EQ(FirstObjectManager(), nullptr) << "managers leave the list when they go";
}

TEST(HostCallbacks, DrawListOnlyForAWorldViewDuringAGame) {
  View* view = reinterpret_cast<View*>(0x1000);
  EXPECT_EQ(GetDrawList(view, kDrawListWorldView, nullptr), nullptr) << "no game";
  g_currentGame = reinterpret_cast<GameSession*>(0x10);
  EXPECT_EQ(GetDrawList(view, 1, nullptr), nullptr);
  // Later tests in this process must not find the made-up session.
  g_currentGame = nullptr;
}

}  // namespace
