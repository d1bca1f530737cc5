/*
 * Turns the text of a force effect file into a ForceEffect, one setting per line. The raw bytes
 * are screened first, then each line is cut into words, the first word picks the setting, and the
 * rest are range-checked before being stored. Rules that span several lines, such as which
 * settings suit which type, wait until the whole text has been read. The result is built in a
 * local value and copied to the caller at the very end, so a failed parse leaves the caller's
 * effect untouched.
 */
#include "platform/input/force_effect_file.h"

#include <charconv>
#include <string_view>
#include <vector>

namespace plat {
namespace {

struct KindName {
  std::string_view name;
  ForceKind kind;
};
// Names are matched exactly, including case, so "Sine" is an unknown type.
constexpr KindName kKinds[] = {
    {"sine", ForceKind::kSine},         {"square", ForceKind::kSquare},
    {"triangle", ForceKind::kTriangle}, {"sawtooth_up", ForceKind::kSawtoothUp},
    {"sawtooth_down", ForceKind::kSawtoothDown}, {"spring", ForceKind::kSpring},
    {"damper", ForceKind::kDamper},     {"inertia", ForceKind::kInertia},
    {"friction", ForceKind::kFriction},
};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The words of one line, comments cut off.
std::vector<std::string_view> Words(std::string_view line) {
  // A comment may start inside a word: "gain 50#x" yields "gain" and "50". A single slash does not
  // start one.
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == ';' || line[i] == '#' || (line[i] == '/' && i + 1 < line.size() && line[i + 1] == '/')) {
      line = line.substr(0, i);
      break;
    }
  }
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    const std::size_t start = i;
    while (i < line.size() && !IsBlank(line[i])) ++i;
    // Trailing blanks leave start at the end of the line, and this test keeps them from adding an
    // empty word. The words are views into the file's bytes, not copies.
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

// Accepts a word only if all of it is a decimal integer within min..max, so "12ms" fails. On
// failure out keeps its old value.
bool Number(std::string_view word, std::int64_t min, std::int64_t max, std::int64_t& out) {
  // std::from_chars does not accept a leading plus sign, so it is dropped here.
  if (!word.empty() && word[0] == '+') word.remove_prefix(1);
  std::int64_t v = 0;
  const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), v);
  if (ec != std::errc() || end != word.data() + word.size() || v < min || v > max) return false;
  out = v;
  return true;
}

}  // namespace

Result ParseForceEffectFile(std::span<const std::uint8_t> file, ForceEffect* out, std::string* error) {
  auto fail = [error](int line, const std::string& why) {
    if (error) *error = line > 0 ? "line " + std::to_string(line) + ": " + why : why;
    return kResultBadFileData;
  };
  if (file.size() > kForceEffectFileMax) return fail(0, "file too large");
  // Bytes from 0x80 up pass, so UTF-8 text in comments is accepted.
  for (std::uint8_t b : file)
    if ((b < 0x20 && b != '\t' && b != '\r' && b != '\n') || b == 0x7F) return fail(0, "not a text file");

  ForceEffect e;
  e.durationUs = 1000;
  bool haveType = false, havePeriod = false, periodicSetting = false, conditionSetting = false, secondAxis = false;
  int periodicLine = 0, conditionLine = 0;
  const std::string_view text(reinterpret_cast<const char*>(file.data()), file.size());

  int lineNumber = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    ++lineNumber;
    std::size_t lf = text.find('\n', pos);
    // The last line may lack a newline; pos then ends up past the text and the loop stops.
    if (lf == std::string_view::npos) lf = text.size();
    const std::vector<std::string_view> w = Words(text.substr(pos, lf - pos));
    pos = lf + 1;
    if (w.empty()) continue;

    const std::string_view key = w[0];
    const std::size_t args = w.size() - 1;
    auto expect = [&](std::size_t n) { return args == n; };
    std::int64_t a = 0, b = 0;
    auto bad = [&](const char* what) { return fail(lineNumber, std::string(key) + ": " + what); };

    if (key == "type") {
      if (!expect(1)) return bad("one name expected");
      bool found = false;
      for (const KindName& k : kKinds)
        if (w[1] == k.name) {
          e.kind = k.kind;
          found = true;
        }
      if (!found) return bad("unknown type");
      haveType = true;
    } else if (key == "duration") {
      if (!expect(1)) return bad("one number expected");
      if (w[1] == "infinite") {
        e.durationUs = kForceInfinite;
      } else {
        // The upper limit stops one short of kForceInfinite, so an endless effect has to be asked
        // for by the word "infinite".
        if (!Number(w[1], 0, kForceInfinite - 1, a)) return bad("out of range");
        e.durationUs = std::uint32_t(a);
      }
    } else if (key == "gain") {
      if (!expect(1) || !Number(w[1], 0, kForceFull, a)) return bad("a number 0..10000 expected");
      e.gain = std::uint32_t(a);
    } else if (key == "direction") {
      if (!expect(1) || !Number(w[1], -360000, 360000, a)) return bad("a number -360000..360000 expected");
      e.direction = std::int32_t(a);
    } else if (key == "trigger") {
      if (!expect(1) || !Number(w[1], 0, 32, a)) return bad("a button 0..32 expected");
      e.triggerButton = int(a);
    } else if (key == "magnitude" || key == "offset" || key == "phase" || key == "period") {
      if (!expect(1)) return bad("one number expected");
      // A period of 0 is refused, and its upper limit still fits the 32-bit field.
      const bool ok = key == "magnitude" ? Number(w[1], 0, kForceFull, a)
                      : key == "offset"  ? Number(w[1], -kForceFull, kForceFull, a)
                      : key == "phase"   ? Number(w[1], 0, 35999, a)
                                         : Number(w[1], 1, 4000000000, a);
      if (!ok) return bad("out of range");
      if (key == "magnitude") e.magnitude = std::uint32_t(a);
      if (key == "offset") e.offset = std::int32_t(a);
      if (key == "phase") e.phase = std::uint32_t(a);
      if (key == "period") {
        e.periodUs = std::uint32_t(a);
        havePeriod = true;
      }
      periodicSetting = true;
      // Each such line overwrites the last, so a later error names the final one.
      periodicLine = lineNumber;
    } else if (key == "attack" || key == "fade") {
      if (!expect(2) || !Number(w[1], 0, kForceInfinite - 1, a) || !Number(w[2], 0, kForceFull, b))
        return bad("a time and a level 0..10000 expected");
      (key == "attack" ? e.attackTimeUs : e.fadeTimeUs) = std::uint32_t(a);
      (key == "attack" ? e.attackLevel : e.fadeLevel) = std::uint32_t(b);
      periodicSetting = true;
      periodicLine = lineNumber;
    } else if (key == "condition") {
      std::int64_t v[7];
      if (!expect(7) || !Number(w[1], 1, 2, v[0])) return bad("an axis 1 or 2 and six numbers expected");
      // Word i + 1 holds value i, because the key and the axis come first. Values 1 to 3 may be
      // negative, 4 to 6 may not: in "condition 2 0 5000 -5000 10000 10000 0", the -5000 is v[3],
      // the negative coefficient of axes[1].
      for (int i = 1; i <= 6; ++i) {
        const std::int64_t lo = i <= 3 ? -kForceFull : 0;
        if (!Number(w[std::size_t(i) + 1], lo, kForceFull, v[i])) return bad("out of range");
      }
      ForceCondition& c = e.axes[v[0] - 1];
      c.offset = std::int32_t(v[1]);
      c.positiveCoefficient = std::int32_t(v[2]);
      c.negativeCoefficient = std::int32_t(v[3]);
      c.positiveSaturation = std::uint32_t(v[4]);
      c.negativeSaturation = std::uint32_t(v[5]);
      c.deadBand = std::uint32_t(v[6]);
      // Once set this stays set, so the order of the condition lines does not matter.
      if (v[0] == 2) secondAxis = true;
      conditionSetting = true;
      conditionLine = lineNumber;
    } else {
      return fail(lineNumber, "unknown setting " + std::string(key));
    }
  }

  // These checks follow the loop because the type line may come after the settings that depend on
  // it.
  if (!haveType) return fail(0, "no type");
  if (IsPeriodic(e.kind)) {
    if (conditionSetting) return fail(conditionLine, "condition: not for a periodic type");
    if (!havePeriod) return fail(0, "no period");
  } else {
    if (periodicSetting) return fail(periodicLine, "only for a periodic type");
  }
  // A condition that describes only its first axis is a one-axis effect.
  if (!IsPeriodic(e.kind)) e.axisCount = secondAxis ? 2 : 1;
  *out = e;
  return kResultOk;
}

}  // namespace plat
