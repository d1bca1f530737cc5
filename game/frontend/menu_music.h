// The menus' CD music.
#pragma once

struct UiData;

// The name, options and medals screens play the menu track with game track 3.
inline constexpr int kMenuGameTrack = 3;

// Plays one track of the CD, looping: the player's chosen track when he plays music
// from his own CD and chose one (0 or more), else the game's track. Nothing plays
// while the menus' music level is 0 or the disc does not hold 1 to 98 tracks.
void MenuMusicPlay(int chosenTrack, int gameTrack);
// The track MenuMusicPlay plays on a disc of `trackCount` tracks; -1 for none.
int MenuMusicTrack(const UiData& ui, int trackCount, int chosenTrack, int gameTrack);
