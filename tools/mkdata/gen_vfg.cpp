// Control presets (".vfg"), from rows by name:
//
//   vfg CONFIG/default.vfg source=presets/default.txt
//
// Each source line binds one function of one vehicle for a player to one control:
//
//   <player 1..4> <VEHICLE>.<ACTION> <DEVICE>.<CONTROL> [first|second]
//
// DEVICE is KEY, MOUSE or JOY1..JOY4 (the joystick of that player); CONTROL a name of
// the controls' vocabulary or its code. An axis is named with the direction of its
// half, "VAXIS-" or "VAXIS+" (the negative half is the first of the pair); its pair
// flags follow from that. "first" or "second" gives a key the flags of a half of a key
// pair. The rows are written in the order the game keeps them (device, code,
// vehicle); binding one control of one device twice for a vehicle is an error.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "game/frontend/control_vocabulary.h"
#include "tools/mkdata/generators.h"

namespace mkdata {
namespace {

struct Row {
  int player, vehicle, function, device, code, flags;
};

bool Fail(Params& params, const std::string& where, const std::string& message) {
  params.error = where + ": " + message;
  return false;
}

bool ParseInt(const std::string& text, int& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (*end) return false;
  out = int(v);
  return true;
}

// The first code of an axis pair (its negative half), or 0 for a control that is no
// axis half: the mouse's 225..228 and the joystick's 248..259 come in pairs.
int AxisPairStart(int code) {
  if (code >= 225 && code <= 228) return code - (code - 225) % 2;
  if (code >= 248 && code <= 259) return code - (code - 248) % 2;
  return 0;
}

// The code of a control of a device, and the pair flags its name gives.
bool FindControl(int device, std::string name, int& code, int& flags) {
  flags = 0;
  int first = kFirstKeyCode, last = kLastKeyCode;
  if (device == 1) first = kFirstMouseCode, last = kLastMouseCode;
  if (device >= 2) first = kFirstJoyCode, last = kLastJoyCode;
  const auto byName = [&](const std::string& text) {
    for (int c = first; c <= last; ++c)
      if (const char* n = PresetControlName(c); n && text == n) return c;
    return 0;
  };
  // Names first: "NUM_+" and the keys "0" to "9" are names too. Then an axis's half.
  int sign = 0, number = 0;
  code = byName(name);
  if (!code && name.size() > 1 && (name.back() == '-' || name.back() == '+')) {
    sign = name.back() == '-' ? -1 : 1;
    name.pop_back();
    code = byName(name);
  }
  const bool byNumber = !code && ParseInt(name, number);
  if (byNumber) {
    if (number < first || number > last || !PresetControlName(number)) return false;
    code = number;
  }
  if (!code) return false;
  const int pair = AxisPairStart(code);
  if (!pair) return sign == 0;
  if (sign == 0 && !byNumber) return false;  // a named axis needs its half
  if (sign > 0) code = pair + 1;
  if (sign < 0) code = pair;
  flags = code == pair ? kPairFirstHalf : kPairSecondHalf;
  return true;
}

bool ParseRow(Params& params, const std::string& where, const std::string& line, Row& row) {
  std::istringstream words(line);
  std::string player, function, control, half, extra;
  if (!(words >> player >> function >> control))
    return Fail(params, where, "a row is <player> <VEHICLE>.<ACTION> <DEVICE>.<CONTROL> [first|second]");
  words >> half;
  if (words >> extra) return Fail(params, where, "\"" + extra + "\" behind the row");
  if (!ParseInt(player, row.player) || row.player < 1 || row.player > kPresetPlayers)
    return Fail(params, where, "the player \"" + player + "\" is not 1..4");
  const auto dot = function.find('.');
  const std::string vehicle = function.substr(0, dot);
  const std::string action = dot == std::string::npos ? "" : function.substr(dot + 1);
  row.vehicle = -1;
  for (int v = 0; v < kPresetVehicles; ++v)
    if (vehicle == PresetVehicleName(v)) row.vehicle = v;
  if (row.vehicle < 0) return Fail(params, where, "no vehicle \"" + vehicle + "\"");
  row.function = -1;
  for (int f = 0; f < kPresetFunctions && row.function < 0; ++f)
    if (action != "BADCODE" && action == PresetFunctionAction(row.vehicle, f)) row.function = f;
  if (row.function < 0) return Fail(params, where, "the " + vehicle + " has no action \"" + action + "\"");
  const auto cdot = control.find('.');
  const std::string device = control.substr(0, cdot), name = cdot == std::string::npos ? "" : control.substr(cdot + 1);
  if (device == "KEY")
    row.device = 0;
  else if (device == "MOUSE")
    row.device = 1;
  else if (device.size() == 4 && device.compare(0, 3, "JOY") == 0 && device[3] >= '1' && device[3] <= '4')
    row.device = 2 + (device[3] - '1');
  else
    return Fail(params, where, "the device \"" + device + "\" is none of KEY, MOUSE, JOY1..JOY4");
  if (!FindControl(row.device, name, row.code, row.flags))
    return Fail(params, where, "\"" + name + "\" is no control of " + device + " (an axis needs its half, - or +)");
  if (half == "first")
    row.flags = kPairFirstHalf;
  else if (half == "second")
    row.flags = kPairSecondHalf;
  else if (!half.empty())
    return Fail(params, where, "\"" + half + "\" is neither first nor second");
  return true;
}

}  // namespace

bool GenerateVfg(Params& params, std::vector<std::uint8_t>& out) {
  const std::string source = params.Text("source", "");
  if (source.empty()) return Fail(params, "vfg", "source=<rows file> is missing");
  const std::string path = params.folder + "/" + source;
  std::ifstream in(path);
  if (!in) return Fail(params, path, "cannot be read");
  std::vector<Row> rows;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    const auto start = line.find_first_not_of(" \t\r");
    if (start == std::string::npos || line[start] == '#') continue;
    Row row{};
    if (!ParseRow(params, path + ":" + std::to_string(number), line, row)) return false;
    rows.push_back(row);
  }
  const auto key = [](const Row& r) { return std::tie(r.device, r.code, r.vehicle); };
  std::stable_sort(rows.begin(), rows.end(), [&](const Row& a, const Row& b) { return key(a) < key(b); });
  for (std::size_t i = 1; i < rows.size(); ++i)
    if (key(rows[i]) == key(rows[i - 1]))
      return Fail(params, path,
                  std::string("control ") + PresetControlName(rows[i].code) + " of device " +
                      std::to_string(rows[i].device) + " is bound twice for the " + PresetVehicleName(rows[i].vehicle));
  std::string text = "VFG= 001\r\n";
  char row[96];
  for (const Row& r : rows) {
    std::snprintf(row, sizeof row, "%d, %d, %d, %d, %d, %d\r\n", r.player, r.vehicle, r.function, r.device, r.code,
                  r.flags);
    text += row;
  }
  text += "0, 0, 0, 0, 0, 0 \r\n";
  out.assign(text.begin(), text.end());
  return true;
}

}  // namespace mkdata
