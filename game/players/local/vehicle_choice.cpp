// The local player's tick: the input handed to the game while driving, the vehicle
// choice in the bunker (the fire button takes the highlighted kind; the stick and
// joystick buttons 1 and 2 move the highlight), and its fire buttons.
#include <cstdint>

#include "game/core/data/db_schema.h"
#include "game/core/input/joystick.h"
#include "game/players/session/game_session.h"
#include "game/players/local/local_player.h"

namespace {

// Joystick buttons 1 and 2 of the tick words.
constexpr std::uint32_t kButton1 = 0x1;
constexpr std::uint32_t kButton2 = 0x2;
// Fire bits: pressed bits of the buttons 0..3, their changed bits cleared each tick.
constexpr std::uint32_t kFirePressedBits = 0x55;
constexpr std::uint32_t kFireButton0 = 0x1;
constexpr float kStickPush = 0.5f;

// The vehicle choice of one tick.
void ChoiceTick(LocalPlayer* p, const Joystick* j) {
  if (p->input.fireBits & kFireButton0) {
    if (!p->participant) return;
    const int kind = p->participant->highlightedKind;
    if (IsVehicleKind(kind) && p->participant->vehiclesLeft[kind - 13] > 0) {
      PlayPlayerSound(g_worldSettings.sfx.select_vehicle);
      p->bunkerSequence = kind;
    } else {
      PlayPlayerSound(g_worldSettings.sfx.alert);
    }
    return;
  }
  int direction = 0;
  if (p->input.y < -kStickPush)
    direction = 1;
  else if (p->input.y > kStickPush)
    direction = -1;
  bool fresh = false;
  if (j) {
    // A press is fresh when the button is down now and was not at the previous tick;
    // button 1 wins over button 2.
    const std::uint32_t pressed = j->buttonBits & ~j->previousButtonBits;
    if (pressed & kButton2) direction = -1, fresh = true;
    if (pressed & kButton1) direction = 1, fresh = true;
  }
  if (direction == 0) {
    p->timer = 0;  // the next push of the stick moves at once
    return;
  }
  if (!fresh && !RealTimePast(p->timer)) return;
  LocalPlayerMoveHighlight(p, direction);
  p->timer = std::int32_t(g_worldSettings.frameRealTimeMs + kChoiceRepeatMs);
}

}  // namespace

void LocalPlayer::TickControl() {
  Joystick* j = LocalPlayerJoystick(this);
  if (state == kLocalDriving && g_currentGame)
    g_currentGame->GameSessionSetInput(participant, input, kInputValidMs);
  else if (state == kLocalInBunker)
    ChoiceTick(this, j);
  input.fireBits &= kFirePressedBits;
  // Buttons tapped between two ticks were seen pressed by this one: now they go up, as
  // the release that came before it said.
  for (int button = 0; button < 4; ++button)
    if (fireReleaseAtTick & (1u << button))
      input.fireBits = (input.fireBits & ~(1u << (2 * button))) | (2u << (2 * button));
  firePressedSinceTick = 0;
  fireReleaseAtTick = 0;
  JoystickShiftButtons(j);
}

void LocalPlayerMoveHighlight(LocalPlayer* p, int direction) {
  if (!p || !p->participant || (direction != 1 && direction != -1)) return;
  std::int32_t& kind = p->participant->highlightedKind;
  int at = 0;
  while (at < 6 && kVehicleChoiceRow[at] != kind) ++at;
  if (at == 6) {
    // Not in the row: the tank, and the move from the tank's place.
    kind = kVehicleChoiceRow[0];
    at = 0;
  }
  const int to = at + direction;
  if (to < 0 || to >= 6) return;
  PlayPlayerSound(g_worldSettings.sfx.click_ammo);
  kind = kVehicleChoiceRow[to];
}

void LocalPlayer::LocalPlayerSetFire(int pressed, int button) {
  if (button == -1) button = weapon;
  // Two bits per button in the low byte: buttons past 3 have no place.
  if (button < 0 || button > 3) return;
  const int b = 2 * button;
  const std::uint8_t bit = std::uint8_t(1u << button);
  if (pressed) {
    firePressedSinceTick |= bit;
    fireReleaseAtTick &= std::uint8_t(~bit);
  } else if (firePressedSinceTick & bit) {
    // Let go before any tick saw the press: it stays pressed until the next tick, which
    // lets it go (a key tapped quicker than a tick would be lost).
    fireReleaseAtTick |= bit;
    return;
  }
  const std::uint32_t before = (input.fireBits >> b) & 1u, now = pressed ? 1u : 0u;
  input.fireBits = (input.fireBits & ~(3u << b)) | (now << b) | ((before ^ now) << (b + 1));
}

int LocalPlayer::LocalPlayerChooseVehicle(int kind) {
  // A side with a vehicle in play chooses nothing: the computer player stays in the
  // bunker's state while it drives, and a choice taken then would start a launch that
  // never comes (its small view left on the bunker's sequence for good).
  if (state != kLocalInBunker || !participant || participant->currentVehicle) return 0;
  if (IsVehicleKind(kind) && participant->vehiclesLeft[kind - 13] > 0) {
    PlayPlayerSound(g_worldSettings.sfx.select_vehicle);
    bunkerSequence = kind;
    return 1;
  }
  PlayPlayerSound(g_worldSettings.sfx.alert);
  return 0;
}
