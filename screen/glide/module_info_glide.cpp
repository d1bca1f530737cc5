// The Glide module's answer to GetScreenDLLInfo: its record, and the board probe
// that rates the machine.
#include "common/version.h"
#include "interface/screen_exports.h"
#include "screen/core/module/device.h"
#include "screen/core/module/module_info.h"

namespace {

// Board types 0 and 1 suit best with two texel units; type 2 poorly.
ModuleRating ProbeBoard() {
  ModuleRating rating;
  const ScreenDevice& dev = Device();
  DeviceHardware hw;
  if (!dev.SstQueryBoards(&hw) || hw.boardCount < 1) return rating;
  dev.GlideInit();
  if (dev.SstQueryHardware(&hw) && hw.boardCount >= 1) {
    const DeviceBoard& board = hw.boards[0];
    if (board.type == kDevBoardVoodoo || board.type == kDevBoardSst96)
      rating.suitability = board.texelUnits >= 2 ? 100 : 90;
    else if (board.type == kDevBoardAt3d)
      rating.suitability = 50;
    else
      rating.suitability = 90;
    rating.availability = 100;
    rating.score = 10000;
  }
  dev.GlideShutdown();
  return rating;
}

const ModuleDescription kGlideDescription{
    "3DFX Glide",
    "Screen module by the Tarvex II developers",
    kVersionLabel,
    "(c) 2026 Quendral Games",
    "Uses Glide2.x",
    2,
    {0, 0, 0},
    ProbeBoard,
};

}  // namespace

Result GetScreenDLLInfo(ModuleInfo* info, std::uint32_t* size) { return FillModuleInfo(info, size, kGlideDescription); }
