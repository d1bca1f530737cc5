// Windows, window messages and the message pump of the platform layer.
//
// A window is a handle with a window procedure and a user-data pointer. Messages
// reach the procedure either at once (SendWindowMessage) or through the one posted
// queue of the program (PostWindowMessage), which the pump fills from SDL's events:
// keys become key-down / character / key-up messages with the game's key codes and
// the usual lParam bits (keys.h), mouse buttons and motion become mouse messages in
// client pixels, focus changes become activation messages, the close button becomes
// a close message, and an interrupt of the program becomes the quit message.
//
// Shown windows are SDL windows. A frame of pixels is presented into one with
// WindowPresent and scaled to fill it; the game always sees the client size it asked
// for, whatever the real size of the window on the desktop. Without a display frames
// are kept in memory only, and WindowLastFrame returns the last one (screenshots in
// tests). A window may instead carry an OpenGL context.
//
// Everything here runs on the program's one window thread, except PostWindowMessage
// and PostQuitMessage, which any thread may call.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

struct Window;  // opaque; handles stay valid until WindowDestroy

using WParam = std::uintptr_t;
using LParam = std::intptr_t;
using LResult = std::intptr_t;
using WindowProc = LResult (*)(Window* window, std::uint32_t message, WParam wParam, LParam lParam);

// Message numbers.
enum MessageId : std::uint32_t {
  kMsgNull = 0x0000,
  kMsgCreate = 0x0001,       // lParam: WindowDesc::createParam; answer -1 refuses the window
  kMsgDestroy = 0x0002,
  kMsgSize = 0x0005,         // wParam kSize*, lParam client width | height << 16
  kMsgActivate = 0x0006,     // wParam low word 1 active / 0 inactive, high word 1 when minimised
  kMsgSetFocus = 0x0007,
  kMsgKillFocus = 0x0008,
  kMsgPaint = 0x000F,
  kMsgClose = 0x0010,
  kMsgQuit = 0x0012,         // wParam: the exit code given to PostQuitMessage
  kMsgActivateApp = 0x001C,  // wParam 1 the program becomes active, 0 another one does
  kMsgKeyDown = 0x0100,
  kMsgKeyUp = 0x0101,
  kMsgChar = 0x0102,         // wParam: the character (8-bit)
  kMsgSysKeyDown = 0x0104,   // keys pressed while left alt is held, and F10
  kMsgSysKeyUp = 0x0105,
  kMsgSysChar = 0x0106,
  kMsgCommand = 0x0111,
  kMsgSysCommand = 0x0112,   // wParam kSysCommand* (keys.h)
  kMsgTimer = 0x0113,        // wParam: the timer id
  kMsgMouseMove = 0x0200,
  kMsgLButtonDown = 0x0201,
  kMsgLButtonUp = 0x0202,
  kMsgLButtonDoubleClick = 0x0203,
  kMsgRButtonDown = 0x0204,
  kMsgRButtonUp = 0x0205,
  kMsgRButtonDoubleClick = 0x0206,
  kMsgMButtonDown = 0x0207,
  kMsgMButtonUp = 0x0208,
  kMsgMButtonDoubleClick = 0x0209,
  kMsgMouseWheel = 0x020A,   // wParam high word: signed wheel delta, 120 per notch
  kMsgMciNotify = 0x03B9,    // CD-audio notifications to the player's hidden window
  kMsgUser = 0x0400,         // first number free for the program's own messages
};

enum SizeKind : std::uint32_t { kSizeRestored = 0, kSizeMinimised = 1, kSizeMaximised = 2 };

enum WindowFlags : unsigned {
  kWindowHidden = 0x01,        // a message-only window: no SDL window, never input
  kWindowOpenGl = 0x02,        // the window carries an OpenGL context (see GlAttributes)
  kWindowFullscreen = 0x04,    // fill the desktop (else a resizable window; frames are scaled, aspect kept)
  kWindowDoubleClicks = 0x08,  // a second click in time becomes a double-click message
};

// The OpenGL context a kWindowOpenGl window asks for: a compatibility context of
// the given version (0.0: whatever the driver gives, usually the newest).
struct GlAttributes {
  int colorBits = 16;  // 16: 5-6-5, 24 or 32: 8 bits per channel
  int depthBits = 16;
  int stencilBits = 0;
  bool doubleBuffer = true;
  int majorVersion = 0;
  int minorVersion = 0;
};

struct WindowDesc {
  std::string title = "Tarvex II";
  int width = 640;  // client size the program works in
  int height = 480;
  unsigned flags = 0;
  WindowProc proc = nullptr;  // null: DefaultWindowProc
  void* createParam = nullptr;
  Window* owner = nullptr;  // destroyed with its owner
  GlAttributes gl;
};

// Creates a window and sends it kMsgCreate. Null (with a log line) when SDL cannot
// make it or the procedure refuses it.
Window* WindowCreate(const WindowDesc& desc);

// Destroys owned windows first, sends kMsgDestroy, drops the window's queued
// messages and timers. Null and already destroyed handles are ignored.
void WindowDestroy(Window* window);

bool WindowExists(const Window* window);
Window* WindowFind(std::string_view title);  // the first live window of that title

void WindowSetUserData(Window* window, void* data);
void* WindowUserData(const Window* window);
void WindowSetProc(Window* window, WindowProc proc);
WindowProc WindowGetProc(const Window* window);

void WindowSetTitle(Window* window, std::string_view title);
// The client size the program works in (mouse positions and frames use it).
void WindowSetClientSize(Window* window, int width, int height);
void WindowClientSize(const Window* window, int& width, int& height);
void WindowShow(Window* window, bool shown);
// The size of the screen the game works on. The game was written for a full screen
// of its own, so this is the mode it chose (640 x 480 until a screen module sets
// another), not the size of the player's desktop: frames and mouse positions are
// scaled between the two. RealDesktopSize is the desktop itself (0 x 0 headless).
void DesktopSize(int& width, int& height);
void SetDesktopSize(int width, int height);
void RealDesktopSize(int& width, int& height);
// Brings the window up and gives it the keyboard (no-op for hidden windows).
void WindowActivate(Window* window);
// The window that has the keyboard, or null while another program has it.
Window* ActiveWindow();
void ShowMouseCursor(bool shown);

// The default handling of a message: kMsgClose destroys the window, alt+F4 asks
// for a close through kMsgSysCommand, everything else answers 0.
LResult DefaultWindowProc(Window* window, std::uint32_t message, WParam wParam, LParam lParam);

// Calls the window's procedure at once. 0 for a handle that is not a live window.
LResult SendWindowMessage(Window* window, std::uint32_t message, WParam wParam, LParam lParam);

// Appends a message to the queue. A null window makes a message for the loop
// itself (DispatchWindowMessage drops it). False for a handle that is not a live window.
bool PostWindowMessage(Window* window, std::uint32_t message, WParam wParam, LParam lParam);

// Asks the pump to hand out kMsgQuit once the queue has run empty.
void PostQuitMessage(int exitCode);

// From now on SIGTERM and SIGINT (the desktop's or the terminal's request to stop)
// make the pump hand out kMsgQuit at every look at an empty queue until the program
// ends; a second signal ends it at once. The pump sets this up at its first use; the
// program calls it first thing, so that a request during its start is not lost.
void CatchStopSignals();

struct Message {
  Window* window = nullptr;
  std::uint32_t message = kMsgNull;
  WParam wParam = 0;
  LParam lParam = 0;
  std::uint32_t time = 0;  // TimeMs() when it was queued
};

// Takes the next message off the queue, reading SDL's pending events first when
// the queue is empty, then due timers, then a requested quit. False when none.
bool PeekWindowMessage(Message& out);

// Calls the procedure of the message's window; messages of windows destroyed in the
// meantime and messages without a window answer 0.
LResult DispatchWindowMessage(const Message& message);

// Dispatches every pending message. False when kMsgQuit was taken (it stops there).
bool PumpWindowMessages();

// Services that notice their events by polling (the CD-audio device) hook into the
// pump. A pass of the pump is the run of PeekWindowMessage calls up to the one that
// finds nothing: in each pass the hooks run once, the first time the queue is found
// empty, before SDL's events are read, and the messages they post are handed out in
// that same pass. Window thread only; adding a hook twice keeps one.
using PumpHook = void (*)(void* context);
void AddPumpHook(PumpHook hook, void* context);
void RemovePumpHook(PumpHook hook, void* context);

// Waits up to `timeoutMs` for a message to become pending (input, a post or a timer).
bool WaitWindowMessage(std::uint32_t timeoutMs);

// Timers: kMsgTimer with wParam = id to the window every `intervalMs` (at least 1).
// Setting an existing id restarts it. Timer messages are made only when the queue
// is empty, and never pile up: a late timer fires once.
bool WindowSetTimer(Window* window, std::uintptr_t id, std::uint32_t intervalMs);
bool WindowKillTimer(Window* window, std::uintptr_t id);

// Input state as the pump last saw it. The cursor is in client pixels of the window
// that has the mouse (the last one that had it), so a 640 x 480 window gives 0..639.
void GetCursorPos(int& x, int& y);
void SetCursorPos(int x, int y);
bool KeyIsDown(std::uint8_t key);  // a key code of keys.h; left/right codes work too
// The key code that types `c` on the current keyboard layout, or -1.
int KeyCodeForChar(char c);

// Presentation of a frame of pixels.
enum class PixelFormat { kRgb565, kXrgb8888, kIndex8 };
// `pitch` is bytes per row; kIndex8 needs a palette of 256 0x00RRGGBB entries.
// The frame is scaled into the window with its aspect kept. False (and nothing
// shown) for bad arguments or a window that cannot show frames.
bool WindowPresent(Window* window, const void* pixels, int width, int height, int pitch, PixelFormat format,
                   const std::uint32_t* palette = nullptr);
// Whether WindowPresent takes frames for the window (a live window that is neither
// hidden nor an OpenGL one).
bool WindowCanPresent(const Window* window);

struct Frame {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // 0x00RRGGBB, rows top down, width per row
};
// The last frame presented into the window. False when none was.
bool WindowLastFrame(const Window* window, Frame& out);

// Where a scaled frame lands in a target of pixels: x, y, width, height.
struct PixelRect {
  int x = 0, y = 0, width = 0, height = 0;
};
// Writes frame rows [top, bottom) scaled (nearest pixel) into `picture` of a target of
// targetWidth x targetHeight 0x00RRGGBB pixels, `pitch` pixels a row (the parts of
// `picture` outside the target are left out): every target row that shows one of
// those frame rows, and no other. Returns the first and last target row written
// (first > last when none was), which is what changed in the target.
struct RowRange {
  int first = 0, last = -1;
};
RowRange ScaleFrameRows(const Frame& frame, int top, int bottom, PixelRect picture, std::uint32_t* target,
                        int targetWidth, int targetHeight, std::size_t pitch);

// Child windows: a rectangle of a parent's client area (x, y, width x height in the
// parent's pixels) with a procedure of its own; destroyed with its parent. A child has
// no window of its own on the desktop: the frame it presents (WindowPresent, at its
// own size) is composed into the parent's frame over the parent's own pixels, a
// later child over an earlier one, so the parent shows it and WindowLastFrame of the
// parent returns the composition. A mouse message dispatched to the parent goes to
// the topmost child under its point instead, with the point in the child's pixels.
Window* ChildWindowCreate(Window* parent, int x, int y, int width, int height, WindowProc proc,
                          void* createParam, std::string_view title = {});
// Puts a child under its siblings (composed first, hit last).
void ChildWindowToBottom(Window* child);
// Asks for a repaint: one kMsgPaint is posted to the window unless one is waiting.
void WindowInvalidate(Window* window);

// OpenGL windows.
bool WindowHasGl(const Window* window);
bool WindowGlMakeCurrent(Window* window);
void WindowGlSwap(Window* window);
// The window's size in pixels. An OpenGL window is never smaller than its client
// size: the game draws its picture at the client size into the lower left corner and
// scales it into the window when it presents.
void WindowGlDrawableSize(const Window* window, int& width, int& height);
// True when a swap leaves the back buffer's picture as it was: the drawable of a
// window without a display (an offscreen buffer, which a swap shows to no one), and
// on X that of Mesa's software rasterisers (llvmpipe, softpipe), whose back buffer is
// their own memory copied into the window at each swap. Where it is false the back
// buffer's contents after a swap are undefined.
bool WindowGlKeepsBackBuffer(const Window* window);
void* GlProcAddress(const char* name);
// Text describing the last failure to create an OpenGL window ("" when none).
std::string GlLastError();

// True when a present (WindowPresent, WindowGlSwap) waited for the display's vertical
// blank since the last call: a loop paced by such presents need not sleep itself.
bool TakeSyncedPresent();

// Full screen (the desktop's own mode, picture scaled with its aspect kept) or a
// window of the start size. False when the display cannot switch.
bool WindowIsFullscreen(const Window* window);
bool WindowSetFullscreen(Window* window, bool fullscreen);

// Keeps the mouse inside the window (while a game is driven) or lets it go.
void WindowCaptureMouse(Window* window, bool captured);
bool MouseCaptured();

}  // namespace plat
