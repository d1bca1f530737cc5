// Radar icons: the small line drawings of the radar and the map screen, read once
// per process from the text file "RADARICO.TXT" in the graphics folder, and the
// wrappers that draw each kind of object in radar space (128 x 128 units, centre
// (64, 64)) through the HUD's radar-line primitive.
//
// The file holds RADAROBJECT blocks:
//   RADAROBJECT {
//     NAME = TANK;                 # kind word, see RadarIconKindOfWord
//     LINES = { 0, -3; 2, 2; }     # points joined in the object's team colour
//     LINESPLAYER = { ... }        # ... in its owner's colour
//     LINESBLACK = { ... }         # ... in black
//     SCALEFACTORUP = 1.5;         # height scales (above 80, between, below -50)
//     TRANSPARENT = 0;
//   }
// '#' starts a comment to the end of the line; keywords and kind words are read
// without regard to case.
#pragma once

#include <cstdint>
#include <string>

// Token kinds of the scanner.
enum RadarToken : int {
  kRtComment = 1,
  kRtName = 2,
  kRtLines = 3,
  kRtRadarObject = 4,
  kRtScaleUp = 5,
  kRtScaleMid = 6,
  kRtScaleDown = 7,
  kRtWord = 11,
  kRtInteger = 12,
  kRtFloat = 13,
  kRtOpenBrace = 20,
  kRtCloseBrace = 21,
  kRtOpenParen = 22,
  kRtCloseParen = 23,
  kRtComma = 24,
  kRtSemicolon = 25,
  kRtEquals = 26,
  kRtLinesPlayer = 27,
  kRtLinesBlack = 28,
  kRtTransparent = 29,
  kRtEnd = 100,
  kRtError = 1000,
};

// Index-list markers.
enum : int {
  kIconEndList = -1,
  kIconPlayerList = -2,
  kIconBlackList = -3,
  kIconTransparentOn = -4,
  kIconTransparentOff = -5,
};

// Icon kinds (the NAME words); 0 is none.
enum RadarIconKind : int {
  kIconBunker = 1,
  kIconCarrier = 2,
  kIconTurret = 3,
  kIconSam = 4,
  kIconFlagTower = 5,
  kIconGate = 6,
  kIconRocket = 7,
  kIconMissile = 8,
  kIconMortar = 9,
  kIconMine = 10,
  kIconTorpedo = 11,
  kIconJeepBunker = 12,  // also VEHICLE
  kIconHeli = 13,
  kIconJet = 14,
  kIconPtBoat = 15,
  kIconTank = 16,
  kIconJeep = 17,
  kIconAsv = 18,
  kIconMan = 19,
  kIconFlag = 20,
  kIconArrow = 21,  // also HULK
};

inline constexpr int kRadarIconKinds = 24;
inline constexpr int kRadarIconPoolPoints = 500;
inline constexpr int kRadarIconPoolIndexes = 800;
inline constexpr int kRadarIconMaxPoints = 100;

struct RadarIcon {
  int firstPoint = 0;   // in the point pool
  int pointCount = 0;
  int firstIndex = 0;   // in the index pool
  int indexCount = 0;
  int kind = 0;
  int defined = 0;
  float scaleUp = 1.5f;
  float scaleMid = 1.0f;
  float scaleDown = 0.667f;
  float upperHeight = 80.0f;
  float lowerHeight = -50.0f;
  int scaleByHeight = 1;
};

struct RadarIconSet {
  RadarIcon table[kRadarIconKinds];
  float points[kRadarIconPoolPoints][2] = {};
  int pointCount = 0;
  int indexes[kRadarIconPoolIndexes] = {};
  int indexCount = 0;
  int loaded = 0;
};
extern RadarIconSet g_radarIcons;

// One token of the scanner at *cursor (moved past it and the blanks after it); its
// text and, for numbers, its value. *line counts the line ends passed.
struct RadarScanner {
  const char* cursor = nullptr;
  const char* end = nullptr;
  int line = 1;
  std::string text;
  double value = 0.0;
};
int ScanRadarIconToken(RadarScanner& scanner);

// The kind of a NAME word (any case), 0 for none.
int RadarIconKindOfWord(const std::string& word);

// Where the parser's messages go (the console once the module runs; null: nowhere).
using RadarIconPrintFn = void (*)(const char* format, ...);
inline RadarIconPrintFn g_radarIconPrint = nullptr;

// Reads the icons of a text of `length` bytes into the table (any earlier icons
// are forgotten) and marks them loaded. Malformed statements print "Radar icon
// parse error"; a file that breaks off or overruns the tables is read as far as it
// is sound, with a "Warning: " line for the rest.
void ParseRadarIcons(const char* text, std::size_t length);
// 0 when the icons are loaded (or were already); 2 when the file cannot be read.
int LoadRadarIcons();
// Forgets every icon (the next LoadRadarIcons reads the file again).
void ForgetRadarIcons();

// An icon at (x, y) of radar space: scaled by the height difference, turned by the
// object's heading, placed and turned with the map by `rotation` about (64, 64);
// its lines in the team colour `team`, the owner colour `colour` and black.
void DrawRadarIcon(float x, float y, float height, float heading, int colour, int team, float rotation, int icon);

// The per-kind wrappers; `kind` of DrawVehicleIcon is the object type 13..18.
void DrawVehicleIcon(int kind, float x, float y, float height, float heading, int colour, int team, float rotation);
void DrawCarrierIcon(float x, float y, float height, float heading, int colour, int team, float rotation, int own);
void DrawBunkerIcon(float x, float y, float height, int colour, int team, float rotation, int own);
void DrawFlagIcon(float x, float y, float height, int team, float rotation);
void DrawFlagTowerIcon(float x, float y, float height, int team, float rotation);
void DrawFuelMark(float x, float y, float height, int team, float rotation);
void DrawAmmoMark(float x, float y, float height, int team, float rotation);
void DrawSamMark(float x, float y, float height, int team, float rotation);
void DrawMunitionMark(float x, float y, float height, int colour, float rotation);
