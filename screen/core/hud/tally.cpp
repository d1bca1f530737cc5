// The tally overlay: its view and content, the score matrix and the flag list.
#include "screen/core/hud/tally.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "interface/player.h"
#include "interface/screen_exports.h"
#include "interface/screen_host.h"
#include "interface/world_settings.h"
#include "screen/core/draw/colour_entries.h"
#include "screen/core/draw/contents.h"
#include "screen/core/module/device.h"
#include "screen/core/draw/draw2d.h"
#include "screen/core/hud/hud.h"
#include "screen/core/module/module_state.h"

namespace {

// Draws the score overlay in a 640 by 480 view, either as a player-against-player matrix or as a
// list of captured flags; the host's answer picks the layout at each draw. TallyShow creates the
// view on first use and attaches the content object; after that, showing and hiding only change a
// shared flag that Draw checks. Both layouts collect their data from the host again at each draw,
// sort it, and paint panel, grid, boxes and text in that order. The line and glyph helpers rely on
// the device state set last, so LineState or GlyphState must come before them.
int s_tallyShown = 0;
// Null until a view with its content exists; TallyShow uses this to decide whether to build one.
View* s_tallyView = nullptr;
// Kept within 0 to 100 by SetRenderPercentage.
float s_renderPercentage = 0.0f;

// Compares addresses along the texture list and does not look inside `texture`, so it also works
// for a pointer whose texture is already gone.
bool StillLoaded(Texture* texture) {
  if (!texture) return false;
  for (Texture* t = TextureGetFirst(); t; t = TextureGetNext(t))
    if (t == texture) return true;
  return false;
}

// Holds the font for as long as the content lives. The destructor releases it only if it is still
// in the texture list, because textures may have been dropped before the view.
class TallyContent : public ViewContent {
 public:
  TallyContent() { TextureAdd("TetextD1", &font, 0); }
  ~TallyContent() override {
    if (StillLoaded(font)) TextureRelease(font, 0);
  }
  int Kind() const override { return kContentTally; }
  int Draw(View* view) override;

  // This initialiser runs before the constructor's body, so it does not wipe out the pointer
  // TextureAdd stores.
  Texture* font = nullptr;
};

// ---- Drawing helpers ---------------------------------------------------------------

std::uint32_t PlayerValue(int colour) { return PlayerColorTable[std::clamp(colour, 0, kColorEntryCount - 1)].value; }
// Out-of-range numbers take the nearest entry, so -1 gives the colour of team 0.
std::uint32_t TeamValue(int team) { return TeamColorTable[std::clamp(team, 0, kColorEntryCount - 1)].value; }

// Takes positions relative to the current view and adds the view's corner. The equal oow of 1
// leaves the picture flat, without perspective.
DeviceVertex Vertex(float x, float y, float s = 0, float t = 0) {
  DeviceVertex v{};
  v.x = SnapToGrid(x + float(g_currentView.x0));
  v.y = SnapToGrid(y + float(g_currentView.y0));
  v.r = v.g = v.b = v.a = 255.0f;
  v.oow = 1.0f;
  v.tmu[0] = {s, t, 1.0f};
  return v;
}

// Lines replace what is below them (source times one, target times zero). The colour is given
// without alpha and made opaque here.
void LineState(std::uint32_t rgb) {
  const ScreenDevice& dev = Device();
  dev.AlphaSource(kDevAlphaSourceConstant);
  dev.AlphaBlendFunction(kDevBlendOne, kDevBlendZero, kDevBlendZero, kDevBlendZero);
  dev.ChromakeyMode(kDevChromaOff);
  dev.ColorCombineFunction(kDevColorFormConstant);
  dev.ConstantColorValue(0xFF000000u | rgb);
}

void Line(float x1, float y1, float x2, float y2) {
  const DeviceVertex a = Vertex(x1, y1), b = Vertex(x2, y2);
  Device().DrawLine(&a, &b);
}

void Box(float x0, float y0, float x1, float y1) {
  Line(x0, y0, x1, y0);
  Line(x1, y0, x1, y1);
  Line(x1, y1, x0, y1);
  Line(x0, y1, x0, y0);
}

void Panel(float bottom) {
  const ScreenDevice& dev = Device();
  dev.AlphaSource(kDevAlphaSourceConstant);
  // Blending by source alpha with 0x80 in the colour's top byte darkens the picture behind to
  // about half instead of hiding it.
  dev.AlphaBlendFunction(kDevBlendSrcAlpha, kDevBlendOneMinusSrcAlpha, kDevBlendZero, kDevBlendZero);
  dev.ChromakeyMode(kDevChromaOff);
  dev.ColorCombineFunction(kDevColorFormConstant);
  dev.ConstantColorValue(0x80000000u);
  const DeviceVertex a = Vertex(72, 57), b = Vertex(569, 57), c = Vertex(569, bottom), d = Vertex(72, bottom);
  dev.DrawTriangle(&a, &b, &c);
  dev.DrawTriangle(&a, &c, &d);
  g_screen.triangleCounter += 2;
}

// The panel's grid; `bottom` is 444 for the matrix, 424 for the list.
void Grid(float bottom) {
  // The black lines lie one unit right of and below most of the light ones drawn afterwards, which
  // gives the grid a shadow.
  LineState(0x000000);
  Line(73, 58, 569, 58);
  Line(73, 58, 73, bottom);
  // 17 lines bound 16 columns of 26 units, with x from 113 to 529; the rows are 20 units high in
  // the same way. The last row line is at 423, inside both panel heights in use.
  for (int i = 0; i <= 16; ++i) {
    Line(float(113 + 26 * i), 58, float(113 + 26 * i), bottom);
    const float y = float(103 + 20 * i);
    if (y <= bottom) Line(73, y, 569, y);
  }
  Line(111, 58, 111, bottom);
  Line(73, 101, 569, 101);
  LineState(0xA8A8A8);
  Line(72, 57, 569, 57);
  Line(72, bottom, 569, bottom);
  Line(72, 57, 72, bottom);
  Line(569, 57, 569, bottom);
  for (int i = 0; i <= 16; ++i) {
    Line(float(112 + 26 * i), 57, float(112 + 26 * i), bottom);
    const float y = float(102 + 20 * i);
    if (y <= bottom) Line(72, y, 569, y);
  }
  Line(110, 57, 110, bottom);
  Line(530, 57, 530, bottom);
  Line(72, 100, 569, 100);
  // Separates the row of totals in the matrix; in the list it falls on the bottom edge.
  Line(72, 424, 569, 424);
}

// Glyph states: in the font's own colours, or times a colour.
void GlyphState(Texture* font, const std::uint32_t* tint) {
  const ScreenDevice& dev = Device();
  TextureSelect(font);
  dev.ColorCombineFunction(tint ? kDevColorFormTextureTimesConstant : kDevColorFormTexture);
  // The tint is read during the call, so callers may pass the address of a local.
  if (tint) dev.ConstantColorValue(0xFF000000u | *tint);
  dev.AlphaBlendFunction(kDevBlendOne, kDevBlendZero, kDevBlendZero, kDevBlendZero);
  dev.TexCombineFunction(0, kDevTexCombineDecal);
  dev.ChromakeyMode(kDevChromaOn);
  // Texels of colour 0 are left out, so only the strokes of a letter cover the panel.
  dev.ChromakeyValue(0);
  // Text ignores depth. TallyContent::Draw sets the comparison back to less-or-equal when it is
  // done.
  dev.DepthBufferFunction(kDevCmpAlways);
  dev.CullMode(kDevCullOff);
}

void Glyph(float x, float y, unsigned char c) {
  // The font is a sheet of 16 by 16 texel cells, 16 to a row: 'T' is 84, so its cell starts at
  // (64, 80). The unsigned type keeps codes above 127 from giving negative cells.
  DrawScreenRect(x, y, 8, 8, 1.0f, float(16 * (c % 16)), float(16 * (c / 16)), 16, 16);
}

// A name as four cells, across or downwards.
void Name(const char* name, float x, float y, bool downwards) {
  // Four cells are drawn in any case; after the name's end, or for a null name, they show
  // character 0. At most four characters are read, so a name of exactly four needs no terminator.
  bool ended = !name;
  for (int i = 0; i < 4; ++i) {
    const unsigned char c = ended ? 0 : static_cast<unsigned char>(name[i]);
    if (c == 0) ended = true;
    Glyph(downwards ? x : x + 8.0f * float(i), downwards ? y + 8.0f * float(i) : y, c);
  }
}

void Centred(const char* text, float centre, float y) {
  const int n = int(std::strlen(text));
  // Each character is 8 units wide, so half the text is 4 per character: "12" centred on 124
  // starts at 116.
  float x = centre - 4.0f * float(n);
  for (int i = 0; i < n; ++i, x += 8.0f) Glyph(x, y, static_cast<unsigned char>(text[i]));
}

// Values outside low..high become the `over` text. The ranges of the three callers give at most
// four characters, so their numbers fit the `tooLong` test as well.
void Format(int value, int low, int high, const char* over, const char* tooLong, char out[8]) {
  if (value > high || value < low) {
    std::snprintf(out, 8, "%s", over);
    return;
  }
  char text[16];
  const int n = std::snprintf(text, sizeof text, "%d", value);
  const char* chosen = n > 4 ? tooLong : text;
  // Copies at most seven characters, and the last byte is set to zero, so the result is terminated
  // whatever text was chosen.
  std::memcpy(out, chosen, std::min<std::size_t>(std::strlen(chosen), 7) + 1);
  out[7] = 0;
}

// Orders by the first four characters as unsigned bytes, the part that Name displays. A null name
// counts as empty, and reading stops at a terminator.
int CompareNames(const char* a, const char* b) {
  for (int i = 0; i < 4; ++i) {
    const unsigned char x = a ? static_cast<unsigned char>(a[i]) : 0, y = b ? static_cast<unsigned char>(b[i]) : 0;
    if (x != y) return x < y ? -1 : 1;
    if (x == 0) break;
  }
  return 0;
}

// The table is 17 by 17: indexes 0 to 15 are participants and 16 holds the totals, so row 16,
// column 3 is entry 275. Without a table each score reads as 0.
std::int16_t Score(const std::int16_t* table, int r, int c) { return table ? table[17 * r + c] : 0; }

void DrawTallyMatrix(Texture* font) {
  ScreenHost* host = g_screen.host;
  const std::int16_t* table = host->scoreMatrix;
  // The same participants twice: A is the order of the columns and B that of the rows, each sorted
  // by its own total.
  TallyScoreEntry A[16], B[16];
  int n = 0;
  for (int j = 0; j < 16; ++j) {
    const char* name = host->participantName ? host->participantName(j) : nullptr;
    // Empty slots are skipped, so n counts names, not slots. The slot number is kept in the entry
    // because sorting moves the entries, and it still selects scores and colour.
    if (!name) continue;
    A[n] = {Score(table, 16, j), j, name};
    B[n] = {Score(table, j, 16), j, name};
    ++n;
  }
  std::qsort(A, std::size_t(n), sizeof A[0], CompareScoreEntries);
  std::qsort(B, std::size_t(n), sizeof B[0], CompareScoreEntries);
  Panel(444);
  Grid(444);
  LineState(0xFFFF00);
  for (int i = 0; i < 16; ++i) Box(float(113 + 26 * i), 425, float(137 + 26 * i), 443);
  LineState(0x0000FF);
  for (int i = 0; i < 16; ++i) Box(531, float(103 + 20 * i), 568, float(121 + 20 * i));
  for (int k = 0; k < n; ++k) {
    const std::uint32_t c = PlayerValue(A[k].number);
    GlyphState(font, &c);
    Name(A[k].name, float(121 + 26 * k), 62, true);
  }
  for (int m = 0; m < n; ++m) {
    const std::uint32_t c = PlayerValue(B[m].number);
    GlyphState(font, &c);
    Name(B[m].name, 75, float(108 + 20 * m), false);
  }
  // Returns to the font's own colours; otherwise the numbers would appear in the last player's
  // colour.
  GlyphState(font, nullptr);
  char text[8];
  for (int k = 0; k < n; ++k)
    for (int m = 0; m < n; ++m) {
      TallyCellText(Score(table, A[k].number, B[m].number), text);
      Centred(text, float(124 + 26 * k), float(108 + 20 * m));
    }
  for (int k = 0; k < n; ++k) {
    TallyTotalText(A[k].value, text);
    Centred(text, float(122 + 26 * k), 430);
  }
  for (int m = 0; m < n; ++m) {
    TallyTotalText(B[m].value, text);
    Centred(text, 547, float(108 + 20 * m));
  }
  LineState(0xFF0000);
  for (int k = 0; k < n; ++k)
    for (int m = 0; m < n; ++m)
      if (B[m].number == A[k].number) {
        Box(float(113 + 26 * k), float(103 + 20 * m), float(137 + 26 * k), float(121 + 20 * m));
        break;
      }
}

// The team's column head: "T", "M", a gap and its number from 1 (two digits from 10).
void TeamHead(int team, float x) {
  Glyph(x, 62, 'T');
  Glyph(x, 70, 'M');
  // The limit keeps the number within 1 to 99, which fits two digits. Team 0 leaves the cell at 78
  // empty and shows 1 at 86; team 11 shows 1 and 2.
  const int number = std::clamp(team, 0, 98) + 1;
  if (number >= 10) Glyph(x, 78, static_cast<unsigned char>('0' + number / 10));
  Glyph(x, 86, static_cast<unsigned char>('0' + number % 10));
}

void DrawTallyList(Texture* font) {
  ScreenHost* host = g_screen.host;
  const int flagsToWin = host->gameQuery ? host->gameQuery(3) : 0;
  const int perPlayer = host->gameQuery ? host->gameQuery(0) : 0;
  TeamList* teams[16];
  int t = 0;
  // The host may lack either function; the list then has no teams and no rows, but the panel and
  // grid are still drawn.
  if (host->firstParticipant && host->nextParticipant)
    for (TeamList* team = host->firstParticipant(); team && t < 16; team = host->nextParticipant(team)) teams[t++] = team;
  TallyRow rows[16];
  int r = 0;
  for (int i = 0; i < t; ++i) {
    const TeamList& team = *teams[i];
    const int members = std::min<int>(team.memberCount, kMaxParticipants);
    for (int k = 0; k < members && r < 16; ++k) {
      const Participant* p = team.members[k];
      if (!p || ParticipantIsFree(*p)) continue;
      // The flag count is limited because it later bounds the index into the team's captured list.
      // The row also keeps a pointer to the host's team record, so it is meant for this draw only.
      rows[r++] = {std::min<int>(team.capturedCount, kMaxTeams), p->colour, p->name, &team, team.team};
    }
  }
  std::qsort(rows, std::size_t(r), sizeof rows[0], CompareTallyRows);
  Panel(424);
  Grid(424);
  LineState(0x0000FF);
  for (int i = 0; i < 16; ++i) Box(531, float(103 + 20 * i), 568, float(121 + 20 * i));
  GlyphState(font, nullptr);
  char text[8];
  TallyFlagsText(flagsToWin, text);
  Centred(text, 549, 88);
  for (int m = 0; m < r; ++m) {
    TallyFlagsText(rows[m].flags, text);
    Centred(text, 549, float(108 + 20 * m));
  }
  // With 0 the columns stand for teams and each name cell is framed in its team's colour;
  // otherwise the columns repeat the sorted players.
  if (perPlayer == 0) {
    for (int k = 0; k < t; ++k) {
      const std::uint32_t c = TeamValue(teams[k]->team);
      GlyphState(font, &c);
      TeamHead(teams[k]->team, float(121 + 26 * k));
    }
    for (int m = 0; m < r; ++m) {
      LineState(TeamValue(rows[m].teamNumber));
      const float y = float(20 * m);
      Box(73, 104 + y, 109, 121 + y);
      // These four lines repeat the box one unit further in, which makes the frame two lines
      // thick.
      Line(73, 105 + y, 109, 105 + y);
      Line(73, 120 + y, 109, 120 + y);
      Line(74, 104 + y, 74, 121 + y);
      Line(108, 104 + y, 108, 121 + y);
    }
  } else {
    for (int k = 0; k < r; ++k) {
      const std::uint32_t c = PlayerValue(rows[k].colour);
      GlyphState(font, &c);
      Name(rows[k].name, float(121 + 26 * k), 62, true);
    }
  }
  for (int m = 0; m < r; ++m) {
    const std::uint32_t c = PlayerValue(rows[m].colour);
    GlyphState(font, &c);
    Name(rows[m].name, 75, float(108 + 20 * m), false);
  }
  // Flag sprites in the colours of the teams whose flags were captured.
  const ScreenDevice& dev = Device();
  TextureSelect(HudTexture(kHudFlag));
  dev.ColorCombineFunction(kDevColorFormTextureTimesIterated);
  dev.AlphaControlsITRGBLighting(true);
  dev.ChromakeyMode(kDevChromaOn);
  dev.ChromakeyValue(0);
  dev.AlphaBlendFunction(kDevBlendOne, kDevBlendZero, kDevBlendZero, kDevBlendZero);
  for (int m = 0; m < r; ++m) {
    const auto* team = static_cast<const TeamList*>(rows[m].team);
    // The flags belong to the team, so each of its members' rows shows the same set.
    for (int j = 0; j < rows[m].flags; ++j) {
      const int f = team->captured[j];
      float x = 0;
      if (perPlayer == 0) {
        x = float(117 + 26 * f);
      } else {
        // Finds the first row of the team that lost the flag, so the flag appears in one column
        // only. If that team's players are in rows 3 and 5, k is 3 and x is 195. A team without a
        // row gets no sprite.
        int k = 0;
        while (k < r && rows[k].teamNumber != f) ++k;
        if (k == r) continue;
        x = float(117 + 26 * k);
      }
      // Keeps sprites inside the 16 columns of the grid.
      if (f < 0 || f >= 16) continue;
      dev.ConstantColorValue(0xFF000000u | TeamValue(f));
      const float y = float(103 + 20 * m);
      const DeviceVertex a = Vertex(x, y, 0, 0), b = Vertex(x + 16, y, 128, 0);
      const DeviceVertex c = Vertex(x + 16, y + 16, 128, 128), d = Vertex(x, y + 16, 0, 128);
      dev.DrawTriangleWithClip(&a, &b, &c);
      dev.DrawTriangleWithClip(&a, &c, &d);
      g_screen.triangleCounter += 2;
    }
  }
  // Turned off again so that whatever is drawn next does not inherit the lighting switch.
  dev.AlphaControlsITRGBLighting(false);
  dev.ChromakeyMode(kDevChromaOff);
}

int TallyContent::Draw(View*) {
  ScreenHost* host = g_screen.host;
  // The view itself stays on while the tally is hidden, so this test is what keeps it empty.
  if (!host || !s_tallyShown) return 0;
  TextureSelect(StillLoaded(font) ? font : nullptr);
  // The font may have been dropped since the content was made, so it is checked at each draw and
  // replaced by null if it is gone.
  Texture* f = StillLoaded(font) ? font : nullptr;
  // A host without gameQuery gets the list.
  if (host->gameQuery && host->gameQuery(1) != 0) DrawTallyMatrix(f);
  else DrawTallyList(f);
  Device().DepthBufferFunction(kDevCmpLessEqual);
  return 0;
}

}  // namespace

// Highest value first, then by name. The slot number decides last: qsort gives no fixed order to
// equal entries, and players with equal scores and names could otherwise change places.
int CompareScoreEntries(const void* a, const void* b) {
  const auto* x = static_cast<const TallyScoreEntry*>(a);
  const auto* y = static_cast<const TallyScoreEntry*>(b);
  if (x->value != y->value) return x->value > y->value ? -1 : 1;
  if (const int c = CompareNames(x->name, y->name)) return c;
  return x->number < y->number ? -1 : x->number > y->number ? 1 : 0;
}

// Most flags first, then by team number. Members of a team share its flag count, so they stay
// together; name and colour only order players within a team.
int CompareTallyRows(const void* a, const void* b) {
  const auto* x = static_cast<const TallyRow*>(a);
  const auto* y = static_cast<const TallyRow*>(b);
  if (x->flags != y->flags) return x->flags > y->flags ? -1 : 1;
  if (x->team && y->team && x->teamNumber != y->teamNumber) return x->teamNumber < y->teamNumber ? -1 : 1;
  if (const int c = CompareNames(x->name, y->name)) return c;
  return x->colour < y->colour ? -1 : x->colour > y->colour ? 1 : 0;
}

// 999 and -99 are shown as numbers, 1000 and -100 as "XXX".
void TallyCellText(int value, char out[8]) { Format(value, -99, 999, "XXX", "???", out); }
void TallyTotalText(int value, char out[8]) { Format(value, -999, 9999, "XXXX", "????", out); }
void TallyFlagsText(int value, char out[8]) { Format(value, -9, 99, "XX", "??", out); }

// Returns 0 on success and -1 if the view or its content could not be made. In that case the flag
// is cleared and s_tallyView stays null, so the next request to show tries again.
int TallyShow(int on) {
  s_tallyShown = on ? 1 : 0;
  if (on && !s_tallyView) {
    // One below the console's priority, or a fixed value when there is no world to ask.
    const int z = g_screen.world ? g_screen.world->console.pri - 1 : 2999;
    View* view = ViewCreate(0, 0, 640, 480, z);
    if (!view) {
      s_tallyShown = 0;
      return -1;
    }
    ViewOn(view, 1);
    TallyContent* content = new (std::nothrow) TallyContent;
    if (!content) {
      s_tallyShown = 0;
      return -1;
    }
    ViewAttachContent(view, content);
    // Remembered only after the content is attached, so a non-null s_tallyView means a view that
    // can draw.
    s_tallyView = view;
    return 0;
  }
  // Hiding leaves the view on; the cleared flag makes Draw return early.
  if (!on && s_tallyView) ViewOn(s_tallyView, 1);
  return 0;
}

View* TallyView() { return s_tallyView; }

void TallySetShown(int shown) { TallyShow(shown); }

void TallyToggle() { TallyShow(s_tallyShown ? 0 : 1); }

int TallyShown() { return s_tallyShown; }

// Only drops the pointer and destroys nothing. The shown flag keeps its value, and a new view is
// built by the next TallyShow(1).
void ForgetTallyView() { s_tallyView = nullptr; }

Result SetRenderPercentage(float percent) {
  // NaN is tested first because its comparisons are all false, so clamp would pass it through
  // unchanged.
  s_renderPercentage = std::isnan(percent) ? 0.0f : std::clamp(percent, 0.0f, 100.0f);
  return kResultOk;
}

float RenderPercentage() { return s_renderPercentage; }
