/*
 * Checks that the schema table, which ties section and key names to fields of the global
 * g_worldSettings, matches the memory layout and loads the right values. Small texts are parsed
 * into the database tree and then bound, so a value goes from text to node to schema row to field.
 * The parameterized test does the same with whole sample files and compares the fields with what a
 * second, much simpler reader finds in the plain file. Settings, tree and printed lines are
 * global, so the fixtures reset them around the tests that load something.
 */
#include "game/core/data/db_schema.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "game/core/data/file_service.h"
#include "platform/system/files.h"
#include "tests/core/data/db_test_util.h"

namespace {

using dbtest::DbTest;
using dbtest::FakeResources;
using dbtest::LinesStartingWith;

// Used both to walk the layout and to overwrite fields before a load. Types without a case, such
// as kDbI32, kDbFloat, kDbAngle and kDbModel, come to 4. A text counts its terminating zero on top
// of DbTextLength, so a 23-character text takes 24 bytes.
std::size_t VariableSize(std::uint32_t type) {
  switch (type) {
    case kDbI8:
    case kDbU8:
      return 1;
    case kDbI16:
    case kDbU16:
      return 2;
    case kDbDouble:
      return 8;
    case kDbVector:
      return 12;
    case kDbSound:
      return sizeof(Sound*);
    default:
      return DbIsTextType(type) ? DbTextLength(type) + 1 : 4;
  }
}

// Alignment equals size except for the two array kinds: a text may start at any byte, and a vector
// is 12 bytes of floats that need only 4.
std::size_t VariableAlign(std::uint32_t type) {
  if (DbIsTextType(type)) return 1;
  if (type == kDbVector) return 4;
  return VariableSize(type);
}

std::size_t Offset(const void* p) {
  return std::size_t(static_cast<const char*>(p) - reinterpret_cast<const char*>(&g_worldSettings));
}

// Rounds v up to a multiple of a, which must not be 0. AlignUp(77, 4) is 80 / 4 * 4 = 80, while 76
// stays 76 because 79 / 4 cuts to 19.
std::size_t AlignUp(std::size_t v, std::size_t a) { return (v + a - 1) / a * a; }

// Every field of a section record is bound by one row, in record order, at its natural
// alignment with no other gaps; each record starts on a multiple of 4 behind the head.
TEST(DbSchemaTable, RowsCoverTheRecordsInOrder) {
  EXPECT_EQ(kDbSchemaSectionCount, 71u);
  EXPECT_EQ(g_worldSettings.interfaceVersion, 1u);
  std::size_t end = 19 * 4;  // behind the head
  std::size_t sections = 0;
  bool sectionStart = false;
  for (const DbSchemaRow* row = DbSchema; row->name; ++row) {
    SCOPED_TRACE(row->name);
    if (row->type == kDbSection) {
      EXPECT_EQ(row->variable, nullptr);
      ++sections;
      sectionStart = true;
      continue;
    }
    ASSERT_NE(row->variable, nullptr);
    const std::size_t offset = Offset(row->variable);
    std::size_t expected = AlignUp(end, VariableAlign(row->type));
    // The first field of a record may need more than its own alignment. If the last record ended
    // at 101 and the new one opens with a one-byte field, that field is expected at 104, not at
    // 101.
    if (sectionStart) {
      // A record starts on a multiple of 4, or 8 when it holds sound pointers.
      expected = AlignUp(end, std::max<std::size_t>(4, VariableAlign(row->type)));
      EXPECT_EQ(offset % 4, 0u);
    }
    EXPECT_EQ(offset, expected);
    // Going on from the actual offset, not the expected one, keeps one misplaced row from failing
    // the rows behind it as well.
    end = offset + VariableSize(row->type);
    sectionStart = false;
  }
  EXPECT_EQ(sections, kDbSchemaSectionCount);
  EXPECT_LE(end, sizeof(WorldSettings));
  EXPECT_EQ(DbSchema[kDbSchemaRowCount].name, nullptr);
}

TEST(DbSchemaTable, BuiltInValues) {
  const WorldSettings ws;
  EXPECT_EQ(ws.console.x, 10);
  EXPECT_EQ(ws.console.y, 10);
  EXPECT_EQ(ws.console.width, 300);
  EXPECT_EQ(ws.console.height, 220);
  EXPECT_EQ(ws.prefs.join_time, 120000);
  EXPECT_EQ(ws.tickMs, 125u);
  EXPECT_FLOAT_EQ(ws.world.sun_rise, 40 * 0.017453292f);
  EXPECT_EQ(ws.world.fog_color, 0xD8A790u);
  EXPECT_STREQ(ws.music.jet_death, "02:00:00.00 03:00:05.30");
  EXPECT_STREQ(ws.obj_bunker.complex_name, "buxtlC1");
  EXPECT_EQ(ws.sfx.laugh, nullptr);
  EXPECT_EQ(ws.obj_tank.model_body, 0);
  EXPECT_FLOAT_EQ(ws.obj_carrier.radar_loc[2], -68.3851f);
  EXPECT_FLOAT_EQ(ws.camera_sky_heli.cam_radius, 70.0f);
  EXPECT_FLOAT_EQ(ws.camera_chase_heli.cam_radius, 22.5f);
  // The drive block: twenty words from speed_max, fuel_distance and fuel_idle in one.
  EXPECT_EQ(Offset(&g_worldSettings.obj_jeep.bunker_entrance_speed) - Offset(&g_worldSettings.obj_jeep.speed_max),
            19u * 4);
}

class BoundVarsTest : public DbTest {
 protected:
  // The settings outlive a test, so they go back to the built-in values here. This also drops
  // sound pointers into the table of a FakeResources, which was destroyed with the test body that
  // owned it.
  void TearDown() override {
    g_worldSettings = WorldSettings{};
    DbTest::TearDown();
  }
  // Fields whose keys the text leaves out keep what they held before, so a second Load in one test
  // builds on the first unless the settings are reset. A failed parse leaves only this helper, not
  // the calling test.
  void Load(const std::string& text) {
    ASSERT_EQ(Parse(text), kResultOk);
    DbLoadBoundVars(DbSchema, nullptr);
  }
};

// One row of each value type, set by a text to a value other than its built-in one.
TEST_F(BoundVarsTest, OneRowOfEachType) {
  FakeResources fake;
  Load(
      "obj_mine { steps -3 }\n"
      "world { scheme 90; sea_bias 40000; fog_color 0x123456; fog_far 1234.5; sun_rise 30 }\n"
      "prefs { keys_per_second -7; join_time 99000 }\n"
      "obj_carrier { radar_loc \"1 -2 3.5\" }\n"
      "obj_tank { model_body tankb }\n"
      "sfx { laugh \"laugh 2\" }\n"
      "music { bunker \"05:00:00.00 06:00:00.00 and much more text\" }\n"
      "obj_bunker { complex_name abc }\n");
  const WorldSettings& ws = g_worldSettings;
  EXPECT_EQ(ws.obj_mine.steps, -3);                     // i8
  EXPECT_EQ(ws.world.scheme, 90);                       // u8
  EXPECT_EQ(ws.prefs.keys_per_second, -7);              // i16
  // 40000 is above 32767, so a signed 16-bit read would show up as -25536.
  EXPECT_EQ(ws.world.sea_bias, 40000);                  // u16
  EXPECT_EQ(ws.prefs.join_time, 99000);                 // i32
  EXPECT_EQ(ws.world.fog_color, 0x123456u);             // u32
  EXPECT_FLOAT_EQ(ws.world.fog_far, 1234.5f);           // float
  EXPECT_FLOAT_EQ(ws.world.sun_rise, 0.5235988f);       // angle: degrees held in radians
  EXPECT_FLOAT_EQ(ws.obj_carrier.radar_loc[0], 1.0f);   // vector
  EXPECT_FLOAT_EQ(ws.obj_carrier.radar_loc[1], -2.0f);
  EXPECT_FLOAT_EQ(ws.obj_carrier.radar_loc[2], 3.5f);
  EXPECT_STREQ(FakeResources::ModelName(ws.obj_tank.model_body), "TANKB");  // model
  EXPECT_NE(ws.sfx.laugh, nullptr);                                          // sound
  EXPECT_EQ(fake.soundsCreated, (std::vector<std::string>{"laugh 2"}));
  EXPECT_STREQ(ws.music.bunker, "05:00:00.00 06:00:00.00");  // cut at its 23 characters
  EXPECT_STREQ(ws.obj_bunker.complex_name, "abc");
  EXPECT_TRUE(LinesStartingWith("Warning: ").empty());
}

TEST_F(BoundVarsTest, MissingAndWrongValuesKeepTheBuiltIns) {
  Load("prefs { join_time abc; max_pyro \"1 2 3\"; gravity }\nworld { }\nconsole_x { x 5 }\n");
  EXPECT_EQ(g_worldSettings.prefs.join_time, 120000);
  EXPECT_EQ(g_worldSettings.prefs.max_pyro, 300);
  EXPECT_FLOAT_EQ(g_worldSettings.prefs.gravity, -10.0f);
  EXPECT_EQ(g_worldSettings.console.x, 10);  // no section "console"
  EXPECT_EQ(g_worldSettings.console.width, 300);
  const auto warnings = LinesStartingWith("Warning: ");
  // The text gives these keys in the opposite order, so the order of the warnings shows that the
  // rows drive the lookup. The size check is fatal because warnings[2] is read next.
  ASSERT_EQ(warnings.size(), 3u);  // in row order: gravity, max_pyro, join_time
  EXPECT_NE(warnings[2].find("\"prefs.join_time\""), std::string::npos) << warnings[2];
}

TEST_F(BoundVarsTest, WildcardSectionAndOwnCameraRecords) {
  // camera_sky_heli resolves to the wildcard node because that comes first. It takes tilt from
  // there, 20 degrees or about 0.349, and its radius stays at the built-in 70 since the wildcard
  // has no cam_radius; the 11 in its own section is not reached.
  Load("camera_sky_* { tilt 20 }\ncamera_sky_heli { cam_radius 11 }\ncamera_sky_ptboat { cam_radius 12 }\n");
  // The wildcard node stands for every camera_sky_ section; the later ones are shadowed.
  EXPECT_FLOAT_EQ(g_worldSettings.camera_sky_jet.tilt, 20 * 0.017453292f);
  EXPECT_FLOAT_EQ(g_worldSettings.camera_sky_heli.tilt, 20 * 0.017453292f);
  EXPECT_FLOAT_EQ(g_worldSettings.camera_sky_heli.cam_radius, 70.0f);
  // Both resets are needed: a wildcard node left in the tree would still win over the new
  // sections, and fields not named in the second text would keep values from the first.
  DbFreeAll();
  g_worldSettings = WorldSettings{};
  Load("camera_sky_heli { cam_radius 11 }\ncamera_sky_ptboat { cam_radius 12 }\n");
  EXPECT_FLOAT_EQ(g_worldSettings.camera_sky_heli.cam_radius, 11.0f);
  EXPECT_FLOAT_EQ(g_worldSettings.camera_sky_ptboat.cam_radius, 12.0f);
  EXPECT_FLOAT_EQ(g_worldSettings.camera_sky_jet.cam_radius, 70.0f);
}

TEST_F(BoundVarsTest, LoadBoundResourcesWarnsForWhatIsMissing) {
  FakeResources fake;
  fake.missing = {"nomodel", "nosound"};
  // The text is only parsed, not bound through Load, which would make resource requests of its own
  // and upset the exact lists checked at the end.
  ASSERT_EQ(Parse("obj_tank { model_body nomodel; model_turret turret }\n"
                  "sfx { ding nosound; alert beep }\n"
                  "pyro_nasty { model0100 nomodel }\n"),
            kResultOk);
  EXPECT_EQ(LoadBoundResources(), 1);
  const auto warnings = LinesStartingWith("Warning: ");
  auto has = [&](const std::string& line) { return std::find(warnings.begin(), warnings.end(), line) != warnings.end(); };
  EXPECT_TRUE(has("Warning: Can't load model for \"obj_tank.model_body\""));
  EXPECT_TRUE(has("Warning: Can't load model for \"obj_tank.model_gun\""));  // not given at all
  EXPECT_FALSE(has("Warning: Can't load model for \"obj_tank.model_turret\""));
  EXPECT_TRUE(has("Warning: Can't load sound \"sfx.ding\"."));
  EXPECT_TRUE(has("Warning: Can't load sound \"sfx.laugh\"."));
  EXPECT_FALSE(has("Warning: Can't load sound \"sfx.alert\"."));
  // Resources may be missing in these four sections without a warning. For pyro_nasty the request
  // is still made: its nomodel appears in the list below although no line names it.
  for (const auto& w : warnings) {
    EXPECT_EQ(w.find("pyro_nasty"), std::string::npos) << w;
    EXPECT_EQ(w.find("pyro_easter"), std::string::npos) << w;
    EXPECT_EQ(w.find("psx_shadow"), std::string::npos) << w;
    EXPECT_EQ(w.find("viewobj_lensflare"), std::string::npos) << w;
  }
  // Exactly the models and sounds that the settings name were asked for.
  EXPECT_EQ(fake.modelsAdded, (std::vector<std::string>{"nomodel", "turret", "nomodel"}));
  EXPECT_EQ(fake.soundsCreated, (std::vector<std::string>{"beep", "nosound"}));
}

// ---------------------------------------------------------------------------------
// The sample settings files of the build.

const std::string kGame = TARVEX_TEST_GAME_DIR;

// "section.key" -> value text of the sample file, read the simple way it is written:
// "name {" opens a section, "key = value" lines, "}" ends it; quotes are dropped.
std::map<std::string, std::string> SampleValues() {
  // Uses none of the database parser, so an error there cannot cancel itself out in the
  // comparison. If the file cannot be read, the map comes back empty and the caller stops at its
  // first lookup.
  std::vector<std::uint8_t> bytes;
  EXPECT_TRUE(plat::ReadWholeFile(kGame + "/Data/TarvexII.dat", bytes));
  std::istringstream in(std::string(bytes.begin(), bytes.end()));
  std::map<std::string, std::string> values;
  std::string line, section;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string key, eq, value;
    if (!(words >> key) || key.rfind("//", 0) == 0) continue;
    if (key == "}") {
      section.clear();
    } else if (words >> eq && eq == "{") {
      section = key;
    } else if (!section.empty() && eq == "=") {
      std::getline(words >> std::ws, value);
      // Takes the closing quote to be the last character of the line: a quoted 1 2 3 is 7
      // characters long, and substr(1, 5) leaves the bare 1 2 3.
      if (value.size() >= 2 && value.front() == '"') value = value.substr(1, value.size() - 2);
      values[section + "." + key] = value;
    }
  }
  return values;
}

std::string Upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

class SampleFileTest : public BoundVarsTest, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    BoundVarsTest::SetUp();
    fs_ = CreateFileService();
    ASSERT_NE(fs_, nullptr);
    FolderEntry entry = nullptr;
    ASSERT_EQ(fs_->FileServiceAddFolder((kGame + "/" + GetParam()).c_str(), nullptr, 0, &entry), kResultOk);
    g_fileService = fs_;
  }
  // Runs even when SetUp failed, so fs_ may still be null. The global is cleared before the
  // release so that it does not point to a service that is gone.
  void TearDown() override {
    g_fileService = nullptr;
    if (fs_) fs_->Release();
    BoundVarsTest::TearDown();
  }
  FileService* fs_ = nullptr;
};

// The plain sample and its scrambled copy load, and every bound variable ends at the
// file's value (each variable is first overwritten, so a row that binds the wrong
// field or misses its key is seen).
TEST_P(SampleFileTest, EveryBoundVariableHasItsFileValue) {
  if (std::string(GetParam()) != "Data") {
    std::vector<std::uint8_t> head;
    ASSERT_TRUE(plat::ReadWholeFile(kGame + "/" + GetParam() + "/TarvexII.dat", head));
    ASSERT_EQ(std::string(head.begin(), head.begin() + 7), "**ENC**");
  }
  FakeResources fake;
  for (const DbSchemaRow* row = DbSchema; row->name; ++row) {
    if (row->type == kDbSection) continue;
    const bool handle = row->type == kDbModel || row->type == kDbSound;
    // A field that no row writes keeps the 0x5A pattern and fails its comparison. Models and
    // sounds get 0 instead because loading releases the sound held before: a pattern would reach
    // the delete hook as if it were a sound, and soundsDeleted would not stay 0.
    std::memset(row->variable, handle ? 0 : 0x5A, VariableSize(row->type));
    // A text's last byte stays 0, as in static storage: reads never write it.
    if (DbIsTextType(row->type)) static_cast<char*>(row->variable)[DbTextLength(row->type)] = '\0';
  }
  ASSERT_EQ(DbLoadFile("TarvexII.dat", nullptr), kResultOk);
  EXPECT_EQ(LoadBoundResources(), 1);
  EXPECT_TRUE(LinesStartingWith("Warning: ").empty()) << LinesStartingWith("Warning: ")[0];
  EXPECT_TRUE(LinesStartingWith("ERROR: ").empty());

  const auto values = SampleValues();
  std::vector<std::string> modelNames;
  std::string section;
  std::size_t keys = 0;
  for (const DbSchemaRow* row = DbSchema; row->name; ++row) {
    if (row->type == kDbSection) {
      section = row->name;
      continue;
    }
    const std::string path = section + "." + row->name;
    SCOPED_TRACE(path);
    const auto it = values.find(path);
    ASSERT_NE(it, values.end()) << "the sample file lacks the key";
    ++keys;
    const std::string& text = it->second;
    const double number = std::strtod(text.c_str(), nullptr);
    // Fractions are cut toward zero, 2.9 to 2 and -2.9 to -2. The 64-bit step holds any u32 as
    // well as negative numbers before the casts below narrow it.
    const std::int64_t whole = std::int64_t(std::trunc(number));
    switch (row->type) {
      case kDbI8:
        EXPECT_EQ(*static_cast<std::int8_t*>(row->variable), std::int8_t(whole));
        break;
      case kDbU8:
        EXPECT_EQ(*static_cast<std::uint8_t*>(row->variable), std::uint8_t(whole));
        break;
      case kDbI16:
        EXPECT_EQ(*static_cast<std::int16_t*>(row->variable), std::int16_t(whole));
        break;
      case kDbU16:
        EXPECT_EQ(*static_cast<std::uint16_t*>(row->variable), std::uint16_t(whole));
        break;
      case kDbI32:
        EXPECT_EQ(*static_cast<std::int32_t*>(row->variable), std::int32_t(whole));
        break;
      case kDbU32:
        EXPECT_EQ(*static_cast<std::uint32_t*>(row->variable), std::uint32_t(whole));
        break;
      case kDbFloat:
        EXPECT_FLOAT_EQ(*static_cast<float*>(row->variable), float(number));
        break;
      case kDbDouble:
        // The expected value goes through float because the loader keeps only float precision: 0.1
        // ends up in the double as about 0.100000001.
        EXPECT_DOUBLE_EQ(*static_cast<double*>(row->variable), double(float(number)));
        break;
      case kDbAngle:
        EXPECT_FLOAT_EQ(*static_cast<float*>(row->variable), float(number) * 0.017453292f);
        break;
      case kDbVector: {
        std::istringstream in(text);
        float v[3] = {};
        in >> v[0] >> v[1] >> v[2];
        const float* got = static_cast<float*>(row->variable);
        for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(got[i], v[i]) << i;
        break;
      }
      case kDbModel: {
        const int model = *static_cast<int*>(row->variable);
        ASSERT_NE(FakeResources::ModelName(model), nullptr);
        EXPECT_EQ(FakeResources::ModelName(model), Upper(text));
        modelNames.push_back(text);
        break;
      }
      case kDbSound:
        EXPECT_NE(*static_cast<Sound**>(row->variable), nullptr);
        break;
      default: {
        // A value type without a case above fails here instead of being read as text.
        ASSERT_TRUE(DbIsTextType(row->type));
        const std::size_t n = DbTextLength(row->type);
        EXPECT_EQ(std::string(static_cast<char*>(row->variable)), text.substr(0, n));
        break;
      }
    }
  }
  EXPECT_EQ(keys, kDbSchemaRowCount - kDbSchemaSectionCount);
  // The screen module and the sound engine were asked for exactly the named resources.
  EXPECT_EQ(fake.modelsAdded, modelNames);
  EXPECT_EQ(fake.soundsCreated.size(), 63u);
  EXPECT_EQ(fake.soundsDeleted, 0);
  // Loading the same settings again keeps every model and makes the sounds anew.
  fake.modelsAdded.clear();
  // The fields now hold valid handles, unlike on the first pass. modelsAdded was cleared so that
  // only new requests count, while soundsDeleted was still 0 and can be compared directly with the
  // 63 sounds made before.
  LoadBoundResources();
  EXPECT_TRUE(fake.modelsAdded.empty());
  EXPECT_EQ(fake.soundsDeleted, 63);
}

// The names come from the index because a test name may hold only letters, digits and underscores,
// which ../testdata breaks.
INSTANTIATE_TEST_SUITE_P(PlainAndScrambled, SampleFileTest, ::testing::Values("Data", "../testdata"),
                         [](const auto& info) { return std::string(info.index == 0 ? "Plain" : "Scrambled"); });

}  // namespace
