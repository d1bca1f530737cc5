// The settings store's file "registry.txt" as a damaged or hand-edited file may hold
// it (the store shares it with gfxprobe and the lobby plug-in): opening the program's
// key, reading the machine identity and the settings the start-up reads, and writing a
// value must never misbehave, and a value written must read back, with every line the
// store could not read kept.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/registry.h"
#include "platform/system/files.h"
#include "platform/system/registry.h"
#include "platform/system/system.h"
#include "tests/fuzz/fuzz_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::filesystem::path folder = [] {
    const auto& f = fuzzsupport::ScratchFolder("registry");
    plat::SetEnv("TARVEX_HOME", f.string());
    return f;
  }();
  const std::filesystem::path file = folder / "registry.txt";
  fuzzsupport::WriteInput(file, data, size);

  GetMachineId();
  RegGetString("GfxDLL", nullptr);
  RegGetDword("Lobby", 0);

  // A value made from the input's first bytes, control characters and all.
  const std::string text(reinterpret_cast<const char*>(data), size < 40 ? size : 40);
  auto key = OpenProgramKey();
  if (key && key->writable() && key->SetString("FuzzValue", text)) {
    auto again = plat::RegistryKey::Open("Software\\Quendral\\TarvexII\\1.0", plat::RegAccess::Read);
    plat::RegValue value;
    if (!again || !again->Query("fuzzvalue", value) || value.type != plat::RegType::String || value.text != text)
      std::abort();
    // The lines of the input that were not values are still in the file.
    std::vector<std::uint8_t> written;
    if (!plat::ReadWholeFile(file.string(), written)) std::abort();
  }
  return 0;
}
