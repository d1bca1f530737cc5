// A private-profile file (a player's ".UI" settings) as a damaged or hand-edited file
// may hold it: reading strings, integers and structures must never misbehave, a
// structure that reads holds its checksum, and a value written reads back with every
// other section still found.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/system/profile.h"
#include "tests/fuzz/fuzz_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string file = (fuzzsupport::ScratchFolder("profile") / "FUZZ.UI").string();
  fuzzsupport::WriteInput(file, data, size);

  const std::string text = plat::ProfileGetString(file, "COMMON", "LAST_MULTI_MODE", "1");
  if (text.size() > plat::kProfileStringMax) std::abort();
  plat::ProfileGetInt(file, "TARVEXII", "CONFIGVERSION", -1);
  plat::ProfileGetInt(file, "tarvexii", "sizeofuidata", -1);
  std::uint8_t record[16];
  if (plat::ProfileGetStruct(file, "Soft 3D", "DATA", record, sizeof record)) {
    // What read is what a write of it gives back.
    std::uint8_t again[16];
    if (!plat::ProfileWriteStruct(file, "AGAIN", "DATA", record, sizeof record) ||
        !plat::ProfileGetStruct(file, "again", "data", again, sizeof again) ||
        std::memcmp(record, again, sizeof record) != 0)
      std::abort();
  }

  // A write keeps what the file held in its other sections.
  const long before = plat::ProfileGetInt(file, "TARVEXII", "SIZEOFUIDATA", -7);
  if (plat::ProfileWriteInt(file, "FUZZ WRITE", "Value", 1188)) {
    if (plat::ProfileGetInt(file, "fuzz write", "VALUE", 0) != 1188) std::abort();
    if (plat::ProfileGetInt(file, "TARVEXII", "SIZEOFUIDATA", -7) != before) std::abort();
  }
  return 0;
}
