// The database schema: the static table that binds database keys to the fields of
// WorldSettings, the loading of the bound values at start-up (with the render models
// and sounds they name), and the unscrambling of marked data text files.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/core/data/database.h"
#include "interface/world_settings.h"

// One row: a section row (type kDbSection, no variable) opens a section; the rows up
// to the next section row are its keys. The table ends with a row whose name is null.
struct DbSchemaRow {
  const char* name;
  std::uint32_t type;  // DbValueType
  void* variable;
};

// The game's settings, at their built-in values until the database is loaded.
extern WorldSettings g_worldSettings;

// The schema of every section of WorldSettings, in record order, ended by a null row.
extern const DbSchemaRow DbSchema[];
// Rows of DbSchema without the end row, and how many of them are sections.
extern const std::size_t kDbSchemaRowCount;
extern const std::size_t kDbSchemaSectionCount;

// Copies the database values below `parent` (null: the root) into the variables of
// the rows. Missing sections and keys keep the variables' values; a value of the wrong
// kind keeps it too and prints a "Warning: " line.
void DbLoadBoundVars(const DbSchemaRow* rows, DbNode* parent);

// At start-up: DbLoadBoundVars(DbSchema, root), then one warning line for each model
// or sound that the settings should name and that could not be made. Answers 1.
int LoadBoundResources();

// The key of marked files, a build setting of 10 characters.
const char* DbBuiltInKey();

// Unscrambles a buffer that begins with "**ENC**" in place (each byte behind the
// marker minus the next key character, the key repeated) and answers the text behind
// the marker; any other buffer is answered unchanged. A null key is the built-in one.
char* DecodeDataBuffer(void* buffer, std::size_t length, const char* key);
// The opposite, for tools and tests: writes "**ENC**" and the scrambled text of
// `length` bytes into `out`, which holds length + 7 bytes.
void EncodeDataBuffer(const void* text, std::size_t length, const char* key, void* out);
