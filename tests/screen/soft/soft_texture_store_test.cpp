/*
 * Tests the texture store against BMP files written to a folder of the test's own. A texture keeps
 * the name it was added under, while the picture behind it depends on the world's scheme letter
 * and may change at a reload. The tests change that letter or remove files, reload, and then read
 * the first texel to see which picture is in use. They also follow the reference counts and the
 * record of the selected texture, which the store shares with the host.
 */
#include <gtest/gtest.h>

#include "tests/screen/soft/soft_module_support.h"

namespace {

using softtest::Picture8;
using softtest::kRed;
using softtest::kGreen;
using softtest::kBlue;
using softtest::kWhite;
using softtest::SoftModuleTest;

// The default scheme is D and the map's is W, so adding "CiCityD1" looks for CiCityW1 first and
// falls back to the name as given. Pictures are one solid colour, so a single texel tells which
// file was loaded.
class SoftTextureStoreTest : public SoftModuleTest {
 protected:
  void SetUp() override {
    SoftModuleTest::SetUp();
    world_.world.default_scheme = 'D';
    world_.world.scheme = 'W';
    TextureStoreStart();
  }
  BmpPicture Solid(std::uint8_t value) { return Picture8(8, 8, [value](int, int) { return value; }); }
  std::uint8_t FirstTexel(::Texture* t) { return TexturePixels(t)[0]; }
};

TEST_F(SoftTextureStoreTest, SchemeVariantIsLoadedWhenPresentAndTheNameKept) {
  WritePicture("CiCityD1", Solid(kRed));
  ::Texture* t = nullptr;
  ASSERT_EQ(TextureAdd("CiCityD1", &t, 7), kResultOk);
  EXPECT_EQ(FirstTexel(t), kRed);  // no W picture: the default one
  EXPECT_STREQ(TextureGetName(t), "CiCityD1");
  EXPECT_EQ(t->flags, 7);
  EXPECT_EQ(t->loadedScheme, 'D');

  WritePicture("CiCityW1", Solid(kGreen));
  ::Texture* u = nullptr;
  // The digit counts too: CiCityW1 exists by now but does not serve a name ending in 2.
  ASSERT_EQ(TextureAdd("CiCityd2", &u, 0), kResultFail);  // neither picture exists
}

TEST_F(SoftTextureStoreTest, ReloadPicksTheMapsSchemeAndDigitZeroHasNoVariants) {
  WritePicture("CiCityD1", Solid(kRed));
  WritePicture("CiCityW1", Solid(kGreen));
  WritePicture("RoadD0", Solid(kBlue));
  WritePicture("RoadW0", Solid(kWhite));
  Texture *city = nullptr, *road = nullptr;
  ASSERT_EQ(TextureAdd("CiCityD1", &city, 0), kResultOk);
  ASSERT_EQ(TextureAdd("RoadD0", &road, 0), kResultOk);
  EXPECT_EQ(FirstTexel(city), kGreen);
  EXPECT_STREQ(TextureGetName(city), "CiCityD1");
  // RoadW0 exists and the scheme is W, yet the picture named is the one loaded, because the digit
  // is 0.
  EXPECT_EQ(FirstTexel(road), kBlue);
  world_.world.scheme = 'D';
  ReloadAllTextures();
  EXPECT_EQ(FirstTexel(city), kRed);
  EXPECT_EQ(city->requestedScheme, 'D');
  // On a scheme without a variant the default picture already loaded stays.
  world_.world.scheme = 'X';
  ReloadAllTextures();
  EXPECT_EQ(FirstTexel(city), kRed);
  // Pictures that went away: the texture stays, without a picture.
  world_.world.scheme = 'W';
  // The W picture has to be loaded before the files go. With the default picture still in place, a
  // change to scheme X would keep it, as in the step above.
  ReloadAllTextures();
  EXPECT_EQ(FirstTexel(city), kGreen);
  std::filesystem::remove(folder_.path() / "Data/Graphics/CiCityW1.bmp");
  std::filesystem::remove(folder_.path() / "Data/Graphics/CiCityD1.bmp");
  world_.world.scheme = 'X';
  ReloadAllTextures();
  EXPECT_EQ(TextureFind("cicityd1"), city);
  EXPECT_EQ(TexturePixels(city), nullptr);
}

TEST_F(SoftTextureStoreTest, CountsOrderAndRelease) {
  WritePicture("CiCityD1", Solid(kRed));
  WritePicture("bak", Solid(kBlue));
  Texture *a = nullptr, *b = nullptr, *c = nullptr;
  ASSERT_EQ(TextureAdd("CiCityD1", &a, 0), kResultOk);
  ASSERT_EQ(TextureAdd("bak", &b, 0), kResultOk);
  // Names match without regard to case, so this adds a reference to the first texture, making 2,
  // and creates no second one.
  ASSERT_EQ(TextureAdd("cicityd1", &c, 0), kResultOk);
  EXPECT_EQ(c, a);
  EXPECT_EQ(a->references, 2);
  EXPECT_EQ(TextureGetFirst(), b);  // newest first
  EXPECT_EQ(TextureGetNext(b), a);
  EXPECT_EQ(TextureGetNext(a), nullptr);
  EXPECT_EQ(TextureGetPrevious(a), b);
  EXPECT_EQ(TextureGetPrevious(b), nullptr);

  // The second argument decides what happens when the count reaches 0: with 0 the texture stays in
  // the store, with 1 it is freed. A count already at 0 is not lowered and frees nothing, so the
  // texture has to be added again before the release by name can remove it.
  EXPECT_EQ(TextureRelease(a, 0), 1);
  EXPECT_EQ(TextureRelease(a, 0), 0);  // kept at count 0
  EXPECT_EQ(TextureFind("CICITYD1"), a);
  EXPECT_EQ(TextureRelease(a, 1), 0);  // below 1: unchanged
  EXPECT_EQ(TextureFind("CiCityD1"), a);
  ASSERT_EQ(TextureAdd("CiCityD1", &c, 0), kResultOk);
  EXPECT_EQ(TextureReleaseName("CiCityD1", 1), 0);
  EXPECT_EQ(TextureFind("CiCityD1"), nullptr);
  EXPECT_EQ(TextureRelease(nullptr, 1), 0);

  ::Texture* missing = reinterpret_cast<::Texture*>(1);
  // The pointer starts out non-null to show that a failed add sets it to null.
  EXPECT_EQ(TextureAdd("nothing", &missing, 0), kResultFail);
  EXPECT_EQ(missing, nullptr);
  // Only "bak" is left by now, and the result is the number of textures freed.
  EXPECT_EQ(TextureFreeAll(), 1);
  EXPECT_EQ(TextureGetFirst(), nullptr);
}

TEST_F(SoftTextureStoreTest, SelectOnlyOnChangeUntilTheCacheIsCleared) {
  WritePicture("CiCityD1", Solid(kRed));
  WritePicture("CiCityW1", Solid(kGreen));
  ::Texture* t = nullptr;
  ASSERT_EQ(TextureAdd("CiCityD1", &t, 0), kResultOk);
  EXPECT_EQ(TextureSelect(t), kResultOk);
  EXPECT_EQ(host_.currentTexture, t);
  TextureObject* selected = g_raster.texture;
  EXPECT_EQ(selected, BmpReaderTextureObject(t->picture));
  // A reload gives the texture a new picture; selecting it again changes nothing.
  world_.world.scheme = 'D';
  ReloadAllTextures();
  EXPECT_EQ(g_raster.texture, &g_defaultTextureObject);  // the old picture went
  // The store compares textures, not their pictures. The texture is still recorded as current, so
  // this call returns early and the rasteriser keeps its default object until the cache is
  // cleared.
  TextureSelect(t);
  EXPECT_EQ(g_raster.texture, &g_defaultTextureObject);
  TextureCacheClear();
  EXPECT_EQ(t->cacheSlot, -1);
  EXPECT_EQ(host_.currentTexture, nullptr);
  TextureSelect(t);
  EXPECT_EQ(g_raster.texture, BmpReaderTextureObject(t->picture));
  // A freed texture is never left as the current one.
  TextureFree(t);
  EXPECT_EQ(host_.currentTexture, nullptr);
  EXPECT_EQ(TexturePaletteSize(), 256);
  EXPECT_EQ(TextureConvert(1234), 1234);
}

}  // namespace
