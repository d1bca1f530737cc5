// Data-set pictures of the software screen module.
#pragma once

#include <string>

// Writes "Graphics/backgrnd.bmp" (the display palette and background picture) below
// the data folder (the program folder's "Data"). False when it cannot be written.
bool GenerateSoftPictures(const std::string& dataFolder);
