// SAM sites (object type 4): the launcher that rises out of a SAM emplacement when an
// enemy helicopter or jet flies within reach below the clouds, turns toward it
// (never aiming below the horizontal) and fires a standard missile at it every
// fire_rate ms while it stays within the inner range. A site counts itself in its
// target's samLocks for as long as it holds the target.
#pragma once

#include <cstdint>

#include "common/result.h"
#include "game/world/defences/emplacement.h"

inline constexpr std::uint8_t kSamAimed = 0x08;

class SamSite : public Emplacement {
 public:
  explicit SamSite(int index);
  void RemoveFromPlay() override;
  void TickUpdate() override;

  // Binds the site to the complex with the target (null: none): motor sound, base
  // lowered, rest angles; it joins the end of the active list.
  void Activate(Complex* complex, Vehicle* vehicle);
  // Takes the vehicle (null: none) as target; true when that changed the target. The
  // old target's samLocks goes down, a live new one's up.
  bool SetTarget(Vehicle* vehicle);

  std::int16_t fireCountdown = 0;

 private:
  // Raises or lowers the base, turns the post and pitches the launcher toward the
  // target (or back to rest) over dt seconds; in the tick (`tick`) it also sets the
  // aimed flag, between ticks it only moves the parts.
  void Aim(float dt, bool tick) override;
  void Fire();
};

class SamSiteManager : public ObjectManager {
 public:
  SamSiteManager() { type = 4; }

  std::uint16_t colourAllowance[17] = {};
  EmplacementRadii radii;
};

extern SamSiteManager g_samSiteManager;

// The pool size the database's obj_sam.max_active gives: the pool index is a byte,
// so a larger value is held to 255.
int SamPoolSize();
