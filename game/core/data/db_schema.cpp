/*
 * Builds one table of names, value types and field addresses from the settings list and fills
 * those fields from the database through it. LoadBoundResources does the typed copy first, then
 * walks the same table again to report models and sounds that came out empty. DecodeDataBuffer and
 * EncodeDataBuffer stand apart from the table: they remove or add a marker and a repeating-key
 * shift of each byte.
 */
#include "game/core/data/db_schema.h"

#include <cstring>

#include "game/core/console/console_print.h"
#include "game/core/data/db_resources.h"

#ifndef TARVEX_DATA_KEY
#error "TARVEX_DATA_KEY (the 10-character key of scrambled data files) must be defined by the build"
#endif

// sizeof counts the terminating zero, hence 11 for 10 characters.
static_assert(sizeof(TARVEX_DATA_KEY) == 11, "the data key is a text of 10 characters");

WorldSettings g_worldSettings;

// The rows, generated from the same table as the WorldSettings records.
#define WS_SECTION(sec) {#sec, kDbSection, nullptr},
#define WS_SECTION_END(sec)
#define WS_ROW(sec, key, type) {#key, type, &g_worldSettings.sec.key},
#define WS_I8(sec, key, def) WS_ROW(sec, key, kDbI8)
#define WS_U8(sec, key, def) WS_ROW(sec, key, kDbU8)
#define WS_I16(sec, key, def) WS_ROW(sec, key, kDbI16)
#define WS_U16(sec, key, def) WS_ROW(sec, key, kDbU16)
#define WS_I32(sec, key, def) WS_ROW(sec, key, kDbI32)
#define WS_U32(sec, key, def) WS_ROW(sec, key, kDbU32)
#define WS_F32(sec, key, def) WS_ROW(sec, key, kDbFloat)
#define WS_F64(sec, key, def) WS_ROW(sec, key, kDbDouble)
#define WS_VEC(sec, key, x, y, z) WS_ROW(sec, key, kDbVector)
#define WS_MODEL(sec, key) WS_ROW(sec, key, kDbModel)
#define WS_ANGLE(sec, key, degrees) WS_ROW(sec, key, kDbAngle)
#define WS_SOUND(sec, key) WS_ROW(sec, key, kDbSound)
// Passes the field without `&`, unlike WS_ROW, and folds `n` into the row's type, since a row has
// no column for it.
#define WS_TEXT(sec, key, n, def) {#key, DbTextType(n), g_worldSettings.sec.key},

const DbSchemaRow DbSchema[] = {
#include "interface/world_settings.inc"
    {nullptr, 0, nullptr},
};

#include "interface/world_settings_done.inc"

const std::size_t kDbSchemaRowCount = sizeof DbSchema / sizeof DbSchema[0] - 1;

namespace {

// Includes the settings list again with WS_SECTION as `++n`, so the count follows the list by
// itself.
constexpr std::size_t CountSections() {
  std::size_t n = 0;
#define WS_SECTION(sec) ++n;
#include "interface/world_settings_keys_skipped.inc"
#include "interface/world_settings.inc"
#include "interface/world_settings_done.inc"
  return n;
}

// Sections whose models may be missing without a warning: effects that many data
// sets leave out.
bool ModelsOptional(const char* section) {
  static const char* const kQuiet[] = {"pyro_easter", "pyro_nasty", "psx_shadow", "viewobj_lensflare"};
  for (const char* name : kQuiet)
    if (std::strcmp(section, name) == 0) return true;
  return false;
}

const char kDataMarker[] = "**ENC**";
constexpr std::size_t kDataMarkerLength = 7;

}  // namespace

#undef WS_SECTION_END

const std::size_t kDbSchemaSectionCount = CountSections();

void DbLoadBoundVars(const DbSchemaRow* rows, DbNode* parent) {
  if (!rows) return;
  DbNode* section = nullptr;
  const char* sectionName = nullptr;
  // Key rows ahead of the first section row are ignored. A missing section sets this too;
  // otherwise its keys would be looked up with a null parent, which stands for the root.
  bool skip = true;
  for (const DbSchemaRow* row = rows; row->name; ++row) {
    if (row->type == kDbSection) {
      sectionName = row->name;
      section = DbFindNode(row->name, parent);
      skip = section == nullptr;
      continue;
    }
    if (skip || !row->variable) continue;
    DbNode* node = DbFindNode(row->name, section);
    if (!node) continue;
    // Models and sounds fail silently here because LoadBoundResources reports them from the
    // variables afterwards.
    if (!DbGetValue(node, row->type, row->variable) && row->type != kDbModel && row->type != kDbSound)
      ConsolePrintf("Warning: \"%s.%s\" has a value of the wrong kind; the built-in value is kept.", sectionName,
                    row->name);
  }
}

int LoadBoundResources() {
  DbLoadBoundVars(DbSchema, nullptr);
  const char* section = "";
  // Checks the variables and not the load results, so a model or sound whose key is absent from
  // the database is reported as well.
  for (const DbSchemaRow* row = DbSchema; row->name; ++row) {
    if (row->type == kDbSection) {
      section = row->name;
    } else if (row->type == kDbModel) {
      ModelHandle model;
      std::memcpy(&model, row->variable, sizeof model);
      if (model == 0 && !ModelsOptional(section))
        ConsolePrintf("Warning: Can't load model for \"%s.%s\"", section, row->name);
    } else if (row->type == kDbSound) {
      Sound* sound;
      std::memcpy(&sound, row->variable, sizeof sound);
      if (!sound) ConsolePrintf("Warning: Can't load sound \"%s.%s\".", section, row->name);
    }
  }
  return 1;
}

const char* DbBuiltInKey() { return TARVEX_DATA_KEY; }

// The answer points 7 bytes into `buffer`, so ownership stays with the original pointer, and the
// text has `length` - 7 bytes with no zero added. The marker stays in place: decoding the same
// buffer twice would subtract the key twice.
char* DecodeDataBuffer(void* buffer, std::size_t length, const char* key) {
  auto* bytes = static_cast<unsigned char*>(buffer);
  if (!bytes || length < kDataMarkerLength || std::memcmp(bytes, kDataMarker, kDataMarkerLength) != 0)
    return static_cast<char*>(buffer);
  if (!key || !*key) key = TARVEX_DATA_KEY;
  const char* k = key;
  for (std::size_t i = kDataMarkerLength; i < length; ++i) {
    bytes[i] = static_cast<unsigned char>(bytes[i] - static_cast<unsigned char>(*k));
    if (!*++k) k = key;
  }
  return reinterpret_cast<char*>(bytes + kDataMarkerLength);
}

// Sums wrap at 256 and decoding wraps back: 200 + 100 is stored as 44, and 44 - 100 gives 200
// again. `out` must not overlap `text`, as the marker is written before the text is read.
void EncodeDataBuffer(const void* text, std::size_t length, const char* key, void* out) {
  auto* o = static_cast<unsigned char*>(out);
  const auto* t = static_cast<const unsigned char*>(text);
  if (!key || !*key) key = TARVEX_DATA_KEY;
  std::memcpy(o, kDataMarker, kDataMarkerLength);
  const char* k = key;
  for (std::size_t i = 0; i < length; ++i) {
    o[kDataMarkerLength + i] = static_cast<unsigned char>(t[i] + static_cast<unsigned char>(*k));
    if (!*++k) k = key;
  }
}
