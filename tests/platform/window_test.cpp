/*
 * Exercises the plat window layer end to end: message queue, pump hooks, timers, synthesized
 * keyboard and mouse input, presented frames and OpenGL windows. Events are injected or posted,
 * PumpWindowMessages hands them out, and RecordingProc appends what arrives to g_seen, which the
 * tests compare with an expected list. That vector is shared by all windows using the procedure,
 * so a test has to clear it after setup steps whose messages it does not want to see. The row
 * scaling and the character mapping are checked by direct calls, without a window.
 */
#include "platform/display/window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <tuple>
#include <vector>

#include "platform/system/clock.h"
#include "platform/input/inject.h"
#include "platform/input/keys.h"

namespace {

using plat::LParam;
using plat::LResult;
using plat::Message;
using plat::WParam;
using plat::Window;

// One delivered message. Equality is memberwise, so whole vectors of these can be compared with an
// expected list. lParam is kept as 32 bits, so a pointer passed in it is cut to its low half on a
// 64-bit build.
struct Seen {
  Window* window;
  std::uint32_t message;
  WParam wParam;
  std::uint32_t lParam;
  bool operator==(const Seen&) const = default;
};

// Grows in delivery order across windows; the window member tells the recipients apart.
std::vector<Seen> g_seen;
bool g_defaults = false;  // pass every message on to the default procedure too

// Records before calling the default procedure, so messages that procedure causes come after the
// one that triggered them. The 0 returned otherwise also lets creation go ahead, where -1 on
// kMsgCreate refuses it.
LResult RecordingProc(Window* w, std::uint32_t msg, WParam wp, LParam lp) {
  g_seen.push_back({w, msg, wp, std::uint32_t(lp)});
  if (g_defaults) return plat::DefaultWindowProc(w, msg, wp, lp);
  return 0;
}

// Input messages only (what the pump makes of SDL's events).
std::vector<Seen> InputSeen() {
  // Relies on the keyboard and mouse message numbers lying between kMsgKeyDown and kMsgMouseWheel,
  // both ends included. Activation, focus, size and timer messages are left out, so input tests
  // need not list them.
  std::vector<Seen> out;
  for (const Seen& s : g_seen)
    if (s.message >= plat::kMsgKeyDown && s.message <= plat::kMsgMouseWheel) out.push_back(s);
  return out;
}

// Gives each test one active window with the recording procedure and an empty record.
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::WindowDesc desc;
    desc.proc = RecordingProc;
    window_ = plat::WindowCreate(desc);
    ASSERT_NE(window_, nullptr);
    // Activation makes this the window that injected keys go to. The messages of creation and
    // activation are then drained, so a test starts from an empty g_seen.
    plat::WindowActivate(window_);
    Drain();
  }
  void TearDown() override {
    // Reset first, so that the messages of the destruction below are recorded and not passed on to
    // the default procedure.
    g_defaults = false;
    // window_ may be null here: tests that destroy the window themselves clear it. The drain comes
    // afterwards so that the destroy message and anything still queued cannot leak into the next
    // test.
    plat::WindowDestroy(window_);
    Drain();
  }
  // Dispatches what is pending (a quit included) and forgets it.
  static void Drain() {
    // Loops until the queue reports empty, because dispatching a message can queue another one.
    Message m;
    while (plat::PeekWindowMessage(m)) plat::DispatchWindowMessage(m);
    g_seen.clear();
  }
  Window* window_ = nullptr;
};

TEST_F(WindowTest, PostedMessagesReachTheirProceduresInOrder) {
  plat::WindowDesc desc;
  desc.proc = RecordingProc;
  desc.flags = plat::kWindowHidden;
  Window* other = plat::WindowCreate(desc);
  ASSERT_NE(other, nullptr);
  // Drops the creation messages of the second window.
  g_seen.clear();

  EXPECT_TRUE(plat::PostWindowMessage(window_, plat::kMsgUser + 1, 10, 100));
  EXPECT_TRUE(plat::PostWindowMessage(other, plat::kMsgUser + 2, 20, 200));
  EXPECT_TRUE(plat::PostWindowMessage(window_, plat::kMsgUser + 3, 30, 300));
  EXPECT_TRUE(plat::PostWindowMessage(nullptr, plat::kMsgUser + 4, 0, 0));  // for the loop: no procedure
  // Sending bypasses the queue: the procedure has run before the call returns, although three
  // messages posted earlier are still waiting.
  EXPECT_EQ(plat::SendWindowMessage(other, plat::kMsgUser + 5, 50, 500), 0);
  ASSERT_EQ(g_seen.size(), 1u);  // sent at once
  EXPECT_TRUE(plat::PumpWindowMessages());
  // The sent message 5 stands first, then the posted 1, 2 and 3 in posting order across both
  // windows. Message 4 was posted to no window, so it is taken from the queue without being
  // recorded.
  const std::vector<Seen> want = {{other, plat::kMsgUser + 5, 50, 500},
                                  {window_, plat::kMsgUser + 1, 10, 100},
                                  {other, plat::kMsgUser + 2, 20, 200},
                                  {window_, plat::kMsgUser + 3, 30, 300}};
  EXPECT_EQ(g_seen, want);

  // Messages queued for a window that goes away are dropped with it, and the
  // handle no longer takes any.
  g_seen.clear();
  // Accepted while the window lives, but it must never reach the procedure: the destruction below
  // records kMsgDestroy alone.
  EXPECT_TRUE(plat::PostWindowMessage(other, plat::kMsgUser + 6, 0, 0));
  plat::WindowDestroy(other);
  ASSERT_EQ(g_seen.size(), 1u);
  EXPECT_EQ(g_seen[0].message, plat::kMsgDestroy);
  g_seen.clear();
  EXPECT_FALSE(plat::PostWindowMessage(other, plat::kMsgUser + 7, 0, 0));
  // Sending to a dead handle yields 0 and calls no procedure, which the empty record below
  // confirms.
  EXPECT_EQ(plat::SendWindowMessage(other, plat::kMsgUser + 8, 0, 0), 0);
  EXPECT_TRUE(plat::PumpWindowMessages());
  EXPECT_TRUE(g_seen.empty());
  EXPECT_FALSE(plat::WindowExists(other));
}

// A polling service: counts its runs and posts a message to `window` each time.
struct PollingService {
  Window* window = nullptr;
  int runs = 0;
};
// The run number travels in wParam, so a recorded message shows which run posted it.
void PollAndPost(void* context) {
  auto* service = static_cast<PollingService*>(context);
  ++service->runs;
  plat::PostWindowMessage(service->window, plat::kMsgUser + 9, WParam(service->runs), 0);
}

TEST_F(WindowTest, PumpHooksRunOncePerPassAndTheirMessagesArriveInIt) {
  PollingService service{window_};
  plat::AddPumpHook(PollAndPost, &service);
  // A hook is identified by function and context together. Adding the same pair again has no
  // effect; otherwise the first pass would count two runs.
  plat::AddPumpHook(PollAndPost, &service);  // once only
  EXPECT_TRUE(plat::PostWindowMessage(window_, plat::kMsgUser + 1, 0, 0));
  // The queued message first; the hook runs when the queue runs empty, and what it
  // posts is handed out in the same pass, but it does not run again in that pass
  // even though it posts every time.
  EXPECT_TRUE(plat::PumpWindowMessages());
  // wParam 1 on the second message marks it as coming from the first run. A hook that ran again
  // whenever the queue emptied would keep this pass from ending, since each run posts another
  // message.
  const std::vector<Seen> first = {{window_, plat::kMsgUser + 1, 0, 0}, {window_, plat::kMsgUser + 9, 1, 0}};
  EXPECT_EQ(g_seen, first);
  EXPECT_EQ(service.runs, 1);
  g_seen.clear();
  EXPECT_TRUE(plat::PumpWindowMessages());
  EXPECT_EQ(service.runs, 2);
  // The second pass delivers just the message of the second run, so nothing was left over from the
  // first pass.
  EXPECT_EQ(g_seen.size(), 1u);
  // Must happen before the test returns, because the hook's context points at the local service.
  plat::RemovePumpHook(PollAndPost, &service);
  EXPECT_TRUE(plat::PumpWindowMessages());
  EXPECT_EQ(service.runs, 2);
}

// Answers -1 to the creation message, which makes WindowCreate give up and return null.
LResult RefusingProc(Window*, std::uint32_t msg, WParam, LParam) { return msg == plat::kMsgCreate ? -1 : 0; }

// Follows a window through its life: creation parameter, user data, lookup by title, destruction
// through its owner, and a creation that its own procedure refuses.
TEST_F(WindowTest, CreationDataOwnersAndRefusal) {
  int payload = 0;
  plat::WindowDesc desc;
  desc.title = "CD";
  desc.proc = RecordingProc;
  desc.flags = plat::kWindowHidden;
  desc.owner = window_;
  desc.createParam = &payload;
  Window* cd = plat::WindowCreate(desc);
  ASSERT_NE(cd, nullptr);
  ASSERT_FALSE(g_seen.empty());
  // The creation parameter arrives in lParam of the very first message. The expected pointer is
  // cut to 32 bits in the same way as RecordingProc cuts the received one.
  EXPECT_EQ(g_seen[0], (Seen{cd, plat::kMsgCreate, 0, std::uint32_t(reinterpret_cast<std::uintptr_t>(&payload))}));
  plat::WindowSetUserData(cd, &payload);
  EXPECT_EQ(plat::WindowUserData(cd), &payload);
  EXPECT_EQ(plat::WindowFind("CD"), cd);

  // The owner takes its owned windows with it, owned ones first.
  Window* owner = window_;
  // Without this the creation message checked above would count towards the two expected destroy
  // messages.
  g_seen.clear();
  plat::WindowDestroy(owner);
  // The fixture's window is gone, so TearDown must not be left with the dead handle.
  window_ = nullptr;
  ASSERT_EQ(g_seen.size(), 2u);
  EXPECT_EQ(g_seen[0].window, cd);
  EXPECT_EQ(g_seen[1].window, owner);
  EXPECT_FALSE(plat::WindowExists(cd));
  plat::WindowDestroy(cd);  // a second destroy of a dead handle is harmless
  // User data of a dead handle reads as null, not as the payload stored before.
  EXPECT_EQ(plat::WindowUserData(cd), nullptr);

  desc.proc = RefusingProc;
  // The former owner was destroyed above, so the description must not name it again. That leaves
  // the procedure's refusal as the reason for the null result.
  desc.owner = nullptr;
  EXPECT_EQ(plat::WindowCreate(desc), nullptr);
}

// Short form for the expected tables. The flags are, in order: extended key, alt held, key was
// down before, key is going up. A first press has the last two clear, a repeat sets only the
// third, and a release sets both.
constexpr std::uint32_t Bits(std::uint32_t scan, bool ext, bool alt, bool was, bool up) {
  return plat::KeyMessageBits(scan, ext, alt, was, up);
}

// One row of the keyboard table. The events are stored as callables, because the table is built in
// full before the first case runs and injecting at that point would mix the cases.
struct KeyCase {
  const char* name;
  std::vector<std::function<void()>> events;
  std::vector<std::tuple<std::uint32_t, WParam, std::uint32_t>> want;  // message, wParam, lParam
};

TEST_F(WindowTest, KeyEventsBecomeKeyMessagesWithTheirBits) {
  using namespace plat;
  // The returned closure captures by copy, since the arguments are gone by the time the event is
  // run. Modifiers have to be stated for each event; they are not derived from earlier presses in
  // the same case.
  auto key = [](int usage, bool down, unsigned mods = 0, bool repeat = false) {
    return [=] { InjectKey(usage, down, mods, repeat); };
  };
  // Only the pointer is captured, which is enough because the table passes string literals.
  auto text = [](const char* t) { return [=] { InjectText(t); }; };
  // Usage codes of letters and of function keys run consecutively, so offsets select keys: A + 10
  // is K, A + 23 is X, F1 + 3 is F4 and F1 + 9 is F10.
  const int kA = kUsageA, kF4 = kUsageF1 + 3, kF10 = kUsageF1 + 9;
  // Characters from text events carry lParam 0, while control characters made from a key press
  // carry that key's bits. K is the 11th letter, so control+K gives character 11 and its text
  // event adds nothing. Left alt turns keys into system keys, and its own release has the alt bit
  // already clear; right alt produces ordinary key messages. In the text case, the bytes C3 A9
  // decode to E9 and pass, while E2 82 AC decodes to 20AC, which does not fit in 8 bits.
  const std::vector<KeyCase> cases = {
      {"press, repeat and release of A",
       {key(kA, true), text("a"), key(kA, true, 0, true), text("a"), key(kA, false)},
       {{kMsgKeyDown, 'A', Bits(0x1E, false, false, false, false)},
        {kMsgChar, 'a', 0},
        {kMsgKeyDown, 'A', Bits(0x1E, false, false, true, false)},
        {kMsgChar, 'a', 0},
        {kMsgKeyUp, 'A', Bits(0x1E, false, false, true, true)}}},
      {"alt+F4 are system keys with the alt bit",
       {key(kUsageLeftAlt, true, kInjectLeftAlt), key(kF4, true, kInjectLeftAlt), key(kF4, false, kInjectLeftAlt),
        key(kUsageLeftAlt, false)},
       {{kMsgSysKeyDown, kKeyAlt, Bits(0x38, false, true, false, false)},
        {kMsgSysKeyDown, kKeyF4, Bits(0x3E, false, true, false, false)},
        {kMsgSysKeyUp, kKeyF4, Bits(0x3E, false, true, true, true)},
        {kMsgSysKeyUp, kKeyAlt, Bits(0x38, false, false, true, true)}}},
      {"alt+letter types a system character",
       {key(kUsageLeftAlt, true, kInjectLeftAlt), key(kA + 23, true, kInjectLeftAlt), text("x"),
        key(kA + 23, false, kInjectLeftAlt), key(kUsageLeftAlt, false)},
       {{kMsgSysKeyDown, kKeyAlt, Bits(0x38, false, true, false, false)},
        {kMsgSysKeyDown, 'X', Bits(0x2D, false, true, false, false)},
        {kMsgSysChar, 'x', 0},
        {kMsgSysKeyUp, 'X', Bits(0x2D, false, true, true, true)},
        {kMsgSysKeyUp, kKeyAlt, Bits(0x38, false, false, true, true)}}},
      {"F10 alone is a system key",
       {key(kF10, true), key(kF10, false)},
       {{kMsgSysKeyDown, 0x79, Bits(0x44, false, false, false, false)},
        {kMsgSysKeyUp, 0x79, Bits(0x44, false, false, true, true)}}},
      {"a key pressed before alt is released as a normal key",
       {key(kUsageSpace, true), key(kUsageLeftAlt, true, kInjectLeftAlt), key(kUsageSpace, false, kInjectLeftAlt),
        key(kUsageLeftAlt, false)},
       {{kMsgKeyDown, kKeySpace, Bits(0x39, false, false, false, false)},
        {kMsgSysKeyDown, kKeyAlt, Bits(0x38, false, true, false, false)},
        {kMsgKeyUp, kKeySpace, Bits(0x39, false, false, true, true)},
        {kMsgSysKeyUp, kKeyAlt, Bits(0x38, false, false, true, true)}}},
      {"right-hand modifiers: shift by scan code, control and alt by the extended bit",
       {key(kUsageRightShift, true), key(kUsageRightShift, false), key(kUsageRightCtrl, true),
        key(kUsageRightCtrl, false), key(kUsageRightAlt, true, kInjectRightAlt), key(kUsageRightAlt, false)},
       {{kMsgKeyDown, kKeyShift, Bits(0x36, false, false, false, false)},
        {kMsgKeyUp, kKeyShift, Bits(0x36, false, false, true, true)},
        {kMsgKeyDown, kKeyControl, Bits(0x1D, true, false, false, false)},
        {kMsgKeyUp, kKeyControl, Bits(0x1D, true, false, true, true)},
        {kMsgKeyDown, kKeyAlt, Bits(0x38, true, false, false, false)},
        {kMsgKeyUp, kKeyAlt, Bits(0x38, true, false, true, true)}}},
      {"the line editor's control characters",
       {key(kUsageBackspace, true), key(kUsageBackspace, false), key(kUsageEscape, true), key(kUsageEscape, false),
        key(kUsageReturn, true), key(kUsageReturn, false), key(kUsageTab, true), key(kUsageTab, false)},
       {{kMsgKeyDown, kKeyBackspace, Bits(0x0E, false, false, false, false)},
        {kMsgChar, 8, Bits(0x0E, false, false, false, false)},
        {kMsgKeyUp, kKeyBackspace, Bits(0x0E, false, false, true, true)},
        {kMsgKeyDown, kKeyEscape, Bits(0x01, false, false, false, false)},
        {kMsgChar, 27, Bits(0x01, false, false, false, false)},
        {kMsgKeyUp, kKeyEscape, Bits(0x01, false, false, true, true)},
        {kMsgKeyDown, kKeyReturn, Bits(0x1C, false, false, false, false)},
        {kMsgChar, 13, Bits(0x1C, false, false, false, false)},
        {kMsgKeyUp, kKeyReturn, Bits(0x1C, false, false, true, true)},
        {kMsgKeyDown, kKeyTab, Bits(0x0F, false, false, false, false)},
        {kMsgChar, 9, Bits(0x0F, false, false, false, false)},
        {kMsgKeyUp, kKeyTab, Bits(0x0F, false, false, true, true)}}},
      {"control+letter gives its control character and no text",
       {key(kUsageLeftCtrl, true, kInjectCtrl), key(kA + 10, true, kInjectCtrl), text("k"),
        key(kA + 10, false, kInjectCtrl), key(kUsageLeftCtrl, false)},
       {{kMsgKeyDown, kKeyControl, Bits(0x1D, false, false, false, false)},
        {kMsgKeyDown, 'K', Bits(0x25, false, false, false, false)},
        {kMsgChar, 11, Bits(0x25, false, false, false, false)},
        {kMsgKeyUp, 'K', Bits(0x25, false, false, true, true)},
        {kMsgKeyUp, kKeyControl, Bits(0x1D, false, false, true, true)}}},
      {"arrows and the backquote key",
       {key(kUsageLeft, true), key(kUsageLeft, false), key(kUsageBackquote, true), text("`"),
        key(kUsageBackquote, false)},
       {{kMsgKeyDown, kKeyLeft, Bits(0x4B, true, false, false, false)},
        {kMsgKeyUp, kKeyLeft, Bits(0x4B, true, false, true, true)},
        {kMsgKeyDown, kKeyBackquote, Bits(0x29, false, false, false, false)},
        {kMsgChar, '`', 0},
        {kMsgKeyUp, kKeyBackquote, Bits(0x29, false, false, true, true)}}},
      {"text is 8-bit: Latin-1 passes, other characters are dropped",
       {text("\xC3\xA9"), text("\xE2\x82\xAC"), text("ab")},
       {{kMsgChar, 0xE9, 0}, {kMsgChar, 'a', 0}, {kMsgChar, 'b', 0}}},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears activation messages and the previous case, so that a failure stays within the case
    // named by the trace.
    g_seen.clear();
    for (const auto& e : c.events) e();
    // One pump handles the whole sequence, so the case also checks the order of key and text
    // messages among themselves.
    EXPECT_TRUE(plat::PumpWindowMessages());
    std::vector<std::tuple<std::uint32_t, WParam, std::uint32_t>> got;
    for (const Seen& s : InputSeen()) {
      EXPECT_EQ(s.window, window_);
      got.emplace_back(s.message, s.wParam, s.lParam);
    }
    // Compared without the window, which was checked for each message in the loop above.
    EXPECT_EQ(got, c.want);
    // Every case releases what it pressed, so no key code may still read as down. A key left down
    // would also turn the next case's first press into something else.
    for (int k = 0; k < 256; ++k) EXPECT_FALSE(plat::KeyIsDown(std::uint8_t(k))) << k;
  }
}

// Checks the polled key state next to the messages, and that losing focus brings both back to
// rest.
TEST_F(WindowTest, KeyStateFollowsTheKeysAndFocusLossReleasesThem) {
  using namespace plat;
  InjectKey(kUsageLeftShift, true, kInjectShift);
  InjectKey(kUsageA, true, kInjectShift);
  EXPECT_TRUE(PumpWindowMessages());
  // A left shift press sets two entries, the general shift and the left one, while the right one
  // stays up.
  EXPECT_TRUE(KeyIsDown(kKeyShift));
  EXPECT_TRUE(KeyIsDown(kKeyLShift));
  EXPECT_FALSE(KeyIsDown(kKeyRShift));
  EXPECT_TRUE(KeyIsDown('A'));
  g_seen.clear();

  // The keys are still held here. Their real releases would go to another program, so the window
  // layer has to make them up itself.
  InjectWindowEvent(InjectWindowEventKind::kFocusLost);
  EXPECT_TRUE(PumpWindowMessages());
  std::vector<std::uint32_t> messages;
  for (const Seen& s : g_seen) messages.push_back(s.message);
  // A fatal check, because the lines below index the vector. Two key releases come first, then
  // deactivation, loss of the keyboard focus and deactivation of the application.
  ASSERT_EQ(messages.size(), 5u);
  EXPECT_EQ(messages[0], kMsgKeyUp);
  EXPECT_EQ(messages[1], kMsgKeyUp);
  EXPECT_EQ(messages[2], kMsgActivate);
  // wParam 0 means going inactive; the regained focus below carries 1 in the same messages.
  EXPECT_EQ(g_seen[2].wParam, 0u);
  EXPECT_EQ(messages[3], kMsgKillFocus);
  EXPECT_EQ(messages[4], kMsgActivateApp);
  EXPECT_EQ(g_seen[4].wParam, 0u);
  EXPECT_FALSE(KeyIsDown('A'));
  EXPECT_FALSE(KeyIsDown(kKeyShift));
  EXPECT_EQ(ActiveWindow(), nullptr);

  g_seen.clear();
  InjectWindowEvent(InjectWindowEventKind::kFocusGained);
  EXPECT_TRUE(PumpWindowMessages());
  ASSERT_EQ(g_seen.size(), 3u);
  // On gaining focus the application message comes before the window's activation, the reverse of
  // their order on losing it.
  EXPECT_EQ(g_seen[0], (Seen{window_, kMsgActivateApp, 1, 0}));
  EXPECT_EQ(g_seen[1], (Seen{window_, kMsgActivate, 1, 0}));
  EXPECT_EQ(ActiveWindow(), window_);
}

// Checks button masks, packed positions and the cursor position that can be read at any time.
TEST_F(WindowTest, MouseButtonsAndMotion) {
  using namespace plat;
  InjectMouseMove(5, 6);
  InjectMouseMove(7, 8);  // runs of moves are coalesced
  InjectMouseButton(1, true, 10, 20);
  InjectMouseButton(3, true, 11, 21);
  InjectMouseButton(3, false, 11, 21);
  InjectMouseButton(1, false, 12, 22);
  // The last argument is the click count. A count of 2 still has to give a plain button-down
  // message for this window.
  InjectMouseButton(1, true, 12, 22, 2);  // no double clicks unless the window asks
  InjectMouseButton(1, false, 12, 22);
  EXPECT_TRUE(PumpWindowMessages());
  // wParam holds the buttons down after the event: pressing right while left is held gives both
  // bits, releasing right leaves the left bit, and releasing left leaves 0. Of the two moves only
  // the last position, 7,8, is delivered.
  const std::vector<Seen> want = {
      {window_, kMsgMouseMove, 0, MousePosition(7, 8)},
      {window_, kMsgLButtonDown, kMouseBitLeft, MousePosition(10, 20)},
      {window_, kMsgRButtonDown, kMouseBitLeft | kMouseBitRight, MousePosition(11, 21)},
      {window_, kMsgRButtonUp, kMouseBitLeft, MousePosition(11, 21)},
      {window_, kMsgLButtonUp, 0, MousePosition(12, 22)},
      {window_, kMsgLButtonDown, kMouseBitLeft, MousePosition(12, 22)},
      {window_, kMsgLButtonUp, 0, MousePosition(12, 22)},
  };
  EXPECT_EQ(InputSeen(), want);
  // Starting at -1 shows that GetCursorPos really writes both values. It reports the position of
  // the last mouse event, which here was a button and not a move.
  int x = -1, y = -1;
  GetCursorPos(x, y);
  EXPECT_EQ(x, 12);
  EXPECT_EQ(y, 22);
  // Takes effect at once; no pump is needed before the position is read back.
  SetCursorPos(320, 240);
  GetCursorPos(x, y);
  EXPECT_EQ(x, 320);
  EXPECT_EQ(y, 240);
}

// Lets the default procedure act on the messages, which turns a close request, or alt+F4, into the
// destruction of the window.
TEST_F(WindowTest, CloseAndAltF4GoThroughTheDefaultProcedure) {
  using namespace plat;
  g_defaults = true;
  InjectWindowEvent(InjectWindowEventKind::kClose);
  EXPECT_TRUE(PumpWindowMessages());
  // A lower bound, because only the first two messages matter here; destruction may record more
  // after them.
  ASSERT_GE(g_seen.size(), 2u);
  EXPECT_EQ(g_seen[0].message, kMsgClose);
  EXPECT_EQ(g_seen[1].message, kMsgDestroy);
  EXPECT_FALSE(WindowExists(window_));

  WindowDesc desc;
  desc.proc = RecordingProc;
  // The first window was destroyed by its close message, so the alt+F4 half needs a fresh one.
  // WindowActivate is not called on it, and the keys must reach it all the same.
  window_ = WindowCreate(desc);
  ASSERT_NE(window_, nullptr);
  g_seen.clear();
  InjectKey(kUsageLeftAlt, true, kInjectLeftAlt);
  InjectKey(kUsageF1 + 3, true, kInjectLeftAlt);
  EXPECT_TRUE(PumpWindowMessages());
  std::vector<std::uint32_t> messages;
  for (const Seen& s : g_seen) messages.push_back(s.message);
  // Alt and F4 arrive as system key presses. The default procedure then turns F4 into a system
  // command, the command into a close, and the close into the destruction.
  const std::vector<std::uint32_t> want = {kMsgSysKeyDown, kMsgSysKeyDown, kMsgSysCommand, kMsgClose, kMsgDestroy};
  EXPECT_EQ(messages, want);
  EXPECT_FALSE(WindowExists(window_));
  // The keys are still down; their releases go nowhere now but the state follows.
  InjectKey(kUsageF1 + 3, false, kInjectLeftAlt);
  InjectKey(kUsageLeftAlt, false);
  EXPECT_TRUE(PumpWindowMessages());
  // Key state is kept apart from windows: the releases are processed although there is no window
  // left to be told.
  EXPECT_FALSE(KeyIsDown(kKeyAlt));
  // Leaves TearDown a live window in place of the destroyed handle.
  window_ = WindowCreate(desc);
}

// Covers both ways to quit, the injected event and PostQuitMessage, and their order relative to
// posted messages.
TEST_F(WindowTest, QuitEndsThePumpAfterWhatWasQueuedBefore) {
  using namespace plat;
  PostWindowMessage(window_, kMsgUser, 1, 0);
  InjectQuit();
  // False is the signal to leave the main loop. The message posted before the quit has still been
  // delivered in this pass.
  EXPECT_FALSE(PumpWindowMessages());
  ASSERT_EQ(g_seen.size(), 1u);
  EXPECT_EQ(g_seen[0].message, kMsgUser);
  // The quit is used up by the pass that reported it, so pumping again succeeds.
  EXPECT_TRUE(PumpWindowMessages());  // handed out once

  g_seen.clear();
  // The quit is requested first, yet the message posted after it comes out first: a posted quit
  // waits until the queue holds nothing else.
  PostQuitMessage(3);
  PostWindowMessage(window_, kMsgUser, 2, 0);
  Message m;
  ASSERT_TRUE(PeekWindowMessage(m));
  EXPECT_EQ(m.message, kMsgUser);
  ASSERT_TRUE(PeekWindowMessage(m));
  EXPECT_EQ(m.message, kMsgQuit);
  // The exit code given to PostQuitMessage arrives in wParam, and the message belongs to no
  // window.
  EXPECT_EQ(m.wParam, 3u);
  EXPECT_EQ(m.window, nullptr);
  // The quit is removed when it is handed out and does not come back on the next look.
  EXPECT_FALSE(PeekWindowMessage(m));
}

TEST_F(WindowTest, TimersFireOnceWhenDueAndStopWhenKilled) {
  using namespace plat;
  // Timer 7 has an interval of 20 ms, so the sleep of 100 ms below covers about five of them.
  // Missed intervals do not pile up into several messages.
  ASSERT_TRUE(WindowSetTimer(window_, 7, 20));
  ASSERT_TRUE(WindowSetTimer(window_, 8, 3600000));  // an hour: never due here
  SleepMs(100);  // several intervals pass: still one message
  EXPECT_TRUE(PumpWindowMessages());
  std::vector<WParam> fired;
  for (const Seen& s : g_seen)
    if (s.message == kMsgTimer) fired.push_back(s.wParam);
  // The record contains the timer id in wParam, so this also shows that the hour-long timer 8
  // stayed quiet.
  EXPECT_EQ(fired, std::vector<WParam>{7});
  EXPECT_TRUE(WindowKillTimer(window_, 7));
  // Killing reports whether the timer existed, so a second kill of the same id fails.
  EXPECT_FALSE(WindowKillTimer(window_, 7));
  // Longer than the 20 ms interval, so timer 7 would be due again if it were still set.
  SleepMs(30);
  g_seen.clear();
  EXPECT_TRUE(PumpWindowMessages());
  EXPECT_TRUE(g_seen.empty());
  // A window's timers go with it.
  WindowDestroy(window_);
  // Timer 8 was never killed explicitly; the failure shows that the window's destruction removed
  // it. A dead handle cannot be given a new timer either.
  EXPECT_FALSE(WindowKillTimer(window_, 8));
  EXPECT_FALSE(WindowSetTimer(window_, 9, 1));
  // Keeps TearDown from working on the destroyed handle.
  window_ = nullptr;
}

// Letters and digits use their own character as key code, with lower case folded to upper, so both
// 'a' and 'A' would name the key 'A'. A character without a key gives -1.
TEST(Keys, CharactersMapToTheirKeysOnTheLayout) {
  EXPECT_EQ(plat::KeyCodeForChar('`'), plat::kKeyBackquote);
  EXPECT_EQ(plat::KeyCodeForChar('a'), 'A');
  EXPECT_EQ(plat::KeyCodeForChar('Q'), 'Q');
  EXPECT_EQ(plat::KeyCodeForChar('7'), '7');
  EXPECT_EQ(plat::KeyCodeForChar('-'), plat::kKeyMinus);
  EXPECT_EQ(plat::KeyCodeForChar('='), plat::kKeyEquals);
  EXPECT_EQ(plat::KeyCodeForChar('['), plat::kKeyLBracket);
  EXPECT_EQ(plat::KeyCodeForChar('\\'), plat::kKeyBackslash);
  EXPECT_EQ(plat::KeyCodeForChar(';'), plat::kKeySemicolon);
  EXPECT_EQ(plat::KeyCodeForChar('/'), plat::kKeySlash);
  EXPECT_EQ(plat::KeyCodeForChar('\x01'), -1);
}

// Checks the conversion of each pixel format to 0xRRGGBB without padding, and then the inputs that
// have to be refused.
TEST_F(WindowTest, PresentedFramesAreKeptInTheirFormats) {
  using namespace plat;
  Frame f;
  // Nothing has been presented yet, so there is no frame to hand out.
  EXPECT_FALSE(WindowLastFrame(window_, f));
  // 2 x 2 RGB565 with a padded pitch: white, red / green, blue.
  const std::uint16_t rgb565[2][3] = {{0xFFFF, 0xF800, 0x1234}, {0x07E0, 0x001F, 0x1234}};
  // The pitch is in bytes: three 16-bit values make 6, although only two are pixels. The third
  // column, 0x1234, must not turn up in the result.
  ASSERT_TRUE(WindowPresent(window_, rgb565, 2, 2, 6, PixelFormat::kRgb565));
  ASSERT_TRUE(WindowLastFrame(window_, f));
  EXPECT_EQ(f.width, 2);
  EXPECT_EQ(f.height, 2);
  EXPECT_EQ(f.pixels, (std::vector<std::uint32_t>{0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF}));

  const std::uint8_t indexed[3] = {0, 1, 2};
  // Entries not listed are zero. The top byte of an entry is ignored, so 0xFF708090 comes out as
  // 0x708090.
  std::uint32_t palette[256] = {0x102030, 0x405060, 0xFF708090};
  ASSERT_TRUE(WindowPresent(window_, indexed, 3, 1, 3, PixelFormat::kIndex8, palette));
  ASSERT_TRUE(WindowLastFrame(window_, f));
  EXPECT_EQ(f.pixels, (std::vector<std::uint32_t>{0x102030, 0x405060, 0x708090}));

  // The top byte is unused in this format and must be cleared in the kept frame.
  const std::uint32_t xrgb[1] = {0xAB123456};
  ASSERT_TRUE(WindowPresent(window_, xrgb, 1, 1, 4, PixelFormat::kXrgb8888));
  ASSERT_TRUE(WindowLastFrame(window_, f));
  EXPECT_EQ(f.pixels, std::vector<std::uint32_t>{0x123456});

  // Bad frames show nothing and leave the last one.
  EXPECT_FALSE(WindowPresent(window_, xrgb, 2, 1, 4, PixelFormat::kXrgb8888));  // pitch too small
  EXPECT_FALSE(WindowPresent(window_, indexed, 3, 1, 3, PixelFormat::kIndex8, nullptr));
  EXPECT_FALSE(WindowPresent(window_, nullptr, 1, 1, 4, PixelFormat::kXrgb8888));
  EXPECT_FALSE(WindowPresent(window_, xrgb, 0, 1, 4, PixelFormat::kXrgb8888));
  // The picture from before the refused calls must still be there, unchanged.
  ASSERT_TRUE(WindowLastFrame(window_, f));
  EXPECT_EQ(f.pixels, std::vector<std::uint32_t>{0x123456});

  // The game's screen is the mode it chose, whatever the player's desktop is.
  int dw = 0, dh = 0;
  DesktopSize(dw, dh);
  EXPECT_EQ(dw, 640);
  EXPECT_EQ(dh, 480);
  // A size with a zero dimension is ignored, so the width read back is still 640.
  SetDesktopSize(0, 600);
  DesktopSize(dw, dh);
  EXPECT_EQ(dw, 640);

  // A hidden window refuses a frame that the visible one accepted above.
  WindowDesc hidden;
  hidden.flags = kWindowHidden;
  Window* h = WindowCreate(hidden);
  EXPECT_FALSE(WindowPresent(h, xrgb, 1, 1, 4, PixelFormat::kXrgb8888));
  WindowDestroy(h);
}

// A frame that comes again is compared with the last one row by row and only its
// changed rows are converted: the kept picture must still be exactly the new frame,
// whatever changed (a row, the palette alone, the size or the format).
TEST_F(WindowTest, RepeatedFramesKeepExactlyTheNewPicture) {
  using namespace plat;
  // Every 5:6:5 value widens to 8 bits per channel by repeating its top bits.
  std::vector<std::uint16_t> all(65536);
  // The frame holds each of the 65536 possible values once, as 256 rows of 256 pixels, and pixel p
  // has the value p.
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = std::uint16_t(i);
  ASSERT_TRUE(WindowPresent(window_, all.data(), 256, 256, 512, PixelFormat::kRgb565));
  Frame f;
  ASSERT_TRUE(WindowLastFrame(window_, f));
  for (std::uint32_t p = 0; p < 65536; ++p) {
    const std::uint32_t r = p >> 11, g = (p >> 5) & 0x3F, b = p & 0x1F;
    // Repeating the top bits maps the largest value to exactly 255: a 5-bit 31 gives 248 | 7. A
    // red of 16 gives 128 | 4 = 132, and a green of 32 gives 128 | 2 = 130.
    const std::uint32_t want = (((r << 3) | (r >> 2)) << 16) | (((g << 2) | (g >> 4)) << 8) | ((b << 3) | (b >> 2));
    // Fatal, so a wrong conversion reports its first value instead of thousands.
    ASSERT_EQ(f.pixels[p], want) << "5:6:5 value " << p;
  }

  // One changed pixel of an otherwise equal frame.
  std::vector<std::uint32_t> want = f.pixels;
  // Row 7, column 3. The same buffer is changed in place and presented again, so the window needs
  // its own copy of the earlier frame to notice the difference.
  all[256 * 7 + 3] = 0xFFFF;
  want[256 * 7 + 3] = 0xFFFFFF;
  ASSERT_TRUE(WindowPresent(window_, all.data(), 256, 256, 512, PixelFormat::kRgb565));
  ASSERT_TRUE(WindowLastFrame(window_, f));
  EXPECT_EQ(f.pixels, want);
  // The same rows at another pitch are the same picture.
  std::vector<std::uint16_t> padded(258 * 256);
  // Each padded row is 258 values, or 516 bytes, of which the first 512 are the picture.
  for (int y = 0; y < 256; ++y) std::memcpy(&padded[std::size_t(y) * 258], &all[std::size_t(y) * 256], 512);
  ASSERT_TRUE(WindowPresent(window_, padded.data(), 256, 256, 516, PixelFormat::kRgb565));
  Frame again;
  ASSERT_TRUE(WindowLastFrame(window_, again));
  EXPECT_EQ(again.pixels, f.pixels);

  // Palette pictures: the same indexes under a new palette are a new picture.
  const std::uint8_t indexed[2][2] = {{0, 1}, {1, 0}};
  std::uint32_t palette[256] = {0x000010, 0x000020};
  ASSERT_TRUE(WindowPresent(window_, indexed, 2, 2, 2, PixelFormat::kIndex8, palette));
  // Only the palette changes; comparing index bytes alone would wrongly keep the old colours.
  palette[1] = 0x300000;
  ASSERT_TRUE(WindowPresent(window_, indexed, 2, 2, 2, PixelFormat::kIndex8, palette));
  ASSERT_TRUE(WindowLastFrame(window_, f));
  // The indexes read 0, 1, 1, 0, so the new colour of entry 1 fills the two middle pixels.
  EXPECT_EQ(f.pixels, (std::vector<std::uint32_t>{0x000010, 0x300000, 0x300000, 0x000010}));
  // The same bytes read as another format.
  const std::uint8_t bytes[4] = {0x00, 0xF8, 0x1F, 0x00};
  // Both calls pass the same four bytes. Read as little-endian 16-bit values they are 0xF800 and
  // 0x001F, pure red and pure blue, so a comparison of bytes alone would miss the new format.
  ASSERT_TRUE(WindowPresent(window_, bytes, 2, 2, 2, PixelFormat::kIndex8, palette));
  ASSERT_TRUE(WindowPresent(window_, bytes, 2, 1, 4, PixelFormat::kRgb565));
  ASSERT_TRUE(WindowLastFrame(window_, f));
  EXPECT_EQ(f.width, 2);
  EXPECT_EQ(f.height, 1);
  EXPECT_EQ(f.pixels, (std::vector<std::uint32_t>{0xFF0000, 0x0000FF}));
}

// Headless OpenGL: the offscreen video driver gives a context where Mesa has one.
// A window without a renderer shows the frame scaled into its own pixels, and after a
// frame in which some rows changed only the window rows that show them are written
// again: the result equals the changed frame scaled whole, the bars stay untouched and
// the rows reported cover every window row that changed.
TEST(ScaleFrameRows, ChangedRowsGiveThePictureOfTheWholeFrame) {
  // The picture is the rectangle in target pixels that the whole frame is scaled into; it may
  // reach beyond the target. The changed rows run from changedTop up to, but not including,
  // changedBottom.
  struct Case {
    const char* what;
    int targetW, targetH;
    plat::PixelRect picture;
    int changedTop, changedBottom;  // frame rows changed after the first picture
  };
  // The bars follow from keeping the aspect: 500 rows scale 640 columns to 667, and half of the
  // remaining 333 rounds to 167. In the tall window the scale is 1 and 240 rows remain above and
  // below.
  const Case cases[] = {
      {"twice the size", 1280, 960, {0, 0, 1280, 960}, 220, 228},
      {"wide window, bars left and right", 1000, 500, {167, 0, 667, 500}, 0, 3},
      {"tall window, bars above and below", 640, 960, {0, 240, 640, 480}, 477, 480},
      {"smaller than the frame", 320, 240, {0, 0, 320, 240}, 100, 103},
      {"picture partly outside the target", 700, 400, {-30, -40, 760, 570}, 5, 470},
  };
  // Fills the target beforehand, so a write outside the picture or into the row padding shows up.
  constexpr std::uint32_t kBar = 0xABCDEF;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    plat::Frame frame;
    frame.width = 640;
    frame.height = 480;
    frame.pixels.resize(640u * 480u);
    // The multiplier is odd, so the low 24 bits differ for all 307200 indexes. Every pixel has a
    // colour of its own, and one taken from the wrong place cannot pass.
    for (std::size_t i = 0; i < frame.pixels.size(); ++i) frame.pixels[i] = std::uint32_t(i * 2654435761u) & 0xFFFFFF;
    // Counted in pixels, not bytes. The three extra pixels per row catch code that takes the width
    // for the pitch.
    const std::size_t pitch = std::size_t(c.targetW) + 3;  // rows with padding
    std::vector<std::uint32_t> shown(pitch * std::size_t(c.targetH), kBar);
    plat::RowRange all = plat::ScaleFrameRows(frame, 0, frame.height, c.picture, shown.data(), c.targetW, c.targetH,
                                              pitch);
    // The reported rows are clipped to the target and both ends are included. For the last case
    // the picture spans rows -40 to 529, so 0 to 399 is expected in a target 400 high.
    EXPECT_EQ(all.first, std::max(c.picture.y, 0));
    EXPECT_EQ(all.last, std::min(c.picture.y + c.picture.height, c.targetH) - 1);
    // Nearest pixels, and nothing outside the picture.
    for (int y = 0; y < c.targetH; ++y)
      for (int x = 0; x < c.targetW; ++x) {
        const bool inside = x >= c.picture.x && x < c.picture.x + c.picture.width && y >= c.picture.y &&
                            y < c.picture.y + c.picture.height;
        const std::uint32_t got = shown[std::size_t(y) * pitch + std::size_t(x)];
        if (!inside) {
          ASSERT_EQ(got, kBar) << x << "," << y;
          continue;
        }
        // Nearest pixel by rounding down, multiplying before dividing. At twice the size column
        // 641 gives 641 * 640 / 1280 = 320; with the picture starting at -30, target column 0
        // gives 30 * 640 / 760 = 25.
        const int fx = (x - c.picture.x) * 640 / c.picture.width, fy = (y - c.picture.y) * 480 / c.picture.height;
        ASSERT_EQ(got, frame.pixels[std::size_t(fy) * 640 + std::size_t(fx)]) << x << "," << y;
      }
    // Kept to find out afterwards which target rows really changed.
    const std::vector<std::uint32_t> before = shown;
    // Flips the top bit of all three channels, so every pixel of the changed rows takes a new
    // colour.
    for (int y = c.changedTop; y < c.changedBottom; ++y)
      for (int x = 0; x < 640; ++x) frame.pixels[std::size_t(y) * 640 + std::size_t(x)] ^= 0x808080;
    // Draws only the changed rows over the earlier picture. In the half-size case frame rows 100
    // to 102 are shown by target rows 50 and 51 alone, as row 101 is skipped.
    const plat::RowRange changed = plat::ScaleFrameRows(frame, c.changedTop, c.changedBottom, c.picture,
                                                        shown.data(), c.targetW, c.targetH, pitch);
    // A fresh target drawn in full from the changed frame is the reference. Equality also covers
    // the bars and the padding.
    std::vector<std::uint32_t> whole(pitch * std::size_t(c.targetH), kBar);
    plat::ScaleFrameRows(frame, 0, frame.height, c.picture, whole.data(), c.targetW, c.targetH, pitch);
    EXPECT_TRUE(shown == whole);
    ASSERT_LE(changed.first, changed.last);
    for (int y = 0; y < c.targetH; ++y) {
      // Compares full rows including their padding.
      const bool differs = !std::equal(before.begin() + std::ptrdiff_t(std::size_t(y) * pitch),
                                       before.begin() + std::ptrdiff_t(std::size_t(y + 1) * pitch),
                                       shown.begin() + std::ptrdiff_t(std::size_t(y) * pitch));
      if (differs) EXPECT_TRUE(y >= changed.first && y <= changed.last) << "row " << y << " not reported";
      // The range has to be tight as well: its first and last rows must really have changed, so
      // reporting the whole picture would fail.
      if (y == changed.first || y == changed.last) EXPECT_TRUE(differs) << "row " << y << " reported unchanged";
    }
  }
  // Nothing to draw: an empty frame, no rows, a picture wholly outside.
  plat::Frame empty;
  std::vector<std::uint32_t> target(64, kBar);
  // An empty range is expressed by first being greater than last, which a caller has to test
  // before using it.
  const plat::RowRange none = plat::ScaleFrameRows(empty, 0, 10, {0, 0, 8, 8}, target.data(), 8, 8, 8);
  EXPECT_GT(none.first, none.last);
  plat::Frame one;
  one.width = one.height = 1;
  one.pixels = {0x123456};
  const plat::RowRange noRows = plat::ScaleFrameRows(one, 0, 0, {0, 0, 8, 8}, target.data(), 8, 8, 8);
  EXPECT_GT(noRows.first, noRows.last);
  // The picture begins at column 8, just past the right edge of a target 8 pixels wide.
  const plat::RowRange outside = plat::ScaleFrameRows(one, 0, 1, {8, 0, 8, 8}, target.data(), 8, 8, 8);
  EXPECT_GT(outside.first, outside.last);
  // All 64 pixels keep their fill, so none of the three calls wrote anything.
  EXPECT_EQ(std::count(target.begin(), target.end(), kBar), 64);
}

// Draws one clear through a real context and reads a pixel back; it is skipped where no context
// can be created.
TEST(GlWindow, HeadlessContextDrawsAndReadsBack) {
  plat::WindowDesc desc;
  desc.flags = plat::kWindowOpenGl;
  desc.gl.colorBits = 16;
  desc.gl.depthBits = 16;
  Window* w = plat::WindowCreate(desc);
  if (!w) GTEST_SKIP() << "no OpenGL context here: " << plat::GlLastError();
  EXPECT_TRUE(plat::WindowHasGl(w));
  ASSERT_TRUE(plat::WindowGlMakeCurrent(w));
  int dw = 0, dh = 0;
  plat::WindowGlDrawableSize(w, dw, dh);
  // The description sets no size, so the drawable has the default of 640 x 480.
  EXPECT_EQ(dw, 640);
  EXPECT_EQ(dh, 480);
  using ClearColor = void (*)(float, float, float, float);
  using Clear = void (*)(unsigned);
  using ReadPixels = void (*)(int, int, int, int, unsigned, unsigned, void*);
  // The functions are looked up at run time, after the context was made current, because an OpenGL
  // entry point may depend on the current context.
  auto clearColor = reinterpret_cast<ClearColor>(plat::GlProcAddress("glClearColor"));
  auto clear = reinterpret_cast<Clear>(plat::GlProcAddress("glClear"));
  auto readPixels = reinterpret_cast<ReadPixels>(plat::GlProcAddress("glReadPixels"));
  ASSERT_TRUE(clearColor && clear && readPixels);
  clearColor(0.0f, 1.0f, 0.0f, 1.0f);
  clear(0x4000);  // colour buffer
  std::uint8_t px[4] = {};
  readPixels(10, 10, 1, 1, 0x1908, 0x1401, px);  // RGBA, unsigned bytes
  // Channels at zero or full strength read back exactly even with 16 colour bits. Alpha is not
  // compared, since none was asked for.
  EXPECT_EQ(px[0], 0);
  EXPECT_EQ(px[1], 255);
  EXPECT_EQ(px[2], 0);
  // The swap follows the read, because the back buffer's content is undefined after swapping.
  plat::WindowGlSwap(w);
  // The arguments describe a valid frame, so the refusal is due to the kind of window.
  EXPECT_FALSE(plat::WindowPresent(w, px, 1, 1, 4, plat::PixelFormat::kXrgb8888));  // GL windows swap instead
  plat::WindowDestroy(w);
}

// The player drags the window to another size: the program is told (a resize message
// with the game's size, as a window frame dragged sends), and the mouse is reported in
// game pixels of the picture scaled into the window with its aspect kept.
TEST(ShownWindow, AResizedWindowIsToldAndReportsTheMouseInGamePixels) {
  using namespace plat;
  // Headless, only an OpenGL window is a shown SDL window of a size of its own.
  WindowDesc desc;
  desc.proc = RecordingProc;
  desc.flags = kWindowOpenGl;
  desc.gl.colorBits = 16;
  desc.gl.depthBits = 16;
  Window* window = WindowCreate(desc);
  if (!window) GTEST_SKIP() << "no OpenGL context here: " << GlLastError();
  // This test does not use the fixture, so it activates and later drains its window itself.
  WindowActivate(window);
  struct Case {
    int windowW, windowH;  // the window's size
    int mouseX, mouseY;    // a position in it
    int gameX, gameY;      // the game pixel there
  };
  // For 1000 x 500 the picture is 667 wide and starts at column 167: mouse 510,260 gives (510 -
  // 167) * 640 / 667 = 329 and 260 * 480 / 500 = 249. Results round down, so 1279 of 1280 maps to
  // the last game column, 639.
  const Case cases[] = {
      {1280, 960, 0, 0, 0, 0},         // twice the game's size
      {1280, 960, 1279, 959, 639, 479},
      {1280, 960, 641, 481, 320, 240},
      {1000, 500, 510, 260, 329, 249},  // bars of 167 pixels left and right, scale 500/480
      {1000, 500, 167, 0, 0, 0},
      {640, 960, 320, 480, 320, 240},   // bars above and below
      {640, 960, 0, 240, 0, 0},
  };
  // A size that no case uses, so the first case is certain to be a change.
  ASSERT_TRUE(InjectWindowSize(window, 700, 700));
  EXPECT_TRUE(PumpWindowMessages());
  g_seen.clear();
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.windowW << "x" << c.windowH << " at " << c.mouseX << "," << c.mouseY);
    // Looks at the array element before this one, which works because c is a reference into cases.
    // Setting the size the window already has must not produce a size message.
    const bool changes = &c == cases || c.windowW != (&c)[-1].windowW || c.windowH != (&c)[-1].windowH;
    EXPECT_TRUE(InjectWindowSize(window, c.windowW, c.windowH));
    InjectMouseMove(c.mouseX, c.mouseY);
    EXPECT_TRUE(PumpWindowMessages());
    bool sized = false;
    for (const Seen& seen : g_seen)
      if (seen.message == kMsgSize) {
        sized = true;
        EXPECT_EQ(seen.wParam, WParam(kSizeRestored));
        EXPECT_EQ(seen.lParam, MousePosition(640, 480));  // the game's size, not the window's
      }
    EXPECT_EQ(sized, changes);
    // The size message falls outside the range InputSeen keeps, so the move is the only entry
    // expected.
    const std::vector<Seen> want = {{window, kMsgMouseMove, 0, MousePosition(c.gameX, c.gameY)}};
    EXPECT_EQ(InputSeen(), want);
    g_seen.clear();
  }
  // The destroy message is dispatched and forgotten here, so the record is empty for whichever
  // test runs next.
  WindowDestroy(window);
  Message m;
  while (PeekWindowMessage(m)) DispatchWindowMessage(m);
  g_seen.clear();
}

}  // namespace
