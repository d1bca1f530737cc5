// ScreenHost: the block the game fills once and hands to ScreenInit; the module keeps
// a pointer to it for its whole life and reaches the game only through it (and the
// virtual operations of the objects it is handed).
//
// The fields keep their order; on our 64-bit build the ones that hold pointers or
// callbacks are pointer-sized, and `size` holds the real size of the block. "Game"
// fields are written by the game before ScreenInit; "module" fields are written by the
// module and read back by the game. Texts and records passed through the callbacks
// stay owned by the side that owns them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/result.h"
#include "interface/console_command.h"

namespace plat {
struct Window;
}

class FileService;
class GameObject;
class ObjectManager;
class LocalPlayer;
class GameSession;
struct Complex;
struct DbNode;
struct ModelBox;
struct ModelInstance;
struct TeamList;
struct Texture;
struct UiData;
struct View;
struct WorldSettings;

// The kinds of view the draw-list callback answers: only the world view has a list.
inline constexpr int kDrawListWorldView = 2;

using HostPrintFn = Result (*)(const char* format, ...);
using HostDebugPrintFn = Result (*)(std::uint32_t classes, const char* format, ...);
using HostRegisterCommandFn = Result (*)(const char* name, ConsoleHandler handler, std::uintptr_t user,
                                         const void* ownerTag, ConsoleCommand** out);
using HostRegisterCommandTableFn = Result (*)(const ConsoleCommandTable* table, const void* ownerTag);
using HostUnregisterCommandsFn = int (*)(const void* ownerTag);
// (view, view kind, area): the first ModelInstance of the view's draw chain, or null.
using HostGetDrawListFn = ModelInstance* (*)(View* view, int kind, const ModelBox* area);
using HostPlayerOfViewFn = LocalPlayer* (*)(View* view);
using HostFirstObjectManagerFn = ObjectManager* (*)();
using HostObjectByHandleFn = GameObject* (*)(std::uint32_t handle);
using HostDbFindNodeFn = DbNode* (*)(const char* name, DbNode* parent);
using HostDbGetValueFn = int (*)(DbNode* node, std::uint32_t type, void* out);
using HostDbSetValueFn = Result (*)(DbNode* node, std::uint32_t type, const void* value, int replace);
using HostFirstComplexOfKindFn = Complex* (*)(int kind);
using HostNextComplexFn = Complex* (*)(Complex* complex);
using HostFirstObjectOfTypeFn = GameObject* (*)(int type);
using HostNextObjectOfTypeFn = GameObject* (*)(GameObject* object);
using HostComplexVisibleToTeamFn = int (*)(Complex* complex, int team);
using HostObjectVisibleToTeamFn = int (*)(GameObject* object, int team);
using HostParticipantNameFn = const char* (*)(int colour);
// The game's window procedure: 0 when the game handled the message.
using HostWindowHookFn = std::intptr_t (*)(plat::Window* window, std::uint32_t message, std::uintptr_t wParam,
                                           std::intptr_t lParam);
using HostTeamByIndexFn = TeamList* (*)(int index);
using HostFirstTeamFn = TeamList* (*)();
using HostNextTeamFn = TeamList* (*)(TeamList* team);
using HostGameQueryFn = int (*)(int query);

// The score table: 17 rows of 17 entries, entry (r, c) at 17 r + c.
inline constexpr int kScoreTableSide = 17;

struct ScreenHost {
  std::uint32_t size;                      // game: sizeof(ScreenHost)
  void* instance;                          // game: the program's own module handle
  FileService* fileService;                // game
  const char* graphicsFolder;              // game: "Graphics"
  const char* mapsFolder;                  // game: "Maps"
  const char* modelsFolder;                // game: "Models"
  std::int32_t* quitFlag;                  // game: the module sets it to end the program
  WorldSettings* worldSettings;            // game: interface version 1 first
  std::uint32_t reserved32;
  HostPrintFn print;                       // game: ConsolePrintf
  HostRegisterCommandFn registerCommand;   // game: RegisterCommand
  HostRegisterCommandTableFn registerCommandTable;  // game: RegisterCommandTable
  HostUnregisterCommandsFn unregisterCommands;      // game: UnregisterCommands
  HostGetDrawListFn getDrawList;           // game: GetDrawList
  HostPlayerOfViewFn playerOfView;         // game: PlayerOfView
  HostFirstObjectManagerFn firstListEntry;  // game: FirstObjectManager
  HostObjectByHandleFn objectByHandle;     // game: ObjectByHandle
  plat::Window* window;                    // module: the game window it created
  std::int32_t displayMode;                // module: index of the display mode in use
  std::int32_t screenWidth;                // module
  std::int32_t screenHeight;               // module
  std::uint32_t reserved84;
  Texture* currentTexture;                 // module: the texture selected last
  View* baseView;                          // module: the full-screen base view
  GameSession** currentGameRef;            // game: address of g_currentGame
  std::int32_t swapPending;                // module
  std::int32_t redrawRequested;            // module
  HostDbFindNodeFn dbFindNode;             // game: DbFindNode
  HostDbGetValueFn dbGetValue;             // game: DbGetValue
  HostDbSetValueFn dbSetValue;             // game: DbSetValue
  HostFirstComplexOfKindFn firstComplexOfKind;  // game: ComplexFirstOfKind (kind 1..16)
  HostNextComplexFn nextComplex;           // game: ComplexNextOfKind
  HostFirstObjectOfTypeFn firstObjectOfType;  // game: ObjectFirstOfType (type 1..23)
  HostNextObjectOfTypeFn nextObjectOfType;  // game: ObjectNextOfType
  HostComplexVisibleToTeamFn complexVisibleToTeam;  // game: ComplexVisibleToTeam
  HostObjectVisibleToTeamFn objectVisibleToTeam;    // game: ObjectVisibleToTeam
  HostParticipantNameFn participantName;   // game: HostParticipantName (colour 0..15)
  std::int16_t* scoreMatrix;               // game: the score table
  HostWindowHookFn windowHook;             // game: GameWindowProc
  std::uint32_t reserved156;
  std::int32_t frontEndFlag;               // game: the value of g_frontEndFlag (1)
  HostTeamByIndexFn participantByIndex;    // game: HostTeamByIndex (team records)
  HostDebugPrintFn debugPrint;             // game: ConsoleDebugPrintf
  UiData* detailSettings;                  // game: the whole UiData record (its detail words)
  HostFirstTeamFn firstParticipant;        // game: HostFirstTeam
  HostNextTeamFn nextParticipant;          // game: HostNextTeam
  HostGameQueryFn gameQuery;               // game: HostGameQuery (query 0..3)
};
