// lobbyhost <plug-in library> <steps file>
//
// The lobby client's part of a game offer, without the client: a 640 x 480 window
// that the plug-in opens its offer in, and the plug-in's exports called as the steps
// file says, one step a line at its time in milliseconds from the start:
//
//   t0    open <game folder>          MPOpenOffer in the window
//   t100  offer <48 hex digits>       MPOnOfferChanged with those 24 bytes
//   t200  click <x> <y>               a left click at the window's pixel
//   t300  shot <file.bmp>             the window's last frame as a 24-bit picture
//   t400  modify                      MPModifyOffer, then the settings dialog's steps:
//   t500  dlg click <id>              a click on a button, radio button or check box
//   t600  dlg choose <id> <n>         item n taken from a list
//   t700  dlg type <id> <text>        text typed into an editable list's field, Return
//   t800  dlg shot <file.bmp>         the dialog's last frame as a 24-bit picture
//   t900  dlg ok | dlg cancel         a click on OK or Cancel
//                                     (the dlg steps right after a modify run in the
//                                     dialog, one a frame; the dialog has a window even
//                                     without a display; one left open is cancelled)
//   t500  prelaunch <folder> <text>   MPPrelaunchOffer with the offer last given
//   t650  launch host <game> <limit> <player>
//   t650  launch join <player> <address:port> <game>
//                                     the launch: the lobby settings file (this
//                                     machine hosts the game named for at most
//                                     <limit> players, or joins the game named at
//                                     that address) written into the user folder,
//                                     and TarvexII started in the folder of the last
//                                     prelaunch with TARVEX_LOBBY naming it, the
//                                     prelaunch text as its command line and the
//                                     rest of this environment (TARVEX_HOME,
//                                     TARVEX_NET_PORT, the run script, the trace);
//                                     its process id is printed. One a run.
//   t600  close                       MPCloseOffer
//   t700  quit
//
// Every answer is printed ("MPOpenOffer: 0", the offer's bytes, error texts); lines
// it cannot read give an "ERROR: " line. It runs with a display or without one. A
// game it started is waited for after the last step (its exit code is the host's
// when not 0); a stop signal to the host goes on to the game, and the game ends
// with the host.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/writers/bmp_writer.h"
#include "lobbylink/lobby_exports.h"
#include "platform/system/clock.h"
#include "platform/display/dialog.h"
#include "platform/net/net_lobby.h"
#include "platform/system/files.h"
#include "platform/input/keys.h"
#include "platform/system/module.h"
#include "platform/display/window.h"
#include "platform/system/system.h"

extern char** environ;

namespace {

struct Step {
  std::uint32_t timeMs = 0;
  std::string verb;
  std::string rest;  // the arguments as written
  int line = 0;
};

struct Exports {
  lobby::OpenOfferFn open = nullptr;
  lobby::CloseOfferFn close = nullptr;
  lobby::OfferChangedFn changed = nullptr;
  lobby::ModifyOfferFn modify = nullptr;
  lobby::PrelaunchOfferFn prelaunch = nullptr;
};

std::string Hex(const lobby::OfferSettings& offer) {
  std::uint8_t bytes[lobby::kOfferSize];
  lobby::OfferToBytes(offer, bytes);
  std::string text;
  char two[3];
  for (std::uint8_t b : bytes) {
    std::snprintf(two, sizeof two, "%02X", b);
    text += two;
  }
  return text;
}

bool ParseHex(const std::string& text, std::uint8_t* out, std::size_t count) {
  if (text.size() != 2 * count) return false;
  for (std::size_t i = 0; i < count; ++i) {
    unsigned value = 0;
    for (int k = 0; k < 2; ++k) {
      const char c = char(std::toupper(static_cast<unsigned char>(text[2 * i + std::size_t(k)])));
      if (c >= '0' && c <= '9') value = value * 16 + unsigned(c - '0');
      else if (c >= 'A' && c <= 'F') value = value * 16 + unsigned(c - 'A' + 10);
      else return false;
    }
    out[i] = std::uint8_t(value);
  }
  return true;
}

bool ReadSteps(const char* file, std::vector<Step>& steps) {
  std::ifstream in(file);
  if (!in) {
    std::printf("ERROR: cannot read the steps file \"%s\".\n", file);
    return false;
  }
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    std::istringstream words(line.substr(start));
    std::string time;
    Step step;
    step.line = number;
    words >> time >> step.verb;
    char* end = nullptr;
    const unsigned long ms = time.size() > 1 && time[0] == 't' ? std::strtoul(time.c_str() + 1, &end, 10) : 0;
    if (time.size() < 2 || time[0] != 't' || !end || *end || step.verb.empty() || ms > 0xFFFFFFFFul) {
      std::printf("ERROR: %s line %d: a step is \"t<ms> <step> ...\".\n", file, number);
      return false;
    }
    step.timeMs = std::uint32_t(ms);
    std::getline(words >> std::ws, step.rest);
    steps.push_back(step);
  }
  return true;
}

// Set once the host is asked to end (a stop signal, the window closed): the steps
// stop, and a game it started is asked to end too.
bool g_stopped = false;

void Pump() {
  plat::Message m;
  while (plat::PeekWindowMessage(m)) {
    if (m.message == plat::kMsgQuit)
      g_stopped = true;
    else
      plat::DispatchWindowMessage(m);
  }
}

bool WriteShot(plat::Window* window, const std::string& file) {
  plat::Frame frame;
  if (!plat::WindowLastFrame(window, frame)) return false;
  BmpPicture picture;
  picture.Resize(frame.width, frame.height, 24);
  for (int y = 0; y < frame.height; ++y)
    for (int x = 0; x < frame.width; ++x)
      picture.SetRgb(x, y, frame.pixels[std::size_t(y) * std::size_t(frame.width) + std::size_t(x)]);
  const std::vector<std::uint8_t> bytes = EncodeBmp(picture);
  return plat::WriteFileAtomic(file, bytes.data(), bytes.size());
}

// The settings dialog's steps of one modify, run from the dialog's test hooks, one
// each frame once its time has come (so that a shot shows what the step before did).
struct DialogSteps {
  std::vector<Step> steps;
  std::size_t next = 0;
  std::uint32_t start = 0;
  bool closed = false;  // ok or cancel done
  int status = 0;

  void RunNext(plat::Dialog* dialog) {
    if (closed) return;
    if (next >= steps.size()) {
      std::printf("ERROR: the settings dialog is still open after its last step: cancelled.\n");
      status = 1;
      closed = true;
      plat::DialogClickControl(dialog, plat::kDialogCancel);
      return;
    }
    const Step& step = steps[next];
    if (std::int32_t(plat::TimeMs() - start - step.timeMs) < 0) return;
    ++next;
    std::istringstream args(step.rest);
    std::string what;
    args >> what;
    int id = 0;
    bool done = false;
    std::string shown = what;
    if (what == "click" && args >> id) {
      done = plat::DialogClickControl(dialog, id);
      shown += " " + std::to_string(id);
    } else if (int n = 0; what == "choose" && args >> id >> n) {
      done = plat::DialogChooseItem(dialog, id, n);
      shown += " " + std::to_string(id) + " " + std::to_string(n);
    } else if (what == "type" && args >> id) {
      std::string text;
      std::getline(args >> std::ws, text);
      done = plat::DialogTypeText(dialog, id, text);
      shown += " " + std::to_string(id) + " \"" + text + "\"";
    } else if (what == "shot") {
      std::string file;
      std::getline(args >> std::ws, file);
      done = !file.empty() && WriteShot(plat::DialogWindow(dialog), file);
      shown += " " + file;
    } else if (what == "ok" || what == "cancel") {
      done = plat::DialogClickControl(dialog, what == "ok" ? plat::kDialogOk : plat::kDialogCancel);
      closed = done;
    } else {
      std::printf("ERROR: line %d: a dialog step is \"dlg click|choose|type|shot|ok|cancel ...\".\n", step.line);
      status = 1;
      return;
    }
    if (done) {
      std::printf("dlg %s\n", shown.c_str());
    } else {
      std::printf("ERROR: line %d: dlg %s: no such control, or it is hidden or disabled.\n", step.line, shown.c_str());
      status = 1;
    }
  }
};

// The words of a command line, split at blanks (the lobby's command line has no quotes).
std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// "launch host <game> <limit> <player>" or "launch join <player> <address:port> <game>"
// into lobby settings; false with an "ERROR: " line when the step does not read.
bool LaunchSettings(const Step& step, plat::NetLobbySettings& s) {
  std::istringstream args(step.rest);
  std::string how, limit;
  args >> how;
  s.kind = plat::kNetKindTcpIp;
  s.flags = plat::kNetSessionMigrateHost;
  bool read = false;
  if (how == "host") {
    s.create = true;
    args >> s.game >> limit >> s.player;
    std::string more;
    char* end = nullptr;
    const unsigned long n = limit.empty() ? 0 : std::strtoul(limit.c_str(), &end, 10);
    read = !s.player.empty() && !(args >> more) && end && *end == 0 && n <= 0xFFFFFFFFul;
    s.maxPlayers = std::uint32_t(n);
  } else if (how == "join") {
    s.create = false;
    args >> s.player >> s.address;
    std::getline(args >> std::ws, s.game);
    read = !s.game.empty();
  }
  if (!read) {
    std::printf("ERROR: line %d: launch host <game> <limit> <player> | launch join <player> <address:port> <game>.\n",
                step.line);
    return false;
  }
  // The settings as the game will read them: a field it would refuse is refused here.
  std::string error;
  if (!plat::ParseLobbySettings(plat::WriteLobbySettings(s), s, error)) {
    // The error names the settings file's line: the step's own line is named instead.
    if (error.rfind("line ", 0) == 0 && error.find(": ") != std::string::npos) error.erase(0, error.find(": ") + 2);
    std::printf("ERROR: line %d: launch: %s.\n", step.line, error.c_str());
    return false;
  }
  return true;
}

// Writes the settings file and starts the game in `folder`; its process id, or -1.
pid_t Launch(const plat::NetLobbySettings& settings, const std::string& folder, const std::string& commandLine) {
  const std::string home = plat::ConfigFolder();
  plat::CreateFolderPath(home);
  const std::string file = home + "/LobbyLaunch.txt";
  const std::string text = plat::WriteLobbySettings(settings);
  if (!plat::WriteFileAtomic(file, text.data(), text.size())) {
    std::printf("ERROR: cannot write the lobby settings file \"%s\".\n", file.c_str());
    return -1;
  }
  const std::string program = folder + "/TarvexII";
  std::vector<std::string> words = Words(commandLine);
  words.insert(words.begin(), program);
  std::vector<std::string> env = {"TARVEX_LOBBY=" + file};
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "TARVEX_LOBBY=", 13) != 0) env.push_back(*e);
  std::vector<char*> argv, envp;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  const pid_t parent = getpid();
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid == 0) {
    // The game ends with this host, as with the lobby client that started it.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(126);
    if (chdir(folder.c_str()) != 0) _exit(126);
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  if (pid < 0) std::printf("ERROR: cannot start \"%s\".\n", program.c_str());
  return pid;
}

// Waits for the game with the window's messages pumped, asking it to end (SIGTERM)
// once the host is asked to; its exit code (128 + the signal that ended it).
int WaitForGame(pid_t pid) {
  for (bool asked = false;;) {
    int status = 0;
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (r < 0) return 1;
    Pump();
    if (g_stopped && !asked) {
      kill(pid, SIGTERM);
      asked = true;
    }
    plat::WaitWindowMessage(20);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::printf("usage: lobbyhost <plug-in library> <steps file>\n");
    return 2;
  }
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  plat::CatchStopSignals();  // a stop request becomes the quit message
  std::vector<Step> steps;
  if (!ReadSteps(argv[2], steps)) return 1;

  plat::Module* module = plat::ModuleLoad(argv[1]);
  if (!module) {
    std::printf("ERROR: cannot load \"%s\": %s\n", argv[1], plat::ModuleLastError().c_str());
    return 1;
  }
  Exports x;
  x.open = reinterpret_cast<lobby::OpenOfferFn>(plat::ModuleSymbol(module, lobby::kOpenOfferName));
  x.close = reinterpret_cast<lobby::CloseOfferFn>(plat::ModuleSymbol(module, lobby::kCloseOfferName));
  x.changed = reinterpret_cast<lobby::OfferChangedFn>(plat::ModuleSymbol(module, lobby::kOfferChangedName));
  x.modify = reinterpret_cast<lobby::ModifyOfferFn>(plat::ModuleSymbol(module, lobby::kModifyOfferName));
  x.prelaunch = reinterpret_cast<lobby::PrelaunchOfferFn>(plat::ModuleSymbol(module, lobby::kPrelaunchOfferName));
  if (!x.open || !x.close || !x.changed || !x.modify || !x.prelaunch) {
    std::printf("ERROR: \"%s\" lacks an export of the lobby plug-in.\n", argv[1]);
    return 1;
  }

  plat::WindowDesc desc;
  desc.title = "Lobby";
  desc.width = 640;
  desc.height = 480;
  plat::Window* window = plat::WindowCreate(desc);
  if (!window) {
    std::printf("ERROR: cannot open the lobby window.\n");
    return 1;
  }

  lobby::OfferSettings offer = lobby::DefaultOffer();  // the offer the client holds
  std::string prelaunched, commandLine;  // the folder and text of the last good prelaunch
  pid_t game = 0;
  int status = 0;
  const std::uint32_t start = plat::TimeMs();
  for (std::size_t at = 0; at < steps.size(); ++at) {
    const Step& step = steps[at];
    for (;;) {
      Pump();
      if (g_stopped) break;
      const auto waited = std::int32_t(plat::TimeMs() - start - step.timeMs);
      if (waited >= 0) break;
      plat::WaitWindowMessage(std::uint32_t(std::min<std::int32_t>(-waited, 50)));
    }
    if (g_stopped) break;
    std::istringstream args(step.rest);
    if (step.verb == "open") {
      char error[256] = "(untouched)";
      int size = -1;
      const int r = x.open(window, step.rest.empty() ? nullptr : step.rest.c_str(), &offer, &size, error, sizeof error);
      std::printf("MPOpenOffer: %d size %d offer %s\n", r, size, Hex(offer).c_str());
      if (r != 0) std::printf("error text: %s\n", error);
    } else if (step.verb == "offer") {
      std::uint8_t bytes[lobby::kOfferSize];
      if (!ParseHex(step.rest, bytes, sizeof bytes)) {
        std::printf("ERROR: line %d: an offer is 48 hex digits.\n", step.line);
        status = 1;
        continue;
      }
      lobby::OfferSettings changed = lobby::OfferFromBytes(bytes);
      const int r = x.changed(nullptr, &changed, lobby::kOfferSize);
      if (r == 0) offer = changed;
      std::printf("MPOnOfferChanged: %d\n", r);
    } else if (step.verb == "click") {
      int px = 0, py = 0;
      if (!(args >> px >> py)) {
        std::printf("ERROR: line %d: click <x> <y>.\n", step.line);
        status = 1;
        continue;
      }
      const auto at = plat::LParam(plat::MousePosition(px, py));
      plat::PostWindowMessage(window, plat::kMsgLButtonDown, 1, at);
      plat::PostWindowMessage(window, plat::kMsgLButtonUp, 0, at);
      std::printf("click %d %d\n", px, py);
    } else if (step.verb == "shot") {
      Pump();  // the repaints asked for so far
      if (WriteShot(window, step.rest)) {
        std::printf("shot %s\n", step.rest.c_str());
      } else {
        std::printf("ERROR: no picture of the window to write to \"%s\".\n", step.rest.c_str());
        status = 1;
      }
    } else if (step.verb == "modify") {
      DialogSteps dialogSteps;
      dialogSteps.start = start;
      while (at + 1 < steps.size() && steps[at + 1].verb == "dlg") dialogSteps.steps.push_back(steps[++at]);
      if (!dialogSteps.steps.empty()) {
        plat::DialogTestHooks hooks;
        hooks.showWithoutDisplay = true;
        hooks.onShown = [&dialogSteps](plat::Dialog* d) { dialogSteps.RunNext(d); };
        hooks.onDrawn = [&dialogSteps](plat::Dialog* d) { dialogSteps.RunNext(d); };
        plat::SetDialogTestHooks(std::move(hooks));
      }
      const int r = x.modify(nullptr, &offer);
      plat::SetDialogTestHooks({});
      if (dialogSteps.status != 0) status = dialogSteps.status;
      std::printf("MPModifyOffer: %d offer %s\n", r, Hex(offer).c_str());
    } else if (step.verb == "dlg") {
      std::printf("ERROR: line %d: a dlg step belongs right after a modify.\n", step.line);
      status = 1;
    } else if (step.verb == "prelaunch") {
      std::string folder, text;
      args >> folder;
      std::getline(args >> std::ws, text);
      char out[lobby::kPrelaunchTextMax + 1] = {};
      const int r = x.prelaunch(nullptr, folder.c_str(), text.c_str(), out, nullptr, &offer);
      std::printf("MPPrelaunchOffer: %d text \"%s\"\n", r, out);
      if (r == 0) {
        prelaunched = folder;
        commandLine = out;
      }
    } else if (step.verb == "launch") {
      plat::NetLobbySettings settings;
      if (!LaunchSettings(step, settings)) {
        status = 1;
      } else if (game > 0) {
        std::printf("ERROR: line %d: a game was launched already.\n", step.line);
        status = 1;
      } else if (prelaunched.empty()) {
        std::printf("ERROR: line %d: launch before a prelaunch that succeeded.\n", step.line);
        status = 1;
      } else if ((game = Launch(settings, prelaunched, commandLine)) > 0) {
        std::printf("launch: TarvexII pid %d\n", int(game));
      } else {
        game = 0;
        status = 1;
      }
    } else if (step.verb == "close") {
      std::printf("MPCloseOffer: %d\n", x.close());
    } else if (step.verb == "quit") {
      break;
    } else {
      std::printf("ERROR: line %d: unknown step \"%s\".\n", step.line, step.verb.c_str());
      status = 1;
    }
  }
  x.close();
  if (game > 0) {
    const int code = WaitForGame(game);
    std::printf("TarvexII pid %d ended: %d\n", int(game), code);
    if (code != 0) status = code;
  }
  plat::WindowDestroy(window);
  plat::ModuleFree(module);
  return status;
}
