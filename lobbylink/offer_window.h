// The offer window: the current game offer shown inside the lobby client's window,
// as a child window that fills the client area given to the plug-in, with a 400 x 190
// box in its middle holding the map preview at its right and the offer's text at its
// left, and, in Team games without automatic assignment, the row of radio buttons on
// which the local player picks his team.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lobbylink/canvas.h"
#include "lobbylink/dib.h"
#include "lobbylink/offer_settings.h"
#include "platform/display/window.h"

namespace lobby {

// The plug-in's own module: its resources are the files "lobbylink-<id>.bmp" beside it.
struct ModuleInstance {
  std::string folder;  // host folder of the library ("" when unknown: no resources)
};

inline constexpr int kBackgroundResource = 101;
inline constexpr std::uintptr_t kOfferTimerId = 555;
inline constexpr std::uint32_t kOfferTimerMs = 2000;
inline constexpr int kBoxWidth = 400;
inline constexpr int kBoxHeight = 190;
inline constexpr std::uint32_t kTransparent = 0x0000FFFF;  // pure cyan in a map picture
inline constexpr std::size_t kTextBufferSize = 260;
inline constexpr int kTeamRects = 5;  // "Most Needed" and teams 1 to 4

inline constexpr const char* kStatusOk = "Everything OK";
inline constexpr const char* kStatusNoBackground = "Background cannot be loaded.";
inline constexpr const char* kStatusNoClass = "Cannot Register the window class";
inline constexpr const char* kStatusNoWindow = "Cannot create the child window";
inline constexpr const char* kStatusNoPreview = "Cannot create the preview images.";

// The team the local player picked in the offer window: 0 "Most Needed", 1 to the
// team count. It outlives the window until the library is unloaded.
extern int g_lobbyTeamChoice;

class OfferWindow {
 public:
  // Builds the object and its window for the parent; the caller checks window() and
  // the status text.
  static std::unique_ptr<OfferWindow> OfferWindowInit(plat::Window* parent, const ModuleInstance& instance,
                                                      const char* folder);
  virtual ~OfferWindow();
  OfferWindow(const OfferWindow&) = delete;
  OfferWindow& operator=(const OfferWindow&) = delete;

  plat::Window* window() const { return window_; }
  // The lobby's window the offer window sits in.
  plat::Window* parent() const { return parent_; }
  const OfferSettings& offer() const { return offer_; }
  const std::string& status() const { return status_; }

  // Takes the 24 bytes as the current offer, renders its map and asks for a repaint. 1.
  int SetOffer(const OfferSettings& offer);
  // 1 rendered (or the same map as last time), 0 no picture of that map.
  int RenderMapPreview(const char* name);
  void PaintOffer(Canvas& dc);
  void OfferWindowClick(int x, int y);
  // The status text, at most size - 1 characters, always zero-terminated.
  void GetOfferError(char* text, int size) const;

  // Into the text buffer: game folder, sub-folder, name and extension, with the
  // backslashes between them. Null when the path would not fit.
  const char* BuildGamePath(const char* subFolder, const char* name, const char* extension);
  // The plug-in's bitmap resource of that name, else the map picture in "data\maps".
  std::unique_ptr<Dib> LoadMapBitmap(const char* name);
  std::unique_ptr<Dib> LoadResourceBitmap(const std::string& name) const;

  // What the window procedure hands over.
  static plat::LResult OfferWndProc(plat::Window* window, std::uint32_t message, plat::WParam wParam,
                                  plat::LParam lParam);

  // The preview as last rendered (the background's size), for tests and tools.
  const std::vector<std::uint32_t>& preview() const { return preview_; }
  int backgroundWidth() const { return background_ ? background_->width : 0; }
  int backgroundHeight() const { return background_ ? background_->height : 0; }

  // The settings dialog's copy of the offer, which becomes the offer on its OK.
  OfferSettings& working() { return working_; }
  // The next RenderMapPreview renders even the map last shown.
  void ForgetPreview() { lastRendered_[0] = '\0'; }
  // While the settings dialog runs over it the window takes no clicks (it is modal).
  void SetSettingsOpen(bool open) { settingsOpen_ = open; }

 private:
  OfferWindow() = default;
  void Invalidate();
  void Paint();

  OfferSettings offer_{};
  OfferSettings working_{};  // the settings dialog's copy
  char text_[kTextBufferSize] = {};
  ModuleInstance instance_;
  plat::Window* window_ = nullptr;
  plat::Window* parent_ = nullptr;
  bool settingsOpen_ = false;
  std::string folder_;
  std::unique_ptr<Dib> background_;
  std::vector<std::uint32_t> preview_;
  std::vector<std::uint32_t> scratch_;
  char lastRendered_[kMapNameSize] = {};
  std::array<std::uint32_t, 256> palette_{};
  bool hasPalette_ = false;
  bool firstPaint_ = true;
  int shownTeams_ = 0;
  Rect teamRects_[kTeamRects] = {};
  std::string status_;
  Canvas canvas_;
};

}  // namespace lobby
