// Force effect files: effects described in a file instead of in code ("hit.ffe").
//
// The file is text, one setting a line: a name and its numbers, separated by blanks
// or tabs; "//", ';' or '#' starts a comment that runs to the end of the line. Units
// are those of ForceEffect (1/10000 of full scale, microseconds, hundredths of a
// degree):
//
//   type sine            sine square triangle sawtooth_up sawtooth_down
//                        spring damper inertia friction   (required)
//   duration 150000      or "infinite"                    (default 1000)
//   gain 10000           0..10000                         (default 10000)
//   direction 9000       -360000..360000                  (default 0)
//   trigger 0            button 1..32, 0 none             (default 0)
//   magnitude 8000       periodic only, 0..10000
//   offset 0             periodic only, -10000..10000
//   phase 0              periodic only, 0..35999
//   period 30000         periodic only, 1..4000000000 (required for a periodic type)
//   attack 0 0           periodic only: time, level 0..10000
//   fade 100000 0        periodic only: time, level 0..10000
//   condition 1 0 5000 5000 10000 10000 0
//                        condition types only: axis 1 or 2, offset, positive and
//                        negative coefficient (-10000..10000), positive and negative
//                        saturation, dead band (0..10000); axis 2 makes a two-axis effect
//
// A setting given twice takes the later value. Anything else (an unknown name, a
// number out of range, a setting that does not belong to the type, a missing type,
// control bytes, a file over 64 KiB) makes the file unusable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "common/result.h"
#include "platform/input/haptic.h"

namespace plat {

inline constexpr std::size_t kForceEffectFileMax = 64 * 1024;

// Parses a whole effect file. kResultOk and *out set; or kResultBadFileData with *out
// untouched and, when `error` is given, the reason ("line 3: magnitude out of range").
Result ParseForceEffectFile(std::span<const std::uint8_t> file, ForceEffect* out, std::string* error = nullptr);

}  // namespace plat
