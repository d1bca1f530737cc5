// The radar icon file: the scanner and parser over small texts, the icon table's
// limits and damaged files, and icon drawing in the team, owner and black colours
// at the scale of the height difference.
#include <gtest/gtest.h>

#include <string>

#include "screen/core/draw/colour_entries.h"
#include "tests/hud/hud_fixture.h"

namespace {

using hudtest::CountLines;
using hudtest::Lines;

// Parsing works on the global g_radarIcons and reports through the host's print hook, so the
// fixture puts its own ScreenHost in g_screen.host and clears both the icons and the collected
// lines before a test. The tests then read g_radarIcons directly and count messages with
// CountLines.
class RadarIconParse : public ::testing::Test {
 protected:
  void SetUp() override {
    host_.print = hudtest::Print;
    saved_ = g_screen.host;
    g_screen.host = &host_;
    Lines().clear();
    ForgetRadarIcons();
  }
  void TearDown() override {
    // host_ dies with the fixture, so the global pointer has to go back to the earlier host here.
    g_screen.host = saved_;
    ForgetRadarIcons();
  }
  static void Parse(const std::string& text) { ParseRadarIcons(text.data(), text.size()); }
  static const RadarIcon& Icon(int kind) { return g_radarIcons.table[kind]; }
  // Copies one icon's stretch of the index pool that all icons share: indexCount entries from
  // firstIndex on, list markers included.
  static std::vector<int> Indexes(int kind) {
    const RadarIcon& i = Icon(kind);
    return std::vector<int>(g_radarIcons.indexes + i.firstIndex, g_radarIcons.indexes + i.firstIndex + i.indexCount);
  }
  ScreenHost host_{};
  ScreenHost* saved_ = nullptr;
};

TEST_F(RadarIconParse, ReadsObjectsAsTheGrammarGivesThem) {
  struct Case {
    const char* text;
    int kind;          // the kind expected defined
    int points;        // its points
    int messages;      // "Radar icon parse error" lines
    const char* note;
  };
  const Case cases[] = {
      {"radarobject { name = jeep; lines = { 0, 0; 4, 0; } }", 17, 2, 0, "keywords and kind words in any case"},
      {"RADAROBJECT { NAME = TANK; LINES = { 0, 0; 4, 0; 1, 1 } }", 16, 2, 0, "a point closed by the brace"},
      {"# a comment line\nRADAROBJECT { NAME = ASV; LINES = { 1, 2; } }", 18, 1, 0, "a comment then an object"},
      {"RADAROBJECT { NAME = HELI; LINES = { 1, 2; 3, 4; } NAME TANK; }", 13, 2, 1, "one malformed statement"},
      {"RADAROBJECT { NAME = FLAG; LINES = { 1.5, -2.25; .5, 3; } }", 20, 2, 0, "floats and a leading point"},
      {"RADAROBJECT { NAME = JET; LINES = { 1, 2; 1.2.3, 4; 5, 6; } }", 14, 1, 1, "a bad number ends the list"},
      {"RADAROBJECT { NAME = PTBOAT; LINES = { 1, 2 ; 3, 4; } }", 15, 2, 0, "blanks around the semicolon"},
      {"RADAROBJECT { NAME = BUNKER; LINES = { 1, 2; 3, 4; }\r\n}", 1, 2, 0, "a last character that is no line end"},
  };
  for (const Case& c : cases) {
    // Without this reset an icon or message from an earlier case could satisfy the checks of a
    // later one.
    ForgetRadarIcons();
    Lines().clear();
    Parse(c.text);
    EXPECT_TRUE(g_radarIcons.loaded) << c.note;
    EXPECT_TRUE(Icon(c.kind).defined) << c.note;
    // In the JET case 1, 2 is stored, 1.2.3 gives the one error and 5, 6 is no longer taken, which
    // leaves one point. In the HELI case the error comes after a finished list, so both points
    // stay.
    EXPECT_EQ(Icon(c.kind).pointCount, c.points) << c.note;
    EXPECT_EQ(CountLines("Radar icon parse error"), c.messages) << c.note;
  }
}

TEST_F(RadarIconParse, SharedKindsTakeTheLaterObjectAndUnknownNamesAreDropped) {
  Parse("RADAROBJECT { NAME = VEHICLE; LINES = { 0, 0; 1, 1; 2, 2; } }\n"
        "RADAROBJECT { NAME = JEEPBUNKER; LINES = { 5, 5; 6, 6; } }\n"
        "RADAROBJECT { NAME = SUBMARINE; LINES = { 9, 9; 8, 8; } }\n"
        "RADAROBJECT { NAME = HULK; LINES = { 1, 0; 0, 1; } SCALEFACTORUP = 2.5; SCALEFACTORDOWN = 0.25; }");
  ASSERT_TRUE(Icon(kIconJeepBunker).defined);
  // VEHICLE and JEEPBUNKER share this table entry. The two points, starting at 5, show that the
  // later object replaced the first one's three points instead of adding to them.
  EXPECT_EQ(Icon(kIconJeepBunker).pointCount, 2);
  EXPECT_FLOAT_EQ(g_radarIcons.points[Icon(kIconJeepBunker).firstPoint][0], 5.0f);
  // HULK fills the kIconArrow entry, and SUBMARINE must not have landed in any entry at all.
  for (int k = 0; k < kRadarIconKinds; ++k)
    if (k != kIconJeepBunker && k != kIconArrow) {
      EXPECT_FALSE(Icon(k).defined) << k;
    }
  EXPECT_FLOAT_EQ(Icon(kIconArrow).scaleUp, 2.5f);
  // The text gives no SCALEFACTORMID, so this is the value an object has when the statement is
  // absent.
  EXPECT_FLOAT_EQ(Icon(kIconArrow).scaleMid, 1.0f);
  EXPECT_FLOAT_EQ(Icon(kIconArrow).scaleDown, 0.25f);
  // The dropped object's points went back to the pool.
  EXPECT_EQ(g_radarIcons.pointCount, 3 + 2 + 2);
}

TEST_F(RadarIconParse, ColourListsAndTransparencyBecomeMarkers) {
  Parse("RADAROBJECT { NAME = TANK; LINES = { 0, 0; 4, 0; } LINESPLAYER = { 4, 0; 4, 4; } "
        "LINESBLACK = { 1, 1; 2, 2; } TRANSPARENT = 1; TRANSPARENT = 0; }");
  // Zero and above are point numbers, below zero are markers. -1 closes a list, -2 opens the
  // LINESPLAYER list and -3 the LINESBLACK list, while the plain LINES list has no opener.
  // TRANSPARENT = 1 adds -4 and TRANSPARENT = 0 adds -5, in the order of the text. The point 4, 0
  // occurs in two lists and is stored twice, as 1 and 2.
  EXPECT_EQ(Indexes(kIconTank), (std::vector<int>{0, 1, -1, -2, 2, 3, -1, -3, 4, 5, -1, -4, -5}));
}

TEST_F(RadarIconParse, DamagedFilesAreReadAsFarAsTheyAreSound) {
  // A stray token at the top level: what came before stays, a warning for the rest.
  Parse("RADAROBJECT { NAME = TANK; LINES = { 0, 0; 1, 1; } }\n\n} RADAROBJECT { NAME = JEEP; }");
  EXPECT_TRUE(Icon(kIconTank).defined);
  EXPECT_FALSE(Icon(kIconJeep).defined);
  EXPECT_EQ(CountLines("Warning: RADARICO.TXT line 3"), 1);

  // A token longer than 255 characters, and a number beyond any float.
  ForgetRadarIcons();
  Lines().clear();
  Parse("RADAROBJECT { NAME = ASV; LINES = { 1, 1; " + std::string(300, '7') + ", 2; } }\n" +
        std::string(400, 'A') + " RADAROBJECT { NAME = JET; }");
  EXPECT_TRUE(Icon(kIconAsv).defined);
  // Only 1, 1 is kept: the 300 digits end the list with one parse error, but the object itself
  // survives. The 400 letters stand at the top level, where the reading ends with a warning, so
  // JET is not reached.
  EXPECT_EQ(Icon(kIconAsv).pointCount, 1);
  EXPECT_EQ(CountLines("Radar icon parse error"), 1);
  EXPECT_EQ(CountLines("Warning: RADARICO.TXT"), 1);
  EXPECT_FALSE(Icon(kIconJet).defined);

  // More points than one icon takes, and more than the whole file takes: the object
  // that does not fit is left out whole, those before it stay.
  auto object = [](const char* name, int points) {
    // Every object ends in a line end, so the n-th one built stands on line n; the line number
    // expected in the warning below relies on that. The coordinates are mere filler, only their
    // count matters.
    std::string s = std::string("RADAROBJECT { NAME = ") + name + "; LINES = { ";
    for (int i = 0; i < points; ++i) s += std::to_string(i % 7) + ", " + std::to_string(i % 5) + "; ";
    return s + "} }\n";
  };
  ForgetRadarIcons();
  Lines().clear();
  Parse(object("TANK", 10) + object("JEEP", 101) + object("ASV", 5));
  EXPECT_TRUE(Icon(kIconTank).defined);
  EXPECT_FALSE(Icon(kIconJeep).defined);
  // ASV would fit with its 5 points, but the reading ends at the object that does not.
  EXPECT_FALSE(Icon(kIconAsv).defined);
  // Only TANK's points are left, so those JEEP had stored before it ran over were returned.
  EXPECT_EQ(g_radarIcons.pointCount, 10);
  EXPECT_EQ(CountLines("Warning: RADARICO.TXT line 2"), 1);

  ForgetRadarIcons();
  Lines().clear();
  std::string many;
  const char* names[] = {"TANK", "JEEP", "ASV", "HELI", "JET", "PTBOAT"};
  // 90 points are few enough for a single icon, as the accepted JET shows, so only the limit of
  // the whole pool can turn PTBOAT away.
  for (const char* n : names) many += object(n, 90);
  Parse(many);
  EXPECT_TRUE(Icon(kIconJet).defined);       // 5 x 90 = 450 points
  EXPECT_FALSE(Icon(kIconPtBoat).defined);   // 540 do not fit
  EXPECT_LE(g_radarIcons.pointCount, kRadarIconPoolPoints);
  EXPECT_LE(g_radarIcons.indexCount, kRadarIconPoolIndexes);
  EXPECT_EQ(CountLines("Warning: "), 1);
}

TEST_F(RadarIconParse, ScannerTokens) {
  struct Case {
    const char* text;
    int token;
    const char* word;
  };
  // A malformed number is one error token and is not split: 1-2 does not become 1 and -2. A
  // keyword is matched in any case, yet its text keeps the spelling of the input, as Lines shows.
  const Case cases[] = {
      {"  Lines", kRtLines, "Lines"},     {"RadarObject", kRtRadarObject, ""}, {"x1y2", kRtWord, "x1y2"},
      {"-12", kRtInteger, ""},            {"3.5", kRtFloat, ""},              {".25", kRtFloat, ""},
      {"12a", kRtError, ""},              {"1-2", kRtError, ""},              {"a.b", kRtError, ""},
      {"1.2.3", kRtError, ""},            {"-", kRtError, ""},                {"# only a comment", kRtComment, ""},
      {"!\"$%&'*+NA\tME", kRtName, ""},   {"", kRtEnd, ""},                   {";", kRtSemicolon, ""},
  };
  for (const Case& c : cases) {
    RadarScanner s;
    const std::string text = c.text;
    // The scanner gets a plain pointer range, so the string must live until the token has been
    // read.
    s.cursor = text.data();
    s.end = text.data() + text.size();
    EXPECT_EQ(ScanRadarIconToken(s), c.token) << c.text;
    // An empty word in the table means that the token's text is not compared.
    if (*c.word) {
      EXPECT_EQ(s.text, c.word) << c.text;
    }
  }
}

// ---- Drawing ------------------------------------------------------------------------

class RadarIconDrawing : public hudtest::ModuleTest {};

TEST_F(RadarIconDrawing, ListsTakeTheirColoursAndTheHeightPicksTheScale) {
  const std::string text =
      "RADAROBJECT { NAME = TANK; LINES = { 0, 0; 10, 0; } LINESPLAYER = { 10, 0; 10, 10; } "
      "LINESBLACK = { 0, 2; 0, 10; } SCALEFACTORUP = 2.0; SCALEFACTORMID = 1.0; SCALEFACTORDOWN = 0.5; }";
  ParseRadarIcons(text.data(), text.size());
  float height = 0.0f;
  // The drawing runs later, inside Frame, and captures height by reference. Setting height before
  // a Frame call therefore chooses the height for that picture.
  MakeView([&](View* view) {
    (void)view;
    g_hudLayout = HudLayout{};
    g_hudLayout.rightMargin = 256;
    g_hudLayout.bottomMargin = 176;
    g_hudLayout.radarWidth = 128;
    g_hudLayout.radarHeight = 128;
    g_hudScale = 2.0f;  // radar space (0, 0) at pixel (256, 176), 2 pixels a unit
    HudClipToView();
    Device().ColorCombineFunction(kDevColorFormConstant);
    // One and zero make the icon's colour replace what is behind it, so the pixels can be compared
    // with the colour tables exactly.
    Device().AlphaBlendFunction(kDevBlendOne, kDevBlendZero, kDevBlendZero, kDevBlendZero);
    DrawRadarIcon(20, 20, height, 0.0f, 3, 5, 0.0f, kIconTank);
  });
  struct Case {
    float height;
    float scale;
  };
  // A height of 80 still takes the middle scale while 100 takes the upper one, so a small climb
  // does not change the size.
  for (const Case c : {Case{0.0f, 1.0f}, Case{100.0f, 2.0f}, Case{-60.0f, 0.5f}, Case{80.0f, 1.0f}}) {
    height = c.height;
    const auto px = Frame("radar_icon_scale");
    const int x0 = 256 + 40, y0 = 176 + 40;
    // The edges are 10 units long at 2 pixels a unit, so len is 20, 40, 10 and 20 pixels for the
    // four cases. The icon's origin is at pixel (296, 216).
    const int len = int(20.0f * c.scale);
    // The LINES edge in the team colour, the LINESPLAYER edge in the owner's colour.
    EXPECT_EQ(At(px, x0 + len / 2, y0), hudtest::As565(TeamColorTable[5].value)) << c.height;
    // Both edges are sampled at their middle, away from the corner at (10, 0) that they share and
    // where either colour could be on top.
    EXPECT_EQ(At(px, x0 + len, y0 + len / 2), hudtest::As565(PlayerColorTable[3].value)) << c.height;
    // Nothing beyond the icon's scaled size.
    EXPECT_NE(At(px, x0 + len + 3, y0), hudtest::As565(TeamColorTable[5].value)) << c.height;
  }
}

}  // namespace
