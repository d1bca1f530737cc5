#include "platform/display/window.h"

#include "platform/input/inject.h"

#include <SDL.h>
#include <dlfcn.h>
#include <link.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <mutex>

#include "platform/system/clock.h"
#include "platform/input/key_table.h"
#include "platform/input/keys.h"
#include "platform/display/sdl_init.h"
#include "platform/system/system.h"

namespace plat {

struct Window {
  std::string title;
  int width = 0;
  int height = 0;
  unsigned flags = 0;
  WindowProc proc = nullptr;
  void* userData = nullptr;
  Window* owner = nullptr;
  bool alive = true;
  bool destroying = false;

  SDL_Window* sdl = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  int textureWidth = 0;
  int textureHeight = 0;
  SDL_GLContext gl = nullptr;
  // Frames are scaled here and written into the window's own pixels (a window without
  // a renderer: the display's OpenGL is a software one, or there is none).
  bool ownPixels = false;
  SDL_Surface* shownSurface = nullptr;  // the window's pixels the picture was last drawn into
  int shownSurfaceWidth = 0;
  int shownSurfaceHeight = 0;
  std::vector<std::uint32_t> converted;  // the window's pixels before conversion (other layouts)
  bool vsync = false;       // presents wait for the display's vertical blank
  bool glSoftwareX11 = false;  // its context is Mesa's software rasteriser on an X display
  bool fullscreen = false;  // fills the desktop (else a window on it)

  Frame lastFrame;
  bool hasFrame = false;
  // The bytes of the last frame as it was handed in, with its format and palette: a
  // row that comes again unchanged is neither converted nor sent to the texture again.
  std::vector<std::uint8_t> source;
  PixelFormat sourceFormat = PixelFormat::kXrgb8888;
  std::uint32_t sourcePalette[256] = {};
  // Rows of lastFrame not yet in the texture ([dirtyTop, dirtyBottom), empty when equal).
  int dirtyTop = 0;
  int dirtyBottom = 0;

  // A child window: a rectangle of its parent (no SDL window of its own). A parent
  // keeps its own frame here while it has children; lastFrame is the composition.
  Window* parent = nullptr;
  int childX = 0;
  int childY = 0;
  Frame base;
  bool hasBase = false;
};

static void ComposeChildren(Window* parent);
static Window* ChildAt(Window* parent, int x, int y);

namespace {

struct Timer {
  Window* window;
  std::uintptr_t id;
  std::uint32_t interval;
  std::uint32_t due;
};

// The layer's window state. Deliberately never destroyed: windows still open at exit
// must not be torn down after SDL itself has stopped.
struct State {
  std::mutex mutex;  // windows, queue and quit request (posting may come from any thread)
  std::vector<Window*> windows;
  std::deque<Message> queue;
  bool quitPending = false;
  int quitCode = 0;

  // Main thread only from here on.
  std::vector<Window*> graveyard;  // destroyed while a procedure ran; freed afterwards
  int dispatchDepth = 0;
  std::vector<Timer> timers;
  struct Hook {
    PumpHook hook;
    void* context;
  };
  std::vector<Hook> pumpHooks;
  bool hooksRan = false;  // in the current pass (until a look at the queue finds nothing)
  bool stopQuitThisPass = false;  // a stop signal's quit was handed out in this pass
  Window* active = nullptr;
  Window* mouseWindow = nullptr;
  int cursorX = 0;
  int cursorY = 0;
  unsigned mouseButtons = 0;
  bool scanDown[SDL_NUM_SCANCODES] = {};
  bool scanSystem[SDL_NUM_SCANCODES] = {};  // the key went down as a system key
  int keyCount[256] = {};                   // keys held per key code
  std::atomic<bool> eventsStarted{false};
  int desktopWidth = 640;
  int desktopHeight = 480;
  std::string glError;
  bool syncedPresent = false;
  bool mouseCaptured = false;  // a present waited for the vertical blank since the last look
};

State& S() {
  static State* state = new State;
  return *state;
}

bool LiveLocked(const State& s, const Window* w) {
  return w && std::find(s.windows.begin(), s.windows.end(), w) != s.windows.end() && w->alive;
}

bool Live(const Window* w) {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  return LiveLocked(s, w);
}

void FreeWindow(Window* w) {
  if (w->texture) SDL_DestroyTexture(w->texture);
  if (w->renderer) SDL_DestroyRenderer(w->renderer);
  if (w->gl) SDL_GL_DeleteContext(w->gl);
  if (w->sdl) SDL_DestroyWindow(w->sdl);
  delete w;
}

void FlushGraveyard() {
  State& s = S();
  if (s.dispatchDepth > 0) return;
  std::vector<Window*> dead;
  dead.swap(s.graveyard);
  for (Window* w : dead) FreeWindow(w);
}

LResult CallProc(Window* w, std::uint32_t message, WParam wParam, LParam lParam) {
  State& s = S();
  WindowProc proc = w->proc ? w->proc : DefaultWindowProc;
  ++s.dispatchDepth;
  LResult r = proc(w, message, wParam, lParam);
  --s.dispatchDepth;
  FlushGraveyard();
  return r;
}

void Post(Window* w, std::uint32_t message, WParam wParam, LParam lParam) {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.queue.push_back(Message{w, message, wParam, lParam, TimeMs()});
}

// SIGTERM and SIGINT (the desktop's or the terminal's request to stop) become the
// quit message at every look at an empty queue from then on, so that a quit the
// program drops (its menus' start hands quits out like any message) comes again; a
// second signal while the program is already stopping ends it at once.
volatile sig_atomic_t s_stopSignal = 0;

void OnStopSignal(int signal) {
  if (s_stopSignal) {
    ::signal(signal, SIG_DFL);
    ::raise(signal);
    return;
  }
  s_stopSignal = signal;
}

void EnsureEvents() {
  State& s = S();
  plat::CatchStopSignals();
  if (s.eventsStarted.load(std::memory_order_acquire)) return;
  if (SdlStart(kSdlEvents)) s.eventsStarted.store(true, std::memory_order_release);
}

// Once in each pass of the pump (so that a loop that drains the queue still ends).
void TakeStopSignal() {
  State& s = S();
  if (!s_stopSignal || s.stopQuitThisPass) return;
  s.stopQuitThisPass = true;
  PostQuitMessage(0);
}

// --- Geometry: client pixels <-> SDL window coordinates ---

struct Fit {
  double scale = 1.0;
  double offsetX = 0.0;
  double offsetY = 0.0;
};

// How the client area sits in a window of the given size: scaled to fit, centred.
Fit FitClient(int clientW, int clientH, int windowW, int windowH) {
  Fit f;
  if (clientW <= 0 || clientH <= 0 || windowW <= 0 || windowH <= 0) return f;
  f.scale = std::min(double(windowW) / clientW, double(windowH) / clientH);
  f.offsetX = (windowW - clientW * f.scale) / 2.0;
  f.offsetY = (windowH - clientH * f.scale) / 2.0;
  return f;
}

void WindowToClient(const Window* w, int wx, int wy, int& cx, int& cy) {
  if (!w || !w->sdl) {
    cx = wx;
    cy = wy;
    return;
  }
  int ww = 0, wh = 0;
  SDL_GetWindowSize(w->sdl, &ww, &wh);
  Fit f = FitClient(w->width, w->height, ww, wh);
  cx = int((wx - f.offsetX) / f.scale);
  cy = int((wy - f.offsetY) / f.scale);
}

// --- Event translation ---

Window* WindowOfSdl(Uint32 windowId) {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (windowId != 0) {
    SDL_Window* sdl = SDL_GetWindowFromID(windowId);
    for (Window* w : s.windows)
      if (w->alive && sdl && w->sdl == sdl) return w;
  }
  // Events without a window of ours (pushed by tests, or a window without an SDL
  // window in a headless run) go to the window that has the keyboard, else to the
  // first window that can take input.
  if (LiveLocked(s, s.active) && !(s.active->flags & kWindowHidden)) return s.active;
  for (Window* w : s.windows)
    if (w->alive && !(w->flags & kWindowHidden)) return w;
  return nullptr;
}

bool CtrlHeld(Uint16 mod) {
  const State& s = S();
  return (mod & KMOD_CTRL) || s.scanDown[SDL_SCANCODE_LCTRL] || s.scanDown[SDL_SCANCODE_RCTRL];
}
// Only the left alt makes system keys: the right one is AltGr on most layouts and
// must go on typing characters.
bool LeftAltHeld(Uint16 mod) { return (mod & KMOD_LALT) || S().scanDown[SDL_SCANCODE_LALT]; }

void CountKey(std::uint8_t key, bool down) {
  int& c = S().keyCount[key];
  c = down ? c + 1 : std::max(0, c - 1);
}

// The control character Windows-style keyboards type with a key (the line editors
// rely on them); 0 for none.
int ControlCharFor(SDL_Scancode sc, SDL_Keycode sym, bool ctrl) {
  switch (sc) {
    case SDL_SCANCODE_BACKSPACE: return 8;
    case SDL_SCANCODE_TAB: return ctrl ? 0 : 9;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: return ctrl ? 10 : 13;
    case SDL_SCANCODE_ESCAPE: return 27;
    default: break;
  }
  if (ctrl && sym >= 'a' && sym <= 'z') return int(sym - 'a' + 1);
  return 0;
}

void KeyDown(Window* w, SDL_Scancode sc, SDL_Keycode sym, Uint16 mod, bool repeatFlag) {
  State& s = S();
  detail::KeyInfo info = detail::KeyInfoFor(sc, sym);
  if (!info.key) return;
  const bool ctrl = CtrlHeld(mod) && sc != SDL_SCANCODE_LCTRL && sc != SDL_SCANCODE_RCTRL;
  const bool alt = LeftAltHeld(mod) || sc == SDL_SCANCODE_LALT;
  const bool wasDown = s.scanDown[sc];
  const bool repeat = repeatFlag || wasDown;
  const bool system = !ctrl && (alt || info.key == kKeyF10);
  if (!wasDown) {
    s.scanDown[sc] = true;
    s.scanSystem[sc] = system;
    CountKey(info.key, true);
    if (std::uint8_t side = detail::SideKeyFor(sc)) CountKey(side, true);
  }
  const std::uint32_t bits = KeyMessageBits(info.scan, info.extended, system && alt, repeat, false);
  if (!w) return;
  Post(w, system ? kMsgSysKeyDown : kMsgKeyDown, info.key, LParam(bits));
  if (!system)
    if (int ch = ControlCharFor(sc, sym, ctrl)) Post(w, kMsgChar, WParam(ch), LParam(bits));
}

void KeyUp(Window* w, SDL_Scancode sc, SDL_Keycode sym, Uint16 mod) {
  State& s = S();
  detail::KeyInfo info = detail::KeyInfoFor(sc, sym);
  if (!info.key) return;
  const bool alt = LeftAltHeld(mod) && sc != SDL_SCANCODE_LALT;
  // A release is a system key release when its press was one, so a key pressed
  // before alt and released while alt is held still ends as a normal release.
  bool system;
  if (s.scanDown[sc]) {
    system = s.scanSystem[sc];
    s.scanDown[sc] = false;
    CountKey(info.key, false);
    if (std::uint8_t side = detail::SideKeyFor(sc)) CountKey(side, false);
  } else {
    system = !CtrlHeld(mod) && (alt || info.key == kKeyF10);
  }
  const std::uint32_t bits = KeyMessageBits(info.scan, info.extended, system && alt, true, true);
  if (w) Post(w, system ? kMsgSysKeyUp : kMsgKeyUp, info.key, LParam(bits));
}

// Keys still held when the keyboard goes elsewhere are released, so no binding
// stays pressed while the player is in another program.
void ReleaseAllKeys(Window* w) {
  State& s = S();
  for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc)
    if (s.scanDown[sc]) KeyUp(w, SDL_Scancode(sc), SDL_GetKeyFromScancode(SDL_Scancode(sc)), 0);
}

void TextInput(Window* w, const char* text) {
  if (!w) return;
  // Control characters were already made from the key presses.
  if (CtrlHeld(0)) return;
  const bool system = LeftAltHeld(0);
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  for (std::size_t i = 0; i < SDL_TEXTINPUTEVENT_TEXT_SIZE && p[i];) {
    std::uint32_t cp;
    unsigned n;
    if (p[i] < 0x80) {
      cp = p[i], n = 1;
    } else if ((p[i] & 0xE0) == 0xC0) {
      cp = p[i] & 0x1F, n = 2;
    } else if ((p[i] & 0xF0) == 0xE0) {
      cp = p[i] & 0x0F, n = 3;
    } else if ((p[i] & 0xF8) == 0xF0) {
      cp = p[i] & 0x07, n = 4;
    } else {
      ++i;  // a stray continuation byte
      continue;
    }
    bool ok = true;
    for (unsigned k = 1; k < n; ++k) {
      if (i + k >= SDL_TEXTINPUTEVENT_TEXT_SIZE || (p[i + k] & 0xC0) != 0x80) {
        ok = false;
        n = k;
        break;
      }
      cp = (cp << 6) | (p[i + k] & 0x3F);
    }
    i += n;
    // The game's text is 8-bit: Latin-1 characters pass, others have no code.
    if (ok && cp >= 0x20 && cp <= 0xFF && cp != 0x7F) Post(w, system ? kMsgSysChar : kMsgChar, cp, 0);
  }
}

WParam MouseBits() {
  const State& s = S();
  WParam bits = s.mouseButtons;
  if (s.scanDown[SDL_SCANCODE_LSHIFT] || s.scanDown[SDL_SCANCODE_RSHIFT]) bits |= kMouseBitShift;
  if (s.scanDown[SDL_SCANCODE_LCTRL] || s.scanDown[SDL_SCANCODE_RCTRL]) bits |= kMouseBitControl;
  return bits;
}

void MouseAt(Window* w, int wx, int wy) {
  State& s = S();
  int cx, cy;
  WindowToClient(w, wx, wy, cx, cy);
  s.cursorX = cx;
  s.cursorY = cy;
  s.mouseWindow = w;
}

void MouseButton(Window* w, const SDL_MouseButtonEvent& b) {
  State& s = S();
  MouseAt(w, b.x, b.y);
  const bool down = b.type == SDL_MOUSEBUTTONDOWN;
  unsigned bit;
  std::uint32_t downMsg;
  switch (b.button) {
    case SDL_BUTTON_LEFT: bit = kMouseBitLeft, downMsg = kMsgLButtonDown; break;
    case SDL_BUTTON_RIGHT: bit = kMouseBitRight, downMsg = kMsgRButtonDown; break;
    case SDL_BUTTON_MIDDLE: bit = kMouseBitMiddle, downMsg = kMsgMButtonDown; break;
    default: return;
  }
  const std::uint8_t key = b.button == SDL_BUTTON_LEFT    ? kKeyLButton
                           : b.button == SDL_BUTTON_RIGHT ? kKeyRButton
                                                          : kKeyMButton;
  if (down && !(s.mouseButtons & bit)) CountKey(key, true);
  if (!down && (s.mouseButtons & bit)) CountKey(key, false);
  s.mouseButtons = down ? (s.mouseButtons | bit) : (s.mouseButtons & ~bit);
  std::uint32_t msg = down ? downMsg : downMsg + 1;
  if (down && (w->flags & kWindowDoubleClicks) && b.clicks >= 2 && b.clicks % 2 == 0) msg = downMsg + 2;
  Post(w, msg, MouseBits(), LParam(MousePosition(s.cursorX, s.cursorY)));
}

void MouseMotion(Window* w, const SDL_MouseMotionEvent& m) {
  State& s = S();
  MouseAt(w, m.x, m.y);
  const LParam pos = LParam(MousePosition(s.cursorX, s.cursorY));
  std::lock_guard<std::mutex> lock(s.mutex);
  // Motion is coalesced: only the newest position of a run of moves is kept.
  if (!s.queue.empty() && s.queue.back().message == kMsgMouseMove && s.queue.back().window == w) {
    s.queue.back().lParam = pos;
    s.queue.back().wParam = MouseBits();
    return;
  }
  s.queue.push_back(Message{w, kMsgMouseMove, MouseBits(), pos, TimeMs()});
}

void Redraw(Window* w);

void WindowEvent(Window* w, const SDL_WindowEvent& e) {
  State& s = S();
  const LParam size = LParam(MousePosition(w->width, w->height));
  switch (e.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      s.active = w;
      Post(w, kMsgActivateApp, 1, 0);
      Post(w, kMsgActivate, 1, 0);
      Post(w, kMsgSetFocus, 0, 0);
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      ReleaseAllKeys(w);
      if (s.active == w) s.active = nullptr;
      Post(w, kMsgActivate, 0, 0);
      Post(w, kMsgKillFocus, 0, 0);
      Post(w, kMsgActivateApp, 0, 0);
      break;
    case SDL_WINDOWEVENT_CLOSE:
      Post(w, kMsgClose, 0, 0);
      break;
    case SDL_WINDOWEVENT_MINIMIZED:
      Post(w, kMsgSize, kSizeMinimised, size);
      break;
    case SDL_WINDOWEVENT_MAXIMIZED:
      Post(w, kMsgSize, kSizeMaximised, size);
      break;
    case SDL_WINDOWEVENT_RESTORED:
      Post(w, kMsgSize, kSizeRestored, size);
      break;
    case SDL_WINDOWEVENT_EXPOSED:
      Redraw(w);
      break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      // Every new size is told, as a window frame dragged does: a window drawn through
      // OpenGL has new buffers then, and its picture must be drawn whole again.
      Redraw(w);
      Post(w, kMsgSize, (SDL_GetWindowFlags(w->sdl) & SDL_WINDOW_MAXIMIZED) ? kSizeMaximised : kSizeRestored, size);
      break;
    default:
      break;
  }
}

void Translate(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
      PostQuitMessage(0);
      break;
    case SDL_KEYDOWN:
      KeyDown(WindowOfSdl(e.key.windowID), e.key.keysym.scancode, e.key.keysym.sym, e.key.keysym.mod,
              e.key.repeat != 0);
      break;
    case SDL_KEYUP:
      KeyUp(WindowOfSdl(e.key.windowID), e.key.keysym.scancode, e.key.keysym.sym, e.key.keysym.mod);
      break;
    case SDL_TEXTINPUT:
      TextInput(WindowOfSdl(e.text.windowID), e.text.text);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (e.button.which == SDL_TOUCH_MOUSEID) break;
      if (Window* w = WindowOfSdl(e.button.windowID)) MouseButton(w, e.button);
      break;
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) break;
      if (Window* w = WindowOfSdl(e.motion.windowID)) MouseMotion(w, e.motion);
      break;
    case SDL_MOUSEWHEEL:
      if (Window* w = WindowOfSdl(e.wheel.windowID)) {
        const int delta = (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y) * 120;
        const State& s = S();
        Post(w, kMsgMouseWheel, MouseBits() | (WParam(std::uint16_t(delta)) << 16),
             LParam(MousePosition(s.cursorX, s.cursorY)));
      }
      break;
    case SDL_WINDOWEVENT:
      if (Window* w = WindowOfSdl(e.window.windowID)) WindowEvent(w, e.window);
      break;
    default:
      break;  // joystick and audio events are read through their own interfaces
  }
}

void TranslatePendingEvents() {
  EnsureEvents();
  if (!S().eventsStarted.load(std::memory_order_acquire)) return;
  SDL_Event e;
  while (SDL_PollEvent(&e)) Translate(e);
}

bool TakeDueTimer(Message& out) {
  State& s = S();
  const std::uint32_t now = TimeMs();
  for (Timer& t : s.timers) {
    if (std::int32_t(now - t.due) >= 0) {
      t.due = now + t.interval;
      out = Message{t.window, kMsgTimer, t.id, 0, now};
      return true;
    }
  }
  return false;
}

// --- Presentation ---

// Where the client area's picture lands in an output of ow x oh pixels: scaled with
// its aspect kept, centred, black bars beside it.
SDL_Rect PictureRect(const Window* w, int ow, int oh) {
  const Fit fit = FitClient(w->width, w->height, ow, oh);
  return SDL_Rect{int(fit.offsetX + 0.5), int(fit.offsetY + 0.5), int(w->width * fit.scale + 0.5),
                  int(w->height * fit.scale + 0.5)};
}

void ShowThroughRenderer(Window* w, bool whole) {
  const Frame& f = w->lastFrame;
  if (!w->texture || w->textureWidth != f.width || w->textureHeight != f.height) {
    if (w->texture) SDL_DestroyTexture(w->texture);
    w->texture = SDL_CreateTexture(w->renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, f.width, f.height);
    w->textureWidth = w->texture ? f.width : 0;
    w->textureHeight = w->texture ? f.height : 0;
    if (!w->texture) return;
    w->dirtyTop = 0;
    w->dirtyBottom = f.height;
  }
  // A frame like the one shown is not presented again: the window still shows it.
  if (!whole && w->dirtyBottom <= w->dirtyTop) return;
  // Only the rows that changed since the texture was last filled go to it.
  if (w->dirtyBottom > w->dirtyTop) {
    const SDL_Rect band{0, w->dirtyTop, f.width, w->dirtyBottom - w->dirtyTop};
    SDL_UpdateTexture(w->texture, &band, f.pixels.data() + std::size_t(w->dirtyTop) * std::size_t(f.width),
                      f.width * 4);
    w->dirtyTop = w->dirtyBottom = 0;
  }
  int ow = 0, oh = 0;
  SDL_GetRendererOutputSize(w->renderer, &ow, &oh);
  const SDL_Rect dst = PictureRect(w, ow, oh);
  SDL_SetRenderDrawColor(w->renderer, 0, 0, 0, 255);
  SDL_RenderClear(w->renderer);
  SDL_RenderCopy(w->renderer, w->texture, nullptr, &dst);
  SDL_RenderPresent(w->renderer);
  if (w->vsync) S().syncedPresent = true;
}

// The frame scaled into the window's own pixels: only the window rows that show
// changed frame rows are written and sent to the display, so a frame in which only the
// console's cursor blinked costs a few rows.
void ShowInOwnPixels(Window* w, bool whole) {
  SDL_Surface* surface = SDL_GetWindowSurface(w->sdl);
  if (!surface || surface->w <= 0 || surface->h <= 0) return;
  const Frame& f = w->lastFrame;
  if (surface != w->shownSurface || surface->w != w->shownSurfaceWidth || surface->h != w->shownSurfaceHeight) {
    // New pixels (the window's size changed): everything is drawn again.
    w->shownSurface = surface;
    w->shownSurfaceWidth = surface->w;
    w->shownSurfaceHeight = surface->h;
    whole = true;
  }
  const int top = whole ? 0 : w->dirtyTop, bottom = whole ? f.height : w->dirtyBottom;
  w->dirtyTop = w->dirtyBottom = 0;
  if (bottom <= top) return;
  const SDL_Rect dst = PictureRect(w, surface->w, surface->h);
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
  // 32-bit pixels with red, green and blue where the frame has them are written as
  // they are; any other layout is drawn into a copy and converted from there.
  const Uint32 format = surface->format->format;
  const bool direct =
      (format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888) && surface->pitch % 4 == 0;
  std::uint32_t* target = static_cast<std::uint32_t*>(surface->pixels);
  std::size_t pitch = std::size_t(surface->pitch) / 4;
  if (!direct) {
    w->converted.resize(std::size_t(surface->w) * std::size_t(surface->h));
    target = w->converted.data();
    pitch = std::size_t(surface->w);
  }
  if (whole) {
    for (int y = 0; y < surface->h; ++y)
      std::fill_n(target + std::size_t(y) * pitch, std::size_t(surface->w), 0u);
  }
  RowRange rows = ScaleFrameRows(f, top, bottom, PixelRect{dst.x, dst.y, dst.w, dst.h}, target, surface->w,
                                 surface->h, pitch);
  if (whole) rows = RowRange{0, surface->h - 1};
  if (!direct && rows.first <= rows.last) {
    SDL_ConvertPixels(surface->w, rows.last - rows.first + 1, SDL_PIXELFORMAT_RGB888,
                      target + std::size_t(rows.first) * pitch, int(pitch * 4), format,
                      static_cast<std::uint8_t*>(surface->pixels) + std::size_t(rows.first) * std::size_t(surface->pitch),
                      surface->pitch);
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  if (whole) {
    SDL_UpdateWindowSurface(w->sdl);
  } else if (rows.first <= rows.last) {
    const SDL_Rect changed{0, rows.first, surface->w, rows.last - rows.first + 1};
    SDL_UpdateWindowSurfaceRects(w->sdl, &changed, 1);
  }
}

// Shows the last frame: `whole` draws all of it again (the window was uncovered or got
// another size); otherwise only what changed since it was last shown.
void ShowFrame(Window* w, bool whole = true) {
  if (!w->hasFrame) return;
  if (w->renderer) {
    ShowThroughRenderer(w, whole);
  } else if (w->ownPixels) {
    ShowInOwnPixels(w, whole);
  }
}

void Redraw(Window* w) { ShowFrame(w); }

// Keeps the OpenGL driver's libraries loaded until the process ends. Mesa and its
// LLVM do not survive being unloaded and loaded again, and their exit-time
// clean-up must find them still mapped.
void PinGlDriver() {
  static bool pinned = false;
  if (pinned) return;
  pinned = true;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void*) -> int {
        const std::string name = info->dlpi_name ? info->dlpi_name : "";
        if (name.find("_dri") != std::string::npos || name.find("gallium") != std::string::npos ||
            name.find("LLVM") != std::string::npos || name.find("mesa") != std::string::npos ||
            name.find("libGL") != std::string::npos || name.find("libEGL") != std::string::npos) {
          dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        }
        return 0;
      },
      nullptr);
}

// Whether the display's OpenGL is a software rasteriser (Mesa's llvmpipe or softpipe,
// as on an X server without a graphics card such as Xvfb). Asked once, through a small
// hidden window and context of its own; the context current before stays current.
bool DisplayGlIsSoftware() {
  static int known = -1;
  if (known >= 0) return known != 0;
  known = 0;
  SDL_Window* const currentWindow = SDL_GL_GetCurrentWindow();
  SDL_GLContext const currentContext = SDL_GL_GetCurrentContext();
  SDL_Window* probe = SDL_CreateWindow("", 0, 0, 8, 8, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (!probe) return false;
  if (SDL_GLContext context = SDL_GL_CreateContext(probe)) {
    PinGlDriver();
    using GetString = const unsigned char* (*)(unsigned);
    const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned kGlRenderer = 0x1F01;
    const unsigned char* name = getString ? getString(kGlRenderer) : nullptr;
    const std::string text = name ? reinterpret_cast<const char*>(name) : "";
    known = text.find("llvmpipe") != std::string::npos || text.find("softpipe") != std::string::npos ||
                    text.find("Software Rasterizer") != std::string::npos
                ? 1
                : 0;
    SDL_GL_DeleteContext(context);
  }
  SDL_DestroyWindow(probe);
  SDL_GL_MakeCurrent(currentWindow, currentContext);
  return known != 0;
}

// A start size for a shown window: the client size times the largest whole factor
// that still fits the desktop.
void StartSize(int clientW, int clientH, int& w, int& h) {
  w = clientW;
  h = clientH;
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return;
  int factor = 1;
  while (clientW * (factor + 1) <= usable.w * 9 / 10 && clientH * (factor + 1) <= usable.h * 9 / 10) ++factor;
  w = clientW * factor;
  h = clientH * factor;
}

bool MakeSdlWindow(Window* w, const WindowDesc& desc) {
  State& s = S();
  const bool gl = desc.flags & kWindowOpenGl;
  const bool display = HasDisplay();
  // Without a display a plain window needs no SDL window: frames stay in memory.
  if (!gl && !display) return true;
  if (!SdlStart(kSdlVideo | kSdlEvents)) {
    s.glError = "no video system: " + SdlError();
    Log("ERROR: cannot open a window: no video system.");
    return false;
  }
  Uint32 flags = display ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
  // Windows open as windows, at a whole multiple of the game's size that fits the
  // desktop; the player resizes them (the picture is scaled with its aspect kept) or
  // switches to full screen.
  flags |= SDL_WINDOW_RESIZABLE;
  w->fullscreen = (desc.flags & kWindowFullscreen) != 0;
  if (w->fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  int ww = desc.width, wh = desc.height;
  if (display && !w->fullscreen) StartSize(desc.width, desc.height, ww, wh);
  if (gl) {
    flags |= SDL_WINDOW_OPENGL;
    const GlAttributes& a = desc.gl;
    const int channel = a.colorBits <= 16 ? 5 : 8;
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, channel);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, a.colorBits <= 16 ? 6 : 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, channel);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, a.depthBits);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, a.stencilBits);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, a.doubleBuffer ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    if (a.majorVersion > 0) {
      SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, a.majorVersion);
      SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, a.minorVersion);
    }
  }
  w->sdl = SDL_CreateWindow(desc.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, ww, wh, flags);
  if (!w->sdl) {
    s.glError = SdlError();
    Log("ERROR: cannot open a window (" + s.glError + ").");
    return false;
  }
  if (gl) {
    w->gl = SDL_GL_CreateContext(w->sdl);
    if (!w->gl) {
      s.glError = SdlError();
      Log("ERROR: cannot create an OpenGL context (" + s.glError + ").");
      return false;
    }
    SDL_GL_MakeCurrent(w->sdl, w->gl);
    {
      const char* driver = SDL_GetCurrentVideoDriver();
      using GetString = const unsigned char* (*)(unsigned);
      const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
      const unsigned char* name = getString ? getString(0x1F01) : nullptr;  // GL_RENDERER
      const std::string renderer = name ? reinterpret_cast<const char*>(name) : "";
      w->glSoftwareX11 = driver && std::string_view(driver) == "x11" &&
                         (renderer.find("llvmpipe") != std::string::npos ||
                          renderer.find("softpipe") != std::string::npos);
    }
    // On a real display swaps wait for the vertical blank where the driver can;
    // headless there is nothing to wait for.
    w->vsync = display && SDL_GL_SetSwapInterval(1) == 0 && SDL_GL_GetSwapInterval() != 0;
    if (!w->vsync) SDL_GL_SetSwapInterval(0);
    // The picture is drawn at the game's size in the window's lower left corner and
    // scaled up when presented, so the window never gets smaller than that.
    SDL_SetWindowMinimumSize(w->sdl, desc.width, desc.height);
    PinGlDriver();
    s.glError.clear();
    return true;
  }
  // A graphics card scales the frames and waits for the vertical blank; an OpenGL that
  // is a software rasteriser itself would scale them the long way round, with its
  // threads woken for every present, so there the frames go straight into the window's
  // own pixels.
  if (!DisplayGlIsSoftware()) {
    w->renderer = SDL_CreateRenderer(w->sdl, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!w->renderer) w->renderer = SDL_CreateRenderer(w->sdl, -1, SDL_RENDERER_ACCELERATED);
  }
  if (w->renderer) {
    SDL_RendererInfo info;
    w->vsync = SDL_GetRendererInfo(w->renderer, &info) == 0 && (info.flags & SDL_RENDERER_PRESENTVSYNC);
    SDL_SetRenderDrawColor(w->renderer, 0, 0, 0, 255);
    SDL_RenderClear(w->renderer);
    SDL_RenderPresent(w->renderer);
    return true;
  }
  // The window's pixels are plain memory sent to the display, never an OpenGL texture.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_Surface* surface = SDL_GetWindowSurface(w->sdl);
  if (!surface) {
    Log("ERROR: cannot draw into the window (" + SdlError() + ").");
    return false;
  }
  w->ownPixels = true;
  SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  SDL_UpdateWindowSurface(w->sdl);
  return true;
}

}  // namespace

// --- Windows ---

void CatchStopSignals() {
  static bool done = false;
  if (done) return;
  done = true;
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

Window* WindowCreate(const WindowDesc& desc) {
  State& s = S();
  if (desc.width <= 0 || desc.height <= 0 || desc.width > 16384 || desc.height > 16384) {
    Log("ERROR: cannot open a window of " + std::to_string(desc.width) + "x" + std::to_string(desc.height) + ".");
    return nullptr;
  }
  if (desc.owner && !Live(desc.owner)) return nullptr;
  auto* w = new Window;
  w->title = desc.title;
  w->width = desc.width;
  w->height = desc.height;
  w->flags = desc.flags;
  w->fullscreen = (desc.flags & kWindowFullscreen) != 0;
  w->proc = desc.proc;
  w->owner = desc.owner;
  if (!(desc.flags & kWindowHidden) && !MakeSdlWindow(w, desc)) {
    FreeWindow(w);
    return nullptr;
  }
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    s.windows.push_back(w);
  }
  if (CallProc(w, kMsgCreate, 0, LParam(desc.createParam)) == -1) {
    WindowDestroy(w);
    return nullptr;
  }
  return w;
}

void WindowDestroy(Window* window) {
  State& s = S();
  if (!Live(window) || window->destroying) return;
  window->destroying = true;
  // Owned windows go first.
  std::vector<Window*> owned;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    for (Window* w : s.windows)
      if (w->owner == window && w->alive) owned.push_back(w);
  }
  for (Window* w : owned) WindowDestroy(w);
  CallProc(window, kMsgDestroy, 0, 0);
  std::erase_if(s.timers, [window](const Timer& t) { return t.window == window; });
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    window->alive = false;
    std::erase(s.windows, window);
    std::erase_if(s.queue, [window](const Message& m) { return m.window == window; });
  }
  // The keyboard goes back to the owner, as a window manager gives it back when a
  // dialog closes; without one (headless, Xvfb alone) no focus event would follow and
  // keys would reach the program's first window instead of the dialog below.
  if (s.active == window) {
    Window* heir = window->owner;
    s.active = Live(heir) && !heir->destroying && !(heir->flags & kWindowHidden) ? heir : nullptr;
  }
  if (s.mouseWindow == window) s.mouseWindow = nullptr;
  Window* parent = window->parent;
  const bool shown = window->hasFrame;
  s.graveyard.push_back(window);
  FlushGraveyard();
  if (shown && Live(parent) && !parent->destroying) ComposeChildren(parent);  // its pixels go
}

bool WindowExists(const Window* window) { return Live(window); }

Window* WindowFind(std::string_view title) {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  for (Window* w : s.windows)
    if (w->alive && w->title == title) return w;
  return nullptr;
}

void WindowSetUserData(Window* window, void* data) {
  if (Live(window)) window->userData = data;
}
void* WindowUserData(const Window* window) { return Live(window) ? window->userData : nullptr; }
void WindowSetProc(Window* window, WindowProc proc) {
  if (Live(window)) window->proc = proc;
}
WindowProc WindowGetProc(const Window* window) { return Live(window) ? window->proc : nullptr; }

void WindowSetTitle(Window* window, std::string_view title) {
  if (!Live(window)) return;
  window->title = std::string(title);
  if (window->sdl) SDL_SetWindowTitle(window->sdl, window->title.c_str());
}

void WindowSetClientSize(Window* window, int width, int height) {
  if (!Live(window) || width <= 0 || height <= 0 || width > 16384 || height > 16384) return;
  window->width = width;
  window->height = height;
  if (window->gl && window->sdl) {
    // An OpenGL window holds the game's picture at its size: it grows when the game's
    // size does, and is never made smaller than it.
    SDL_SetWindowMinimumSize(window->sdl, width, height);
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window->sdl, &ww, &wh);
    if (!window->fullscreen && (ww < width || wh < height)) {
      int sw = width, sh = height;
      if (HasDisplay()) StartSize(width, height, sw, sh);
      SDL_SetWindowSize(window->sdl, sw, sh);
    }
  }
  ShowFrame(window);
}

void WindowClientSize(const Window* window, int& width, int& height) {
  width = height = 0;
  if (!Live(window)) return;
  width = window->width;
  height = window->height;
}

void WindowShow(Window* window, bool shown) {
  if (!Live(window) || !window->sdl) return;
  if (shown) {
    SDL_ShowWindow(window->sdl);
  } else {
    SDL_HideWindow(window->sdl);
  }
}

void WindowActivate(Window* window) {
  State& s = S();
  if (!Live(window) || (window->flags & kWindowHidden)) return;
  if (window->sdl && HasDisplay()) {
    SDL_RaiseWindow(window->sdl);  // the focus event follows through the pump
  } else {
    s.active = window;
  }
}

void DesktopSize(int& width, int& height) {
  width = S().desktopWidth;
  height = S().desktopHeight;
}

void SetDesktopSize(int width, int height) {
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384) return;
  S().desktopWidth = width;
  S().desktopHeight = height;
}

void RealDesktopSize(int& width, int& height) {
  width = height = 0;
  SDL_DisplayMode mode;
  if (HasDisplay() && SdlStart(kSdlVideo) && SDL_GetDesktopDisplayMode(0, &mode) == 0) {
    width = mode.w;
    height = mode.h;
  }
}

Window* ActiveWindow() {
  State& s = S();
  return Live(s.active) ? s.active : nullptr;
}

void ShowMouseCursor(bool shown) {
  if (SdlRunning(kSdlVideo)) SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
}

// --- Messages ---

LResult DefaultWindowProc(Window* window, std::uint32_t message, WParam wParam, LParam lParam) {
  switch (message) {
    case kMsgClose:
      WindowDestroy(window);
      return 0;
    case kMsgSysKeyDown:
      if (wParam == kKeyF4 && (std::uint32_t(lParam) & kKeyBitAlt))
        return SendWindowMessage(window, kMsgSysCommand, kSysCommandClose, 0);
      return 0;
    case kMsgSysCommand:
      if ((wParam & 0xFFF0) == kSysCommandClose) return SendWindowMessage(window, kMsgClose, 0, 0);
      return 0;
    default:
      return 0;
  }
}

LResult SendWindowMessage(Window* window, std::uint32_t message, WParam wParam, LParam lParam) {
  if (!Live(window)) return 0;
  return CallProc(window, message, wParam, lParam);
}

bool PostWindowMessage(Window* window, std::uint32_t message, WParam wParam, LParam lParam) {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (window && !LiveLocked(s, window)) return false;
  s.queue.push_back(Message{window, message, wParam, lParam, TimeMs()});
  return true;
}

void PostQuitMessage(int exitCode) {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.quitPending = true;
  s.quitCode = exitCode;
}

namespace {

void RunPumpHooks() {
  State& s = S();
  if (s.hooksRan || s.pumpHooks.empty()) return;
  s.hooksRan = true;
  // A copy: a hook may add or remove hooks.
  const std::vector<State::Hook> hooks = s.pumpHooks;
  for (const State::Hook& h : hooks) h.hook(h.context);
}

bool IsQueueEmpty() {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.queue.empty();
}

}  // namespace

void AddPumpHook(PumpHook hook, void* context) {
  if (!hook) return;
  RemovePumpHook(hook, context);
  S().pumpHooks.push_back({hook, context});
}

void RemovePumpHook(PumpHook hook, void* context) {
  std::erase_if(S().pumpHooks, [&](const State::Hook& h) { return h.hook == hook && h.context == context; });
}

bool PeekWindowMessage(Message& out) {
  State& s = S();
  bool empty = IsQueueEmpty();
  if (empty) {
    RunPumpHooks();
    empty = IsQueueEmpty();
  }
  if (empty) TranslatePendingEvents();
  TakeStopSignal();
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.queue.empty()) {
      out = s.queue.front();
      s.queue.pop_front();
      return true;
    }
  }
  if (TakeDueTimer(out)) return true;
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.quitPending) {
    s.quitPending = false;
    out = Message{nullptr, kMsgQuit, WParam(s.quitCode), 0, TimeMs()};
    return true;
  }
  s.hooksRan = false;  // the pass is over: the next look runs the hooks again
  s.stopQuitThisPass = false;
  return false;
}

LResult DispatchWindowMessage(const Message& message) {
  if (!message.window || !Live(message.window)) return 0;
  if (message.message >= kMsgMouseMove && message.message <= kMsgMButtonDoubleClick) {
    // A mouse message goes to the topmost child under its point, in the child's pixels.
    const int x = std::int16_t(message.lParam & 0xFFFF), y = std::int16_t((message.lParam >> 16) & 0xFFFF);
    if (Window* child = ChildAt(message.window, x, y))
      return CallProc(child, message.message, message.wParam,
                      LParam(MousePosition(x - child->childX, y - child->childY)));
  }
  return CallProc(message.window, message.message, message.wParam, message.lParam);
}

bool PumpWindowMessages() {
  Message m;
  while (PeekWindowMessage(m)) {
    if (m.message == kMsgQuit) return false;
    DispatchWindowMessage(m);
  }
  return true;
}

bool WaitWindowMessage(std::uint32_t timeoutMs) {
  State& s = S();
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.queue.empty() || s.quitPending) return true;
  }
  if (s_stopSignal && !s.stopQuitThisPass) return true;
  const std::uint32_t now = TimeMs();
  std::uint32_t wait = timeoutMs;
  for (const Timer& t : s.timers) {
    const std::int32_t left = std::int32_t(t.due - now);
    wait = std::min<std::uint32_t>(wait, left > 0 ? std::uint32_t(left) : 0);
  }
  EnsureEvents();
  // Without a display no input can come, and SDL would wait by polling every
  // millisecond: a plain sleep is the same wait without the wake-ups.
  if (s.eventsStarted.load() && wait > 0 && HasDisplay()) {
    SDL_WaitEventTimeout(nullptr, int(std::min<std::uint32_t>(wait, 0x7FFFFFFF)));
  } else if (wait > 0) {
    SleepMs(wait);
  }
  TranslatePendingEvents();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (!s.queue.empty() || s.quitPending) return true;
  const std::uint32_t later = TimeMs();
  for (const Timer& t : s.timers)
    if (std::int32_t(later - t.due) >= 0) return true;
  return false;
}

bool WindowSetTimer(Window* window, std::uintptr_t id, std::uint32_t intervalMs) {
  State& s = S();
  if (!Live(window)) return false;
  intervalMs = std::max<std::uint32_t>(intervalMs, 1);
  const std::uint32_t due = TimeMs() + intervalMs;
  for (Timer& t : s.timers) {
    if (t.window == window && t.id == id) {
      t.interval = intervalMs;
      t.due = due;
      return true;
    }
  }
  s.timers.push_back(Timer{window, id, intervalMs, due});
  return true;
}

bool WindowKillTimer(Window* window, std::uintptr_t id) {
  State& s = S();
  // A timer message already taken off for this id still reaches the window, as
  // with any posted message; none is made after this.
  return std::erase_if(s.timers, [&](const Timer& t) { return t.window == window && t.id == id; }) > 0;
}

// --- Input state ---

void GetCursorPos(int& x, int& y) {
  const State& s = S();
  x = s.cursorX;
  y = s.cursorY;
}

void SetCursorPos(int x, int y) {
  State& s = S();
  s.cursorX = x;
  s.cursorY = y;
  Window* w = Live(s.mouseWindow) ? s.mouseWindow : ActiveWindow();
  if (!w || !w->sdl || !HasDisplay()) return;
  int ww = 0, wh = 0;
  SDL_GetWindowSize(w->sdl, &ww, &wh);
  Fit f = FitClient(w->width, w->height, ww, wh);
  SDL_WarpMouseInWindow(w->sdl, int(f.offsetX + x * f.scale), int(f.offsetY + y * f.scale));
}

bool KeyIsDown(std::uint8_t key) { return S().keyCount[key] > 0; }

int KeyCodeForChar(char c) {
  const auto uc = static_cast<unsigned char>(c);
  const SDL_Keycode sym = (uc >= 'A' && uc <= 'Z') ? SDL_Keycode(uc - 'A' + 'a') : SDL_Keycode(uc);
  SDL_Scancode sc = SdlRunning(kSdlVideo) ? SDL_GetScancodeFromKey(sym) : SDL_SCANCODE_UNKNOWN;
  SDL_Keycode layoutSym = sym;
  if (sc == SDL_SCANCODE_UNKNOWN) {
    // No keymap from the video system: a US layout.
    for (int i = 0; i < SDL_NUM_SCANCODES; ++i) {
      if (detail::UsCharOf(SDL_Scancode(i)) == char(sym)) {
        sc = SDL_Scancode(i);
        break;
      }
    }
    if (sc == SDL_SCANCODE_UNKNOWN) return -1;
  }
  detail::KeyInfo info = detail::KeyInfoFor(sc, layoutSym);
  return info.key ? int(info.key) : -1;
}

// --- Presentation ---

namespace {

// 5:6:5 to 8:8:8 by two tables, one per byte: red comes from the high byte, blue from
// the low one, and green's widened bits fall apart into a part of each.
struct Rgb565Tables {
  std::uint32_t low[256];
  std::uint32_t high[256];
  Rgb565Tables() {
    for (std::uint32_t b = 0; b < 256; ++b) {
      const std::uint32_t blue = b & 0x1F, greenLow = b >> 5;
      low[b] = ((blue << 3) | (blue >> 2)) | (greenLow << 10);
      const std::uint32_t red = b >> 3, greenHigh = b & 7;
      high[b] = (((red << 3) | (red >> 2)) << 16) | (((greenHigh << 5) | (greenHigh >> 1)) << 8);
    }
  }
};

void ConvertRow(const std::uint8_t* row, int width, PixelFormat format, const std::uint32_t* palette,
                std::uint32_t* out) {
  switch (format) {
    case PixelFormat::kRgb565: {
      static const Rgb565Tables tables;
      for (int x = 0; x < width; ++x) out[x] = tables.low[row[2 * x]] | tables.high[row[2 * x + 1]];
      break;
    }
    case PixelFormat::kXrgb8888:
      for (int x = 0; x < width; ++x) {
        out[x] = (std::uint32_t(row[4 * x]) | (std::uint32_t(row[4 * x + 1]) << 8) |
                  (std::uint32_t(row[4 * x + 2]) << 16)) & 0xFFFFFF;
      }
      break;
    case PixelFormat::kIndex8:
      for (int x = 0; x < width; ++x) out[x] = palette[row[x]] & 0xFFFFFF;
      break;
  }
}

}  // namespace

bool WindowCanPresent(const Window* window) {
  return Live(window) && !(window->flags & (kWindowHidden | kWindowOpenGl));
}

namespace {

bool PresentArgumentsOk(const void* pixels, int width, int height, int pitch, PixelFormat format,
                        const std::uint32_t* palette) {
  if (!pixels || width <= 0 || height <= 0 || width > 16384 || height > 16384) return false;
  const int bytesPerPixel = format == PixelFormat::kRgb565 ? 2 : format == PixelFormat::kXrgb8888 ? 4 : 1;
  if (pitch < width * bytesPerPixel) return false;
  return format != PixelFormat::kIndex8 || palette;
}

void ConvertFrame(Frame& out, const void* pixels, int width, int height, int pitch, PixelFormat format,
                  const std::uint32_t* palette) {
  out.width = width;
  out.height = height;
  out.pixels.resize(std::size_t(width) * std::size_t(height));
  for (int y = 0; y < height; ++y)
    ConvertRow(static_cast<const std::uint8_t*>(pixels) + std::size_t(y) * std::size_t(pitch), width, format, palette,
               out.pixels.data() + std::size_t(y) * std::size_t(width));
}

bool HasChildren(const Window* window) {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  return std::any_of(s.windows.begin(), s.windows.end(), [window](const Window* w) { return w->parent == window; });
}

bool PresentOwn(Window* window, const void* pixels, int width, int height, int pitch, PixelFormat format,
                const std::uint32_t* palette);

}  // namespace

// The parent's own pixels (black when it presented none), scaled to its client size,
// with every child's frame over them in the children's order.
void ComposeChildren(Window* parent) {
  State& s = S();
  const int w = parent->width, h = parent->height;
  std::vector<std::uint32_t> picture(std::size_t(w) * std::size_t(h), 0);
  if (parent->hasBase)
    ScaleFrameRows(parent->base, 0, parent->base.height, PixelRect{0, 0, w, h}, picture.data(), w, h, std::size_t(w));
  std::vector<Window*> children;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    for (Window* c : s.windows)
      if (c->parent == parent && c->alive && c->hasFrame) children.push_back(c);
  }
  for (const Window* c : children) {
    const Frame& f = c->lastFrame;
    const int x0 = std::max(c->childX, 0), x1 = std::min(c->childX + f.width, w);
    const int y0 = std::max(c->childY, 0), y1 = std::min(c->childY + f.height, h);
    for (int y = y0; y < y1; ++y)
      if (x1 > x0)
        std::memcpy(picture.data() + std::size_t(y) * std::size_t(w) + std::size_t(x0),
                    f.pixels.data() + std::size_t(y - c->childY) * std::size_t(f.width) + std::size_t(x0 - c->childX),
                    std::size_t(x1 - x0) * sizeof(std::uint32_t));
  }
  PresentOwn(parent, picture.data(), w, h, w * 4, PixelFormat::kXrgb8888, nullptr);
}

Window* ChildAt(Window* parent, int x, int y) {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  for (auto it = s.windows.rbegin(); it != s.windows.rend(); ++it) {
    Window* c = *it;
    if (c->parent == parent && c->alive && x >= c->childX && x < c->childX + c->width && y >= c->childY &&
        y < c->childY + c->height)
      return c;
  }
  return nullptr;
}

bool WindowPresent(Window* window, const void* pixels, int width, int height, int pitch, PixelFormat format,
                   const std::uint32_t* palette) {
  if (!WindowCanPresent(window)) return false;
  if (!PresentArgumentsOk(pixels, width, height, pitch, format, palette)) return false;
  if (window->parent) {
    ConvertFrame(window->lastFrame, pixels, width, height, pitch, format, palette);
    window->hasFrame = true;
    if (Live(window->parent)) ComposeChildren(window->parent);
    return true;
  }
  if (HasChildren(window)) {
    ConvertFrame(window->base, pixels, width, height, pitch, format, palette);
    window->hasBase = true;
    ComposeChildren(window);
    return true;
  }
  return PresentOwn(window, pixels, width, height, pitch, format, palette);
}

namespace {

bool PresentOwn(Window* window, const void* pixels, int width, int height, int pitch, PixelFormat format,
                const std::uint32_t* palette) {
  const int bytesPerPixel = format == PixelFormat::kRgb565 ? 2 : format == PixelFormat::kXrgb8888 ? 4 : 1;
  Frame& f = window->lastFrame;
  const std::size_t rowBytes = std::size_t(width) * std::size_t(bytesPerPixel);
  // A frame like the last one in size, format and palette is compared row by row; any
  // other is converted whole.
  const bool paletteSame = format != PixelFormat::kIndex8 ||
                           std::memcmp(window->sourcePalette, palette, sizeof window->sourcePalette) == 0;
  const bool comparable = window->hasFrame && f.width == width && f.height == height &&
                          window->sourceFormat == format && paletteSame &&
                          window->source.size() == rowBytes * std::size_t(height);
  if (!comparable) {
    f.width = width;
    f.height = height;
    f.pixels.resize(std::size_t(width) * std::size_t(height));
    window->source.resize(rowBytes * std::size_t(height));
    window->sourceFormat = format;
    if (format == PixelFormat::kIndex8) std::memcpy(window->sourcePalette, palette, sizeof window->sourcePalette);
  }
  const auto* src = static_cast<const std::uint8_t*>(pixels);
  int top = height, bottom = 0;
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = src + std::size_t(y) * std::size_t(pitch);
    std::uint8_t* kept = window->source.data() + std::size_t(y) * rowBytes;
    if (comparable && std::memcmp(kept, row, rowBytes) == 0) continue;
    std::memcpy(kept, row, rowBytes);
    ConvertRow(row, width, format, palette, f.pixels.data() + std::size_t(y) * std::size_t(width));
    top = std::min(top, y);
    bottom = y + 1;
  }
  if (bottom > top) {
    // Joined with rows still waiting for the texture (a window without one keeps none).
    if (window->dirtyBottom > window->dirtyTop) {
      top = std::min(top, window->dirtyTop);
      bottom = std::max(bottom, window->dirtyBottom);
    }
    window->dirtyTop = top;
    window->dirtyBottom = bottom;
  }
  window->hasFrame = true;
  ShowFrame(window, false);
  return true;
}

}  // namespace

Window* ChildWindowCreate(Window* parent, int x, int y, int width, int height, WindowProc proc, void* createParam,
                          std::string_view title) {
  State& s = S();
  if (!Live(parent) || parent->parent || (parent->flags & (kWindowHidden | kWindowOpenGl)) || width <= 0 ||
      height <= 0 || width > 16384 || height > 16384)
    return nullptr;
  auto* w = new Window;
  w->title = std::string(title);
  w->width = width;
  w->height = height;
  w->proc = proc;
  w->owner = parent;
  w->parent = parent;
  w->childX = x;
  w->childY = y;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    s.windows.push_back(w);
  }
  if (CallProc(w, kMsgCreate, 0, LParam(createParam)) == -1) {
    WindowDestroy(w);
    return nullptr;
  }
  return w;
}

void ChildWindowToBottom(Window* child) {
  State& s = S();
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!LiveLocked(s, child) || !child->parent) return;
    std::erase(s.windows, child);
    s.windows.insert(s.windows.begin(), child);
  }
  if (child->hasFrame && Live(child->parent)) ComposeChildren(child->parent);
}

void WindowInvalidate(Window* window) {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (!LiveLocked(s, window)) return;
  for (const Message& m : s.queue)
    if (m.window == window && m.message == kMsgPaint) return;
  s.queue.push_back(Message{window, kMsgPaint, 0, 0, TimeMs()});
}

RowRange ScaleFrameRows(const Frame& frame, int top, int bottom, PixelRect picture, std::uint32_t* target,
                        int targetWidth, int targetHeight, std::size_t pitch) {
  RowRange rows;
  if (!target || frame.width <= 0 || frame.height <= 0 || picture.width <= 0 || picture.height <= 0 ||
      frame.pixels.size() < std::size_t(frame.width) * std::size_t(frame.height) ||
      pitch < std::size_t(std::max(targetWidth, 0)))
    return rows;
  top = std::max(top, 0);
  bottom = std::min(bottom, frame.height);
  const int x0 = std::max(picture.x, 0), x1 = std::min(picture.x + picture.width, targetWidth);
  const int y0 = std::max(picture.y, 0), y1 = std::min(picture.y + picture.height, targetHeight);
  if (top >= bottom || x0 >= x1 || y0 >= y1) return rows;
  // The frame column each target column of the picture shows.
  std::vector<int> column(std::size_t(x1 - x0));
  for (int x = x0; x < x1; ++x)
    column[std::size_t(x - x0)] = int(std::int64_t(x - picture.x) * frame.width / picture.width);
  rows.first = targetHeight;
  int lastSource = -1;
  const std::uint32_t* lastRow = nullptr;
  for (int y = y0; y < y1; ++y) {
    const int sy = int(std::int64_t(y - picture.y) * frame.height / picture.height);
    if (sy < top || sy >= bottom) continue;
    std::uint32_t* out = target + std::size_t(y) * pitch + std::size_t(x0);
    if (sy == lastSource) {
      std::memcpy(out, lastRow, column.size() * sizeof *out);  // one frame row shown on several
    } else {
      const std::uint32_t* in = frame.pixels.data() + std::size_t(sy) * std::size_t(frame.width);
      for (std::size_t i = 0; i < column.size(); ++i) out[i] = in[column[i]];
    }
    lastSource = sy;
    lastRow = out;
    rows.first = std::min(rows.first, y);
    rows.last = y;
  }
  if (rows.last < 0) rows.first = 0;
  return rows;
}

bool WindowLastFrame(const Window* window, Frame& out) {
  if (!Live(window) || !window->hasFrame) return false;
  out = window->lastFrame;
  return true;
}

bool WindowHasGl(const Window* window) { return Live(window) && window->gl; }

bool WindowGlMakeCurrent(Window* window) {
  if (!WindowHasGl(window)) return false;
  return SDL_GL_MakeCurrent(window->sdl, window->gl) == 0;
}

bool WindowGlKeepsBackBuffer(const Window* window) {
  // SDL's offscreen driver draws into a pixel buffer, on which a swap has no effect.
  // Mesa's software rasterisers on X keep the back buffer in their own memory and copy
  // it into the window at a swap.
  const char* driver = SDL_GetCurrentVideoDriver();
  return WindowHasGl(window) && ((driver && std::string_view(driver) == "offscreen") || window->glSoftwareX11);
}

void WindowGlSwap(Window* window) {
  if (!WindowHasGl(window)) return;
  SDL_GL_SwapWindow(window->sdl);
  if (window->vsync) S().syncedPresent = true;
}

bool TakeSyncedPresent() {
  State& s = S();
  const bool synced = s.syncedPresent;
  s.syncedPresent = false;
  return synced;
}

bool InjectWindowSize(Window* window, int width, int height) {
  if (!Live(window) || !window->sdl || width <= 0 || height <= 0) return false;
  SDL_SetWindowSize(window->sdl, width, height);
  return true;
}

bool WindowIsFullscreen(const Window* window) { return Live(window) && window->fullscreen; }

bool WindowSetFullscreen(Window* window, bool fullscreen) {
  if (!Live(window) || (window->flags & kWindowHidden)) return false;
  if (window->sdl && SDL_SetWindowFullscreen(window->sdl, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    Log("ERROR: cannot switch the window " + std::string(fullscreen ? "to full screen" : "back from full screen") +
        " (" + SdlError() + ").");
    return false;
  }
  window->fullscreen = fullscreen;
  if (fullscreen) window->flags |= kWindowFullscreen;
  else window->flags &= ~unsigned(kWindowFullscreen);
  if (window->sdl && !fullscreen && HasDisplay()) {
    // Back to a window of the start size.
    int ww = window->width, wh = window->height;
    StartSize(window->width, window->height, ww, wh);
    SDL_SetWindowSize(window->sdl, ww, wh);
  }
  ShowFrame(window);
  return true;
}

void WindowCaptureMouse(Window* window, bool captured) {
  State& s = S();
  if (!Live(window) || !window->sdl) {
    s.mouseCaptured = captured && Live(window);
    return;
  }
  s.mouseCaptured = captured;
  SDL_SetWindowGrab(window->sdl, captured ? SDL_TRUE : SDL_FALSE);
}

bool MouseCaptured() { return S().mouseCaptured; }

void WindowGlDrawableSize(const Window* window, int& width, int& height) {
  width = height = 0;
  if (WindowHasGl(window)) SDL_GL_GetDrawableSize(window->sdl, &width, &height);
}

void* GlProcAddress(const char* name) {
  if (!name || !SdlRunning(kSdlVideo)) return nullptr;
  return SDL_GL_GetProcAddress(name);
}

std::string GlLastError() { return S().glError; }

}  // namespace plat
