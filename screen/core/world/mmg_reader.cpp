/*
 * Turns the bytes of a model file into a RenderModel that owns copies of what it needs.
 * ReadRenderModel checks the magic and header and walks the part offsets; ReadPart fills one part
 * and calls ReadDetail for each detail record it names. Links the file leaves out are filled at
 * the end, because later parts borrow from part 0. The first check that does not hold writes its
 * message through Fail, and the false result travels up to ReadRenderModel, which empties the
 * model and reports kDamaged.
 */
#include "screen/core/world/mmg_reader.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "common/bytes.h"

namespace {

constexpr std::size_t kHeaderBytes = 24;
constexpr std::size_t kPartBytes = 100;
constexpr std::size_t kDetailBytes = 36;
constexpr std::size_t kPolygonBytes = 16;

// The positions of one detail record's four lists in the file (0: none).
struct DetailLists {
  // These are absolute positions, not offsets, so a later record can take them over without
  // knowing which record they came from.
  std::size_t vertices = 0, normals = 0, texCoords = 0, groups = 0;
};

// Holds a view of the caller's buffer, which must outlive the reader. U32, U16, F32, Vec and Box
// do not test their position: the caller proves the range first with Has or InRange.
class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size, std::string* error) : data_(data), size_(size), error_(error) {}

  // Returns false in each case, so a check can report and leave in one statement. Messages that
  // use fewer than two numbers ignore the rest, and text beyond 159 characters is cut.
  bool Fail(const char* format, int a = 0, int b = 0) {
    char text[160];
    std::snprintf(text, sizeof text, format, a, b);
    if (error_) *error_ = text;
    return false;
  }

  // Position 0 stands for "none" and would be the model header, so it is refused whatever the
  // length.
  bool Has(std::size_t at, std::size_t n) const { return at != 0 && InRange(size_, at, n); }
  std::uint32_t U32(std::size_t at) const { return LoadU32(data_ + at); }
  std::uint16_t U16(std::size_t at) const { return LoadU16(data_ + at); }
  float F32(std::size_t at) const {
    const std::uint32_t bits = U32(at);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
  }
  // The position an offset stored at `field` designates, counted from `record`; 0 when
  // the offset is 0; SIZE_MAX when it leaves the file.
  std::size_t Target(std::size_t record, std::size_t field) const {
    const std::uint32_t offset = U32(field);
    if (offset == 0) return 0;
    // The sum is made in 64 bits so that it cannot wrap where size_t has 32. The offset is
    // unsigned, so a record can only point forward: record 24 with offset 100 gives 124.
    const std::uint64_t at = std::uint64_t(record) + offset;
    return at < size_ ? std::size_t(at) : SIZE_MAX;
  }
  bool Vec(std::size_t at, Vec3* v) const {
    v->x = F32(at);
    v->y = F32(at + 4);
    v->z = F32(at + 8);
    // NaN and infinity are refused here, so the drawing and culling sums need no such test. The
    // vector has been written even when the answer is false.
    return std::isfinite(v->x) && std::isfinite(v->y) && std::isfinite(v->z);
  }
  bool Box(std::size_t at, ModelBox* box) const { return Vec(at, &box->min) && Vec(at + 12, &box->max); }

  // Zero-terminated text at `at` (inside the file).
  bool Text(std::size_t at, std::string* out) const {
    // The search stops at the end of the file, so text without a terminator fails. `at` must lie
    // below size_, which Target ensures for the positions it does not mark SIZE_MAX.
    const void* end = std::memchr(data_ + at, 0, size_ - at);
    if (!end) return false;
    out->assign(reinterpret_cast<const char*>(data_ + at), static_cast<const std::uint8_t*>(end) - (data_ + at));
    return true;
  }

  bool ReadDetail(int partIndex, int detailIndex, std::size_t record, const DetailLists& base, DetailLists* lists,
                  RModelDetail* out);
  bool ReadPart(int partIndex, std::size_t record, RModelPart* part, RenderModel* model);

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::string* error_;
};

// Resolves the record's four lists, then copies vertices, groups, polygons and the used texture
// coordinates. `base` holds record 0's positions and is all zero for record 0 itself; `lists`
// returns the resolved positions, so the caller can keep them as the next base.
bool Reader::ReadDetail(int p, int d, std::size_t record, const DetailLists& base, DetailLists* lists,
                        RModelDetail* out) {
  if (record == SIZE_MAX || !Has(record, kDetailBytes))
    return Fail("part %d detail %d lies past the end of the file", p, d);
  // Zero offsets take detail record 0's lists.
  std::size_t at[4];
  // The order matches `inherited` and DetailLists: vertices, normals, texture coordinates, groups.
  const std::size_t fields[4] = {8, 16, 24, 32};
  const std::size_t inherited[4] = {base.vertices, base.normals, base.texCoords, base.groups};
  for (int i = 0; i < 4; ++i) {
    at[i] = Target(record, record + fields[i]);
    if (at[i] == SIZE_MAX) return Fail("part %d detail %d has an offset past the end of the file", p, d);
    if (at[i] == 0) at[i] = inherited[i];
  }
  *lists = DetailLists{at[0], at[1], at[2], at[3]};
  // Counts are not inherited, only positions. A record with a zero vertex offset and a count of 80
  // reads the first 80 vertices of record 0's list, even if record 0 uses 300.
  const std::uint32_t vertexCount = U32(record + 12);
  const std::uint32_t groupCount = U32(record + 20);
  // The comparison is unsigned, so a count stored as a negative number fails too. It also keeps
  // the size product below small.
  if (vertexCount > std::uint32_t(kMaxDetailVertices))
    return Fail("part %d detail %d has more than 512 vertices", p, d);
  if (vertexCount && !Has(at[0], std::size_t(vertexCount) * 12))
    return Fail("part %d detail %d vertices lie past the end of the file", p, d);
  out->vertices.resize(vertexCount);
  for (std::uint32_t i = 0; i < vertexCount; ++i)
    if (!Vec(at[0] + 12 * std::size_t(i), &out->vertices[i]))
      return Fail("part %d detail %d has a vertex that is not a number", p, d);
  if (groupCount == 0) return true;
  if (!Has(at[1], std::size_t(groupCount) * 12))
    return Fail("part %d detail %d group normals lie past the end of the file", p, d);
  if (at[3] == 0) return Fail("part %d detail %d has groups but no polygons", p, d);
  // The file gives no length for this list, so the limit is the whole pairs left up to the end of
  // the file: 1000 bytes with the list at 900 allow 12 pairs, indexes 0 to 11.
  const std::size_t texCoordPairs = at[2] ? (size_ - at[2]) / 8 : 0;
  std::size_t needPairs = 0;
  out->groups.resize(groupCount);
  std::size_t group = at[3];
  for (std::uint32_t g = 0; g < groupCount; ++g) {
    if (!Has(group, 4)) return Fail("part %d detail %d polygon groups run past the end of the file", p, d);
    const std::size_t polygons = U16(group);
    const std::size_t body = U16(group + 2);
    // The body may be longer than its polygons but not shorter. Three polygons need 48 bytes; with
    // a body of 48 the next group starts 52 bytes on, counting the four bytes of the two counts.
    if (polygons * kPolygonBytes > body || !InRange(size_, group + 4, body))
      return Fail("part %d detail %d has a polygon group larger than the file allows", p, d);
    RModelGroup& rg = out->groups[g];
    if (!Vec(at[1] + 12 * std::size_t(g), &rg.normal))
      return Fail("part %d detail %d has a group normal that is not a number", p, d);
    // Taken before the group's polygons are appended: groups of 3 and 2 polygons get `first` 0 and
    // 3.
    rg.first = std::uint32_t(out->polygons.size());
    rg.count = std::uint32_t(polygons);
    for (std::size_t i = 0; i < polygons; ++i) {
      const std::size_t q = group + 4 + i * kPolygonBytes;
      RModelPolygon poly{U16(q), U16(q + 2), U16(q + 4), data_[q + 6], {U16(q + 10), U16(q + 12), U16(q + 14)}};
      // DrawModelPart and DrawModelPolygon index by these numbers without a test, so a bad one has
      // to be refused here.
      if (poly.a >= vertexCount || poly.b >= vertexCount || poly.c >= vertexCount)
        return Fail("part %d detail %d has a polygon with a vertex index past its vertices", p, d);
      // Other kinds keep their three indexes unchecked, so they must not be used to read
      // texCoords. The drawer's textured kinds have to stay within this set.
      if (PolygonKindIsTextured(PolygonKindOf(poly.kind)))
        for (std::uint16_t st : poly.st) {
          if (st >= texCoordPairs)
            return Fail("part %d detail %d has a polygon with a texture coordinate past the file", p, d);
          if (st + std::size_t(1) > needPairs) needPairs = st + std::size_t(1);
        }
      out->polygons.push_back(poly);
    }
    group += 4 + body;
  }
  // Copies pairs only up to the highest index used: if that is 11, 24 floats are read. With no
  // textured polygon the loop does not run, so a list position of 0 is not read.
  out->texCoords.resize(needPairs * 2);
  for (std::size_t i = 0; i < needPairs * 2; ++i) {
    out->texCoords[i] = F32(at[2] + 4 * i);
    if (!std::isfinite(out->texCoords[i]))
      return Fail("part %d detail %d has a texture coordinate that is not a number", p, d);
  }
  return true;
}

bool Reader::ReadPart(int p, std::size_t record, RModelPart* part, RenderModel* model) {
  if (record == SIZE_MAX || !Has(record, kPartBytes)) return Fail("part %d lies past the end of the file", p);
  const std::size_t texture = Target(record, record + 8);
  if (texture == SIZE_MAX || (texture && !Text(texture, &part->textureName)))
    return Fail("part %d texture name lies past the end of the file", p);
  if (!Box(record + 12, &part->box)) return Fail("part %d has a box that is not a number", p);
  part->radius = F32(record + 36);
  part->radiusSq = F32(record + 40);
  if (!std::isfinite(part->radius) || !std::isfinite(part->radiusSq))
    return Fail("part %d has a radius that is not a number", p);
  const std::size_t boxes = Target(record, record + 44);
  if (boxes == SIZE_MAX || (boxes && !Has(boxes, 4))) return Fail("part %d box list lies past the end of the file", p);
  if (boxes) {
    const std::int32_t n = std::int32_t(U32(boxes));
    if (n < 0 || !InRange(size_, boxes + 4, std::size_t(n) * sizeof(ModelBox)))
      return Fail("part %d box list holds more boxes than the file", p);
    // Set even for a list of zero boxes, which keeps an empty list distinct from no list.
    part->hasBoxList = true;
    part->boxes.resize(std::size_t(n));
    for (std::int32_t i = 0; i < n; ++i)
      if (!Box(boxes + 4 + std::size_t(i) * 24, &part->boxes[std::size_t(i)]))
        return Fail("part %d has a collision box that is not a number", p);
  }
  const std::uint32_t details = U32(record + 80);
  if (details > std::uint32_t(kMaxDetailRecords)) return Fail("part %d names %d detail records (at most 4)", p, int(details));
  part->fileDetails = int(details);
  // Stays all zero when record 0 is missing, so zero offsets in later records then mean "none".
  DetailLists base;
  for (std::uint32_t d = 0; d < details; ++d) {
    const std::size_t at = Target(record, record + 84 + 4 * d);
    if (at == 0) continue;  // missing: filled with the defaults
    // The parts keep pointers to these records. A deque leaves its elements in place when it grows
    // at the end; a vector would move them and break the earlier links.
    RModelDetail& detail = model->details.emplace_back();
    DetailLists lists;
    if (!ReadDetail(p, int(d), at, d == 0 ? DetailLists{} : base, &lists, &detail)) return false;
    if (d == 0) base = lists;
    part->detail[d] = &detail;
  }
  return true;
}

// Missing detail records: detail 0 takes part 0's detail 0, detail 1 takes detail 0,
// detail 3 takes detail 1, detail 2 takes detail 1 in part 0 and part 0's detail 2 in
// every later part.
void FillMissingDetails(RenderModel* model) {
  const RModelPart* first = model->parts.empty() ? nullptr : model->parts[0].get();
  for (std::size_t i = 0; i < model->parts.size(); ++i) {
    RModelPart* part = model->parts[i].get();
    if (!part) continue;
    const RModelDetail** d = part->detail;
    // Part 0 is handled first, so later parts see its links already filled. If part 0 does not
    // exist, the gaps that would borrow from it stay null.
    if (!d[0]) d[0] = first ? first->detail[0] : nullptr;
    // The order counts, as details 2 and 3 may copy the detail 1 set here. A later part with only
    // detail 0 ends with its own detail 0 as 1 and 3, and part 0's detail 2.
    if (!d[1]) d[1] = d[0];
    if (!d[3]) d[3] = d[1];
    if (!d[2]) d[2] = i == 0 ? d[1] : (first ? first->detail[2] : nullptr);
  }
}

}  // namespace

MmgStatus ReadRenderModel(const std::uint8_t* data, std::size_t size, const char* requestedName, RenderModel* out,
                          std::string* error) {
  // With a wrong magic, *out and *error are left as they were.
  if (!data || size < 4 || std::memcmp(data, "MMG1", 4) != 0) return MmgStatus::kBadVersion;
  Reader r(data, size, error);
  *out = RenderModel{};
  if (size < kHeaderBytes) {
    r.Fail("the file ends inside its header");
    return MmgStatus::kDamaged;
  }
  const std::size_t name = r.Target(0, 8);
  if (name == SIZE_MAX || (name && !r.Text(name, &out->name))) {
    r.Fail("the model name lies past the end of the file");
    return MmgStatus::kDamaged;
  }
  if (!name && requestedName) out->name = requestedName;
  // The cast matters: toupper is undefined for negative values, which a plain char above 127 may
  // give.
  for (char& c : out->name) c = char(std::toupper(static_cast<unsigned char>(c)));
  const std::int32_t parts = std::int32_t(r.U32(20));
  if (parts < 0 || !InRange(size, kHeaderBytes, std::size_t(parts) * 4)) {
    r.Fail("the part count %d does not fit the file", parts);
    return MmgStatus::kDamaged;
  }
  out->parts.resize(std::size_t(parts));
  for (std::int32_t p = 0; p < parts; ++p) {
    const std::size_t at = r.Target(0, kHeaderBytes + 4 * std::size_t(p));
    // The slot stays null, so the part numbers after it still match the file.
    if (at == 0) continue;
    out->parts[std::size_t(p)] = std::make_unique<RModelPart>();
    if (!r.ReadPart(p, at, out->parts[std::size_t(p)].get(), out)) {
      *out = RenderModel{};
      return MmgStatus::kDamaged;
    }
  }
  FillMissingDetails(out);
  return MmgStatus::kOk;
}
