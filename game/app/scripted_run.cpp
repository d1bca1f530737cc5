/*
 * Plays a script of timed input, console commands and screenshots into the running game, and
 * optionally writes a trace. The text is parsed once into steps; each frame of the game, a menu
 * prompt or a dialog then fixes its time in BeginRunFrame, runs the steps DueStep hands out in
 * file order, and ends by stepping the fixed clock and counting the frame. All of this shares
 * s_run. Configure and Load come before the frames, and Finish must come before Shutdown, which
 * clears the state that Finish reports.
 */
#include "game/app/scripted_run.h"

#include <algorithm>
#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <memory>
#include <optional>

#include "common/ascii.h"
#include "common/writers/bmp_writer.h"
#include "game/core/screen/app_state.h"
#include "game/core/console/console.h"
#include "game/core/console/console_output.h"
#include "game/core/data/db_schema.h"
#include "game/core/data/file_service.h"
#include "game/core/input/key_bindings.h"
#include "game/core/screen/screen_binding.h"
#include "game/frontend/menu/menu_display.h"
#include "game/frontend/widgets/modal_box.h"
#include "game/players/session/game_session.h"
#include "platform/system/clock.h"
#include "platform/display/dialog.h"
#include "platform/system/files.h"
#include "platform/input/inject.h"
#include "platform/input/joystick.h"
#include "platform/input/keys.h"
#include "platform/system/system.h"
#include "platform/display/window.h"

namespace {

inline constexpr int kRunJoysticks = 4;
inline constexpr std::uint32_t kFixedClockStart = 0x10000;
inline constexpr std::size_t kMaxTextLength = 1000;

// ---------------------------------------------------------------------------------
// The script's words.

struct Words {
  std::string_view rest;  // what follows the words taken so far

  std::string_view Next() {
    // At the end of the text both loops stop at once and the word is empty, which the callers take
    // as "missing".
    std::size_t i = 0;
    while (i < rest.size() && (rest[i] == ' ' || rest[i] == '\t')) ++i;
    std::size_t j = i;
    while (j < rest.size() && rest[j] != ' ' && rest[j] != '\t') ++j;
    const std::string_view word = rest.substr(i, j - i);
    rest.remove_prefix(j);
    return word;
  }
  // The rest after the one blank that separates it from the action.
  std::string_view Text() const { return rest.empty() ? rest : rest.substr(1); }
  bool Done() {
    // Works on a copy, so looking ahead takes nothing from the words; blanks alone count as done.
    Words copy = *this;
    return copy.Next().empty();
  }
};

template <typename T>
std::optional<T> Number(std::string_view word, T min, T max) {
  T value{};
  const char* end = word.data() + word.size();
  const auto [at, ec] = std::from_chars(word.data(), end, value);
  // The whole word must be the number and both limits are allowed: "12x" stops before the end and
  // fails, and a value too large for T fails through ec.
  if (ec != std::errc() || at != end || word.empty() || value < min || value > max) return std::nullopt;
  return value;
}

std::optional<RunEdge> EdgeOf(std::string_view word, bool tapAllowed) {
  if (EqualsIgnoringCase(word, "down")) return RunEdge::kDown;
  if (EqualsIgnoringCase(word, "up")) return RunEdge::kUp;
  if (tapAllowed && EqualsIgnoringCase(word, "tap")) return RunEdge::kTap;
  return std::nullopt;
}

// The key code of a name of the key-binding table, 0 for none.
std::uint8_t KeyCodeOf(std::string_view name) {
  // The limit leaves room for the terminator: 31 characters and the '\0' just fill the buffer.
  if (name.empty() || name.size() >= 32) return 0;
  char upper[32];
  for (std::size_t i = 0; i < name.size(); ++i) upper[i] = AsciiUpper(name[i]);
  upper[name.size()] = '\0';
  // The bindings cannot name the left alt, but a player holds it for Alt+F4.
  if (std::string_view(upper) == "ALT") return plat::kKeyAlt;
  const int row = FindKeyName(upper);
  return row < 0 ? 0 : KeyNameTable()[row].code;
}

// One line into a step; the text of the error otherwise.
std::optional<std::string> ParseStep(std::string_view line, RunStep& step) {
  // The result is the reverse of a success flag: an empty optional means the step is good, a
  // string is the error. On an error the step may be half filled, and the caller drops it.
  Words words{line};
  const std::string_view when = words.Next();
  if (when.size() < 2 || (when[0] != 'f' && when[0] != 't' && when[0] != 'g' && when[0] != 'j'))
    return "the time \"" + std::string(when) + "\" is not f<frame>, t<ms>, g<ms> or j<ms>";
  const auto at = Number<std::uint32_t>(when.substr(1), 0, 0x7FFFFFFF);
  if (!at) return "the time \"" + std::string(when) + "\" is not f<frame>, t<ms>, g<ms> or j<ms>";
  // A "t" time sets none of the three flags, and "j" sets two of them, so DueStep has to test
  // sinceGameStart before atGameTime.
  step.atFrame = when[0] == 'f';
  step.atGameTime = when[0] == 'g' || when[0] == 'j';
  step.sinceGameStart = when[0] == 'j';
  step.when = *at;

  const std::string_view action = words.Next();
  if (action.empty()) return std::string("the step has no action");
  // Handled before a '#' is cut off, because these two take the rest of the line as it stands, '#'
  // and trailing blanks included.
  if (action == "con" || action == "type") {
    const std::string_view text = words.Text();
    if (text.empty()) return "\"" + std::string(action) + "\" needs a text";
    if (text.size() > kMaxTextLength) return "the text of \"" + std::string(action) + "\" is too long";
    step.action = action == "con" ? RunAction::kConsole : RunAction::kType;
    step.text = std::string(text);
    return std::nullopt;
  }
  // The other actions take words only; a '#' ends them.
  if (const std::size_t hash = words.rest.find('#'); hash != std::string_view::npos)
    words.rest = words.rest.substr(0, hash);
  if (action == "key") {
    const std::string_view name = words.Next();
    step.action = RunAction::kKey;
    step.key = KeyCodeOf(name);
    if (!step.key) return "\"" + std::string(name) + "\" is not a key name";
    const auto edge = EdgeOf(words.Next(), true);
    if (!edge) return std::string("a key step needs down, up or tap");
    step.edge = *edge;
  } else if (action == "mouse") {
    step.action = RunAction::kMouse;
    // The two words are taken in separate statements, which fixes the order x, then y. A missing
    // word is empty and fails in Number.
    const auto x = Number<int>(words.Next(), 0, 32767);
    const auto y = Number<int>(words.Next(), 0, 32767);
    if (!x || !y) return std::string("a mouse position is two numbers from 0 to 32767");
    step.x = *x;
    step.y = *y;
    const std::string_view button = words.Next();
    if (EqualsIgnoringCase(button, "wheel")) {
      const auto notches = Number<int>(words.Next(), -100, 100);
      if (!notches || *notches == 0) return std::string("a wheel turn is a number of notches from -100 to 100, not 0");
      step.wheel = *notches;
    } else if (!button.empty()) {
      if (EqualsIgnoringCase(button, "left")) step.button = 1;
      else if (EqualsIgnoringCase(button, "right")) step.button = 2;
      else return "\"" + std::string(button) + "\" is not left or right";
      const auto edge = EdgeOf(words.Next(), false);
      if (!edge) return std::string("a mouse button needs down or up");
      step.edge = *edge;
    }
  } else if (action == "joy") {
    const auto stick = Number<int>(words.Next(), 1, kRunJoysticks);
    if (!stick) return std::string("a joystick number is from 1 to 4");
    step.joystick = *stick;
    const std::string_view what = words.Next();
    if (what == "axis") {
      step.action = RunAction::kJoyAxis;
      const std::string_view axis = words.Next();
      static constexpr std::string_view kAxes = "xyzruv";
      // The position in "xyzruv" is the axis number given to SetAxis: "Z" becomes 'z' and then 2.
      // The size test keeps out longer words such as "xy".
      const std::size_t index = axis.size() == 1 ? kAxes.find(AsciiLower(axis[0])) : std::string_view::npos;
      if (index == std::string_view::npos) return "\"" + std::string(axis) + "\" is not an axis x, y, z, r, u or v";
      step.axis = int(index);
      const auto value = Number<int>(words.Next(), -32768, 32767);
      if (!value) return std::string("an axis value is from -32768 to 32767");
      step.x = *value;
    } else if (what == "button") {
      step.action = RunAction::kJoyButton;
      const auto button = Number<int>(words.Next(), 1, 32);
      if (!button) return std::string("a joystick button is from 1 to 32");
      step.button = *button;
      const auto edge = EdgeOf(words.Next(), false);
      if (!edge) return std::string("a joystick button needs down or up");
      step.edge = *edge;
    } else if (what == "hat") {
      step.action = RunAction::kJoyHat;
      using H = plat::VirtualJoystick;
      static constexpr struct {
        std::string_view name;
        unsigned directions;
      } kHats[] = {{"centre", 0},
                   {"up", H::kHatUp},
                   {"up-right", H::kHatUp | H::kHatRight},
                   {"right", H::kHatRight},
                   {"down-right", H::kHatDown | H::kHatRight},
                   {"down", H::kHatDown},
                   {"down-left", H::kHatDown | H::kHatLeft},
                   {"left", H::kHatLeft},
                   {"up-left", H::kHatUp | H::kHatLeft}};
      const std::string_view direction = words.Next();
      bool found = false;
      // A hat step has no axis, so its direction bits travel in the axis field, and RunStepNow
      // turns them back to unsigned. "up-right" stores kHatUp | kHatRight; "centre" stores 0,
      // which is why a separate flag tells that a name was found.
      for (const auto& h : kHats)
        if (EqualsIgnoringCase(direction, h.name)) step.axis = int(h.directions), found = true;
      if (!found) return "\"" + std::string(direction) + "\" is not a hat direction (centre, up, up-right, ... up-left)";
    } else {
      return std::string("a joystick step is \"axis\", \"button\" or \"hat\"");
    }
  } else if (action == "shot") {
    step.action = RunAction::kShot;
    const std::string_view path = words.Next();
    if (path.empty()) return std::string("\"shot\" needs a file name");
    step.text = std::string(path);
  } else if (action == "quit") {
    step.action = RunAction::kQuit;
  } else {
    return "unknown action \"" + std::string(action) + "\"";
  }
  // Catches words left over after a complete step, so "f10 quit now" is refused instead of quietly
  // ignoring "now".
  if (!words.Done()) return "unexpected \"" + std::string(words.Next()) + "\" after the step";
  return std::nullopt;
}

// ---------------------------------------------------------------------------------
// The run in progress.

struct ScriptedRunState {
  bool loaded = false;
  RunScript script;
  std::string folder;  // the script's folder, for relative screenshot paths
  // Index of the first step not yet run. It only moves forward during a run, so each step runs at
  // most once.
  std::size_t next = 0;
  bool started = false;
  // Counts finished frames, so it is 0 throughout the first one.
  std::uint32_t frames = 0;
  std::uint32_t loopStartMs = 0;
  std::uint64_t realStartUs = 0;
  std::vector<std::uint8_t> releases;  // keys tapped in the frame before
  std::unique_ptr<plat::VirtualJoystick> joysticks[kRunJoysticks];
  std::FILE* trace = nullptr;
  // The clock of the j<ms> steps: the game time since the first game that began on
  // this machine (noted at the first frame that finds it started), and once that game
  // has gone, the program time since then added to where it stopped.
  const GameSession* game = nullptr;
  bool gameSeen = false, gameGone = false;
  std::uint32_t gameStartMs = 0;
  std::uint32_t sinceGameStart = 0;  // the clock at the frame's start
  std::uint32_t goneAtMs = 0, goneAtClock = 0;
};
ScriptedRunState s_run;

void ScriptError(int line, const std::string& what) {
  ConsolePrintf("ERROR: run script line %d: %s", line, what.c_str());
}

// Sends each ASCII character as key down, text, key up. Control characters send no text, and a
// character without a key code sends text alone. "A" carries the shift flag on both key events;
// only the letters A to Z do.
void TypeText(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      // A character beyond ASCII: its whole UTF-8 sequence as one character message.
      std::size_t n = 1;
      while (i + n < text.size() && (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80) ++n;
      // For "é", the bytes C3 A9, the second has the top bits 10 and joins the first, so n is 2
      // and both go out in one call. No key events go with it.
      plat::InjectText(text.substr(i, n));
      i += n;
      continue;
    }
    const int key = plat::KeyCodeForChar(char(c));
    const unsigned mods = (c >= 'A' && c <= 'Z') ? unsigned(plat::kInjectShift) : 0u;
    if (key > 0) plat::InjectKeyCode(std::uint8_t(key), true, mods);
    if (c >= 0x20 && c != 0x7F) plat::InjectText(text.substr(i, 1));
    if (key > 0) plat::InjectKeyCode(std::uint8_t(key), false, mods);
    ++i;
  }
}

// While the menus show, no screen device draws: their window's last frame is the shot.
bool TakeMenuShot(const std::string& path, int line) {
  plat::Window* window = MenuShownWindow();
  plat::Frame frame;
  // False sends TakeShot on to the screen module.
  if (!window || !plat::WindowLastFrame(window, frame)) return false;
  BmpPicture picture;
  picture.Resize(frame.width, frame.height, 24);
  for (int y = 0; y < frame.height; ++y)
    for (int x = 0; x < frame.width; ++x) picture.SetRgb(x, y, frame.pixels[std::size_t(y) * frame.width + x]);
  const std::vector<std::uint8_t> bytes = EncodeBmp(picture);
  // A failed write is reported here and the answer is still true, so TakeShot neither tries the
  // screen module nor reports a second time.
  if (!plat::WriteFileAtomic(path, bytes.data(), bytes.size()))
    ScriptError(line, "the screenshot \"" + path + "\" could not be written");
  return true;
}

void TakeShot(const RunStep& step) {
  std::string path = step.text;
  // The path is not empty, as ParseStep refuses a "shot" without a name, so front() may be read.
  if (path.front() != '/') path = s_run.folder + path;
  if (TakeMenuShot(path, step.line)) return;
  // A slash is certain to be found: the path is either absolute or has s_run.folder before it,
  // which ends in one. "/tmp/a/b.bmp" splits into "/tmp/a/" and "b.bmp".
  const std::size_t slash = path.find_last_of('/');
  const std::string folder = path.substr(0, slash + 1);
  const std::string name = path.substr(slash + 1);
  Result r = kResultFail;
  FolderEntry entry = nullptr;
  // The screen module is given a bare file name, so the target folder is added to the file service
  // just for this call and removed again whether or not the shot succeeded. Any condition that
  // fails leaves r at kResultFail and ends in the report below.
  if (!name.empty() && g_screenApi.ScreenShot && g_fileService &&
      g_fileService->FileServiceAddFolder(folder.c_str(), nullptr, 0, &entry) == kResultOk) {
    r = g_screenApi.ScreenShot(name.c_str());
    g_fileService->FileServiceRemoveFolder(entry);
  }
  if (r != kResultOk) ScriptError(step.line, "the screenshot \"" + path + "\" could not be written");
}

void RunStepNow(const RunStep& step) {
  switch (step.action) {
    case RunAction::kConsole:
      ConsoleSubmitLine(step.text.c_str());
      break;
    case RunAction::kKey:
      if (step.edge != RunEdge::kUp) plat::InjectKeyCode(step.key, true);
      if (step.edge == RunEdge::kUp) plat::InjectKeyCode(step.key, false);
      // A tap only presses here; the release is left to BeginRunFrame of the next frame, so that
      // the key is seen held for a frame.
      if (step.edge == RunEdge::kTap) s_run.releases.push_back(step.key);
      break;
    case RunAction::kType:
      TypeText(step.text);
      break;
    case RunAction::kMouse:
      // The pointer moves first, so a button or wheel event in the same step happens at the new
      // position.
      plat::InjectMouseMove(step.x, step.y);
      // The script's 1 (left) and 2 (right) become the buttons 1 and 3.
      if (step.button)
        plat::InjectMouseButton(step.button == 1 ? 1 : 3, step.edge == RunEdge::kDown, step.x, step.y);
      if (step.wheel) plat::InjectMouseWheel(step.wheel);
      break;
    case RunAction::kJoyAxis:
    case RunAction::kJoyButton:
    case RunAction::kJoyHat: {
      // ParseStep has limited the number to 1 to 4, so the index stays within 0 to 3.
      plat::VirtualJoystick* stick = s_run.joysticks[step.joystick - 1].get();
      if (!stick || !stick->Attached()) {
        ScriptError(step.line, "the virtual joystick " + std::to_string(step.joystick) + " is not attached");
      } else if (step.action == RunAction::kJoyAxis) {
        stick->SetAxis(step.axis, std::int16_t(step.x));
      } else if (step.action == RunAction::kJoyHat) {
        stick->SetHat(0, unsigned(step.axis));
      } else {
        // Script buttons count from 1 and the device's from 0: button 32 is index 31.
        stick->SetButton(step.button - 1, step.edge == RunEdge::kDown);
      }
      break;
    }
    case RunAction::kShot:
      TakeShot(step);
      break;
    case RunAction::kQuit:
      // Only raises the flag; in a game frame, later steps that are already due still run.
      g_quitFlag = 1;
      break;
  }
}

// A screenshot of a dialog: its own frame, as the player sees the dialog's window.
void TakeDialogShot(const RunStep& step, plat::Dialog* dialog) {
  std::string path = step.text;
  if (path.front() != '/') path = s_run.folder + path;
  const std::uint32_t* pixels = nullptr;
  int width = 0, height = 0;
  bool written = false;
  // No frame to copy and a failed write both leave written false, and so share the one report.
  if (plat::DialogFrame(dialog, pixels, width, height)) {
    BmpPicture picture;
    picture.Resize(width, height, 24);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) picture.SetRgb(x, y, pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]);
    const std::vector<std::uint8_t> bytes = EncodeBmp(picture);
    written = plat::WriteFileAtomic(path, bytes.data(), bytes.size());
  }
  if (!written) ScriptError(step.line, "the screenshot \"" + path + "\" could not be written");
}

void StartRun() {
  // Called at every frame, but only the first sets the start, so t<ms> steps count from the first
  // frame and not from the loading of the script.
  if (s_run.started) return;
  s_run.started = true;
  s_run.loopStartMs = plat::TimeMs();
  // Taken apart from TimeMs, which a fixed clock may drive, so that ScriptedRunFinish can tell
  // real speed from program time.
  s_run.realStartUs = plat::RealTimeMicros();
}

// The start of a frame of the run (in the game's loop or a dialog's): the keys tapped
// in the frame before are let go. Answers the run's time so far, which decides for the
// whole frame which steps are due.
std::uint32_t BeginRunFrame() {
  StartRun();
  for (std::uint8_t key : s_run.releases) plat::InjectKeyCode(key, false);
  s_run.releases.clear();
  // Unsigned subtraction stays right when the clock wraps: from 0xFFFFFFF0 to 0x10 it gives 32.
  const std::uint32_t elapsed = plat::TimeMs() - s_run.loopStartMs;
  // The j<ms> clock: started by the first game found begun, then its game time; after
  // it, the program's time.
  const GameSession* game = g_currentGame && g_currentGame->state == kSessionStarted ? g_currentGame : nullptr;
  if (!s_run.gameSeen && game) {
    s_run.gameSeen = true;
    s_run.game = game;
    s_run.gameStartMs = g_worldSettings.gameTimeMs;
  }
  // Holds when the first game has ended, has left the started state, or another has taken its
  // place. gameGone is not cleared again during the run, so a second game does not restart the
  // clock.
  if (s_run.gameSeen && !s_run.gameGone && game != s_run.game) {
    s_run.gameGone = true;
    s_run.goneAtMs = elapsed;
    // sinceGameStart has not been updated in this frame yet, so this is the clock as the last
    // frame of the game left it.
    s_run.goneAtClock = s_run.sinceGameStart;
  }
  if (s_run.gameGone) {
    // If the clock stopped at 5000 when elapsed was 9000, an elapsed of 9250 gives 5250: it runs
    // on without a jump.
    s_run.sinceGameStart = s_run.goneAtClock + (elapsed - s_run.goneAtMs);
  } else if (s_run.gameSeen) {
    // Read as signed, so that a game time below the noted start counts as 0: 200 against a start
    // of 300 gives -100, where the unsigned value would be huge and make every waiting j<ms> step
    // due.
    const std::int32_t run = std::int32_t(g_worldSettings.gameTimeMs - s_run.gameStartMs);
    s_run.sinceGameStart = run > 0 ? std::uint32_t(run) : 0;
  }
  return elapsed;
}

// The next step of the script if its time (or frame) has come; null otherwise.
const RunStep* DueStep(std::uint32_t elapsed) {
  // Only the next step is looked at, so a step that waits holds back those after it. With "t5000"
  // written before "t1000", the second runs straight after the first, at 5000.
  const std::vector<RunStep>& steps = s_run.script.steps;
  if (s_run.next >= steps.size()) return nullptr;
  const RunStep& step = steps[s_run.next];
  // Game time: due once a game is in play and its clock (the lock-step clock of a
  // network game, alike on every machine however loaded) has come to it.
  if (step.sinceGameStart) return s_run.gameSeen && s_run.sinceGameStart >= step.when ? &step : nullptr;
  // Needs a current game; without one the step waits, whatever the game clock last showed.
  if (step.atGameTime) return g_currentGame && g_worldSettings.gameTimeMs >= step.when ? &step : nullptr;
  return (step.atFrame ? s_run.frames : elapsed) < step.when ? nullptr : &step;
}

// A frame of a dialog's modal loop: the steps a dialog can take (keys, typing, the
// mouse, screenshots of the dialog, quit) run as in any frame; a console or joystick
// step waits, and the steps behind it with it, until the dialog has ended.
void ScriptedRunDialogFrame(plat::Dialog* dialog) {
  const std::uint32_t elapsed = BeginRunFrame();
  while (const RunStep* due = DueStep(elapsed)) {
    const RunStep& step = *due;
    // Tested before next is advanced, so the step stays first in line for the game's own frames.
    if (step.action == RunAction::kConsole || step.action == RunAction::kJoyAxis ||
        step.action == RunAction::kJoyButton || step.action == RunAction::kJoyHat)
      break;
    ++s_run.next;
    if (step.action == RunAction::kShot) {
      TakeDialogShot(step, dialog);
    } else if (step.action == RunAction::kQuit) {
      g_quitFlag = 1;
      // Ends the modal loop, since the quit flag alone is not what closes the dialog here; the
      // steps behind are left alone.
      plat::DialogCancel(dialog);
      break;
    } else {
      RunStepNow(step);
    }
  }
  plat::StepFixedClock();
  ++s_run.frames;
}

}  // namespace

RunScript ParseRunScript(std::string_view text) {
  RunScript script;
  int number = 0;
  while (!text.empty()) {
    // Counted before blank and comment lines are skipped, so the numbers in error messages match
    // the lines of the file.
    ++number;
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // The last line may lack a newline; then all the remaining text is taken and the loop ends.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::size_t first = 0;
    while (first < line.size() && (line[first] == ' ' || line[first] == '\t')) ++first;
    if (first == line.size() || line[first] == '#') continue;
    RunStep step;
    step.line = number;
    if (const auto error = ParseStep(line.substr(first), step)) {
      // Large enough for any line number: 23 characters of text, at most 10 digits, ": " and the
      // terminator make 36.
      char prefix[48];
      std::snprintf(prefix, sizeof prefix, "ERROR: run script line %d: ", number);
      script.errors.push_back(prefix + *error);
      continue;
    }
    script.steps.push_back(std::move(step));
  }
  return script;
}

void ScriptedRunConfigure() {
  // A menu prompt's loop runs the run's frames too, so that scripts answer prompts.
  SetModalFrameHook(ScriptedRunFrame);
  if (const auto frame = plat::GetEnv("TARVEX_FRAME_MS")) {
    // 0 is refused because a FixedClockStep() of 0 is what the rest of the code takes to mean that
    // no fixed clock runs.
    if (const auto ms = Number<std::uint32_t>(*frame, 1, 1000))
      plat::SetFixedClock(*ms, kFixedClockStart);
    else
      ConsolePrintf("ERROR: TARVEX_FRAME_MS \"%s\" is not a number from 1 to 1000: the real clock runs.",
                    frame->c_str());
  }
  if (const auto trace = plat::GetEnv("TARVEX_TRACE"); trace && !trace->empty()) {
    // Opening with "w" empties an earlier trace. After a failure the pointer stays null, which
    // turns the trace functions into no-ops.
    s_run.trace = std::fopen(trace->c_str(), "w");
    if (!s_run.trace) ConsolePrintf("ERROR: The run trace \"%s\" cannot be written.", trace->c_str());
  }
}

void ScriptedRunLoad() {
  const auto path = plat::GetEnv("TARVEX_RUN_SCRIPT");
  if (!path || path->empty()) return;
  // Set before the file is read, so the run counts as active, with no steps, even when reading
  // fails.
  s_run.loaded = true;
  const std::size_t slash = path->find_last_of('/');
  // Ends in a slash in both cases, as the screenshot paths need: "runs/a.txt" gives "runs/", and a
  // bare "a.txt" gives the current folder and "/".
  s_run.folder = slash == std::string::npos ? plat::CurrentFolder() + "/" : path->substr(0, slash + 1);
  std::vector<std::uint8_t> bytes;
  if (!plat::ReadWholeFile(*path, bytes)) {
    ConsolePrintf("ERROR: The run script \"%s\" cannot be read.", path->c_str());
    return;
  }
  s_run.script = ParseRunScript(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  // Dialogs are drawn in memory even without a display, and the script drives them.
  plat::SetDialogFrameHooks({true, ScriptedRunDialogFrame});
  for (const std::string& error : s_run.script.errors) ConsolePrintf("%s", error.c_str());
  // Joysticks n = 1 .. the highest the script names, after any real ones.
  int sticks = 0;
  // Takes the highest number and not a count: a script that uses only joystick 3 gets 1, 2 and 3.
  // ParseStep's limit of 4 keeps the loop below inside the array.
  for (const RunStep& step : s_run.script.steps) sticks = std::max(sticks, step.joystick);
  for (int i = 0; i < sticks; ++i)
    s_run.joysticks[i] = std::make_unique<plat::VirtualJoystick>(6, 32, 1, "Virtual joystick " + std::to_string(i + 1));
}

// A fixed clock makes the run active even without a script, because ScriptedRunFrame is what steps
// that clock.
bool ScriptedRunActive() { return s_run.loaded || plat::FixedClockStep() != 0; }

void ScriptedRunFrame() {
  if (!ScriptedRunActive()) return;
  const std::uint32_t elapsed = BeginRunFrame();
  while (const RunStep* due = DueStep(elapsed)) {
    // Advanced before the step runs, because a console command may open a prompt whose loop calls
    // this function again; the inner call must find the following step, not repeat this one.
    ++s_run.next;
    RunStepNow(*due);
  }
  // Stepped after the steps, so the time they were judged by holds for the whole frame.
  plat::StepFixedClock();
  ++s_run.frames;
}

void ScriptedRunFinish() {
  if (!s_run.started) return;
  const std::uint64_t realMs = (plat::RealTimeMicros() - s_run.realStartUs) / 1000;
  // A run shorter than a millisecond gives 0.0 instead of a division by zero. 600 frames in 10000
  // ms give 60.0.
  const double fps = realMs ? double(s_run.frames) * 1000.0 / double(realMs) : 0.0;
  ConsolePrintf("run: %u frames in %" PRIu64 " ms real time (%.1f frames a second)", s_run.frames, realMs, fps);
  if (plat::FixedClockStep())
    ConsolePrintf("run: %u ms of program time", std::uint32_t(plat::TimeMs() - s_run.loopStartMs));
}

void ScriptedRunShutdown() {
  // The hooks go first, so that no dialog or prompt loop can call into the run while its state is
  // taken down.
  plat::SetDialogFrameHooks({});
  SetModalFrameHook(nullptr);
  for (auto& stick : s_run.joysticks) stick.reset();
  if (s_run.trace) std::fclose(s_run.trace);
  // Also clears started, after which ScriptedRunFinish prints nothing, and drops the pointer to
  // the trace file closed above.
  s_run = ScriptedRunState{};
}

bool RunTraceActive() { return s_run.trace != nullptr; }

void RunTraceTick(std::uint32_t tick, std::uint32_t gameMs, std::uint64_t worldHash) {
  if (!s_run.trace) return;
  // The hash is padded to 16 hex digits, so its column has a fixed width: tick 12, 600 ms and hash
  // 255 give "12 600 00000000000000ff".
  std::fprintf(s_run.trace, "%u %u %016" PRIx64 "\n", tick, gameMs, worldHash);
  // Flushed line by line, so the lines already written are not lost in the buffer if the program
  // crashes.
  std::fflush(s_run.trace);
}

void RunTraceText(const char* line) {
  if (!s_run.trace || !line) return;
  std::fprintf(s_run.trace, "%s\n", line);
  std::fflush(s_run.trace);
}
