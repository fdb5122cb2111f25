/*
 * Turns noise or a greyscale image into a grid of heights, stamps roads, rivers, pads and mesas
 * into it, and answers questions about the ground from the result. rebuild() has to run first: it
 * fills the heights, paint, sample counts and cell size that the queries and mesh builders read.
 * Heights are stored relative to the object and placed in the world through origin() at the time
 * of each call, so moving the object needs no rebuild. Collision triangles, drawn meshes and
 * height queries split each cell along the same diagonal, so at full detail they agree. Finished
 * noise grids are also held in a small store shared by all terrains, guarded by a lock.
 */
#include "platform/world/terrain.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <mutex>

#include <spdlog/spdlog.h>
#include <glm/geometric.hpp>
#include <glm/gtc/noise.hpp>
#include <nlohmann/json.hpp>

#include "platform/base/folder_path.h"
#include "platform/base/png_codec.h"
#include "platform/core/content.h"
#include "platform/core/engine.h"
#include "platform/world/physics.h"

namespace prairie {

namespace {

// This many samples bound 8192 cells, so ground of the greatest side, 16384 m, gets cells of 2 m
// at the finest.
constexpr int kMaxSamplesPerSide = 8193;
constexpr float kMaxSide = 16384;  // metres: sixteen kilometres of prairie a side

// Offsets into the noise plane, so each seed gets its own hills.
glm::vec2 seed_offset(int seed, uint64_t salt) {
  // The seed is sign-extended and then scrambled, so neighbouring seeds land far apart. The low 16
  // bits give x and the next 16 give y, each spread over -1000 to 1000. Callers pass different
  // salts to get unrelated offsets from one seed: 1 for the hills, 2 for the dry patches.
  uint64_t z = static_cast<uint64_t>(static_cast<int64_t>(seed)) * 0x9e3779b97f4a7c15ull + salt;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  z ^= z >> 31;
  return {static_cast<float>(z & 0xffff) / 65535.0f * 2000 - 1000,
          static_cast<float>((z >> 16) & 0xffff) / 65535.0f * 2000 - 1000};
}

// A grid coordinate (in cells) clamped to [0, last] before it becomes an index: far or
// non-finite positions land on the border instead of overflowing the cast.
float on_grid(float f, int last) {
  return f >= 0 ? std::min(f, static_cast<float>(last)) : 0.0f;  // NaN fails f >= 0
}
int grid_index(float f, int last) {
  // Clamping comes before the cast: with last = 256, -3.2 gives 0 and 1e20 gives 256.
  return static_cast<int>(on_grid(f, last));
}

// The curve is flat at both ends, so an eased edge meets the ground around it without a crease.
// 0.25 becomes 0.0625 * 2.5 = 0.156.
float smooth01(float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

// 1 inside the footprint, easing to 0 at `falloff` beyond its edge.
float blend(float edge_distance, float falloff) {
  if (edge_distance <= 0) return 1;
  // A falloff of zero makes a hard edge, and leaving here also keeps the division below from
  // dividing by zero. With a falloff of 4, a point 1 m out gets 1 - 0.156 = 0.844.
  if (falloff <= 0) return 0;
  return 1 - smooth01(edge_distance / falloff);
}

glm::vec2 nearest_on_segment(glm::vec2 p, glm::vec2 a, glm::vec2 b) {
  glm::vec2 ab = b - a;
  float l2 = glm::dot(ab, ab);
  // Two equal points make a segment of no length; t = 0 then yields that point instead of 0 / 0.
  float t = l2 > 0 ? std::clamp(glm::dot(p - a, ab) / l2, 0.0f, 1.0f) : 0.0f;
  return a + ab * t;
}

// Signed distance to a pad or mesa footprint: negative inside.
float footprint_distance(const TerrainShape& s, glm::vec2 p) {
  // Needs at least one point, which apply_shape() checks first. A single point is the centre of a
  // circle.
  if (s.points.size() < 3) return glm::distance(p, s.points[0]) - s.radius;
  bool inside = false;
  float best = std::numeric_limits<float>::max();
  // j trails i and starts at the last point, which closes the polygon without the first point
  // being repeated.
  for (size_t i = 0, j = s.points.size() - 1; i < s.points.size(); j = i++) {
    glm::vec2 a = s.points[i], b = s.points[j];
    // Even-odd rule: each edge crossed to the right of p flips the answer. The unequal comparison
    // counts a corner level with p once when the outline passes through it, and skips level edges,
    // whose b.y - a.y would be zero.
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
      inside = !inside;
    best = std::min(best, glm::distance(p, nearest_on_segment(p, a, b)));
  }
  return inside ? -best : best;
}

}  // namespace

const char* surface_name(Surface s) {
  switch (s) {
    case Surface::kGrass:
      return "grass";
    case Surface::kDryGrass:
      return "dry grass";
    case Surface::kDirtRoad:
      return "dirt road";
    case Surface::kRock:
      return "rock";
    case Surface::kSand:
      return "sand";
    case Surface::kWater:
      return "water";
  }
  return "grass";
}

// Accepts the exact lower-case names only. Anything else is reported at its path and the kind is
// left as it was.
void TerrainShapeKind::load_field(TerrainShapeKind& k, const json& j, LoadContext& ctx,
                                  const std::string& path) {
  static const std::pair<const char*, Kind> kNames[] = {
      {"pad", kPad}, {"road", kRoad}, {"river", kRiver}, {"mesa", kMesa}};
  if (j.is_string())
    for (auto& [name, kind] : kNames)
      if (j.get<std::string>() == name) {
        k.value = kind;
        return;
      }
  ctx.fail(path, "expected a terrain shape kind: \"pad\", \"road\", \"river\" or \"mesa\"");
}

void TerrainShape::bind(ClassBuilder<TerrainShape>& b) {
  b.field("kind", &TerrainShape::kind)
      .field("points", &TerrainShape::points)
      .field("radius", &TerrainShape::radius)
      .field("width", &TerrainShape::width)
      .field("depth", &TerrainShape::depth)
      .field("height", &TerrainShape::height)
      .field("falloff", &TerrainShape::falloff);
}

// Setting a field leaves the stored heights alone until Rebuild runs, while the water level and
// rock slope count from the next surface query. A new field that affects heights or paint must
// also go into grid_key(), or a stale kept grid could be taken for it.
void Terrain::bind(ClassBuilder<Terrain>& b) {
  b.base<Collider>()
      .field("size", &Terrain::size)
      .field("cellSize", &Terrain::cell_size)
      .field("heightScale", &Terrain::height_scale)
      .field("seed", &Terrain::seed)
      .field("featureSize", &Terrain::feature_size)
      .field("octaves", &Terrain::octaves)
      .field("heightMap", &Terrain::height_map)
      .field("waterLevel", &Terrain::water_level)
      .field("rockSlope", &Terrain::rock_slope)
      .field("shapes", &Terrain::shapes)
      .op("Rebuild", &Terrain::rebuild);
}
PRAIRIE_TYPE(Terrain)

Terrain::~Terrain() {
  // Out of the physics world while the heights its shape reads still exist.
  if (in_world() && Engine::has_current())
    if (auto* w = engine().system<PhysicsWorld>()) w->remove(*this, false);
}

// Tag and layer are filled in only while they hold their defaults, so values set on the object are
// kept. Without a layer named Terrain the object stays on layer 0.
void Terrain::awake() {
  GameObject& go = game_object();
  if (go.tag() == "Untagged") go.set_tag("Terrain");
  if (go.layer() == 0 && Engine::has_current())
    if (int l = engine().content().layers().index_of("Terrain"); l >= 0) go.set_layer(l);
  rebuild();
}

// Where terrains overlap, the first live one in find_all order wins. Each call looks through the
// terrains anew, and the result is null over open space or without an engine.
Terrain* Terrain::under(float x, float z) {
  if (!Engine::has_current()) return nullptr;
  for (Terrain* t : engine().find_all<Terrain>())
    if (t->is_active_and_enabled() && t->contains(x, z)) return t;
  return nullptr;
}

// The world position of sample (0, 0), the corner with the lowest x and z. With 257 samples and 1
// m cells it lies 128 m from the object on both axes. Only the object's position counts, not its
// rotation or scale.
glm::vec3 Terrain::origin() const {
  glm::vec3 p = owner() ? game_object().position() : glm::vec3(0);
  return p - glm::vec3((nx_ - 1) * cell_.x * 0.5f, 0, (nz_ - 1) * cell_.y * 0.5f);
}

// Unusable fields are replaced by working values and reported, so a grid comes out in the end. The
// order matters: settle the sizes, fill the heights, stamp the shapes, then measure the range.
void Terrain::rebuild() {
  std::string who = owner() ? game_object().path() : "terrain";
  // Grids made from noise are kept by their fields: a scene loaded again takes its ground from
  // the copy. Only grids made without an error are kept, so every error is reported anew.
  std::string key = height_map.empty() ? grid_key() : std::string();
  // A hit restores the whole result, so nothing below needs to run. The key was made from the
  // fields before any correction.
  if (!key.empty() && take_kept_grid(key)) return;
  bool clean = true;
  // This stands before both sources of heights because the image and the noise are each multiplied
  // by the scale.
  if (!std::isfinite(height_scale)) {
    clean = false;
    spdlog::error("terrain {}: heightScale {} is no number of metres; using 20", who, height_scale);
    height_scale = 20;
  }
  if (!height_map.empty() && load_height_map()) {
    // columns, rows and cell come from the map
  } else {
    // The condition is written as a negation so that NaN, which fails every comparison, is caught
    // too.
    if (!(size.x > 0 && size.y > 0 && size.x <= kMaxSide && size.y <= kMaxSide)) {
      spdlog::error("terrain {}: size [{}, {}] must be positive and at most {} m; using 256 x 256",
                    who, size.x, size.y, kMaxSide);
      clean = false;
      size = {256, 256};
    }
    if (!(cell_size > 1e-3f && std::isfinite(cell_size))) {
      spdlog::error("terrain {}: cellSize {} must be a millimetre or more; using 1", who,
                    cell_size);
      clean = false;
      cell_size = 1;
    }
    // There is one more sample than cells: 256 m at 1 m gives 257. The limits checked above keep
    // the quotient near 16 million at most, so it fits an int.
    nx_ = static_cast<int>(std::lround(size.x / cell_size)) + 1;
    nz_ = static_cast<int>(std::lround(size.y / cell_size)) + 1;
    if (nx_ > kMaxSamplesPerSide || nz_ > kMaxSamplesPerSide) {
      // The longer side gets the full 8192 cells and the other follows: 16384 x 1000 m gives c = 2
      // and 8193 x 501 samples.
      float c = std::max(size.x, size.y) / (kMaxSamplesPerSide - 1);
      spdlog::error(
          "terrain {}: {} x {} samples are more than {} a side; cells of {:.3f} m instead", who,
          nx_, nz_, kMaxSamplesPerSide, c);
      clean = false;
      cell_size = c;
      nx_ = std::min(kMaxSamplesPerSide, static_cast<int>(std::lround(size.x / c)) + 1);
      nz_ = std::min(kMaxSamplesPerSide, static_cast<int>(std::lround(size.y / c)) + 1);
    }
    // A side shorter than half a cell rounds to no cells at all. Interpolation needs a neighbour
    // on each axis, and the next line divides by the cell count.
    nx_ = std::max(nx_, 2);
    nz_ = std::max(nz_, 2);
    // Cells stretch to fill the size exactly: 10 m asked for in cells of 3 m becomes 3 cells of
    // 3.33 m.
    cell_ = {size.x / (nx_ - 1), size.y / (nz_ - 1)};
    generate_noise();
  }
  // Zero means unpainted. The array has to match the heights in size before any shape is stamped.
  paint_.assign(h_.size(), 0);
  // Shapes apply in list order, each on the ground the earlier ones left. The call stands to the
  // left of && so that a shape is still applied after an earlier one failed.
  for (size_t i = 0; i < shapes.size(); ++i) clean = apply_shape(shapes[i], i) && clean;
  auto [lo, hi] = std::minmax_element(h_.begin(), h_.end());
  min_h_ = *lo;
  max_h_ = *hi;
  // The count goes up whenever the grid is replaced, here or from the store, so a holder of
  // derived data can tell that it is out of date.
  ++revision_;
  if (!key.empty() && clean) keep_grid(key);
}

// ---- grids kept between loads ----------------------------------------------------------------

namespace {

// A copy of everything rebuild() computes. A new member of that sort needs adding here, in
// take_kept_grid() and in keep_grid().
struct KeptGrid {
  std::string key;
  std::vector<float> heights;
  std::vector<uint8_t> paint;
  int nx = 0, nz = 0;
  glm::vec2 cell{1, 1};
  float min_h = 0, max_h = 0;
};

// The few grids made last, the latest first (a game has a handful of terrains).
constexpr size_t kKeptGrids = 4;
// Held for the whole of a lookup or store, copies included, since another thread could otherwise
// drop the grid being read.
std::mutex kept_lock;
std::deque<KeptGrid>& kept_grids() {
  static std::deque<KeptGrid> grids;
  return grids;
}

// For plain values without pointers or padding; stray padding bytes would make equal values
// produce different keys.
template <class T>
void put_bytes(std::string& out, const T& v) {
  out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

}  // namespace

std::string Terrain::grid_key() const {
  // Every field the heights and the painted surfaces come from, byte for byte (the water level
  // and rock slope are read by the queries, not kept in the grid).
  std::string k = "noise1";
  put_bytes(k, size);
  put_bytes(k, cell_size);
  put_bytes(k, height_scale);
  put_bytes(k, seed);
  put_bytes(k, feature_size);
  put_bytes(k, octaves);
  // Counts go ahead of the lists, here and for each shape's points, so that two different lists
  // cannot run together into the same bytes.
  put_bytes(k, shapes.size());
  for (auto& s : shapes) {
    put_bytes(k, s.kind.value);
    put_bytes(k, s.points.size());
    for (auto& p : s.points) put_bytes(k, p);
    put_bytes(k, s.radius);
    put_bytes(k, s.width);
    put_bytes(k, s.depth);
    put_bytes(k, s.height);
    put_bytes(k, s.falloff);
  }
  return k;
}

// On a miss the terrain is left untouched and the caller builds the grid itself.
bool Terrain::take_kept_grid(const std::string& key) {
  std::lock_guard<std::mutex> g(kept_lock);
  auto& grids = kept_grids();
  auto it = std::find_if(grids.begin(), grids.end(), [&](auto& k) { return k.key == key; });
  if (it == grids.end()) return false;
  h_ = it->heights;
  paint_ = it->paint;
  nx_ = it->nx;
  nz_ = it->nz;
  cell_ = it->cell;
  min_h_ = it->min_h;
  max_h_ = it->max_h;
  ++revision_;
  // A grid that is used moves to the front, so the one dropped is the one unused for longest. It
  // is moved out before the erase, which destroys the element and invalidates the iterator.
  if (it != grids.begin()) {
    KeptGrid moved = std::move(*it);
    grids.erase(it);
    grids.push_front(std::move(moved));
  }
  return true;
}

void Terrain::keep_grid(const std::string& key) const {
  std::lock_guard<std::mutex> g(kept_lock);
  auto& grids = kept_grids();
  // An older entry with the same key goes first, so a key appears once and takes up one place.
  std::erase_if(grids, [&](auto& k) { return k.key == key; });
  grids.push_front({key, h_, paint_, nx_, nz_, cell_, min_h_, max_h_});
  while (grids.size() > kKeptGrids) grids.pop_back();
}

void Terrain::generate_noise() {
  h_.assign(static_cast<size_t>(nx_) * nz_, 0);
  int oct = std::clamp(octaves, 1, 10);
  // Zero, negative and NaN sizes fall back to 200 m, which keeps the division below sound.
  float feature = feature_size > 0 ? feature_size : 200;
  glm::vec2 off = seed_offset(seed, 1);
  float half_x = (nx_ - 1) * cell_.x * 0.5f, half_z = (nz_ - 1) * cell_.y * 0.5f;
  float norm = 0;
  // The sum of the octave weights, 1 + 0.5 + 0.25 = 1.75 for three. Dividing by it keeps the
  // height range the same however many octaves are added.
  for (int o = 0; o < oct; ++o) norm += std::ldexp(1.0f, -o);
  for (int j = 0; j < nz_; ++j)
    for (int i = 0; i < nx_; ++i) {
      // Positions are measured from the terrain's centre, so the hills stay with the object when
      // it moves.
      glm::vec2 p(i * cell_.x - half_x, j * cell_.y - half_z);
      p = p / feature + off;
      float n = 0, amp = 1, freq = 1;
      // Each octave has half the height and half the width of the one before: with a feature size
      // of 200 m they measure 200, 100, 50 m and so on.
      for (int o = 0; o < oct; ++o, amp *= 0.5f, freq *= 2) n += amp * glm::simplex(p * freq);
      // Noise runs from about -1 to 1 and is shifted to 0 to 1, so heights run from about 0 to
      // height_scale.
      h_[static_cast<size_t>(j) * nx_ + i] = (n / norm * 0.5f + 0.5f) * height_scale;
    }
}

// Every failure returns before the size or the grid is changed, so rebuild() can go on with noise.
// On success the image sets the sample counts and cell_size is not used.
bool Terrain::load_height_map() {
  std::string who = owner() ? game_object().path() : "terrain";
  std::string full = height_map;
  std::string why;
  // With a content root the path is resolved inside it, and an empty result counts as a failure.
  // Without one the path is used as written.
  if (Engine::has_current() && !engine().content().root().empty())
    full = path_inside(engine().content().root(), height_map, &why);
  GreyImage img;
  if (full.empty() || !read_png(full, img, &why)) {
    spdlog::error("terrain {}: height map {}: {}; using noise instead", who, height_map, why);
    return false;
  }
  if (img.width < 2 || img.height < 2) {
    spdlog::error("terrain {}: height map {} is {} x {}; it needs two samples a side at least", who,
                  height_map, img.width, img.height);
    return false;
  }
  if (img.width > kMaxSamplesPerSide || img.height > kMaxSamplesPerSide) {
    spdlog::error("terrain {}: height map {} is {} x {}; it takes {} samples a side at most", who,
                  height_map, img.width, img.height, kMaxSamplesPerSide);
    return false;
  }
  // A size out of range is replaced without an error here: an image 1025 pixels wide becomes 1024
  // m.
  if (!(size.x > 0 && size.y > 0 && size.x <= kMaxSide && size.y <= kMaxSide))
    size = {static_cast<float>(img.width - 1), static_cast<float>(img.height - 1)};  // 1 m a pixel
  nx_ = img.width;
  nz_ = img.height;
  cell_ = {size.x / (nx_ - 1), size.y / (nz_ - 1)};
  // A sample of 65535 stands height_scale above the object and 0 is level with it; 32768 at a
  // scale of 20 gives about 10 m.
  h_.assign(static_cast<size_t>(nx_) * nz_, 0);
  // The image reads as a map seen from above: +x to the right, its top row the +z edge.
  for (int j = 0; j < nz_; ++j)
    for (int i = 0; i < nx_; ++i)
      h_[static_cast<size_t>(j) * nx_ + i] =
          img.samples[static_cast<size_t>(nz_ - 1 - j) * nx_ + i] / 65535.0f * height_scale;
  return true;
}

// False means the shape was malformed and skipped, which keeps the grid out of the store. A sound
// shape that misses the terrain returns true.
bool Terrain::apply_shape(const TerrainShape& s, size_t index) {
  std::string who = owner() ? game_object().path() : "terrain";
  bool line = s.kind.value == TerrainShapeKind::kRoad || s.kind.value == TerrainShapeKind::kRiver;
  size_t need = line ? 2 : 1;
  // Two points make neither a circle nor a polygon, so a pad or mesa with two is turned away.
  if (s.points.size() < need || (!line && s.points.size() == 2)) {
    spdlog::error("terrain {}: shapes/{}: a {} needs {}; it is left out", who, index,
                  line ? "road or river" : "pad or mesa",
                  line ? "two points or more" : "one point (a circle) or three (a polygon)");
    return false;
  }
  bool finite = std::isfinite(s.radius) && std::isfinite(s.width) && std::isfinite(s.depth) &&
                std::isfinite(s.height) && std::isfinite(s.falloff);
  for (auto& p : s.points) finite = finite && std::isfinite(p.x) && std::isfinite(p.y);
  if (!finite) {
    spdlog::error("terrain {}: shapes/{}: its points and sizes must be numbers; it is left out",
                  who, index);
    return false;
  }
  // Only the sizes this form reads are checked. Height and depth may be negative, which sinks a
  // pad or lifts a road.
  if (!(s.falloff >= 0) || (line && !(s.width > 0)) ||
      (!line && s.points.size() == 1 && !(s.radius > 0))) {
    spdlog::error(
        "terrain {}: shapes/{}: width, radius and falloff must be positive; it is left out", who,
        index);
    return false;
  }
  // Local coordinates (from the centre) of sample (i, j), and back.
  glm::vec2 half((nx_ - 1) * cell_.x * 0.5f, (nz_ - 1) * cell_.y * 0.5f);
  glm::vec2 lo(std::numeric_limits<float>::max()), hi(std::numeric_limits<float>::lowest());
  for (auto& p : s.points) {
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  // How far the shape acts beyond its points, with a metre to spare: a road 6 m wide with a
  // falloff of 4 reaches 3 + 4 + 1 = 8 m. A polygon's points already bound it, so it adds no
  // radius.
  float reach = (line ? s.width * 0.5f : (s.points.size() == 1 ? s.radius : 0)) + s.falloff + 1;
  lo -= reach;
  hi += reach;
  // Checked before the indices are clamped, which would pull a distant shape onto the border
  // samples.
  if (hi.x + half.x < 0 || hi.y + half.y < 0 || lo.x > half.x || lo.y > half.y) return true;
  int i0 = grid_index(std::floor((lo.x + half.x) / cell_.x), nx_ - 1);
  int i1 = grid_index(std::ceil((hi.x + half.x) / cell_.x), nx_ - 1);
  int j0 = grid_index(std::floor((lo.y + half.y) / cell_.y), nz_ - 1);
  int j1 = grid_index(std::ceil((hi.y + half.y) / cell_.y), nz_ - 1);
  if (i0 > i1 || j0 > j1) return true;

  const std::vector<float> before = h_;  // shapes read the ground as it was before them
  auto ground = [&](glm::vec2 local) {
    glm::vec2 g = local + half;
    float fx = on_grid(g.x / cell_.x, nx_ - 1);
    float fz = on_grid(g.y / cell_.y, nz_ - 1);
    // The cell index stops at the last but one, so i + 1 stays in the grid; on the far edge u or v
    // is then 1.
    int i = std::min(static_cast<int>(fx), nx_ - 2), j = std::min(static_cast<int>(fz), nz_ - 2);
    float u = fx - i, v = fz - j;
    auto b = [&](int a, int c) { return before[static_cast<size_t>(c) * nx_ + a]; };
    return glm::mix(glm::mix(b(i, j), b(i + 1, j), u), glm::mix(b(i, j + 1), b(i + 1, j + 1), u),
                    v);
  };
  // A pad or mesa is level at the ground under its first point plus its height. For a polygon that
  // is the first corner, not the middle.
  float level = line ? 0 : ground(s.points[0]) + s.height;
  for (int j = j0; j <= j1; ++j)
    for (int i = i0; i <= i1; ++i) {
      glm::vec2 p(i * cell_.x - half.x, j * cell_.y - half.y);
      size_t k = static_cast<size_t>(j) * nx_ + i;
      float& h = h_[k];
      if (!line) {
        float t = blend(footprint_distance(s, p), s.falloff);
        if (t <= 0) continue;
        float moved = glm::mix(h, level, t);
        // A mesa only raises: ground at 12 under a level of 10 stays at 12, where a pad would cut
        // it down to 10.
        h = s.kind.value == TerrainShapeKind::kMesa ? std::max(h, moved) : moved;
        continue;
      }
      // Finds the closest point on the whole line, so bends and joints are covered by whichever
      // segment is nearer.
      float best = std::numeric_limits<float>::max();
      glm::vec2 at{0};
      for (size_t n = 1; n < s.points.size(); ++n) {
        glm::vec2 q = nearest_on_segment(p, s.points[n - 1], s.points[n]);
        float d = glm::distance(p, q);
        if (d < best) {
          best = d;
          at = q;
        }
      }
      float edge = best - s.width * 0.5f;
      float t = blend(edge, s.falloff);
      if (t <= 0) continue;
      // The target is the ground at the centre line, not under the sample, so the bed is level
      // across and follows the land along its length. With the centre at 14, a depth of 2 and t =
      // 0.5, a bank at 16 becomes 14.
      h = glm::mix(h, ground(at) - s.depth, t);
      if (s.kind.value == TerrainShapeKind::kRoad) {
        // Stored one higher than the enum because zero means unpainted; surface() takes the one
        // off again.
        if (edge <= 0) paint_[k] = static_cast<uint8_t>(Surface::kDirtRoad) + 1;
      } else if (best <= s.width * 0.3f) {
        // A river 10 m wide is water up to 3 m from its line, then sand up to 6 m, or less where
        // the falloff ends sooner.
        paint_[k] = static_cast<uint8_t>(Surface::kWater) + 1;
      } else if (edge <= 1) {
        paint_[k] = static_cast<uint8_t>(Surface::kSand) + 1;
      }
    }
  return true;
}

// ---- queries --------------------------------------------------------------------------------

float Terrain::local_height(float lx, float lz) const {
  // Takes distances from the grid's corner, unlike the shapes, which measure from the centre.
  // Positions off the grid get the height of the nearest border.
  if (nx_ < 2 || nz_ < 2) return 0;
  float fx = on_grid(lx / cell_.x, nx_ - 1);
  float fz = on_grid(lz / cell_.y, nz_ - 1);
  int i = std::min(static_cast<int>(fx), nx_ - 2), j = std::min(static_cast<int>(fz), nz_ - 2);
  float u = fx - i, v = fz - j;
  float h00 = at(i, j), h10 = at(i + 1, j), h01 = at(i, j + 1), h11 = at(i + 1, j + 1);
  // Each cell is two flat triangles meeting where u + v = 1, the same split as in triangles(), so
  // objects rest at the height reported. With corners h00 = 0, h10 = 1, h01 = 2, h11 = 5, the
  // point (0.25, 0.25) gives 0.75 and (0.75, 0.75) gives 3.25. Change one split and the others
  // must follow.
  if (u + v <= 1) return h00 + u * (h10 - h00) + v * (h01 - h00);
  return h11 + (1 - u) * (h01 - h11) + (1 - v) * (h10 - h11);
}

float Terrain::height(float x, float z) const {
  glm::vec3 o = origin();
  return o.y + local_height(x - o.x, z - o.z);
}

// The normal of the flat triangle under the point, so it jumps at triangle edges; smooth_normal()
// blends instead.
glm::vec3 Terrain::normal(float x, float z) const {
  if (nx_ < 2 || nz_ < 2) return {0, 1, 0};
  glm::vec3 o = origin();
  float fx = on_grid((x - o.x) / cell_.x, nx_ - 1);
  float fz = on_grid((z - o.z) / cell_.y, nz_ - 1);
  int i = std::min(static_cast<int>(fx), nx_ - 2), j = std::min(static_cast<int>(fz), nz_ - 2);
  float u = fx - i, v = fz - j;
  float dx, dz;  // rise along one cell in x and in z, on the triangle under the point
  if (u + v <= 1) {
    dx = at(i + 1, j) - at(i, j);
    dz = at(i, j + 1) - at(i, j);
  } else {
    dx = at(i + 1, j + 1) - at(i, j + 1);
    dz = at(i + 1, j + 1) - at(i + 1, j);
  }
  // This is (-dx / cell x, 1, -dz / cell z) multiplied through by both cell sizes, which saves the
  // divisions and leaves the direction the same.
  return glm::normalize(glm::vec3(-cell_.y * dx, cell_.x * cell_.y, -cell_.x * dz));
}

glm::vec3 Terrain::smooth_normal(float x, float z) const {
  if (nx_ < 2 || nz_ < 2) return {0, 1, 0};
  glm::vec3 o = origin();
  float fx = on_grid((x - o.x) / cell_.x, nx_ - 1);
  float fz = on_grid((z - o.z) / cell_.y, nz_ - 1);
  int i = std::min(static_cast<int>(fx), nx_ - 2), j = std::min(static_cast<int>(fz), nz_ - 2);
  float u = fx - i, v = fz - j;
  // Blends the normals of the four corner samples, so the result changes gradually across cells.
  glm::vec3 n = glm::mix(glm::mix(grid_normal(i, j), grid_normal(i + 1, j), u),
                         glm::mix(grid_normal(i, j + 1), grid_normal(i + 1, j + 1), u), v);
  return glm::normalize(n);
}

float Terrain::slope_degrees(float x, float z) const {
  // Rounding can push y slightly past 1, where acos gives NaN, hence the clamp. A rise of 1 m over
  // a 1 m cell along x gives 45 degrees.
  return glm::degrees(std::acos(std::clamp(normal(x, z).y, -1.0f, 1.0f)));
}

// The borders are included and height is ignored, so a point far above the ground still counts.
bool Terrain::contains(float x, float z) const {
  glm::vec3 o = origin();
  return x >= o.x && z >= o.z && x <= o.x + (nx_ - 1) * cell_.x && z <= o.z + (nz_ - 1) * cell_.y;
}

// The first rule that matches wins: paint, water, the shore, steep rock, then the two grasses.
// Reordering them changes the ground; a steep bank under water, for instance, would turn to rock.
Surface Terrain::surface(float x, float z) const {
  if (nx_ < 2 || nz_ < 2) return Surface::kGrass;
  glm::vec3 o = origin();
  // Paint belongs to samples, so the nearest one is taken, while the height below is interpolated.
  int i = grid_index(std::round((x - o.x) / cell_.x), nx_ - 1);
  int j = grid_index(std::round((z - o.z) / cell_.y), nz_ - 1);
  if (uint8_t p = paint_[static_cast<size_t>(j) * nx_ + i]) return static_cast<Surface>(p - 1);
  // Back to a height above the object, which is what water_level is compared with. A level of 2
  // gives water below 2 m and sand from there to 2.5 m.
  float h = height(x, z) - o.y;
  if (h < water_level) return Surface::kWater;
  if (h < water_level + 0.5f) return Surface::kSand;
  if (slope_degrees(x, z) > rock_slope) return Surface::kRock;
  glm::vec2 local(x - o.x, z - o.z);
  float patch = glm::simplex(local / 60.0f + seed_offset(seed, 2));
  // Where the ground stands between its lowest and highest points, with flat ground counted as 0.
  // On heights from 0 to 20, everything above 16 is dry.
  float high = max_h_ > min_h_ ? (h - min_h_) / (max_h_ - min_h_) : 0;
  return patch > 0.3f || high > 0.8f ? Surface::kDryGrass : Surface::kGrass;
}

Surface Terrain::surface_at_sample(int i, int j) const {
  glm::vec3 o = origin();
  return surface(o.x + i * cell_.x, o.z + j * cell_.y);
}

// ---- geometry -------------------------------------------------------------------------------

void Terrain::triangles(glm::vec2 lo, glm::vec2 hi, std::vector<glm::vec3>& vertices,
                        std::vector<int>& indices) const {
  if (nx_ < 2 || nz_ < 2) return;
  glm::vec3 o = origin();
  // The box is widened to whole cells: with 1 m cells, 2.3 to 4.1 m covers samples 2 to 5. A box
  // wholly off the grid clamps to a single border sample and yields nothing.
  int i0 = grid_index(std::floor((lo.x - o.x) / cell_.x), nx_ - 1);
  int i1 = grid_index(std::ceil((hi.x - o.x) / cell_.x), nx_ - 1);
  int j0 = grid_index(std::floor((lo.y - o.z) / cell_.y), nz_ - 1);
  int j1 = grid_index(std::ceil((hi.y - o.z) / cell_.y), nz_ - 1);
  if (i1 <= i0 || j1 <= j0) return;
  // Vertices are appended in world space, so the indices start after whatever the caller's list
  // already held.
  int base = static_cast<int>(vertices.size());
  int w = i1 - i0 + 1;
  for (int j = j0; j <= j1; ++j)
    for (int i = i0; i <= i1; ++i)
      vertices.emplace_back(o.x + i * cell_.x, o.y + at(i, j), o.z + j * cell_.y);
  for (int j = 0; j < j1 - j0; ++j)
    for (int i = 0; i < i1 - i0; ++i) {
      int a = base + j * w + i;
      // This order makes both triangles face up by the right-hand rule.
      indices.insert(indices.end(), {a, a + w, a + 1, a + 1, a + w, a + w + 1});
    }
}

glm::vec3 Terrain::grid_normal(int i, int j) const {
  // The slope is taken across both neighbours; at a border the sample itself stands in for the
  // missing one. Dividing by the distance really spanned keeps border slopes from coming out at
  // half.
  int il = std::max(i - 1, 0), ir = std::min(i + 1, nx_ - 1);
  int jl = std::max(j - 1, 0), jr = std::min(j + 1, nz_ - 1);
  float dx = (at(ir, j) - at(il, j)) / ((ir - il) * cell_.x);
  float dz = (at(i, jr) - at(i, jl)) / ((jr - jl) * cell_.y);
  return glm::normalize(glm::vec3(-dx, 1, -dz));
}

glm::vec4 Terrain::surface_color(Surface s) {
  switch (s) {
    case Surface::kGrass:
      return {0.38f, 0.53f, 0.22f, 1};
    case Surface::kDryGrass:
      return {0.72f, 0.63f, 0.36f, 1};
    case Surface::kDirtRoad:
      return {0.56f, 0.41f, 0.27f, 1};
    case Surface::kRock:
      return {0.52f, 0.48f, 0.44f, 1};
    case Surface::kSand:
      return {0.85f, 0.77f, 0.56f, 1};
    case Surface::kWater:
      return {0.20f, 0.40f, 0.62f, 1};
  }
  return {1, 1, 1, 1};
}

// Covers samples i0 to i1 and j0 to j1 inclusive. The caller keeps them within the grid, as they
// are not clamped here.
TerrainMesh Terrain::mesh_of(int i0, int j0, int i1, int j1, int step) const {
  TerrainMesh m;
  if (nx_ < 2 || nz_ < 2 || i1 <= i0 || j1 <= j0) return m;
  step = std::max(step, 1);
  std::vector<int> is, js;
  for (int i = i0; i < i1; i += step) is.push_back(i);
  // The last sample is added whatever the step, so the mesh reaches its border: 0 to 10 in steps
  // of 4 gives 0, 4, 8, 10.
  is.push_back(i1);
  for (int j = j0; j < j1; j += step) js.push_back(j);
  js.push_back(j1);
  glm::vec3 o = origin();
  // The small minimum keeps flat ground from dividing by zero in the shade below.
  float span = std::max(max_h_ - min_h_, 1e-3f);
  for (int j : js)
    for (int i : is) {
      float h = at(i, j);
      m.positions.emplace_back(o.x + i * cell_.x, o.y + h, o.z + j * cell_.y);
      // Normals come from the full grid whatever the step, so chunks agree in lighting along a
      // shared edge.
      m.normals.push_back(grid_normal(i, j));
      glm::vec4 c = surface_color(surface_at_sample(i, j));
      float shade = 0.92f + 0.16f * ((h - min_h_) / span);  // higher ground a little lighter
      m.colors.emplace_back(glm::min(glm::vec3(c) * shade, glm::vec3(1)), 1);
    }
  uint32_t w = static_cast<uint32_t>(is.size());
  for (uint32_t j = 0; j + 1 < js.size(); ++j)
    for (uint32_t i = 0; i + 1 < w; ++i) {
      uint32_t a = j * w + i;
      m.indices.insert(m.indices.end(), {a, a + w, a + 1, a + 1, a + w, a + w + 1});
    }
  return m;
}

TerrainMesh Terrain::build_mesh(int step) const {
  return mesh_of(0, 0, nx_ - 1, nz_ - 1, step);
}

int Terrain::chunk_count_x(int chunk_cells) const {
  // Cells divided by chunk size, rounded up: 257 samples are 256 cells, and chunks of 64 give 255
  // / 64 + 1 = 4. One more sample makes it 5.
  return chunk_cells > 0 && nx_ > 1 ? (nx_ - 2) / chunk_cells + 1 : 0;
}
int Terrain::chunk_count_z(int chunk_cells) const {
  return chunk_cells > 0 && nz_ > 1 ? (nz_ - 2) / chunk_cells + 1 : 0;
}

TerrainMesh Terrain::build_chunk(int cx, int cz, int chunk_cells, int step) const {
  if (chunk_cells <= 0 || cx < 0 || cz < 0) return {};
  int i0 = cx * chunk_cells, j0 = cz * chunk_cells;
  // The last chunk is cut short at the grid's edge, and one past the edge comes out empty.
  // Neighbours both include the samples on their common border, so chunks built with the same step
  // meet without a gap.
  return mesh_of(i0, j0, std::min(i0 + chunk_cells, nx_ - 1), std::min(j0 + chunk_cells, nz_ - 1),
                 step);
}

}  // namespace prairie
