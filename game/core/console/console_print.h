// Console printing. Every printed line also goes to standard output.
#pragma once

#include "game/core/console/console_output.h"
