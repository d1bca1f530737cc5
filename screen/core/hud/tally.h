// The tally overlay: the score board over the running game, a full-screen view of its
// own with a content of kind 5 that draws either the score matrix (game kind 4 or
// more) or the list of players by captured flags.
#pragma once

#include <cstdint>

struct View;

// Shows (1) or hides (0) the tally: 0, or -1 when it could not be shown.
int TallyShow(int on);
View* TallyView();

// Sort records of the two drawings.
struct TallyScoreEntry {
  int value;
  int number;
  const char* name;
};
struct TallyRow {
  int flags;
  int colour;
  const char* name;
  const void* team;
  int teamNumber;
};
int CompareScoreEntries(const void* a, const void* b);
int CompareTallyRows(const void* a, const void* b);

// The texts of a matrix cell, of a total and of the list's right column.
void TallyCellText(int value, char out[8]);
void TallyTotalText(int value, char out[8]);
void TallyFlagsText(int value, char out[8]);

// The value SetRenderPercentage stored.
float RenderPercentage();
