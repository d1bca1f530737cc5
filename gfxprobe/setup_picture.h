// The picture of the "Video Mode Setup" dialog: a monitor showing a small landscape.
#pragma once

#include <cstdint>
#include <vector>

inline constexpr int kSetupPictureWidth = 129;
inline constexpr int kSetupPictureHeight = 90;

// kSetupPictureWidth x kSetupPictureHeight pixels, 0x00RRGGBB, rows top down; drawn
// once, on the first call.
const std::vector<std::uint32_t>& SetupPicture();
