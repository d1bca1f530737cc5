// The input of one participant: the record lives with the participant records.
#pragma once

#include "interface/player.h"
