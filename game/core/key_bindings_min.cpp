// Until the key bindings exist, a binding is accepted and kept nowhere.
#include "game/core/key_bindings.h"

Result BindKey(const char* name, const char* command) { return kResultOk; }
