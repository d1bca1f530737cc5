// The module's render-model table: 1023 models named by a 1-based index (index 1 is
// always "err"), loaded from "Models\<name>.mmg" by RModelAdd and kept until
// ScreenDestroy. The RModel exports are declared in interface/screen_exports.h; this
// header gives the module's own side.
#pragma once

#include "common/result.h"
#include "interface/model.h"
#include "screen/core/world/mmg_reader.h"

inline constexpr int kModelTableSlots = 1024;

// ScreenInit: empties the table and loads "err" as model 1; kResultFail without it.
Result CreateErrorModel();
// ScreenDestroy: frees every model (their textures go with the texture store).
void FreeAllModels();

// A module that keeps its own form of every mesh converts a newly read model's part
// through its back-end table (ConvertModelParts, FreeModelParts in back_end.h).

// The model in slot `index` (bits 0-15 of a handle), or null.
const RenderModel* ModelAt(int index);
// The part a handle names, or null when the model, the part number or the part is
// missing.
const RModelPart* FindModelPart(ModelHandle handle);
