// The line reader of scene texts, used while a Scene is built. Not for other users:
// SceneCreate owns it.
#pragma once

#include <cstdint>

struct Scene;
class SceneNode;

// Longest scene line kept; the rest of a longer line is dropped with a warning.
inline constexpr int kSceneLineMax = 255;
// Tokens kept of a line (the token array has one more slot).
inline constexpr int kSceneTokenMax = 31;

struct SceneReader {
  Scene* scene = nullptr;
  const char* cursor = nullptr;  // the rest of the text
  char line[kSceneLineMax + 1] = {};
  int tokenCount = 0;
  char* tokens[kSceneTokenMax + 1] = {};
  int lineNumber = 0;  // of the current line, for messages

  // The next line split into tokens; false at the end of the text (no line).
  bool NextLine();
  // The next line that has a token; false (and a message) at the end of the text.
  bool NextNonEmptyLine(const char* expected);
  bool Empty() const { return tokenCount == 0; }
  // Token i compared with a keyword without regard to case; false when missing.
  bool Is(int i, const char* keyword) const;
  const char* Token(int i) const { return i < tokenCount ? tokens[i] : nullptr; }
  // Token i read as a number (leading number, trailing text ignored, 0 when none).
  long Integer(int i) const;
  double Real(int i) const;

  // A failure of the scene: prints an error line naming the current line; false.
  bool Fail(const char* what) const;
};

// Reads a motion after its "...Motion" line into the node's keys. False fails.
bool SceneReadMotion(SceneReader* reader, SceneNode* node);
