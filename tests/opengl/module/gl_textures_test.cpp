// The OpenGL texture store: scheme variants, sharing by reference, the picture
// formats, damaged pictures, and the texture objects made again after the screen was
// switched off and on.
#include <GL/gl.h>

#include "tests/opengl/gl_test_support.h"
#include "screen/opengl/gl_images.h"

namespace gltest {
namespace {

class GlTextureTest : public GlScreenTest {
 protected:
  // Draws the texture over the whole screen, unlit, and answers the colour at the
  // centre of the picture's top-left texel when the texture is 8 x 8 on 64 x 64.
  std::uint32_t DrawnColour(GlTexture* t) {
    ClearTo(0, 0, 0);
    g_glView = GlViewArea{0, 0, 64, 64};
    g_gl.redrawCounter = 1;
    glEnable(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    DrawBackdropGl(t, 64, 64, 0);
    return PixelAt(2, 2);
  }
  GlTexture* Add(const char* name) {
    GlTexture* t = nullptr;
    EXPECT_EQ(GlTextureAdd(name, &t, 0), kResultOk) << name;
    return t;
  }
};

TEST_F(GlTextureTest, SchemeVariantsFollowTheWantedLetter) {
  WriteGraphic("DwaterD1.tga", Tga(Solid(4, 4, 0xFF0000FF), 24));
  WriteGraphic("DwaterN1.tga", Tga(Solid(8, 8, 0xFF00FF00), 24));
  WriteGraphic("GrassD1.tga", Tga(Solid(4, 4, 0xFFFF0000), 24));
  WriteGraphic("RoadD0.tga", Tga(Solid(4, 4, 0xFFFF0000), 24));
  WriteGraphic("RoadN0.tga", Tga(Solid(8, 8, 0xFFFF0000), 24));
  WriteGraphic("Plain.tga", Tga(Solid(2, 2, 0xFFFF0000), 24));
  world_.world.scheme = 'N';
  world_.world.default_scheme = 'D';

  struct Case {
    const char* name;
    int width;
    std::uint8_t loaded;
  };
  const Case cases[] = {
      {"DwaterD1", 8, 'N'},  // the variant exists
      {"GrassD1", 4, 'D'},   // no variant: the name itself
      {"RoadD0", 4, 'D'},    // digit 0 has no variants
      {"Plain", 2, 'D'},     // no letter and digit
  };
  for (const Case& c : cases) {
    GlTexture* t = Add(c.name);
    ASSERT_NE(t, nullptr) << c.name;
    EXPECT_EQ(t->width, c.width) << c.name;
    EXPECT_EQ(t->loadedScheme, c.loaded) << c.name;
    EXPECT_EQ(t->selectedScheme, 'N') << c.name;
    EXPECT_STREQ(t->name, c.name);  // the stored name keeps its own letter
  }

  // A map with the default scheme swaps the variant back.
  world_.world.scheme = 'D';
  ReloadAllTextures();
  EXPECT_EQ(GlTextureFind("DwaterD1")->width, 4);
  EXPECT_EQ(GlTextureFind("DwaterD1")->loadedScheme, 'D');
}

TEST_F(GlTextureTest, SharedByNameInAnyCaseAndKeptWithoutTheFreeFlag) {
  WriteGraphic("Rock.tga", Tga(Solid(4, 4, 0xFF808080), 24));
  GlTexture* a = Add("Rock");
  GlTexture* b = Add("ROCK");
  EXPECT_EQ(a, b);
  EXPECT_EQ(a->references, 2);
  EXPECT_EQ(GlTextureAdd("rock", nullptr, 7), kResultOk);  // out may be null
  EXPECT_EQ(GlTextureRelease(a, 0), 2);
  EXPECT_EQ(GlTextureReleaseName("rOcK", 0), 1);
  EXPECT_EQ(GlTextureRelease(a, 0), 0);
  EXPECT_EQ(GlTextureFind("Rock"), a);  // kept and findable
  EXPECT_EQ(GlTextureRelease(a, 1), 0);  // no references left: unchanged
  EXPECT_EQ(GlTextureFind("Rock"), a);
  GlTexture* again = Add("Rock");
  EXPECT_EQ(again, a);
  EXPECT_EQ(GlTextureRelease(a, 1), 0);  // the last reference with the free flag frees it
  EXPECT_EQ(GlTextureFind("Rock"), nullptr);
}

TEST_F(GlTextureTest, ListWalksNewestFirst) {
  EXPECT_EQ(GlTextureGetFirst(), nullptr);
  WriteGraphic("A.tga", Tga(Solid(2, 2, 0xFFFFFFFF), 24));
  WriteGraphic("B.tga", Tga(Solid(2, 2, 0xFFFFFFFF), 24));
  GlTexture* a = Add("A");
  GlTexture* b = Add("B");
  EXPECT_EQ(GlTextureGetFirst(), b);
  EXPECT_EQ(GlTextureGetNext(b), a);
  EXPECT_EQ(GlTextureGetNext(a), nullptr);
  EXPECT_EQ(GlTextureGetPrevious(a), b);
  EXPECT_EQ(GlTextureGetPrevious(b), nullptr);
  EXPECT_EQ(GlTextureGetNext(nullptr), nullptr);
  EXPECT_STREQ(GlTextureGetName(a), "A");
  EXPECT_EQ(TextureWidth(nullptr), 1);
  EXPECT_EQ(TextureWidth(a), 2);
  GlTextureSelect(a);
  EXPECT_EQ(host_.currentTexture, reinterpret_cast<Texture*>(a));
  GlTextureFreeAll();
  EXPECT_EQ(GlTextureGetFirst(), nullptr);
  EXPECT_EQ(host_.currentTexture, nullptr);
}

TEST_F(GlTextureTest, PictureFormatsReachTheScreen) {
  // tgt: alpha kept; tga of 32 bits: no alpha flag; 16 bits widened; PCX by palette.
  Picture p = Solid(8, 8, 0xFFFF0000);
  p.at(0, 0) = 0x00FF0000;
  WriteGraphic("Leaf.tgt", Tga(p, 32));
  WriteGraphic("Leaf32.tga", Tga(p, 32));
  WriteGraphic("Short.tga", Tga(Solid(8, 8, 0xFF00FF00), 16));
  std::uint32_t palette[256] = {};
  palette[3] = 0x0000FF;
  WriteGraphic("Dots.pcx", Pcx8(8, 8, std::vector<std::uint8_t>(64, 3), palette));

  GlTexture* tgt = Add("Leaf");
  GlTexture* tga = Add("Leaf32");
  ASSERT_TRUE(tgt && tga);
  EXPECT_EQ(tgt->hasAlpha, 1);
  EXPECT_EQ(tga->hasAlpha, 0);
  EXPECT_EQ(DrawnColour(tga), 0xFF0000u);
  EXPECT_EQ(DrawnColour(Add("Short")), 0x00FF00u);
  EXPECT_EQ(DrawnColour(Add("Dots")), 0x0000FFu);
  EXPECT_FALSE(Printed("ERROR"));
}

TEST_F(GlTextureTest, MissingAndDamagedPicturesAreNotStored) {
  GlTexture* t = reinterpret_cast<GlTexture*>(1);
  EXPECT_NE(GlTextureAdd("Nothing", &t, 0), kResultOk);
  EXPECT_EQ(t, nullptr);
  EXPECT_TRUE(Printed("Warning: Can't load texture \"Nothing\""));

  std::string damaged = Tga(Solid(16, 16, 0xFFFFFFFF), 24);
  damaged.resize(100);
  WriteGraphic("Broken.tga", damaged);
  EXPECT_EQ(GlTextureAdd("Broken", &t, 0), kResultBadFileData);
  EXPECT_TRUE(Printed("ERROR: Damaged picture"));
  EXPECT_EQ(GlTextureFind("Broken"), nullptr);
}

TEST(GlImages, HugeOrTruncatedHeadersAreRefused) {
  GlImage image;
  std::string huge = Tga(Solid(1, 1, 0xFFFFFFFF), 24);
  huge[12] = char(0xFF);  // width 65535 claimed by a tiny file
  huge[13] = char(0xFF);
  EXPECT_EQ(DecodeGlImage(reinterpret_cast<const std::uint8_t*>(huge.data()), huge.size(), false, false, image),
            kResultBadFileData);
  for (std::size_t n : {0u, 5u, 17u})
    EXPECT_EQ(DecodeGlImage(reinterpret_cast<const std::uint8_t*>(huge.data()), n, false, false, image),
              kResultBadFileData);
  const std::uint8_t pcx[10] = {10, 5, 1, 8};
  EXPECT_EQ(DecodeGlImage(pcx, sizeof pcx, false, true, image), kResultBadFileData);
}

TEST_F(GlTextureTest, ScreenOffAndOnUploadsEveryTextureAgain) {
  WriteGraphic("DwaterD1.tga", Tga(Solid(8, 8, 0xFF0000FF), 24));
  WriteGraphic("DwaterN1.tga", Tga(Solid(8, 8, 0xFF00FF00), 24));
  WriteGraphic("Sand.tga", Tga(Solid(8, 8, 0xFFFFFF00), 24));
  world_.world.scheme = 'N';
  GlTexture* water = Add("DwaterD1");
  GlTexture* sand = Add("Sand");
  ASSERT_TRUE(water && sand);
  EXPECT_EQ(DrawnColour(water), 0x00FF00u);

  ASSERT_EQ(GlScreenOnOff(0), kResultOk);
  EXPECT_EQ(water->glTexture, 0u);
  EXPECT_EQ(sand->glTexture, 0u);
  EXPECT_EQ(water->references, 1);
  ASSERT_EQ(GlScreenOnOff(1), kResultOk);
  EXPECT_NE(water->glTexture, 0u);
  EXPECT_NE(sand->glTexture, 0u);
  EXPECT_NE(water->glTexture, sand->glTexture);
  EXPECT_TRUE(glIsTexture(water->glTexture));
  // The scheme variant is what shows again, as its letter says.
  EXPECT_EQ(water->loadedScheme, 'N');
  EXPECT_EQ(DrawnColour(water), 0x00FF00u);
  EXPECT_EQ(DrawnColour(sand), 0xFFFF00u);
}

// Textures added before the screen opens (the module's own pictures at its start):
// the picture is read and checked then, and its texture object is made from that
// same picture when the screen opens, not from a second reading of the file.
class GlTextureBeforeScreenTest : public GlTextureTest {
 protected:
  GlTextureBeforeScreenTest() { openScreen_ = false; }
};

TEST_F(GlTextureBeforeScreenTest, PictureReadBeforeTheScreenOpensIsUploadedWithoutReadingItAgain) {
  WriteGraphic("Sand.tga", Tga(Solid(8, 8, 0xFFFFFF00), 24));
  ASSERT_EQ(TextureStoreStart(), kResultOk);
  GlTexture* sand = Add("Sand");
  ASSERT_NE(sand, nullptr);
  EXPECT_EQ(sand->glTexture, 0u);
  EXPECT_EQ(sand->width, 8);
  EXPECT_EQ(g_gl.texturesLost, 1);
  // Gone from the disk before the screen opens: only the picture read at the add can
  // give the texture its object now.
  std::filesystem::remove(root_.path() / "Data" / "Graphics" / "Sand.tga");

  ASSERT_EQ(CreateGlMainWindow(1), kResultOk);
  ASSERT_EQ(OpenGlScreen(), kResultOk);
  EXPECT_NE(sand->glTexture, 0u);
  EXPECT_TRUE(glIsTexture(sand->glTexture));
  EXPECT_EQ(sand->decoded, nullptr);  // uploaded, not kept
  EXPECT_EQ(sand->width, 8);
  EXPECT_EQ(DrawnColour(sand), 0xFFFF00u);

  // A later new context reads the file again, as every texture does: without it the
  // texture is drawn untextured.
  ASSERT_EQ(GlScreenOnOff(0), kResultOk);
  ASSERT_EQ(GlScreenOnOff(1), kResultOk);
  EXPECT_EQ(sand->glTexture, 0u);
}

}  // namespace
}  // namespace gltest
