/*
 * Holds the state the software pieces share, and wraps the host's services so that callers need no
 * null checks: without a host, printing is dropped and settings and paths use defaults.
 */
#include "screen/soft/soft_module.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "screen/soft/rasteriser.h"

ScreenHost* g_softHost = nullptr;
SoftSettings g_softSettings;
SoftCoreHooks g_softCore;
int CurrentViewRect[4] = {0, 0, 640, 480};

void ReadResolutionSetting() {
  std::int32_t full = 1;
  if (g_softHost && g_softHost->detailSettings)
    std::memcpy(&full, reinterpret_cast<const std::uint8_t*>(g_softHost->detailSettings) + kUiFullResolutionOffset,
                sizeof full);
  g_lowResolution = full == 0;
}

void SoftPrint(const char* format, ...) {
  if (!g_softHost || !g_softHost->print) return;
  // Longer text is cut to 1023 characters.
  char line[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  // The finished text goes through "%s" so that a percent sign in it is not read as a format
  // again.
  g_softHost->print("%s", line);
}

const char* SoftGraphicsFolder() {
  return g_softHost && g_softHost->graphicsFolder ? g_softHost->graphicsFolder : "Graphics";
}

std::string SoftPicturePath(const char* name) {
  std::string path = "DATA\\";
  path += SoftGraphicsFolder();
  path += '\\';
  path += name ? name : "";
  path += ".bmp";
  return path;
}
