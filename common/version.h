// The program's build record: its version label and version numbers. The major
// version names the settings key; major and minor travel in network game offers.
#pragma once

#include <cstdint>

inline constexpr char kVersionLabel[] = "QM10.1.2";
inline constexpr std::uint8_t kVersionMajor = 1;
inline constexpr std::uint8_t kVersionMinor = 2;
