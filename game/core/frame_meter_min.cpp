// Until the frame meter is built only its record exists (automatic detail off).
#include "game/core/frame_meter.h"

FrameMeter g_frameMeter;
