// The value packers over a full tick message: 16 participants, each sending its
// vehicle's state (position, orientation, three control rates, velocity, a turret's
// angle pair and a direction), packed into the message and read back as a receiver
// does. One iteration packs and unpacks the whole message.
//
// Against a peer, in the same process: the message's field numbers computed by the
// packers' rule (a double product, a double range map checked near the steps) and by
// the extended-precision rule they replace; the ratio is printed at the end.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "game/net/transport/net_buffer.h"
#include "game/net/transport/net_packers.h"

namespace {

// Builds one repeatable set of vehicle states and times two things from it: the whole message
// written to a buffer and read back, and the bare arithmetic that turns each value into its field
// number. The second works on a flat list of inputs, so that both arithmetic rules run over the
// same values with no buffer work in between. The main function registers the runs by name, lets
// the reporter collect their times, and then asks for those times by the same names.
constexpr int kParticipants = 16;

struct VehicleState {
  Vec3 position;
  Quaternion orientation;
  float pitchRate, turnRate, rollRate;
  Vec3 velocity;
  float turretHeading, gunPitch;
  Vec3 aim;
};

// The generator is made anew with a fixed seed on each call, so the message benchmark and the
// field list work on the same states. The factors on the three rates equal the bounds given in
// PackState, which keeps the drawn rates inside their ranges.
std::vector<VehicleState> States() {
  std::mt19937 rng(16);
  std::uniform_real_distribution<float> place(0.0f, 2048.0f), unit(-1.0f, 1.0f), speed(-60.0f, 60.0f);
  std::vector<VehicleState> out(kParticipants);
  for (VehicleState& s : out) {
    s.position = {place(rng), place(rng) * 0.1f, place(rng)};
    // Four random parts are not a rotation yet; dividing by their length makes a unit quaternion,
    // with each part between -1 and 1.
    Quaternion q{unit(rng), unit(rng), unit(rng), unit(rng)};
    const float n = std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
    s.orientation = {q.w / n, q.x / n, q.y / n, q.z / n};
    s.pitchRate = unit(rng) * 0.7f;
    s.turnRate = unit(rng) * 1.2f;
    s.rollRate = unit(rng) * 2.5f;
    s.velocity = {speed(rng), speed(rng) * 0.2f, speed(rng)};
    s.turretHeading = unit(rng) * 3.1f;
    s.gunPitch = unit(rng) * 0.4f;
    s.aim = {unit(rng), unit(rng) * 0.3f, unit(rng)};
  }
  return out;
}

void PackState(NetMessageBuffer* b, const VehicleState& s) {
  PackPosition(b, s.position);
  PackQuaternion(b, s.orientation);
  PackRange8(b, s.pitchRate, -0.7f, 0.7f);
  PackRange8(b, s.turnRate, -1.2f, 1.2f);
  PackRange16(b, s.rollRate, -2.5f, 2.5f);
  PackVector(b, s.velocity);
  PackAnglePair12(b, s.turretHeading, s.gunPitch);
  PackDirection16(b, s.aim);
}

// Must read in exactly the order PackState writes, since each call takes its bytes from where the
// last one stopped.
void UnpackState(NetMessageBuffer* b, VehicleState* s) {
  UnpackPosition(b, &s->position);
  UnpackQuaternion(b, &s->orientation);
  s->pitchRate = float(UnpackRange8(b));
  s->turnRate = float(UnpackRange8(b));
  s->rollRate = float(UnpackRange16(b));
  UnpackVector(b, &s->velocity);
  UnpackAnglePair12(b, &s->turretHeading, &s->gunPitch);
  UnpackDirection16(b, &s->aim);
}

void BM_TickMessagePackUnpack(benchmark::State& state) {
  const std::vector<VehicleState> states = States();
  NetMessageBuffer out;
  if (NetBufferInit(&out, 4096) != kResultOk) {
    state.SkipWithError("no buffer");
    return;
  }
  std::vector<VehicleState> read(kParticipants);
  std::uint32_t bytes = 0;
  for (auto _ : state) {
    NetBufferBegin(&out, 0x20);
    for (const VehicleState& s : states) PackState(&out, s);
    bytes = std::uint32_t(out.cursor - out.begin);
    NetMessageBuffer in;
    NetBufferAttach(&in, out.begin, bytes);
    // Takes the one byte that stands before the first state; without this, every following read
    // would start a byte early.
    NetReadU8(&in);
    for (VehicleState& s : read) UnpackState(&in, &s);
    benchmark::DoNotOptimize(read.data());
    benchmark::ClobberMemory();
  }
  state.counters["bytes"] = double(bytes);
  NetBufferFree(&out);
}

// The field numbers of the message, by one rule: scale and field size for the
// quantized values, min, max and steps for the ranges.
struct FieldInput {
  // For a quantized field a is the scale, and b and steps stay 0; for a range field a is min and b
  // is max.
  float value, a, b, steps;
  int bits;  // 0: a range field
};

// Each vehicle gives 17 entries: 3 position, 4 orientation, 3 rates, 3 velocity, 2 turret and 2
// aim, so 16 vehicles make 272. The rate bounds repeat those in PackState and have to change with
// them.
std::vector<FieldInput> MessageFields() {
  std::vector<FieldInput> f;
  for (const VehicleState& s : States()) {
    for (float v : {s.position.x, s.position.y, s.position.z}) f.push_back({v, kNetPositionScale, 0, 0, 24});
    for (float v : {s.orientation.w, s.orientation.x, s.orientation.y, s.orientation.z})
      f.push_back({v, kNetQuaternionScale, 0, 0, 8});
    f.push_back({s.pitchRate, -0.7f, 0.7f, kNetRange8Steps, 0});
    f.push_back({s.turnRate, -1.2f, 1.2f, kNetRange8Steps, 0});
    f.push_back({s.rollRate, -2.5f, 2.5f, kNetRange16Steps, 0});
    // Velocity counts as a length and two angles, while the aim below gives only its two angles.
    const Vec3& v = s.velocity;
    f.push_back({std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), kNetLengthScale, 0, 0, 16});
    float pitch, heading;
    NetDirectionAngles(v, &pitch, &heading);
    f.push_back({pitch, kNetAngle12Scale, 0, 0, 12});
    f.push_back({heading, kNetAngle12Scale, 0, 0, 12});
    f.push_back({s.turretHeading, kNetAngle12Scale, 0, 0, 12});
    f.push_back({s.gunPitch, kNetAngle12Scale, 0, 0, 12});
    NetDirectionAngles(s.aim, &pitch, &heading);
    f.push_back({pitch, kNetAngle16Scale, 0, 0, 16});
    f.push_back({heading, kNetAngle16Scale, 0, 0, 16});
  }
  return f;
}

std::uint32_t ExtendedTruncate(long double x) {
  // Truncates toward zero, so -3.7 becomes -3. NaN fails both comparisons and gets 0x80000000, as
  // do values outside the 32-bit signed range.
  return x > -2147483649.0L && x < 2147483648.0L ? std::uint32_t(std::int32_t(x)) : 0x80000000u;
}
std::uint32_t ExtendedField(float value, float scale, int bits) {
  const std::uint32_t t = ExtendedTruncate(static_cast<long double>(value) * scale);
  // Keeps the low bits of the two's complement number: -3 in 8 bits is 253. A shift by 32 would be
  // undefined, hence the separate case.
  return bits >= 32 ? t : t & ((1u << bits) - 1u);
}
std::uint32_t ExtendedRange(float value, float min, float max, float steps) {
  // Clamps first: with min -1, max 1 and 100 steps, 0.5 gives 1.5 * 50 = 75, and 3 is cut to 1 and
  // gives 100.
  value = value < min ? min : value > max ? max : value;
  return ExtendedTruncate((static_cast<long double>(value) - min) *
                          (static_cast<long double>(steps) / (static_cast<long double>(max) - min)));
}

template <bool kExtended>
void BM_MessageFields(benchmark::State& state) {
  const std::vector<FieldInput> fields = MessageFields();
  std::uint32_t sum = 0;
  for (auto _ : state) {
    for (const FieldInput& f : fields) {
      // Makes the compiler treat each input as unknown, so the arithmetic cannot be worked out
      // ahead of the loop.
      benchmark::DoNotOptimize(f);
      if constexpr (kExtended)
        sum += f.bits ? ExtendedField(f.value, f.a, f.bits) : ExtendedRange(f.value, f.a, f.b, f.steps);
      else
        sum += f.bits ? NetQuantizeField(f.value, f.a, f.bits) : NetRangeField(f.value, f.a, f.b, f.steps);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.counters["fields"] = double(fields.size());
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("TickMessagePackUnpack", BM_TickMessagePackUnpack);
  benchmark::RegisterBenchmark("MessageFields", BM_MessageFields<false>);
  benchmark::RegisterBenchmark("MessageFieldsExtended", BM_MessageFields<true>);
  benchmark::Initialize(&argc, argv);
  bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double message = reporter.Time("TickMessagePackUnpack");
  const double fields = reporter.Time("MessageFields"), extended = reporter.Time("MessageFieldsExtended");
  // The guard skips the line when no time was recorded; dividing by 1e3 turns nanoseconds into
  // microseconds.
  if (message > 0) std::printf("tick message of %d participants, packed and unpacked: %.2f us\n", kParticipants, message / 1e3);
  if (fields > 0 && extended > 0)
    std::printf("ratio extended-precision rule / packers' rule on the message's fields: %.2f (above 1: the packers are faster)\n",
                extended / fields);
  benchmark::Shutdown();
  return 0;
}
