/*
 * Shows a game offer in a child window of the client and lets the player pick a team.
 * OfferWindowInit loads the background, creates the window and sizes the preview. From then on
 * OfferWndProc routes messages to the object stored as the window's user data. SetOffer stores a
 * new offer and renders its map into the preview; Paint later draws preview and text onto a canvas
 * and presents it. PaintOffer also records the radio buttons' rectangles, which OfferWindowClick
 * tests, so a click is judged by what was last painted.
 */
#include "lobbylink/offer_window.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/input/keys.h"

namespace lobby {

// 0 is "Most Needed", 1 and up a numbered team. It lies outside the window object, so the choice
// outlasts the window and can still be read when the launch is prepared.
int g_lobbyTeamChoice = 0;

namespace {

// Folds ASCII letters only and stops at a shared zero or after `size` bytes, so unterminated names
// are not read past their array.
bool SameNameIgnoringCase(const char* a, const char* b, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    const auto ca = static_cast<unsigned char>(a[i]), cb = static_cast<unsigned char>(b[i]);
    const int la = (ca >= 'A' && ca <= 'Z') ? ca + 32 : ca, lb = (cb >= 'A' && cb <= 'Z') ? cb + 32 : cb;
    if (la != lb) return false;
    if (ca == 0) return true;
  }
  return true;
}

// The map name of an offer as text: at most 15 characters, whatever the bytes hold.
std::string MapNameOf(const OfferSettings& offer) {
  std::size_t n = 0;
  while (n < kMapNameSize - 1 && offer.mapName[n] != '\0') ++n;
  return std::string(offer.mapName, n);
}

const char* JoinTimeText(std::uint32_t code) {
  static constexpr const char* kTexts[] = {"1", "5", "10", "20", "Infinite"};
  return code <= kJoinInfinite ? kTexts[code] : "Infinite";
}

constexpr std::uint32_t kTextColour = 0xFFFFFF;

}  // namespace

// Failures also return an object: `window_` is then null and `status_` keeps the reason for
// GetOfferError.
std::unique_ptr<OfferWindow> OfferWindow::OfferWindowInit(plat::Window* parent, const ModuleInstance& instance,
                                                          const char* folder) {
  std::unique_ptr<OfferWindow> w(new OfferWindow);
  // 1. The default offer, the folder, no window yet.
  w->offer_ = DefaultOffer();
  w->working_ = w->offer_;
  w->instance_ = instance;
  w->folder_ = folder ? folder : "";
  w->status_ = kStatusOk;
  // 2. The background.
  w->background_ = w->LoadResourceBitmap(std::to_string(kBackgroundResource));
  // Checked before the window is made, because the background's size fixes that of the preview and
  // scratch pictures.
  if (!w->background_ || w->background_->width <= 0 || w->background_->height <= 0) {
    w->background_.reset();
    w->status_ = kStatusNoBackground;
    return w;
  }
  // 3. The fonts are the layer's bitmap font at two scales (kBigFont, kSmallFont):
  // nothing to create. 4. The window class is the procedure itself: nothing to register.
  // 5. The child window over the parent's whole client area, under its siblings.
  int width = 0, height = 0;
  if (plat::WindowExists(parent)) plat::WindowClientSize(parent, width, height);
  // The object's address travels as the creation parameter, and kMsgCreate stores it as user data.
  // The object must therefore stay at this address as long as the window lives.
  w->window_ = plat::ChildWindowCreate(parent, 0, 0, width, height, &OfferWindow::OfferWndProc, w.get(), "MPWin");
  w->parent_ = parent;
  if (!w->window_) {
    w->status_ = kStatusNoWindow;
    return w;
  }
  plat::ChildWindowToBottom(w->window_);
  // 6. The preview and scratch pictures, then the preview of the current map.
  try {
    const std::size_t pixels = std::size_t(w->background_->width) * std::size_t(w->background_->height);
    w->preview_.assign(pixels, 0);
    w->scratch_.assign(pixels, 0);
  } catch (const std::bad_alloc&) {
    // The window goes again, since a null `window_` is how the caller recognises the failure.
    plat::WindowDestroy(w->window_);
    w->window_ = nullptr;
    w->status_ = kStatusNoPreview;
    return w;
  }
  w->RenderMapPreview(w->offer_.mapName);
  w->hasPalette_ = true;
  w->Invalidate();
  return w;
}

OfferWindow::~OfferWindow() {
  // The window first: no message reaches the object while it goes.
  if (window_) {
    plat::Window* window = window_;
    // Cleared before the destroy call, so Paint and Invalidate do nothing if a message arrives
    // during it.
    window_ = nullptr;
    plat::WindowDestroy(window);
  }
}

void OfferWindow::Invalidate() {
  if (window_) plat::WindowInvalidate(window_);
}

// Stores the offer without checking it; an offer from another player has to pass OfferIsSound
// first.
int OfferWindow::SetOffer(const OfferSettings& offer) {
  offer_ = offer;
  RenderMapPreview(offer_.mapName);
  // Needed here too: RenderMapPreview returns early without a repaint when the map is unchanged,
  // though teams or flags may differ.
  Invalidate();
  return 1;
}

// Returns 1 when the preview holds the named map's picture, 0 when it shows the background alone
// or nothing could be rendered.
int OfferWindow::RenderMapPreview(const char* name) {
  char wanted[kMapNameSize] = {};
  // Copies at most 15 characters; the sixteenth byte keeps its zero from the initialiser.
  if (name) std::strncpy(wanted, name, kMapNameSize - 1);
  // 1. The map already shown.
  if (lastRendered_[0] != '\0' && SameNameIgnoringCase(wanted, lastRendered_, kMapNameSize)) return 1;
  if (!background_ || preview_.empty()) return 0;
  const int width = background_->width, height = background_->height;
  // 2. The palette from the background's colour table.
  for (int i = 0; i < 256; ++i) palette_[std::size_t(i)] = background_->colours[std::size_t(i)];
  // 3. The background.
  std::copy(background_->pixels.begin(), background_->pixels.end(), preview_.begin());
  // 4. The map picture stretched over it (nearest pixel); its pure cyan lets the background show.
  int result = 0;
  if (std::unique_ptr<Dib> map = wanted[0] ? LoadMapBitmap(wanted) : nullptr) {
    std::vector<int> column(static_cast<std::size_t>(width));
    // The source column for each target column, worked out once for all rows. With a map 100 wide
    // on a background 200 wide, x = 150 reads column 75. Rounding down keeps the index below the
    // map's width.
    for (int x = 0; x < width; ++x) column[std::size_t(x)] = int(std::int64_t(x) * map->width / width);
    for (int y = 0; y < height; ++y) {
      const std::uint32_t* in = map->pixels.data() + std::size_t(std::int64_t(y) * map->height / height) * map->width;
      std::uint32_t* out = scratch_.data() + std::size_t(y) * std::size_t(width);
      for (int x = 0; x < width; ++x) out[x] = in[column[std::size_t(x)]];
    }
    for (std::size_t i = 0; i < scratch_.size(); ++i)
      if (scratch_[i] != kTransparent) preview_[i] = scratch_[i];
    // Remembered only after success, so the early return above can trust the name.
    std::memcpy(lastRendered_, wanted, kMapNameSize);
    result = 1;
  } else {
    // 5. No picture: the background alone, tried again next time.
    lastRendered_[0] = '\0';
  }
  // 6.
  Invalidate();
  return result;
}

// Draws from top to bottom: `box.top` moves down by the height of each piece drawn, so the order
// of the calls is the layout. `text_` collects the current piece.
void OfferWindow::PaintOffer(Canvas& dc) {
  // 1.
  if (firstPaint_) {
    firstPaint_ = false;
    // An empty name defeats the early return in RenderMapPreview, so the first paint renders the
    // map afresh. This must come before any text is collected, because loading a map builds its
    // path in `text_`.
    lastRendered_[0] = '\0';
    RenderMapPreview(offer_.mapName);
  }
  // 2. The box in the middle of the client area (parts outside it are clipped).
  Rect box;
  box.left = (dc.width() - kBoxWidth) / 2;
  box.top = (dc.height() - kBoxHeight) / 2;
  box.right = box.left + kBoxWidth;
  box.bottom = box.top + kBoxHeight;
  // 3. The preview at the box's top right.
  if (background_ && !preview_.empty())
    dc.Blit(preview_.data(), background_->width, background_->height, box.right - background_->width, box.top);
  // 4.-6. The text, piece by piece, each below the last.
  const std::string map = MapNameOf(offer_);
  const int teams = TeamCount(offer_);
  std::snprintf(text_, sizeof text_, "Map:\t\t%s\nMode:\t\t", map.c_str());
  // Adds at the terminator and cuts off what no longer fits in `text_`.
  auto append = [this](const char* piece) {
    const std::size_t used = std::strlen(text_);
    std::snprintf(text_ + used, sizeof text_ - used, "%s", piece);
  };
  char piece[64];
  auto draw = [&](const TextFont& font) {
    box.top += dc.DrawText(box, text_, font, kTextColour);
    text_[0] = '\0';
  };
  switch (offer_.gameType) {
    case kGameRogue:
      std::snprintf(piece, sizeof piece, "Rogue\nFlags to win:\t%d\n", int(offer_.flagsToWin));
      append(piece);
      break;
    case kGameJetDuel:
      append("Jet Duel\n");
      break;
    case kGameTeam:
      // The line is drawn in two pieces because one DrawText call takes a single font; the tabs
      // indent the small text on the line below.
      std::snprintf(piece, sizeof piece, "%d Teams", teams);
      append(piece);
      draw(kBigFont);
      std::snprintf(text_, sizeof text_, "%s", AutoAssign(offer_) ? "\t\t\t(Auto Assign)" : "\t\t\t(Player's choice)");
      draw(kSmallFont);
      std::snprintf(text_, sizeof text_, "Flags to win:\t%d\n", int(offer_.flagsToWin));
      break;
    default:
      break;
  }
  std::snprintf(piece, sizeof piece, "Join Time:\t%s", JoinTimeText(JoinCode(offer_)));
  append(piece);
  draw(kBigFont);
  // 7. The team row of a Team game without automatic assignment.
  shownTeams_ = 0;
  if (offer_.gameType == kGameTeam && !AutoAssign(offer_) && teams >= 1) {
    // Slot 0 of the rectangles belongs to "Most Needed", leaving kTeamRects - 1 for numbered
    // teams.
    const int shown = std::min(teams, kTeamRects - 1);
    // A choice kept from an earlier offer may not exist in this one: team 4 falls back to 0 when
    // only 2 teams are shown.
    if (g_lobbyTeamChoice > shown || g_lobbyTeamChoice < 0) g_lobbyTeamChoice = 0;
    box.top += dc.DrawText(box, "Select a team", kSmallFont, kTextColour);
    const int rowLeft = box.left + 16;
    int right = 0;
    Rect text = box;
    text.left = dc.DrawTeamRadio(rowLeft, box.top, g_lobbyTeamChoice == 0);
    const int height = dc.DrawText(text, "Most Needed", kSmallFont, kTextColour, &right);
    // Spans the button and its label, so a click on either selects the team.
    teamRects_[0] = Rect{rowLeft, box.top, right, box.top + height};
    box.top += height;
    int x = rowLeft;
    for (int i = 1; i <= shown; ++i) {
      text.top = box.top;
      text.left = dc.DrawTeamRadio(x, box.top, g_lobbyTeamChoice == i);
      char label[8];
      std::snprintf(label, sizeof label, "#%d", i);
      const int h = dc.DrawText(text, label, kSmallFont, kTextColour, &right);
      teamRects_[i] = Rect{x, box.top, right, box.top + h};
      // Leaves 16 pixels between entries: a label ending at 130 puts the next button at 146.
      x = right + 16;
    }
    shownTeams_ = shown;
  }
  // 8. Nothing to restore: the fonts are chosen per piece.
}

// The coordinates need no conversion, as Paint gives the canvas the size of the client area.
// Clicks are ignored without a team row or while the settings are open.
void OfferWindow::OfferWindowClick(int x, int y) {
  if (shownTeams_ == 0 || settingsOpen_) return;
  for (int i = 0; i <= shownTeams_; ++i) {
    if (!teamRects_[i].Contains(x, y)) continue;
    if (g_lobbyTeamChoice != i) {
      g_lobbyTeamChoice = i;
      Invalidate();
    }
    return;
  }
}

void OfferWindow::GetOfferError(char* text, int size) const {
  if (!text || size <= 0) return;
  // Leaves room for the zero: a size of 5 takes at most 4 characters.
  const std::size_t n = std::min(status_.size(), std::size_t(size - 1));
  std::memcpy(text, status_.data(), n);
  text[n] = '\0';
}

// Joins the parts in `text_` and returns that buffer, so the path holds only until `text_` is next
// written. The folder "C:\Game" with "data\maps", "Sun" and "bmp" gives
// "C:\Game\data\maps\Sun.bmp". Null means the path and its zero do not fit.
const char* OfferWindow::BuildGamePath(const char* subFolder, const char* name, const char* extension) {
  std::string path = folder_;
  auto addFolder = [&path](const char* part) {
    if (!path.empty() && path.back() != '\\') path += '\\';
    path += part;
  };
  if (subFolder && *subFolder) addFolder(subFolder);
  if (name && *name) addFolder(name);
  if (extension && *extension) {
    path += '.';
    path += extension;
  }
  if (path.size() >= kTextBufferSize) return nullptr;
  std::memcpy(text_, path.c_str(), path.size() + 1);
  return text_;
}

std::unique_ptr<Dib> OfferWindow::LoadResourceBitmap(const std::string& name) const {
  if (instance_.folder.empty() || name.empty()) return nullptr;
  return LoadDibFile(instance_.folder + "/lobbylink-" + name + ".bmp");
}

std::unique_ptr<Dib> OfferWindow::LoadMapBitmap(const char* name) {
  if (!name || !*name) return nullptr;
  // A picture among the plug-in's own resources wins over one of the same name in the game folder.
  if (auto resource = LoadResourceBitmap(name)) return resource;
  // A name that already contains a dot is used as it is, without ".bmp" added.
  const char* path = BuildGamePath("data\\maps", name, std::strchr(name, '.') ? nullptr : "bmp");
  return path ? LoadDibFile(path) : nullptr;
}

void OfferWindow::Paint() {
  if (!window_) return;
  int width = 0, height = 0;
  plat::WindowClientSize(window_, width, height);
  // A window created without an existing parent starts at 0 by 0, leaving nothing to draw.
  if (width <= 0 || height <= 0) return;
  if (canvas_.width() != width || canvas_.height() != height) canvas_.Resize(width, height);
  canvas_.Fill(0x000000);  // the class's black brush
  PaintOffer(canvas_);
  plat::WindowPresent(window_, canvas_.pixels(), width, height, width * 4, plat::PixelFormat::kXrgb8888);
}

plat::LResult OfferWindow::OfferWndProc(plat::Window* window, std::uint32_t message, plat::WParam wParam,
                                      plat::LParam lParam) {
  // Null before kMsgCreate has stored the object and after kMsgDestroy has cleared it, hence the
  // tests below.
  auto* self = static_cast<OfferWindow*>(plat::WindowUserData(window));
  switch (message) {
    case plat::kMsgCreate:
      plat::WindowSetUserData(window, reinterpret_cast<void*>(lParam));
      plat::WindowSetTimer(window, kOfferTimerId, kOfferTimerMs);
      return 0;
    case plat::kMsgPaint:
      if (self) self->Paint();
      return 0;
    case plat::kMsgTimer:
      if (wParam == kOfferTimerId) {
        // Stopped at its first tick, so the timer fires once per window.
        plat::WindowKillTimer(window, kOfferTimerId);
        return 0;
      }
      break;
    case plat::kMsgLButtonDown:
      // Each half is sign-extended, so 0xFFFF becomes -1 rather than 65535 for a point left of or
      // above the window.
      if (self) self->OfferWindowClick(std::int16_t(lParam & 0xFFFF), std::int16_t((lParam >> 16) & 0xFFFF));
      return 0;
    case plat::kMsgDestroy:
      // Destroyed from outside (with the client's window): the object lets go of it.
      if (self && self->window_ == window) self->window_ = nullptr;
      // Later messages to this window then find no object to call.
      plat::WindowSetUserData(window, nullptr);
      return 0;
    default:
      break;
  }
  return plat::DefaultWindowProc(window, message, wParam, lParam);
}

}  // namespace lobby
