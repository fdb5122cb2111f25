/*
 * Builds flat-shaded triangle meshes for named model parts and works out how a renderer poses,
 * shows and colours them. Model::check, run by after_load or prepare, validates the parts, makes
 * each mesh through make_part_mesh and gathers the bounds at rest. Round shapes are profiles
 * handed to lathe, while boxes and extrusions build their faces directly. ModelRenderer keeps one
 * pose per part and combines it with the model's rest transforms. Parents come before children in
 * the part list, and both the bounds and the transforms are computed in a single pass that depends
 * on it.
 */
#include "platform/media/model.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <set>

#include <fmt/format.h>
#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/media/renderer.h"

namespace prairie {

// ---- shapes ---------------------------------------------------------------------------------

namespace {

// The names content uses for shapes. The message in Model::check spells out the same list by hand,
// so a new shape has to be added there too.
constexpr std::array<std::pair<std::string_view, PartShape>, 7> kShapeNames = {{
    {"box", PartShape::kBox},
    {"sphere", PartShape::kSphere},
    {"capsule", PartShape::kCapsule},
    {"cylinder", PartShape::kCylinder},
    {"cone", PartShape::kCone},
    {"lathe", PartShape::kLathe},
    {"extrusion", PartShape::kExtrusion},
}};

// One flat-shaded triangle: three corners of their own, all with the face's normal.
void add_tri(PartMeshData& m, glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec2 ua, glm::vec2 ub,
             glm::vec2 uc) {
  // The normal follows the corner order: it points at a viewer who sees a, b, c run
  // counter-clockwise. Callers choose their order to make faces look outwards.
  glm::vec3 n = glm::cross(b - a, c - a);
  float len = glm::length(n);
  if (len < 1e-10f) return;  // a sliver where a profile meets the axis
  n /= len;
  auto base = static_cast<uint32_t>(m.positions.size());
  m.positions.insert(m.positions.end(), {a, b, c});
  m.normals.insert(m.normals.end(), {n, n, n});
  m.uvs.insert(m.uvs.end(), {ua, ub, uc});
  m.indices.insert(m.indices.end(), {base, base + 1, base + 2});
}

// A rectangle around c with half edges u and v, facing along u x v. Swapping u and v turns the
// face round.
void add_quad(PartMeshData& m, glm::vec3 c, glm::vec3 u, glm::vec3 v) {
  glm::vec3 p0 = c - u - v, p1 = c + u - v, p2 = c + u + v, p3 = c - u + v;
  add_tri(m, p0, p1, p2, {0, 0}, {1, 0}, {1, 1});
  add_tri(m, p0, p2, p3, {0, 0}, {1, 1}, {0, 1});
}

PartMeshData box(glm::vec3 size) {
  PartMeshData m;
  const glm::vec3 x{size.x / 2, 0, 0}, y{0, size.y / 2, 0}, z{0, 0, size.z / 2};
  // Each pair of half edges is ordered so that its cross product points away from the centre: here
  // -z x y gives +x.
  add_quad(m, x, -z, y);
  add_quad(m, -x, z, y);
  add_quad(m, y, x, -z);
  add_quad(m, -y, x, z);
  add_quad(m, z, x, y);
  add_quad(m, -z, -x, y);
  return m;
}

// A profile of (radius, y) points, bottom to top, turned about the y axis; the radii are
// stretched by `xz` on the two axes. Ends off the axis are closed with flat caps.
PartMeshData lathe(const std::vector<glm::vec2>& profile, int segments, glm::vec2 xz) {
  PartMeshData m;
  if (profile.size() < 2) return m;
  const float tau = glm::two_pi<float>();
  auto at = [&](size_t i, int s) {
    // The modulo makes the last column reuse the exact points of the first, so rounding leaves no
    // gap at the seam. The texture coordinates use the plain s and still reach 1 there.
    float th = tau * float(s % segments) / float(segments);
    return glm::vec3(profile[i].x * xz.x * std::cos(th), profile[i].y,
                     profile[i].x * xz.y * std::sin(th));
  };
  const float rows = float(profile.size() - 1);
  for (size_t i = 0; i + 1 < profile.size(); ++i)
    for (int s = 0; s < segments; ++s) {
      glm::vec3 a = at(i, s), b = at(i, s + 1), c = at(i + 1, s + 1), d = at(i + 1, s);
      float u0 = float(s) / segments, u1 = float(s + 1) / segments;
      float v0 = float(i) / rows, v1 = float(i + 1) / rows;
      // Wound to face outwards for a profile that runs bottom to top; one listed top to bottom
      // would turn the sides inwards. At a cone's tip c and d are the same point, and add_tri
      // drops the empty second triangle.
      add_tri(m, a, c, b, {u0, v0}, {u1, v1}, {u1, v0});
      add_tri(m, a, d, c, {u0, v0}, {u0, v1}, {u1, v1});
    }
  auto cap = [&](size_t i, bool top) {
    // An end on the axis needs no cap. The tolerance covers a sphere's top, where the sine of a
    // rounded pi is not exactly 0.
    if (profile[i].x <= 1e-6f) return;
    glm::vec3 centre(0, profile[i].y, 0);
    for (int s = 0; s < segments; ++s) {
      glm::vec3 p0 = at(i, s), p1 = at(i, s + 1);
      glm::vec2 u0(0.5f + 0.5f * p0.x, 0.5f + 0.5f * p0.z),
          u1(0.5f + 0.5f * p1.x, 0.5f + 0.5f * p1.z);
      // The two ends need opposite corner orders, so that the top faces up and the bottom down.
      if (top)
        add_tri(m, centre, p1, p0, {0.5f, 0.5f}, u1, u0);
      else
        add_tri(m, centre, p0, p1, {0.5f, 0.5f}, u0, u1);
    }
  };
  cap(0, false);
  cap(profile.size() - 1, true);
  return m;
}

// The shoelace sum: positive for a counter-clockwise outline, negative for a clockwise one. The
// unit square taken counter-clockwise gives 1. The modulo joins the last point to the first.
float signed_area(const std::vector<glm::vec2>& p) {
  float a = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    const glm::vec2 &u = p[i], &v = p[(i + 1) % p.size()];
    a += u.x * v.y - v.x * u.y;
  }
  return a / 2;
}

// Twice the signed area of the triangle a, b, c: above 0 when c lies to the left of the line from
// a to b.
float cross2(glm::vec2 a, glm::vec2 b, glm::vec2 c) {
  return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// Ear clipping of a simple counter-clockwise polygon: triangles as index triples.
std::vector<std::array<size_t, 3>> triangulate(const std::vector<glm::vec2>& p) {
  std::vector<std::array<size_t, 3>> out;
  std::vector<size_t> left(p.size());
  for (size_t i = 0; i < p.size(); ++i) left[i] = i;
  size_t guard = 0;
  // Each pass clips one corner or leaves the loop, and the last three corners form the final
  // triangle. A square loses one ear and then yields its remaining half, two triangles in all.
  while (left.size() > 3 && guard++ < p.size() * p.size()) {
    bool clipped = false;
    for (size_t k = 0; k < left.size(); ++k) {
      size_t ia = left[(k + left.size() - 1) % left.size()], ib = left[k],
             ic = left[(k + 1) % left.size()];
      // Corners on a straight line are passed over here too, as their triangle would have no area.
      if (cross2(p[ia], p[ib], p[ic]) <= 1e-9f) continue;  // a reflex corner
      bool inside = false;
      for (size_t j : left) {
        if (j == ia || j == ib || j == ic) continue;
        // A point on an edge counts as inside, so no ear is cut through a corner that touches it.
        if (cross2(p[ia], p[ib], p[j]) >= 0 && cross2(p[ib], p[ic], p[j]) >= 0 &&
            cross2(p[ic], p[ia], p[j]) >= 0) {
          inside = true;
          break;
        }
      }
      if (inside) continue;
      out.push_back({ia, ib, ic});
      // The search starts over after each clip, because removing a corner changes its neighbours
      // and k no longer refers to the same one.
      left.erase(left.begin() + static_cast<std::ptrdiff_t>(k));
      clipped = true;
      break;
    }
    if (!clipped) break;  // not a simple polygon: keep what was clipped
  }
  if (left.size() == 3) out.push_back({left[0], left[1], left[2]});
  return out;
}

PartMeshData extrusion(std::vector<glm::vec2> outline, float depth) {
  PartMeshData m;
  if (outline.size() < 3) return m;
  float area = signed_area(outline);
  if (std::abs(area) < 1e-9f) return m;
  // Both triangulate and the side walls below need counter-clockwise order, so outlines may be
  // written either way round.
  if (area < 0) std::reverse(outline.begin(), outline.end());
  glm::vec2 lo = outline[0], hi = outline[0];
  for (auto& q : outline) {
    lo = glm::min(lo, q);
    hi = glm::max(hi, q);
  }
  glm::vec2 span = glm::max(hi - lo, glm::vec2(1e-6f));
  auto uv = [&](glm::vec2 q) { return (q - lo) / span; };
  const float h = depth / 2;
  for (auto& t : triangulate(outline)) {
    glm::vec2 a = outline[t[0]], b = outline[t[1]], c = outline[t[2]];
    add_tri(m, {a, h}, {b, h}, {c, h}, uv(a), uv(b), uv(c));
    // The back face uses the same triangles with two corners swapped, which turns it towards -z.
    add_tri(m, {a, -h}, {c, -h}, {b, -h}, uv(a), uv(c), uv(b));
  }
  for (size_t i = 0; i < outline.size(); ++i) {
    glm::vec2 a = outline[i], b = outline[(i + 1) % outline.size()];
    // On a counter-clockwise outline the outside lies to the right of each edge, and this order
    // faces the wall that way. The edge from (0, 0) to (1, 0) gets a normal along -y.
    add_tri(m, {a, -h}, {b, -h}, {b, h}, {0, 0}, {1, 0}, {1, 1});
    add_tri(m, {a, -h}, {b, h}, {a, h}, {0, 0}, {1, 1}, {0, 1});
  }
  return m;
}

}  // namespace

bool parse_part_shape(std::string_view name, PartShape* out) {
  for (auto& [n, s] : kShapeNames)
    if (n == name) {
      // The output is left alone for an unknown name, and a null one just tests whether the name
      // exists.
      if (out) *out = s;
      return true;
    }
  return false;
}

PartMeshData make_part_mesh(PartShape shape, const ModelPart& part) {
  const glm::vec3 size = part.size;
  // Model::check refuses counts outside this range, but this function can also be called on its
  // own, so it keeps to the range itself.
  const int seg = std::clamp(part.segments, 3, 64);
  PartMeshData m;
  switch (shape) {
    case PartShape::kBox:
      m = box(size);
      break;
    case PartShape::kSphere: {
      // Half as many rings as segments: 8 segments give 4 rings and 5 profile points. The radius
      // peaks at 0.5 because lathe multiplies it by the full width, so a size of 2 reaches 1 from
      // the axis.
      const int rings = std::max(2, seg / 2);
      std::vector<glm::vec2> prof;
      for (int r = 0; r <= rings; ++r) {
        float phi = glm::pi<float>() * float(r) / float(rings);
        prof.push_back({0.5f * std::sin(phi), -0.5f * std::cos(phi) * size.y});
      }
      m = lathe(prof, seg, {size.x, size.z});
      break;
    }
    case PartShape::kCapsule: {
      // Half spheres of the part's width on a straight middle; a short capsule is a ball.
      const float half = size.y / 2, r = std::min(std::max(size.x, size.z) / 2, half);
      const int quarter = std::max(1, seg / 4);
      std::vector<glm::vec2> prof;
      for (int k = 0; k <= quarter; ++k) {
        float a = -glm::half_pi<float>() + glm::half_pi<float>() * float(k) / float(quarter);
        prof.push_back({0.5f * std::cos(a), -(half - r) + r * std::sin(a)});
      }
      for (int k = 0; k <= quarter; ++k) {
        float a = glm::half_pi<float>() * float(k) / float(quarter);
        prof.push_back({0.5f * std::cos(a), (half - r) + r * std::sin(a)});
      }
      m = lathe(prof, seg, {size.x, size.z});
      break;
    }
    case PartShape::kCylinder:
      m = lathe({{0.5f, -size.y / 2}, {0.5f, size.y / 2}}, seg, {size.x, size.z});
      break;
    case PartShape::kCone:
      m = lathe({{0.5f, -size.y / 2}, {0, size.y / 2}}, seg, {size.x, size.z});
      break;
    case PartShape::kLathe: {
      std::vector<glm::vec2> prof = part.profile;
      // The height is scaled here and the radii in lathe. A profile radius of 0.5 therefore spans
      // the full size.x, as with the built-in round shapes.
      for (auto& q : prof) q.y *= size.y;
      m = lathe(prof, seg, {size.x, size.z});
      break;
    }
    case PartShape::kExtrusion: {
      std::vector<glm::vec2> out = part.outline;
      for (auto& q : out) q *= glm::vec2(size.x, size.y);
      m = extrusion(std::move(out), size.z);
      break;
    }
  }
  // Turned before the centre is added, so the shape spins about its own middle and not about the
  // part's pivot. Normals take the turn but not the shift.
  if (part.shapeRotation != glm::quat(1, 0, 0, 0)) {
    for (auto& p : m.positions) p = part.shapeRotation * p;
    for (auto& n : m.normals) n = part.shapeRotation * n;
  }
  for (auto& p : m.positions) p += part.center;
  return m;
}

// ---- the asset ------------------------------------------------------------------------------

void ModelPart::bind(ClassBuilder<ModelPart>& b) {
  b.field("name", &ModelPart::name)
      .field("parent", &ModelPart::parent)
      .field("shape", &ModelPart::shape)
      .field("position", &ModelPart::position)
      .field("rotation", &ModelPart::rotation)
      .field("scale", &ModelPart::scale)
      .field("center", &ModelPart::center)
      .field("shapeRotation", &ModelPart::shapeRotation)
      .field("size", &ModelPart::size)
      .field("segments", &ModelPart::segments)
      .field("profile", &ModelPart::profile)
      .field("outline", &ModelPart::outline)
      .field("color", &ModelPart::color)
      .field("material", &ModelPart::material);
}

void Model::bind(ClassBuilder<Model>& b) {
  b.field("parts", &Model::parts);
}
PRAIRIE_TYPE(Model)

int Model::part_index(std::string_view name) const {
  for (size_t i = 0; i < parts.size(); ++i)
    if (parts[i].name == name) return static_cast<int>(i);
  return -1;
}

void Model::after_load(LoadContext& ctx) {
  check(ctx);
}

void Model::prepare() {
  LoadContext ctx;
  // A model built in code may have no path, so a placeholder names it in the messages.
  ctx.file = path().empty() ? "<model>" : path();
  check(ctx);
}

void Model::check(LoadContext& ctx) {
  parents_.assign(parts.size(), -1);
  shapes_.assign(parts.size(), PartShape::kBox);
  // Meshes are added one at a time as parts pass. If a fault throws part way, there are fewer
  // meshes than parts and ready() is false.
  meshes_.clear();
  meshes_.reserve(parts.size());
  std::set<std::string, std::less<>> seen;
  std::vector<glm::mat4> world(parts.size());
  bool any = false;
  for (size_t i = 0; i < parts.size(); ++i) {
    const ModelPart& p = parts[i];
    const std::string at = fmt::format("/fields/parts/{}", i);
    if (p.name.empty()) ctx.fail(at + "/name", "a part needs a name");
    if (!seen.insert(p.name).second) ctx.fail(at + "/name", "two parts are named '" + p.name + "'");
    if (!p.parent.empty()) {
      int parent = part_index(p.parent);
      // An index at or after i is refused, which rules out a part being its own parent and any
      // cycle. It also means world[parent] is already filled in when the child needs it.
      if (parent < 0 || parent >= static_cast<int>(i))
        ctx.fail(at + "/parent", "no part named '" + p.parent + "' comes before this one");
      parents_[i] = parent;
    }
    if (!parse_part_shape(p.shape, &shapes_[i]))
      ctx.fail(at + "/shape", "unknown shape '" + p.shape +
                                  "' (box, sphere, capsule, cylinder, cone, lathe, extrusion)");
    if (p.size.x <= 0 || p.size.y <= 0 || p.size.z <= 0)
      ctx.fail(at + "/size", "sizes must be above zero");
    if (p.segments < 3 || p.segments > 64) ctx.fail(at + "/segments", "segments must be 3 to 64");
    if (shapes_[i] == PartShape::kLathe && p.profile.size() < 2)
      ctx.fail(at + "/profile", "a lathe needs a profile of at least two [radius, y] points");
    if (shapes_[i] == PartShape::kExtrusion &&
        (p.outline.size() < 3 || std::abs(signed_area(p.outline)) < 1e-9f))
      ctx.fail(at + "/outline",
               "an extrusion needs an outline of three or more [x, y] points "
               "around some area");
    meshes_.push_back(make_part_mesh(shapes_[i], p));
    // Scale acts first, then rotation, then the move into the parent's space. part_transforms uses
    // the same order, so an untouched pose gives the rest position.
    glm::mat4 local = glm::translate(glm::mat4(1), p.position) * glm::mat4_cast(p.rotation) *
                      glm::scale(glm::mat4(1), p.scale);
    world[i] = parents_[i] >= 0 ? world[parents_[i]] * local : local;
    for (auto& v : meshes_.back().positions) {
      glm::vec3 w(world[i] * glm::vec4(v, 1));
      // The first vertex starts the bounds; growing them from 0 would pull the origin into a model
      // that stands away from it.
      min_ = any ? glm::min(min_, w) : w;
      max_ = any ? glm::max(max_, w) : w;
      any = true;
    }
  }
}

// ---- the renderer ---------------------------------------------------------------------------

void ModelRenderer::bind(ClassBuilder<ModelRenderer>& b) {
  b.field("model", &ModelRenderer::model)
      .field("partRenderers", &ModelRenderer::partRenderers)
      .field("castShadows", &ModelRenderer::castShadows);
}
PRAIRIE_TYPE(ModelRenderer)

void ModelPicture::bind(ClassBuilder<ModelPicture>& b) {
  b.field("model", &ModelPicture::model)
      .field("part", &ModelPicture::part)
      .field("texture", &ModelPicture::texture)
      .field("material", &ModelPicture::material)
      .field("yaw", &ModelPicture::yaw)
      .field("pitch", &ModelPicture::pitch);
}
PRAIRIE_TYPE(ModelPicture)

void ModelRenderer::fit_poses() {
  // Poses survive while the model and its part count stay the same. A change of either puts every
  // part back at rest.
  if (posed_for_ == model && model && poses_.size() == model->parts.size()) return;
  posed_for_ = model;
  poses_.assign(model ? model->parts.size() : 0, PartPose{});
}

PartPose* ModelRenderer::pose(std::string_view part) {
  fit_poses();
  int i = model ? model->part_index(part) : -1;
  // Points into poses_, so it must not be kept across a change of model or a reset_pose, which can
  // refill or resize the vector. Null when there is no model or no part of that name.
  return i < 0 ? nullptr : &poses_[static_cast<size_t>(i)];
}

void ModelRenderer::reset_pose() {
  // Forgetting the model makes the test in fit_poses fail, which forces a fresh set of rest poses.
  posed_for_ = nullptr;
  fit_poses();
}

void ModelRenderer::part_transforms(std::vector<glm::mat4>& out) const {
  out.clear();
  if (!model || !model->ready()) return;
  // Poses are sized on first use even when this const method comes first; without this poses_[i]
  // below could run past the end.
  const_cast<ModelRenderer*>(this)->fit_poses();
  out.resize(model->parts.size());
  for (size_t i = 0; i < model->parts.size(); ++i) {
    const ModelPart& p = model->parts[i];
    const PartPose& q = poses_[i];
    // The offset is in the parent's space: a part at height 1.2 with an offset of 0.1 has its
    // pivot at 1.3. The turn stands to the right of the rest rotation, so it works about the
    // part's own rested axes.
    glm::mat4 local = glm::translate(glm::mat4(1), p.position + q.offset) *
                      glm::mat4_cast(p.rotation * q.turn) *
                      glm::scale(glm::mat4(1), p.scale * q.scale);
    int parent = model->parent_of(i);
    // Children take on the parent's pose through its finished matrix, which is ready because
    // parents have lower indices.
    out[i] = parent >= 0 ? out[static_cast<size_t>(parent)] * local : local;
  }
}

const Material* ModelRenderer::part_material(size_t part) const {
  if (!model || part >= model->parts.size()) return nullptr;
  const std::string& name = model->parts[part].name;
  const Material* own = model->parts[part].material;
  for (const auto& h : partRenderers) {
    MeshRenderer* r = h.get();
    // A renderer matches by its object's name or by sharing the part's own material. The order of
    // partRenderers matters: the first match with a drawn material wins, and one without is passed
    // over.
    if (!r || !(r->game_object().name() == name || (own && r->shared_material() == own))) continue;
    if (const Material* m = r->drawn_material(0)) return m;
  }
  return own;
}

// Answers for this part alone and does not look at its parents, so a caller that hides whole
// branches must check those as well. The first renderer with the part's name decides; a part that
// has none is shown.
bool ModelRenderer::part_shown(size_t part) const {
  if (!model || part >= model->parts.size()) return false;
  for (const auto& h : partRenderers)
    if (MeshRenderer* r = h.get(); r && r->game_object().name() == model->parts[part].name)
      return r->game_object().active_in_hierarchy();
  return true;
}

}  // namespace prairie
