// The UI record: its defaults, and the player's configuration file that stores it.
//
// The file is a private-profile file named after the first player ("ABCD.UI") in the
// configuration folder. Every DATA value is the whole record in its stored form
// (1188 bytes, little-endian, made field by field); a load takes each field from one
// section only: the options from [COMMON], the detail levels from the screen module's
// section, the game set-up from [SINGLEPLAYER] or [MULTIPLAYER].
#include "game/frontend/ui_data.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/registry.h"
#include "game/core/screen/app_state.h"
#include "game/core/console/console_commands.h"
#include "game/core/console/console_print.h"
#include "game/core/data/data_files.h"
#include "game/frontend/control_presets.h"
#include "game/frontend/front_end.h"
#include "game/frontend/profile_file.h"
#include "game/players/players.h"
#include "platform/system/files.h"

namespace {

UiData& s_uiData = g_uiRecord;

// Registry value that remembers which settings file was saved last. SaveUiConfig writes it and
// LoadUiConfig reads it when it is given no name.
constexpr const char* kLastGameValue = "LASTTARVEXIIGAME";
constexpr const char* kDefaultFile = "DEFAULT.UI";
// A load reads a file only when both this number and the stored record size match, so a change to
// the stored form has to change at least one of them.
constexpr long kConfigVersion = 1;
constexpr const char* kSoftModuleName = "Soft 3D";

// The 20 colours (0x00BBGGRR) the local players' colour numbers stand for.
constexpr std::uint32_t kPlayerColours[20] = {
    0x008FFF, 0xA3A300, 0x63C7E3, 0xA300A3, 0x0000FF, 0x00FFFF, 0x008F00, 0xFF0000, 0xABABAB, 0x57FF57,
    0xFFFF00, 0x5353A3, 0xFFFFFF, 0xFF57FF, 0xFF9F9F, 0x9FBFFF, 0x7783A3, 0xDBCBFF, 0x00A3A3, 0xBBFFBF};

template <std::size_t N>
void SetText(char (&field)[N], const char* text) {
  // N comes from the field itself, so a long text is cut to N - 1 characters and the zero still
  // fits. A null text empties the field.
  std::snprintf(field, N, "%s", text ? text : "");
}

// The stored form, written and read field by field in record order.
class Packer {
 public:
  // The buffer must hold the whole record, because the position only moves forward and is not
  // checked against an end. The same object cannot both store and load.
  Packer(std::uint8_t* bytes, bool store) : bytes_(bytes), store_(store) {}
  template <typename T>
  void Word(T& v) {
    // The value passes through an unsigned word by memcpy, so signed and unsigned fields share one
    // path and the byte order does not depend on the machine. For example 400 (0x190) is stored as
    // 90 01 00 00.
    static_assert(sizeof(T) == 4);
    std::uint32_t u = 0;
    if (store_) {
      std::memcpy(&u, &v, 4);
      for (int i = 0; i < 4; ++i) bytes_[at_ + std::size_t(i)] = std::uint8_t(u >> (8 * i));
    } else {
      for (int i = 0; i < 4; ++i) u |= std::uint32_t(bytes_[at_ + std::size_t(i)]) << (8 * i);
      std::memcpy(&v, &u, 4);
    }
    at_ += 4;
  }
  template <typename T, std::size_t N>
  void Words(T (&v)[N]) {
    for (T& w : v) Word(w);
  }
  // Raw bytes in both directions: nothing here puts a zero at the end of a text that was read, so
  // the Copy functions do that afterwards.
  void Bytes(void* p, std::size_t n) {
    if (store_)
      std::memcpy(bytes_ + at_, p, n);
    else
      std::memcpy(p, bytes_ + at_, n);
    at_ += n;
  }
  std::size_t at() const { return at_; }

 private:
  std::uint8_t* bytes_;
  bool store_;
  std::size_t at_ = 0;
};

// One list serves both storing and loading, so the two directions cannot drift apart. The order of
// the calls is the file format: adding, dropping or swapping a field moves each field behind it
// and makes existing files unreadable. That is why the unused and alignment fields are stored as
// well.
void Pack(UiData& d, Packer& p) {
  p.Words(d.localPlayerColorValue);
  p.Words(d.localPlayerTeam);
  p.Bytes(d.playerNames, sizeof d.playerNames);
  p.Bytes(d.mapName, sizeof d.mapName);
  p.Bytes(d.gameName, sizeof d.gameName);
  p.Bytes(d.commandLine, sizeof d.commandLine);
  p.Bytes(d.alignment842, sizeof d.alignment842);
  for (auto* w : {&d.hostSecondToggle}) p.Word(*w);
  p.Word(d.netComputerOpponent);
  p.Word(d.menuSounds);
  p.Word(d.hostingFlag);
  for (std::int32_t* w : {&d.multiplayer, &d.localPlayerCountLess1, &d.teamCountChoice, &d.flagsToWin,
                          &d.maxPlayers, &d.joinTimeChoice, &d.gameKind, &d.connectionKind})
    p.Word(*w);
  p.Word(d.unused892);
  for (std::int32_t* w : {&d.terrainDetail, &d.objectDetail, &d.shadowDetail, &d.pyroDetail, &d.lineOfSightDetail,
                          &d.fogDetail, &d.turretsOn, &d.samSitesOn, &d.gunTowersOn, &d.firstColorIndex,
                          &d.netComputerSkill, &d.godMode, &d.unlimitedAmmo, &d.unlimitedFuel, &d.carrierCheat,
                          &d.vehiclesCheat, &d.cdTrackTank, &d.cdTrackJeep, &d.cdTrackAsv, &d.cdTrackJet,
                          &d.cdTrackHeli, &d.cdTrackPtBoat, &d.cdOwnDisc, &d.musicLevel, &d.soundVolume,
                          &d.crosshairs, &d.centerTurret, &d.unused1004, &d.fullResolution, &d.unused1012,
                          &d.viewSize})
    p.Word(*w);
  p.Bytes(d.screenModuleName, sizeof d.screenModuleName);
  p.Word(d.unused1052);
  p.Word(d.videosOn);
  p.Bytes(d.controlPresetName, sizeof d.controlPresetName);
  p.Words(d.localPlayerColorIndex);
  for (std::int32_t* w : {&d.noLSwitch, &d.autoDetail}) p.Word(*w);
  p.Bytes(d.languageName, sizeof d.languageName);
  for (std::int32_t* w : {&d.jetMode, &d.heliMode, &d.cdTrackBunker, &d.computerSkill, &d.computerOpponent})
    p.Word(*w);
}

// A text field from a file ends inside its field.
template <std::size_t N>
void Terminate(char (&field)[N]) {
  field[N - 1] = '\0';
}

// Takes the fields that LoadUiConfig reads from [COMMON]. Together with CopyModule and CopyGame it
// divides up the record, and a new stored field has to be added to one of the three or a load will
// not bring it back. Two stored fields are left out of all three, screenModuleName and
// alignment842, and multiplayer is set from the load mode instead.
void CopyCommon(UiData& to, const UiData& from) {
  to.turretsOn = from.turretsOn;
  to.samSitesOn = from.samSitesOn;
  to.gunTowersOn = from.gunTowersOn;
  to.godMode = from.godMode;
  to.unlimitedAmmo = from.unlimitedAmmo;
  to.unlimitedFuel = from.unlimitedFuel;
  to.carrierCheat = from.carrierCheat;
  to.vehiclesCheat = from.vehiclesCheat;
  to.cdTrackTank = from.cdTrackTank;
  to.cdTrackJeep = from.cdTrackJeep;
  to.cdTrackAsv = from.cdTrackAsv;
  to.cdTrackJet = from.cdTrackJet;
  to.cdTrackHeli = from.cdTrackHeli;
  to.cdTrackPtBoat = from.cdTrackPtBoat;
  to.cdTrackBunker = from.cdTrackBunker;
  to.cdOwnDisc = from.cdOwnDisc;
  to.musicLevel = from.musicLevel;
  to.soundVolume = from.soundVolume;
  to.crosshairs = from.crosshairs;
  to.centerTurret = from.centerTurret;
  to.jetMode = from.jetMode;
  to.heliMode = from.heliMode;
  to.unused1004 = from.unused1004;
  to.unused1012 = from.unused1012;
  to.viewSize = from.viewSize;
  to.netComputerOpponent = from.netComputerOpponent;
  to.netComputerSkill = from.netComputerSkill;
  to.computerOpponent = from.computerOpponent;
  to.computerSkill = from.computerSkill;
  to.videosOn = from.videosOn;
  std::memcpy(to.languageName, from.languageName, sizeof to.languageName);
  Terminate(to.languageName);
}

// These levels come from the section named after the screen module, so each module gets back the
// levels saved while it was in use.
void CopyModule(UiData& to, const UiData& from) {
  to.terrainDetail = from.terrainDetail;
  to.objectDetail = from.objectDetail;
  to.shadowDetail = from.shadowDetail;
  to.pyroDetail = from.pyroDetail;
  to.lineOfSightDetail = from.lineOfSightDetail;
  to.fogDetail = from.fogDetail;
  to.autoDetail = from.autoDetail;
  to.fullResolution = from.fullResolution;
}

// Takes the game set-up from the section of the mode being loaded. The texts are copied whole and
// then ended by force, because bytes from a file need not contain a zero; a text that fills its
// field loses its last character.
void CopyGame(UiData& to, const UiData& from) {
  std::memcpy(to.playerNames, from.playerNames, sizeof to.playerNames);
  for (auto& name : to.playerNames) Terminate(name);
  std::memcpy(to.controlPresetName, from.controlPresetName, sizeof to.controlPresetName);
  Terminate(to.controlPresetName);
  std::memcpy(to.mapName, from.mapName, sizeof to.mapName);
  Terminate(to.mapName);
  std::memcpy(to.gameName, from.gameName, sizeof to.gameName);
  Terminate(to.gameName);
  std::memcpy(to.commandLine, from.commandLine, sizeof to.commandLine);
  Terminate(to.commandLine);
  to.hostSecondToggle = from.hostSecondToggle;
  to.menuSounds = from.menuSounds;
  to.hostingFlag = from.hostingFlag;
  to.localPlayerCountLess1 = from.localPlayerCountLess1;
  to.teamCountChoice = from.teamCountChoice;
  to.flagsToWin = from.flagsToWin;
  to.maxPlayers = from.maxPlayers;
  to.joinTimeChoice = from.joinTimeChoice;
  to.gameKind = from.gameKind;
  to.connectionKind = from.connectionKind;
  to.unused892 = from.unused892;
  to.unused1052 = from.unused1052;
  to.firstColorIndex = from.firstColorIndex;
  std::memcpy(to.localPlayerColorValue, from.localPlayerColorValue, sizeof to.localPlayerColorValue);
  std::memcpy(to.localPlayerTeam, from.localPlayerTeam, sizeof to.localPlayerTeam);
  std::memcpy(to.localPlayerColorIndex, from.localPlayerColorIndex, sizeof to.localPlayerColorIndex);
  to.noLSwitch = from.noLSwitch;
}

// A file name the configuration folder holds: no folders, no climbing out.
bool SafeFileName(const std::string& name) {
  // The colon is refused along with both slashes, so "C:x" fails just as "a\b" does. LoadUiConfig
  // puts the name it finds in the registry through the same test.
  return !name.empty() && name.find_first_of("/\\:") == std::string::npos && name != "." && name != ".." &&
         DataNameIsSafe(name.c_str());
}

// The file of the first player, "<name>.UI"; "DEFAULT.UI" when the name is unfit for a
// file name.
std::string PlayerFileName(const char* name) {
  // The name is tested for being empty on its own, because with the extension added it would be
  // ".UI", which is no longer an empty string. "ABCD" gives "ABCD.UI", while "A/B" gives the
  // default file.
  const std::string file = std::string(name ? name : "") + ".UI";
  return name && *name && SafeFileName(file) ? file : std::string(kDefaultFile);
}

// One DATA value: into `scratch` when it reads; otherwise `scratch` becomes a copy of
// the current record (so the fields then copied keep their values) and false. A
// value that is there but damaged is said once, naming the file and the section.
bool ReadData(ProfileFile& file, const char* section, UiData& scratch) {
  // The section stays selected after the call, so a caller that then wants a value from another
  // section has to select that one first.
  file.SetSection(section);
  std::uint8_t bytes[kUiDataSize];
  if (file.ReadStruct("DATA", bytes, sizeof bytes)) {
    UiDataFromBytes(bytes, scratch);
    return true;
  }
  // A DATA value that is simply absent, as in a file that never stored this section, gives false
  // without a message. Only text that is present but does not decode is reported.
  if (!file.ReadString("DATA").empty())
    ConsolePrintf("Warning: The settings file \"%s\" has a damaged DATA in [%s]; its fields keep their values.",
                  file.Path().c_str(), section);
  // The caller copies from scratch whether the read worked or not, so after a failure that copy
  // just writes the current values over themselves.
  scratch = s_uiData;
  return false;
}

}  // namespace

void UiDataToBytes(const UiData& data, std::uint8_t (&bytes)[kUiDataSize]) {
  // Pack takes a record it may change, since it also loads. Working on a copy lets the caller's
  // record stay const.
  UiData copy = data;
  Packer p(bytes, true);
  Pack(copy, p);
}

void UiDataFromBytes(const std::uint8_t (&bytes)[kUiDataSize], UiData& data) {
  // The cast is sound because a Packer made with store false only reads from the bytes.
  Packer p(const_cast<std::uint8_t*>(bytes), false);
  Pack(data, p);
}

// Fields not set here, such as connectionKind, localPlayerTeam and commandLine, keep what they
// hold. The detail levels depend on g_screenModuleName, so that name has to be settled before this
// runs.
int UiDataDefaults() {
  UiData& d = s_uiData;
  // The game.
  d.netComputerOpponent = 0;
  d.menuSounds = 1;
  d.hostingFlag = 0;
  d.multiplayer = 0;
  d.localPlayerCountLess1 = 0;
  d.teamCountChoice = 2;
  d.flagsToWin = 1;
  d.maxPlayers = 16;
  d.joinTimeChoice = 2;
  d.gameKind = 400;
  SetText(d.gameName, "GameName");
  SetText(d.languageName, "English");
  for (int slot = 0; slot < 4; ++slot) SetText(d.playerNames[slot], LocalPlayerName(slot));
  // The detail levels: the software module draws little by default.
  const bool soft = std::strcmp(g_screenModuleName, kSoftModuleName) == 0;
  for (std::int32_t* level : {&d.terrainDetail, &d.objectDetail, &d.shadowDetail, &d.pyroDetail,
                              &d.lineOfSightDetail})
    *level = soft ? 0 : 100;
  // Fog starts at 100 with the software module too, so it stays out of the loop above.
  d.fogDetail = 100;
  // The options.
  d.turretsOn = d.samSitesOn = d.gunTowersOn = 100;
  d.netComputerSkill = 50;
  d.godMode = d.unlimitedAmmo = d.unlimitedFuel = d.carrierCheat = d.vehiclesCheat = 0;
  d.cdTrackTank = d.cdTrackJeep = d.cdTrackAsv = d.cdTrackJet = d.cdTrackHeli = d.cdTrackPtBoat = -1;
  d.cdOwnDisc = 0;
  d.crosshairs = 100;
  d.centerTurret = 0;
  d.unused1004 = 50;
  d.fullResolution = 1;
  d.unused1012 = 50;
  d.viewSize = 100;
  d.autoDetail = 100;
  d.jetMode = 0;
  d.heliMode = 100;
  d.computerSkill = 50;
  d.computerOpponent = 1;
  // The colours: numbers first, the colour values from them.
  d.firstColorIndex = 9;
  // Indexes into kPlayerColours: slot 0 gets number 9 and so the value 0x57FF57, slot 1 gets
  // number 5 and 0x00FFFF. The number and the value are stored separately and have to be changed
  // together.
  const std::int32_t colours[4] = {9, 5, 6, 7};
  for (int i = 0; i < 4; ++i) {
    d.localPlayerColorIndex[i] = colours[i];
    d.localPlayerColorValue[i] = kPlayerColours[colours[i]];
  }
  // The music and the menus.
  d.musicLevel = 75;
  d.soundVolume = 75;
  d.cdTrackBunker = -1;
  SetText(d.screenModuleName, g_screenModuleName);
  d.videosOn = 100;
  SetText(d.controlPresetName, "Default");
  d.noLSwitch = 1;
  // The map: the first map file there is, without its extension.
  const std::vector<std::string> maps = plat::ListFolder("Data\\Maps", "*.map");
  // The length test passes over a file called just ".map", which would leave an empty name.
  // "Arena.map" becomes "Arena"; without a map file the field keeps its value.
  if (!maps.empty() && maps.front().size() > 4)
    SetText(d.mapName, maps.front().substr(0, maps.front().size() - 4).c_str());
  // Comes after the preset name is set, since that name decides which controls are applied.
  ControlsApplyPreset(d.controlPresetName);
  return 1;
}

// The file is named after the first player as the record stands now, so a changed player name
// starts a new file and leaves the old one alone.
int SaveUiConfig() {
  UiData& d = s_uiData;
  const std::string file = PlayerFileName(d.playerNames[0]);
  // The registry value is set before anything is written to disk, and when it cannot be set no
  // file is touched.
  if (!RegSetString(kLastGameValue, file.c_str())) return 0;
  const std::string folder = GetConfigFolder();
  if (!plat::CreateFolderPath(folder)) {
    ConsolePrintf("ERROR: Can't make the configuration folder \"%s\"; the settings were not saved.", folder.c_str());
    return 0;
  }
  ProfileFile profile;
  profile.Open(file.c_str(), true);
  // The flag is worked out afresh from the other choices: a second local player
  // (localPlayerCountLess1 of 1) makes the game count as multiplayer even when the connection kind
  // is single. This must come before the record is turned into bytes, because it also picks
  // LAST_MULTI_MODE and the last section.
  d.multiplayer = d.localPlayerCountLess1 != 0 || d.connectionKind != kConnectionKindSingle ? 1 : 0;
  if (!d.multiplayer) d.localPlayerCountLess1 = 0;
  std::uint8_t bytes[kUiDataSize];
  // The same bytes go into each section written below; the sections differ only in which fields a
  // load takes from them.
  UiDataToBytes(d, bytes);
  // Each step stops the save at its first failure; the sections written before stay.
  const auto section = [&profile](const char* name) {
    // Answers true so that choosing a section can stand as a link in the && chain below.
    profile.SetSection(name);
    return true;
  };
  // The order matters, since each write goes to the section selected just before it. An empty
  // module name skips that section without failing the save. Only the section of the current mode
  // is written, so the set-up of the other mode is not replaced.
  const bool ok = section("TARVEXII") && profile.WriteInt("CONFIGVERSION", kConfigVersion) &&
                  profile.WriteInt("SIZEOFUIDATA", long(kUiDataSize)) && section("COMMON") &&
                  profile.WriteInt("LAST_MULTI_MODE", d.multiplayer ? 2 : 1) &&
                  profile.WriteStruct("DATA", bytes, sizeof bytes) &&
                  (!*g_screenModuleName ||
                   (section(g_screenModuleName) && profile.WriteStruct("DATA", bytes, sizeof bytes))) &&
                  section(d.multiplayer ? "MULTIPLAYER" : "SINGLEPLAYER") &&
                  profile.WriteStruct("DATA", bytes, sizeof bytes);
  if (!ok) ConsolePrintf("ERROR: The settings file \"%s\" could not be written.", profile.Path().c_str());
  profile.Close();
  return ok ? 1 : 0;
}

// The answer starts at 0 and becomes 1 only once the file's version and size match; any section
// that then fails sets it back to 0, but the remaining sections are still tried.
int LoadUiConfig(const char* name, int mode) {
  UiData& d = s_uiData;
  int answer = 0;
  std::string file;
  if (name) {
    file = PlayerFileName(name);
  } else {
    const char* last = RegGetString(kLastGameValue, kDefaultFile);
    file = last && SafeFileName(last) ? last : kDefaultFile;
  }
  ProfileFile profile;
  profile.Open(file.c_str(), false);
  // With no file the record is left as it is and the answer stays 0, though the control preset is
  // still applied at the end.
  if (plat::FileExists(profile.Path())) {
    profile.SetSection("TARVEXII");
    // The fallback of -1 matches neither expected number, so a file without these entries is
    // turned down like one of another kind.
    const long version = profile.ReadInt("CONFIGVERSION", -1);
    const long size = profile.ReadInt("SIZEOFUIDATA", -1);
    if (version != kConfigVersion || size != long(kUiDataSize)) {
      ConsolePrintf("Warning: The settings file \"%s\" is of another kind ([TARVEXII] CONFIGVERSION %ld, "
                    "SIZEOFUIDATA %ld); it was not read.",
                    profile.Path().c_str(), version, size);
    } else {
      answer = 1;
      UiData scratch;
      if (!ReadData(profile, "COMMON", scratch)) answer = 0;
      CopyCommon(d, scratch);
      // The name is tested first, so no section with an empty name is ever asked for. In that case
      // ReadData has not run and scratch still holds the [COMMON] record; copying the current
      // record into it keeps CopyModule from taking the detail levels found there.
      if (!*g_screenModuleName || !ReadData(profile, g_screenModuleName, scratch)) {
        answer = 0;
        scratch = d;
      }
      CopyModule(d, scratch);
      // ReadData may have left the module's section selected, and LAST_MULTI_MODE is stored under
      // [COMMON].
      profile.SetSection("COMMON");
      if (mode == 0) mode = int(profile.ReadInt("LAST_MULTI_MODE", 1));
      if (mode == 2) {
        if (!ReadData(profile, "MULTIPLAYER", scratch)) answer = 0;
      } else if (mode == 1) {
        if (!ReadData(profile, "SINGLEPLAYER", scratch)) answer = 0;
      }
      CopyGame(d, scratch);
      // The flag follows the mode asked for and not the stored bytes. Single play also drops any
      // further local players, which keeps the record in line with the rule SaveUiConfig uses.
      if (mode == 1) {
        d.localPlayerCountLess1 = 0;
        d.multiplayer = 0;
      } else {
        d.multiplayer = 1;
      }
    }
  }
  profile.Close();
  // Runs on each path, even when nothing was read, and after CopyGame, which may have brought in
  // another preset name.
  ControlsApplyPreset(d.controlPresetName);
  return answer;
}

void InitUiData() {
  // The defaults were set at start-up, before the command line ran.
  LoadUiConfig(nullptr, 0);
  // The script has to run after the load, because LoadUiConfig applies a control preset and would
  // otherwise do so on top of the script's settings. Clearing the flag keeps a second call from
  // running it again.
  if (g_controlsPending) {
    ExecuteCommandLine("exec controls.cfg");
    g_controlsPending = 0;
  }
}

// The index is tested before the lookup: 19 gives 0xBBFFBF, while 20 and -1 give 0.
std::uint32_t LocalPlayerColourValue(int index) { return index >= 0 && index < 20 ? kPlayerColours[index] : 0; }
