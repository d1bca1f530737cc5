// The kinds of file mkdata makes. A description line names a kind, the file to
// write below the Data folder and the kind's parameters:
//
//   wav  Sounds/beep.wav  rate=22050 ms=300 tone=880 volume=0.4
//
// A new kind is one source file with its Generate function plus one row in the
// table of generators.cpp.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace mkdata {

// The parameters of one description line, with typed look-ups that record the
// first problem (a missing or malformed value) in `error`.
class Params {
 public:
  explicit Params(std::map<std::string, std::string> values) : values_(std::move(values)) {}

  double Number(const std::string& key, double fallback);
  long Integer(const std::string& key, long fallback, long min, long max);
  std::string Text(const std::string& key, const std::string& fallback);
  // Keys that no look-up asked for: reported as errors, to catch misspellings.
  std::vector<std::string> Unused() const;

  std::string error;
  // The folder of the description file (sources that a line names are found there).
  std::string folder;

 private:
  std::map<std::string, std::string> values_;
  std::map<std::string, bool> used_;
};

// Makes the bytes of one file; false (and params.error set) when the
// description cannot be made.
using GenerateFn = bool (*)(Params& params, std::vector<std::uint8_t>& out);

struct Generator {
  const char* kind;
  GenerateFn generate;
};

const Generator* FindGenerator(const std::string& kind);

// The generators, one per source file.
bool GenerateWav(Params& params, std::vector<std::uint8_t>& out);
bool GenerateSoftBackground(Params& params, std::vector<std::uint8_t>& out);
bool GenerateSoftTexture(Params& params, std::vector<std::uint8_t>& out);
bool GenerateCdManifest(Params& params, std::vector<std::uint8_t>& out);
bool GenerateCdTrack(Params& params, std::vector<std::uint8_t>& out);
bool GenerateGlideTexture(Params& params, std::vector<std::uint8_t>& out);
bool GenerateHudTexture(Params& params, std::vector<std::uint8_t>& out);
bool GenerateMmg(Params& params, std::vector<std::uint8_t>& out);
bool GenerateSprite(Params& params, std::vector<std::uint8_t>& out);
bool GenerateModelTexture(Params& params, std::vector<std::uint8_t>& out);
bool GenerateMap(Params& params, std::vector<std::uint8_t>& out);
bool GenerateMapView(Params& params, std::vector<std::uint8_t>& out);
bool GenerateBuilding(Params& params, std::vector<std::uint8_t>& out);
bool GenerateLobbyBackground(Params& params, std::vector<std::uint8_t>& out);
bool GenerateMapPicture(Params& params, std::vector<std::uint8_t>& out);
bool GenerateSmk(Params& params, std::vector<std::uint8_t>& out);
bool GenerateUiArt(Params& params, std::vector<std::uint8_t>& out);
bool GenerateLanguageFile(Params& params, std::vector<std::uint8_t>& out);
bool GenerateVfg(Params& params, std::vector<std::uint8_t>& out);
bool GenerateLayout(Params& params, std::vector<std::uint8_t>& out);
bool GenerateText(Params& params, std::vector<std::uint8_t>& out);

// A menu picture as its drawing steps make it (uiart sources): 0x00RRGGBB pixels, row
// 0 at the top, and the bits of the file to write (8 or 24).
struct UiPicture {
  int width = 0, height = 0, bits = 24;
  std::vector<std::uint32_t> pixels;
};
bool DrawUiArt(const std::string& path, UiPicture& picture, std::string& error);
// The BMP file of a picture; false (error set) when a colour would turn transparent on
// the menus' display or an 8-bit picture has too many colours.
bool EncodeUiArt(const UiPicture& picture, const std::string& path, std::vector<std::uint8_t>& out,
                 std::string& error);

}  // namespace mkdata
