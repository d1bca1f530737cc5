// The span loops of the texture fillers: every instruction set's build draws
// the same pixels and depths as the portable loops, to the bit, on runs made to
// cross the cases where stepping by multiples must give way to stepping one by
// one (values passing a power of two, steps of exactly half a spacing, signs,
// zero, tiny and huge steps, infinities and NaN), on runs ending at the
// buffers' end, and on random triangles and the benchmark's scene through the
// fillers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "bench/graphics/soft_scene.h"
#include "screen/soft/spans/spans.h"
#include "tests/screen/soft/soft_test_support.h"

namespace {

using namespace softtest;

// The builds other than the portable one that this processor runs.
std::vector<spans::Path> OtherPaths() {
  std::vector<spans::Path> paths;
  for (spans::Path path : {spans::kAvx2, spans::kAvx512})
    if (spans::UsePath(path)) paths.push_back(path);
  spans::UsePath(spans::BestPath());
  return paths;
}

// A random float for a stepped value: mostly ordinary, sometimes a power of two
// (or next to one), a step of exactly half a spacing, zero, tiny, huge or
// special.
float ValueOrStep(std::mt19937& random, float scale, bool step) {
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  const int kind = int(random() % 16);
  const float base = std::ldexp(1.0f, int(random() % 20) - 10);
  switch (kind) {
    case 0:
      return 0.0f;
    case 1:
      return step ? std::ldexp(1.0f, int(random() % 40) - 50) : base;  // tiny, or on a power of two
    case 2:
      return base * (1.0f - std::ldexp(1.0f, -23));  // just below one
    case 3:
      return step ? base * std::ldexp(1.0f, -24) * float(1 + 2 * (random() % 3)) : -base;  // half spacings
    case 4:
      return std::numeric_limits<float>::infinity() * (random() % 2 ? 1.0f : -1.0f);
    case 5:
      return std::numeric_limits<float>::quiet_NaN();
    case 6:
      return unit(random) * 3.0e9f;
    default:
      return unit(random) * scale;
  }
}

struct Buffers {
  static constexpr int kSize = 160;  // a run may end right at the end
  std::vector<std::uint8_t> out = std::vector<std::uint8_t>(kSize);
  std::vector<float> depth = std::vector<float>(kSize);
  void Fill(std::mt19937& random) {
    for (auto& o : out) o = std::uint8_t(random());
    for (auto& d : depth) d = 1.0f + float(random() % 1000);
  }
  bool operator==(const Buffers& other) const {
    return out == other.out && std::memcmp(depth.data(), other.depth.data(), depth.size() * sizeof(float)) == 0;
  }
};

std::vector<std::uint8_t> RandomTexture(std::mt19937& random, int bytes) {
  std::vector<std::uint8_t> texels(static_cast<std::size_t>(bytes));
  for (auto& t : texels) {
    const unsigned r = random() % 40;
    t = r == 0 ? kTexelTransparent : r == 1 ? kTexelOwnerColour : std::uint8_t(random());
  }
  return texels;
}

std::string Describe(const AffineSpan& span) {
  return "depth " + std::to_string(span.depth) + " step " + std::to_string(span.stepDepth);
}
std::string Describe(const PerspectiveSpan& span) {
  return "s/w " + std::to_string(span.sw) + " step " + std::to_string(span.stepSw);
}

// Runs drawn by the portable loop and by each other build into copies of the same
// random buffers must come out the same: 20,000 trials per build, each with a
// random picture (up to 128 x 128, with transparent and owner texels), a random
// start and length (some ending at the buffers' end) and the run's own values
// from `make` (random, trial).
template <class Span, class Make>
void ExpectSameRuns(std::uint32_t seed, void (*reference)(const Span&), void (*(*current)())(const Span&), Make make) {
  std::mt19937 random(seed);
  std::vector<std::uint8_t> colours(256);
  for (auto& c : colours) c = std::uint8_t(random());
  for (spans::Path path : OtherPaths()) {
    ASSERT_TRUE(spans::UsePath(path));
    const auto fast = current();
    for (int trial = 0; trial < 20000; ++trial) {
      const int log2W = int(random() % 8), log2H = int(random() % 8);
      const std::vector<std::uint8_t> texels = RandomTexture(random, 1 << (log2W + log2H));
      Buffers a, b;
      a.Fill(random);
      b = a;
      Span span = make(random, trial, log2W, log2H);
      span.pixels = texels.data();
      span.colours = colours.data();
      span.log2W = log2W;
      span.owner = std::uint8_t(random());
      const int start = int(random() % Buffers::kSize);
      span.count = 1 + int(random() % std::uint32_t(Buffers::kSize - start));
      span.room = Buffers::kSize - start;
      span.out = a.out.data() + start, span.stored = a.depth.data() + start;
      reference(span);
      span.out = b.out.data() + start, span.stored = b.depth.data() + start;
      fast(span);
      ASSERT_TRUE(a == b) << "path " << int(path) << " trial " << trial << " " << Describe(span) << " count "
                          << span.count;
    }
  }
  spans::UsePath(spans::BestPath());
}

TEST(FillSpans, EveryBuildDrawsAffineRunsAsThePortableLoop) {
  ExpectSameRuns(53, spans::portable::Affine, spans::CurrentAffine, [](std::mt19937& random, int trial, int log2W, int log2H) {
    AffineSpan span{};
    span.s = std::uint32_t(random()), span.t = std::uint32_t(random());
    span.stepS = std::uint32_t(random()) >> (random() % 32), span.stepT = std::uint32_t(random()) >> (random() % 32);
    span.maskS = (1u << log2W) - 1, span.maskT = (1u << log2H) - 1;
    span.depth = trial % 3 ? 1.0f + float(random() % 1000) : ValueOrStep(random, 1000.0f, false);
    span.stepDepth = trial % 2 ? 0.0f : ValueOrStep(random, 2.0f, true);
    return span;
  });
}

TEST(FillSpans, EveryBuildDrawsPerspectiveRunsAsThePortableLoop) {
  ExpectSameRuns(530, spans::portable::Perspective, spans::CurrentPerspective,
                 [](std::mt19937& random, int trial, int log2W, int log2H) {
                   PerspectiveSpan span{};
                   span.width = float(1 << log2W), span.height = float(1 << log2H);
                   span.maskS = (1 << log2W) - 1, span.maskT = (1 << log2H) - 1;
                   std::uniform_real_distribution<float> invW(0.001f, 1.0f);
                   const float w = invW(random);
                   span.iw = trial % 4 ? w : ValueOrStep(random, 1.0f, false);
                   span.sw = trial % 4 ? w * float(random() % 400) / 100.0f : ValueOrStep(random, 4.0f, false);
                   span.tw = ValueOrStep(random, 4.0f, false);
                   span.depth = 1.0f + float(random() % 300);
                   span.stepIw = trial % 3 ? 0.0f : ValueOrStep(random, 1.0e-3f, true);
                   span.stepSw = ValueOrStep(random, 1.0e-2f, true);
                   span.stepTw = trial % 2 ? 0.0f : ValueOrStep(random, 1.0e-2f, true);
                   span.stepDepth = trial % 2 ? 0.0f : ValueOrStep(random, 1.0f, true);
                   return span;
                 });
}

// Whole frames through the fillers: random triangles (some reaching off the
// surface, each corner at its own depth and w, near and far of the perspective
// threshold) on an odd-sized surface, and the benchmark's scene, square and
// slanted.
class FillSpansFrames : public SoftRasterTest {
 protected:
  struct Frame {
    std::vector<std::uint8_t> pixels;
    std::vector<float> depth;
    bool operator==(const Frame& o) const {
      return pixels == o.pixels && depth.size() == o.depth.size() &&
             std::memcmp(depth.data(), o.depth.data(), depth.size() * sizeof(float)) == 0;
    }
  };
  Frame Take() const {
    const plat::SurfaceDesc d = g_display.drawing->Describe();
    return {std::vector<std::uint8_t>(d.pixels, d.pixels + std::size_t(d.pitch) * d.height), g_depthBuffer.depth};
  }
  template <typename Draw>
  void ExpectSameFrames(Draw draw) {
    for (spans::Path path : OtherPaths()) {
      ASSERT_TRUE(spans::UsePath(spans::kPortable));
      Clear(kBlack);
      ClearDepthBuffer();
      draw();
      const Frame reference = Take();
      ASSERT_TRUE(spans::UsePath(path));
      Clear(kBlack);
      ClearDepthBuffer();
      draw();
      EXPECT_TRUE(Take() == reference) << "path " << int(path);
    }
    spans::UsePath(spans::BestPath());
  }
};

// 400 random triangles on a 97 x 61 surface with a 32 x 16 texture (seeded, so
// the same every run); `far` gives texture coordinates up to a million pictures
// away, some beyond the range the start values are truncated in; `affine` puts
// every corner beyond the perspective threshold (else most triangles have a near
// corner, are drawn perspective-correctly and cover the far ones).
std::function<void()> RandomTriangles(BmpReader* texture, bool far, bool affine = false) {
  std::mt19937 random(far ? 5354 : 5353);
  const float fog[4] = {0.6f, 0.7f, 0.8f, 0};
  RasterFog(kGlFogColor, fog);
  RasterEnable(kGlTexture2d);
  RasterEnable(kGlDepthTest);
  RasterEnable(kGlFog);
  Hint(kGlPerspectiveCorrectionHint, kGlNicest);
  Hint(kGlFogHint, kGlNicest);
  SetTextureObject(BmpReaderTextureObject(texture));
  const float range = far ? 1.0e6f : 3.0f;
  std::uniform_real_distribution<float> x(-20.0f, 117.0f), y(-20.0f, 81.0f), st(-range, range),
      depth(affine ? 300.0f : 1.0f, affine ? 1000.0f : 700.0f);
  struct Corner {
    float x, y, depth, s, t;
  };
  std::vector<Corner> corners(3 * 400);
  for (Corner& c : corners) {
    c = {x(random), y(random), depth(random), st(random), st(random)};
    if (far && random() % 8 == 0) c.s *= 1.0e10f;  // past 2^52 once scaled to the picture
  }
  return [corners] {
    for (std::size_t i = 0; i < corners.size(); i += 3) {
      CurrentColorIndex = std::uint8_t(i);
      RasterBegin(kGlTriangles);
      for (std::size_t k = i; k < i + 3; ++k) {
        RasterTexCoord(corners[k].s, corners[k].t);
        RasterInvW(1.0f / corners[k].depth);
        RasterVertex(corners[k].x, corners[k].y, corners[k].depth);
      }
      RasterEnd();
    }
  };
}

std::unique_ptr<BmpReader> RandomTexture() {
  std::mt19937 random(5353);
  return Texture(Picture8(32, 16, [&](int, int) {
    const unsigned r = random() % 30;
    return r == 0 ? kTexelTransparent : r == 1 ? kTexelOwnerColour : 1 + random() % 250;
  }));
}

TEST_F(FillSpansFrames, RandomTrianglesMatchThePortableLoops) {
  Open(97, 61);
  auto texture = RandomTexture();
  for (bool affine : {false, true})
    for (bool far : {false, true}) ExpectSameFrames(RandomTriangles(texture.get(), far, affine));
}

// The fillers' row and triangle set-up draws today's pictures to the bit on every
// build (the whole-triangle loops have their own): digests of the pixels and depths of the random triangles
// and the benchmark's scene, square and slanted, as the fillers first drew them.
TEST_F(FillSpansFrames, FramesKeepTheirDigests) {
  auto digest = [this] {
    const Frame f = Take();
    std::uint64_t h = 14695981039346656037ull;
    auto mix = [&h](const void* data, std::size_t n) {
      const auto* p = static_cast<const std::uint8_t*>(data);
      for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    };
    mix(f.pixels.data(), f.pixels.size());
    mix(f.depth.data(), f.depth.size() * sizeof(float));
    return h;
  };
  std::vector<spans::Path> paths = OtherPaths();
  paths.insert(paths.begin(), spans::kPortable);
  std::vector<std::uint64_t> got;
  for (spans::Path path : paths) {
    ASSERT_TRUE(spans::UsePath(path));
    Open(97, 61);
    BuildShadeTables(SamplePaletteEntries());  // whatever palette an earlier test left
    auto texture = RandomTexture();
    for (bool far : {false, true}) {
      Clear(kBlack);
      ClearDepthBuffer();
      RandomTriangles(texture.get(), far)();
      got.push_back(digest());
    }
    for (bool slanted : {false, true}) {
      bench::SoftScene scene;
      scene.triangles = bench::StandardScene(slanted);
      scene.DrawFrame();
      got.push_back(digest());
    }
  }
  spans::UsePath(spans::BestPath());
  const std::vector<std::uint64_t> one = {925478041782295867u, 4912641934893630432u, 11394837042595996791u,
                                          6190630817985102972u};
  std::vector<std::uint64_t> expected;
  for (std::size_t i = 0; i < paths.size(); ++i) expected.insert(expected.end(), one.begin(), one.end());
  EXPECT_EQ(got, expected) << ::testing::PrintToString(got);
}

TEST_F(FillSpansFrames, TheBenchmarksSceneMatchesThePortableLoops) {
  for (bool slanted : {false, true}) {
    bench::SoftScene scene;
    scene.triangles = bench::StandardScene(slanted);
    ExpectSameFrames([&] { scene.DrawFrame(); });
  }
}

}  // namespace
