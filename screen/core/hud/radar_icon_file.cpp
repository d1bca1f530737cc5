// The radar icon file's scanner and parser and the icon table they fill.
#include "screen/core/hud/radar_icons.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <strings.h>

// Turns the text of the icon file into the line drawings the radar uses. ParseRadarIcons walks the
// text object by object, pulling tokens from ScanRadarIconToken, and ParseRadarObjectBody handles
// the statements between the braces. Points and index entries go into two shared pools in reading
// order, while an icon records only where its run starts and how long it is. An object enters the
// table after its body has been read; a dropped one has its pool entries taken back by resetting
// the counts. The result is one global set, so a new parse replaces the last.
RadarIconSet g_radarIcons;

namespace {

constexpr const char* kIconFileName = "RADARICO.TXT";
// A longer token is still read to its end but comes back as kRtError, so the caller resumes after
// it.
constexpr std::size_t kMaxTokenLength = 255;

struct Keyword {
  const char* word;
  int token;
};
constexpr Keyword kKeywords[] = {
    {"NAME", kRtName},           {"LINES", kRtLines},
    {"RADAROBJECT", kRtRadarObject}, {"SCALEFACTORUP", kRtScaleUp},
    {"SCALEFACTORMID", kRtScaleMid}, {"SCALEFACTORDOWN", kRtScaleDown},
    {"LINESPLAYER", kRtLinesPlayer}, {"LINESBLACK", kRtLinesBlack},
    {"TRANSPARENT", kRtTransparent},
};

struct KindWord {
  const char* word;
  int kind;
};
// Two kinds have two words each (JEEPBUNKER and VEHICLE, ARROW and HULK). The table has one slot
// per kind, so the later object in the file wins.
constexpr KindWord kKindWords[] = {
    {"BUNKER", kIconBunker}, {"CARRIER", kIconCarrier},   {"TURRET", kIconTurret},
    {"SAM", kIconSam},       {"FLAGTOWER", kIconFlagTower}, {"GATE", kIconGate},
    {"ROCKET", kIconRocket}, {"MISSILE", kIconMissile},   {"MORTAR", kIconMortar},
    {"MINE", kIconMine},     {"TORPEDO", kIconTorpedo},   {"JEEPBUNKER", kIconJeepBunker},
    {"VEHICLE", kIconJeepBunker}, {"HELI", kIconHeli},    {"JET", kIconJet},
    {"PTBOAT", kIconPtBoat}, {"TANK", kIconTank},         {"JEEP", kIconJeep},
    {"ASV", kIconAsv},       {"MAN", kIconMan},           {"FLAG", kIconFlag},
    {"ARROW", kIconArrow},   {"HULK", kIconArrow},
};

// 0 means "not a one-character token", so no token kind may have the value 0.
int SingleCharToken(char c) {
  switch (c) {
    case '{': return kRtOpenBrace;
    case '}': return kRtCloseBrace;
    case '(': return kRtOpenParen;
    case ')': return kRtCloseParen;
    case ',': return kRtComma;
    case ';': return kRtSemicolon;
    case '=': return kRtEquals;
    default: return 0;
  }
}

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Runs after a token has been read, which leaves the cursor and the line count at the next token.
// ParseRadarIcons relies on that when it notes the line for its warning.
void SkipBlanks(RadarScanner& s) {
  while (s.cursor < s.end) {
    const char c = *s.cursor;
    if (c == '\n') ++s.line;
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') break;
    ++s.cursor;
  }
}

// ---- Parser ------------------------------------------------------------------------

void ParseError() {
  if (g_radarIconPrint) g_radarIconPrint("Radar icon parse error\n");
}

// Reports an unexpected token `t` in a statement: whether the body goes on after it
// (not when it closed the body or ended the file).
bool StatementError(int t) {
  // The unexpected token is used up, not put back; a body that goes on continues with the token
  // after it.
  ParseError();
  return t != kRtCloseBrace && t != kRtEnd;
}

// Why parsing stopped early, for the warning.
struct ParseState {
  // A syntax error keeps what the object has read so far, whereas `full` makes ParseRadarIcons
  // drop the object and stop.
  RadarScanner scanner;
  bool full = false;  // a table limit was reached
};

bool AppendIndex(ParseState& p, int value) {
  RadarIconSet& set = g_radarIcons;
  if (set.indexCount >= kRadarIconPoolIndexes) {
    p.full = true;
    return false;
  }
  set.indexes[set.indexCount++] = value;
  return true;
}

bool AppendPoint(ParseState& p, RadarIcon& icon, float x, float y) {
  RadarIconSet& set = g_radarIcons;
  // Index entries count from the icon's own first point, because DrawRadarIcon copies the icon's
  // points into a work array that starts at 0.
  const int inIcon = set.pointCount - icon.firstPoint;
  // The point's index entry must fit beside the list's closing marker.
  if (set.pointCount >= kRadarIconPoolPoints || inIcon >= kRadarIconMaxPoints ||
      set.indexCount + 2 > kRadarIconPoolIndexes) {
    // Both pools are tested before either is written, so they stay in step. With 798 of 800
    // indexes used a point still fits: it takes the 799th and the closing marker the 800th.
    p.full = true;
    return false;
  }
  set.points[set.pointCount][0] = x;
  set.points[set.pointCount][1] = y;
  ++set.pointCount;
  set.indexes[set.indexCount++] = inIcon;
  return true;
}

bool IsNumber(int token) { return token == kRtInteger || token == kRtFloat; }

// "= { point* }" of a line list; false when the body must end at the token just read.
bool ParseLineList(ParseState& p, RadarIcon& icon) {
  // "= { 0, -3; 2, 2; }" as an icon's first list stores two points and the indexes 0, 1, -1. A
  // later list of the same icon goes on counting from 2.
  RadarScanner& s = p.scanner;
  int t = ScanRadarIconToken(s);
  if (t != kRtEquals) return StatementError(t);
  t = ScanRadarIconToken(s);
  if (t != kRtOpenBrace) return StatementError(t);
  bool bodyGoesOn = true;
  for (;;) {
    t = ScanRadarIconToken(s);
    if (t == kRtComment) continue;
    if (t == kRtCloseBrace) break;
    if (!IsNumber(t)) {
      ParseError();
      bodyGoesOn = t != kRtEnd;
      break;
    }
    const float x = float(s.value);
    t = ScanRadarIconToken(s);
    if (t != kRtComma) {
      ParseError();
      bodyGoesOn = t != kRtEnd;
      break;
    }
    t = ScanRadarIconToken(s);
    if (!IsNumber(t)) {
      ParseError();
      bodyGoesOn = t != kRtEnd;
      break;
    }
    const float y = float(s.value);
    t = ScanRadarIconToken(s);
    if (t == kRtCloseBrace) break;  // a point closed by the brace is not stored
    if (t != kRtSemicolon) {
      ParseError();
      bodyGoesOn = t != kRtEnd;
      break;
    }
    // No closing marker is needed here: the tables are full and the caller drops the whole object.
    if (!AppendPoint(p, icon, x, y)) return false;
  }
  // The list ends here whatever was read, so that its colour ends with it.
  if (!AppendIndex(p, kIconEndList)) return false;
  return bodyGoesOn;
}

// "= value ;" of a number statement; false when the body must end.
bool ParseNumberStatement(ParseState& p, bool integerOnly, double* value, bool* stored) {
  RadarScanner& s = p.scanner;
  *stored = false;
  int t = ScanRadarIconToken(s);
  if (t != kRtEquals) return StatementError(t);
  t = ScanRadarIconToken(s);
  // Whole numbers are accepted where a float is allowed, but "TRANSPARENT = 1.0;" is refused
  // because its token is a float.
  if (integerOnly ? t != kRtInteger : !IsNumber(t)) return StatementError(t);
  *value = s.value;
  *stored = true;
  t = ScanRadarIconToken(s);
  // A missing semicolon is reported after the value was stored, so the value still counts.
  if (t != kRtSemicolon) return StatementError(t);
  return true;
}

// Statement keywords count as names too, so such a NAME is no syntax error; it just yields kind 0
// and the object is dropped later. The ranges follow the numbering of RadarToken, so a new keyword
// must fall inside them.
bool IsNameWord(int token) {
  return token == kRtWord || (token >= kRtName && token <= kRtScaleDown) ||
         (token >= kRtLinesPlayer && token <= kRtTransparent);
}

// Has no result of its own: the caller judges the object by p.full and icon.kind. Whatever was
// read before an early return stays in the icon.
void ParseRadarObjectBody(ParseState& p, RadarIcon& icon) {
  RadarScanner& s = p.scanner;
  int t = ScanRadarIconToken(s);
  if (t != kRtOpenBrace) {
    ParseError();
    return;
  }
  for (;;) {
    if (p.full) return;
    t = ScanRadarIconToken(s);
    switch (t) {
      case kRtComment: break;
      case kRtName: {
        t = ScanRadarIconToken(s);
        if (t != kRtEquals) {
          ParseError();
          if (t == kRtCloseBrace || t == kRtEnd) return;
          break;
        }
        t = ScanRadarIconToken(s);
        if (!IsNameWord(t)) {
          ParseError();
          if (t == kRtCloseBrace || t == kRtEnd) return;
          break;
        }
        // The word must be looked up before the next scan, which clears s.text. The kind is set
        // only once the semicolon has been seen.
        const int kind = RadarIconKindOfWord(s.text);
        t = ScanRadarIconToken(s);
        if (t != kRtSemicolon) {
          ParseError();
          if (t == kRtCloseBrace || t == kRtEnd) return;
          break;
        }
        icon.kind = kind;
        break;
      }
      case kRtLines:
      case kRtLinesPlayer:
      case kRtLinesBlack:
        // A plain LINES list needs no opening marker, since drawing starts in the team colour and
        // returns to it at each end marker. "LINESPLAYER = { 0, 0; 4, 0; }" in a new icon stores
        // -2, 0, 1, -1.
        if (t != kRtLines && !AppendIndex(p, t == kRtLinesPlayer ? kIconPlayerList : kIconBlackList)) return;
        if (!ParseLineList(p, icon)) return;
        break;
      case kRtScaleUp:
      case kRtScaleMid:
      case kRtScaleDown: {
        double v = 0.0;
        bool stored = false;
        const bool goesOn = ParseNumberStatement(p, false, &v, &stored);
        // `t` still holds the statement's keyword here, as ParseNumberStatement scans into its own
        // variable.
        if (stored) (t == kRtScaleUp ? icon.scaleUp : t == kRtScaleMid ? icon.scaleMid : icon.scaleDown) = float(v);
        if (!goesOn) return;
        break;
      }
      case kRtTransparent: {
        double v = 0.0;
        bool stored = false;
        const bool goesOn = ParseNumberStatement(p, true, &v, &stored);
        if (stored && !AppendIndex(p, v != 0.0 ? kIconTransparentOn : kIconTransparentOff)) return;
        if (!goesOn) return;
        break;
      }
      // This includes a semicolon after a list's closing brace, so a list must be followed
      // directly by the next statement.
      default: return;  // "}" or any other token ends the body
    }
  }
}

}  // namespace

// Reads one token and leaves the cursor on the next one. Text and value are reset first, so
// callers must use them before scanning again.
int ScanRadarIconToken(RadarScanner& s) {
  s.text.clear();
  s.value = 0.0;
  // Blanks and characters of no meaning are skipped before a token starts.
  for (;;) {
    // A zero byte ends the text even before `end`. The cursor does not move, so further calls
    // return kRtEnd again.
    if (s.cursor >= s.end || *s.cursor == '\0') return kRtEnd;
    const char c = *s.cursor;
    if (IsLetter(c) || IsDigit(c) || c == '-' || c == '.' || c == '#' || SingleCharToken(c)) break;
    if (c == '\n') ++s.line;
    ++s.cursor;
  }
  const char first = *s.cursor;
  if (first == '#') {
    while (s.cursor < s.end && *s.cursor != '\0' && *s.cursor != '\r' && *s.cursor != '\n') ++s.cursor;
    SkipBlanks(s);
    return kRtComment;
  }
  if (const int single = SingleCharToken(first)) {
    s.text.assign(1, first);
    ++s.cursor;
    SkipBlanks(s);
    return single;
  }
  const bool word = IsLetter(first);
  bool isFloat = first == '.';
  bool error = false;
  // ".5" is kept as "0.5"; "-.5" keeps its form and becomes a float when the dot is met below.
  if (first == '.') s.text.push_back('0');
  s.text.push_back(first);
  ++s.cursor;
  // The token runs to a blank, a one-character token, a comment or the end; other
  // characters inside it are skipped.
  while (s.cursor < s.end && *s.cursor != '\0') {
    const char c = *s.cursor;
    if (c == ' ' || c == '#' || SingleCharToken(c)) break;
    ++s.cursor;
    // A line end inside a token is passed over but still counted, so the line number in the
    // warning stays right.
    if (c == '\n') ++s.line;
    if (IsLetter(c)) {
      if (!word) error = true;  // a letter right after a number
    } else if (IsDigit(c)) {
    } else if (c == '-') {
      error = true;
    } else if (c == '.') {
      if (word || isFloat) error = true;
      isFloat = true;
    } else {
      continue;
    }
    // An error does not stop the loop: the rest of the token has to be consumed, or it would be
    // read as a token of its own.
    if (s.text.size() >= kMaxTokenLength) error = true;
    else s.text.push_back(c);
  }
  SkipBlanks(s);
  if (error) return kRtError;
  if (word) {
    for (const Keyword& k : kKeywords)
      if (strcasecmp(k.word, s.text.c_str()) == 0) return k.token;
    return kRtWord;
  }
  // strtod sets errno on a range error but does not clear it, so an older value would otherwise be
  // mistaken for one.
  errno = 0;
  char* stop = nullptr;
  const double v = std::strtod(s.text.c_str(), &stop);
  // The limit lies below the largest float, so the parser's later conversions to float stay
  // finite.
  if (stop == s.text.c_str() || *stop != '\0' || errno == ERANGE || !(std::fabs(v) <= 3.0e38)) return kRtError;
  // Only numbers without a dot are held to the int range: 3000000000 is an error, 3000000000.0 a
  // float.
  if (!isFloat && std::fabs(v) > 2147483647.0) return kRtError;
  s.value = v;
  return isFloat ? kRtFloat : kRtInteger;
}

int RadarIconKindOfWord(const std::string& word) {
  for (const KindWord& k : kKindWords)
    if (strcasecmp(k.word, word.c_str()) == 0) return k.kind;
  return 0;
}

// Also resets `loaded`, which is what lets LoadRadarIcons read the file again.
void ForgetRadarIcons() { g_radarIcons = RadarIconSet{}; }

void ParseRadarIcons(const char* text, std::size_t length) {
  RadarIconSet& set = g_radarIcons;
  for (RadarIcon& icon : set.table) icon = RadarIcon{};
  // Resetting the counts is enough to empty the pools; old entries are overwritten as new ones
  // arrive.
  set.pointCount = 0;
  set.indexCount = 0;
  ParseState p;
  p.scanner.cursor = text;
  p.scanner.end = text + length;
  SkipBlanks(p.scanner);
  for (;;) {
    const int line = p.scanner.line;
    const int t = ScanRadarIconToken(p.scanner);
    if (t == kRtComment) continue;
    // An unknown word is accepted as an object heading so that its body is read and dropped, and
    // the objects after it still load. Any other token, such as a stray brace, ends the parse.
    if (t != kRtRadarObject && t != kRtWord) {
      if (t != kRtEnd && g_radarIconPrint)
        g_radarIconPrint("Warning: %s line %d: the icons from here on are left out\n", kIconFileName, line);
      break;
    }
    RadarIcon icon;
    icon.firstPoint = set.pointCount;
    icon.firstIndex = set.indexCount;
    ParseRadarObjectBody(p, icon);
    icon.pointCount = set.pointCount - icon.firstPoint;
    icon.indexCount = set.indexCount - icon.firstIndex;
    if (p.full) {
      // The object that does not fit is left out whole; those before it stay.
      set.pointCount = icon.firstPoint;
      set.indexCount = icon.firstIndex;
      if (g_radarIconPrint)
        g_radarIconPrint("Warning: %s line %d: more icon points than the radar takes (%d in all, %d in one icon); the "
                  "icons from here on are left out\n",
                  kIconFileName, line, kRadarIconPoolPoints, kRadarIconMaxPoints);
      break;
    }
    // Kinds from the word table run from 1 to 21, inside the table's 24 slots. An object cut short
    // by a syntax error is still stored if its NAME was read.
    if (t == kRtRadarObject && icon.kind != 0) {
      icon.defined = 1;
      set.table[icon.kind] = icon;
    } else {
      // Nothing refers to what a dropped object read: give it back to the pools.
      set.pointCount = icon.firstPoint;
      set.indexCount = icon.firstIndex;
    }
  }
  // Set even when the file broke off early, so a malformed file is not read again on the next
  // load.
  set.loaded = 1;
}

