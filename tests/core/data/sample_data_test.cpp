// The build puts a complete sample data set into the program folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "common/bytes.h"
#include "game/frontend/control_presets.h"
#include "platform/system/files.h"

namespace {

const std::string kGame = TARVEX_TEST_GAME_DIR;

std::string ReadText(const std::string& name) {
  std::vector<std::uint8_t> bytes;
  EXPECT_TRUE(plat::ReadWholeFile(kGame + "/" + name, bytes)) << name;
  return std::string(bytes.begin(), bytes.end());
}

// The files start-up reads, by the names the game uses (matched ignoring case).
TEST(SampleData, TextFilesAreThereAndEndWithALineBreak) {
  for (const char* name : {"Data\\TarvexII.dat", "Data\\objfxstr.dat", "Data\\preload.dat", "data\\vxnotice.txt",
                           "data\\help.txt", "DATA\\CONFIG\\AutoExec.cfg", "DATA\\CONFIG\\Local.cfg",
                           "DATA\\CONFIG\\default.vfg", "DATA\\CONFIG\\default2.vfg", "DATA\\CONFIG\\4joypads.vfg",
                           "DATA\\CONFIG\\blank.vfg"}) {
    const std::string text = ReadText(name);
    // The game's readers replace the last byte by the end of the text.
    ASSERT_FALSE(text.empty()) << name;
    EXPECT_EQ(text.back(), '\n') << name;
  }
}

// Keys of each section of the settings database, read the simple way its
// sample is written: "name {" opens a section, "key = value" lines, "}" ends it.
std::map<std::string, std::map<std::string, std::string>> Sections(const std::string& text) {
  std::map<std::string, std::map<std::string, std::string>> sections;
  std::istringstream in(text);
  std::string line, section;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string key, eq, value;
    if (!(words >> key) || key.rfind("//", 0) == 0) continue;
    if (key == "}") {
      section.clear();
    } else if (words >> eq && eq == "{") {
      section = key;
      sections[section];
    } else if (!section.empty() && eq == "=") {
      std::getline(words >> std::ws, value);
      sections[section][key] = value;
    }
  }
  return sections;
}

TEST(SampleData, SettingsDatabaseHasTheStartUpSections) {
  const auto sections = Sections(ReadText("Data\\TarvexII.dat"));
  for (const char* name : {"world", "prefs", "console", "music", "sfx", "help"})
    EXPECT_TRUE(sections.count(name)) << name;
  EXPECT_EQ(sections.at("world").size(), 29u);
  EXPECT_EQ(sections.at("prefs").size(), 12u);
  EXPECT_EQ(sections.at("console").size(), 7u);
  EXPECT_EQ(sections.at("music").size(), 18u);
  ASSERT_EQ(sections.at("sfx").size(), 63u);
  // A sound is its file's name, in quotes with its settings after it ("name f*1.8 ...").
  for (const auto& [key, value] : sections.at("sfx")) {
    std::string sound = value;
    if (sound.size() >= 2 && sound.front() == '"' && sound.back() == '"') sound = sound.substr(1, sound.size() - 2);
    sound = sound.substr(0, sound.find(' '));
    EXPECT_TRUE(plat::FileExists(kGame + "/Data/Sounds/" + sound + ".wav")) << key << " = " << value;
  }
  // A help text must not hold the database's statement ends.
  for (const auto& [key, text] : sections.at("help")) EXPECT_EQ(text.find_first_of(";{}"), std::string::npos) << key;
}

// The jeep rams by factors of its own, not the tank's, and has its wheel model.
TEST(SampleData, TheJeepRamsByItsOwnFactorsOnItsWheelModel) {
  const auto sections = Sections(ReadText("Data\\TarvexII.dat"));
  ASSERT_TRUE(sections.count("obj_jeep"));
  const auto& jeep = sections.at("obj_jeep");
  EXPECT_EQ(jeep.at("vehicle_self_ramfactor"), "0.2");
  EXPECT_EQ(jeep.at("vehicle_other_ramfactor"), "0.25");
  EXPECT_TRUE(plat::FileExists(kGame + "/Data/Models/" + jeep.at("model_wheel") + ".mmg"));
}

TEST(SampleData, BeepIsAShortPcmWave) {
  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(plat::ReadWholeFile(kGame + "/Data/Sounds/beep.wav", bytes));
  ByteReader r(bytes.data(), bytes.size());
  EXPECT_EQ(r.FixedText(4), "RIFF");
  EXPECT_EQ(r.U32(), bytes.size() - 8);
  EXPECT_EQ(r.FixedText(4), "WAVE");
  EXPECT_EQ(r.FixedText(4), "fmt ");
  EXPECT_EQ(r.U32(), 16u);
  EXPECT_EQ(r.U16(), 1);      // PCM
  EXPECT_EQ(r.U16(), 1);      // mono
  EXPECT_EQ(r.U32(), 22050u);
  EXPECT_EQ(r.U32(), 44100u);
  EXPECT_EQ(r.U16(), 2);
  EXPECT_EQ(r.U16(), 16);
  EXPECT_EQ(r.FixedText(4), "data");
  const std::uint32_t size = r.U32();
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(size, r.remaining());
  const double ms = size / 2 * 1000.0 / 22050;
  EXPECT_GE(ms, 100);
  EXPECT_LE(ms, 1000);
}

// The machine gun's firing sound loops for as long as the trigger is held: each round
// is one shot that starts and ends at silence, loud at its start and gone at its end.
TEST(SampleData, GunFireLoopsWithoutAClick) {
  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(plat::ReadWholeFile(kGame + "/Data/Sounds/gun_fire.wav", bytes));
  ASSERT_GT(bytes.size(), 44u);
  ByteReader r(bytes.data() + 44, bytes.size() - 44);
  std::vector<int> s;
  while (r.remaining() >= 2) s.push_back(r.I16());
  const std::size_t rate = 22050, ms = rate / 1000;
  ASSERT_NEAR(double(s.size()), 0.1 * rate, 2.0);
  EXPECT_EQ(s.front(), 0);
  EXPECT_EQ(s.back(), 0);
  int peak = 0, tail = 0;
  for (std::size_t i = 0; i < 10 * ms; ++i) peak = std::max(peak, std::abs(s[i]));
  for (std::size_t i = s.size() - 30 * ms; i < s.size(); ++i) tail = std::max(tail, std::abs(s[i]));
  EXPECT_GT(peak, 8000);   // a shot, not a hiss
  EXPECT_LT(tail, 330);    // below 1 per cent of full scale over its last 30 ms
  // The step across the seam is no larger than a step inside the attack.
  EXPECT_LT(std::abs(s.front() - s.back()), 330);
}

// The bunker lift's motor loops while the lift moves: a whole number of cycles of its
// 75 Hz tone, so that the sample read round its seam goes on as inside it, at one level.
TEST(SampleData, LiftMotorLoopsCleanly) {
  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(plat::ReadWholeFile(kGame + "/Data/Sounds/lift_motor.wav", bytes));
  ASSERT_GT(bytes.size(), 44u);
  ByteReader header(bytes.data() + 24, 4);
  const std::uint32_t rate = header.U32();
  ByteReader r(bytes.data() + 44, bytes.size() - 44);
  std::vector<int> s;
  while (r.remaining() >= 2) s.push_back(r.I16());
  ASSERT_EQ(rate % 75, 0u);
  const std::size_t period = rate / 75, n = s.size();
  ASSERT_GE(n, 4 * period);
  EXPECT_EQ(n % period, 0u) << "whole cycles";
  int worst = 0;
  for (std::size_t i = 0; i < n; ++i) worst = std::max(worst, std::abs(s[i] - s[(i + period) % n]));
  EXPECT_LE(worst, 1) << "the cycle after the seam is the first one";
  auto level = [&](std::size_t from) {
    double sum = 0;
    for (std::size_t i = from; i < from + period; ++i) sum += double(s[i]) * s[i];
    return std::sqrt(sum / double(period));
  };
  EXPECT_GT(level(0), 2000.0);
  EXPECT_NEAR(level(0), level(n - period), level(0) * 0.01) << "no fade at either end";
}

// Every effect sequence of the settings database shows as many frames as it has models,
// and every one of those models, and the debris models it names, is in the data set.
TEST(SampleData, EffectSequencesHaveTheirModels) {
  const auto sections = Sections(ReadText("Data\\TarvexII.dat"));
  struct Sequence {
    const char* section;
    const char* count;  // the frames key
    const char* prefix;  // of its model keys
  };
  const Sequence sequences[] = {
      {"pyro_flack_explosion", "frames", "model"}, {"pyro_fire_explosion", "frames", "model"},
      {"pyro_fire_explosion", "tframes", "tmodel"}, {"pyro_dust", "frames", "model"},
      {"pyro_dust", "tframes", "tmodel"},        {"pyro_dirt", "frames", "model"},
      {"pyro_small1", "frames", "model"},         {"pyro_small2", "frames", "model"},
      {"pyro_shock", "frames", "model"},          {"pyro_shock", "tframes", "tmodel"},
      {"pyro_smoke", "frames", "model"},
  };
  for (const Sequence& q : sequences) {
    ASSERT_TRUE(sections.count(q.section)) << q.section;
    const auto& keys = sections.at(q.section);
    const int frames = std::stoi(keys.at(q.count));
    int models = 0;
    for (;; ++models) {
      char key[16];
      std::snprintf(key, sizeof key, "%s%02d", q.prefix, models);
      const auto it = keys.find(key);
      if (it == keys.end()) break;
      EXPECT_TRUE(plat::FileExists(kGame + "/Data/Models/" + it->second + ".mmg")) << q.section << "." << key;
    }
    EXPECT_EQ(frames, models) << q.section << "." << q.count;
  }
  EXPECT_TRUE(plat::FileExists(kGame + "/Data/Models/" + sections.at("pyro_fire").at("model00") + ".mmg"));
  for (const char* kind : {"01", "03", "09", "11", "13", "14", "15", "16", "19", "26"})
    for (const char* n : {"00", "01", "02", "03"}) {
      const std::string key = std::string("model") + kind + n;
      EXPECT_TRUE(plat::FileExists(kGame + "/Data/Models/" + sections.at("pyro_nasty").at(key) + ".mmg")) << key;
    }
}

// The rows of a control preset (".vfg": a "VFG= 001" header, rows of player, vehicle,
// function, device, control code and pair flags, an end row of zeros), each line ended
// by CR LF; an empty list when the file is not in that form (with a test failure).
using PresetRow = std::array<int, 6>;
std::vector<PresetRow> PresetRows(const std::string& name) {
  const std::string text = ReadText(name);
  std::vector<PresetRow> rows;
  std::istringstream in(text);
  std::string line;
  EXPECT_TRUE(std::getline(in, line) && line == "VFG= 001\r") << name;
  bool ended = false;
  while (std::getline(in, line)) {
    EXPECT_FALSE(ended) << name << ": a line after the end row";
    EXPECT_TRUE(!line.empty() && line.back() == '\r') << name << ": " << line;
    if (line == "0, 0, 0, 0, 0, 0 \r") {
      ended = true;
      continue;
    }
    PresetRow row{};
    char comma[5] = {};
    std::istringstream fields(line);
    fields >> row[0] >> comma[0] >> row[1] >> comma[1] >> row[2] >> comma[2] >> row[3] >> comma[3] >> row[4] >>
        comma[4] >> row[5];
    EXPECT_TRUE(fields && std::string(comma, 5) == ",,,,,") << name << ": " << line;
    rows.push_back(row);
  }
  EXPECT_TRUE(ended) << name << " has no end row";
  return rows;
}

// The built-in presets "default" (player 1 on the keyboard, the mouse's buttons and
// the joystick) and "default2" (the same keys and buttons, and player 2 on the numeric
// keypad) hold only controls of the vocabulary, in the order their writer keeps
// (device, control, vehicle) with no control twice for one vehicle, which the reader
// would drop; the script the game writes from "default" binds what it holds, vehicle
// by vehicle.
TEST(SampleData, TheDefaultPresetsBindEveryFunctionAndAgreeWithTheControlsScript) {
  const std::vector<PresetRow> one = PresetRows("DATA\\CONFIG\\default.vfg");
  const std::vector<PresetRow> two = PresetRows("DATA\\CONFIG\\default2.vfg");
  for (const auto* rows : {&one, &two}) {
    for (std::size_t i = 0; i < rows->size(); ++i) {
      const PresetRow& r = (*rows)[i];
      EXPECT_TRUE(r[0] >= 1 && r[0] <= 2 && r[1] >= 0 && r[1] <= 5 && r[2] >= 0 && r[2] <= 16) << i;
      const bool known = (r[3] == 0 && r[4] >= 123 && r[4] <= 223) || (r[3] == 1 && r[4] >= 225 && r[4] <= 230) ||
                         (r[3] >= 2 && r[3] <= 5 && r[4] >= 232 && r[4] <= 259);
      EXPECT_TRUE(known) << "row " << i << ": device " << r[3] << ", control " << r[4];
      if (i > 0) {
        const PresetRow& p = (*rows)[i - 1];
        EXPECT_LT(std::tie(p[3], p[4], p[1]), std::tie(r[3], r[4], r[1])) << "row " << i;
      }
    }
  }
  // "default2" is the keys and buttons of "default" and a second player with a key for
  // each of the first player's keyboard functions.
  std::vector<PresetRow> first, oneOnKeysAndMouse;
  std::set<std::array<int, 2>> keyed1, keyed2;
  for (const PresetRow& r : two) {
    if (r[0] == 1) first.push_back(r);
    if (r[3] == 0) (r[0] == 1 ? keyed1 : keyed2).insert({r[1], r[2]});
  }
  for (const PresetRow& r : one)
    if (r[3] <= 1) oneOnKeysAndMouse.push_back(r);
  EXPECT_EQ(first, oneOnKeysAndMouse);
  EXPECT_EQ(keyed1, keyed2);
  EXPECT_GE(keyed1.size(), 64u) << "the functions of the six vehicles";
  // Every vehicle is on the stick too, its axes with the pair flags of their halves.
  std::set<int> onTheStick;
  for (const PresetRow& r : one)
    if (r[3] == 2 && r[4] >= 248) {
      onTheStick.insert(r[1]);
      EXPECT_EQ(r[5], (r[4] - 248) % 2 == 0 ? 1 : 2) << "control " << r[4];
    }
  EXPECT_EQ(onTheStick.size(), 6u);

  // The script has one binding line per row, under the vehicle's name.
  const char* const vehicles[] = {"TANK", "ASV", "JEEP", "JET", "HELI", "BOAT"};
  std::map<std::string, int> inScript, inPreset;
  PresetBindingSet set;
  ASSERT_EQ(PresetRead(kGame + "/DATA\\CONFIG\\default.vfg", &set, nullptr), 1);
  std::istringstream script(ControlsScriptText(set));
  for (std::string line; std::getline(script, line);)
    if (line.find('.') != std::string::npos && line.rfind("ECHO", 0) != 0) ++inScript[line.substr(0, line.find('.'))];
  for (const PresetRow& r : one) ++inPreset[vehicles[r[1]]];
  EXPECT_EQ(inScript, inPreset);
}

}  // namespace
