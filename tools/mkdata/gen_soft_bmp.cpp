// The software screen module's display palette and background picture:
//   softbg Graphics/backgrnd.bmp width=640 height=480
#include "common/writers/bmp_writer.h"
#include "screen/soft/sample_palette.h"
#include "tools/mkdata/generators.h"

namespace mkdata {

bool GenerateSoftBackground(Params& params, std::vector<std::uint8_t>& out) {
  const long width = params.Integer("width", 640, 1, 4096);
  const long height = params.Integer("height", 480, 1, 4096);
  if (!params.error.empty()) return false;
  out = EncodeBmp(SoftBackgroundPicture(int(width), int(height)));
  return true;
}

}  // namespace mkdata
