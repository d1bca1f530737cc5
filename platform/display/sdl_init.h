// One place that starts SDL for the whole layer. The window pump, the joystick and
// force-feedback code, and later the Glide stand-in, the mixer and the CD player all
// ask for the parts they need here; each part is started once, on first use, and
// stays up until SdlStopAll (at exit). Safe to call from several users and threads.
#pragma once

#include <string>

namespace plat {

enum SdlPart : unsigned {
  kSdlEvents = 0x01,
  kSdlVideo = 0x02,
  kSdlAudio = 0x04,
  kSdlJoystick = 0x08,
  kSdlHaptic = 0x10,
  kSdlTimer = 0x20,
};

// Starts every part in `parts` that is not running yet. True when all of them run.
// Video falls back to the offscreen driver when no display can be opened, so a
// program started without one runs headless.
bool SdlStart(unsigned parts);

// True when every part in `parts` is running.
bool SdlRunning(unsigned parts);

// Stops everything SdlStart started (registered to run at exit).
void SdlStopAll();

// SDL's last error text (for the layer's log lines).
std::string SdlError();

}  // namespace plat
