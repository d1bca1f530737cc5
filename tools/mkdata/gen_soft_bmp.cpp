#include "tools/mkdata/gen_soft_bmp.h"

#include <cstdio>

#include "common/bmp_writer.h"
#include "platform/files.h"
#include "screen/soft/sample_palette.h"

bool GenerateSoftPictures(const std::string& dataFolder) {
  const std::string graphics = dataFolder + "/Graphics";
  if (!plat::CreateFolder(dataFolder) || !plat::CreateFolder(graphics)) {
    std::fprintf(stderr, "ERROR: cannot create %s\n", graphics.c_str());
    return false;
  }
  const std::vector<std::uint8_t> bytes = EncodeBmp(SoftBackgroundPicture());
  const std::string path = graphics + "/backgrnd.bmp";
  if (!plat::WriteFileAtomic(path, bytes.data(), bytes.size())) {
    std::fprintf(stderr, "ERROR: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}
