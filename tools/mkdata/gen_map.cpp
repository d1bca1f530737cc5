// Map files ("Maps\<name>.map", ".mas", ".maj") from a text description:
//   map Maps/Sun.map source=maps/Sun.txt variant=p
// source: the description, beside the line's description file; variant: p, s or j,
// the file letter (a description line with only=<letters> belongs to those variants).
// The map table's aerial picture of a map, the ground seen from above (24-bit BMP):
//   mappic Maps/Sun.Bmp source=maps/Sun.txt variant=s [width=343] [height=310]
//
// The description, one statement a line ('#' starts a comment, "quoted" words may hold
// blanks):
//   title "<text>"                       the map's title
//   size <width> <height> <cell size>
//   altitudes <base> <step>              level l lies at base + l * step
//   param <key>=<value> ...              flag_percent season (a letter or 0) tanks asvs
//                                        jeeps jets helicopters ptboats bombs torpedoes
//                                        radar_radius extra_mines mines level
//   players <n>   teamorder <n>          the bytes at 0x86 and 0x87
//   colour <c> heading=<q> team=<t> three=<0|1> four=<0|1>   a colour's header entry
//   texture <name>                       a "TXID" texture
//   tile <name> texture=<name> surface=<k> [kind=<k>] [attribute=<a>] [coords=u0,v0,u1,v1]
//        [raise=<units>]                 a plain tile showing that part of its texture
//                                        (default all), or with raise= a tile whose
//                                        centre rises that far above its first corner
//   legend <char> <tile> [level=<n>]     a grid character: its tile and corner level
//   row <characters>                     the grid, one row per line from z = 0
//   hill <x> <z> <radius> <levels>       raises the land corners around a cell
//   subs "<text>"                        a shared effect text (numbered from 0)
//   building <id> model=<name> hp=<n> damaged=<n> first=<n> fx0=.. fx4=..
//                                        a building kind; an effect string is pieces
//                                        joined by '|': $n a one-byte and $$n a two-byte
//                                        reference to shared text n, else literal text
//   complex <id> name=<name> layout=<text> buildings=<id>,.. parts=x,y,z;..
//           [height=<f>] [radius=<f>]    a complex kind with its buildings and parts
//   place <complex id> at=<x>,<z> [colour=<c>] [heading=<octant>] [flags=<n>]
//                                        a complex at the centre of cell (x, z)
//   buoy <id> at=<x>,<z> [owner=<c>] [next=<id>] [flags=<n>]
//   kinds <description>                  the texture, tile, legend, levels, subs,
//                                        building and complex statements of another
//                                        description beside this one, in its order
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "common/writers/bmp_writer.h"
#include "common/writers/map_writer.h"
#include "game/core/data/crc.h"
#include "tools/mkdata/generators.h"

namespace mkdata {
namespace {

// The words of a line; "quoted" words keep their blanks.
bool SplitWords(const std::string& line, std::vector<std::string>& words) {
  words.clear();
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    if (i >= line.size() || line[i] == '#') break;
    std::string word;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
      if (line[i] == '"') {
        const std::size_t end = line.find('"', i + 1);
        if (end == std::string::npos) return false;
        word += line.substr(i + 1, end - i - 1);
        i = end + 1;
      } else {
        word += line[i++];
      }
    }
    words.push_back(word);
  }
  return true;
}

struct BuildingKind {
  MapFileBuildingInfo info;
};

struct ComplexKind {
  MapFileComplexInfo info;
  int index = -1;  // into MapFile::complexInfos
};

struct Legend {
  int tile = 0;
  int level = -1;  // -1: the land level
};

class MapDescription {
 public:
  MapDescription(char variant, std::string& error) : variant_(variant), error_(error) {}

  bool Line(const std::vector<std::string>& words, const std::string& where);
  bool Finish();

  MapFile map;

 private:
  bool Fail(const std::string& text) {
    error_ = where_ + ": " + text;
    return false;
  }
  bool Number(const std::string& text, double* out) {
    char* end = nullptr;
    *out = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || *end) return Fail("\"" + text + "\" is not a number");
    return true;
  }
  bool Int(const std::string& text, long min, long max, long* out) {
    double v;
    if (!Number(text, &v)) return false;
    if (v != std::floor(v) || v < double(min) || v > double(max))
      return Fail("\"" + text + "\" must be a whole number from " + std::to_string(min) + " to " + std::to_string(max));
    *out = long(v);
    return true;
  }
  bool Pair(const std::string& text, long* x, long* z) {
    const auto comma = text.find(',');
    if (comma == std::string::npos) return Fail("\"" + text + "\" is not x,z");
    return Int(text.substr(0, comma), 0, 255, x) && Int(text.substr(comma + 1), 0, 255, z);
  }
  bool Effect(const std::string& text, std::vector<std::uint8_t>& out);
  int TextureIndex(const std::string& name) {
    for (std::size_t i = 0; i < map.textures.size(); ++i)
      if (map.textures[i] == name) return int(i);
    return -1;
  }

  char variant_;
  std::string& error_;
  std::string where_;
  std::map<std::string, int> tiles_;
  std::map<char, Legend> legend_;
  std::vector<std::string> rows_;
  struct Hill {
    long x = 0, z = 0;
    double radius, levels;
  };
  std::vector<Hill> hills_;
  int land_ = 12;
  std::map<std::string, BuildingKind> buildings_;
  std::map<std::string, ComplexKind> complexes_;
  std::map<std::string, int> buoyIds_;
  std::vector<std::pair<std::string, std::string>> buoyNext_;
};

bool MapDescription::Effect(const std::string& text, std::vector<std::uint8_t>& out) {
  out.clear();
  std::vector<std::string> pieces;
  std::stringstream in(text);
  std::string piece;
  while (std::getline(in, piece, '|')) pieces.push_back(piece);
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const std::string& p = pieces[i];
    if (p.size() > 1 && p[0] == '$') {
      const bool wide = p[1] == '$';
      long n = 0;
      if (!Int(p.substr(wide ? 2 : 1), 0, wide ? 32767 : 125, &n)) return false;
      if (wide) {
        out.push_back(std::uint8_t(0x80 | (n >> 8)));
        out.push_back(std::uint8_t(n & 0xFF));
      } else {
        out.push_back(std::uint8_t(n + 2));
      }
    } else {
      out.push_back(1);
      out.insert(out.end(), p.begin(), p.end());
      if (i + 1 < pieces.size()) out.push_back(1);
    }
  }
  return true;
}

bool MapDescription::Line(const std::vector<std::string>& all, const std::string& where) {
  where_ = where;
  // Keys and plain words; only=<letters> leaves the line out of other variants.
  std::vector<std::string> words;
  std::map<std::string, std::string> keys;
  for (const std::string& w : all) {
    const auto eq = w.find('=');
    if (eq != std::string::npos && eq > 0 && w[0] != '"')
      keys[w.substr(0, eq)] = w.substr(eq + 1);
    else
      words.push_back(w);
  }
  if (auto it = keys.find("only"); it != keys.end()) {
    if (it->second.find(variant_) == std::string::npos) return true;
    keys.erase(it);
  }
  if (words.empty()) return Fail("a statement needs a word before its keys");
  const std::string& what = words[0];
  auto take = [&](const std::string& key, const std::string& fallback) {
    auto it = keys.find(key);
    if (it == keys.end()) return fallback;
    std::string v = it->second;
    keys.erase(it);
    return v;
  };
  auto takeInt = [&](const std::string& key, long fallback, long min, long max, long* out) {
    const std::string v = take(key, "");
    if (v.empty()) {
      *out = fallback;
      return true;
    }
    return Int(v, min, max, out);
  };
  bool ok = true;
  if (what == "title" && words.size() == 2) {
    map.title = words[1];
  } else if (what == "size" && words.size() == 4) {
    long w = 0, h = 0;
    double cell = 0;
    ok = Int(words[1], 1, kMapGridSize, &w) && Int(words[2], 1, kMapGridSize, &h) && Number(words[3], &cell);
    map.width = int(w);
    map.height = int(h);
    map.cellSize = float(cell);
  } else if (what == "altitudes" && words.size() == 3) {
    double base = 0, step = 0;
    ok = Number(words[1], &base) && Number(words[2], &step);
    for (int l = 0; l < 256; ++l) map.altitudes[l] = float(base + l * step);
  } else if (what == "param") {
    static const char* const kBytes[] = {"flag_percent", "season", "tanks", "asvs", "jeeps", "jets",
                                         "helicopters", "ptboats", "bombs", "torpedoes"};
    for (int i = 0; i < 10 && ok; ++i) {
      const std::string v = take(kBytes[i], "");
      if (v.empty()) continue;
      long n = 0;
      if (i == 1 && v.size() == 1 && !(v[0] >= '0' && v[0] <= '9')) n = v[0];
      else ok = Int(v, -128, 255, &n);
      map.params[i] = std::uint8_t(n);
    }
    long n = 0;
    if (ok && (ok = takeInt("radar_radius", 0, -32768, 32767, &n))) {
      map.params[10] = std::uint8_t(n);
      map.params[11] = std::uint8_t(n >> 8);
    }
    if (ok && (ok = takeInt("extra_mines", 0, -32768, 32767, &n))) {
      map.params[12] = std::uint8_t(n);
      map.params[13] = std::uint8_t(n >> 8);
    }
    if (ok && (ok = takeInt("mines", 0, -128, 127, &n))) map.params[14] = std::uint8_t(n);
    if (ok && (ok = takeInt("level", 0, -128, 127, &n))) map.params[15] = std::uint8_t(n);
  } else if (what == "players" && words.size() == 2) {
    long n = 0;
    ok = Int(words[1], -128, 127, &n);
    map.playerCount = std::int8_t(n);
  } else if (what == "teamorder" && words.size() == 2) {
    long n = 0;
    ok = Int(words[1], 0, 255, &n);
    map.teamOrder = std::uint8_t(n);
  } else if (what == "colour" && words.size() == 2) {
    long c = 0, heading = 0, team = 0, three = 0, four = 0;
    ok = Int(words[1], 0, 15, &c) && takeInt("heading", 0, 0, 3, &heading) && takeInt("team", 0, 0, 255, &team) &&
         takeInt("three", 0, 0, 255, &three) && takeInt("four", 0, 0, 255, &four);
    if (ok) {
      map.colours[c][0] = std::uint8_t(heading);
      map.colours[c][1] = std::uint8_t(team);
      map.colours[c][2] = std::uint8_t(three);
      map.colours[c][3] = std::uint8_t(four);
    }
  } else if (what == "texture" && words.size() == 2) {
    if (TextureIndex(words[1]) < 0) map.textures.push_back(words[1]);
  } else if (what == "tile" && words.size() == 2) {
    MapFileTile t;
    t.name = words[1];
    const std::string texture = take("texture", "");
    t.texture = texture.empty() ? -1 : TextureIndex(texture);
    if (!texture.empty() && t.texture < 0) return Fail("tile " + t.name + " names texture " + texture + ", not listed");
    long surface = 0, kind = 0, attribute = 0;
    ok = takeInt("surface", 0, 0, 255, &surface) && takeInt("kind", 0, 0, 255, &kind) &&
         takeInt("attribute", 0, 0, 255, &attribute);
    t.kind = std::uint8_t(kind);
    t.attribute = std::uint8_t(attribute);
    const std::string raise = take("raise", "");
    if (ok && raise.empty()) {
      t.regions.push_back(MapFileRegion{});
      t.regions[0].kind = std::uint8_t(surface);
      // coords=u0,v0,u1,v1: the part of the texture the cell shows (default all).
      float c[4] = {0, 0, 1, 1};
      const std::string coords = take("coords", "");
      if (!coords.empty()) {
        std::stringstream list(coords);
        std::string item;
        for (float& v : c) {
          double d = 0;
          if (!std::getline(list, item, ',') || !Number(item, &d)) return Fail("coords=" + coords + " is not u0,v0,u1,v1");
          v = float(d);
        }
      }
      t.texCoords = {{c[0], c[1]}, {c[2], c[3]}, {c[2], c[1]}, {c[0], c[1]}, {c[0], c[3]}, {c[2], c[3]}};
    } else if (ok) {
      // Four triangles around a raised centre; the tree splits the cell along both
      // diagonals (v = u, then v = 1 - u).
      double units;
      if (!Number(raise, &units)) return false;
      const float s = map.cellSize;
      t.vertices = {{0, 0, 0}, {s, 0, 0}, {s, 0, s}, {0, 0, s}, {s * 0.5f, 0, s * 0.5f}};
      auto leaf = [&](std::uint8_t a, std::uint8_t b) {
        MapFileRegion r;
        r.kind = std::uint8_t(surface);
        r.vertex[0] = a;
        r.vertex[1] = b;
        r.vertex[2] = 4;
        return r;
      };
      MapFileRegion root, low, high;
      root.leaf = low.leaf = high.leaf = false;
      root.slope = 1.0f;
      root.offset = 0.0f;
      root.childA = 1;  // v >= u: the left and top triangles
      root.childB = 2;  // v < u: the bottom and right triangles
      high.slope = low.slope = -1.0f;
      high.offset = low.offset = 1.0f;
      high.childA = 3;  // top
      high.childB = 4;  // left
      low.childA = 5;   // right
      low.childB = 6;   // bottom
      t.regions = {root, high, low, leaf(2, 3), leaf(3, 0), leaf(1, 2), leaf(0, 1)};
      // Drawing: the shared coordinates of the four corners and the centre.
      const std::uint16_t base = std::uint16_t(map.texCoords.size());
      map.texCoords.insert(map.texCoords.end(), {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0.5f, 0.5f}});
      auto tri = [&](std::uint8_t a, std::uint8_t b, std::uint8_t c) {
        MapFileTriangle x;
        x.vertex[0] = a;
        x.vertex[1] = b;
        x.vertex[2] = c;
        for (int k = 0; k < 3; ++k) x.coord[k] = std::uint16_t(base + x.vertex[k]);
        return x;
      };
      t.triangles[0] = {tri(0, 4, 1), tri(1, 4, 2), tri(2, 4, 3), tri(3, 4, 0)};
      t.triangles[1] = {tri(0, 2, 1), tri(0, 3, 2)};
      t.reducedVertexCount = 4;
      MapFileTileEntry e;
      e.heights = {std::int16_t(std::lround(units * 256.0))};
      e.light = {0};
      tiles_[t.name] = int(map.entries.size());
      e.tile = int(map.tiles.size());
      map.entries.push_back(e);
      map.tiles.push_back(t);
      return keys.empty() ? true : Fail("unknown key " + keys.begin()->first);
    }
    if (ok) {
      tiles_[t.name] = int(map.entries.size());
      MapFileTileEntry e;
      e.tile = int(map.tiles.size());
      map.entries.push_back(e);
      map.tiles.push_back(t);
    }
  } else if (what == "legend" && words.size() == 3 && words[1].size() == 1) {
    auto it = tiles_.find(words[2]);
    if (it == tiles_.end()) return Fail("legend names tile " + words[2] + ", not defined");
    long level = 0;
    ok = takeInt("level", -1, -1, 255, &level);
    legend_[words[1][0]] = Legend{it->second, int(level)};
  } else if (what == "levels") {
    long land = 0;
    ok = takeInt("land", 12, 0, 255, &land);
    land_ = int(land);
  } else if (what == "row" && words.size() == 2) {
    rows_.push_back(words[1]);
  } else if (what == "hill" && words.size() == 5) {
    Hill h;
    ok = Int(words[1], 0, 255, &h.x) && Int(words[2], 0, 255, &h.z) && Number(words[3], &h.radius) &&
         Number(words[4], &h.levels);
    hills_.push_back(h);
  } else if (what == "subs" && words.size() == 2) {
    map.substitutions.push_back(words[1]);
  } else if (what == "building" && words.size() == 2) {
    BuildingKind b;
    b.info.model = take("model", "");
    if (b.info.model.empty()) return Fail("building " + words[1] + " needs model=");
    long hp = 0, damaged = 0, first = 0;
    ok = takeInt("hp", 1, 0, 255, &hp) && takeInt("damaged", 0, 0, 255, &damaged) &&
         takeInt("first", 0, 0, 255, &first);
    b.info.hitPoints = std::uint8_t(hp);
    b.info.damagedHitPoints = std::uint8_t(damaged);
    b.info.firstDestruction = std::uint8_t(first);
    for (int k = 0; k < 5 && ok; ++k) {
      const std::string fx = take("fx" + std::to_string(k), "");
      if (!fx.empty()) ok = Effect(fx, b.info.effects[k]);
    }
    buildings_[words[1]] = b;
  } else if (what == "complex" && words.size() == 2) {
    ComplexKind c;
    c.info.name = take("name", "");
    c.info.layout = take("layout", "");
    if (c.info.name.empty()) return Fail("complex " + words[1] + " needs name=");
    double height = 0, radius = 0;
    const std::string h = take("height", "0"), r = take("radius", "0");
    ok = Number(h, &height) && Number(r, &radius);
    c.info.height = float(height);
    c.info.radius = float(radius);
    c.info.firstBuildingInfo = int(map.buildingInfos.size());
    std::stringstream list(take("buildings", ""));
    std::string id;
    while (ok && std::getline(list, id, ',')) {
      auto it = buildings_.find(id);
      if (it == buildings_.end()) return Fail("complex " + words[1] + " names building " + id + ", not defined");
      map.buildingInfos.push_back(it->second.info);
      ++c.info.buildingCount;
    }
    std::stringstream parts(take("parts", ""));
    std::string part;
    while (ok && std::getline(parts, part, ';')) {
      ModelPart p{};
      p.rot[0] = p.rot[4] = p.rot[8] = 1.0f;
      std::stringstream xyz(part);
      std::string v;
      for (int k = 0; k < 3 && ok; ++k) {
        double f = 0;
        ok = std::getline(xyz, v, ',') ? Number(v, &f) : Fail("part " + part + " is not x,y,z");
        p.pos[k] = float(f);
      }
      c.info.parts.push_back(p);
    }
    c.index = int(map.complexInfos.size());
    map.complexInfos.push_back(c.info);
    complexes_[words[1]] = c;
  } else if (what == "place" && words.size() == 2) {
    auto it = complexes_.find(words[1]);
    if (it == complexes_.end()) return Fail("place names complex " + words[1] + ", not defined");
    long x = 0, z = 0, colour = 0, heading = 0, flags = 0;
    ok = Pair(take("at", ""), &x, &z) && takeInt("colour", 16, 0, 16, &colour) &&
         takeInt("heading", 0, 0, 7, &heading) && takeInt("flags", 0, 0, 255, &flags);
    if (!ok) return false;
    MapFileComplex c;
    c.x = std::int16_t((double(x) + 0.5) * map.cellSize);
    c.z = std::int16_t((double(z) + 0.5) * map.cellSize);
    c.colour = std::uint8_t(colour);
    c.heading = std::uint8_t(heading);
    c.flags = std::uint8_t(flags);
    c.info = it->second.index;
    c.firstBuilding = int(map.buildings.size());
    for (int k = 0; k < it->second.info.buildingCount; ++k)
      map.buildings.push_back(it->second.info.firstBuildingInfo + k);
    map.complexes.push_back(c);
  } else if (what == "buoy" && words.size() == 2) {
    long x = 0, z = 0, flags = 0;
    const std::string owner = take("owner", "none"), next = take("next", "none");
    ok = Pair(take("at", ""), &x, &z) && takeInt("flags", 0, 0, 255, &flags);
    if (!ok) return false;
    Buoy b{};
    b.x = std::int16_t((double(x) + 0.5) * map.cellSize);
    b.z = std::int16_t((double(z) + 0.5) * map.cellSize);
    b.flags = std::uint8_t(flags);
    b.next = 255;
    long c = 255;
    if (owner != "none" && !Int(owner, 0, 15, &c)) return false;
    b.owner = std::uint8_t(c);
    buoyIds_[words[1]] = int(map.buoys.size());
    buoyNext_.push_back({words[1], next});
    map.buoys.push_back(b);
  } else {
    return Fail("\"" + what + "\" with " + std::to_string(words.size() - 1) + " words is not a statement");
  }
  if (!ok) return false;
  if (!keys.empty()) return Fail("unknown key " + keys.begin()->first);
  return true;
}

bool MapDescription::Finish() {
  where_ = "the grid";
  if (int(rows_.size()) != map.height) return Fail(std::to_string(rows_.size()) + " rows for a map of height " +
                                                   std::to_string(map.height));
  for (const std::string& r : rows_)
    if (int(r.size()) != map.width) return Fail("row \"" + r + "\" is not " + std::to_string(map.width) + " wide");
  for (const auto& [id, next] : buoyNext_) {
    if (next == "none") continue;
    auto it = buoyIds_.find(next);
    if (it == buoyIds_.end()) return Fail("buoy " + id + " heads for buoy " + next + ", not defined");
    map.buoys[std::size_t(buoyIds_[id])].next = std::uint8_t(it->second);
  }
  // Cells: the tile entry of each cell, a row and a column more for the corner levels.
  const int rows = std::min(map.height + 1, kMapGridSize);
  map.cells.assign(std::size_t(rows) * kMapGridSize, MapCell{0, 0, 0});
  auto legendAt = [&](int x, int z) -> const Legend* {
    if (x < 0 || z < 0 || x >= map.width || z >= map.height) return nullptr;
    auto it = legend_.find(rows_[std::size_t(z)][std::size_t(x)]);
    return it == legend_.end() ? nullptr : &it->second;
  };
  for (int z = 0; z < map.height; ++z)
    for (int x = 0; x < map.width; ++x) {
      const Legend* l = legendAt(x, z);
      if (!l) return Fail(std::string("the grid character '") + rows_[std::size_t(z)][std::size_t(x)] + "' has no legend");
      map.cells[std::size_t(z) * kMapGridSize + std::size_t(x)].tileEntry = std::uint16_t(l->tile);
    }
  for (int z = 0; z < rows; ++z)
    for (int x = 0; x <= map.width && x < kMapGridSize; ++x) {
      // A corner takes the lowest level of the cells around it; land corners rise with
      // the hills.
      int level = 255;
      bool land = true;
      for (int dz = -1; dz <= 0; ++dz)
        for (int dx = -1; dx <= 0; ++dx)
          if (const Legend* l = legendAt(x + dx, z + dz)) {
            const int v = l->level < 0 ? land_ : l->level;
            land = land && l->level < 0;
            level = std::min(level, v);
          }
      if (level == 255) level = land_;
      if (land)
        for (const Hill& h : hills_) {
          const double d = std::hypot(double(x) - double(h.x), double(z) - double(h.z));
          if (d < h.radius) level += int(std::lround(h.levels * (1.0 - d / h.radius)));
        }
      map.cells[std::size_t(z) * kMapGridSize + std::size_t(x)].level = std::uint8_t(std::min(level, 255));
    }
  return true;
}

}  // namespace

namespace {

// The map a line's description and variant give.
bool ReadMapDescription(Params& params, MapFile& map) {
  const std::string source = params.Text("source", "");
  const std::string variant = params.Text("variant", "p");
  if (!params.error.empty()) return false;
  if (variant != "p" && variant != "s" && variant != "j") {
    params.error = "variant=" + variant + " is none of p, s, j";
    return false;
  }
  if (source.empty() || source.find("..") != std::string::npos || source[0] == '/') {
    params.error = "source= must name a description beside this file";
    return false;
  }
  MapDescription description(variant[0], params.error);
  // One description file; with kindsOnly, only its kind statements (those "kinds" takes).
  auto read = [&](const std::string& file, bool kindsOnly, auto& self) -> bool {
    const std::string path = params.folder.empty() ? file : params.folder + "/" + file;
    std::ifstream in(path);
    if (!in) {
      params.error = "cannot read " + path;
      return false;
    }
    std::string line;
    std::vector<std::string> words;
    int number = 0;
    while (std::getline(in, line)) {
      ++number;
      const std::string where = file + ":" + std::to_string(number);
      if (!SplitWords(line, words)) {
        params.error = where + ": a quote is not closed";
        return false;
      }
      if (words.empty()) continue;
      if (!kindsOnly && words[0] == "kinds" && words.size() == 2) {
        if (words[1].find("..") != std::string::npos || words[1][0] == '/' || words[1] == file) {
          params.error = where + ": kinds must name another description beside this file";
          return false;
        }
        if (!self(words[1], true, self)) return false;
        continue;
      }
      static const char* const kKindStatements[] = {"texture", "tile", "legend", "levels", "subs", "building", "complex"};
      if (kindsOnly && std::find(std::begin(kKindStatements), std::end(kKindStatements), words[0]) ==
                           std::end(kKindStatements))
        continue;
      if (!description.Line(words, where)) return false;
    }
    return true;
  };
  if (!read(source, false, read) || !description.Finish()) return false;
  map = description.map;
  return true;
}

}  // namespace

bool GenerateMap(Params& params, std::vector<std::uint8_t>& out) {
  MapFile map;
  if (!ReadMapDescription(params, map)) return false;
  out = WriteMapFile(map, Crc32);
  return true;
}

bool GenerateMapView(Params& params, std::vector<std::uint8_t>& out) {
  const long width = params.Integer("width", 343, 16, 1024), height = params.Integer("height", 310, 16, 1024);
  MapFile map;
  if (!params.error.empty() || !ReadMapDescription(params, map)) return false;
  BmpPicture picture;
  picture.Resize(int(width), int(height), 24);
  const auto level = [&map](int x, int z) {
    x = std::clamp(x, 0, map.width);
    z = std::clamp(z, 0, map.height);
    const std::size_t i = std::size_t(z) * kMapGridSize + std::size_t(x);
    return i < map.cells.size() ? double(map.cells[i].level) : 0.0;
  };
  for (int py = 0; py < int(height); ++py)
    for (int px = 0; px < int(width); ++px) {
      const double fx = (px + 0.5) * map.width / double(width), fz = (py + 0.5) * map.height / double(height);
      const int x = std::min(int(fx), map.width - 1), z = std::min(int(fz), map.height - 1);
      const double tx = fx - x, tz = fz - z;
      // The ground's height between the cell's four corners.
      const double h = level(x, z) * (1 - tx) * (1 - tz) + level(x + 1, z) * tx * (1 - tz) +
                       level(x, z + 1) * (1 - tx) * tz + level(x + 1, z + 1) * tx * tz;
      const std::size_t cell = std::size_t(z) * kMapGridSize + std::size_t(x);
      int kind = 0;
      if (cell < map.cells.size() && map.cells[cell].tileEntry < map.entries.size()) {
        const int tile = map.entries[map.cells[cell].tileEntry].tile;
        if (tile >= 0 && std::size_t(tile) < map.tiles.size()) kind = map.tiles[std::size_t(tile)].kind;
      }
      int r, g, b;
      if (kind == 4) {  // water, darker where deeper
        r = 20 + int(h * 2);
        g = 50 + int(h * 5);
        b = 120 + int(h * 6);
      } else {  // land, lighter where higher
        r = 50 + int(h * 3);
        g = 90 + int(h * 4);
        b = 40 + int(h * 2);
      }
      // A faint line on every cell edge.
      const bool edge = int(fx * 8) % 8 == 0 || int(fz * 8) % 8 == 0;
      if (edge) r -= 10, g -= 10, b -= 10;
      picture.SetRgb(px, py, (std::uint32_t(std::clamp(r, 0, 230)) << 16) | (std::uint32_t(std::clamp(g, 0, 230)) << 8) |
                                 std::uint32_t(std::clamp(b, 0, 230)));
    }
  out = EncodeBmp(picture);
  return true;
}

}  // namespace mkdata
