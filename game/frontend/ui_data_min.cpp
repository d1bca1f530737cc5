// Until the front end exists there are no menu settings.
#include "game/frontend/ui_data.h"

UiData* g_pUiData = nullptr;
