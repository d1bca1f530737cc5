// The white-space and double-quote token splitters of command lines, console
// arguments, the settings database and the scene reader.
//
// White space is what isspace() means in the C locale. A token is plain (up to the
// next white space or the end) or quoted: it starts with '"' and runs to the next '"'
// or to the end of the text; the quotes are not part of it, and "" is an empty token.
#pragma once

#include <cstddef>

// Copies the next token into out (at most size - 2 characters and a zero) and returns
// out, or null at the end of the text (the cursor then stays where it was). A quoted
// token moves the cursor behind its closing quote; a plain token leaves it on the
// character that ended the token.
char* NextToken(const char** cursor, char* out, std::size_t size);

// Cuts the next token in place: its end (the closing quote or the white space after
// it) becomes a zero and the cursor moves behind it. Null at the end of the text.
char* CutToken(char** cursor);

// Splits a writable text in place into at most max - 1 tokens stored in args; returns
// how many. When the text ended first, the slot behind the last token is null.
int SplitTokens(char* text, int max, char** args);
