// The plug-in's module state, for the programs that link its code directly (the fuzz
// targets and the benchmark) instead of loading the library.
#pragma once

#include <string>

namespace lobby {

class OfferWindow;

// The one open offer, or null.
extern OfferWindow* g_offerWindow;

// Where the plug-in's resources lie (the library's folder, found at load).
void SetModuleFolder(const std::string& folder);

}  // namespace lobby
