/*
 * Builds rigid 3x4 placements from angles, directions or quaternions, inverts and multiplies them,
 * applies them to arrays, and answers ray, sphere and box queries. The functions that build a
 * rotation write rows 0 to 2 and leave the translation alone; MatrixLookAt also reads it as the
 * eye, so it must be set beforehand. LevelRightOf and PerpendicularTo supply replacement axes when
 * a cross product vanishes, and the three One helpers hold the per-vector arithmetic of the batch
 * loops. The only shared data is the constant table of face normals.
 */
#include "common/math/math3d.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

const Vec3 BoxFaceNormals[6] = {
    {-1.0f, 0.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, {0.0f, 0.0f, -1.0f},
    {1.0f, 0.0f, 0.0f},  {0.0f, 1.0f, 0.0f},  {0.0f, 0.0f, 1.0f},
};

namespace {

// The level right axis of a forward direction: (d.z, 0, -d.x) normalised, or +x when
// the direction is vertical.
Vec3 LevelRightOf(const Vec3& d) {
  // The result is level and perpendicular to d, so the +x fallback must be too: it is used when
  // d.x and d.z are both zero, and +x is perpendicular to any vertical d.
  return Vec3NormalizeOr({d.z, 0.0f, -d.x}, {1.0f, 0.0f, 0.0f});
}

// A unit vector perpendicular to the unit vector u, from the world axis least aligned
// with u.
Vec3 PerpendicularTo(const Vec3& u) {
  // The smallest component of a unit vector is at most 1/sqrt(3), so the cross product with that
  // axis has a length of at least about 0.816 and normalises accurately. For u = +y the x axis
  // wins the tie with z, and the result is -z.
  float ax = std::fabs(u.x), ay = std::fabs(u.y), az = std::fabs(u.z);
  Vec3 axis = (ax <= ay && ax <= az) ? Vec3{1, 0, 0} : (ay <= az ? Vec3{0, 1, 0} : Vec3{0, 0, 1});
  return Vec3NormalizeOr(Vec3Cross(u, axis), {1.0f, 0.0f, 0.0f});
}

inline Vec3 TransformOne(const Mat34& m, const Vec3& p) {
  return {p.x * m[0] + p.y * m[3] + p.z * m[6] + m[9],
          p.x * m[1] + p.y * m[4] + p.z * m[7] + m[10],
          p.x * m[2] + p.y * m[5] + p.z * m[8] + m[11]};
}

inline Vec3 RotateOne(const Mat34& m, const Vec3& v) {
  return {v.x * m[0] + v.y * m[3] + v.z * m[6],
          v.x * m[1] + v.y * m[4] + v.z * m[7],
          v.x * m[2] + v.y * m[5] + v.z * m[8]};
}

// Takes dot products with the rows, which is multiplication by the transpose. It undoes RotateOne
// only while the rows are orthonormal; a scaled row would scale the result again.
inline Vec3 InverseRotateOne(const Mat34& m, const Vec3& v) {
  return {v.x * m[0] + v.y * m[1] + v.z * m[2],
          v.x * m[3] + v.y * m[4] + v.z * m[5],
          v.x * m[6] + v.y * m[7] + v.z * m[8]};
}

}  // namespace

// Gives length times the forward row that MatrixFromAngles builds from the same pitch and heading;
// roll does not enter because it turns about that row. A pitch of pi/2 gives (0, -length, 0), up
// to rounding.
void VectorFromAngles(Vec3* out, float pitch, float heading, float length) {
  float cp = std::cos(pitch), sp = std::sin(pitch);
  float ch = std::cos(heading), sh = std::sin(heading);
  out->x = length * (sh * cp);
  out->y = length * -sp;
  out->z = length * (ch * cp);
}

// Each step mixes two of the rows left by the step before, so heading, pitch and roll cannot be
// reordered without changing the rotation.
void MatrixFromAngles(Mat34* m, float pitch, float heading, float roll) {
  Vec3 r0{1, 0, 0}, r1{0, 1, 0}, r2{0, 0, 1};
  if (heading != 0.0f) {
    float c = std::cos(heading), s = std::sin(heading);
    r0 = {c, 0.0f, -s};
    r2 = {s, 0.0f, c};
  }
  if (pitch != 0.0f) {
    float c = std::cos(pitch), s = std::sin(pitch);
    // Both new rows need the old r1 and r2, hence the temporaries; assigning r1 first would feed
    // the turned row into fwd. The roll step does the same with r0 and r1.
    Vec3 up = c * r1 + s * r2;
    Vec3 fwd = c * r2 - s * r1;
    r1 = up;
    r2 = fwd;
  }
  if (roll != 0.0f) {
    float c = std::cos(roll), s = std::sin(roll);
    Vec3 right = c * r0 + s * r1;
    Vec3 up = c * r1 - s * r0;
    r0 = right;
    r1 = up;
  }
  m->SetRow(0, r0);
  m->SetRow(1, r1);
  m->SetRow(2, r2);
}

void MatrixLookAt(Mat34* m, const Vec3& target, const Vec3& up) {
  // The old forward row has to be read before any row is written, since it is the fallback for a
  // target that coincides with the eye.
  Vec3 keep = Vec3NormalizeOr(m->Row(2), {0.0f, 0.0f, 1.0f});
  Vec3 forward = Vec3NormalizeOr(target - m->Translation(), keep);
  Vec3 right = Vec3NormalizeOr(Vec3Cross(up, forward), LevelRightOf(forward));
  m->SetRow(2, forward);
  m->SetRow(0, right);
  // Forward and right are perpendicular unit vectors here, so their cross product is already of
  // unit length. The order matters: +z x +x gives +y, and swapping the operands would mirror the
  // frame.
  m->SetRow(1, Vec3Cross(forward, right));
}

// The length of d carries over into two rows: with d = (0, 0, 2), forward and up both have length
// 2 while right stays (1, 0, 0). Pass a unit d to get a pure rotation.
void MatrixFromDirection(Mat34* m, const Vec3& d) {
  Vec3 forward = d;
  Vec3 right = LevelRightOf(forward);
  m->SetRow(2, forward);
  m->SetRow(0, right);
  m->SetRow(1, Vec3Cross(forward, right));
}

// The up row keeps its direction and forward gives way: whatever part of forward lies along up is
// lost in the cross product, and the last line rebuilds forward from the other two.
void MatrixOrthonormalize(Mat34* m) {
  Vec3 up = Vec3NormalizeOr(m->Row(1), {0.0f, 1.0f, 0.0f});
  Vec3 right = Vec3NormalizeOr(Vec3Cross(up, m->Row(2)), PerpendicularTo(up));
  m->SetRow(1, up);
  m->SetRow(0, right);
  m->SetRow(2, Vec3Cross(right, up));
}

// In this row layout w = cos(h/2), y = sin(h/2) gives a right row of (cos h, 0, sin h), which is
// what MatrixFromAngles builds for heading -h. QuaternionFromMatrix uses the matching signs, so
// the two must be changed together.
void MatrixFromQuaternion(Mat34* m, const Quaternion& q) {
  float w = q.w, x = q.x, y = q.y, z = q.z;
  float* e = m->m;
  e[0] = 1.0f - 2.0f * (y * y + z * z);
  e[1] = 2.0f * (x * y - w * z);
  e[2] = 2.0f * (x * z + w * y);
  e[3] = 2.0f * (x * y + w * z);
  e[4] = 1.0f - 2.0f * (x * x + z * z);
  e[5] = 2.0f * (y * z - w * x);
  e[6] = 2.0f * (x * z - w * y);
  e[7] = 2.0f * (y * z + w * x);
  e[8] = 1.0f - 2.0f * (x * x + y * y);
}

void QuaternionFromMatrix(Quaternion* out, const Mat34& m) {
  float t = m[0] + m[4] + m[8];
  // For a rotation the trace is 4w^2 - 1, so a positive trace means |w| > 0.5 and s = 2|w| is
  // greater than 1, a well-conditioned divisor. The root makes w positive here; of q and -q, which
  // describe the same rotation, that one is returned.
  if (t > 0.0f) {
    float s = std::sqrt(t + 1.0f);
    float f = 0.5f / s;
    out->w = s * 0.5f;
    out->x = (m[7] - m[5]) * f;
    out->y = (m[2] - m[6]) * f;
    out->z = (m[3] - m[1]) * f;
    return;
  }
  // The largest diagonal element decides which component is computed first.
  int i = m[4] > m[0] ? 1 : 0;
  if (m[8] > m[3 * i + i]) i = 2;
  // The cyclic order of i, j, k keeps the sign of the difference used for w: i = 0 gives m[7] -
  // m[5], the same pair as in the branch above. A half turn about y has the diagonal (-1, 1, -1),
  // so i = 1, s = 2, y = 1 and the rest is 0.
  int j = (i + 1) % 3, k = (i + 2) % 3;
  auto at = [&m](int a, int b) { return m[3 * a + b]; };
  // With the trace not positive and M(i, i) the largest diagonal element this is at
  // least 1 for any matrix, so the square root is always defined.
  float s = std::sqrt(at(i, i) - (at(j, j) + at(k, k)) + 1.0f);
  float v[3];
  v[i] = s * 0.5f;
  if (s != 0.0f) s = 0.5f / s;
  v[j] = (at(j, i) + at(i, j)) * s;
  v[k] = (at(i, k) + at(k, i)) * s;
  out->w = (at(k, j) - at(j, k)) * s;
  out->x = v[0];
  out->y = v[1];
  out->z = v[2];
}

Mat34* MatrixInvertRigid(Mat34* out, const Mat34& in) {
  const Mat34 a = in;  // out may be in
  float tx = a[9], ty = a[10], tz = a[11];
  float* e = out->m;
  e[0] = a[0]; e[1] = a[3]; e[2] = a[6];
  e[3] = a[1]; e[4] = a[4]; e[5] = a[7];
  e[6] = a[2]; e[7] = a[5]; e[8] = a[8];
  // The inverse translation is -t rotated by the transpose, so each component is minus the dot
  // product of t with one row of the input.
  e[9] = -(tx * a[0] + ty * a[1] + tz * a[2]);
  e[10] = -(tx * a[3] + ty * a[4] + tz * a[5]);
  e[11] = -(tx * a[6] + ty * a[7] + tz * a[8]);
  return out;
}

Mat34* MatrixInvertRigidInto(Mat34* out, const Mat34& in) { return MatrixInvertRigid(out, in); }

Mat34* MatrixMultiply(Mat34* out, const Mat34& a, const Mat34& b) {
  Mat34 r;  // out may be a or b: the result is built apart and stored at the end
  // Row 3 goes through the same loop as the axes, which rotates a's translation by b; b's own
  // translation is added afterwards, to that row only.
  for (int i = 0; i < 4; ++i) {
    float x = a[3 * i], y = a[3 * i + 1], z = a[3 * i + 2];
    for (int j = 0; j < 3; ++j) {
      r.m[3 * i + j] = x * b[j] + y * b[3 + j] + z * b[6 + j];
    }
  }
  r.m[9] += b[9];
  r.m[10] += b[10];
  r.m[11] += b[11];
  *out = r;
  return out;
}

void TransformPoints(const Mat34& m, Vec3* out, const Vec3* in, int count) {
  const Mat34 mc = m;  // a local copy: the stores cannot change it, so it stays in registers
  for (int i = 0; i < count; ++i) out[i] = TransformOne(mc, in[i]);
}

void TransformPointsStrided(const Mat34& m, void* out, int outStride, const void* in,
                            int inStride, int count) {
  const std::ptrdiff_t os = outStride != 0 ? outStride : 12;
  const std::ptrdiff_t is = inStride != 0 ? inStride : 12;
  auto* dst = static_cast<unsigned char*>(out);
  const auto* src = static_cast<const unsigned char*>(in);
  const Mat34 mc = m;  // kept in registers: the stores below may not alias it
  for (int i = 0; i < count; ++i, src += is, dst += os) {
    Vec3 p;
    // Copying through a local allows unaligned records and lets source and destination be the same
    // record. Only the 12 bytes of the point are written, so the rest of each output record is
    // kept.
    std::memcpy(&p, src, sizeof p);
    p = TransformOne(mc, p);
    std::memcpy(dst, &p, sizeof p);
  }
}

void RotateVectors(const Mat34& m, Vec3* out, const Vec3* in, int count) {
  const Mat34 mc = m;  // a local copy: the stores cannot change it, so it stays in registers
  for (int i = 0; i < count; ++i) out[i] = RotateOne(mc, in[i]);
}

void InverseRotateVectors(const Mat34& m, Vec3* out, const Vec3* in, int count) {
  const Mat34 mc = m;  // a local copy: the stores cannot change it, so it stays in registers
  for (int i = 0; i < count; ++i) out[i] = InverseRotateOne(mc, in[i]);
}

float RaySphere(const Vec3& origin, const Vec3& direction, const Vec3& centre,
                float radiusSq) {
  Vec3 v = centre - origin;
  float proj = Vec3Dot(v, direction);
  float distSq = Vec3Dot(v, v);
  if (distSq < radiusSq) return 0.0f;
  // distSq - proj * proj is the squared distance from the centre to the line, by Pythagoras, which
  // needs a unit direction. With the centre 10 ahead and radiusSq 4, proj is 10, disc is 4 and the
  // result is 8.
  float disc = radiusSq - (distSq - proj * proj);
  if (disc < 0.0f) return kFloatMax;
  return proj - std::sqrt(disc);
}

// For each axis on which the origin is outside, finds where the ray meets the nearer face plane.
// The ray can be in the box only after the last of these crossings, so the largest parameter picks
// the one face to test. The direction need not be of unit length, because the distance is measured
// from the hit point. A result equal to maxDistance also stands for a miss.
float RayBox(const Vec3& origin, const Vec3& direction, float maxDistance,
             const ModelBox& box, const Vec3** normal) {
  if (normal) *normal = &BoxFaceNormals[0];
  int quadrant[3];
  float candidate[3];
  bool inside = true;
  for (int a = 0; a < 3; ++a) {
    if (origin[a] < box.min[a]) {
      quadrant[a] = -1;
      candidate[a] = box.min[a];
      inside = false;
    } else if (origin[a] > box.max[a]) {
      quadrant[a] = 1;
      candidate[a] = box.max[a];
      inside = false;
    } else {
      quadrant[a] = 0;
      candidate[a] = 0.0f;
    }
  }
  if (inside) return 0.0f;

  float tmax[3];
  for (int a = 0; a < 3; ++a) {
    // -1 marks an axis with no plane to cross, and planes behind the origin come out negative too,
    // so a negative maximum means no entry.
    tmax[a] = (quadrant[a] != 0 && direction[a] != 0.0f)
                  ? (candidate[a] - origin[a]) / direction[a]
                  : -1.0f;
  }
  int hit = 0;
  if (tmax[1] > tmax[hit]) hit = 1;
  if (tmax[2] > tmax[hit]) hit = 2;
  if (tmax[hit] < 0.0f) return maxDistance;

  Vec3 point;
  for (int a = 0; a < 3; ++a) {
    if (a == hit) {
      // The plane's own coordinate is used rather than a computed one, so rounding cannot move the
      // point off the face.
      point[a] = candidate[a];
    } else {
      point[a] = origin[a] + tmax[hit] * direction[a];
      if (point[a] < box.min[a] || point[a] > box.max[a]) return maxDistance;
    }
  }
  if (normal) {
    for (const Vec3& n : BoxFaceNormals) {
      // quadrant is -1 or 1 on the hit axis, since an axis with 0 had a parameter of -1 and was
      // rejected, so exactly one normal matches.
      if (n[hit] == float(quadrant[hit])) {
        *normal = &n;
        break;
      }
    }
  }
  float d = Vec3Length(point - origin);
  return d <= maxDistance ? d : maxDistance;
}

// Adds up the squared overshoot per axis, which is the squared distance to the nearest point of
// the box; an axis on which the centre lies within the box adds nothing.
int SphereTouchesBox(const Vec3& centre, float radius, const ModelBox& box) {
  float sum = 0.0f;
  for (int a = 0; a < 3; ++a) {
    float c = centre[a];
    if (c < box.min[a]) {
      sum += (c - box.min[a]) * (c - box.min[a]);
    } else if (c > box.max[a]) {
      sum += (c - box.max[a]) * (c - box.max[a]);
    }
  }
  return sum <= radius * radius ? 1 : 0;
}

int BoxesOverlap(const ModelBox& a, const ModelBox& b) {
  for (int i = 0; i < 3; ++i) {
    // The negated form makes a comparison with NaN count as apart.
    if (!(a.max[i] >= b.min[i] && a.min[i] <= b.max[i])) return 0;
  }
  return 1;
}

// calloc may return null for a size of zero, so one byte is asked for instead and null means only
// that the allocation failed.
void* ZeroAlloc(std::size_t bytes) { return std::calloc(bytes != 0 ? bytes : 1, 1); }
