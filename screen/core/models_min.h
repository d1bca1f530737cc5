// The render-model table as far as the shell needs it: index 1 the error model "err".
#pragma once

#include "common/result.h"

Result CreateErrorModel();
void FreeAllModels();
