// An edit line: the console and the chat each keep one, and the screen module draws
// it under the text of its view (reading text, cursor and end every frame).
#pragma once

#include <cstdint>

struct TextInputLine {
  char* text;              // the buffer of `capacity` bytes
  char* cursor;            // where the next character goes
  char* end;               // the zero byte that ends the text
  std::uint16_t capacity;  // buffer size; the text holds at most capacity - 1 characters
};
