// The music by game situation, as the shell drives it: one update per frame.
#pragma once

// Follows the game's situation with the CD-audio music; nothing while no game runs.
void MusicUpdate();
