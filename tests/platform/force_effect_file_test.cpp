/*
 * Checks how the text form of a force effect becomes a ForceEffect, and how one stored on disk
 * reaches the haptic device. Parse hands literal text straight to the parser, so the first two
 * tests need no folder: one reads good texts field by field, the other expects a refusal with an
 * exact message and an untouched result. The last test goes from real files through ForceFeedback
 * to a recording device.
 */
#include "platform/input/force_effect_file.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/support/temp_folder.h"
#include "platform/system/files.h"

namespace {

using plat::ForceEffect;
using plat::ForceKind;

// Passes the length along with the bytes, so a zero byte inside the text reaches the parser
// instead of ending it.
Result Parse(const std::string& text, ForceEffect* out, std::string* error = nullptr) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  return plat::ParseForceEffectFile({bytes, text.size()}, out, error);
}

TEST(ForceEffectFile, ReadsPeriodicAndConditionEffects) {
  ForceEffect e;
  // Mixes both comment styles, both kinds of line break and a leading tab in one text.
  ASSERT_EQ(Parse("// a hit\r\ntype triangle\nduration 150000 ; µs\n\tmagnitude 8000\nperiod 30000\n"
                  "offset -200\nphase 18000\ngain 9000\ndirection -9000\ntrigger 3\nattack 1000 2000\n"
                  "fade 50000 0\nmagnitude 9000\n",
                  &e),
            kResultOk);
  EXPECT_EQ(e.kind, ForceKind::kTriangle);
  EXPECT_EQ(e.durationUs, 150000u);
  EXPECT_EQ(e.magnitude, 9000u);  // the later line holds
  EXPECT_EQ(e.periodUs, 30000u);
  EXPECT_EQ(e.offset, -200);
  EXPECT_EQ(e.phase, 18000u);
  EXPECT_EQ(e.gain, 9000u);
  EXPECT_EQ(e.direction, -9000);
  EXPECT_EQ(e.triggerButton, 3);
  EXPECT_EQ(e.attackTimeUs, 1000u);
  EXPECT_EQ(e.attackLevel, 2000u);
  EXPECT_EQ(e.fadeTimeUs, 50000u);

  ASSERT_EQ(Parse("type sine\nperiod 1000", &e), kResultOk);  // no final line break
  // e still holds 150000 and 9000 from the parse above, so these defaults show that a parse starts
  // from a fresh effect.
  EXPECT_EQ(e.durationUs, 1000u);                             // the default
  EXPECT_EQ(e.gain, 10000u);

  ASSERT_EQ(Parse("type damper\nduration infinite\ncondition 1 -500 6000 -6000 9000 8000 100\n", &e), kResultOk);
  EXPECT_EQ(e.kind, ForceKind::kDamper);
  EXPECT_EQ(e.durationUs, plat::kForceInfinite);
  EXPECT_EQ(e.axisCount, 1);
  // Axis 1 of the text is axes[0]. Of its six numbers the first is the offset, the third and fifth
  // are the negative coefficient and saturation, and the last is the dead band.
  EXPECT_EQ(e.axes[0].offset, -500);
  EXPECT_EQ(e.axes[0].negativeCoefficient, -6000);
  EXPECT_EQ(e.axes[0].negativeSaturation, 8000u);
  EXPECT_EQ(e.axes[0].deadBand, 100u);
  ASSERT_EQ(Parse("type spring\ncondition 2 1 2 3 4 5 6\n", &e), kResultOk);
  // Naming axis 2 alone still gives a count of two.
  EXPECT_EQ(e.axisCount, 2);
  EXPECT_EQ(e.axes[1].deadBand, 6u);
}

TEST(ForceEffectFile, RefusesDamagedFiles) {
  // A fault on a line is reported with its number; a missing type or period has none. The text
  // with the zero byte is built with its length, 20, because a plain literal would stop at the
  // zero.
  const struct {
    std::string text;
    const char* error;
  } cases[] = {
      {"", "no type"},
      {"duration 100\n", "no type"},
      {"type sine\n", "no period"},
      {"type cosine\nperiod 10\n", "line 1: type: unknown type"},
      {"type sine\nperiod 0\n", "line 2: period: out of range"},
      {"type sine\nperiod 10\nmagnitude 10001\n", "line 3: magnitude: out of range"},
      {"type sine\nperiod 10\nmagnitude -1\n", "line 3: magnitude: out of range"},
      {"type sine\nperiod 10\nmagnitude 12x\n", "line 3: magnitude: out of range"},
      {"type sine\nperiod 99999999999999999999\n", "line 2: period: out of range"},
      {"type sine\nperiod 10 20\n", "line 2: period: one number expected"},
      {"type sine\nperiod 10\ntrigger 33\n", "line 3: trigger: a button 0..32 expected"},
      {"type sine\nperiod 10\nattack 10\n", "line 3: attack: a time and a level 0..10000 expected"},
      {"type sine\nperiod 10\nloudness 3\n", "line 3: unknown setting loudness"},
      {"type sine\nperiod 10\ncondition 1 0 0 0 0 0 0\n", "line 3: condition: not for a periodic type"},
      {"type spring\nmagnitude 10\n", "line 2: only for a periodic type"},
      {"type spring\ncondition 3 0 0 0 0 0 0\n", "line 2: condition: an axis 1 or 2 and six numbers expected"},
      {"type spring\ncondition 1 0 0 0 -1 0 0\n", "line 2: condition: out of range"},
      {std::string("type sine\0period 10\n", 20), "not a text file"},
      {"type sine\nperiod 10\n" + std::string(plat::kForceEffectFileMax, ' '), "file too large"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 60));
    ForceEffect e;
    // A marker: a refused text must leave the caller's effect alone, also when its first lines
    // were good.
    e.magnitude = 1234;
    std::string error;
    EXPECT_EQ(Parse(c.text, &e, &error), kResultBadFileData);
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(e.magnitude, 1234u);  // untouched
  }
}

TEST(ForceEffectFile, ForceFeedbackMakesEffectsFromFiles) {
  testsupport::TempFolder folder;
  const std::string good = folder.Write("Effects/Hit.ffe", "type sawtooth_up\nduration 200000\nmagnitude 5000\nperiod 20000\n");
  const std::string bad = folder.Write("effects/bad.ffe", "type sawtooth_up\n");
  auto d = std::make_unique<plat::RecordingHapticDevice>();
  // ForceFeedback takes over the device, so this pointer is good only as long as forces lives.
  plat::RecordingHapticDevice* device = d.get();
  plat::ForceFeedback forces(std::move(d));
  plat::ForceEffectId id = plat::kNoForceEffect;
  ASSERT_EQ(forces.CreateFileEffect(good, id), kResultOk);
  ASSERT_EQ(device->calls.size(), 1u);
  EXPECT_EQ(device->calls[0].op, "new");
  EXPECT_EQ(device->calls[0].effect.wave, plat::HapticWave::kSawtoothUp);
  // Microseconds become milliseconds: 200000 gives 200 and 20000 gives 20. Magnitude 5000, half of
  // the top value 10000, gives 16384.
  EXPECT_EQ(device->calls[0].effect.lengthMs, 200u);
  EXPECT_EQ(device->calls[0].effect.periodMs, 20);
  EXPECT_EQ(device->calls[0].effect.magnitude, 16384);
  EXPECT_EQ(forces.CreateFileEffect(bad, id), kResultBadFileData);
  EXPECT_EQ(id, plat::kNoForceEffect);
  // A path that is no file gives kResultFail, which keeps it apart from damaged text.
  EXPECT_EQ(forces.CreateFileEffect(folder.str(), id), kResultFail);  // a folder
  EXPECT_EQ(device->calls.size(), 1u);
}

}  // namespace
