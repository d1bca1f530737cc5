// The console's way to a network game: the "Choose A Connection" dialog (a provider,
// the games of this program refreshed twice a second, Host and Join) and the small
// "Input" dialog that asks for a text (a session name, a host address).
#include "game/net/connection/net_connect_dialog.h"

#include <memory>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "game/core/console/console_output.h"
#include "platform/display/dialog.h"

namespace {

constexpr int kProviderCombo = 1003;
constexpr int kSessionList = 1004;
constexpr int kHostButton = 1005;
constexpr int kJoinButton = 1006;
constexpr int kInputEdit = 1012;
constexpr int kInputQuestion = 1011;
constexpr std::uintptr_t kRefreshTimer = 1;
constexpr std::uint32_t kRefreshMs = 500;
// A connection asked for with "auto" joins the first game listed; with none listed in
// this many refreshes (60 s) it gives up, so that an unattended client never waits for
// ever (the host's games may not be found at all: another program holds its query port).
constexpr int kAutoRefreshes = 120;
constexpr std::size_t kInputLimit = 32;

using ProviderAddress = std::vector<std::uint8_t>;

// Equality without regard to case. The sizes are compared first because std::equal reads as many
// characters of b as a has. The cast is needed because std::tolower is undefined for the negative
// values a plain char can give.
bool SameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Case-blind order for both lists, so that "arena" stands before "Duel", where a plain comparison
// would put the capital first. Names that differ just in case count as equal and keep their order
// through the stable sorts.
bool LessText(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
  });
}

void ErrorBox(plat::Dialog* dialog, const char* what, std::uint32_t code) {
  char text[96];
  std::snprintf(text, sizeof text, "Could not %s because of error 0x%08X", what, code);
  plat::DialogMessageBox(dialog, text, "Error");
}

// --- "Input" ---------------------------------------------------------------------

struct InputArgs {
  std::string text;  // the question on entry, the answer on return
};

// The InputArgs arrive in lParam of the init message and are kept as the dialog's user data, where
// later messages find them. Their text is the question at first and is overwritten by what is
// typed, so after a Cancel it is no answer and NetInputDialog does not hand it out.
std::intptr_t InputDialogProc(plat::Dialog* dialog, std::uint32_t message, plat::WParam wParam, plat::LParam lParam) {
  auto* args = static_cast<InputArgs*>(plat::DialogUserData(dialog));
  if (message == plat::kMsgInitDialog) {
    args = reinterpret_cast<InputArgs*>(lParam);
    plat::DialogSetUserData(dialog, args);
    plat::DialogSetText(dialog, kInputQuestion, args->text);
    plat::DialogSetTextLimit(dialog, kInputEdit, int(kInputLimit));
    return 0;
  }
  if (message != plat::kMsgCommand || !args) return 0;
  const int id = int(wParam & 0xFFFF);
  const std::uint32_t notification = std::uint32_t(wParam >> 16);
  if (id == kInputEdit && notification == plat::kEditChanged) {
    const std::string text = plat::DialogText(dialog, kInputEdit);
    args->text = text.substr(0, 200);
    // The template starts with OK disabled. Typing enables it here, and an emptied field disables
    // it again, so that an empty answer is not offered.
    plat::DialogEnableControl(dialog, plat::kDialogOk, !text.empty());
  } else if (id == plat::kDialogOk) {
    args->text = plat::DialogText(dialog, kInputEdit).substr(0, 260);
    plat::DialogEnd(dialog, 1);
  } else if (id == plat::kDialogCancel) {
    plat::DialogEnd(dialog, 0);
  }
  return 0;
}

// --- "Choose A Connection" ------------------------------------------------------------

void FreeSessions(plat::Dialog* dialog) {
  // The item data of an entry owns a NetGuid made by Refresh. The ids are deleted before the list
  // is cleared, because clearing takes away the only pointers to them.
  for (int i = 0; i < plat::ListBoxCount(dialog, kSessionList); ++i)
    if (auto* guid = reinterpret_cast<plat::NetGuid*>(plat::ListBoxItemData(dialog, kSessionList, i))) delete guid;
  plat::ListBoxClear(dialog, kSessionList);
}

void FreeProviders(plat::Dialog* dialog) {
  for (int i = 0; i < plat::ListBoxCount(dialog, kProviderCombo); ++i)
    if (auto* address = reinterpret_cast<ProviderAddress*>(plat::ListBoxItemData(dialog, kProviderCombo, i)))
      delete address;
  plat::ListBoxClear(dialog, kProviderCombo);
}

// Frees the session entries, empties the list, disables Join and releases the layer.
void ReleaseLayer(plat::Dialog* dialog, NetConnection& c) {
  FreeSessions(dialog);
  plat::DialogEnableControl(dialog, kJoinButton, false);
  if (c.directPlay) {
    c.directPlay->Close();
    c.directPlay.reset();
  }
}

// Declared ahead because Refresh joins a game by itself in the auto and named modes.
void Join(plat::Dialog* dialog, NetConnection& c);

// Rebuilds the session list from a new listing and keeps the selection on the same game by its
// instance id, since a game that appears or ends shifts the positions. In the auto and named modes
// it may also join, which ends the dialog, so the caller must look at isConnected before it goes
// on.
std::uint32_t Refresh(plat::Dialog* dialog, NetConnection& c) {
  if (!c.directPlay) return plat::kNetInvalidObject;
  plat::NetGuid remembered{};
  bool haveRemembered = false;
  const int selected = plat::ListBoxSelection(dialog, kSessionList);
  if (auto* guid = reinterpret_cast<plat::NetGuid*>(plat::ListBoxItemData(dialog, kSessionList, selected))) {
    // A copy, because FreeSessions deletes the id that the list entry points at.
    remembered = *guid;
    haveRemembered = true;
  }
  FreeSessions(dialog);
  struct Entry {
    std::string name;
    plat::NetGuid instance;
  };
  std::vector<Entry> games;
  // The callback fills the local `games`, which is read right below, so the code relies on these
  // calls being made before EnumSessions returns. A time-out or a null description adds no game
  // and answers false.
  const std::uint32_t r = c.directPlay->EnumSessions(
      c.appGuid, plat::kNetListAsync, [&games](const plat::NetSessionDesc* desc, bool timedOut) {
        if (timedOut || !desc) return false;
        games.push_back({desc->name, desc->instance});
        return true;
      });
  // The list is sorted, as the player reads it.
  std::stable_sort(games.begin(), games.end(), [](const Entry& a, const Entry& b) { return LessText(a.name, b.name); });
  // The first game is selected unless the remembered one is still listed; -1, for an empty list,
  // selects nothing.
  int select = games.empty() ? -1 : 0;
  for (const Entry& g : games) {
    const int at = plat::ListBoxAddString(dialog, kSessionList, g.name);
    if (at < 0) continue;
    plat::ListBoxSetItemData(dialog, kSessionList, at, reinterpret_cast<std::uintptr_t>(new plat::NetGuid(g.instance)));
    if (haveRemembered && g.instance == remembered) select = at;
  }
  plat::ListBoxSetSelection(dialog, kSessionList, select);
  const int count = plat::ListBoxCount(dialog, kSessionList);
  plat::DialogEnableControl(dialog, kJoinButton, count > 0);
  if (count > 0) {
    if (c.dialogArgs.mode == kNetConnectAuto) {
      Join(dialog, c);
    } else if (c.dialogArgs.mode == kNetConnectNamed && c.dialogArgs.sessionName) {
      const std::string_view wanted = c.dialogArgs.sessionName;
      // With the wanted name "Duel" and the list "Arena", "Duel", "Duel 2", the sort puts the
      // exact name before the longer one, so the first entry with that beginning is the right one.
      // If just "Duel 2" is listed, nothing is joined and a later refresh tries again.
      for (int i = 0; i < count; ++i) {
        const std::string text = plat::ListBoxText(dialog, kSessionList, i);
        if (!SameText(std::string_view(text).substr(0, wanted.size()), wanted)) continue;
        // The first entry that begins with the name; it is joined only when it is the name.
        if (SameText(text, wanted)) {
          plat::ListBoxSetSelection(dialog, kSessionList, i);
          Join(dialog, c);
        }
        break;
      }
    }
  }
  return r;
}

// Opens the session (hosting or joining), reads the capabilities, resets the send
// estimate and makes the player; a failure closes the session again.
std::uint32_t HostOrJoin(NetConnection& c, const plat::NetGuid* instance, const char* sessionName,
                         const char* playerName) {
  if (!c.directPlay) return plat::kNetInvalidObject;
  std::uint32_t r;
  if (instance) {
    r = c.directPlay->JoinListed(*instance);
  } else {
    plat::NetSessionDesc desc;
    desc.flags = plat::kNetSessionMigrateHost;
    desc.application = c.appGuid;
    desc.maxPlayers = c.maxPlayers;
    desc.name = sessionName;
    r = c.directPlay->Host(desc);
  }
  if (r == plat::kNetOk) r = c.NetReadCaps();
  if (r == plat::kNetOk) {
    c.sendBacklog = 0.0f;
    c.lastSendTime = 0;
    r = c.CreateLocalPlayer(playerName);
  }
  if (r != plat::kNetOk) {
    // Only the session is closed. The layer stays, so Host or Join can be tried again in the same
    // dialog.
    c.directPlay->Close();
    return r;
  }
  c.isHost = instance ? 0 : 1;
  c.isConnected = 1;
  c.sessionOpen = 0;
  ConsolePrintf(instance ? "*** CONNECTED ***" : "*** HOSTING ***");
  return plat::kNetOk;
}

// Asks for a session name when the caller gave none; an empty answer or a Cancel gives "Session",
// so hosting goes on in either case. A given name is used even when it is empty. The timer is
// stopped first so that no refresh changes the list or joins a game while the question is open.
void Host(plat::Dialog* dialog, NetConnection& c) {
  if (!c.directPlay) return;
  plat::DialogKillTimer(dialog, kRefreshTimer);
  std::string name = c.dialogArgs.sessionName ? c.dialogArgs.sessionName : "";
  if (!c.dialogArgs.sessionName) {
    const std::optional<std::string> answer = NetInputDialog("Session Name:");
    name = answer && !answer->empty() ? *answer : "Session";
  }
  const std::uint32_t r = HostOrJoin(c, nullptr, name.c_str(), c.dialogArgs.playerName ? c.dialogArgs.playerName : "");
  if (r != plat::kNetOk) {
    ErrorBox(dialog, "host session", r);
    return;
  }
  plat::DialogEnd(dialog, 1);
}

void Join(plat::Dialog* dialog, NetConnection& c) {
  if (!c.directPlay) return;
  const int selected = plat::ListBoxSelection(dialog, kSessionList);
  auto* guid = reinterpret_cast<plat::NetGuid*>(plat::ListBoxItemData(dialog, kSessionList, selected));
  if (!guid) {
    ErrorBox(dialog, "join session", plat::kNetGeneric);
    return;
  }
  // Copied off the list entry, so that the join does not depend on an id that FreeSessions can
  // delete.
  const plat::NetGuid instance = *guid;
  plat::DialogKillTimer(dialog, kRefreshTimer);
  const char* player = c.dialogArgs.playerName && *c.dialogArgs.playerName ? c.dialogArgs.playerName : "unknown";
  const std::uint32_t r = HostOrJoin(c, &instance, nullptr, player);
  if (r != plat::kNetOk) {
    ErrorBox(dialog, "join session", r);
    return;
  }
  plat::DialogEnd(dialog, 1);
}

// Moves the dialog to the provider selected in the combo box. The old layer is released first,
// because CreateDirectPlay returns at once when a layer exists, and the new address would then go
// to the old layer. In host mode it goes straight on to Host; otherwise it lists the games once
// and leaves the later refreshes to the timer.
void ChooseProvider(plat::Dialog* dialog, NetConnection& c) {
  plat::DialogKillTimer(dialog, kRefreshTimer);
  if (c.directPlay) ReleaseLayer(dialog, c);
  const int selected = plat::ListBoxSelection(dialog, kProviderCombo);
  auto* address = reinterpret_cast<ProviderAddress*>(plat::ListBoxItemData(dialog, kProviderCombo, selected));
  if (!address) {
    plat::DialogEnableControl(dialog, kHostButton, false);
    plat::DialogEnableControl(dialog, kJoinButton, false);
    return;
  }
  std::uint32_t r = c.CreateDirectPlay();
  if (r == plat::kNetOk) r = c.directPlay->InitializeConnection(address->data(), std::uint32_t(address->size()));
  if (r == plat::kNetOk) {
    const int mode = c.dialogArgs.mode;
    plat::DialogEnableControl(dialog, kHostButton, mode == 0 || mode == kNetConnectHost);
    if (mode == kNetConnectHost) {
      Host(dialog, c);
      return;
    }
    r = Refresh(dialog, c);
    // Refresh may have joined a game itself, and then the dialog is ending and needs no timer.
    if (r == plat::kNetOk && c.directPlay && !c.isConnected) plat::DialogSetTimer(dialog, kRefreshTimer, kRefreshMs);
  }
  if (r != plat::kNetOk && r != kNetUserCancelled) ErrorBox(dialog, "select service provider", r);
}

struct ConnectArgs {
  NetConnection* connection = nullptr;
  std::uint32_t createFailure = 0;
  int autoRefreshes = 0;  // refreshes of an "auto" connection without a game found
};

std::intptr_t ConnectDialogProc(plat::Dialog* dialog, std::uint32_t message, plat::WParam wParam,
                                plat::LParam lParam) {
  auto* args = static_cast<ConnectArgs*>(plat::DialogUserData(dialog));
  if (message == plat::kMsgInitDialog) {
    args = reinterpret_cast<ConnectArgs*>(lParam);
    plat::DialogSetUserData(dialog, args);
    NetConnection& c = *args->connection;
    // Tries whether a layer can be started before anything is listed. The failure is also kept in
    // createFailure, since ending with 0 alone would look like a Cancel to NetConnectDialog.
    const std::uint32_t r = c.CreateDirectPlay();
    if (r != plat::kNetOk) {
      args->createFailure = r;
      ErrorBox(dialog, "create DirectPlay object", r);
      plat::DialogEnd(dialog, 0);
      return 0;
    }
    plat::ListBoxAddString(dialog, kProviderCombo, "<Select a service provider>");
    plat::ListBoxSetSelection(dialog, kProviderCombo, 0);
    c.selectedProvider = nullptr;
    std::vector<plat::NetProvider> providers = plat::NetProviders();
    std::stable_sort(providers.begin(), providers.end(),
                     [](const plat::NetProvider& a, const plat::NetProvider& b) { return LessText(a.name, b.name); });
    for (const plat::NetProvider& p : providers) {
      std::uint32_t size = 0;
      // The first call has no buffer and must answer that it is too small, which gives the size. A
      // provider that answers otherwise is left out.
      if (plat::NetProviderAddress(p.kind, {}, nullptr, size) != plat::kNetBufferTooSmall) continue;
      auto address = std::make_unique<ProviderAddress>(size);
      if (plat::NetProviderAddress(p.kind, {}, address->data(), size) != plat::kNetOk) continue;
      const int at = plat::ListBoxAddString(dialog, kProviderCombo, p.name);
      if (at < 0) continue;
      // A kind outside the known range preselects no provider. The pointer is borrowed: ownership
      // passes to the list entry below, and the address stays in place when it is released.
      if (c.dialogArgs.kind >= kNetKindIpx && c.dialogArgs.kind <= kNetKindModem &&
          p.kind == std::uint32_t(c.dialogArgs.kind))
        c.selectedProvider = address.get();
      plat::ListBoxSetItemData(dialog, kProviderCombo, at, reinterpret_cast<std::uintptr_t>(address.release()));
    }
    int select = 0;
    // Found by its pointer rather than by the position it was added at, and from 1 on, since entry
    // 0 is the request to select a provider.
    for (int i = 1; i < plat::ListBoxCount(dialog, kProviderCombo); ++i)
      if (c.selectedProvider &&
          plat::ListBoxItemData(dialog, kProviderCombo, i) == reinterpret_cast<std::uintptr_t>(c.selectedProvider))
        select = i;
    plat::ListBoxSetSelection(dialog, kProviderCombo, select);
    plat::DialogEnableControl(dialog, kHostButton, false);
    plat::DialogEnableControl(dialog, kJoinButton, false);
    if (select != 0) ChooseProvider(dialog, c);
    return 0;
  }
  if (!args) return 0;
  NetConnection& c = *args->connection;
  if (message == plat::kMsgTimer) {
    if (wParam != kRefreshTimer) return 0;
    Refresh(dialog, c);
    // The refresh runs first, so a game found on the 120th tick is still joined. The listing made
    // by ChooseProvider is not counted, and choosing another provider does not start the count
    // again.
    if (c.dialogArgs.mode == kNetConnectAuto && !c.isConnected && ++args->autoRefreshes >= kAutoRefreshes) {
      ConsolePrintf("ERROR: Net: no game to join was found in %u s.", unsigned(kAutoRefreshes * kRefreshMs / 1000));
      plat::DialogKillTimer(dialog, kRefreshTimer);
      ReleaseLayer(dialog, c);
      plat::DialogEnd(dialog, 0);
    }
    return 0;
  }
  if (message == plat::kMsgDestroy) {
    // Frees only what the two lists own. The layer stays, because after a success it carries the
    // connection.
    FreeProviders(dialog);
    FreeSessions(dialog);
    return 0;
  }
  if (message != plat::kMsgCommand) return 0;
  // A command has the control's id in its low 16 bits and the notification above them: 0x03EC in
  // the low half is 1004, the session list.
  const int id = int(wParam & 0xFFFF);
  const std::uint32_t notification = std::uint32_t(wParam >> 16);
  switch (id) {
    case kProviderCombo:
      if (notification == plat::kListBoxSelectionChanged) ChooseProvider(dialog, c);
      break;
    case kSessionList:
      if (notification == plat::kListBoxDoubleClick) Join(dialog, c);
      break;
    case kHostButton: Host(dialog, c); break;
    case kJoinButton: Join(dialog, c); break;
    case plat::kDialogCancel:
      plat::DialogKillTimer(dialog, kRefreshTimer);
      ReleaseLayer(dialog, c);
      plat::DialogEnd(dialog, 0);
      break;
    default: break;
  }
  return 0;
}

}  // namespace

plat::DialogTemplate ConnectDialogTemplate() {
  plat::DialogTemplate t;
  t.title = "Choose A Connection";
  t.width = 181;
  t.height = 119;
  auto add = [&t](int id, plat::DialogControlKind kind, const char* text, int x, int y, int w, int h) {
    plat::DialogControl c;
    c.id = id;
    c.kind = kind;
    c.text = text;
    c.x = x, c.y = y, c.width = w, c.height = h;
    t.controls.push_back(c);
  };
  add(kProviderCombo, plat::DialogControlKind::kDropList, "", 7, 7, 167, 85);
  add(kSessionList, plat::DialogControlKind::kListBox, "", 7, 27, 167, 63);
  add(kHostButton, plat::DialogControlKind::kButton, "Host", 37, 98, 50, 14);
  add(kJoinButton, plat::DialogControlKind::kButton, "Join", 96, 98, 50, 14);
  return t;
}

plat::DialogTemplate InputDialogTemplate() {
  plat::DialogTemplate t;
  t.title = "Input";
  t.width = 186;
  t.height = 63;
  plat::DialogControl edit;
  edit.id = kInputEdit;
  edit.kind = plat::DialogControlKind::kEdit;
  edit.x = 7, edit.y = 20, edit.width = 172, edit.height = 14;
  plat::DialogControl ok;
  ok.id = plat::kDialogOk;
  ok.kind = plat::DialogControlKind::kDefaultButton;
  ok.text = "OK";
  ok.disabled = true;
  ok.x = 69, ok.y = 42, ok.width = 50, ok.height = 14;
  plat::DialogControl cancel;
  cancel.id = plat::kDialogCancel;
  cancel.kind = plat::DialogControlKind::kButton;
  cancel.text = "Cancel";
  cancel.x = 129, cancel.y = 42, cancel.width = 50, cancel.height = 14;
  plat::DialogControl question;
  question.id = kInputQuestion;
  question.kind = plat::DialogControlKind::kStatic;
  // A placeholder that InputDialogProc replaces with the caller's question.
  question.text = "User Name:";
  question.centred = true;
  question.x = 7, question.y = 7, question.width = 172, question.height = 8;
  t.controls = {edit, ok, cancel, question};
  return t;
}

std::optional<std::string> NetInputDialog(std::string_view question) {
  InputArgs args;
  args.text = std::string(question);
  const std::intptr_t answer = plat::DialogRun(InputDialogTemplate(), InputDialogProc, reinterpret_cast<plat::LParam>(&args));
  // Anything but 1 gives no answer, because args.text may then still hold the question.
  if (answer != 1) return std::nullopt;
  return args.text;
}

std::string NetAddressPrompt(std::string_view question) {
  const std::optional<std::string> answer = NetInputDialog(question);
  return answer ? *answer : std::string();
}

std::uint32_t NetConnection::NetConnectDialog(const char* sessionName, const char* playerName, int mode, int kind) {
  // The texts stay valid while the dialog runs.
  const std::string session = sessionName ? sessionName : "";
  const std::string player = playerName ? playerName : "";
  // Null stays null and does not become an empty text, because Host asks for a session name only
  // when none was given.
  dialogArgs = {sessionName ? session.c_str() : nullptr, playerName ? player.c_str() : nullptr, mode, kind};
  maxPlayers = 50;
  ConnectArgs args;
  args.connection = this;
  const std::intptr_t answer =
      plat::DialogRun(ConnectDialogTemplate(), ConnectDialogProc, reinterpret_cast<plat::LParam>(&args));
  // The pointers lead into the two local strings and must not outlive them.
  dialogArgs = {};
  // Success needs both the answer 1 and isConnected. A layer that could not start is tested before
  // the cancel, as both end the dialog with 0.
  std::uint32_t r = answer == 1 && isConnected ? plat::kNetOk
                    : args.createFailure    ? args.createFailure
                    : answer < 0            ? plat::kNetGeneric
                                            : kNetUserCancelled;
  if (r != plat::kNetOk) NetDisconnect();
  return r;
}
