/*
 * Builds window messages by hand, feeds them to GameWindowProc and checks three outcomes: the
 * commands that ran, the text left in the console's edit line, and the codes that key listeners
 * heard. A fixture starts the console and the key bindings on a hidden window and registers
 * recording commands, so a run shows up in g_calls as "name|args". g_textEntryMode decides whether
 * a key goes to a binding or to a text line, and it is shared state that the tests put back to 0.
 * The last fixture swaps the direct calls for injected key events that travel through the message
 * pump.
 */
#include "game/core/input/key_bindings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/core/console/console_test_util.h"
#include "game/app/app.h"
#include "game/core/console/console.h"
#include "game/net/chat/chat.h"
#include "platform/input/inject.h"
#include "platform/input/keys.h"
#include "platform/display/window.h"

namespace {

using consoletest::g_calls;
using consoletest::g_lines;
using Lines = std::vector<std::string>;

// One window message as the hook receives it.
struct Msg {
  std::uint32_t message;
  plat::WParam wParam;
  std::uint32_t lParam;
};

// KeyMessageBits takes the extended flag second and the was-down flag fourth, while this helper
// takes them in the opposite order, so Down(key, scan, true) is a repeat and an extended key needs
// all four arguments.
Msg Down(std::uint8_t key, std::uint32_t scan = 0, bool repeat = false, bool extended = false) {
  return {plat::kMsgKeyDown, key, plat::KeyMessageBits(scan, extended, false, repeat, false)};
}
// A release has both last flags set, since a key that goes up was down before.
Msg Up(std::uint8_t key, std::uint32_t scan = 0, bool extended = false) {
  return {plat::kMsgKeyUp, key, plat::KeyMessageBits(scan, extended, false, true, true)};
}
// The cast keeps a char with its high bit set from being sign-extended on its way into wParam.
Msg Char(char c) { return {plat::kMsgChar, static_cast<unsigned char>(c), 0}; }
Msg SysDown(std::uint8_t key, bool repeat = false) {
  // The scan code is the same for whichever key is passed, so the system-key cases tell F4, X and
  // F10 apart by wParam alone.
  return {plat::kMsgSysKeyDown, key, plat::KeyMessageBits(0x3E, false, true, repeat, false)};
}
Msg SysUp(std::uint8_t key) { return {plat::kMsgSysKeyUp, key, plat::KeyMessageBits(0x3E, false, true, true, true)}; }
Msg Mouse(std::uint32_t message) { return {message, 0, plat::MousePosition(10, 20)}; }
// A key pressed and released with its character between.
std::vector<Msg> Tap(std::uint8_t key, char c = 0) {
  // The scan code stays 0 here; cases that depend on it, such as left and right shift, call Down
  // directly. With c left at 0 no character message is made.
  std::vector<Msg> m{Down(key)};
  if (c) m.push_back(Char(c));
  m.push_back(Up(key));
  return m;
}
std::vector<Msg> Join(std::initializer_list<std::vector<Msg>> parts) {
  std::vector<Msg> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// What the fake prompt saw; it takes presses of Y.
std::vector<KeyEventCode> g_heard;
// Returning 0 takes the event and 1 passes it on. The mask drops the flag bits, so the press code
// 0x259 leaves 0x59, which is 'Y'; a release of Y matches the mask too but fails the press check.
int TakeKeyY(KeyEventCode code, std::uintptr_t context) {
  g_heard.push_back(code);
  return (code & 0xFF) == 'Y' && KeyEventIsPress(code) ? 0 : 1;
}

class KeyBindTest : public consoletest::ConsoleTest {
 protected:
  // The window has to exist before KeyBindInit, which fails without g_mainWindow. The recorded
  // lines are cleared last, so whatever the start printed does not count in a test.
  void SetUp() override {
    ConsoleTest::SetUp();
    plat::WindowDesc desc;
    desc.flags = plat::kWindowHidden;
    g_mainWindow = plat::WindowCreate(desc);
    ASSERT_NE(g_mainWindow, nullptr);
    ASSERT_EQ(ConsoleInit(), kResultOk);
    ASSERT_EQ(KeyBindInit(), kResultOk);
    // "help" is among the recording commands because bind and lock call it when their tokens are
    // missing.
    Register({"+fire", "-fire", "quit", "help", "f5", "conkey", "acmd", "ycmd", "word", "ls", "rs", "lc", "rc", "tabcmd"});
    g_textEntryMode = 0;
    g_heard.clear();
    g_lines.clear();
  }
  // Listeners are unlinked first because g_chain outlives a test: an ASSERT that fails there
  // returns before the removals at its end.
  void TearDown() override {
    KeyListenersUnlinkAll();
    UnbindAllKeys();
    ConsoleShutdown();
    g_textEntryMode = 0;
    plat::WindowDestroy(g_mainWindow);
    g_mainWindow = nullptr;
    ConsoleTest::TearDown();
  }
  // Returns a std::string so that comparisons look at the characters and not at the pointer.
  static std::string EditText() { return ConsoleEditLine()->text; }
};

TEST_F(KeyBindTest, MessageSequencesRunTheirBindings) {
  struct Case {
    const char* name;
    const char* setup;  // console lines run first
    // 0 is no text entry, 1 the open console, 2 the chat's input line.
    int mode;           // g_textEntryMode
    bool listener;      // a prompt taking presses of Y
    std::vector<Msg> messages;
    Lines calls;
    std::string edited;  // the console's edit line afterwards
  };
  // Asked at run time, because the console key's code is taken from the keyboard layout.
  const std::uint8_t kBackquote = ConsoleKey();
  // The raw codes 0x73, 0x74 and 0x79 are F4, F5 and F10. Only a command starting with '+' has a
  // release half, so letting go of RBUTTON adds no second "quit|". In the three-letter lock case
  // the progress runs 1, 2, 3 and fires; then A gives 1, the second A resets to 0 without counting
  // as a new start, B and C miss, and the last A B C fires again. That makes two calls, where a
  // restart on the second A would have made three.
  const std::vector<Case> cases = {
      {"a held +fire key runs one press and one release",
       "bind SPACE +fire",
       0,
       false,
       {Down(' '), Char(' '), Down(' ', 0, true), Char(' '), Down(' ', 0, true), Char(' '), Up(' ')},
       {"+fire|", "-fire|"},
       ""},
      {"text entry: letters go to the editor, ESC, F5 and the console key still run",
       "bind A acmd; bind ESC quit; bind F5 f5; bind ` conkey",
       1,
       false,
       Join({Tap('A', 'a'), Tap('B', 'b'), Tap(plat::kKeyEscape, 27), Tap(0x74), Tap(kBackquote, '`')}),
       {"quit|", "f5|", "conkey|"},
       "ab"},
      {"with the console open TAB runs its binding (which closes it) and types nothing",
       "bind TAB tabcmd",
       1,
       false,
       Join({Tap('A', 'a'), Tap(plat::kKeyTab, '\t')}),
       {"tabcmd|"},
       "a"},
      {"the chat's input line keeps TAB",
       "bind TAB tabcmd",
       2,
       false,
       Tap(plat::kKeyTab, '\t'),
       {},
       ""},
      {"the chat's input line takes letters too, ESC still runs",
       "bind A acmd; bind ESC quit",
       2,
       false,
       Join({Tap('A', 'a'), Tap(plat::kKeyEscape, 27)}),
       {"quit|"},
       ""},
      {"without text entry a bound key's character goes nowhere",
       "bind A acmd",
       0,
       false,
       Tap('A', 'a'),
       {"acmd|"},
       ""},
      {"a prompt takes its key and the character of that press",
       "bind Y ycmd",
       1,
       true,
       Join({Tap('Y', 'y'), Tap('N', 'n')}),
       {},
       "n"},
      {"alt+F4 is the escape press only; other system keys run nothing",
       "bind ESC +fire; bind X acmd; bind F10 f5",
       0,
       false,
       {SysDown(0x73), SysDown(0x73, true), SysUp(0x73), SysDown('X'), SysUp('X'), SysDown(0x79), SysUp(0x79)},
       {"+fire|"},
       ""},
      {"alt+F4 runs the escape binding while the console is open",
       "bind ESC quit",
       1,
       false,
       {SysDown(0x73), SysUp(0x73)},
       {"quit|"},
       ""},
      {"lock: A B C fires, A A B C does not, A B C fires again",
       "lock abc word",
       0,
       false,
       Join({Tap('A'), Tap('B'), Tap('C'), Tap('A'), Tap('A'), Tap('B'), Tap('C'), Tap('A'), Tap('B'), Tap('C')}),
       {"word|", "word|"},
       ""},
      {"lock: repeats and releases do not move the word",
       "lock ab word",
       0,
       false,
       {Down('A'), Down('A', 0, true), Up('A'), Down('B'), Up('B')},
       {"word|"},
       ""},
      {"modifier sides come from the scan code and the extended bit",
       "bind LSHIFT ls; bind RSHIFT rs; bind LCONTROL lc; bind RCONTROL rc",
       0,
       false,
       {Down(plat::kKeyShift, 0x2A), Down(plat::kKeyShift, 0x36), Down(plat::kKeyControl, 0x1D),
        Down(plat::kKeyControl, 0x1D, false, true)},
       {"ls|", "rs|", "lc|", "rc|"},
       ""},
      {"mouse buttons run LBUTTON and RBUTTON",
       "bind LBUTTON +fire; bind RBUTTON quit",
       0,
       false,
       {Mouse(plat::kMsgLButtonDown), Mouse(plat::kMsgLButtonUp), Mouse(plat::kMsgRButtonDown),
        Mouse(plat::kMsgRButtonUp), Mouse(plat::kMsgLButtonDoubleClick), Mouse(plat::kMsgMouseMove)},
       {"+fire|", "-fire|", "quit|"},
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UnbindAllKeys();
    // The cursor and end pointers point into text, so they return to its start together with the
    // terminator.
    ConsoleEditLine()->text[0] = '\0';
    ConsoleEditLine()->cursor = ConsoleEditLine()->end = ConsoleEditLine()->text;
    ASSERT_EQ(ExecuteCommandLine(c.setup), kResultOk);
    // Cleared after the setup line, so only what the messages cause is compared.
    g_calls.clear();
    KeyListener prompt;
    KeyListenerInit(&prompt, TakeKeyY, 7);
    if (c.listener) KeyListenerEnable(&prompt, 1, 0);
    g_textEntryMode = c.mode;
    for (const Msg& m : c.messages) GameWindowProc(g_mainWindow, m.message, m.wParam, plat::LParam(m.lParam));
    // The prompt is a local of this pass and must leave the chain before it goes out of scope. In
    // cases without a listener this removes one that was never enabled.
    KeyListenerRemove(&prompt);
    g_textEntryMode = 0;
    EXPECT_EQ(g_calls, c.calls);
    EXPECT_EQ(EditText(), c.edited);
  }
}

TEST_F(KeyBindTest, ListenersHearKeyCodesAndCharacters) {
  KeyListener prompt;
  KeyListenerInit(&prompt, TakeKeyY, 0);
  KeyListenerEnable(&prompt, 1, 0);
  // Four kinds of event in one run: press, character, repeat and release. Y is the one key that
  // gets taken, and the extended arrow key after it shows that taking one press does not silence
  // later ones.
  const Msg seq[] = {Down('N', 0x31), Char('n'), Down('N', 0x31, true), Up('N', 0x31), Down('Y', 0x15),
                     Char('y'), Down(plat::kKeyLeft, 0x4B, false, true)};
  for (const Msg& m : seq) GameWindowProc(g_mainWindow, m.message, m.wParam, plat::LParam(m.lParam));
  // Presses carry 0x200, repeats 0x4000, releases 0xC000, the extended bit 0x100; the
  // character of the taken press never arrives.
  EXPECT_EQ(g_heard, (std::vector<KeyEventCode>{0x24E, 'n', 0x424E, 0xC24E, 0x259, 0x325}));
  EXPECT_TRUE(KeyEventIsPress(0x325));
  EXPECT_TRUE(KeyEventIsPress(0x424E));  // a repeat is a press too
  // A release carries 0x200 and 0x4000 just as a repeat does, so only the 0x8000 bit tells the two
  // apart.
  EXPECT_FALSE(KeyEventIsPress(0xC24E));
  EXPECT_FALSE(KeyEventIsPress('n'));
  KeyListenerRemove(&prompt);
}

// Listeners are asked by priority, equal priorities in the order they were enabled,
// and a callback may remove its own listener while it is asked.
std::vector<int> g_asked;
// Static so that Ask can reach entry 2 by address; each index doubles as the context passed to the
// callback.
KeyListener g_chain[4];
// Listener 0 takes every event and the others pass it on, so the chain is walked to its lowest
// priority.
int Ask(KeyEventCode, std::uintptr_t id) {
  g_asked.push_back(int(id));
  // The removal happens in the middle of the walk, which must still go on to listener 0
  // afterwards.
  if (id == 2) KeyListenerRemove(&g_chain[2]);
  return id == 0 ? 0 : 1;
}

TEST_F(KeyBindTest, ListenersAreAskedByPriority) {
  for (int i = 0; i < 4; ++i) KeyListenerInit(&g_chain[i], Ask, std::uintptr_t(i));
  KeyListenerEnable(&g_chain[0], 1, 1);
  KeyListenerEnable(&g_chain[1], 1, 5);
  KeyListenerEnable(&g_chain[2], 1, 5);
  KeyListenerEnable(&g_chain[3], 1, 9);
  ASSERT_EQ(ExecuteCommandLine("bind A acmd"), kResultOk);
  g_asked.clear();
  GameWindowProc(g_mainWindow, plat::kMsgKeyDown, 'A', 0);
  // The priorities are 1, 5, 5 and 9 for listeners 0 to 3: 3 comes first, then 1 and 2 in the
  // order they were enabled, then 0.
  EXPECT_EQ(g_asked, (std::vector<int>{3, 1, 2, 0}));
  EXPECT_TRUE(g_calls.empty());  // listener 0 took the key
  g_asked.clear();
  // An lParam of 0 has no was-down bit, so this counts as a fresh press although no release came
  // between. Listener 2 removed itself during the first one.
  GameWindowProc(g_mainWindow, plat::kMsgKeyDown, 'A', 0);
  EXPECT_EQ(g_asked, (std::vector<int>{3, 1, 0}));
  // Disabled, the last listener no longer takes keys and the binding runs.
  KeyListenerEnable(&g_chain[0], 0, 1);
  KeyListenerRemove(&g_chain[1]);
  KeyListenerRemove(&g_chain[3]);
  g_asked.clear();
  GameWindowProc(g_mainWindow, plat::kMsgKeyDown, 'A', 0);
  EXPECT_TRUE(g_asked.empty());
  // g_calls is not cleared between the presses, so a single entry also proves that the second
  // press ran nothing.
  EXPECT_EQ(g_calls, Lines{"acmd|"});
}

// Key names match in any case, and g_keyBindings is indexed by the key's code. A null command
// removes the binding.
TEST_F(KeyBindTest, BindNamesKeysAndRefusesBadOnes) {
  EXPECT_EQ(BindKey("esc", "quit"), kResultOk);
  EXPECT_NE(g_keyBindings[0x1B], nullptr);
  EXPECT_EQ(BindKey("Esc", nullptr), kResultOk);
  EXPECT_EQ(g_keyBindings[0x1B], nullptr);
  EXPECT_EQ(BindKey("rshift", "rs"), kResultOk);
  EXPECT_NE(g_keyBindings[0xA1], nullptr);
  EXPECT_EQ(BindKey("num_.", "quit"), kResultOk);
  EXPECT_NE(g_keyBindings[0x6E], nullptr);

  ASSERT_EQ(BindKey("A", "acmd"), kResultOk);
  // Kept to show that a refused command leaves the existing list in place.
  CommandList* before = g_keyBindings[plat::kKeyA];
  g_lines.clear();
  EXPECT_EQ(BindKey("f17", "quit"), kResultFail);
  EXPECT_EQ(BindKey("averyveryveryveryveryveryverylongname", "quit"), kResultFail);
  // A command of 300 characters is refused with a different result than an unknown key name, and
  // the console's bind command hands the same result back.
  EXPECT_EQ(BindKey("A", std::string(300, 'x').c_str()), kResultBadArgument);
  EXPECT_EQ(ExecuteCommandLine(("bind A \"" + std::string(300, 'y') + "\"").c_str()), kResultBadArgument);
  // An ASSERT, because the lines are indexed next; each of the four refusals must print exactly
  // one line. The first shows the name in capitals though it was given as "f17".
  ASSERT_EQ(g_lines.size(), 4u);
  EXPECT_EQ(g_lines[0], "ERROR: Unknown keyname \"F17\".");
  EXPECT_EQ(g_lines[1].rfind("ERROR: Unknown keyname \"AVERYVERY", 0), 0u) << g_lines[1];
  EXPECT_EQ(g_lines[2].rfind("ERROR: ", 0), 0u) << g_lines[2];
  EXPECT_EQ(g_lines[3].rfind("ERROR: ", 0), 0u) << g_lines[3];
  EXPECT_EQ(g_keyBindings[plat::kKeyA], before);  // still bound as before

  // Missing tokens show the command's help; "lock" has dropped its trigger.
  ASSERT_EQ(ExecuteCommandLine("lock ab word"), kResultOk);
  // Both commands report success even with their tokens missing; the only sign is the help call
  // that names each one.
  EXPECT_EQ(ExecuteCommandLine("bind; lock ab"), kResultOk);
  EXPECT_EQ(g_calls, (Lines{"help|bind", "help|lock"}));
  g_calls.clear();
  // Had the trigger "ab" survived, B would have added "word|" after A's own binding.
  GameWindowProc(g_mainWindow, plat::kMsgKeyDown, 'A', 0);
  GameWindowProc(g_mainWindow, plat::kMsgKeyDown, 'B', 0);
  EXPECT_EQ(g_calls, Lines{"acmd|"});

  // Commands with blanks and ';' are quoted.
  g_calls.clear();
  // The quotes keep the ';' inside the binding. The press runs both commands in order, and the
  // release runs only the '+' one, with the same arguments "1 2".
  ASSERT_EQ(ExecuteCommandLine("bind q \"+fire 1 2; quit\""), kResultOk);
  GameWindowProc(g_mainWindow, plat::kMsgKeyDown, 'Q', 0);
  GameWindowProc(g_mainWindow, plat::kMsgKeyUp, 'Q', plat::LParam(plat::kKeyBitReleased | plat::kKeyBitWasDown));
  EXPECT_EQ(g_calls, (Lines{"+fire|1 2", "quit|", "-fire|1 2"}));
}

TEST_F(KeyBindTest, InitNeedsTheWindowAndTakesTheLayout) {
  // The layout rows have their codes (a US layout offscreen), and the console key is
  // the backquote's.
  const KeyName* keys = KeyNameTable();
  EXPECT_EQ(std::string(keys[kKeyNameCount - 1].name), "PAUSE");
  // The table has one row past kKeyNameCount, whose null name ends it.
  EXPECT_EQ(keys[kKeyNameCount].name, nullptr);
  for (int i = 0; i < kKeyNameCount; ++i) EXPECT_NE(keys[i].code, 0) << keys[i].name;
  EXPECT_EQ(keys[FindKeyName("`")].code, plat::kKeyBackquote);
  EXPECT_EQ(ConsoleKey(), plat::kKeyBackquote);
  EXPECT_EQ(keys[FindKeyName("/")].code, plat::kKeySlash);

  // A second start finds its commands registered: it fails and frees the bindings.
  ASSERT_EQ(BindKey("A", "acmd"), kResultOk);
  EXPECT_EQ(KeyBindInit(), kResultAlreadyRegistered);
  EXPECT_EQ(g_keyBindings[plat::kKeyA], nullptr);

  // With the commands still registered, the next start could fail for that reason and hide the
  // check for the window.
  UnregisterCommands(KeyBindTag());
  plat::Window* window = g_mainWindow;
  g_mainWindow = nullptr;
  EXPECT_EQ(KeyBindInit(), kResultFail);
  // A failed start must leave none of its commands behind.
  EXPECT_EQ(FindCommand("bind"), nullptr);
  // Put back so that TearDown destroys the real window.
  g_mainWindow = window;
}

TEST_F(KeyBindTest, AnswersOfTheHook) {
  struct Case {
    std::uint32_t message;
    plat::WParam wParam;
    plat::LResult answer;
  };
  // Z has no binding here and is still answered 0, so the answer does not depend on a command
  // having run. The monitor-power row has an extra low bit set, which the hook must ignore when it
  // compares the command.
  const Case cases[] = {
      {plat::kMsgSysCommand, plat::kSysCommandScreenSave, 0},
      {plat::kMsgSysCommand, plat::kSysCommandMonitorPower | 2, 0},
      {plat::kMsgActivateApp, 0, 1},  // the player may switch away
      {plat::kMsgActivateApp, 1, 1},
      {plat::kMsgMouseMove, 0, 1},
      {plat::kMsgRButtonDoubleClick, 0, 1},
      {plat::kMsgLButtonDown, 0, 0},
      {plat::kMsgKeyDown, 'Z', 0},
      {plat::kMsgChar, 'z', 0},
      {plat::kMsgUser, 0, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GameWindowProc(g_mainWindow, c.message, c.wParam, 0), c.answer) << std::hex << c.message;
  EXPECT_TRUE(plat::WindowExists(g_mainWindow));
  // Nothing was posted to take the foreground back.
  plat::Message m;
  while (plat::PeekWindowMessage(m)) EXPECT_NE(m.message, plat::kMsgActivateApp);
}

TEST_F(KeyBindTest, ReturnHidesTheChatMessages) {
  ASSERT_EQ(ExecuteCommandLine("bind RETURN quit"), kResultOk);
  g_chatMessagesShown = true;
  // The was-down bit makes this a repeat: hiding the messages happens for repeats too, while
  // bindings run on the first press only.
  GameWindowProc(g_mainWindow, plat::kMsgKeyDown, plat::kKeyReturn, plat::LParam(plat::kKeyBitWasDown));
  EXPECT_FALSE(g_chatMessagesShown);
  EXPECT_TRUE(g_calls.empty());  // a repeat runs no binding
}

TEST_F(KeyBindTest, MouseIsNormalisedTo640By480) {
  // The mapping is x / 320 - 1 and y / 240 - 1, without clamping: 1280 gives 3.
  const struct {
    int x, y;
    float mx, my;
  } cases[] = {{0, 0, -1.0f, -1.0f}, {320, 240, 0.0f, 0.0f}, {640, 480, 1.0f, 1.0f}, {1280, 960, 3.0f, 3.0f}};
  for (const auto& c : cases) {
    plat::SetCursorPos(c.x, c.y);
    PollMouse();
    EXPECT_FLOAT_EQ(MouseX(), c.mx) << c.x;
    EXPECT_FLOAT_EQ(MouseY(), c.my) << c.y;
  }
  // The last case left both values at 3, so the zeros can only come from the centred cursor being
  // polled.
  MouseCenter();
  PollMouse();
  EXPECT_FLOAT_EQ(MouseX(), 0.0f);
  EXPECT_FLOAT_EQ(MouseY(), 0.0f);
}

// Real key events through SDL and the pump reach the bindings of the game window.
class KeyPumpTest : public KeyBindTest {
 protected:
  // This second window has GameWindowProc as its own procedure and is activated to receive the
  // injected keys; g_mainWindow stays the hidden one. Pumping here uses up the messages of
  // creation and activation before the test starts.
  void SetUp() override {
    KeyBindTest::SetUp();
    plat::WindowDesc desc;
    desc.proc = GameWindowProc;
    window_ = plat::WindowCreate(desc);
    ASSERT_NE(window_, nullptr);
    plat::WindowActivate(window_);
    plat::PumpWindowMessages();
    g_calls.clear();
  }
  // The remaining messages are pumped while the console and the bindings still exist, since they
  // may end up in GameWindowProc.
  void TearDown() override {
    plat::WindowDestroy(window_);
    plat::PumpWindowMessages();
    KeyBindTest::TearDown();
  }
  plat::Window* window_ = nullptr;
};

TEST_F(KeyPumpTest, InjectedKeysReachTheirBindings) {
  ASSERT_EQ(ExecuteCommandLine("bind a +fire; bind esc quit; bind rshift rs"), kResultOk);
  plat::InjectKey(plat::kUsageA, true);
  plat::InjectText("a");
  // The last argument marks a repeat, so the two downs and one up of A give one "+fire|" and one
  // "-fire|".
  plat::InjectKey(plat::kUsageA, true, 0, true);
  plat::InjectText("a");
  plat::InjectKey(plat::kUsageA, false);
  plat::InjectKey(plat::kUsageRightShift, true, plat::kInjectShift);
  plat::InjectKey(plat::kUsageRightShift, false);
  // Alt+F4 is the escape key: the game window stays.
  plat::InjectKey(plat::kUsageLeftAlt, true, plat::kInjectLeftAlt);
  // Function keys have consecutive usages, so F1 + 3 is F4.
  plat::InjectKey(plat::kUsageF1 + 3, true, plat::kInjectLeftAlt);
  plat::InjectKey(plat::kUsageF1 + 3, false, plat::kInjectLeftAlt);
  plat::InjectKey(plat::kUsageLeftAlt, false);
  EXPECT_TRUE(plat::PumpWindowMessages());
  EXPECT_EQ(g_calls, (Lines{"+fire|", "-fire|", "rs|", "quit|"}));
  EXPECT_TRUE(plat::WindowExists(window_));

  // With the console open typed text reaches its edit line.
  g_calls.clear();
  // A is still bound to +fire, yet the open console gets the letter instead. The edit line holds a
  // single "a", so the two typed earlier without text entry never reached it.
  g_textEntryMode = 1;
  plat::InjectKey(plat::kUsageA, true);
  plat::InjectText("a");
  plat::InjectKey(plat::kUsageA, false);
  EXPECT_TRUE(plat::PumpWindowMessages());
  EXPECT_TRUE(g_calls.empty());
  EXPECT_EQ(EditText(), "a");
}

}  // namespace
