/*
 * Gives the whole program one settings record and the pointer to it.
 */
#include "game/core/data/ui_record.h"

UiData g_uiRecord;
UiData* g_pUiData = &g_uiRecord;
