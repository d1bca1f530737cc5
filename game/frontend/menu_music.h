// The menus' CD music.
#pragma once

// Plays one track of the CD, looping: the player's chosen track when he plays music
// from his own CD and chose one (0 or more), else the game's track.
void MenuMusicPlay(int chosenTrack, int gameTrack);
