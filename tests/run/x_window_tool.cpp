// Test helper: works on the top-level window of a given name on an X display as a
// player's desktop does.
//   x_window_tool <display> <window name> size            prints "<w>x<h>"
//   x_window_tool <display> <window name> resize <w> <h>  sets the window's size, as a
//                                                          window frame dragged does
//   x_window_tool <display> <window name> grab <file>     writes what the window shows
//                                                          as a binary PPM picture
//   x_window_tool <display> <window name> alt-enter       presses and releases
//                                                          Alt+Enter in the window
//   x_window_tool <display> - wm <seconds>                a window manager of the least
//                                                          kind for that long: maps and
//                                                          configures windows as asked
//                                                          and makes full screen what
//                                                          asks for it (_NET_WM_STATE)
// Exit status 0 when done, 1 when no window has that name, 2 on any other failure.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <X11/Xutil.h>

#include <sys/select.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace {

Window FindWindow(Display* display, const char* wanted) {
  Window root = 0, parent = 0, found = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return 0;
  for (unsigned i = 0; i < count && !found; ++i) {
    char* name = nullptr;
    if (!XFetchName(display, children[i], &name) || !name) continue;
    if (std::strcmp(name, wanted) == 0) found = children[i];
    XFree(name);
  }
  if (children) XFree(children);
  return found;
}

// The channel of a pixel under a colour mask, widened to 8 bits.
unsigned Channel(unsigned long pixel, unsigned long mask) {
  if (!mask) return 0;
  int shift = 0;
  while (!((mask >> shift) & 1)) ++shift;
  const unsigned long max = mask >> shift;
  return unsigned(((pixel & mask) >> shift) * 255 / max);
}

int Grab(Display* display, Window window, const char* file) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes)) return 2;
  XImage* image =
      XGetImage(display, window, 0, 0, unsigned(attributes.width), unsigned(attributes.height), AllPlanes, ZPixmap);
  if (!image) return 2;
  std::FILE* out = std::fopen(file, "wb");
  if (!out) {
    XDestroyImage(image);
    return 2;
  }
  std::fprintf(out, "P6\n%d %d\n255\n", attributes.width, attributes.height);
  for (int y = 0; y < attributes.height; ++y)
    for (int x = 0; x < attributes.width; ++x) {
      const unsigned long p = XGetPixel(image, x, y);
      const unsigned char rgb[3] = {static_cast<unsigned char>(Channel(p, image->red_mask)),
                                    static_cast<unsigned char>(Channel(p, image->green_mask)),
                                    static_cast<unsigned char>(Channel(p, image->blue_mask))};
      std::fwrite(rgb, 1, 3, out);
    }
  XDestroyImage(image);
  return std::fclose(out) == 0 ? 0 : 2;
}

// One key event in the window, as the X server sends it to the window with the
// keyboard focus.
void SendKey(Display* display, Window window, KeySym sym, bool press, unsigned state) {
  XEvent event{};
  event.xkey.type = press ? KeyPress : KeyRelease;
  event.xkey.display = display;
  event.xkey.window = window;
  event.xkey.root = DefaultRootWindow(display);
  event.xkey.subwindow = None;
  event.xkey.time = CurrentTime;
  event.xkey.same_screen = True;
  event.xkey.state = state;
  event.xkey.keycode = XKeysymToKeycode(display, sym);
  XSendEvent(display, window, True, press ? KeyPressMask : KeyReleaseMask, &event);
  XSync(display, False);
}

void AltEnter(Display* display, Window window) {
  XSetInputFocus(display, window, RevertToParent, CurrentTime);
  SendKey(display, window, XK_Alt_L, true, 0);
  SendKey(display, window, XK_Return, true, Mod1Mask);
  SendKey(display, window, XK_Return, false, Mod1Mask);
  SendKey(display, window, XK_Alt_L, false, Mod1Mask);
}

// The window manager's part the program needs: windows mapped and configured as they
// ask, and the full-screen state of the desktop's window-state protocol.
int WindowManager(Display* display, int seconds) {
  const Window root = DefaultRootWindow(display);
  XSelectInput(display, root, SubstructureRedirectMask | SubstructureNotifyMask);
  XSync(display, False);
  const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
  const Atom fullscreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
  const Atom supported = XInternAtom(display, "_NET_SUPPORTED", False);
  Atom supportedList[2] = {state, fullscreen};
  XChangeProperty(display, root, supported, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(supportedList), 2);
  XWindowAttributes rootAttributes;
  XGetWindowAttributes(display, root, &rootAttributes);
  struct Geometry {
    int x, y, w, h;
  };
  std::map<Window, Geometry> windowed;  // the size before full screen, per window
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (!XPending(display)) {
      fd_set fds;
      FD_ZERO(&fds);
      FD_SET(ConnectionNumber(display), &fds);
      timeval wait{0, 100000};
      select(ConnectionNumber(display) + 1, &fds, nullptr, nullptr, &wait);
      continue;
    }
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == MapRequest) {
      XMapWindow(display, event.xmaprequest.window);
    } else if (event.type == ConfigureRequest) {
      const XConfigureRequestEvent& r = event.xconfigurerequest;
      XWindowChanges changes{};
      changes.x = r.x;
      changes.y = r.y;
      changes.width = r.width;
      changes.height = r.height;
      changes.border_width = r.border_width;
      changes.sibling = r.above;
      changes.stack_mode = r.detail;
      XConfigureWindow(display, r.window, unsigned(r.value_mask), &changes);
    } else if (event.type == ClientMessage && event.xclient.message_type == state) {
      const XClientMessageEvent& m = event.xclient;
      if (Atom(m.data.l[1]) != fullscreen && Atom(m.data.l[2]) != fullscreen) continue;
      const bool isFull = windowed.count(m.window) != 0;
      const bool wantFull = m.data.l[0] == 1 || (m.data.l[0] == 2 && !isFull);
      if (wantFull && !isFull) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(display, m.window, &a)) continue;
        windowed[m.window] = {a.x, a.y, a.width, a.height};
        XMoveResizeWindow(display, m.window, 0, 0, unsigned(rootAttributes.width), unsigned(rootAttributes.height));
        XChangeProperty(display, m.window, state, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&fullscreen), 1);
      } else if (!wantFull && isFull) {
        const Geometry g = windowed[m.window];
        windowed.erase(m.window);
        XMoveResizeWindow(display, m.window, g.x, g.y, unsigned(g.w), unsigned(g.h));
        XChangeProperty(display, m.window, state, XA_ATOM, 32, PropModeReplace, nullptr, 0);
      }
    }
    XSync(display, False);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: x_window_tool <display> <window name> size | resize <w> <h> | grab <file> | alt-enter | wm <seconds>\n");
    return 2;
  }
  Display* display = XOpenDisplay(argv[1]);
  if (!display) return 2;
  const std::string what = argv[3];
  if (what == "wm") {
    const int status = argc == 5 ? WindowManager(display, std::atoi(argv[4])) : 2;
    XCloseDisplay(display);
    return status;
  }
  const Window window = FindWindow(display, argv[2]);
  int status = 2;
  if (!window) {
    status = 1;
  } else if (what == "size") {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, window, &attributes)) {
      std::printf("%dx%d\n", attributes.width, attributes.height);
      status = 0;
    }
  } else if (what == "resize" && argc == 6) {
    const int w = std::atoi(argv[4]), h = std::atoi(argv[5]);
    if (w > 0 && h > 0) {
      XResizeWindow(display, window, unsigned(w), unsigned(h));
      status = 0;
    }
  } else if (what == "alt-enter") {
    AltEnter(display, window);
    status = 0;
  } else if (what == "grab" && argc == 5) {
    status = Grab(display, window, argv[4]);
  }
  XSync(display, False);
  XCloseDisplay(display);
  return status;
}
