// Offers from other players through the lobby plug-in: the first 24 bytes of an input
// are the offer (its length is the size passed), the next four a click in the window;
// an offer shown is painted. Refused offers leave the window alone, shown ones never
// read past the window's five team rectangles or an unended map name.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/writers/bmp_writer.h"
#include "lobbylink/lobbylink_state.h"
#include "lobbylink/offer_settings.h"
#include "platform/input/keys.h"
#include "platform/system/system.h"
#include "platform/display/window.h"
#include "tests/fuzz/fuzz_folder.h"

extern "C" int MPOpenOffer(plat::Window* parent, const char* gameFolder, lobby::OfferSettings* offer, int* offerSize,
                           char* errorText, int errorTextSize);
extern "C" int MPOnOfferChanged(void*, const lobby::OfferSettings* offer, int size);

namespace {

void Write(const std::filesystem::path& file, const BmpPicture& picture) {
  std::filesystem::create_directories(file.parent_path());
  const std::vector<std::uint8_t> bytes = EncodeBmp(picture);
  fuzzsupport::WriteInput(file, bytes.data(), bytes.size());
}

void Pump() {
  plat::Message m;
  while (plat::PeekWindowMessage(m)) plat::DispatchWindowMessage(m);
}

// The plug-in's resource and a game folder with a map picture, and the open offer.
plat::Window* OpenOnce() {
  static plat::Window* host = [] {
    plat::SetEnv("SDL_VIDEODRIVER", "offscreen");
    const std::filesystem::path folder = fuzzsupport::ScratchFolder("lobby_offer");
    BmpPicture background;
    background.Resize(40, 30, 8);
    for (int i = 0; i < 256; ++i) background.palette[std::size_t(i)] = std::uint32_t(i) * 0x010101u;
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x) background.SetIndex(x, y, std::uint8_t(x * 6));
    Write(folder / "lobbylink-101.bmp", background);
    BmpPicture sun;
    sun.Resize(17, 13, 24);
    for (int y = 0; y < 13; ++y)
      for (int x = 0; x < 17; ++x) sun.SetRgb(x, y, (x + y) % 3 ? 0x00FFFF : 0x804020);
    Write(folder / "game/data/maps/Sun.bmp", sun);
    lobby::SetModuleFolder(folder.string());
    plat::WindowDesc desc;  // smaller than the box: its clipping is fuzzed too
    desc.width = 320;
    desc.height = 200;
    plat::Window* window = plat::WindowCreate(desc);
    lobby::OfferSettings offer;
    int size = 0;
    char error[64];
    if (!window || MPOpenOffer(window, (folder / "game").c_str(), &offer, &size, error, sizeof error) != 0)
      __builtin_trap();
    return window;
  }();
  return host;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  plat::Window* host = OpenOnce();
  // The offer's bytes in a buffer of their own, so that a short one is caught reading past them.
  std::vector<std::uint8_t> offer(data, data + std::min<std::size_t>(size, lobby::kOfferSize));
  // Inputs of 25 bytes pass a size of 25 (refused unread); longer ones carry a click.
  const int passed = size == lobby::kOfferSize + 1 ? int(size) : int(offer.size());
  const int result =
      MPOnOfferChanged(nullptr, reinterpret_cast<const lobby::OfferSettings*>(offer.data()), passed);
  if (result != 0 && result != 1) __builtin_trap();
  if (size >= lobby::kOfferSize + 4) {
    const int x = data[24] | (data[25] & 1) << 8, y = data[26] | (data[27] & 1) << 8;
    plat::PostWindowMessage(host, plat::kMsgLButtonDown, 1, plat::LParam(plat::MousePosition(x, y)));
  }
  Pump();  // an offer shown is painted
  return 0;
}
