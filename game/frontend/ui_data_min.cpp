// Until the front end exists: one record with the built-in choices.
#include "game/frontend/ui_data.h"

namespace {
UiData s_uiData;
}

UiData* g_pUiData = &s_uiData;
