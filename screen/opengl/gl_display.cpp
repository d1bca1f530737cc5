#include "screen/opengl/gl_display.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "common/bytes.h"
#include "interface/screen_host.h"
#include "platform/system/files.h"
#include "platform/system/system.h"
#include "platform/display/window.h"
#include "screen/opengl/gl_draw2d.h"
#include "screen/opengl/gl_textures.h"

GlModuleState g_gl;

namespace {

constexpr const char* kWindowTitle = "Tarvex II";
constexpr const char* kFatal = "FATAL ERROR";

int Box(const char* title, const char* text, unsigned flags) {
  if (g_gl.messageBox) return g_gl.messageBox(title, text, flags);
  return plat::MessageBox(title, text, flags);
}

bool EqualIgnoringCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
    if (!*a) return true;
  }
}

const char* GlText(GLenum name) {
  const auto* s = reinterpret_cast<const char*>(glGetString(name));
  return s ? s : "";
}

// Destroys the drawing window, and with it the context. Its destroy message must not
// end the program: the module itself took the window away.
void DestroyDrawingWindow() {
  if (!g_gl.drawWindow) return;
  if (g_gl.drawWindowIsFrame) {
    // The game window's own context stays for the module's life.
    g_gl.drawWindow = nullptr;
    g_gl.drawWindowIsFrame = false;
    return;
  }
  std::int32_t* quit = g_gl.host ? g_gl.host->quitFlag : nullptr;
  const std::int32_t kept = quit ? *quit : 0;
  plat::Window* w = g_gl.drawWindow;
  g_gl.drawWindow = nullptr;
  plat::WindowDestroy(w);
  if (quit) *quit = kept;
}

}  // namespace

void GlPrint(const char* format, ...) {
  if (!g_gl.host || !g_gl.host->print) return;
  char line[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  g_gl.host->print("%s", line);
}

void CheckGlError() {
  glFlush();
  const GLenum error = glGetError();
  if (error == GL_NO_ERROR) return;
  GlPrint("ERROR: GL!\n");
  const auto* text = reinterpret_cast<const char*>(gluErrorString(error));
  GlPrint("%s\n", text ? text : "unknown error");
}

void SetDither(int on) {
  if (on && g_gl.ditherAllowed) glEnable(GL_DITHER);
  else glDisable(GL_DITHER);
}

void InitGlState(int width, int height) {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glViewport(0, 0, width, height);
  gluOrtho2D(0.0, double(width), double(height), 0.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_TRUE);
  glEnable(GL_TEXTURE_2D);
  glDisable(GL_BLEND);
  glDisable(GL_ALPHA_TEST);
  glDisable(GL_CULL_FACE);
  // The alpha test's function is fixed here, so that every later switch-on of the
  // test discards the same texels (those of alpha 0).
  glAlphaFunc(GL_GREATER, 0.0f);
  CheckGlError();
}

void SetViewScissor(int left, int top, int right, int bottom) {
  if (g_gl.cornerStale && !g_gl.frameInPart) GlRestoreDrawnPicture();
  const int w = right > left ? right - left : 0;
  const int h = bottom > top ? bottom - top : 0;
  glScissor(left, g_gl.clientHeight - bottom, w, h);
  glEnable(GL_SCISSOR_TEST);
  if (w > 0 && h > 0) {
    g_gl.touchedX0 = std::min(g_gl.touchedX0, left);
    g_gl.touchedY0 = std::min(g_gl.touchedY0, top);
    g_gl.touchedX1 = std::max(g_gl.touchedX1, right);
    g_gl.touchedY1 = std::max(g_gl.touchedY1, bottom);
  }
}

void TouchWholeScreen() {
  g_gl.touchedX0 = g_gl.touchedY0 = 0;
  g_gl.touchedX1 = g_gl.touchedY1 = 1 << 14;
}

// ---- Display modes ------------------------------------------------------------------

void FindDisplayMode() {
  // The platform scales the game's screen into whatever window or desktop it has, so
  // every size of the table is there at both depths.
  g_gl.modes.clear();
  for (const DisplayModeSize& m : DisplayModeTable)
    for (int bits : {16, 32}) g_gl.modes.push_back({m.width, m.height, bits, 0, 60});
}

void ReadDesktopMode() {
  plat::DesktopSize(g_gl.desktopWidth, g_gl.desktopHeight);
  g_gl.desktopDepth = 32;
}

int SetVideoMode() {
  // The platform stands for a system that can change the colour depth.
  g_gl.canChangeDepth = 1;
  if (g_gl.requestedDepth == g_gl.desktopDepth && g_gl.requestedWidth == g_gl.desktopWidth &&
      g_gl.requestedHeight == g_gl.desktopHeight)
    return 1;
  if (g_gl.requestedDepth != g_gl.desktopDepth && !g_gl.canChangeDepth) {
    Box(kFatal,
        "This version of Windows cannot change color depth.\nPlease request different video mode settings or "
        "adjust\nyour desktop color depth.",
        plat::kMbOk | plat::kMbIconError);
    return 0;
  }
  // A failed opening freed the list: the next attempt reads it again.
  if (g_gl.modes.empty()) FindDisplayMode();
  for (const DisplayModeEntry& e : g_gl.modes)
    if (e.width == g_gl.requestedWidth && e.height == g_gl.requestedHeight && e.bitsPerPixel == g_gl.requestedDepth)
      return 1;
  Box(kFatal, "Your requested video mode is unavailable.\nPlease request different video mode settings.",
      plat::kMbOk | plat::kMbIconError);
  return 0;
}

void SwitchDisplayMode() {
  if (g_gl.savedDesktopWidth == 0) plat::DesktopSize(g_gl.savedDesktopWidth, g_gl.savedDesktopHeight);
  plat::SetDesktopSize(640, 480);
}

void RestoreDisplayMode() {
  if (g_gl.savedDesktopWidth > 0) plat::SetDesktopSize(g_gl.savedDesktopWidth, g_gl.savedDesktopHeight);
}

// ---- Windows and context ------------------------------------------------------------

std::intptr_t GlScreenWindowProc(plat::Window* window, std::uint32_t message, std::uintptr_t wParam,
                               std::intptr_t lParam) {
  ScreenHost* host = g_gl.host;
  const HostWindowHookFn hook = host ? host->windowHook : nullptr;
  if (g_gl.screenOn) {
    switch (message) {
      case plat::kMsgCreate:
        return 0;
      case plat::kMsgDestroy:
      case plat::kMsgClose:
        if (host && host->quitFlag) *host->quitFlag = 1;
        return 0;
      case plat::kMsgSize:
      case plat::kMsgActivate:
      case plat::kMsgCommand:
        return plat::DefaultWindowProc(window, message, wParam, lParam);
      default:
        if (!hook) return plat::DefaultWindowProc(window, message, wParam, lParam);
        if (hook(window, message, wParam, lParam) == 0) return 0;
        return plat::DefaultWindowProc(window, message, wParam, lParam);
    }
  }
  if (hook && hook(window, message, wParam, lParam) == 0) return 0;
  return plat::DefaultWindowProc(window, message, wParam, lParam);
}

std::intptr_t DrawingWindowProc(plat::Window* window, std::uint32_t message, std::uintptr_t wParam,
                                std::intptr_t lParam) {
  // The drawing window comes and goes with the context: its own creation and
  // destruction mean nothing to the game; everything else (keys, mouse, focus,
  // close) is the game window's.
  if (message == plat::kMsgCreate || message == plat::kMsgDestroy) return 0;
  if (g_gl.frameWindow && plat::WindowExists(g_gl.frameWindow))
    return plat::SendWindowMessage(g_gl.frameWindow, message, wParam, lParam);
  return plat::DefaultWindowProc(window, message, wParam, lParam);
}

Result CreateGlMainWindow(int showErrors) {
  g_gl.fullScreen = 1;
  ScreenHost* host = g_gl.host;
  if (!host) return kResultWindowFailed;
  if (!host->window) {
    FindDisplayMode();
    plat::WindowDesc desc;
    desc.title = kWindowTitle;
    desc.width = g_gl.requestedWidth > 0 ? g_gl.requestedWidth : 640;
    desc.height = g_gl.requestedHeight > 0 ? g_gl.requestedHeight : 480;
    desc.flags = plat::kWindowHidden;
    desc.proc = GlScreenWindowProc;
    plat::Window* frame = plat::WindowCreate(desc);
    if (!frame) {
      RestoreDisplayMode();
      if (showErrors) Box(kFatal, "Window creation failed.", plat::kMbOk | plat::kMbIconError);
      return kResultWindowFailed;
    }
    g_gl.frameWindow = frame;
    host->window = frame;
    return kResultOk;
  }
  if (g_gl.drawWindow) return kResultOk;
  // After the screen was switched off: the display mode again; the drawing window
  // comes back with the context when the screen opens.
  SwitchDisplayMode();
  return kResultOk;
}

int InitOpenGL() {
  if (!g_gl.frameWindow || !plat::WindowExists(g_gl.frameWindow)) {
    RestoreDisplayMode();
    Box(kFatal, "GetDC on main window failed", plat::kMbOk | plat::kMbIconError);
    return 0;
  }
  if (!g_gl.drawWindow && plat::WindowHasGl(g_gl.frameWindow)) {
    g_gl.drawWindow = g_gl.frameWindow;
    g_gl.drawWindowIsFrame = true;
  }
  if (!g_gl.drawWindow) {
    plat::WindowDesc desc;
    desc.title = kWindowTitle;
    desc.width = g_gl.requestedWidth;
    desc.height = g_gl.requestedHeight;
    desc.flags = plat::kWindowOpenGl;
    desc.proc = DrawingWindowProc;
    desc.owner = g_gl.frameWindow;
    desc.gl.colorBits = 16;
    desc.gl.depthBits = kGlDepthBits;
    desc.gl.doubleBuffer = true;
    g_gl.drawWindow = plat::WindowCreate(desc);
    g_gl.depthBits = kGlDepthBits;
    if (!g_gl.drawWindow) {
      // Most drivers offer 24 depth bits at most: that is taken for the 32 asked.
      desc.gl.depthBits = kGlDepthBitsFallback;
      g_gl.drawWindow = plat::WindowCreate(desc);
      g_gl.depthBits = kGlDepthBitsFallback;
    }
    if (!g_gl.drawWindow) {
      RestoreDisplayMode();
      Box(kFatal, "wglCreateContext failed\n", plat::kMbOk | plat::kMbIconError);
      const std::string why = plat::GlLastError();
      Box("GetLastError", why.empty() ? "The OpenGL context could not be created." : why.c_str(),
          plat::kMbOk | plat::kMbIconInfo);
      return 0;
    }
  }
  if (!plat::WindowGlMakeCurrent(g_gl.drawWindow)) {
    DestroyDrawingWindow();
    RestoreDisplayMode();
    Box(kFatal, "wglMakeCurrent failed\n", plat::kMbOk | plat::kMbIconError);
    return 0;
  }
  const char* renderer = g_gl.rendererOverride.empty() ? GlText(GL_RENDERER) : g_gl.rendererOverride.c_str();
  if (EqualIgnoringCase(renderer, "GDI Generic")) {
    if (Box("OpenGL Warning!", "This screen mode does not appear to be accelerated.\n Continue?",
            plat::kMbYesNo | plat::kMbIconQuestion) != plat::kIdYes) {
      DestroyDrawingWindow();
      return 0;
    }
  }
  if (g_gl.drawWindowIsFrame) {
    GLint depth = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depth);
    g_gl.depthBits = depth >= kGlDepthBits ? kGlDepthBits : kGlDepthBitsFallback;
  }
  // The game draws at its own size; the present scales that into the window.
  plat::WindowSetClientSize(g_gl.drawWindow, g_gl.requestedWidth, g_gl.requestedHeight);
  g_gl.clientWidth = g_gl.requestedWidth;
  g_gl.clientHeight = g_gl.requestedHeight;
  if (g_gl.clientWidth <= 0 || g_gl.clientHeight <= 0)
    plat::WindowGlDrawableSize(g_gl.drawWindow, g_gl.clientWidth, g_gl.clientHeight);
  g_gl.clientRatio = double(g_gl.clientWidth) / double(g_gl.clientHeight);
  return 1;
}

void PrintGlStrings() {
  GlPrint("GL Renderer:%s\n", GlText(GL_RENDERER));
  GlPrint("GL Vendor:%s\n", GlText(GL_VENDOR));
  GlPrint("GL Version:%s\n", GlText(GL_VERSION));
  GlPrint("GL Extensions:%s\n", GlText(GL_EXTENSIONS));
}

void ShutdownOpenGL() {
  // The kept picture goes while its context is still current.
  if (g_gl.shownTexture && g_gl.drawWindow && plat::WindowGlMakeCurrent(g_gl.drawWindow)) {
    const GLuint id = g_gl.shownTexture;
    glDeleteTextures(1, &id);
  }
  g_gl.shownTexture = 0;
  g_gl.shownTextureWidth = g_gl.shownTextureHeight = 0;
  g_gl.shownWidth = g_gl.shownHeight = 0;
  g_gl.shownPixelsValid = false;
  g_gl.cornerStale = g_gl.cornerRestored = g_gl.windowShowsPicture = false;
  TouchWholeScreen();
  DestroyDrawingWindow();
}

Result OpenGlScreen() {
  if (g_gl.screenOpen) return kResultOk;
  ScreenHost* host = g_gl.host;
  if (!host) return kResultScreenOpenFailed;
  g_gl.requestedDepth = 16;
  if (g_gl.openedMode < 0 || g_gl.openedMode >= kGlDisplayModeCount) {
    Box(kFatal, "Your requested video mode is unavailable.\nPlease request different video mode settings.",
        plat::kMbOk | plat::kMbIconError);
    g_gl.modes.clear();
    return kResultScreenOpenFailed;
  }
  g_gl.requestedWidth = DisplayModeTable[g_gl.openedMode].width;
  g_gl.requestedHeight = DisplayModeTable[g_gl.openedMode].height;
  ReadDesktopMode();
  if (!SetVideoMode()) {
    g_gl.modes.clear();
    return kResultScreenOpenFailed;
  }
  if (g_gl.frameWindow) plat::WindowSetClientSize(g_gl.frameWindow, g_gl.requestedWidth, g_gl.requestedHeight);
  if (!InitOpenGL()) {
    RestoreDisplayMode();
    Box(kFatal, "Unable to create main window.\nProgram will now end.", plat::kMbOk | plat::kMbIconError);
    g_gl.modes.clear();
    return kResultScreenOpenFailed;
  }
  InitGlState(g_gl.clientWidth, g_gl.clientHeight);
  CheckGlError();
  host->screenWidth = g_gl.clientWidth;
  host->screenHeight = g_gl.clientHeight;
  plat::WindowShow(g_gl.drawWindow, true);

  g_gl.clearCount = 3;
  host->displayMode = g_gl.openedMode;
  GlPrint("Screen size set to %d*%d\n", host->screenWidth, host->screenHeight);
  PrintGlStrings();

  host->redrawRequested = 1;
  if (g_gl.texturesLost) {
    g_gl.texturesLost = 0;
    ReuploadAllTextures();
  }
  for (int i = 0; i < g_gl.clearCount; ++i) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    plat::WindowGlSwap(g_gl.drawWindow);
  }
  host->redrawRequested = 1;
  TouchWholeScreen();
  g_gl.screenOpen = 1;
  // The drawing window is the one that takes the keyboard on this platform.
  plat::WindowActivate(g_gl.drawWindow);
  plat::ShowMouseCursor(false);
  g_gl.cursorShown = 0;
  return kResultOk;
}

void CloseGlScreen() {
  if (g_gl.screenOpen) {
    ShutdownOpenGL();
    g_gl.screenOpen = 0;
  }
  if (!g_gl.cursorShown) {
    plat::ShowMouseCursor(true);
    g_gl.cursorShown = 1;
  }
}

// ---- Frames ---------------------------------------------------------------------------

Result GlScreenUpdate() {
  ScreenHost* host = g_gl.host;
  if (!g_gl.screenOn || !host) return kResultOk;
  if (!g_gl.screenOpen || g_gl.openedMode != host->displayMode) {
    Result r = OpenGlScreen();
    if (r != kResultOk) {
      g_gl.openedMode = host->displayMode;
      r = OpenGlScreen();
      if (r != kResultOk) return r;
    }
  }
  plat::WindowGlMakeCurrent(g_gl.drawWindow);
  if (host->redrawRequested) {
    host->redrawRequested = 0;
    g_gl.redrawCounter = g_gl.clearCount;
  }
  const float fade = g_gl.hooks.fadeLevel ? g_gl.hooks.fadeLevel() : 0.0f;
  if (fade >= 1.0f) {
    // The whole screen: the last view's scissor box must not keep parts of it.
    glDisable(GL_SCISSOR_TEST);
    TouchWholeScreen();
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glClearColor(0.0f, 0.0f, 0.5f, 0.0f);
  } else {
    SetDither(1);
    if (g_gl.hooks.drawViews) g_gl.hooks.drawViews();
    if (fade > 0.01f) {
      GlRestoreDrawnPicture();
      glDisable(GL_SCISSOR_TEST);
      TouchWholeScreen();
      DrawFadeOverlayGl(0, 0, host->screenWidth, host->screenHeight, fade, 1);
    }
  }
  if (host->swapPending) {
    plat::WindowGlSwap(g_gl.drawWindow);
    host->swapPending = 0;
  }
  if (g_gl.redrawCounter > 0) --g_gl.redrawCounter;
  if (g_gl.hooks.readDetailSettings) g_gl.hooks.readDetailSettings();
  if (g_gl.hooks.frameClock) {
    const std::uint32_t now = g_gl.hooks.frameClock();
    g_gl.frameInterval = now - g_gl.lastFrameClock;
    g_gl.lastFrameClock = now;
  }
  return kResultOk;
}

namespace {

int PowerOfTwoAtLeast(int n) {
  int p = 1;
  while (p < n && p < (1 << 14)) p <<= 1;
  return p;
}

// A textured rectangle over pixels [x0, x1) x [y0, y1) of a viewport of vw x vh,
// showing the kept picture.
void DrawShownPicture(int vw, int vh, double x0, double y0, double x1, double y1) {
  glViewport(0, 0, vw, vh);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0.0, double(vw), 0.0, double(vh), -1.0, 1.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  const float s = float(g_gl.shownWidth) / float(g_gl.shownTextureWidth);
  const float t = float(g_gl.shownHeight) / float(g_gl.shownTextureHeight);
  glBegin(GL_QUADS);
  glTexCoord2f(0.0f, 0.0f);
  glVertex2d(x0, y0);
  glTexCoord2f(s, 0.0f);
  glVertex2d(x1, y0);
  glTexCoord2f(s, t);
  glVertex2d(x1, y1);
  glTexCoord2f(0.0f, t);
  glVertex2d(x0, y1);
  glEnd();
}

}  // namespace

namespace {

// The GL state of drawing the kept picture (saved, and put back by EndPictureDraw).
void BeginPictureDraw() {
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glMatrixMode(GL_TEXTURE);
  glPushMatrix();
  glLoadIdentity();
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_ALPHA_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_FOG);
  glDisable(GL_LIGHTING);
  glDisable(GL_DITHER);
  glDepthMask(GL_FALSE);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  glBindTexture(GL_TEXTURE_2D, g_gl.shownTexture);
}

void EndPictureDraw() {
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_TEXTURE);
  glPopMatrix();
  glPopAttrib();
}

// The window's drawable size, at least the picture's.
void DrawableSize(int& dw, int& dh) {
  plat::WindowGlDrawableSize(g_gl.drawWindow, dw, dh);
  if (dw < g_gl.clientWidth || dh < g_gl.clientHeight) dw = g_gl.clientWidth, dh = g_gl.clientHeight;
}

}  // namespace

void GlRestoreDrawnPicture() {
  if (!g_gl.cornerStale || !g_gl.drawWindow || !g_gl.shownTexture || g_gl.shownWidth != g_gl.clientWidth ||
      g_gl.shownHeight != g_gl.clientHeight)
    return;
  int dw = 0, dh = 0;
  DrawableSize(dw, dh);
  BeginPictureDraw();
  glDrawBuffer(GL_BACK);  // also while the game draws into the front buffer
  DrawShownPicture(dw, dh, 0.0, 0.0, double(g_gl.clientWidth), double(g_gl.clientHeight));
  EndPictureDraw();
  g_gl.cornerStale = false;
  g_gl.cornerRestored = true;
}

void GlPresentFrame() {
  plat::Window* window = g_gl.drawWindow;
  if (!window) return;
  const int cw = g_gl.clientWidth, ch = g_gl.clientHeight;
  if (g_gl.drawFront || cw <= 0 || ch <= 0) {
    plat::WindowGlSwap(window);
    return;
  }
  int dw = 0, dh = 0;
  DrawableSize(dw, dh);

  const int tw = PowerOfTwoAtLeast(cw), th = PowerOfTwoAtLeast(ch);
  // What was drawn since the last present; all of it when the picture's size changed.
  int x0 = std::max(g_gl.touchedX0, 0), y0 = std::max(g_gl.touchedY0, 0);
  int x1 = std::min(g_gl.touchedX1, cw), y1 = std::min(g_gl.touchedY1, ch);
  const bool resized = !g_gl.shownTexture || g_gl.shownTextureWidth != tw || g_gl.shownTextureHeight != th ||
                       g_gl.shownWidth != cw || g_gl.shownHeight != ch;
  if (resized) {
    x0 = y0 = 0;
    x1 = cw;
    y1 = ch;
  }
  const bool drew = x0 < x1 && y0 < y1;
  g_gl.touchedX0 = g_gl.touchedY0 = 1 << 14;
  g_gl.touchedX1 = g_gl.touchedY1 = 0;
  if (!g_gl.shownTexture || g_gl.shownTextureWidth != tw || g_gl.shownTextureHeight != th) {
    GLuint id = g_gl.shownTexture;
    if (!id) glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, tw, th, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    g_gl.shownTexture = id;
    g_gl.shownTextureWidth = tw;
    g_gl.shownTextureHeight = th;
  }
  BeginPictureDraw();
  glReadBuffer(GL_BACK);
  if (drew) {
    // Rows bottom up in both.
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, x0, ch - y1, x0, ch - y1, x1 - x0, y1 - y0);
    g_gl.shownPixelsValid = false;
  }
  g_gl.shownWidth = cw;
  g_gl.shownHeight = ch;

  const bool scaled = dw != cw || dh != ch;
  const bool keeps = plat::WindowGlKeepsBackBuffer(window);
  if (scaled) {
    // Fitted and centred, black around it; the same fit the platform uses for the
    // mouse, so positions come back in game pixels.
    const double scale = std::min(double(dw) / cw, double(dh) / ch);
    const double px0 = (dw - cw * scale) / 2.0, py0 = (dh - ch * scale) / 2.0;
    const double px1 = px0 + cw * scale, py1 = py0 + ch * scale;
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    if (!keeps || resized || !g_gl.windowShowsPicture || g_gl.windowWidth != dw || g_gl.windowHeight != dh) {
      glClear(GL_COLOR_BUFFER_BIT);
      DrawShownPicture(dw, dh, px0, py0, px1, py1);
    } else {
      // The back buffer still holds the window's picture of the last present but where
      // the picture changed and where the game drew into its corner since: those parts
      // are drawn again (window pixels, y from the bottom, right and top exclusive).
      glEnable(GL_SCISSOR_TEST);
      auto redraw = [&](double rx0, double ry0, double rx1, double ry1) {
        const int ix0 = std::max(0, int(std::floor(rx0))), iy0 = std::max(0, int(std::floor(ry0)));
        const int ix1 = std::min(dw, int(std::ceil(rx1))), iy1 = std::min(dh, int(std::ceil(ry1)));
        if (ix0 >= ix1 || iy0 >= iy1) return;
        glScissor(ix0, iy0, ix1 - ix0, iy1 - iy0);
        glClear(GL_COLOR_BUFFER_BIT);
        DrawShownPicture(dw, dh, px0, py0, px1, py1);
      };
      if (drew) redraw(px0 + x0 * scale, py0 + (ch - y1) * scale, px0 + x1 * scale, py0 + (ch - y0) * scale);
      if (g_gl.cornerRestored) redraw(0, 0, cw, ch);
      else if (drew) redraw(x0, ch - y1, x1, ch - y0);
      glDisable(GL_SCISSOR_TEST);
    }
    g_gl.windowShowsPicture = keeps;
    g_gl.windowWidth = dw;
    g_gl.windowHeight = dh;
  } else {
    g_gl.windowShowsPicture = false;
  }
  plat::WindowGlSwap(window);
  g_gl.cornerRestored = false;
  if (scaled) {
    // The corner the game draws in holds the window's picture now: the kept picture goes
    // back into it before the next drawing that builds on it (a frame drawn in part
    // draws every pixel it changes from scratch and needs none).
    g_gl.cornerStale = true;
  } else if (!keeps) {
    // After a swap the back buffer's contents are undefined: the picture goes back in
    // for the views that draw only what changed.
    DrawShownPicture(dw, dh, 0.0, 0.0, double(cw), double(ch));
    g_gl.cornerStale = false;
  } else {
    g_gl.cornerStale = false;
  }
  g_gl.frameInPart = false;
  EndPictureDraw();
}

void GlBeginFrame(bool inPart) {
  g_gl.frameInPart = inPart;
}

bool GlReadShownRow(int x, int y, int width, void* out) {
  if (!g_gl.shownTexture || g_gl.shownWidth <= 0 || !out) return false;
  if (x < 0 || y < 0 || width <= 0 || x > g_gl.shownWidth - width || y >= g_gl.shownHeight) return false;
  if (!g_gl.shownPixelsValid) {
    g_gl.shownPixels.assign(std::size_t(g_gl.shownTextureWidth) * std::size_t(g_gl.shownTextureHeight), 0);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glBindTexture(GL_TEXTURE_2D, g_gl.shownTexture);
    glPixelStorei(GL_PACK_ALIGNMENT, 2);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, g_gl.shownPixels.data());
    glBindTexture(GL_TEXTURE_2D, GLuint(bound));
    g_gl.shownPixelsValid = true;
  }
  const std::uint16_t* row =
      g_gl.shownPixels.data() + std::size_t(g_gl.shownHeight - 1 - y) * std::size_t(g_gl.shownTextureWidth);
  std::memcpy(out, row + x, std::size_t(width) * sizeof(std::uint16_t));
  return true;
}

Result GlScreenDrawFront(int front) {
  glDrawBuffer(front ? GL_FRONT : GL_BACK);
  g_gl.drawFront = front;
  return kResultOk;
}

std::vector<std::uint8_t> BuildScreenshotHeader(int width, int height) {
  const std::uint32_t stride = (std::uint32_t(width) * 3 + 3) & ~3u;
  ByteWriter w;
  w.U8('B');
  w.U8('M');
  w.U32(54 + stride * std::uint32_t(height));  // (w h + 18) 3 for the widths of the mode table
  w.U16(0);
  w.U16(0);
  w.U32(54);
  w.U32(40);
  w.I32(width);
  w.I32(height);  // positive: rows bottom-up
  w.U16(1);
  w.U16(24);
  w.U32(0);  // no compression
  w.U32(0);
  w.I32(2834);
  w.I32(2834);
  w.U32(0);
  w.U32(0);
  return std::move(w.bytes());
}

Result GlScreenShot(const char* path) {
  if (!path || !*path) return kResultBadArgument;
  ScreenHost* host = g_gl.host;
  const int width = host ? host->screenWidth : g_gl.clientWidth;
  const int height = host ? host->screenHeight : g_gl.clientHeight;
  if (!g_gl.screenOpen || width <= 0 || height <= 0) return kResultFail;
  plat::WindowGlMakeCurrent(g_gl.drawWindow);

  GlRestoreDrawnPicture();
  std::vector<std::uint8_t> file = BuildScreenshotHeader(width, height);
  const std::size_t stride = (std::size_t(width) * 3 + 3) & ~std::size_t(3);
  const std::size_t header = file.size();
  file.resize(header + stride * std::size_t(height), 0);
  // The picture the player sees: the front buffer of a double-buffered window.
  GLint readBuffer = GL_BACK;
  glGetIntegerv(GL_READ_BUFFER, &readBuffer);
  glReadBuffer(g_gl.drawFront ? GL_FRONT : GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  for (int y = 0; y < height; ++y)
    glReadPixels(0, y, width, 1, GL_BGR_EXT, GL_UNSIGNED_BYTE, file.data() + header + std::size_t(y) * stride);
  glReadBuffer(GLenum(readBuffer));
  CheckGlError();
  const std::string target = plat::ResolvePath(path);
  if (!plat::WriteFileAtomic(target, file.data(), file.size())) return kResultBadArgument;
  return kResultOk;
}

Result GlScreenOnOff(int on) {
  g_gl.screenOn = on;
  if (on) {
    CreateGlMainWindow(0);
    GlScreenUpdate();
    return kResultOk;
  }
  // The textures go first, while their context is still there to free them.
  DeleteAllGlTextures();
  g_gl.texturesLost = 1;
  CloseGlScreen();
  if (g_gl.host && g_gl.host->quitFlag) *g_gl.host->quitFlag = 0;
  return kResultOk;
}
