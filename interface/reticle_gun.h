// What a screen module reads of a vehicle's gun for its reticle: a vehicle class whose
// reticle follows its gun derives from ReticleGunSubject beside its vehicle base, and
// the module finds it from the Vehicle it is handed.
#pragma once

class ReticleGunSubject {
 public:
  // The gun's pitch as drawn now, radians.
  virtual float ReticleGunPitch() = 0;
  // The kind's mode byte (the ASV's launcher state: 5 is down, with no reticle).
  virtual int ReticleModeByte() = 0;

 protected:
  ~ReticleGunSubject() = default;
};
