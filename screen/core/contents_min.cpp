// Least versions of the view contents the shell needs: the backdrop, the text
// console, the requester, the stats line, the line window, the stage and the world
// content; each answers with the right results (the stage and world contents draw
// their objects in the object drawing's order). Their own files replace this one.
#include <cstdio>
#include <cstring>
#include <new>

#include "interface/screen_exports.h"
#include "interface/text_input_line.h"
#include "interface/world_settings.h"
#include "platform/clock.h"
#include "screen/core/contents.h"
#include "screen/core/device.h"
#include "screen/core/draw2d.h"
#include "screen/core/module_state.h"
#include "screen/core/object_draw.h"
#include "screen/core/terrain_draw.h"
#include "screen/core/text.h"
#include "screen/core/world_passes.h"

namespace {

void RequestRedraw() {
  if (g_screen.host) g_screen.host->redrawRequested = 1;
}

// Without a host the size falls back to 640 by 480, which makes the text scale in
// TextContent::Draw exactly 1.
int ScreenW() { return g_screen.host ? g_screen.host->screenWidth : 640; }
int ScreenH() { return g_screen.host ? g_screen.host->screenHeight : 480; }

// Half-dark panel over the whole screen, which the clip window limits to the view.
void DrawPanel() {
  const ScreenDevice& dev = Device();
  // The depth test always passes, so the panel covers whatever has been drawn before it.
  dev.DepthBufferFunction(kDevCmpAlways);
  dev.ColorCombineFunction(kDevColorFormConstant);
  dev.AlphaSource(kDevAlphaSourceConstant);
  dev.AlphaBlendFunction(kDevBlendSrcAlpha, kDevBlendOneMinusSrcAlpha, kDevBlendZero, kDevBlendZero);
  dev.ChromakeyMode(kDevChromaOff);
  // The top byte is the alpha: 0x7F of 0xFF, about half, over black.
  dev.ConstantColorValue(0x7F000000);
  DeviceVertex v[4]{};
  const float w = float(ScreenW()), h = float(ScreenH());
  const float xy[4][2] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
  for (int i = 0; i < 4; ++i) {
    v[i].x = xy[i][0];
    v[i].y = xy[i][1];
    v[i].oow = 1.0f;
    v[i].a = 255.0f;
  }
  // Both triangles share the diagonal from corner 0 to corner 2, so together they fill the
  // rectangle.
  dev.DrawTriangleWithClip(&v[0], &v[1], &v[2]);
  dev.DrawTriangleWithClip(&v[0], &v[2], &v[3]);
  g_screen.triangleCounter += 2;
  // Puts opaque blending back, since the device state outlives this call.
  dev.AlphaBlendFunction(kDevBlendOne, kDevBlendZero, kDevBlendZero, kDevBlendZero);
}

class LineWindowContent : public ViewContent {
 public:
  int Draw(View*) override { return 0; }
};

// Draws with its own light by swapping the module's global light values for the length of
// DrawObjects and putting them back after it.
class StageContent : public ViewContent {
 public:
  int Kind() const override { return kContentStage; }
  // The object list of the scene, lit by the stage's own light.
  int Draw(View* view) override {
    const ScreenDevice& dev = Device();
    // Cleared before the list is asked for, so a stage without a callback or without objects still
    // shows its background colour.
    dev.BufferClear(clearColour, 0, 0xFFFF);
    ModelInstance* list = callback ? callback(user, view, &view->camera) : nullptr;
    if (!list) return 0;
    // Saved only once there is something to draw; the early return above has changed nothing that
    // would need restoring.
    const ModuleLight savedLight = g_moduleLight;
    float savedDirection[3];
    for (int j = 0; j < 3; ++j) savedDirection[j] = g_worldLightDirection[j];
    g_moduleLight = light;
    // Read after the callback has run, so a camera frame it changed is the one used to turn the
    // light.
    const float* m = view->camera.frame.inverse.m;
    for (int j = 0; j < 3; ++j) {
      g_worldLightDirection[j] = direction[j];
      // Turns the light direction from world to camera space with the rotation rows of the inverse
      // frame. A direction of (0, -1, 0) gives the second row negated.
      g_currentView.lightDirection[j] = direction[0] * m[0 + j] + direction[1] * m[3 + j] + direction[2] * m[6 + j];
    }
    DrawObjects(list);
    g_moduleLight = savedLight;
    for (int j = 0; j < 3; ++j) g_worldLightDirection[j] = savedDirection[j];
    return 0;
  }
  void DrawObjects(ModelInstance* list) {
    const ScreenDevice& dev = Device();
    dev.FogMode(kDevFogOff);
    // Emptied first, because drawing the objects gathers translucent triangles that
    // DrawTranslucentList puts out at the end, over the finished opaque ones.
    ResetTranslucentList();
    dev.DepthBufferFunction(kDevCmpLessEqual);
    dev.CullMode(kDevCullNegative);
    // The mode is a global that WorldContent::Draw sets back to 0 before its own passes.
    g_stageDrawing = 1;
    BeginObjectPass(kObjectViewStage, kObjectPassMain);
    for (ModelInstance* i = list; i; i = i->next) DrawMapObject(i);
    EndObjectPass();
    DrawTranslucentList();
  }
  // "A" ambient and "B" sun level (x 256), "S" the light direction (towards the light).
  Result SetData(View*, const char* command, void* value) override {
    // Only the first letter counts, in either case. These three commands need a value; other
    // letters are accepted and ignored.
    const char c = command[0];
    if (c == 'A' || c == 'a' || c == 'B' || c == 'b' || c == 'S' || c == 's') {
      if (!value) return kResultFail;
      // A and B read one float, S reads three. A level of 0.5 is stored as 128. S is negated
      // because the caller's vector points towards the light while direction points the way the
      // light travels.
      const float* v = static_cast<const float*>(value);
      if (c == 'A' || c == 'a') light.ambient = v[0] * 256.0f;
      else if (c == 'B' || c == 'b') light.sun = v[0] * 256.0f;
      else for (int j = 0; j < 3; ++j) direction[j] = -v[j];
    }
    return kResultOk;
  }
  // Light and direction start as copies of the globals at the time of construction, so later
  // changes to the globals do not reach an existing stage.
  ModuleLight light = g_moduleLight;
  float direction[3] = {g_worldLightDirection[0], g_worldLightDirection[1], g_worldLightDirection[2]};
  StageCallback callback = nullptr;
  void* user = nullptr;
  std::uint32_t clearColour = 0;
};

class WorldContent : public ViewContent {
 public:
  int Kind() const override { return kContentWorld; }
  // The sky colour, then the game's draw list in its passes: decal, main, the
  // translucent triangles, and the foreground instances lit by the ambient level only.
  int Draw(View* view) override {
    ScreenHost* host = g_screen.host;
    if (!host) return kDrawNothingNew;
    // A module can take over the whole frame here: when the hook answers true, nothing below runs
    // and its drawn value becomes the result.
    if (int drawn = 0; ModuleDrawWorldFrame(view, WorldFrameContent{}, &drawn)) return drawn;
    const ScreenDevice& dev = Device();
    dev.BufferClear(g_screen.world ? g_screen.world->world.sky_color : 0, 0, 0xFFFF);
    SetupFog(view->camera);
    // The terrain's visible region and the box it covers; without a map, the area
    // around the eye as far as the view reaches.
    const Vec3 eye = view->camera.frame.matrix.Translation();
    // A far distance that is zero, negative or a million and above is replaced by a million. With
    // far = 5000 the box runs 5000 units from the eye along each axis, both ways.
    const float reach = view->camera.far > 0.0f && view->camera.far < 1.0e6f ? view->camera.far : 1.0e6f;
    ModelBox area{{eye.x - reach, eye.y - reach, eye.z - reach}, {eye.x + reach, eye.y + reach, eye.z + reach}};
    CollectShadowCasters();
    // area goes in by address and is handed on to getDrawList below, so the terrain query has to
    // come before the object list is requested.
    if (TileRegion* region = VisibleTileRegion(view->camera, &area)) {
      const float clouds = g_screen.world ? g_screen.world->world.cloud_height : 1000.0f;
      // At or above the cloud height the terrain is skipped. Without world settings the limit is
      // 1000.
      if (eye.y < clouds) DrawTerrain(region);
    }
    ResetTranslucentList();
    // A host without getDrawList gives an empty list; the passes then still open and close as
    // usual, with nothing in them.
    ModelInstance* list = host->getDrawList ? host->getDrawList(view, kDrawListWorldView, &area) : nullptr;
    g_stageDrawing = 0;
    // An instance with just kInstanceDecalPart3 is drawn in this pass and again in the main one,
    // while kInstanceDecalPass keeps an instance out of the main pass.
    BeginObjectPass(kObjectViewWorld, kObjectPassDecal);
    for (ModelInstance* i = list; i; i = i->next)
      if (i->flags & (kInstanceDecalPass | kInstanceDecalPart3)) DrawMapObject(i);
    BeginObjectPass(kObjectViewWorld, kObjectPassMain);
    bool foreground = false;
    for (ModelInstance* i = list; i; i = i->next) {
      // Foreground instances are merely noted here. They wait until the translucent triangles are
      // out, and the second walk is skipped when there are none.
      if (i->flags & kInstanceForeground) foreground = true;
      else if (!(i->flags & kInstanceDecalPass)) DrawMapObject(i);
    }
    EndObjectPass();
    DrawTranslucentList();
    if (foreground) {
      float saved[3];
      // With a zero direction no surface faces the sun, which leaves the ambient level. The
      // direction is put back after the pass for whatever is drawn next.
      for (int j = 0; j < 3; ++j) saved[j] = g_currentView.lightDirection[j], g_currentView.lightDirection[j] = 0.0f;
      // Lets foreground instances cover the world whatever its depth. The usual comparison returns
      // right after the pass.
      dev.DepthBufferFunction(kDevCmpAlways);
      BeginObjectPass(kObjectViewWorld, kObjectPassMain);
      for (ModelInstance* i = list; i; i = i->next)
        if (i->flags & kInstanceForeground) DrawMapObject(i);
      EndObjectPass();
      dev.DepthBufferFunction(kDevCmpLessEqual);
      for (int j = 0; j < 3; ++j) g_currentView.lightDirection[j] = saved[j];
    }
    // Fog is device state, so it is switched off here lest it tint the views drawn after this one.
    dev.FogMode(kDevFogOff);
    return 0;
  }
  Result SetData(View*, const char*, void*) override { return kResultOk; }

  // Linear fog in the world's colour from "fog_near" to "fog_far" (no nearer than the
  // camera's far distance), in the board's w units.
  void SetupFog(const ViewCamera& camera) {
    const WorldSettings* w = g_screen.world;
    if (!w) return;
    const float k = g_screen.detail.fogFactor;
    // The smaller far distance wins. With k = 1, a camera far of 1000, fog from 700 to 800 and a
    // minimum run of 200, far is 800; 700 + 200 passes it, so near drops to 600. It never drops
    // below 0 this way.
    float far = k * (camera.far < w->world.fog_far ? camera.far : w->world.fog_far);
    float near = k * w->world.fog_near;
    if (near + w->world.fog_min_run > far) near = far - w->world.fog_min_run > 0.0f ? far - w->world.fog_min_run : 0.0f;
    const ScreenDevice& dev = Device();
    // The table is built again only when far has changed. fogFar starts at -1 so that the first
    // frame builds it.
    if (far != fogFar) {
      dev.FogGenerateLinear(fogTable, near * camera.kx, far * camera.kx);
      // The last entry is forced to full fog, so the farthest geometry ends in the fog colour.
      fogTable[63] = 255;
      fogFar = far;
    }
    dev.FogTable(fogTable);
    dev.FogColorValue(w->world.fog_color);
    dev.FogMode(kDevFogWithTable);
  }
  std::uint8_t fogTable[64] = {};
  float fogFar = -1.0f;
};

// A text console that rewrites its one line about once a second and lets TextContent::Draw show it
// in the frames between.
class StatsContent : public TextContent {
 public:
  int Draw(View* view) override {
    const std::uint32_t now = plat::TimeMs();
    ++frames_;
    // The first draw has no interval to measure, so it shows dashes and starts the clock.
    if (!started_) {
      started_ = true;
      last_ = now;
      Clear();
      Append("fps:   -- afps:   -- tri:      --, tps:     --");
    } else if (now - last_ >= 1000) {
      // The true elapsed time is used, not a nominal second: 60 frames in 1200 ms give 50. The
      // unsigned difference stays right when the millisecond clock wraps.
      const float fps = float(frames_) * 1000.0f / float(now - last_);
      // framesPerSecond1000 counts thousandths, so 30000 shows as 30.0.
      const float afps = g_screen.world ? float(g_screen.world->framesPerSecond1000) / 1000.0f : 0.0f;
      char line[96];
      // The last figure is the triangle count of one frame times the measured rate: 2000 triangles
      // at 50 frames a second show as 100000.
      std::snprintf(line, sizeof line, "fps:%5.1f afps:%5.1f tri:%8d, tps:%7d", fps, afps,
                    g_screen.frameTriangleCount, int(float(g_screen.frameTriangleCount) * fps));
      Clear();
      Append(line);
      frames_ = 0;
      last_ = now;
    }
    return TextContent::Draw(view);
  }

 private:
  bool started_ = false;
  std::uint32_t last_ = 0;
  int frames_ = 0;
};

View* s_statsView = nullptr;
View* s_lineWindow = nullptr;

// Attaches a content built by `make` or answers the failure; the old one stays then.
template <class T>
T* NewContent() {
  // Answers null instead of throwing. The callers test for that before they attach, so a failure
  // leaves the view's content as it was.
  return new (std::nothrow) T;
}

}  // namespace

// Weak, so a strong definition elsewhere in the program replaces it at link time. This default
// declines, and WorldContent draws the frame itself.
__attribute__((weak)) bool ModuleDrawWorldFrame(View*, const WorldFrameContent&, int*) { return false; }

// ---- Backdrop

BackdropContent::~BackdropContent() {
  // The content holds its own reference from TextureAdd and gives it back here.
  if (texture) TextureRelease(texture, 0);
}

int BackdropContent::Draw(View* view) {
  // A static backdrop is drawn only while redraw frames are pending; ViewSetBackdrop asks for a
  // redraw so that a new one appears.
  if (staticBackdrop && g_screen.redrawFrames <= 0) return kDrawNothingNew;
  if (!texture || texWidth <= 0 || texHeight <= 0) return kDrawNothingNew;
  const ViewCamera& cam = view->camera;
  const float pw = float(cam.right - cam.left + 1), ph = float(cam.bottom - cam.top + 1);
  // Texture coordinates span 256 units per picture. A 64-pixel picture across a 640-pixel view
  // gets 256 / 64 * 640 = 2560 units, which is 10 repeats.
  const float sExtent = 256.0f / float(texWidth) * pw;
  const float tExtent = 256.0f / float(texHeight) * ph;
  const ScreenDevice& dev = Device();
  TextureSelect(texture);
  dev.ColorCombineFunction(kDevColorFormTexture);
  dev.TexCombineFunction(0, kDevTexCombineDecal);
  dev.DepthBufferFunction(kDevCmpAlways);
  // Such a small 1/w places the picture far behind the scene.
  const float oow = 1.0f / 65536.0f;
  auto corner = [&](float x, float y, float s, float t) {
    DeviceVertex v{};
    v.x = x;
    v.y = y;
    v.r = v.g = v.b = v.a = 255.0f;
    v.oow = oow;
    // The device divides by 1/w again, so s and t are multiplied by it beforehand.
    v.tmu[0] = {s * oow, t * oow, oow};
    return v;
  };
  // The camera's right and bottom are inclusive pixels, hence the + 1: a view from 0 to 639 is
  // filled up to 640.
  const float x0 = float(cam.left), y0 = float(cam.top), x1 = float(cam.right + 1), y1 = float(cam.bottom + 1);
  const DeviceVertex tl = corner(x0, y0, 0, 0), tr = corner(x1, y0, sExtent, 0);
  const DeviceVertex br = corner(x1, y1, sExtent, tExtent), bl = corner(x0, y1, 0, tExtent);
  dev.DrawTriangle(&tl, &tr, &br);
  dev.DrawTriangle(&tl, &br, &bl);
  g_screen.triangleCounter += 2;
  // The test that always passes is needed just for the backdrop; drawing that follows gets the
  // normal comparison.
  dev.DepthBufferFunction(kDevCmpLessEqual);
  return 0;
}

Result ViewSetBackdrop(View* view, const char* name, int texWidth, int texHeight, int staticBackdrop) {
  if (!view) return kResultBadArgument;
  BackdropContent* content = NewContent<BackdropContent>();
  if (!content) return kResultOutOfMemory;
  // A picture that cannot be added is not an error: the content is still attached, and its Draw
  // reports nothing new.
  if (name && TextureAdd(name, &content->texture, 0) != kResultOk) content->texture = nullptr;
  content->texWidth = texWidth;
  content->texHeight = texHeight;
  content->staticBackdrop = staticBackdrop;
  if (staticBackdrop) RequestRedraw();
  ViewAttachContent(view, content);
  return kResultOk;
}

// A module with pictures of its own for message screens defines its own form.
__attribute__((weak)) Result ViewSetMessage(View* view, const char* name, int texWidth, int texHeight,
                                            int staticBackdrop) {
  return ViewSetBackdrop(view, name, texWidth, texHeight, staticBackdrop);
}

// ---- Shared content exports

Result ViewSetNULL(View* view) {
  if (!view) return kResultBadArgument;
  NullContent* content = NewContent<NullContent>();
  if (!content) return kResultOutOfMemory;
  ViewAttachContent(view, content);
  return kResultOk;
}

Result ViewSetData(View* view, const char* command, void* value) {
  if (!view || !view->content) return kResultBadArgument;
  // A null command becomes an empty string, so the contents can read command[0] without a test of
  // their own.
  return view->content->SetData(view, command ? command : "", value);
}

Result ViewGetData(View* view, void* a, void* b) {
  if (!view || !view->content) return kResultFail;
  return view->content->GetData(view, a, b);
}

// ---- Text console

void TextContent::Setup(View* view, int lineCount, int cw, int ch, TextInputLine* in, int panel,
                        std::uint32_t c) {
  // The fallback to 8 must come before columns is worked out, as it also prevents a division by
  // zero.
  charWidth = cw > 0 ? cw : 8;
  charHeight = ch > 0 ? ch : 8;
  // At least two lines are kept: the one being written and one finished. A count of 0 leaves the
  // limit alone, which ViewSetText relies on when it reconfigures a console.
  if (lineCount > 0) maxLines = lineCount < 2 ? 2 : lineCount;
  input = in;
  colour = c;
  // A view 640 wide with 8-pixel characters wraps at 80 columns.
  columns = view->w / charWidth;
  if (columns < 1) columns = 1;
  if (panel) flags |= kPanel;
  if (lines.empty()) lines.emplace_back();
}

void TextContent::Clear() {
  lines.clear();
  // One empty line always stays, because Append writes to the last line.
  lines.emplace_back();
  scroll = 0;
}

void TextContent::Append(const char* text) {
  // A frozen console ignores new text, which is how a requester keeps its message.
  if ((flags & kFrozen) || !text) return;
  if (lines.empty()) lines.emplace_back();
  for (const char* p = text; *p; ++p) {
    const char c = *p;
    if (c == 12) continue;
    // A carriage return empties the current line, so the text after it replaces what was there.
    if (c == '\r') {
      lines.back().clear();
      continue;
    }
    if (c != '\n') lines.back().push_back(c);
    // The character that fills the last column already opens the next line. A newline straight
    // after it therefore leaves an empty line. The oldest lines are dropped once maxLines is
    // passed.
    if (c == '\n' || int(lines.back().size()) >= columns) {
      lines.emplace_back();
      while (int(lines.size()) > maxLines) lines.pop_front();
    }
  }
}

Result TextContent::SetData(View*, const char* command, void*) {
  // Case matters for S, which turns the shadow on, and s, which turns it off. U and D work in
  // either case. Scrolling stops at the oldest line and at the newest.
  switch (command[0]) {
    case 'B': scroll = 0; break;
    case 'C': Clear(); break;
    case 'U': case 'u': if (scroll + 1 < int(lines.size())) ++scroll; break;
    case 'D': case 'd': if (scroll > 0) --scroll; break;
    case 'S': flags |= kShadow; break;
    case 's': flags &= std::uint8_t(~kShadow); break;
    default: return kResultFail;
  }
  return kResultOk;
}

int TextContent::Draw(View* view) {
  if (flags & kPanel) DrawPanel();
  // Character sizes are given for a 640 by 480 screen and scaled in whole pixels: 8 at a width of
  // 1024 is 12.8, cut to 12.
  const float gw = float(ScreenW() * charWidth / 640), gh = float(ScreenH() * charHeight / 480);
  const ViewCamera& cam = view->camera;
  const float viewW = float(cam.right - cam.left + 1), viewH = float(cam.bottom - cam.top + 1);
  BeginText((flags & kShadow) ? 1 : 0, kTextPalette, 24);
  // y is the top of the bottom row, raised one pixel when there is a shadow so that it fits in the
  // view.
  float y = viewH - gh - ((flags & kShadow) ? 1.0f : 0.0f);
  if (input && input->text) {
    // A null end means the text ends at its terminator, and a null cursor means the cursor stands
    // after the last character.
    const int len = int(input->end ? input->end - input->text : std::strlen(input->text));
    const int cursor = input->cursor ? int(input->cursor - input->text) : len;
    // One column is left free for the cursor: 640 pixels at 8 per character show 79.
    const int visible = int(viewW / float(charWidth)) - 1;
    int first = 0;
    // A long line slides to keep the cursor in view. With 100 characters, the cursor at 100 and 79
    // visible, drawing starts at character 21; with the cursor at 30 it starts at 0.
    if (len > visible) first = cursor - visible > 0 ? cursor - visible : 0;
    float x = 0.0f, yy = y;
    DrawText(&x, &yy, input->text + first, len - first < visible ? len - first : visible, gw, gh);
    // The third byte steps through 16 to 23, one step every 125 ms, so the cursor repeats its
    // cycle once a second.
    const char cursorText[4] = {2, 'y', char(16 + (plat::TimeMs() / 125) % 8), 0};
    x = float(cursor - first) * gw;
    yy = y;
    DrawText(&x, &yy, cursorText, 3, gw, gh);
    // The edit line has used the bottom row, so the console text starts one row higher.
    y -= gh;
  }
  // Lines bottom-up; the line being written shows only once it holds text.
  int index = int(lines.size()) - 1 - scroll;
  if (index >= 0 && lines[std::size_t(index)].empty() && scroll == 0) --index;
  // A row that is partly above the top edge is still drawn; the loop ends when a whole row would
  // be out of sight.
  for (; index >= 0 && y > -gh; --index) {
    const std::string& line = lines[std::size_t(index)];
    if (!line.empty()) {
      // Colour is reset for each line, so a change inside one line does not run on into the next.
      SetTextColor(kTextPalette, 24);
      ResetTextColorStack();
      float x = 0.0f, yy = y;
      DrawText(&x, &yy, line.c_str(), int(line.size()), gw, gh);
    }
    y -= gh;
  }
  EndText();
  return 0;
}

Result ViewSetText(View* view, int bufferBytes, int lineCount, int charWidth, int charHeight, TextInputLine* input,
                   int panel, std::uint32_t colour) {
  if (!view) return kResultBadArgument;
  // Refused before anything is changed, as there would be nothing to draw the characters with.
  if (!FontTexture()) return kResultFail;
  // Zero bytes and zero lines on an existing console mean a change of settings: the text already
  // in it and its line limit stay.
  if (view->content->Kind() == kContentText && bufferBytes == 0 && lineCount == 0) {
    auto* text = static_cast<TextContent*>(view->content);
    text->Setup(view, 0, charWidth, charHeight, input, panel, colour);
    return kResultOk;
  }
  TextContent* content = NewContent<TextContent>();
  if (!content) return kResultOutOfMemory;
  const int ch = charHeight > 0 ? charHeight : 8;
  const int pixelH = view->camera.bottom - view->camera.top + 1;
  // Without a line count, the view's height decides: 480 pixels at 8 each give 60 rows, plus one
  // for the line still being written.
  content->Setup(view, lineCount > 0 ? lineCount : pixelH / ch + 1, charWidth, charHeight, input, panel, colour);
  ViewAttachContent(view, content);
  return kResultOk;
}

Result ViewSendText(View* view, const char* text) {
  if (!view) return kResultBadArgument;
  // The kind guards the cast below. Requesters and the stats line are derived from TextContent and
  // answer the same kind, so they pass too.
  if (view->content->Kind() != kContentText) return kResultFail;
  static_cast<TextContent*>(view->content)->Append(text);
  return kResultOk;
}

Result ViewSetRequester(View* view, const char* text) {
  if (!view) return kResultBadArgument;
  // Centres the view on the 640 by 480 screen with inclusive edges: 320 by 200 becomes left 160,
  // top 140, right 479, bottom 339.
  const int rect[4] = {(640 - view->w) / 2, (480 - view->h) / 2, (640 - view->w) / 2 + view->w - 1,
                       (480 - view->h) / 2 + view->h - 1};
  ViewSetRect(view, rect);
  RequesterContent* content = NewContent<RequesterContent>();
  if (!content) return kResultFail;
  content->Setup(view, 64, 8, 8, nullptr, 1, 96);
  content->Append(text);
  // Set after Append, which would otherwise drop the text.
  content->flags |= TextContent::kFrozen;
  ViewAttachContent(view, content);
  return kResultOk;
}

// ---- Stage and world

Result ViewSetStage(View* view, StageCallback callback, void* user, std::uint32_t clearColour) {
  if (!view) return kResultBadArgument;
  StageContent* content = NewContent<StageContent>();
  if (!content) return kResultOutOfMemory;
  // The fields are filled in before the content is attached, so a view never holds a half-prepared
  // stage.
  content->callback = callback;
  content->user = user;
  content->clearColour = clearColour;
  ViewAttachContent(view, content);
  return kResultOk;
}

Result ViewSetWorld(View* view) {
  if (!view) return kResultBadArgument;
  WorldContent* content = NewContent<WorldContent>();
  if (!content) return kResultOutOfMemory;
  ViewAttachContent(view, content);
  return kResultOk;
}

// ---- Stats line and line window

View* CreateStatsView() {
  // Later calls get the same view until ForgetModuleViews clears the pointer.
  if (s_statsView) return s_statsView;
  View* view = ViewCreate(0, 468, 640, 13, 2000);
  if (!view) return nullptr;
  StatsContent* content = NewContent<StatsContent>();
  if (!content) {
    // The view is given back and the pointer stays null, so a later call can try again.
    ViewRelease(view);
    return nullptr;
  }
  content->Setup(view, 2, 8, 12, nullptr, 1, 0);
  content->Append("\r");
  ViewAttachContent(view, content);
  s_statsView = view;
  return view;
}

void ForgetModuleViews() {
  // Only the pointers are dropped, nothing is released. Calling this while the stats view still
  // exists would make CreateStatsView build a second one.
  s_statsView = nullptr;
  s_lineWindow = nullptr;
  ForgetTallyView();
}

Result CreateLineWindow() {
  View* view = ViewCreate(128, 48, 384, 384, 1000);
  // Failing to make this debugging window is answered as success, so it does not stop the caller.
  if (!view) return kResultOk;
  if (LineWindowContent* content = NewContent<LineWindowContent>()) ViewAttachContent(view, content);
  s_lineWindow = view;
  return kResultOk;
}
