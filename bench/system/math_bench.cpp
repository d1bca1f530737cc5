// The math library's hot paths: batch transforms over vertex arrays, matrix products
// and the camera's frustum tests, as the screen modules run them every frame.
#include <benchmark/benchmark.h>

#include <vector>

#include "common/math/math3d.h"
#include "common/math/random.h"
#include "common/math/view_camera.h"

namespace {

// A rotation and a translation with no scale, which MatrixInvertRigid needs from the matrices the
// benchmarks below hand it.
Mat34 SomePlacement() {
  Mat34 m = kMat34Identity;
  MatrixFromAngles(&m, 0.3f, 1.1f, -0.2f);
  m.SetTranslation({120.0f, 8.0f, -45.0f});
  return m;
}

std::vector<Vec3> SomePoints(int n) {
  // The fixed seed gives every run and every benchmark the same points, so timings compare like
  // with like.
  RandomGenerator g(5);
  std::vector<Vec3> v(static_cast<std::size_t>(n));
  for (Vec3& p : v) {
    // The draws are taken in the order x, y, z. A draw of 20000 gives 36.16 for x or y, which are
    // centred on a draw of 16384, but 600 for z, which is not centred.
    p = {float(g.Next() - 16384) * 0.01f, float(g.Next() - 16384) * 0.01f,
         float(g.Next()) * 0.03f};
  }
  return v;
}

void BM_TransformPoints(benchmark::State& state) {
  const int n = int(state.range(0));
  const Mat34 m = SomePlacement();
  std::vector<Vec3> in = SomePoints(n), out(in.size());
  for (auto _ : state) {
    TransformPoints(m, out.data(), in.data(), n);
    benchmark::DoNotOptimize(out.data());
    // Makes the compiler treat the output as read, so the stores of each pass cannot be dropped or
    // merged.
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * n);
}
// At 12 bytes a point, 64 points fill 768 bytes per array and 16384 fill 196,608, so the sizes
// also show what memory costs as the arrays grow.
BENCHMARK(BM_TransformPoints)->Arg(64)->Arg(1024)->Arg(16384);

void BM_TransformPointsInPlace(benchmark::State& state) {
  const int n = int(state.range(0));
  const Mat34 m = SomePlacement();
  Mat34 inv;
  MatrixInvertRigid(&inv, m);
  std::vector<Vec3> v = SomePoints(n);
  for (auto _ : state) {
    TransformPoints(m, v.data(), v.data(), n);
    // Without this way back the same array would be moved on by the placement in every pass. With
    // it, each pass ends where it began, apart from rounding.
    TransformPoints(inv, v.data(), v.data(), n);  // keeps the values bounded
    benchmark::ClobberMemory();
  }
  // Each pass transforms the array twice, so 1024 points count as 2048 items.
  state.SetItemsProcessed(state.iterations() * n * 2);
}
BENCHMARK(BM_TransformPointsInPlace)->Arg(1024);

// Positions embedded in 32-byte vertex records, transformed in place.
void BM_TransformPointsStrided(benchmark::State& state) {
  const int n = int(state.range(0));
  const Mat34 m = SomePlacement();
  struct Vertex {
    Vec3 p;
    float u, v, shade, pad[2];
  };
  // Position 12 bytes plus five floats of 4 makes 32. The stride passed below is sizeof(Vertex),
  // so a changed field would change what is measured.
  static_assert(sizeof(Vertex) == 32);
  std::vector<Vec3> pts = SomePoints(n);
  std::vector<Vertex> in(pts.size()), out(pts.size());
  for (std::size_t i = 0; i < pts.size(); ++i) in[i].p = pts[i];
  for (auto _ : state) {
    TransformPointsStrided(m, out.data(), sizeof(Vertex), in.data(), sizeof(Vertex), n);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_TransformPointsStrided)->Arg(1024);

void BM_RotateVectors(benchmark::State& state) {
  const int n = int(state.range(0));
  const Mat34 m = SomePlacement();
  std::vector<Vec3> in = SomePoints(n), out(in.size());
  for (auto _ : state) {
    RotateVectors(m, out.data(), in.data(), n);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_RotateVectors)->Arg(1024);

// A chain of part matrices, as a model's node walk combines them.
void BM_MatrixMultiply(benchmark::State& state) {
  Mat34 parts[8];
  for (int i = 0; i < 8; ++i) {
    parts[i] = kMat34Identity;
    MatrixFromAngles(&parts[i], 0.1f * i, 0.2f * i, 0.05f * i);
    parts[i].SetTranslation({float(i), 0.5f, -float(i)});
  }
  const Mat34 world = SomePlacement();
  Mat34 out[8];
  for (auto _ : state) {
    // Every part is multiplied by the same world matrix and no product feeds the next, so the
    // eight are independent of one another.
    for (int i = 0; i < 8; ++i) MatrixMultiply(&out[i], parts[i], world);
    benchmark::DoNotOptimize(out);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 8);
}
BENCHMARK(BM_MatrixMultiply);

void BM_MatrixMultiplyInPlace(benchmark::State& state) {
  Mat34 a = SomePlacement();
  Mat34 b = kMat34Identity;
  MatrixFromAngles(&b, 0.001f, 0.002f, 0.0f);
  for (auto _ : state) {
    // The result is also the left operand, so each product must wait for the one before. The small
    // rotation in b has no translation or scale, which keeps the values bounded over many passes.
    MatrixMultiply(&a, a, b);
    benchmark::DoNotOptimize(&a);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MatrixMultiplyInPlace);

void BM_MatrixInvertRigid(benchmark::State& state) {
  Mat34 m = SomePlacement();
  for (auto _ : state) {
    // Inverting in place swaps the matrix between the placement and its inverse, so every second
    // pass returns to the start, apart from rounding.
    MatrixInvertRigid(&m, m);
    benchmark::DoNotOptimize(&m);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MatrixInvertRigid);

// Bounding spheres of the objects of a view against its frustum, a mix of inside,
// crossing and outside.
void BM_WorldSphereCodes(benchmark::State& state) {
  const int n = int(state.range(0));
  ViewCamera cam;
  ViewCameraInit(&cam, 0.001f, 0.001f, 1000.0f, 0, 0, 640, 480);
  cam.frame.matrix = SomePlacement();
  // The placement is written straight into the frame, so its inverse has to be renewed by hand to
  // match it.
  MatrixInvertRigid(&cam.frame.inverse, cam.frame.matrix);
  std::vector<Vec3> centres = SomePoints(n);
  // Moves the points along with the camera, so that they lie around it and not around the world's
  // origin: (0, 0, 30) becomes (120, 8, -15).
  for (Vec3& c : centres) c = Vec3Add(c, cam.frame.matrix.Translation());
  for (auto _ : state) {
    int visible = 0;
    // A code of zero or more counts as visible and a negative one as outside. Summing the answers
    // keeps each test's result in use.
    for (const Vec3& c : centres) visible += ViewCameraWorldSphereCodes(cam, c, 3.0f) >= 0;
    benchmark::DoNotOptimize(visible);
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_WorldSphereCodes)->Arg(1024);

void BM_SphereCodes(benchmark::State& state) {
  const int n = int(state.range(0));
  ViewCamera cam;
  ViewCameraInit(&cam, 0.001f, 0.001f, 1000.0f, 0, 0, 640, 480);
  // The centres stay as drawn and the camera keeps the frame that ViewCameraInit left, since this
  // test is given no world placement.
  std::vector<Vec3> centres = SomePoints(n);
  for (auto _ : state) {
    int visible = 0;
    for (const Vec3& c : centres) visible += ViewCameraSphereCodes(cam, c, 3.0f) >= 0;
    benchmark::DoNotOptimize(visible);
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_SphereCodes)->Arg(1024);

}  // namespace
