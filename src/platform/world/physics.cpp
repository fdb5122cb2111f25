/*
 * Keeps a Bullet dynamics world matched to the colliders and rigid bodies of game objects,
 * advances it in fixed steps and answers ray, sphere and pointer queries. Adding or removing a
 * component updates the bookkeeping records, and refresh_object then rebuilds the Bullet objects
 * of that one game object. A fixed step first pushes edits from the game into Bullet, checks for a
 * pile of overlapping colliders, simulates, copies poses and velocities back, and compares the
 * overlapping pairs with those of the previous step to decide which hooks to call. Each collider's
 * registration number identifies it in those pairs, so a collider destroyed by a hook is noticed
 * before it is used again.
 */
#include "platform/world/physics.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <unordered_map>

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <btBulletDynamicsCommon.h>
#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "platform/core/content.h"
#include "platform/world/camera.h"
#include "platform/world/terrain.h"

namespace prairie {

void LayerPair::bind(ClassBuilder<LayerPair>& b) {
  b.field("a", &LayerPair::a).field("b", &LayerPair::b);
}

void PhysicsSettings::bind(ClassBuilder<PhysicsSettings>& b) {
  // The name ignoreCollisions is also spelled out in the error path built by the PhysicsWorld
  // constructor, so the two have to change together.
  b.field("gravity", &PhysicsSettings::gravity)
      .field("ignoreCollisions", &PhysicsSettings::ignore_collisions);
}
PRAIRIE_TYPE(PhysicsSettings)

PRAIRIE_SYSTEM(PhysicsWorld)

// Shared by the world's bookkeeping types below, so named rather than file-local.
namespace physics_detail {

// Upper limit on ray length: raycast cuts longer or infinite distances down to it, and pick uses
// it as its full reach.
constexpr float kMaxRay = 100000.0f;
constexpr float kTouch = 1e-3f;  // contact distance that counts as touching

btVector3 bt(glm::vec3 v) {
  return {v.x, v.y, v.z};
}
glm::vec3 gl(const btVector3& v) {
  return {v.x(), v.y(), v.z()};
}
// Bullet's constructor takes x, y, z, w while glm's takes w first, so the two conversions list the
// components in different orders.
btQuaternion bt(glm::quat q) {
  return {q.x, q.y, q.z, q.w};
}
glm::quat gl(const btQuaternion& q) {
  return glm::quat(q.w(), q.x(), q.y(), q.z());
}

// The fields of a collider that decide its shape, compared each step to notice edits.
struct ShapeParams {
  int kind = 0;  // 1 box, 2 sphere, 3 capsule, 4 mesh, 5 height field
  // Holds the size of a box or the origin of a height field, and stays zero for the other kinds.
  glm::vec3 v{0};
  float r = 0, h = 0;
  int dir = 0;
  // Used for its address alone, to notice that the data was swapped; it is never read through.
  const void* mesh = nullptr;
  // A size or revision number that goes with the address, so a change is noticed even when the
  // data stays where it was.
  size_t mesh_size = 0;
  bool trigger = false;
  glm::vec3 center{0};
  // The comparison covers every field, so a field added here takes part in edit detection without
  // further work.
  bool operator==(const ShapeParams&) const = default;
};

// Takes a snapshot of the collider. Fields that its kind does not use keep their defaults, so two
// snapshots differ only through values that matter to that kind.
ShapeParams params_of(const Collider& c) {
  ShapeParams p;
  p.trigger = c.is_trigger;
  p.center = c.center;
  switch (c.shape()) {
    case Collider::Shape::kBox:
      p.kind = 1;
      p.v = static_cast<const BoxCollider&>(c).size;
      break;
    case Collider::Shape::kSphere:
      p.kind = 2;
      p.r = static_cast<const SphereCollider&>(c).radius;
      break;
    case Collider::Shape::kCapsule: {
      auto& k = static_cast<const CapsuleCollider&>(c);
      p.kind = 3;
      p.r = k.radius;
      p.h = k.height;
      // The direction later indexes the scale vector in make_shape, so it must lie in 0 to 2; a
      // value of 5 becomes 2 and -1 becomes 0.
      p.dir = std::clamp(k.direction, 0, 2);
      break;
    }
    case Collider::Shape::kMesh: {
      auto& m = static_cast<const MeshCollider&>(c);
      p.kind = 4;
      p.mesh = &m.mesh_triangles();
      // Adds the index and vertex counts: 36 indices and 24 vertices give 60.
      p.mesh_size = m.mesh_triangles().size() + m.mesh_vertices().size();
      break;
    }
    case Collider::Shape::kHeightField: {
      auto& t = static_cast<const Terrain&>(c);
      p.kind = 5;
      p.mesh = t.samples().data();
      // The revision stands in for a size here, so a new revision at the same sample address still
      // leads to a rebuild.
      p.mesh_size = t.revision();
      p.v = t.origin();  // the grid does not turn or scale with its object
      break;
    }
    case Collider::Shape::kNone:
      break;
  }
  return p;
}

}  // namespace physics_detail
using namespace physics_detail;

struct Body;
// Record of one registered collider, owned by Impl::parts. Its shape takes part in the world
// either through its own obj or as a child of a Body's compound, not both; both are null when no
// shape could be made or the scene was refused.
struct Part {
  Collider* c = nullptr;
  GameObject* go = nullptr;
  // Registration number, never reused, that stands for this collider in the pair lists.
  uint64_t order = 0;
  ShapeParams params;
  glm::vec3 scale{1};
  std::unique_ptr<btCollisionShape> shape;
  // Bullet's vertex array points into these two vectors instead of copying them, and the mesh
  // shape points at that array, so all three must stay put for as long as the shape is in use.
  std::vector<float> mesh_verts;
  std::vector<int> mesh_idx;
  std::unique_ptr<btTriangleIndexVertexArray> mesh_array;
  std::unique_ptr<btCollisionObject> obj;  // when standing alone
  Body* body = nullptr;                    // when carried by a rigid body's compound
  // The object's transform version when its pose was last handed to Bullet; a different number
  // means that the object has moved since.
  uint64_t version = ~0ull;
  int layer = 0;
};

// Record of one registered Rigidbody, owned by Impl::bodies. The plain values at the end are
// copies of the settings that the Bullet body was built with, and sync compares them with the
// component to find edits.
struct Body {
  Rigidbody* rb = nullptr;
  GameObject* go = nullptr;
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btRigidBody> body;
  // The position in this list equals the child index in the compound, which is how part_of turns a
  // Bullet contact back into a collider.
  std::vector<Part*> parts;
  uint64_t version = ~0ull;
  glm::vec3 scale{1};
  int layer = 0;
  float mass = 0, drag = 0, angular_drag = 0;
  bool kinematic = false, gravity = true;
};

// What the filter and the queries need to know of a Bullet object.
struct Info {
  GameObject* go = nullptr;
  int layer = 0;
  Rigidbody* attached = nullptr;
  bool trigger = false;
  bool dynamic = false;
};

// Two registration numbers with the smaller one in a, so a pair has one key whichever way round
// Bullet reports it. The ordering is what allows the sorted-list comparisons in fixed_step.
struct PairKey {
  uint64_t a, b;
  auto operator<=>(const PairKey&) const = default;
};

struct ContactPair {
  PairKey key;
  glm::vec3 point, normal_to_a;  // from b's collider towards a's
};

struct PhysicsWorld::Impl {
  struct Filter : btOverlapFilterCallback {
    Impl* impl = nullptr;
    // Bullet keeps the collision object in the proxy's client pointer; the decision itself is made
    // in wanted.
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
      return impl->wanted(static_cast<btCollisionObject*>(p0->m_clientObject),
                          static_cast<btCollisionObject*>(p1->m_clientObject));
    }
  };

  // Keeps a pointer to the caller's layer matrix, not a copy, so later edits to the matrix reach
  // the filter at once. The matrix must outlive this object.
  explicit Impl(const uint32_t* m) : matrix(m) {
    filter.impl = this;
    // With a callback installed, Bullet's pair cache asks it instead of comparing collision groups
    // and masks, so wanted is the one rule for which pairs are kept.
    world.getPairCache()->setOverlapFilterCallback(&filter);
    world.setForceUpdateAllAabbs(false);  // static colliders are updated when they move
    // Pairs are found at the next step, not as each object is added: a scene's colliders go
    // in at the cost of their tree alone, and the pile check below runs before any pair is.
    broadphase.m_deferedcollide = true;
  }

  const uint32_t* matrix;
  // The declaration order matters: the world is built from references to the four members above
  // it, and since members are destroyed in reverse, it goes before they do.
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  Filter filter;
  std::unordered_map<const Collider*, std::unique_ptr<Part>> parts;
  std::unordered_map<const Rigidbody*, std::unique_ptr<Body>> bodies;
  // Finds a collider by registration number and gives nothing once it is removed, where a stored
  // pointer would dangle.
  std::unordered_map<uint64_t, Part*> by_order;
  uint64_t next_order = 1;
  // This list and the next are kept sorted and free of duplicates, as set_difference and
  // binary_search need.
  std::vector<PairKey> triggers;  // overlapping after the last step
  std::vector<PairKey> contacts;  // touching after the last step
  bool unchecked = false;         // objects went in since the last pile check
  bool refused = false;           // the scene piled too many colliders: none go in

  // Pairs of leaves whose boxes overlap, as the broadphase will visit them at the next steps
  // (within its moving set, and between it and its resting set), counted no further than
  // `limit`; `where` is a point inside the last pair counted. The work is bounded by the count,
  // so a pile is told apart from a crowd in about the time the budget allows.
  size_t overlapping_leaves(size_t limit, glm::vec3& where) const {
    using Node = const btDbvtNode*;
    // An explicit stack replaces recursion, because piled-up leaves can make the tree very deep.
    std::vector<std::pair<Node, Node>> stack;
    Node moving = broadphase.m_sets[0].m_root, resting = broadphase.m_sets[1].m_root;
    if (moving) stack.emplace_back(moving, moving);
    if (moving && resting) stack.emplace_back(moving, resting);
    size_t n = 0;
    // Stops one past the limit, so with a limit of 1000 a return value of 1001 means "too many"
    // and not an exact count.
    while (!stack.empty() && n <= limit) {
      auto [a, b] = stack.back();
      stack.pop_back();
      // A node paired with itself stands for all pairs inside it: those within each child and
      // those across the two. A leaf paired with itself adds nothing. Four leaves that all overlap
      // are counted as 6 pairs.
      if (a == b) {
        if (a->isinternal()) {
          stack.emplace_back(a->childs[0], a->childs[0]);
          stack.emplace_back(a->childs[1], a->childs[1]);
          stack.emplace_back(a->childs[0], a->childs[1]);
        }
        continue;
      }
      if (!Intersect(a->volume, b->volume)) continue;
      if (a->isleaf() && b->isleaf()) {
        ++n;
        where = gl(a->volume.Center());
      } else if (b->isleaf() || (a->isinternal() && b->isinternal() &&
                                 a->volume.Lengths().length2() >= b->volume.Lengths().length2())) {
        // Splits a when b is a leaf or when a has the longer diagonal, and otherwise b. Opening
        // the larger box first lets the overlap test above discard far-apart halves early.
        stack.emplace_back(a->childs[0], b);
        stack.emplace_back(a->childs[1], b);
      } else {
        stack.emplace_back(a, b->childs[0]);
        stack.emplace_back(a, b->childs[1]);
      }
    }
    return n;
  }

  // The user index tells what the user pointer is: 1 means a Body, and anything else a Part or
  // null. A body is never reported as a trigger, because body_for keeps triggers out of compounds.
  // An object with a null pointer yields the defaults.
  Info info(const btCollisionObject* o) const {
    Info i;
    if (o->getUserIndex() == 1) {
      auto* b = static_cast<Body*>(o->getUserPointer());
      i.go = b->go;
      i.layer = b->layer;
      i.attached = b->rb;
      i.dynamic = !b->kinematic;
    } else if (auto* p = static_cast<Part*>(o->getUserPointer())) {
      i.go = p->go;
      i.layer = p->layer;
      i.attached = p->c->attached_rigidbody();
      i.trigger = p->params.trigger;
    }
    return i;
  }

  bool wanted(const btCollisionObject* o0, const btCollisionObject* o1) const {
    if (!o0->getUserPointer() || !o1->getUserPointer()) return true;  // query objects
    Info a = info(o0), b = info(o1);
    // A trigger stands alone even beside a rigid body on the same object, so without this test the
    // two would overlap forever.
    if (a.go == b.go) return false;
    if (a.attached && a.attached == b.attached) return false;
    // Reading one row is enough, because set_layers_collide writes both. For layers 3 and 5 this
    // tests bit 5 of matrix[3].
    if (!(matrix[a.layer & 31] & (1u << (b.layer & 31)))) return false;
    // Two colliders without a rigid body are scenery to each other, and dropping them here keeps
    // large static scenes cheap.
    if (!a.attached && !b.attached) return false;
    // A trigger needs no dynamic partner, so a kinematic body can set one off. Solid pairs go on
    // to the last test, which drops two kinematic bodies or a kinematic body against scenery.
    if (a.trigger || b.trigger) return true;
    return a.dynamic || b.dynamic;
  }

  // The collider of a Bullet object; `child` is the compound child index for bodies.
  Part* part_of(const btCollisionObject* o, int child) const {
    if (o->getUserIndex() == 1) {
      auto* b = static_cast<Body*>(o->getUserPointer());
      if (b->parts.empty()) return nullptr;
      // An index outside the list, such as the -1 of a hit without child information, falls back
      // to the first collider of the body.
      return child >= 0 && child < static_cast<int>(b->parts.size()) ? b->parts[child]
                                                                     : b->parts[0];
    }
    return static_cast<Part*>(o->getUserPointer());
  }

  // ---- shapes and placement

  std::unique_ptr<btCollisionShape> make_shape(Part& p) {
    // Sizes use the absolute scale, so an object mirrored with a negative scale keeps positive
    // extents.
    glm::vec3 s = glm::abs(p.scale);
    // Bullet's shapes need some thickness: a box that is flat along one axis gets a half extent of
    // 0.0001 there instead of 0.
    auto at_least = [](float f) { return std::max(f, 1e-4f); };
    const ShapeParams& k = p.params;
    switch (k.kind) {
      case 1: {
        // Bullet takes half extents: a size of 2 at scale 3 gives 3.
        glm::vec3 h = glm::abs(k.v) * 0.5f * s;
        return std::make_unique<btBoxShape>(btVector3(at_least(h.x), at_least(h.y), at_least(h.z)));
      }
      case 2:
        // A sphere cannot be stretched, so the largest axis scale wins: radius 0.5 at scale (1, 2,
        // 3) becomes 1.5.
        return std::make_unique<btSphereShape>(at_least(std::abs(k.r) * std::max({s.x, s.y, s.z})));
      case 3: {
        int d = k.dir;
        float axis_scale = s[d];
        // The two axes other than d, found by wrapping around; the wider one sets the radius,
        // since the cross-section must stay round.
        float across = std::max(s[(d + 1) % 3], s[(d + 2) % 3]);
        float r = at_least(std::abs(k.r) * across);
        // The height includes the round caps while Bullet wants the straight part alone: height 2
        // with radius 0.5 leaves 1. A height below the diameter leaves 0, which makes a sphere.
        float cyl = std::max(0.0f, std::abs(k.h) * axis_scale - 2 * r);
        if (d == 0) return std::make_unique<btCapsuleShapeX>(r, cyl);
        if (d == 2) return std::make_unique<btCapsuleShapeZ>(r, cyl);
        return std::make_unique<btCapsuleShape>(r, cyl);
      }
      case 4: {
        auto* m = static_cast<MeshCollider*>(p.c);
        const auto& v = m->mesh_vertices();
        const auto& t = m->mesh_triangles();
        // A null shape is a normal result: refresh_object and build_body both pass over a collider
        // that has none.
        if (v.empty() || t.size() < 3 || t.size() % 3 != 0) {
          spdlog::warn("physics: {} has no triangles; it takes no part in physics", m->describe());
          return nullptr;
        }
        // Bullet reads vertices by these indices without checking them, so one bad index rules out
        // the whole mesh.
        for (int i : t)
          if (i < 0 || static_cast<size_t>(i) >= v.size()) {
            spdlog::warn(
                "physics: {} has a triangle index {} outside its {} vertices; it takes no part in "
                "physics",
                m->describe(), i, v.size());
            return nullptr;
          }
        // Copies the data into the Part, so that the arrays Bullet points at do not depend on the
        // collider's own vectors.
        p.mesh_verts.clear();
        for (auto& x : v) p.mesh_verts.insert(p.mesh_verts.end(), {x.x, x.y, x.z});
        p.mesh_idx = t;
        p.mesh_array = std::make_unique<btTriangleIndexVertexArray>(
            static_cast<int>(t.size() / 3), p.mesh_idx.data(), 3 * sizeof(int),
            static_cast<int>(v.size()), p.mesh_verts.data(), 3 * sizeof(float));
        auto shape = std::make_unique<btBvhTriangleMeshShape>(p.mesh_array.get(), true);
        // The signed scale is used here, unlike for the other shapes, so a mirrored mesh really is
        // mirrored.
        shape->setLocalScaling(bt(p.scale));
        return shape;
      }
      case 5: {
        auto* t = static_cast<Terrain*>(p.c);
        // One cell needs two samples in each direction; a smaller grid has no surface.
        if (t->columns() < 2 || t->rows() < 2) return nullptr;
        // Reads the terrain's own heights: the terrain leaves the world before they go.
        auto shape = std::make_unique<btHeightfieldTerrainShape>(
            t->columns(), t->rows(), t->samples().data(), t->min_height(), t->max_height(), 1,
            false);
        // The samples sit one unit apart in Bullet's grid, so the cell size stretches x and z
        // while the heights keep their own scale.
        shape->setLocalScaling(btVector3(t->cell().x, 1, t->cell().y));
        shape->buildAccelerator();  // rays over a large grid visit only the chunks they cross
        return shape;
      }
    }
    return nullptr;
  }

  // The pose carries no scale; scale is built into the shapes, which is why sync has to rebuild an
  // object whose scale changes.
  static btTransform pose_of(GameObject& go) {
    return btTransform(bt(go.rotation()), bt(go.position()));
  }
  // The centre is scaled but not rotated here. Multiplying by the object's pose, or being a child
  // of the compound, adds the rotation.
  static btTransform offset_of(const Part& p) {
    return btTransform(btQuaternion::getIdentity(), bt(p.params.center * p.scale));
  }
  // Where a collider standing alone sits. Bullet centres a height field on its bounds.
  static btTransform placement(const Part& p) {
    if (p.params.kind == 5) {
      auto* t = static_cast<const Terrain*>(p.c);
      // Half the extent of the grid: 5 columns and 3 rows of 2 by 2 cells give (4, 2). With
      // heights from 0 to 10 and the origin at zero, the shape is placed at (4, 5, 2).
      glm::vec2 half = glm::vec2(t->columns() - 1, t->rows() - 1) * t->cell() * 0.5f;
      glm::vec3 at =
          t->origin() + glm::vec3(half.x, (t->min_height() + t->max_height()) * 0.5f, half.y);
      return btTransform(btQuaternion::getIdentity(), bt(at));
    }
    return pose_of(*p.go) * offset_of(p);
  }

  // Decides which body carries a collider. Triggers, meshes and height fields stand alone even
  // beside a Rigidbody, and so does a collider whose Rigidbody sits on another object, because the
  // lookup covers the same game object only.
  Body* body_for(const Part& p) const {
    if (p.params.trigger || p.params.kind >= 4) return nullptr;
    auto* rb = p.go->get_component<Rigidbody>();
    if (!rb) return nullptr;
    auto it = bodies.find(rb);
    return it == bodies.end() ? nullptr : it->second.get();
  }

  // Removes a standalone object from the world before freeing it, since the world holds a bare
  // pointer. For a carried collider this only clears the link; the caller must take out the body
  // too, or its compound would still point at the shape.
  void take_out(Part& p) {
    if (p.obj) {
      world.removeCollisionObject(p.obj.get());
      p.obj.reset();
    }
    p.body = nullptr;
  }

  void take_out(Body& b) {
    if (b.body) {
      // Keep the motion the world computed, so a rebuild does not stop the body.
      b.rb->velocity = gl(b.body->getLinearVelocity());
      b.rb->angular_velocity = gl(b.body->getAngularVelocity());
      world.removeRigidBody(b.body.get());
      // The body goes before the compound it points at. The parts keep their shapes, so they can
      // be placed again.
      b.body.reset();
    }
    for (Part* p : b.parts) p->body = nullptr;
    b.parts.clear();
    b.compound.reset();
  }

  // Rebuilds every Bullet object of one game object: its body and its colliders.
  void refresh_object(GameObject* go) {
    // While a scene is refused nothing is built, but the records remain, and scene_loaded uses
    // them to bring the survivors back.
    if (refused) return;
    unchecked = true;
    Body* body = nullptr;
    if (auto* rb = go->get_component<Rigidbody>())
      if (auto it = bodies.find(rb); it != bodies.end()) body = it->second.get();
    std::vector<Part*> mine;
    for (auto& c : go->components())
      if (auto* col = dynamic_cast<Collider*>(c.get()))
        if (auto it = parts.find(col); it != parts.end()) mine.push_back(it->second.get());
    // Everything leaves the world before any shape is replaced below, because assigning a new
    // shape frees the old one that the compound or the object still points at.
    if (body) take_out(*body);
    for (Part* p : mine) take_out(*p);

    for (Part* p : mine) {
      p->version = go->transform_version();
      p->layer = go->layer();
      p->scale = go->lossy_scale();
      p->params = params_of(*p->c);
      p->shape = make_shape(*p);
    }
    // The body comes first, because it claims the colliders it can carry by setting their body
    // link. The loop after it gives the rest an object of their own.
    if (body) build_body(*body, mine);
    for (Part* p : mine) {
      if (p->body || !p->shape) continue;
      p->obj = std::make_unique<btCollisionObject>();
      p->obj->setCollisionShape(p->shape.get());
      p->obj->setWorldTransform(placement(*p));
      p->obj->setUserPointer(p);
      p->obj->setUserIndex(0);
      int flags = btCollisionObject::CF_STATIC_OBJECT;
      // Bullet still finds contacts for a trigger but applies no push, and fixed_step reads those
      // contacts as overlaps.
      if (p->params.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
      p->obj->setCollisionFlags(flags);
      // Bullet skips a pair when both sides are inactive. Keeping this side active means the pair
      // is still tested after the body next to it falls asleep.
      p->obj->forceActivationState(DISABLE_DEACTIVATION);
      world.addCollisionObject(p->obj.get());
      rebalance_if_deep(*p->obj);
    }
  }

  // The broadphase's tree places each new leaf beside its nearest neighbour, so leaves on top
  // of each other line up one under another and every insert walks the whole line: a pile of N
  // goes in in time N squared. A leaf that lands deeper than any balanced tree of a scene
  // reaches has the tree rebuilt balanced, so no line grows past that depth.
  void rebalance_if_deep(const btCollisionObject& o) {
    auto* proxy = static_cast<const btDbvtProxy*>(o.getBroadphaseHandle());
    if (!proxy || proxy->stage == btDbvtBroadphase::STAGECOUNT) return;  // in the resting set
    int depth = 0;
    // Walks from the leaf towards the root and gives up just past the limit, so the check itself
    // has a bounded cost.
    for (const btDbvtNode* n = proxy->leaf; n && depth <= kDeepLeaf; n = n->parent) ++depth;
    if (depth > kDeepLeaf) broadphase.m_sets[0].optimizeTopDown(4);  // bottom-up is cubic
  }
  // Far above what a balanced tree needs: its depth grows with the base 2 logarithm of the leaf
  // count, so a million leaves take about 20 levels.
  static constexpr int kDeepLeaf = 1024;

  void build_body(Body& b, const std::vector<Part*>& mine) {
    Rigidbody& rb = *b.rb;
    // The settings are recorded before the early return below; otherwise a body without colliders
    // would look edited at each sync and be rebuilt every time.
    b.version = b.go->transform_version();
    b.scale = b.go->lossy_scale();
    b.layer = b.go->layer();
    b.mass = rb.mass;
    b.kinematic = rb.is_kinematic;
    b.gravity = rb.use_gravity;
    b.drag = rb.drag;
    b.angular_drag = rb.angular_drag;
    for (Part* p : mine)
      if (p->shape && body_for(*p) == &b) b.parts.push_back(p);
    // Without a usable collider there is no Bullet body. The record stays, and code that uses
    // b.body has to expect null.
    if (b.parts.empty()) return;
    b.compound = std::make_unique<btCompoundShape>(false, static_cast<int>(b.parts.size()));
    for (size_t i = 0; i < b.parts.size(); ++i) {
      b.parts[i]->body = &b;
      // Children are added in list order, which keeps the child indices equal to the positions in
      // parts.
      b.compound->addChildShape(offset_of(*b.parts[i]), b.parts[i]->shape.get());
    }
    // Bullet treats zero mass as immovable, which suits a kinematic body. A dynamic one gets at
    // least 0.0001, so a mass of 0 does not freeze it.
    float mass = b.kinematic ? 0.0f : std::max(rb.mass, 1e-4f);
    btVector3 inertia(0, 0, 0);
    if (mass > 0) b.compound->calculateLocalInertia(mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo ci(mass, nullptr, b.compound.get(), inertia);
    ci.m_startWorldTransform = pose_of(*b.go);
    // Scales drag into Bullet's 0 to 1 damping range: a drag of 5 gives 0.1, and 50 or more gives
    // full damping.
    ci.m_linearDamping = std::clamp(rb.drag * 0.02f, 0.0f, 1.0f);
    ci.m_angularDamping = std::clamp(rb.angular_drag * 0.02f, 0.0f, 1.0f);
    ci.m_friction = 0.6f;
    b.body = std::make_unique<btRigidBody>(ci);
    b.body->setUserPointer(&b);
    b.body->setUserIndex(1);
    if (b.kinematic) {
      b.body->setCollisionFlags(b.body->getCollisionFlags() |
                                btCollisionObject::CF_KINEMATIC_OBJECT);
      // A kinematic body is moved by the game and not by forces, so it must not fall asleep
      // between moves.
      b.body->forceActivationState(DISABLE_DEACTIVATION);
    }
    // Has to be set before the body is added, because addRigidBody gives the world's gravity to
    // dynamic bodies that lack this flag.
    if (!b.gravity) b.body->setFlags(b.body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    world.addRigidBody(b.body.get());
    rebalance_if_deep(*b.body);
    if (!b.gravity) b.body->setGravity(btVector3(0, 0, 0));
    if (!b.kinematic) {
      b.body->setLinearVelocity(bt(rb.velocity));
      b.body->setAngularVelocity(bt(rb.angular_velocity));
    }
    // Remembers what Bullet was given, so that sync can tell a velocity written by the game from
    // one that is already in place.
    rb.pushed_velocity_ = rb.velocity;
    rb.pushed_angular_ = rb.angular_velocity;
  }

  // Drops each pair of a collider without calling exit hooks. Erasing keeps the rest in order, so
  // the lists stay sorted.
  void forget_pairs(uint64_t order) {
    auto gone = [order](const PairKey& k) { return k.a == order || k.b == order; };
    std::erase_if(triggers, gone);
    std::erase_if(contacts, gone);
  }
};

// ---- the main camera ------------------------------------------------------------------------

namespace {
// The screen the pointer lives on: the window's size, or the size it opens at when headless.
glm::vec2 screen() {
  const Device& d = engine().device();
  return {static_cast<float>(d.screen_width()), static_cast<float>(d.screen_height())};
}

// The field of view is in degrees and spans the height of the screen; the width follows from the
// aspect ratio.
struct Eye {
  glm::vec3 position;
  glm::quat rotation;
  float fov;
};

// Camera::main(), or an object tagged "MainCamera" seen with a 60 degree lens.
std::optional<Eye> main_eye() {
  if (Camera* c = Camera::main())
    return Eye{c->game_object().position(), c->game_object().rotation(), c->field_of_view};
  auto tagged = engine().find_with_tag("MainCamera");
  if (tagged.empty()) return std::nullopt;
  return Eye{tagged.front()->position(), tagged.front()->rotation(), 60.0f};
}
}  // namespace

// Turns a pixel into a world ray, or nothing without a camera. The camera looks along its +z axis
// and y grows upwards. On a 1600 by 800 screen at 60 degrees, pixel (1200, 400) becomes (0.5, 0)
// in the -1 to 1 range and the local direction (0.577, 0, 1) before normalizing.
std::optional<ViewRay> main_camera_ray(glm::vec2 px) {
  auto eye = main_eye();
  if (!eye) return std::nullopt;
  float t = std::tan(glm::radians(eye->fov) * 0.5f);
  glm::vec2 size = screen();
  float aspect = size.x / size.y;
  glm::vec2 ndc = px / size * 2.0f - 1.0f;
  glm::vec3 local = glm::normalize(glm::vec3(ndc.x * t * aspect, ndc.y * t, 1));
  return ViewRay{eye->position, glm::normalize(eye->rotation * local)};
}

// The reverse of main_camera_ray: a point at local (0.577, 0, 1) on that 1600 by 800 screen lands
// on pixel (1200, 400). Points outside the view give coordinates beyond the screen size.
std::optional<glm::vec2> main_camera_screen_point(glm::vec3 world) {
  auto eye = main_eye();
  if (!eye) return std::nullopt;
  glm::vec3 local = glm::inverse(eye->rotation) * (world - eye->position);
  // Points at or behind the eye have no place on the screen, and dividing by their depth would
  // mirror them or blow up.
  if (local.z <= 1e-4f) return std::nullopt;
  float t = std::tan(glm::radians(eye->fov) * 0.5f);
  glm::vec2 size = screen();
  float aspect = size.x / size.y;
  glm::vec2 ndc(local.x / (local.z * t * aspect), local.y / (local.z * t));
  return (ndc + 1.0f) * 0.5f * size;
}

// ---- the world ------------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld(Engine& e) : engine_(e) {
  std::fill(std::begin(matrix_), std::end(matrix_), kAllLayers);
  // Must exist before the settings are applied, since set_layers_collide goes through impl_. It
  // shares matrix_, so the exclusions below reach the filter.
  impl_ = std::make_unique<Impl>(matrix_);
  const std::string rel = "data/physics.json";
  // The settings file is optional; without it gravity_ keeps its initial value and all layers
  // collide.
  if (!e.content().root().empty() && std::filesystem::exists(e.content().full_path(rel))) {
    auto* s = e.content().load<PhysicsSettings>(rel);
    gravity_ = s->gravity;
    for (size_t i = 0; i < s->ignore_collisions.size(); ++i) {
      const LayerPair& p = s->ignore_collisions[i];
      int a = e.content().layers().index_of(p.a), b = e.content().layers().index_of(p.b);
      if (a < 0 || b < 0)
        throw ContentError(rel, fmt::format("/fields/ignoreCollisions/{}", i),
                           fmt::format("unknown layer \"{}\" (layers are named in build.json)",
                                       a < 0 ? p.a : p.b));
      set_layers_collide(a, b, false);
    }
  }
  impl_->world.setGravity(bt(gravity_));
  // The listener captures this object, so the destructor has to clear it.
  e.input().set_press_listener([this](glm::vec2 p) { pointer_pressed(p); });
}

PhysicsWorld::~PhysicsWorld() {
  engine_.input().set_press_listener(nullptr);
  // The flags are cleared first, so the components no longer count as part of a world that is
  // going away.
  for (auto& [c, p] : impl_->parts) const_cast<Collider*>(c)->in_world_ = false;
  for (auto& [r, b] : impl_->bodies) const_cast<Rigidbody*>(r)->in_world_ = false;
  // Taking a body out writes its velocity back to the Rigidbody, so those components must still be
  // alive here. The explicit removal is needed because the maps are declared after the Bullet
  // world and would be destroyed before it, leaving it with dangling pointers.
  for (auto& [r, b] : impl_->bodies) impl_->take_out(*b);
  for (auto& [c, p] : impl_->parts) impl_->take_out(*p);
}

bool PhysicsWorld::layers_collide(int a, int b) const {
  if (a < 0 || a > 31 || b < 0 || b > 31) return false;
  return (matrix_[a] & (1u << b)) != 0;
}

// Sets the bit in both rows, so the matrix stays symmetric. Layers outside 0 to 31 are ignored.
void PhysicsWorld::set_layers_collide(int a, int b, bool on) {
  if (a < 0 || a > 31 || b < 0 || b > 31) return;
  if (on) {
    matrix_[a] |= 1u << b;
    matrix_[b] |= 1u << a;
  } else {
    matrix_[a] &= ~(1u << b);
    matrix_[b] &= ~(1u << a);
  }
  // Pairs already found were let through by the old matrix: look again.
  std::vector<GameObject*> objects;
  for (auto& [c, p] : impl_->parts) objects.push_back(p->go);
  // An object with several colliders appears several times, and one rebuild covers them all. The
  // recorded pairs are left alone, so a trigger overlap that is now barred shows up as left at the
  // next step.
  std::sort(objects.begin(), objects.end());
  objects.erase(std::unique(objects.begin(), objects.end()), objects.end());
  for (GameObject* g : objects) impl_->refresh_object(g);
}

void PhysicsWorld::set_gravity(glm::vec3 g) {
  gravity_ = g;
  // Bullet passes a new world gravity on to active bodies only, so the loop below gives it to the
  // sleeping ones as well.
  impl_->world.setGravity(bt(g));
  for (auto& [r, b] : impl_->bodies)
    if (b->body && b->gravity) b->body->setGravity(bt(g));
}

// Counts registered colliders, including those without a shape and those left out with a refused
// scene.
size_t PhysicsWorld::collider_count() const {
  return impl_->parts.size();
}

// A second add of the same collider does nothing. The record has to be complete before the
// refresh, which finds it through the parts map.
void PhysicsWorld::add(Collider& c) {
  if (impl_->parts.count(&c)) return;
  auto p = std::make_unique<Part>();
  p->c = &c;
  p->go = c.owner();
  p->order = impl_->next_order++;
  impl_->by_order[p->order] = p.get();
  impl_->parts[&c] = std::move(p);
  c.in_world_ = true;
  impl_->refresh_object(c.owner());
}

void PhysicsWorld::remove(Collider& c, bool refresh) {
  auto it = impl_->parts.find(&c);
  if (it == impl_->parts.end()) return;
  Part* p = it->second.get();
  // The number and the carrier are copied out now because erasing the record below destroys it.
  uint64_t order = p->order;
  Body* carrier = p->body;
  impl_->take_out(*p);
  // The compound points at the shape that is about to be freed, so the whole body comes out and
  // not just one child.
  if (carrier) impl_->take_out(*carrier);
  impl_->forget_pairs(order);
  impl_->by_order.erase(order);
  GameObject* go = p->go;
  impl_->parts.erase(it);
  c.in_world_ = false;
  // Puts the remaining colliders and the body back. Without the refresh, the colliders that shared
  // the carrier stay out of the world until the object is refreshed again.
  if (refresh) impl_->refresh_object(go);
}

void PhysicsWorld::add(Rigidbody& rb) {
  if (impl_->bodies.count(&rb)) return;
  auto b = std::make_unique<Body>();
  b->rb = &rb;
  b->go = rb.owner();
  impl_->bodies[&rb] = std::move(b);
  rb.in_world_ = true;
  // Colliders on the object that stood alone until now move into the new body's compound where
  // body_for allows it.
  impl_->refresh_object(rb.owner());
}

void PhysicsWorld::remove(Rigidbody& rb, bool refresh) {
  auto it = impl_->bodies.find(&rb);
  if (it == impl_->bodies.end()) return;
  impl_->take_out(*it->second);
  GameObject* go = it->second->go;
  impl_->bodies.erase(it);
  // The body leaves silently, like a collider: what it carried overlaps nothing any more.
  for (auto& [c, p] : impl_->parts)
    for (GameObject* g = p->go; g; g = g->parent())
      if (g == go) {
        // Reached for each collider at or below the object, found by walking up its parents.
        impl_->forget_pairs(p->order);
        break;
      }
  rb.in_world_ = false;
  // With the record gone, body_for finds nothing, so the object's colliders come back standing
  // alone.
  if (refresh) impl_->refresh_object(go);
}

void PhysicsWorld::apply_impulse(Rigidbody& rb, glm::vec3 impulse, bool angular) {
  auto it = impl_->bodies.find(&rb);
  if (it != impl_->bodies.end()) {
    const Body& b = *it->second;
    if (rb.mass != b.mass || rb.is_kinematic != b.kinematic || rb.use_gravity != b.gravity)
      impl_->refresh_object(b.go);  // a mass set just now counts for this impulse
  }
  btRigidBody* body = it != impl_->bodies.end() ? it->second->body.get() : nullptr;
  if (!body || rb.is_kinematic || it->second->kinematic) {
    // Without a Bullet body a linear impulse becomes a plain change of velocity: 10 on a mass of 2
    // adds 5, which build_body hands over later. Angular impulses are dropped in this case, and a
    // kinematic body ignores both kinds.
    if (!rb.is_kinematic && !angular) rb.velocity += impulse / std::max(rb.mass, 1e-4f);
    return;
  }
  // Velocity written since the last step comes first.
  if (rb.velocity != rb.pushed_velocity_) body->setLinearVelocity(bt(rb.velocity));
  if (rb.angular_velocity != rb.pushed_angular_) body->setAngularVelocity(bt(rb.angular_velocity));
  rb.pushed_velocity_ = rb.velocity;
  rb.pushed_angular_ = rb.angular_velocity;
  // An impulse on a sleeping body would have no effect until something woke it.
  body->activate(true);
  if (angular) {
    body->applyTorqueImpulse(bt(impulse));
    // Both copies take the result, so the caller sees the new value at once and sync does not
    // mistake it for a write by the game. The linear branch does the same.
    rb.angular_velocity = rb.pushed_angular_ = gl(body->getAngularVelocity());
  } else {
    body->applyCentralImpulse(bt(impulse));
    rb.velocity = rb.pushed_velocity_ = gl(body->getLinearVelocity());
  }
}

// A body without a Bullet counterpart counts as awake, and so does a kinematic one, since it never
// deactivates.
bool PhysicsWorld::sleeping(const Rigidbody& rb) const {
  auto it = impl_->bodies.find(&rb);
  return it != impl_->bodies.end() && it->second->body && !it->second->body->isActive();
}

// Carries edits made by the game since the last call into Bullet. Poses and velocities are updated
// in place, while changes to shape, scale, layer or body settings put the object on a list that is
// rebuilt once at the end.
void PhysicsWorld::sync() {
  Impl& w = *impl_;
  std::vector<GameObject*> rebuild;
  for (auto& [key, bp] : w.bodies) {
    Body& b = *bp;
    Rigidbody& rb = *b.rb;
    if (rb.mass != b.mass || rb.is_kinematic != b.kinematic || rb.use_gravity != b.gravity ||
        rb.drag != b.drag || rb.angular_drag != b.angular_drag || b.go->layer() != b.layer) {
      rebuild.push_back(b.go);
      continue;
    }
    if (!b.body) continue;
    if (b.go->transform_version() != b.version) {
      glm::vec3 scale = b.go->lossy_scale();
      if (scale != b.scale) {
        rebuild.push_back(b.go);
        continue;
      }
      btTransform t = Impl::pose_of(*b.go);
      b.body->setWorldTransform(t);
      // A dynamic body is teleported by moving its interpolation pose as well. For a kinematic one
      // the old interpolation pose stays, because Bullet derives its velocity from the distance
      // between the two poses.
      if (!b.kinematic) {
        b.body->setInterpolationWorldTransform(t);
        b.body->activate(true);
      }
      // The world does not refresh the boxes of resting objects by itself, so a moved one would
      // still be found at its old place.
      w.world.updateSingleAabb(b.body.get());
      b.version = b.go->transform_version();
    }
    if (!b.kinematic) {
      // Compares with the value last exchanged with Bullet, so only a write by the game is pushed
      // and the simulated motion is otherwise left alone.
      if (rb.velocity != rb.pushed_velocity_) {
        b.body->setLinearVelocity(bt(rb.velocity));
        b.body->activate(true);
        rb.pushed_velocity_ = rb.velocity;
      }
      if (rb.angular_velocity != rb.pushed_angular_) {
        b.body->setAngularVelocity(bt(rb.angular_velocity));
        b.body->activate(true);
        rb.pushed_angular_ = rb.angular_velocity;
      }
    }
  }
  for (auto& [key, pp] : w.parts) {
    Part& p = *pp;
    if (params_of(*p.c) != p.params || p.go->layer() != p.layer) {
      rebuild.push_back(p.go);
      continue;
    }
    // Colliders carried by a body have no object of their own and move with that body, which the
    // loop above has handled.
    if (!p.obj || p.go->transform_version() == p.version) continue;
    glm::vec3 scale = p.go->lossy_scale();
    if (scale != p.scale) {
      rebuild.push_back(p.go);
      continue;
    }
    p.obj->setWorldTransform(Impl::placement(p));
    w.world.updateSingleAabb(p.obj.get());
    p.version = p.go->transform_version();
  }
  // A body and several of its colliders may each have listed the same object; it is rebuilt once.
  std::sort(rebuild.begin(), rebuild.end());
  rebuild.erase(std::unique(rebuild.begin(), rebuild.end()), rebuild.end());
  for (GameObject* g : rebuild) w.refresh_object(g);
}

bool PhysicsWorld::refused_pile() const {
  return impl_->refused;
}

// The refusal ends with its scene. The restore flag then makes scene_loaded bring back the objects
// that outlive it.
void PhysicsWorld::scene_unloading(Scene&) {
  if (impl_->refused) {
    impl_->refused = false;
    restore_ = true;
  }
}

void PhysicsWorld::scene_loaded(Scene& s) {
  Impl& w = *impl_;
  if (restore_) {
    // Objects that survived the refused scene were left out with it.
    restore_ = false;
    std::vector<GameObject*> back;
    for (auto& [c, p] : w.parts)
      if (!p->obj && !p->body) back.push_back(p->go);
    for (auto& [rb, b] : w.bodies)
      if (!b->body) back.push_back(b->go);
    std::sort(back.begin(), back.end());
    back.erase(std::unique(back.begin(), back.end()), back.end());
    for (GameObject* g : back) w.refresh_object(g);
  }
  // Runs after the restore, so the survivors and the new scene's colliders are counted together.
  check_pile(&s);
}

// Runs only when objects were built since the last check, so a settled scene pays nothing. A null
// scene merely makes the message less exact.
void PhysicsWorld::check_pile(const Scene* scene) {
  Impl& w = *impl_;
  if (!w.unchecked || w.refused) return;
  w.unchecked = false;
  glm::vec3 where(0);
  size_t pairs = w.overlapping_leaves(overlap_budget_, where);
  if (pairs <= overlap_budget_) return;
  std::string place = "the scene";
  if (scene) {
    const BuildEntry* entry = engine_.content().scene_by_index(scene->build_index());
    // Names the content file only when the build entry really matches this scene's name; otherwise
    // the name alone is given.
    place = entry && entry->name == scene->name() ? entry->file
                                                  : fmt::format("scene \"{}\"", scene->name());
  }
  spdlog::error(
      "physics: {}: more than {} pairs of colliders overlap, piled around ({:.1f}, {:.1f}, "
      "{:.1f}); stepping them would take minutes, so the scene's colliders are left out of the "
      "physics",
      place, overlap_budget_, where.x, where.y, where.z);
  // From here refresh_object does nothing until the scene unloads. The pair lists are emptied too,
  // so no exit hooks follow for the removed colliders.
  w.refused = true;
  for (auto& [c, p] : w.parts) w.take_out(*p);
  for (auto& [rb, b] : w.bodies) w.take_out(*b);
  w.triggers.clear();
  w.contacts.clear();
}

// The order is fixed: edits go in, the pile check runs before Bullet looks for pairs, the world
// steps, and the results are written back before any hook runs, so hooks see the new poses and
// velocities.
void PhysicsWorld::fixed_step(float dt) {
  Impl& w = *impl_;
  sync();
  check_pile(engine_.active_scene());
  // Zero substeps tells Bullet to advance by exactly dt in one step, without its own time
  // accumulator.
  w.world.stepSimulation(dt, 0, dt);
  ++steps_;

  // Dynamic bodies write their pose and motion back.
  for (auto& [key, bp] : w.bodies) {
    Body& b = *bp;
    if (!b.body || b.kinematic || !b.body->isActive()) continue;
    const btTransform& t = b.body->getWorldTransform();
    b.go->set_rotation(gl(t.getRotation()));
    b.go->set_position(gl(t.getOrigin()));
    // Writing the pose changes the transform version; recording it keeps sync from taking the move
    // for one by the game. Standalone triggers on the same object keep their older version, so the
    // next sync moves them along.
    b.version = b.go->transform_version();
    b.rb->velocity = b.rb->pushed_velocity_ = gl(b.body->getLinearVelocity());
    b.rb->angular_velocity = b.rb->pushed_angular_ = gl(b.body->getAngularVelocity());
  }

  // What overlaps and touches now.
  std::vector<PairKey> triggers;
  std::vector<ContactPair> contacts;
  int n = w.dispatcher.getNumManifolds();
  for (int i = 0; i < n; ++i) {
    btPersistentManifold* m = w.dispatcher.getManifoldByIndexInternal(i);
    // A manifold may exist for shapes that are merely close. The deepest point within touching
    // distance is chosen: of 0.02, -0.01 and -0.03 it is the last, and if none qualifies the
    // manifold is skipped.
    int best = -1;
    for (int j = 0; j < m->getNumContacts(); ++j)
      if (m->getContactPoint(j).getDistance() <= kTouch &&
          (best < 0 ||
           m->getContactPoint(j).getDistance() < m->getContactPoint(best).getDistance()))
        best = j;
    if (best < 0) continue;
    const btManifoldPoint& pt = m->getContactPoint(best);
    // For a body the contact's index is the child in its compound, which gives the exact collider.
    Part* a = w.part_of(m->getBody0(), pt.m_index0);
    Part* b = w.part_of(m->getBody1(), pt.m_index1);
    if (!a || !b || a == b) continue;
    // If body0's collider is number 7 and body1's is number 3, the key is (3, 7) and a is body1's
    // collider, so the normal is flipped to keep pointing towards a.
    bool swap = a->order > b->order;
    PairKey key = swap ? PairKey{b->order, a->order} : PairKey{a->order, b->order};
    if (a->params.trigger || b->params.trigger) {
      triggers.push_back(key);
    } else if ((a->body && !a->body->kinematic) || (b->body && !b->body->kinematic)) {
      glm::vec3 towards0 = gl(pt.m_normalWorldOnB);  // from body1 towards body0
      glm::vec3 point = gl(pt.getPositionWorldOnB());
      contacts.push_back({key, point, swap ? -towards0 : towards0});
    }
  }
  // Two colliders can share more than one manifold, so duplicates are removed; otherwise a hook
  // would run twice for one pair.
  std::sort(triggers.begin(), triggers.end());
  triggers.erase(std::unique(triggers.begin(), triggers.end()), triggers.end());
  std::sort(contacts.begin(), contacts.end(), [](auto& x, auto& y) { return x.key < y.key; });
  contacts.erase(std::unique(contacts.begin(), contacts.end(),
                             [](auto& x, auto& y) { return x.key == y.key; }),
                 contacts.end());

  std::vector<PairKey> entered, left, touched;
  // Entered is now without before, and left is before without now. With (1,2) and (1,5) before and
  // (1,5) and (3,4) now, (3,4) has entered and (1,2) has left.
  std::set_difference(triggers.begin(), triggers.end(), w.triggers.begin(), w.triggers.end(),
                      std::back_inserter(entered));
  std::set_difference(w.triggers.begin(), w.triggers.end(), triggers.begin(), triggers.end(),
                      std::back_inserter(left));
  std::vector<ContactPair> new_contacts;
  std::vector<PairKey> contact_keys;
  for (auto& c : contacts) contact_keys.push_back(c.key);
  for (auto& c : contacts)
    if (!std::binary_search(w.contacts.begin(), w.contacts.end(), c.key)) new_contacts.push_back(c);
  // Stored before the hooks run: a hook that removes a collider calls forget_pairs on these lists,
  // and a later assignment would bring the dead pairs back.
  w.triggers = std::move(triggers);
  w.contacts = std::move(contact_keys);

  // Hooks may switch things off or destroy them: look every collider up again before use.
  auto part = [&w](uint64_t order) -> Part* {
    auto it = w.by_order.find(order);
    return it == w.by_order.end() ? nullptr : it->second;
  };
  // Calls one hook on each enabled component. The object and the component count are checked again
  // on every turn, because a hook may destroy the object or change its components.
  auto tell = [](GameObject* go, const char* hook, const auto& fn) {
    Handle<GameObject> h(go);
    for (size_t i = 0; h.get() && i < go->components().size(); ++i) {
      Component* c = go->components()[i].get();
      if (c->is_active_and_enabled()) call_hook(c, hook, [&] { fn(c); });
    }
  };
  auto trigger_event = [&](const PairKey& k, bool enter) {
    for (int side = 0; side < 2; ++side) {
      // Looked up afresh for each side, since the first side's hook may have removed either
      // collider; the second side then gets no call.
      Part* self = part(side ? k.b : k.a);
      Part* other = part(side ? k.a : k.b);
      if (!self || !other) return;
      Collider* oc = other->c;
      if (enter)
        tell(self->go, "on_trigger_enter", [oc](Component* c) { c->on_trigger_enter(*oc); });
      else
        tell(self->go, "on_trigger_exit", [oc](Component* c) { c->on_trigger_exit(*oc); });
    }
  };
  // Exits are reported before entries, and collisions come last.
  for (auto& k : left) trigger_event(k, false);
  for (auto& k : entered) trigger_event(k, true);
  for (auto& cp : new_contacts) {
    for (int side = 0; side < 2; ++side) {
      Part* self = part(side ? cp.key.b : cp.key.a);
      Part* other = part(side ? cp.key.a : cp.key.b);
      if (!self || !other) break;
      Collision col;
      col.collider = other->c;
      col.game_object = other->go;
      col.rigidbody = other->c->attached_rigidbody();
      col.point = cp.point;
      // Each side gets the normal that points from the other collider towards itself.
      col.normal = side ? -cp.normal_to_a : cp.normal_to_a;
      Rigidbody* mine = self->c->attached_rigidbody();
      // Own velocity minus the other's, as they are after the step. A side without a rigid body
      // counts as still.
      col.relative_velocity = (mine ? mine->velocity : glm::vec3(0)) -
                              (col.rigidbody ? col.rigidbody->velocity : glm::vec3(0));
      tell(self->go, "on_collision_enter", [&col](Component* c) { c->on_collision_enter(col); });
    }
  }
}

// ---- queries --------------------------------------------------------------------------------

namespace {
struct RayCallback : btCollisionWorld::ClosestRayResultCallback {
  RayCallback(const btVector3& from, const btVector3& to, const PhysicsWorld::Impl& w,
              uint32_t mask, bool triggers)
      : ClosestRayResultCallback(from, to), w(w), mask(mask), triggers(triggers) {}
  const PhysicsWorld::Impl& w;
  uint32_t mask;
  bool triggers;
  int child = -1;
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (!o->getUserPointer()) return false;
    Info i = w.info(o);
    return (mask & (1u << (i.layer & 31))) && (triggers || !i.trigger);
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normal_in_world) override {
    // Compared before the base class stores the new fraction, so child always belongs to the
    // nearest hit so far. Bullet passes a compound's child index as the triangle index; for a
    // standalone mesh that number is a triangle, hence the user index test.
    if (r.m_hitFraction <= m_closestHitFraction)
      child = r.m_collisionObject->getUserIndex() == 1 && r.m_localShapeInfo
                  ? r.m_localShapeInfo->m_triangleIndex
                  : -1;
    return ClosestRayResultCallback::addSingleResult(r, normal_in_world);
  }
};

struct OverlapCallback : btCollisionWorld::ContactResultCallback {
  OverlapCallback(const PhysicsWorld::Impl& w, const btCollisionObject* probe, uint32_t mask,
                  bool triggers)
      : w(w), probe(probe), mask(mask), triggers(triggers) {}
  const PhysicsWorld::Impl& w;
  const btCollisionObject* probe;
  uint32_t mask;
  bool triggers;
  std::unordered_map<Part*, float> found;  // deepest separation per collider
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (o == probe || !o->getUserPointer()) return false;
    Info i = w.info(o);
    return (mask & (1u << (i.layer & 31))) && (triggers || !i.trigger);
  }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                           const btCollisionObjectWrapper* w1, int, int index1) override {
    if (cp.getDistance() > kTouch) return 0;
    // Bullet may hand over the probe on either side, and the child index must be taken from the
    // other one.
    bool probe_first = w0->getCollisionObject() == probe;
    const btCollisionObject* other =
        probe_first ? w1->getCollisionObject() : w0->getCollisionObject();
    Part* p = w.part_of(other, probe_first ? index1 : index0);
    if (!p) return 0;
    auto [it, fresh] = found.emplace(p, cp.getDistance());
    if (!fresh) it->second = std::min(it->second, cp.getDistance());
    return 0;
  }
};
}  // namespace

// A sync looks at every body and collider, so the queries of one frame share a single run. Edits
// made after a frame's first query are picked up by the next sync.
void PhysicsWorld::sync_for_query() {
  if (query_frame_ == engine_.frame_count() + 1) return;
  query_frame_ = engine_.frame_count() + 1;
  sync();
}

std::optional<RaycastHit> PhysicsWorld::raycast(glm::vec3 origin, glm::vec3 direction,
                                                float max_distance, uint32_t mask,
                                                QueryTriggers triggers) {
  float len = glm::length(direction);
  // The comparisons are written negated so that NaN is rejected as well. An infinite distance is
  // accepted and cut to kMaxRay below.
  if (!(len > 0) || !(max_distance > 0) || !std::isfinite(len)) return std::nullopt;
  sync_for_query();
  glm::vec3 dir = direction / len;
  float reach = std::min(max_distance, kMaxRay);
  btVector3 from = bt(origin), to = bt(origin + dir * reach);
  RayCallback cb(from, to, *impl_, mask, triggers == QueryTriggers::kHit);
  impl_->world.rayTest(from, to, cb);
  if (!cb.hasHit()) return std::nullopt;
  Part* p = impl_->part_of(cb.m_collisionObject, cb.child);
  if (!p) return std::nullopt;
  RaycastHit h;
  h.point = gl(cb.m_hitPointWorld);
  h.normal = glm::normalize(gl(cb.m_hitNormalWorld));
  // The fraction is measured along the shortened ray: 0.25 of a reach of 40 is 10.
  h.distance = cb.m_closestHitFraction * reach;
  h.collider = p->c;
  return h;
}

std::vector<Collider*> PhysicsWorld::overlap_sphere(glm::vec3 center, float radius, uint32_t mask,
                                                    QueryTriggers triggers) {
  std::vector<Collider*> out;
  // Rejects negative and NaN radii. Zero is allowed and tests a tiny sphere, close to a point.
  if (!(radius >= 0)) return out;
  sync_for_query();
  btSphereShape shape(std::max(radius, 1e-4f));
  btCollisionObject probe;
  probe.setCollisionShape(&shape);
  probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), bt(center)));
  OverlapCallback cb(*impl_, &probe, mask, triggers == QueryTriggers::kHit);
  impl_->world.contactTest(&probe, cb);
  std::vector<std::pair<Part*, float>> hits(cb.found.begin(), cb.found.end());
  // Turns separation into distance from the centre: radius 2 with a separation of -0.5 gives 1.5.
  // Anything that reaches past the centre counts as 0.
  for (auto& h : hits) h.second = std::max(0.0f, radius + h.second);
  // Nearest first, with ties in registration order; the hash map's own order would make the result
  // unpredictable.
  std::sort(hits.begin(), hits.end(), [](auto& x, auto& y) {
    return x.second != y.second ? x.second < y.second : x.first->order < y.first->order;
  });
  for (auto& h : hits) out.push_back(h.first->c);
  return out;
}

std::optional<RaycastHit> PhysicsWorld::pick(glm::vec2 screen_px) {
  auto ray = main_camera_ray(screen_px);
  if (!ray) return std::nullopt;
  // Triggers are included, so an object can be picked through a trigger collider alone.
  return raycast(ray->origin, ray->direction, kMaxRay, kDefaultRaycastLayers, QueryTriggers::kHit);
}

// Delivers a press to the enabled components of the nearest object under the pointer. As in
// fixed_step, the handle is checked on each turn because a hook may destroy the object.
void PhysicsWorld::pointer_pressed(glm::vec2 pos) {
  auto hit = pick(pos);
  if (!hit) return;
  Handle<GameObject> h(hit->game_object());
  GameObject* go = hit->game_object();
  for (size_t i = 0; h.get() && i < go->components().size(); ++i) {
    Component* c = go->components()[i].get();
    if (c->is_active_and_enabled()) call_hook(c, "on_pointer_down", [c] { c->on_pointer_down(); });
  }
}

}  // namespace prairie
