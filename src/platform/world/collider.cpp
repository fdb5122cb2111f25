/*
 * Puts colliders into the engine's PhysicsWorld when they are enabled, takes them out when they
 * are disabled or destroyed, and binds each shape's fields to their content names.
 */
#include "platform/world/collider.h"

#include "platform/core/engine.h"
#include "platform/world/physics.h"
#include "platform/world/rigidbody.h"

namespace prairie {

namespace {
PhysicsWorld* collider_world() {
  // Null without a current engine, so callers test the result before they use it.
  return Engine::has_current() ? engine().system<PhysicsWorld>() : nullptr;
}
}  // namespace

void Collider::bind(ClassBuilder<Collider>& b) {
  b.field("center", &Collider::center).field("isTrigger", &Collider::is_trigger);
}
PRAIRIE_TYPE(Collider)

void Collider::on_enable() {
  if (auto* w = collider_world()) w->add(*this);
}

void Collider::on_disable() {
  if (auto* w = collider_world()) w->remove(*this);
}

Collider::~Collider() {
  // Covers a collider destroyed while the world still lists it.
  if (in_world_)
    if (auto* w = collider_world()) w->remove(*this, false);
}

Rigidbody* Collider::attached_rigidbody() const {
  // Climbs from the collider's own object, so the nearest live body wins. A disabled body does not
  // end the search: with one on the object and a live one on its parent, the parent's is returned.
  for (const GameObject* g = owner(); g; g = g->parent())
    if (auto* rb = g->get_component<Rigidbody>(); rb && rb->is_active_and_enabled()) return rb;
  return nullptr;
}

void BoxCollider::bind(ClassBuilder<BoxCollider>& b) {
  b.base<Collider>().field("size", &BoxCollider::size);
}
PRAIRIE_TYPE(BoxCollider)

void SphereCollider::bind(ClassBuilder<SphereCollider>& b) {
  b.base<Collider>().field("radius", &SphereCollider::radius);
}
PRAIRIE_TYPE(SphereCollider)

void CapsuleCollider::bind(ClassBuilder<CapsuleCollider>& b) {
  b.base<Collider>()
      .field("radius", &CapsuleCollider::radius)
      .field("height", &CapsuleCollider::height)
      .field("direction", &CapsuleCollider::direction);
}
PRAIRIE_TYPE(CapsuleCollider)

void TriangleMesh::bind(ClassBuilder<TriangleMesh>& b) {
  b.field("vertices", &TriangleMesh::vertices).field("triangles", &TriangleMesh::triangles);
}
PRAIRIE_TYPE(TriangleMesh)

void MeshCollider::bind(ClassBuilder<MeshCollider>& b) {
  b.base<Collider>()
      .field("mesh", &MeshCollider::mesh)
      .field("vertices", &MeshCollider::vertices)
      .field("triangles", &MeshCollider::triangles);
}
PRAIRIE_TYPE(MeshCollider)

}  // namespace prairie
