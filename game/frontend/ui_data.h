// The menus' record of choices and options (game/core/data/ui_record.h): its defaults
// and its files (ui_data.cpp). The members' initial values are those of UiDataDefaults
// where it has one; start-up runs it in any case.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/core/data/ui_record.h"

// The stored form of the record (little-endian, field by field).
void UiDataToBytes(const UiData& data, std::uint8_t (&bytes)[kUiDataSize]);
void UiDataFromBytes(const std::uint8_t (&bytes)[kUiDataSize], UiData& data);

// Sets the record's defaults (the detail levels by the screen module in use, the first
// map there is) and applies the control preset it names. 1. Start-up runs it before
// the command line, so that the command line's settings start from these.
int UiDataDefaults();
// Writes the record to the first player's "<name>.UI" in the configuration folder and
// names that file as the last one saved. 1; 0 when a write fails (the sections written
// before stay).
int SaveUiConfig();
// Loads a player's file (null: the last one saved) in mode 0 (the mode the file last
// saved), 1 (single play) or 2 (multiplayer), then applies the control preset. 1 when
// the file was valid and every section read; 0 otherwise (fields whose section did not
// read keep their values).
int LoadUiConfig(const char* name, int mode);
// At start-up, once the command line ran: the last file, then "exec controls.cfg" when
// a controls script waits (g_controlsPending, then cleared).
void InitUiData();
// The colour (0x00BBGGRR) of a local player's colour number 0..19 (0 for others).
std::uint32_t LocalPlayerColourValue(int index);
