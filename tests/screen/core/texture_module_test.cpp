// Textures of the Glide screen module through the game's binding, headless: loading
// pictures of every kind and comparing their texels with the source, the ".3dx" cache
// written at the first load and read silently at the next, reference counts, scheme
// letters, shared palettes and NCC tables, texture memory evicted in least-recently-
// used order at the stand-in board's real addresses, damaged files, and a screenshot.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/writers/pcx_writer.h"
#include "common/writers/tga_writer.h"
#include "game/core/console/console.h"
#include "game/core/console/console_output.h"
#include "game/core/data/db_schema.h"
#include "game/core/data/file_service.h"
#include "game/core/screen/screen_binding.h"
#include "interface/map_data.h"
#include "platform/glide/glide.h"
#include "tests/support/program/console_capture.h"
#include "tests/support/map_builder.h"
#include "tests/support/screen_module_fixture.h"

namespace {

namespace G = plat::Glide;
namespace fs = std::filesystem;

const std::string kModulePath = std::string(TARVEX_TEST_GAME_DIR) + "/Data/DLL/gfx_glide.so";

std::vector<std::string> Calls(const std::string& name) {
  std::vector<std::string> out;
  for (const auto& c : G::RecordedCalls())
    if (c.name == name) out.push_back(c.args);
  return out;
}

std::uint32_t Address(const std::string& args) {  // "0, 0x1234, 3, {...}"
  return std::uint32_t(std::stoul(args.substr(args.find("0x")), nullptr, 16));
}

std::uint16_t Rgb565(std::uint32_t rgb) {
  return std::uint16_t(((rgb >> 19) & 0x1F) << 11 | ((rgb >> 10) & 0x3F) << 5 | ((rgb >> 3) & 0x1F));
}

// What the texture kit makes of a colour: each component rounded to its bits.
unsigned Q(unsigned v, unsigned max) { return unsigned(std::lround(double(v) * max / 255.0)); }
std::uint16_t To565(std::uint32_t c) {
  return std::uint16_t(Q((c >> 16) & 0xFF, 31) << 11 | Q((c >> 8) & 0xFF, 63) << 5 | Q(c & 0xFF, 31));
}
std::uint16_t To4444(std::uint32_t c) {
  return std::uint16_t(Q(c >> 24, 15) << 12 | Q((c >> 16) & 0xFF, 15) << 8 | Q((c >> 8) & 0xFF, 15) << 4 |
                       Q(c & 0xFF, 15));
}
std::uint16_t To1555(std::uint16_t v) { return v; }

// A picture whose every pixel differs from its neighbours, so that a row or channel
// out of place shows.
std::uint32_t PatternColour(int x, int y) {
  return 0xFF000000u | std::uint32_t((x * 37 + y * 11) & 0xFF) << 16 | std::uint32_t((y * 53 + 7) & 0xFF) << 8 |
         std::uint32_t((x * 19 + y * 29 + 3) & 0xFF);
}

TgaPicture Pattern(int w, int h, int bits, bool rle) {
  TgaPicture p;
  p.Resize(w, h, bits);
  p.runLength = rle;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p.Set(x, y, PatternColour(x, y) & (bits == 32 ? 0xFFFFFFFFu : 0xFFFFFFu));
  if (bits == 32)
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) p.pixels[std::size_t(y * w + x)] = (p.pixels[std::size_t(y * w + x)] & 0xFFFFFF) | std::uint32_t((x * 8) & 0xFF) << 24;
  return p;
}

TgaPicture Solid(int w, int h, std::uint32_t rgb) {
  TgaPicture p;
  p.Resize(w, h);
  p.runLength = true;
  for (auto& px : p.pixels) px = rgb;
  return p;
}

class TextureModuleTest : public testsupport::ScreenModuleTest {
 protected:
  void SetUp() override {
    ScreenModuleTest::SetUp();
    graphics_ = HomeData() / "Graphics";
    fs::create_directories(graphics_);
  }

  void Start() {
    ASSERT_EQ(StartScreenModule(kModulePath.c_str()), kResultOk);
    testsupport::ClearConsoleLines();
  }
  void Put(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(graphics_ / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  std::vector<std::uint8_t> Cache(const std::string& name) {
    std::ifstream in(graphics_ / (name + ".3dx"), std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  Texture* Add(const char* name) {
    Texture* t = nullptr;
    EXPECT_EQ(g_screenApi.TextureAdd(name, &t, 0), kResultOk) << name;
    return t;
  }
  std::uint16_t Pixel(int x, int y) const {
    const std::uint16_t* front = G::FrontBuffer();
    return front ? front[y * g_screenHost.screenWidth + x] : 0;
  }

  fs::path graphics_;
};

// ---- Pictures, conversion and the cache -------------------------------------------------

// A 16-bit TGA, which the writer does not make: header and raw ARGB 1:5:5:5 words.
std::vector<std::uint8_t> Tga16(int w, int h, const std::vector<std::uint16_t>& topDown) {
  ByteWriter b;
  for (int v : {0, 0, 2, 0, 0, 0, 0, 0}) b.U8(std::uint8_t(v));
  b.U16(0);
  b.U16(0);
  b.U16(std::uint16_t(w));
  b.U16(std::uint16_t(h));
  b.U8(16);
  b.U8(0);
  for (int y = h - 1; y >= 0; --y)
    for (int x = 0; x < w; ++x) b.U16(topDown[std::size_t(y * w + x)]);
  return std::move(b.bytes());
}

TEST_F(TextureModuleTest, PicturesOfEveryKindKeepTheirTexels) {
  Start();
  struct Case {
    const char* name;
    std::vector<std::uint8_t> file;
    const char* ext;
    int w, h;       // of the picture
    int format;     // of the texture
    int tw, th;     // of the texture
    int aspect;
    std::uint16_t (*expect)(int x, int y);
  };
  static const std::vector<std::uint16_t> argb1555 = {0x8000 | 0x7C00, 0x03E0, 0x801F, 0x7FFF};
  // The palette pictures: indexes into a palette of the pattern's colours.
  auto paletted = [](int w, int h) {
    TgaPicture p;
    p.Resize(w, h, 8);
    for (int i = 0; i < 256; ++i) p.palette.push_back(PatternColour(i, i) & 0xFFFFFF);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) p.pixels[std::size_t(y * w + x)] = std::uint32_t((x + 3 * y) & 0xFF);
    return p;
  };
  auto pcx = [&](int planes) {
    PcxPicture p;
    p.width = 32;
    p.height = 16;
    p.planes = planes;
    const TgaPicture src = planes == 1 ? paletted(32, 16) : Pattern(32, 16, 24, false);
    p.pixels = src.pixels;
    p.palette = src.palette;
    return EncodePcx(p);
  };
  TgaPicture mapped = paletted(32, 16);
  TgaPicture mappedRle = mapped;
  mappedRle.runLength = true;
  const std::vector<Case> cases = {
      {"Tga24", EncodeTga(Pattern(256, 128, 24, false)), "tga", 256, 128, 10, 256, 128, 2,
       [](int x, int y) { return To565(PatternColour(x, y)); }},
      {"Tga24Rle", EncodeTga(Pattern(64, 256, 24, true)), "tga", 64, 256, 10, 64, 256, 5,
       [](int x, int y) { return To565(PatternColour(x, y)); }},
      {"Tga32", EncodeTga(Pattern(32, 32, 32, false)), "tga", 32, 32, 12, 32, 32, 3,
       [](int x, int y) { return To4444((PatternColour(x, y) & 0xFFFFFF) | std::uint32_t((x * 8) & 0xFF) << 24); }},
      {"Tga32Rle", EncodeTga(Pattern(32, 32, 32, true)), "tga", 32, 32, 12, 32, 32, 3,
       [](int x, int y) { return To4444((PatternColour(x, y) & 0xFFFFFF) | std::uint32_t((x * 8) & 0xFF) << 24); }},
      {"Tga8", EncodeTga(mapped), "tga", 32, 16, 10, 32, 16, 2,
       [](int x, int y) { return To565(PatternColour((x + 3 * y) & 0xFF, (x + 3 * y) & 0xFF)); }},
      {"Tga8Rle", EncodeTga(mappedRle), "tga", 32, 16, 10, 32, 16, 2,
       [](int x, int y) { return To565(PatternColour((x + 3 * y) & 0xFF, (x + 3 * y) & 0xFF)); }},
      {"Tga16", Tga16(2, 2, argb1555), "tga", 2, 2, 11, 2, 2, 3,
       [](int x, int y) { return To1555(argb1555[std::size_t(y * 2 + x)]); }},
      {"Pcx8", pcx(1), "pcx", 32, 16, 10, 32, 16, 2,
       [](int x, int y) { return To565(PatternColour((x + 3 * y) & 0xFF, (x + 3 * y) & 0xFF)); }},
      {"Pcx24", pcx(3), "pcx", 32, 16, 10, 32, 16, 2, [](int x, int y) { return To565(PatternColour(x, y)); }},
      // Sizes the board cannot take are shrunk to legal ones.
      {"Odd", EncodeTga(Solid(100, 100, 0x0000FF)), "tga", 100, 100, 10, 64, 64, 3,
       [](int, int) { return To565(0x0000FF); }},
      {"Huge", EncodeTga(Solid(512, 512, 0x00FF00)), "tga", 512, 512, 10, 256, 256, 3,
       [](int, int) { return To565(0x00FF00); }},
  };
  G::SetRecording(true);
  for (const Case& c : cases) {
    Put(std::string(c.name) + "." + c.ext, c.file);
    testsupport::ClearConsoleLines();
    G::ClearRecording();
    Texture* t = Add(c.name);
    ASSERT_NE(t, nullptr) << c.name;
    EXPECT_EQ(testsupport::CountConsoleLines("Converting \"" + std::string(c.name) + "\" to 3DFX Format"), 1) << c.name;
    const std::vector<std::uint8_t> cache = Cache(c.name);
    ASSERT_GT(cache.size(), 1056u) << c.name;
    EXPECT_EQ(LoadU32(&cache[0]), std::uint32_t(c.tw)) << c.name;
    EXPECT_EQ(LoadU32(&cache[4]), std::uint32_t(c.th)) << c.name;
    EXPECT_EQ(LoadU32(&cache[20]), std::uint32_t(c.format)) << c.name;
    EXPECT_EQ(LoadU32(&cache[1052]) + 1056, cache.size()) << c.name;
    if (c.tw == c.w && c.th == c.h) {
      int wrong = 0;
      for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) wrong += LoadU16(&cache[1056 + 2 * std::size_t(y * c.w + x)]) != c.expect(x, y);
      EXPECT_EQ(wrong, 0) << c.name;
    } else {
      EXPECT_EQ(LoadU16(&cache[1056]), c.expect(0, 0)) << c.name;
    }
    // The record's aspect code, as the board receives it.
    g_screenApi.TextureSelect(t);
    const auto sources = Calls("TexSource");
    ASSERT_EQ(sources.size(), 1u) << c.name;
    EXPECT_NE(sources[0].find("aspect " + std::to_string(c.aspect) + " format " + std::to_string(c.format)),
              std::string::npos)
        << c.name << ": " << sources[0];
  }
}

TEST_F(TextureModuleTest, CacheIsWrittenOnceAndReadSilentlyAfterwards) {
  Put("Crate.tga", EncodeTga(Pattern(64, 64, 24, true)));
  Start();
  Texture* t = Add("Crate");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(testsupport::CountConsoleLines("Converting \"Crate\" to 3DFX Format"), 1);
  const std::vector<std::uint8_t> first = Cache("Crate");
  ASSERT_EQ(first.size(), 1056u + LoadU32(&first[1052]));
  StopScreenModule();

  // The next start loads the cache without converting, even with the picture gone.
  fs::remove(graphics_ / "Crate.tga");
  Start();
  t = Add("Crate");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(testsupport::CountConsoleLines("Converting"), 0);
  EXPECT_EQ(testsupport::CountConsoleLines("ERROR"), 0);
  G::SetRecording(true);
  g_screenApi.TextureSelect(t);
  EXPECT_EQ(Calls("TexDownloadMipMap").size(), 1u);

  // The force-conversion value skips the cache.
  Put("Crate.tga", EncodeTga(Pattern(64, 64, 24, true)));
  EXPECT_EQ(g_screenApi.TextureConvert(1), 1);
  g_screenApi.TextureFree(t);
  testsupport::ClearConsoleLines();
  t = Add("Crate");
  EXPECT_EQ(testsupport::CountConsoleLines("Converting \"Crate\""), 1);
  EXPECT_EQ(Cache("Crate"), first);
  g_screenApi.TextureConvert(0);
}

TEST_F(TextureModuleTest, DamagedFilesAreRefusedAndADamagedCacheIsRebuilt) {
  Start();
  auto truncated = [](std::vector<std::uint8_t> b, std::size_t keep) {
    b.resize(keep);
    return b;
  };
  // An RLE row whose first packet runs 6 pixels into a row of 4.
  std::vector<std::uint8_t> crossing = EncodeTga(Solid(4, 2, 0x123456));
  crossing[18] = 0x85;
  std::vector<std::uint8_t> colourMap = EncodeTga(Solid(4, 4, 0x123456));
  colourMap[1] = 1;
  colourMap[5] = 0xFF;  // a colour map of 255 entries of ...
  colourMap[7] = 24;    // ... 3 bytes: more than the file holds
  std::vector<std::uint8_t> pcxVersion = EncodePcx(PcxPicture{4, 4, 3, std::vector<std::uint32_t>(16, 0xABCDEF), {}});
  pcxVersion[1] = 6;
  const std::vector<std::uint8_t> pcxShort =
      truncated(EncodePcx(PcxPicture{64, 64, 3, std::vector<std::uint32_t>(4096, 0), {}}), 140);
  struct Case {
    const char* file;
    std::vector<std::uint8_t> bytes;
  };
  const std::vector<Case> cases = {
      {"Cross.tga", crossing},
      {"Short.tga", truncated(EncodeTga(Pattern(64, 64, 24, false)), 5000)},
      {"Map.tga", colourMap},
      {"Version.pcx", pcxVersion},
      {"Runs.pcx", pcxShort},
      {"Header.3dx", std::vector<std::uint8_t>(1000, 0)},
      {"Tex.3df", truncated(G::Write3df(G::Info3df{16, 16, 8, 4, 3, 10, {}, nullptr, 0},
                                         std::vector<std::uint8_t>(1024, 0).data()),
                            200)},
  };
  for (const Case& c : cases) {
    Put(c.file, c.bytes);
    const std::string name = fs::path(c.file).stem().string();
    testsupport::ClearConsoleLines();
    Texture* t = reinterpret_cast<Texture*>(1);
    EXPECT_EQ(g_screenApi.TextureAdd(name.c_str(), &t, 0), kResultFail) << c.file;
    EXPECT_EQ(t, nullptr);
    EXPECT_EQ(testsupport::CountConsoleLines("ERROR: "), 1) << c.file;
  }

  // A cache whose texel count runs past its end is reported and made again from the
  // picture; a ".3df" file that cannot be read gives way to the picture as well.
  Put("Wall.tga", EncodeTga(Pattern(32, 32, 24, false)));
  std::vector<std::uint8_t> cache(1056 + 100, 0);
  StoreU32(&cache[0], 32);
  StoreU32(&cache[4], 32);
  StoreU32(&cache[8], 8);
  StoreU32(&cache[12], 3);
  StoreU32(&cache[20], 10);
  StoreU32(&cache[1052], 2730);
  Put("Wall.3dx", cache);
  Put("Wall.3df", cases.back().bytes);
  testsupport::ClearConsoleLines();
  ASSERT_NE(Add("Wall"), nullptr);
  EXPECT_EQ(testsupport::CountConsoleLines("ERROR: Texture cache"), 1);
  EXPECT_EQ(testsupport::CountConsoleLines("ERROR: Can't read texture file"), 1);
  EXPECT_EQ(testsupport::CountConsoleLines("Converting \"Wall\""), 1);
  EXPECT_EQ(Cache("Wall").size(), 1056u + 2736u);  // rounded to the board's 8 bytes
  // Names longer than 63 characters are refused.
  testsupport::ClearConsoleLines();
  EXPECT_EQ(g_screenApi.TextureAdd(std::string(64, 'a').c_str(), nullptr, 0), kResultFail);
  EXPECT_EQ(testsupport::CountConsoleLines("ERROR: "), 1);
}

// ---- Records ---------------------------------------------------------------------------

TEST_F(TextureModuleTest, ReferenceCountsNamesAndTheList) {
  Put("Rock.tga", EncodeTga(Solid(16, 16, 0x808080)));
  Put("Sand.tga", EncodeTga(Solid(16, 16, 0xC0C000)));
  Start();
  Texture* rock = Add("Rock");
  // Found again in another case, without reading a file.
  fs::remove(graphics_ / "Rock.tga");
  fs::remove(graphics_ / "Rock.3dx");
  Texture* again = Add("ROCK");
  EXPECT_EQ(again, rock);
  EXPECT_STREQ(g_screenApi.TextureGetName(rock), "Rock");
  EXPECT_EQ(g_screenApi.TextureFind("rOcK"), rock);  // 3 references now
  EXPECT_EQ(g_screenApi.TextureFind("Gravel"), nullptr);
  EXPECT_EQ(g_screenApi.TextureReleaseName("rock", 0), 3);
  EXPECT_EQ(g_screenApi.TextureReleaseName("Gravel", 0), 0);

  // Newest first.
  Texture* sand = Add("Sand");
  std::vector<std::string> names;
  for (Texture* t = g_screenApi.TextureGetFirst(); t; t = g_screenApi.TextureGetNext(t))
    names.push_back(g_screenApi.TextureGetName(t));
  ASSERT_GE(names.size(), 2u);
  EXPECT_EQ(names[0], "Sand");
  EXPECT_EQ(names[1], "Rock");
  EXPECT_EQ(g_screenApi.TextureGetPrevious(sand), nullptr);
  EXPECT_EQ(g_screenApi.TextureGetPrevious(rock), sand);
  EXPECT_EQ(g_screenApi.TextureGetNext(nullptr), nullptr);
  EXPECT_EQ(g_screenApi.TextureGetName(nullptr), nullptr);

  // A release with its block given back: the next use downloads it again.
  G::SetRecording(true);
  g_screenApi.TextureSelect(rock);
  g_screenApi.TextureSelect(sand);
  EXPECT_EQ(g_screenApi.TextureRelease(rock, 1), 2);
  G::ClearRecording();
  g_screenApi.TextureSelect(rock);
  EXPECT_EQ(Calls("TexDownloadMipMap").size(), 1u);
  EXPECT_EQ(g_screenApi.TextureReleaseName("Rock", 1), 2);
  G::ClearRecording();
  g_screenApi.TextureSelect(sand);
  g_screenApi.TextureSelect(rock);
  EXPECT_EQ(Calls("TexDownloadMipMap").size(), 1u) << "only Rock lost its block";

  EXPECT_EQ(g_screenApi.TextureRelease(rock, 0), 1);
  EXPECT_EQ(g_screenApi.TextureRelease(rock, 0), 0);
  EXPECT_EQ(g_screenApi.TextureFind("Rock"), nullptr);
  EXPECT_EQ(g_screenApi.TextureRelease(nullptr, 0), 0);
  EXPECT_EQ(g_screenHost.currentTexture, nullptr) << "the selected texture is gone";
  g_screenApi.TextureSelect(sand);
  EXPECT_EQ(g_screenHost.currentTexture, sand);
  g_screenApi.TextureFree(sand);
  EXPECT_EQ(g_screenApi.TextureFind("Sand"), nullptr);
  EXPECT_EQ(g_screenHost.currentTexture, nullptr);
  EXPECT_EQ(g_screenApi.TextureFreeAll(), 2);
  EXPECT_EQ(g_screenApi.TextureGetFirst(), nullptr);
}

TEST_F(TextureModuleTest, SchemeLettersPickTheVariantAndMapStartsReloadIt) {
  Put("GrassD1.tga", EncodeTga(Solid(64, 64, 0xFF0000)));
  Put("GrassS1.tga", EncodeTga(Solid(64, 64, 0x00FF00)));
  Put("RoadD2.tga", EncodeTga(Solid(64, 64, 0x0000FF)));
  Put("Plain.tga", EncodeTga(Solid(64, 64, 0xFFFF00)));
  g_worldSettings.world.scheme = 'S';
  Start();
  // A first map start loads the HUD's own textures, so that the counts below see only
  // the scheme's reloads.
  MapBuilder builder(2, 2, 16.0f);
  MapData& map = *builder.Build();
  ASSERT_EQ(g_screenApi.RenderMapOpen(&map), kResultOk);
  testsupport::ClearConsoleLines();
  Texture* grass = Add("grassd1");  // the default letter in either case
  Add("RoadD2");
  Add("Plain");
  EXPECT_EQ(testsupport::CountConsoleLines("Converting \"grassS1\""), 1);
  EXPECT_EQ(testsupport::CountConsoleLines("Converting \"RoadD2\""), 1) << "no S variant: loaded as named";
  EXPECT_TRUE(fs::exists(graphics_ / "grassS1.3dx"));
  EXPECT_FALSE(fs::exists(graphics_ / "grassd1.3dx"));
  EXPECT_STREQ(g_screenApi.TextureGetName(grass), "grassd1");

  // Drawn as the backdrop: the S variant's green.
  ASSERT_EQ(g_screenApi.ViewSetBackdrop(g_screenHost.baseView, "GrassD1", 64, 64, 0), kResultOk);
  ASSERT_EQ(g_screenApi.ScreenUpdate(), kResultOk);
  EXPECT_EQ(Pixel(320, 240), Rgb565(0x00FF00));

  // Back to the default scheme: a map start reloads the grass as named; the others
  // already have the default letter and are not touched.
  g_worldSettings.world.scheme = 'D';
  testsupport::ClearConsoleLines();
  ASSERT_EQ(g_screenApi.RenderMapOpen(&map), kResultOk);
  EXPECT_EQ(testsupport::CountConsoleLines("Converting \"grassD1\""), 1);
  EXPECT_EQ(testsupport::CountConsoleLines("Converting"), 1);
  // The map start clears the texture cache (the HUD's radar picture is new), so the
  // next selection sends the reloaded texels.
  G::SetRecording(true);
  ASSERT_EQ(g_screenApi.ScreenUpdate(), kResultOk);
  EXPECT_GE(Calls("TexDownloadMipMap").size(), 1u);
  EXPECT_EQ(Pixel(320, 240), Rgb565(0xFF0000));
  G::SetRecording(false);

  // S again: the grass comes from its cache without converting; the road has no S
  // variant and the plain name no scheme digit: neither is read.
  g_worldSettings.world.scheme = 'S';
  testsupport::ClearConsoleLines();
  fs::remove(graphics_ / "RoadD2.3dx");
  fs::remove(graphics_ / "Plain.3dx");
  ASSERT_EQ(g_screenApi.RenderMapOpen(&map), kResultOk);
  EXPECT_EQ(testsupport::CountConsoleLines("Converting"), 0);
  g_screenApi.TextureCacheClear();
  ASSERT_EQ(g_screenApi.ScreenUpdate(), kResultOk);
  EXPECT_EQ(Pixel(320, 240), Rgb565(0x00FF00));
}

// ---- Texture memory ---------------------------------------------------------------------

TEST_F(TextureModuleTest, SelectionSendsOnlyWhatChanged) {
  Put("Stone.tga", EncodeTga(Solid(32, 32, 0x404040)));
  Start();
  Texture* stone = Add("Stone");
  G::SetRecording(true);
  g_screenApi.TextureSelect(stone);
  EXPECT_EQ(g_screenHost.currentTexture, stone);
  for (const char* call : {"TexDownloadMipMap", "TexSource", "TexClampMode", "TexFilterMode", "TexMipMapMode"})
    EXPECT_EQ(Calls(call).size(), 1u) << call;
  EXPECT_EQ(Calls("TexClampMode")[0], "0, 0, 0");
  EXPECT_EQ(Calls("TexFilterMode")[0], "0, 1, 1");
  EXPECT_EQ(Calls("TexMipMapMode")[0], "0, 2, 0");
  G::ClearRecording();
  g_screenApi.TextureSelect(stone);
  EXPECT_TRUE(G::RecordedCalls().empty());

  // After a cache clear: downloaded again and every mode sent again.
  g_screenApi.TextureCacheClear();
  G::ClearRecording();
  g_screenApi.TextureSelect(stone);
  for (const char* call : {"TexDownloadMipMap", "TexSource", "TexClampMode", "TexFilterMode", "TexMipMapMode"})
    EXPECT_EQ(Calls(call).size(), 1u) << call;
  // TextureUpdateSelect downloads the current texture anew, sending no mode.
  G::ClearRecording();
  g_screenApi.TextureUpdateSelect(stone);
  EXPECT_EQ(Calls("TexDownloadMipMap").size(), 1u);
  EXPECT_EQ(Calls("TexSource").size(), 1u);
  EXPECT_TRUE(Calls("TexClampMode").empty());
  EXPECT_TRUE(Calls("TexFilterMode").empty());
}

TEST_F(TextureModuleTest, TheLeastRecentlyUsedTextureGivesWayAndTheCurrentIsSpared) {
  // 24 textures of 256 x 256 RGB 5:6:5, 174768 bytes each: 11 fit below the
  // reserved granule at 2 MB and 11 above it.
  constexpr int kCount = 24;
  for (int i = 0; i < kCount; ++i)
    Put("Big" + std::to_string(i) + ".tga", EncodeTga(Solid(256, 256, std::uint32_t(0x010101 * (i * 10)))));
  Start();
  std::vector<Texture*> t;
  for (int i = 0; i < kCount; ++i) t.push_back(Add(("Big" + std::to_string(i)).c_str()));
  G::SetRecording(true);
  std::vector<std::uint32_t> at;
  for (int i = 0; i < 22; ++i) {
    G::ClearRecording();
    g_screenApi.TextureSelect(t[std::size_t(i)]);
    const auto downloads = Calls("TexDownloadMipMap");
    ASSERT_EQ(downloads.size(), 1u) << i;
    at.push_back(Address(downloads[0]));
    EXPECT_FALSE(at.back() < 0x200000 && at.back() + 174768 > 0x200000) << at.back();
    EXPECT_LE(at.back() + 174768, 4u << 20);
  }
  for (std::size_t i = 0; i < at.size(); ++i)
    for (std::size_t j = i + 1; j < at.size(); ++j)
      EXPECT_TRUE(at[i] + 174768 <= at[j] || at[j] + 174768 <= at[i]) << i << " and " << j << " overlap";

  // Big0 used again: nothing is downloaded, it becomes the most recent.
  G::ClearRecording();
  g_screenApi.TextureSelect(t[0]);
  EXPECT_TRUE(Calls("TexDownloadMipMap").empty());
  // Big22 takes the block of Big1, the least recently used; it fits exactly and so
  // goes to the head of the LRU list.
  G::ClearRecording();
  g_screenApi.TextureSelect(t[22]);
  ASSERT_EQ(Calls("TexDownloadMipMap").size(), 1u);
  EXPECT_EQ(Address(Calls("TexDownloadMipMap")[0]), at[1]);
  // Big23: the head is the current texture (Big22) and is spared; Big2 gives way.
  G::ClearRecording();
  g_screenApi.TextureSelect(t[23]);
  ASSERT_EQ(Calls("TexDownloadMipMap").size(), 1u);
  EXPECT_EQ(Address(Calls("TexDownloadMipMap")[0]), at[2]);
  // Big1 lost its block: it is downloaded again.
  G::ClearRecording();
  g_screenApi.TextureSelect(t[1]);
  EXPECT_EQ(Calls("TexDownloadMipMap").size(), 1u);
}

// The palette and NCC formats come only from ".3df" files.
std::vector<std::uint8_t> File3df(int format, std::uint32_t seed) {
  G::Info3df info;
  info.width = info.height = 16;
  info.smallLod = 8;
  info.largeLod = 4;
  info.aspect = 3;
  info.format = format;
  for (int i = 0; i < 256; ++i) info.table[i] = (seed * 0x10203u + std::uint32_t(i)) & 0xFFFFFF;
  if (format == G::kTexYiq422)
    for (int i = 16; i < 256; ++i) info.table[i] = 0;
  std::vector<std::uint8_t> texels(G::TexLevelBytes(8, 4, 3, format), std::uint8_t(seed));
  return G::Write3df(info, texels.data());
}

TEST_F(TextureModuleTest, PalettesAndNccTablesAreSharedAndSentOnlyWhenTheyChange) {
  Put("PalA.3df", File3df(G::kTexPalette8, 1));
  Put("PalB.3df", File3df(G::kTexPalette8, 1));
  Put("PalC.3df", File3df(G::kTexPalette8, 2));
  Put("NccA.3df", File3df(G::kTexYiq422, 3));
  Put("NccB.3df", File3df(G::kTexYiq422, 4));
  Put("NccC.3df", File3df(G::kTexYiq422, 5));
  Start();
  Texture* pa = Add("PalA");
  Texture* pb = Add("PalB");
  Texture* pc = Add("PalC");
  EXPECT_EQ(testsupport::CountConsoleLines("Converting"), 0) << "a texture file is taken as it is";
  EXPECT_EQ(Cache("PalA").size(), 1056u + 344u);
  G::SetRecording(true);
  for (Texture* t : {pa, pb, pc, pa}) g_screenApi.TextureSelect(t);
  EXPECT_EQ(Calls("TexDownloadTable"), (std::vector<std::string>{"0, 2", "0, 2", "0, 2"}))
      << "PalB shares PalA's palette";

  Texture* a = Add("NccA");
  Texture* b = Add("NccB");
  Texture* c = Add("NccC");
  G::ClearRecording();
  for (Texture* t : {a, b, a, c}) g_screenApi.TextureSelect(t);
  std::vector<std::string> tables;
  for (const auto& call : G::RecordedCalls())
    if (call.name == "TexDownloadTable" || call.name == "TexNccTable") tables.push_back(call.Text());
  // A new table goes to the table not in use; A's is still there when it comes back.
  EXPECT_EQ(tables, (std::vector<std::string>{"TexDownloadTable(0, 1)", "TexNccTable(0, 1)",
                                              "TexDownloadTable(0, 0)", "TexNccTable(0, 0)", "TexNccTable(0, 1)",
                                              "TexDownloadTable(0, 0)", "TexNccTable(0, 0)"}));

  // Read back from their caches at the next start: the same sharing.
  StopScreenModule();
  Start();
  pa = Add("PalA");
  pb = Add("PalB");
  EXPECT_EQ(testsupport::CountConsoleLines("ERROR"), 0);
  G::SetRecording(true);
  G::ClearRecording();
  for (Texture* t : {pa, pb}) g_screenApi.TextureSelect(t);
  EXPECT_EQ(Calls("TexDownloadTable").size(), 1u);
}

// ---- What the player sees ------------------------------------------------------------------

TEST_F(TextureModuleTest, ScreenshotShowsTexturedTextAndBackdrop) {
  Start();
  // The data set's backdrop is an 8-bit PCX, the font a run-length TGA.
  ASSERT_EQ(g_screenApi.ViewSetBackdrop(g_screenHost.baseView, "bak", 64, 64, 1), kResultOk);
  ASSERT_EQ(ConsoleCreateView(), kResultOk);
  g_screenApi.ViewOn(g_consoleView, 1);
  ConsolePrintf("Textures from TGA and PCX\n");
  ASSERT_EQ(g_screenApi.ScreenUpdate(), kResultOk);
  ASSERT_EQ(g_screenApi.ScreenUpdate(), kResultOk);
  ASSERT_EQ(g_screenApi.ScreenShot("ScreenShots\\Scr002.bmp"), kResultOk);
  const auto file = home_.path() / "Data" / "ScreenShots" / "Scr002.bmp";
  ASSERT_TRUE(fs::exists(file));
  if (const char* keep = std::getenv("TARVEX_KEEP_SCREENSHOT"))
    fs::copy_file(file, keep, fs::copy_options::overwrite_existing);
  // The backdrop's tiles repeat every 64 pixels: its bevel lines are light, the
  // insides blue-grey; the console's glyphs are white.
  const std::uint16_t edge = Pixel(600, 384), inside = Pixel(610, 400);
  EXPECT_EQ(edge, Pixel(600 - 64, 384));
  EXPECT_GT(edge & 0x1F, inside & 0x1F);
  EXPECT_GT(inside & 0x1F, inside >> 11);
  int white = 0;
  for (int y = 190; y < 230; ++y)  // the newest lines are at the console's bottom
    for (int x = 10; x < 310; ++x) white += Pixel(x, y) == 0xFFFF;
  EXPECT_GT(white, 50);
}

}  // namespace
