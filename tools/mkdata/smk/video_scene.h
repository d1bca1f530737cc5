// The scenes of the sample videos: what a description line of the "smk" kind says a
// video shows, and the frames, palettes and sound that follow from it. mkdata writes
// the files from these; the tests decode the files and compare with them.
//
// A scene: a background colour; squares of solid colour (block-aligned, so that they
// are solid blocks) that slide and bounce off the edges; a word in block letters in
// the middle (its strokes cut across the 4 x 4 blocks, so that they are full blocks);
// the whole palette fading in from black over the first frames and out over the last;
// a short tone at the start, silence after it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/mkdata/smk/smk_writer.h"

namespace mkdata {

// Palette indexes of the scene's colours.
inline constexpr std::uint8_t kSceneBackgroundIndex = 1;
inline constexpr std::uint8_t kSceneTextIndex = 2;
inline constexpr std::uint8_t kSceneFirstShapeIndex = 3;
inline constexpr int kSceneMaxShapes = 8;

inline constexpr std::uint32_t kSceneSoundRate = 22050;

struct SceneRect {
  int x = 0, y = 0, width = 0, height = 0;
};

struct VideoScene {
  int width = 640, height = 480;
  int frames = 60;
  int framesPerSecond = 30;
  std::uint32_t background = 0x102040;  // 0xRRGGBB
  std::string text;                      // the word in block letters
  std::uint32_t textColour = 0xFFFFFF;
  int textScale = 10;                    // screen pixels per font pixel
  std::vector<std::uint32_t> shapeColours;
  int shapeSize = 64;                    // side of the squares, a multiple of 4
  int speed = 8;                         // pixels per frame, a multiple of 4
  int fadeFrames = 10;                   // frames of the fade in and of the fade out
  double tone = 440;                     // Hz; 0: no tone
  int toneMs = 400;
  std::uint32_t seed = 1;
};

// Fills a scene from a description's values: `get(key, fallback)` answers the
// value's text or the fallback. False with `error` set for a bad value.
bool SceneFromValues(const std::function<std::string(const std::string& key, const std::string& fallback)>& get,
                     VideoScene* scene, std::string* error);

// The square of shape `i` in frame `frame`.
SceneRect SceneShape(const VideoScene& scene, int i, int frame);
// The top-left corner of the word and the size of one font pixel.
SceneRect SceneTextBox(const VideoScene& scene);
// Whether font pixel (column, row) of character `c` of the word is set.
bool SceneTextPixel(const VideoScene& scene, int c, int column, int row);
// The palette indexes of a frame.
std::vector<std::uint8_t> ScenePixels(const VideoScene& scene, int frame);
// The palette of a frame in the format's 6-bit levels (the fade applied).
SmkPalette ScenePalette(const VideoScene& scene, int frame);
// The samples played with a frame (8-bit unsigned mono at kSceneSoundRate).
std::vector<std::uint8_t> SceneSound(const VideoScene& scene, int frame);
// The whole video.
SmkMovie SceneMovie(const VideoScene& scene);

}  // namespace mkdata
