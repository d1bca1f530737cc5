// Editing an edit line (the console's and the chat's).
#pragma once

#include "interface/text_input_line.h"

// Inserts a character at the cursor when the text is shorter than capacity - 1;
// otherwise (and for the character 0) nothing.
void LineEditInsert(TextInputLine* line, char c);

// Deletes the character at the cursor; nothing at the end of the text.
void LineEditDelete(TextInputLine* line);

// Replaces the text (cut to capacity - 1 characters); cursor and end behind it.
void LineEditSet(TextInputLine* line, const char* text);

// Empties the line.
void LineEditClear(TextInputLine* line);
