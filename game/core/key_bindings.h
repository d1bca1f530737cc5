// Key bindings: a command text bound to a named key.
#pragma once

#include "common/result.h"

// Binds the key of that name to the command text (null or empty unbinds it).
Result BindKey(const char* name, const char* command);
