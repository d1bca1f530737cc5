// The screen saver and the display's power saving while the game runs. The system's
// own settings stay as the user made them: the game only holds them off while it runs
// (the desktop's inhibition), and hands the switch back as it found it.
#pragma once

namespace plat {

// True when the screen saver may start (the switch as this program holds it).
bool ScreenSaverAllowed();
// Allows (true) or holds off (false) the screen saver and the display's power saving
// for as long as the program runs. False when there is no video system to ask.
bool SetScreenSaverAllowed(bool allowed);

}  // namespace plat
