// Until the control bindings exist, no line is a binding line.
#include "game/core/control_bindings.h"

int ParseControlBinding(const char* name, const char* args) { return 0; }
