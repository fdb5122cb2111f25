#include "platform/world/navigation.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <DetourCommon.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <DetourPathCorridor.h>
#include <Recast.h>
#include <spdlog/spdlog.h>

#include "platform/world/collider.h"
#include "platform/world/terrain.h"

namespace prairie {

void NavSurface::bind(ClassBuilder<NavSurface>& b) {
  b.field("walkable", &NavSurface::walkable)
      .field("includeChildren", &NavSurface::include_children);
}
PRAIRIE_TYPE(NavSurface)
PRAIRIE_SYSTEM(NavigationSystem)

namespace {

constexpr int kMaxPath = 1024;
constexpr int kMaxCorners = 16;
constexpr int kMaxNodes = 8192;
const float kAgentExtents[3] = {2, 4, 2};
const float kTargetExtents[3] = {5, 10, 5};
constexpr unsigned short kWalkFlag = 1;

// Recast's pieces, freed together.
struct TileBuild {
  rcHeightfield* hf = nullptr;
  rcCompactHeightfield* chf = nullptr;
  rcContourSet* cset = nullptr;
  rcPolyMesh* pmesh = nullptr;
  rcPolyMeshDetail* dmesh = nullptr;
  ~TileBuild() {
    rcFreeHeightField(hf);
    rcFreeCompactHeightfield(chf);
    rcFreeContourSet(cset);
    rcFreePolyMesh(pmesh);
    rcFreePolyMeshDetail(dmesh);
  }
};

int next_pow2(int v) {
  int p = 1;
  while (p < v) p <<= 1;
  return p;
}
int ilog2(int v) {
  int r = 0;
  while ((1 << (r + 1)) <= v) ++r;
  return r;
}

}  // namespace

float NavPath::length() const {
  float l = 0;
  for (size_t i = 1; i < corners.size(); ++i) l += glm::distance(corners[i - 1], corners[i]);
  return l;
}

NavMesh::NavMesh() : filter_(std::make_unique<dtQueryFilter>()) {
  filter_->setIncludeFlags(0xffff);
  filter_->setExcludeFlags(0);
}

NavMesh::~NavMesh() {
  dtFreeNavMeshQuery(query_);
  dtFreeNavMesh(mesh_);
}

bool NavMesh::build(const std::vector<glm::vec3>& vertices, const std::vector<int>& triangles,
                    const std::vector<bool>& walkable, const NavBuildSettings& s) {
  dtFreeNavMeshQuery(query_);
  dtFreeNavMesh(mesh_);
  query_ = nullptr;
  mesh_ = nullptr;
  polygons_ = 0;
  size_t nt = triangles.size() / 3;
  if (vertices.empty() || nt == 0 || walkable.size() != nt) return false;
  if (std::none_of(walkable.begin(), walkable.end(), [](bool w) { return w; })) return false;

  std::vector<float> verts;
  verts.reserve(vertices.size() * 3);
  for (auto& v : vertices) verts.insert(verts.end(), {v.x, v.y, v.z});
  int nv = static_cast<int>(vertices.size());
  float bmin[3], bmax[3];
  rcCalcBounds(verts.data(), nv, bmin, bmax);

  rcContext ctx(false);
  // Walkable triangles by slope; obstacles stay null area but still block.
  std::vector<unsigned char> areas(nt, RC_NULL_AREA);
  {
    std::vector<int> idx;
    std::vector<size_t> which;
    for (size_t i = 0; i < nt; ++i)
      if (walkable[i]) {
        idx.insert(idx.end(), triangles.begin() + 3 * i, triangles.begin() + 3 * i + 3);
        which.push_back(i);
      }
    std::vector<unsigned char> wa(which.size(), 0);
    rcMarkWalkableTriangles(&ctx, s.max_slope_deg, verts.data(), nv, idx.data(),
                            static_cast<int>(which.size()), wa.data());
    for (size_t k = 0; k < which.size(); ++k) areas[which[k]] = wa[k];
  }

  rcConfig cfg{};
  cfg.cs = s.cell_size;
  cfg.ch = s.cell_height;
  cfg.walkableSlopeAngle = s.max_slope_deg;
  cfg.walkableHeight = static_cast<int>(std::ceil(s.agent_height / cfg.ch));
  cfg.walkableClimb = static_cast<int>(std::floor(s.max_climb / cfg.ch));
  cfg.walkableRadius = static_cast<int>(std::ceil(s.agent_radius / cfg.cs));
  cfg.maxEdgeLen = static_cast<int>(12.0f / cfg.cs);
  cfg.maxSimplificationError = 1.3f;
  cfg.minRegionArea = 8 * 8;
  cfg.mergeRegionArea = 20 * 20;
  cfg.maxVertsPerPoly = 6;
  cfg.tileSize = s.tile_cells;
  cfg.borderSize = cfg.walkableRadius + 3;
  cfg.width = cfg.tileSize + cfg.borderSize * 2;
  cfg.height = cfg.width;
  cfg.detailSampleDist = 6 * cfg.cs;
  cfg.detailSampleMaxError = 1 * cfg.ch;

  int gw = 0, gh = 0;
  rcCalcGridSize(bmin, bmax, cfg.cs, &gw, &gh);
  int tw = (gw + cfg.tileSize - 1) / cfg.tileSize, th = (gh + cfg.tileSize - 1) / cfg.tileSize;
  int tile_bits = std::min(ilog2(next_pow2(tw * th)), 14);
  int poly_bits = 22 - tile_bits;
  dtNavMeshParams params{};
  dtVcopy(params.orig, bmin);
  params.tileWidth = cfg.tileSize * cfg.cs;
  params.tileHeight = cfg.tileSize * cfg.cs;
  params.maxTiles = 1 << tile_bits;
  params.maxPolys = 1 << poly_bits;
  if (tw * th > params.maxTiles) {
    spdlog::error("navigation: the walkable area needs {} tiles, more than the {} a mesh can hold",
                  tw * th, params.maxTiles);
    return false;
  }
  mesh_ = dtAllocNavMesh();
  if (!mesh_ || dtStatusFailed(mesh_->init(&params))) {
    spdlog::error("navigation: could not start a navigation mesh");
    return false;
  }

  float tcs = cfg.tileSize * cfg.cs;
  for (int ty = 0; ty < th; ++ty)
    for (int tx = 0; tx < tw; ++tx) {
      TileBuild b;
      float tmin[3] = {bmin[0] + tx * tcs, bmin[1], bmin[2] + ty * tcs};
      float tmax[3] = {bmin[0] + (tx + 1) * tcs, bmax[1], bmin[2] + (ty + 1) * tcs};
      tmin[0] -= cfg.borderSize * cfg.cs;
      tmin[2] -= cfg.borderSize * cfg.cs;
      tmax[0] += cfg.borderSize * cfg.cs;
      tmax[2] += cfg.borderSize * cfg.cs;
      rcConfig tc = cfg;
      dtVcopy(tc.bmin, tmin);
      dtVcopy(tc.bmax, tmax);
      b.hf = rcAllocHeightfield();
      if (!rcCreateHeightfield(&ctx, *b.hf, tc.width, tc.height, tc.bmin, tc.bmax, tc.cs, tc.ch))
        continue;
      if (!rcRasterizeTriangles(&ctx, verts.data(), nv, triangles.data(), areas.data(),
                                static_cast<int>(nt), *b.hf, tc.walkableClimb))
        continue;
      rcFilterLowHangingWalkableObstacles(&ctx, tc.walkableClimb, *b.hf);
      rcFilterLedgeSpans(&ctx, tc.walkableHeight, tc.walkableClimb, *b.hf);
      rcFilterWalkableLowHeightSpans(&ctx, tc.walkableHeight, *b.hf);
      b.chf = rcAllocCompactHeightfield();
      if (!rcBuildCompactHeightfield(&ctx, tc.walkableHeight, tc.walkableClimb, *b.hf, *b.chf))
        continue;
      if (b.chf->spanCount == 0) continue;
      if (!rcErodeWalkableArea(&ctx, tc.walkableRadius, *b.chf)) continue;
      if (!rcBuildDistanceField(&ctx, *b.chf)) continue;
      if (!rcBuildRegions(&ctx, *b.chf, tc.borderSize, tc.minRegionArea, tc.mergeRegionArea))
        continue;
      b.cset = rcAllocContourSet();
      if (!rcBuildContours(&ctx, *b.chf, tc.maxSimplificationError, tc.maxEdgeLen, *b.cset))
        continue;
      if (b.cset->nconts == 0) continue;
      b.pmesh = rcAllocPolyMesh();
      if (!rcBuildPolyMesh(&ctx, *b.cset, tc.maxVertsPerPoly, *b.pmesh)) continue;
      b.dmesh = rcAllocPolyMeshDetail();
      if (!rcBuildPolyMeshDetail(&ctx, *b.pmesh, *b.chf, tc.detailSampleDist,
                                 tc.detailSampleMaxError, *b.dmesh))
        continue;
      if (b.pmesh->npolys == 0) continue;
      for (int i = 0; i < b.pmesh->npolys; ++i) {
        b.pmesh->flags[i] = b.pmesh->areas[i] == RC_WALKABLE_AREA ? kWalkFlag : 0;
        if (b.pmesh->areas[i] == RC_WALKABLE_AREA) b.pmesh->areas[i] = 0;
      }
      dtNavMeshCreateParams p{};
      p.verts = b.pmesh->verts;
      p.vertCount = b.pmesh->nverts;
      p.polys = b.pmesh->polys;
      p.polyAreas = b.pmesh->areas;
      p.polyFlags = b.pmesh->flags;
      p.polyCount = b.pmesh->npolys;
      p.nvp = b.pmesh->nvp;
      p.detailMeshes = b.dmesh->meshes;
      p.detailVerts = b.dmesh->verts;
      p.detailVertsCount = b.dmesh->nverts;
      p.detailTris = b.dmesh->tris;
      p.detailTriCount = b.dmesh->ntris;
      p.walkableHeight = s.agent_height;
      p.walkableRadius = s.agent_radius;
      p.walkableClimb = s.max_climb;
      p.tileX = tx;
      p.tileY = ty;
      p.tileLayer = 0;
      dtVcopy(p.bmin, b.pmesh->bmin);
      dtVcopy(p.bmax, b.pmesh->bmax);
      p.cs = tc.cs;
      p.ch = tc.ch;
      p.buildBvTree = true;
      unsigned char* data = nullptr;
      int size = 0;
      if (!dtCreateNavMeshData(&p, &data, &size)) {
        spdlog::warn("navigation: tile {},{} has too many polygons and is left out", tx, ty);
        continue;
      }
      if (dtStatusFailed(mesh_->addTile(data, size, DT_TILE_FREE_DATA, 0, nullptr))) {
        dtFree(data);
        continue;
      }
      polygons_ += b.pmesh->npolys;
    }
  query_ = dtAllocNavMeshQuery();
  if (!query_ || dtStatusFailed(query_->init(mesh_, kMaxNodes))) {
    polygons_ = 0;
    return false;
  }
  return polygons_ > 0;
}

std::optional<glm::vec3> NavMesh::nearest_point(glm::vec3 p, float max_distance) const {
  if (empty() || !(max_distance >= 0)) return std::nullopt;
  float ext[3] = {max_distance, max_distance, max_distance};
  dtPolyRef ref = 0;
  float out[3];
  if (dtStatusFailed(query_->findNearestPoly(&p.x, ext, filter_.get(), &ref, out)) || !ref)
    return std::nullopt;
  glm::vec3 q(out[0], out[1], out[2]);
  if (glm::distance(p, q) > max_distance) return std::nullopt;
  return q;
}

std::optional<NavPath> NavMesh::find_path(glm::vec3 from, glm::vec3 to) const {
  if (empty()) return std::nullopt;
  dtPolyRef a = 0, b = 0;
  float sa[3], sb[3];
  query_->findNearestPoly(&from.x, kAgentExtents, filter_.get(), &a, sa);
  query_->findNearestPoly(&to.x, kTargetExtents, filter_.get(), &b, sb);
  if (!a || !b) return std::nullopt;
  std::vector<dtPolyRef> polys(kMaxPath);
  int n = 0;
  dtStatus st = query_->findPath(a, b, sa, sb, filter_.get(), polys.data(), &n, kMaxPath);
  if (dtStatusFailed(st) || n == 0) return std::nullopt;
  float end[3];
  dtVcopy(end, sb);
  if (polys[n - 1] != b) query_->closestPointOnPoly(polys[n - 1], sb, end, nullptr);
  std::vector<float> pts(kMaxPath * 3);
  int np = 0;
  if (dtStatusFailed(query_->findStraightPath(sa, end, polys.data(), n, pts.data(), nullptr,
                                              nullptr, &np, kMaxPath)))
    return std::nullopt;
  NavPath path;
  path.complete = polys[n - 1] == b && !dtStatusDetail(st, DT_PARTIAL_RESULT);
  for (int i = 0; i < np; ++i)
    path.corners.emplace_back(pts[3 * i], pts[3 * i + 1], pts[3 * i + 2]);
  return path;
}

std::optional<glm::vec3> NavMesh::sample_position(glm::vec3 p, float max_distance) {
  if (!Engine::has_current()) return std::nullopt;
  auto* sys = engine().system<NavigationSystem>();
  const NavMesh* m = sys ? sys->mesh() : nullptr;
  return m ? m->nearest_point(p, max_distance) : std::nullopt;
}

// ---- agents ---------------------------------------------------------------------------------

void NavAgent::bind(ClassBuilder<NavAgent>& b) {
  b.field("speed", &NavAgent::speed)
      .field("angularSpeed", &NavAgent::angular_speed)
      .field("acceleration", &NavAgent::acceleration)
      .field("stoppingDistance", &NavAgent::stopping_distance)
      .field("isStopped", &NavAgent::is_stopped)
      .field("updateRotation", &NavAgent::update_rotation)
      .field("destination", &NavAgent::destination)
      .field("remainingDistance", &NavAgent::remaining_distance)
      .op("ResetPath", &NavAgent::reset_path);
}
PRAIRIE_TYPE(NavAgent)

NavAgent::NavAgent() = default;

NavAgent::~NavAgent() {
  if (registered_ && Engine::has_current())
    if (auto* s = engine().system<NavigationSystem>()) s->remove(*this);
}

void NavAgent::on_enable() {
  if (auto* s = engine().system<NavigationSystem>()) s->add(*this);
}

void NavAgent::on_disable() {
  if (auto* s = engine().system<NavigationSystem>()) s->remove(*this);
}

void NavAgent::forget() {
  corridor_.reset();
  mesh_ = nullptr;
  has_path_ = on_mesh_ = complete_ = false;
  remaining_distance = 0;
  current_speed_ = 0;
  velocity_ = glm::vec3(0);
}

bool NavAgent::place(glm::vec3 p) {
  has_path_ = complete_ = false;
  remaining_distance = 0;
  on_mesh_ = false;
  if (!mesh_) return false;
  dtPolyRef ref = 0;
  float q[3];
  mesh_->query()->findNearestPoly(&p.x, kAgentExtents, &mesh_->filter(), &ref, q);
  if (!ref) return false;
  if (!corridor_) {
    corridor_ = std::make_unique<dtPathCorridor>();
    corridor_->init(kMaxPath);
  }
  corridor_->reset(ref, q);
  on_mesh_ = true;
  return true;
}

bool NavAgent::warp(glm::vec3 p) {
  if (!place(p)) return false;
  const float* q = corridor_->getPos();
  game_object().set_position({q[0], q[1], q[2]});
  version_ = game_object().transform_version();
  return true;
}

void NavAgent::reset_path() {
  has_path_ = complete_ = false;
  remaining_distance = 0;
  if (corridor_ && on_mesh_) corridor_->reset(corridor_->getFirstPoly(), corridor_->getPos());
}

bool NavAgent::set_destination(glm::vec3 target) {
  destination = requested_ = target;
  has_path_ = complete_ = false;
  remaining_distance = 0;
  if (!mesh_ || !on_mesh_ || !corridor_) return false;
  auto* q = mesh_->query();
  dtPolyRef end = 0;
  float ep[3];
  q->findNearestPoly(&target.x, kTargetExtents, &mesh_->filter(), &end, ep);
  if (!end) return false;
  std::vector<dtPolyRef> path(kMaxPath);
  int n = 0;
  dtStatus st = q->findPath(corridor_->getFirstPoly(), end, corridor_->getPos(), ep,
                            &mesh_->filter(), path.data(), &n, kMaxPath);
  if (dtStatusFailed(st) || n == 0) return false;
  complete_ = path[n - 1] == end && !dtStatusDetail(st, DT_PARTIAL_RESULT);
  if (!complete_) q->closestPointOnPoly(path[n - 1], ep, ep, nullptr);
  corridor_->setCorridor(ep, path.data(), n);
  has_path_ = true;
  float left = 0;
  auto line = corner_line();
  for (size_t i = 1; i < line.size(); ++i) left += glm::distance(line[i - 1], line[i]);
  remaining_distance = left;
  return true;
}

std::vector<glm::vec3> NavAgent::corner_line() const {
  float corners[3 * kMaxCorners];
  unsigned char flags[kMaxCorners];
  dtPolyRef polys[kMaxCorners];
  int n =
      corridor_->findCorners(corners, flags, polys, kMaxCorners, mesh_->query(), &mesh_->filter());
  const float* cp = corridor_->getPos();
  std::vector<glm::vec3> line{{cp[0], cp[1], cp[2]}};
  for (int i = 0; i < n; ++i)
    line.emplace_back(corners[3 * i], corners[3 * i + 1], corners[3 * i + 2]);
  if (n == kMaxCorners) {
    const float* t = corridor_->getTarget();
    line.emplace_back(t[0], t[1], t[2]);
  }
  return line;
}

void NavAgent::step(float dt) {
  if (!mesh_) return;
  GameObject& go = game_object();
  if (go.transform_version() != version_) {  // moved by someone else: start from there
    glm::vec3 keep = destination;
    bool had = has_path_;
    place(go.position());
    version_ = go.transform_version();
    if (had) set_destination(keep);
  }
  if (!on_mesh_) return;
  if (destination != requested_) set_destination(destination);
  if (!has_path_ || dt <= 0) return;

  std::vector<glm::vec3> line = corner_line();
  glm::vec3 pos = line.front();
  float remaining = 0;
  for (size_t i = 1; i < line.size(); ++i) remaining += glm::distance(line[i - 1], line[i]);
  remaining_distance = remaining;
  float to_go = remaining - stopping_distance;
  if (is_stopped || to_go <= 1e-3f) {
    current_speed_ = 0;
    velocity_ = glm::vec3(0);
    return;
  }

  float desired = speed;
  if (acceleration > 0) desired = std::min(speed, std::sqrt(2 * acceleration * to_go));
  if (acceleration > 0)
    current_speed_ = current_speed_ < desired
                         ? std::min(desired, current_speed_ + acceleration * dt)
                         : std::max(desired, current_speed_ - acceleration * dt);
  else
    current_speed_ = desired;
  current_speed_ =
      std::max(current_speed_, std::min(0.05f, desired));  // never stall short of the goal
  float step = std::min(current_speed_ * dt, to_go);

  // Walk `step` along the corner line.
  glm::vec3 next = pos;
  float left = step;
  for (size_t i = 1; i < line.size() && left > 0; ++i) {
    float seg = glm::distance(line[i - 1], line[i]);
    if (seg >= left) {
      next = line[i - 1] + (line[i] - line[i - 1]) * (left / seg);
      left = 0;
    } else {
      next = line[i];
      left -= seg;
    }
  }
  corridor_->movePosition(&next.x, mesh_->query(), &mesh_->filter());
  const float* np = corridor_->getPos();
  glm::vec3 moved(np[0], np[1], np[2]);
  velocity_ = (moved - pos) / dt;
  remaining_distance = std::max(0.0f, remaining - glm::distance(pos, moved));

  go.set_position(moved);
  glm::vec3 heading = line.size() > 1 ? line[1] - pos : glm::vec3(0);
  heading.y = 0;
  if (update_rotation && glm::length(heading) > 1e-4f) {
    glm::quat want = glm::quatLookAtLH(glm::normalize(heading), glm::vec3(0, 1, 0));
    glm::quat have = go.rotation();
    float angle = glm::degrees(glm::angle(glm::normalize(glm::inverse(have) * want)));
    float turn = angular_speed * dt;
    go.set_rotation(angle <= turn || angle < 1e-3f ? want : glm::slerp(have, want, turn / angle));
  }
  version_ = go.transform_version();
}

// ---- the system -----------------------------------------------------------------------------

namespace {

// World-space triangles of one collider, appended to the build input.
void add_collider(const Collider& c, bool walk, std::vector<glm::vec3>& v, std::vector<int>& t,
                  std::vector<bool>& w) {
  glm::mat4 m = c.game_object().local_to_world();
  auto put = [&](glm::vec3 local) {
    v.push_back(glm::vec3(m * glm::vec4(local + c.center, 1)));
    return static_cast<int>(v.size() - 1);
  };
  auto box = [&](glm::vec3 h) {
    int base = static_cast<int>(v.size());
    for (int i = 0; i < 8; ++i) put({i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z});
    // Faces wound counter-clockwise seen from outside with +y up, as Recast expects.
    static const int faces[12][3] = {{2, 6, 7}, {2, 7, 3}, {0, 1, 5}, {0, 5, 4},
                                     {0, 4, 6}, {0, 6, 2}, {1, 3, 7}, {1, 7, 5},
                                     {0, 2, 3}, {0, 3, 1}, {4, 5, 7}, {4, 7, 6}};
    for (auto& f : faces) {
      t.insert(t.end(), {base + f[0], base + f[1], base + f[2]});
      w.push_back(walk);
    }
  };
  if (auto* tr = dynamic_cast<const Terrain*>(&c)) {
    size_t first = t.size();
    glm::vec3 o = tr->origin();
    glm::vec2 far = glm::vec2(tr->columns(), tr->rows()) * tr->cell();
    tr->triangles({o.x, o.z}, glm::vec2(o.x, o.z) + far, v, t);
    w.resize(w.size() + (t.size() - first) / 3, walk);
  } else if (auto* b = dynamic_cast<const BoxCollider*>(&c)) {
    box(glm::abs(b->size) * 0.5f);
  } else if (auto* s = dynamic_cast<const SphereCollider*>(&c)) {
    box(glm::vec3(std::abs(s->radius)));
  } else if (auto* k = dynamic_cast<const CapsuleCollider*>(&c)) {
    glm::vec3 h(std::abs(k->radius));
    h[std::clamp(k->direction, 0, 2)] = std::max(std::abs(k->radius), std::abs(k->height) * 0.5f);
    box(h);
  } else if (auto* mc = dynamic_cast<const MeshCollider*>(&c)) {
    const auto& mv = mc->mesh_vertices();
    const auto& mt = mc->mesh_triangles();
    int base = static_cast<int>(v.size());
    for (auto& p : mv) put(p);
    for (size_t i = 0; i + 2 < mt.size(); i += 3) {
      bool ok = true;
      for (size_t j = 0; j < 3; ++j)
        ok = ok && mt[i + j] >= 0 && static_cast<size_t>(mt[i + j]) < mv.size();
      if (!ok) continue;
      t.insert(t.end(), {base + mt[i], base + mt[i + 1], base + mt[i + 2]});
      w.push_back(walk);
    }
  }
}

}  // namespace

NavigationSystem::~NavigationSystem() {
  for (auto* a : agents_) {
    a->forget();
    a->registered_ = false;
  }
}

bool NavigationSystem::rebuild(const NavBuildSettings& s) {
  std::vector<glm::vec3> v;
  std::vector<int> t;
  std::vector<bool> w;
  for (NavSurface* surf : engine_.find_all<NavSurface>()) {
    if (!surf->is_active_and_enabled()) continue;
    std::vector<Collider*> cols;
    if (surf->include_children)
      surf->game_object().get_components_in_children<Collider>(cols);
    else if (auto* c = surf->game_object().get_component<Collider>())
      cols.push_back(c);
    for (Collider* c : cols)
      if (c->is_active_and_enabled() && !c->is_trigger) add_collider(*c, surf->walkable, v, t, w);
  }
  for (auto* a : agents_) a->forget();
  mesh_.reset();
  auto m = std::make_unique<NavMesh>();
  bool ok = m->build(v, t, w, s);
  if (ok) mesh_ = std::move(m);
  for (auto* a : agents_) {
    a->mesh_ = mesh();
    a->place(a->game_object().position());
    a->version_ = a->game_object().transform_version();
  }
  return ok;
}

void NavigationSystem::scene_unloading(Scene&) {
  for (auto* a : agents_) a->forget();
  mesh_.reset();
}

void NavigationSystem::add(NavAgent& a) {
  if (a.registered_) return;
  a.registered_ = true;
  agents_.push_back(&a);
  a.mesh_ = mesh();
  if (!a.place(a.game_object().position()))
    spdlog::debug("navigation: {} is not on a navigation mesh", a.describe());
  a.version_ = a.game_object().transform_version();
}

void NavigationSystem::remove(NavAgent& a) {
  if (!a.registered_) return;
  a.registered_ = false;
  std::erase(agents_, &a);
  a.forget();
}

void NavigationSystem::animation_step(float dt) {
  std::vector<Handle<NavAgent>> list(agents_.begin(), agents_.end());
  for (auto& h : list)
    if (NavAgent* a = h.get(); a && a->registered_) a->step(dt);
}

}  // namespace prairie
