// The lobby plug-in as a lobby host sees it: the library loaded by plat::ModuleLoad
// (fresh for each test, so its module state starts anew), a 640 x 480 host window, a
// game folder with "data/config" and "data/maps", and a fresh TARVEX_HOME.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/writers/bmp_writer.h"
#include "lobbylink/lobby_exports.h"
#include "platform/system/files.h"
#include "platform/input/keys.h"
#include "platform/system/module.h"
#include "platform/system/registry.h"
#include "platform/system/system.h"
#include "platform/display/window.h"
#include "tests/support/temp_folder.h"

namespace lobbytest {

using lobby::OfferSettings;

// The offer box sits in the middle of the 640 x 480 window.
inline constexpr int kBoxLeft = (640 - 400) / 2;
// With the 400 x 190 box centred, its top left corner is at (120, 145).
inline constexpr int kBoxTop = (480 - 190) / 2;
inline constexpr std::uint32_t kCyan = 0x00FFFF;

inline OfferSettings MakeOffer(int type, int flags, int teams, int join, bool autoAssign, const char* map) {
  OfferSettings o{};
  o.tag = 1;
  o.gameType = std::uint8_t(type);
  o.flagsToWin = std::uint8_t(flags);
  // The team count starts at bit 0, the join value at bit 3, and bit 6 is automatic assignment.
  // Both numbers must stay below 8 or they run into the next field. Example: 2 teams, join 3 and
  // automatic assignment give 2 | 24 | 64 = 0x5A.
  o.options = std::uint32_t(teams) | std::uint32_t(join) << 3 | (autoAssign ? 0x40u : 0u);
  std::strncpy(o.mapName, map, sizeof o.mapName);
  return o;
}

// Where the radio of team i (0 "Most Needed") is, as the Team offer without
// automatic assignment lays out its text in the box.
inline void RadioPoint(int team, int& x, int& y) {
  const int selectTop = kBoxTop + 22 + 22 + 14 + 22 + 22;  // map, mode, assignment, flags, join time
  const int mostNeededTop = selectTop + 14;
  const int rowTop = mostNeededTop + 14;
  // team indexes this array, so it must be 0 to 4. Teams 1 to 4 share one row, 44 pixels apart.
  // Team 2 gives x = 120 + 60 + 7 = 187 and y = 275 + 7 = 282; team 0 gives (143, 268).
  const int radioLeft[] = {kBoxLeft + 16, kBoxLeft + 16, kBoxLeft + 60, kBoxLeft + 104, kBoxLeft + 148};
  x = radioLeft[team] + 7;
  y = (team == 0 ? mostNeededTop : rowTop) + 7;
}

// The explicit length keeps zero bytes, which a string built from the pointer alone would stop at.
inline std::string Bytes(const void* p, std::size_t n) { return std::string(static_cast<const char*>(p), n); }

inline std::string Bmp(const BmpPicture& p) {
  const std::vector<std::uint8_t> b = EncodeBmp(p);
  return std::string(b.begin(), b.end());
}

// Wraps the library's six entry points for the tests. The wrappers that open, change or click pump
// the message queue before they return, so a following Shot sees the result.
class LobbyTest : public testsupport::TempHomeTest {
 protected:
  void SetUp() override {
    TempHomeTest::SetUp();
    Load(std::string(TARVEX_TEST_GAME_DIR) + "/lobbylink.so");
    plat::WindowDesc desc;
    desc.title = "Lobby test";
    host_ = plat::WindowCreate(desc);
    ASSERT_NE(host_, nullptr);
    game_.Write("data/config/readme.txt", "launch files go here\n");
    folder_ = game_.str();
  }
  void TearDown() override {
    // close_ points into the library's code, so it has to run before ModuleFree.
    if (close_) close_();
    plat::WindowDestroy(host_);
    plat::ModuleFree(module_);
    TempHomeTest::TearDown();
  }

  // Can also be called in the middle of a test to change to another library. The earlier one is
  // closed and freed first, and all six pointers are fetched again because the old ones lead into
  // unloaded code.
  void Load(const std::string& path) {
    if (module_) {
      if (close_) close_();
      plat::ModuleFree(module_);
    }
    module_ = plat::ModuleLoad(path);
    ASSERT_NE(module_, nullptr) << plat::ModuleLastError();
    open_ = reinterpret_cast<lobby::OpenOfferFn>(plat::ModuleSymbol(module_, lobby::kOpenOfferName));
    close_ = reinterpret_cast<lobby::CloseOfferFn>(plat::ModuleSymbol(module_, lobby::kCloseOfferName));
    changed_ = reinterpret_cast<lobby::OfferChangedFn>(plat::ModuleSymbol(module_, lobby::kOfferChangedName));
    modify_ = reinterpret_cast<lobby::ModifyOfferFn>(plat::ModuleSymbol(module_, lobby::kModifyOfferName));
    prelaunch_ = reinterpret_cast<lobby::PrelaunchOfferFn>(plat::ModuleSymbol(module_, lobby::kPrelaunchOfferName));
    negotiation_ = reinterpret_cast<lobby::NegotiationFn>(plat::ModuleSymbol(module_, lobby::kNegotiationRequiredName));
    ASSERT_TRUE(open_ && close_ && changed_ && modify_ && prelaunch_ && negotiation_);
  }

  int Open() {
    // The offer and size the library fills in are dropped. A test that needs certain settings
    // passes them through Change.
    OfferSettings offer{};
    int size = 0;
    char error[128] = {};
    const int r = open_(host_, folder_.c_str(), &offer, &size, error, sizeof error);
    // A failure is recorded with the library's own text, but the test goes on and gets the code
    // back.
    if (r != 0) ADD_FAILURE() << "MPOpenOffer: " << error;
    Pump();
    return r;
  }
  int Change(const OfferSettings& offer) {
    const int r = changed_(nullptr, &offer, int(sizeof offer));
    Pump();
    return r;
  }
  void Click(int x, int y) {
    // Posting only queues the click; the Pump after it delivers it to the window.
    plat::PostWindowMessage(host_, plat::kMsgLButtonDown, 1, plat::LParam(plat::MousePosition(x, y)));
    Pump();
  }
  static void Pump() {
    plat::Message m;
    while (plat::PeekWindowMessage(m)) plat::DispatchWindowMessage(m);
  }
  plat::Frame Shot() const {
    plat::Frame f;
    EXPECT_TRUE(plat::WindowLastFrame(host_, f));
    return f;
  }
  int Prelaunch(const OfferSettings& offer, const char* text = "", char* out = nullptr) {
    // Takes the output text when the caller does not want it. A caller's own buffer should be this
    // large as well.
    char local[lobby::kPrelaunchTextMax + 1];
    return prelaunch_(nullptr, folder_.c_str(), text, out ? out : local, nullptr, &offer);
  }
  std::string LaunchFile() const { return game_.Read("data/config/Lobby.cfg"); }
  bool LaunchFileExists() const { return std::filesystem::exists(game_.path() / "data/config/Lobby.cfg"); }
  static bool RegistryDword(const char* name, std::uint32_t& value) {
    auto key = plat::RegistryKey::Open("Software\\Quendral\\TarvexII\\1.0", plat::RegAccess::Read);
    plat::RegValue v;
    // A missing key, a missing value and a value of another type all return false and leave value
    // untouched.
    if (!key || !key->Query(name, v) || v.type != plat::RegType::Dword) return false;
    value = v.dword;
    return true;
  }
  // The background's size, from the resource's header.
  static void BackgroundSize(int& width, int& height) {
    std::vector<std::uint8_t> b;
    ASSERT_TRUE(plat::ReadWholeFile(std::string(TARVEX_TEST_GAME_DIR) + "/lobbylink-101.bmp", b));
    // In a BMP file the width is at byte 18 and the height at byte 22, four bytes each, so 26
    // bytes are needed. Only the low two bytes are combined, lowest first: 0x90, 0x01 gives 400.
    // The sizes come back by reference because ASSERT needs a function returning void.
    ASSERT_GE(b.size(), 26u);
    width = int(b[18] | b[19] << 8);
    height = int(b[22] | b[23] << 8);
  }

  // Null until the first Load, which is how Load knows whether there is a library to unload.
  plat::Module* module_ = nullptr;
  lobby::OpenOfferFn open_ = nullptr;
  lobby::CloseOfferFn close_ = nullptr;
  lobby::OfferChangedFn changed_ = nullptr;
  lobby::ModifyOfferFn modify_ = nullptr;
  lobby::PrelaunchOfferFn prelaunch_ = nullptr;
  lobby::NegotiationFn negotiation_ = nullptr;
  plat::Window* host_ = nullptr;
  testsupport::TempFolder game_;
  std::string folder_;
};

}  // namespace lobbytest
