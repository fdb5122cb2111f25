#pragma once
// Colliders: the shapes physics knows an object by. They follow their object's transform
// (scale included) and take part in the world while enabled on an active object; disabling
// one, or deactivating its object, takes it out at once (see physics.h for the hooks).
#include <vector>

#include <glm/vec3.hpp>

#include "platform/core/asset.h"
#include "platform/core/object.h"
#include "platform/core/reflection.h"

namespace prairie {

class Rigidbody;

class Collider : public Component {
 public:
  glm::vec3 center{0};  // local offset of the shape from the object's origin
  bool is_trigger = false;
  static void bind(ClassBuilder<Collider>& b);
  ~Collider() override;

  void on_enable() override;
  void on_disable() override;
  // The live rigid body that moves this collider: on its own object or an ancestor.
  Rigidbody* attached_rigidbody() const;
  bool in_world() const { return in_world_; }
  // kHeightField: a Terrain (world/terrain.h), its grid of heights.
  enum class Shape { kNone, kBox, kSphere, kCapsule, kMesh, kHeightField };
  virtual Shape shape() const { return Shape::kNone; }

 private:
  friend class PhysicsWorld;
  bool in_world_ = false;
};

// size: full extents along the object's local axes.
class BoxCollider : public Collider {
 public:
  glm::vec3 size{1};
  static void bind(ClassBuilder<BoxCollider>& b);
  Shape shape() const override { return Shape::kBox; }
};

// radius scales with the largest axis of the object's scale.
class SphereCollider : public Collider {
 public:
  float radius = 0.5f;
  static void bind(ClassBuilder<SphereCollider>& b);
  Shape shape() const override { return Shape::kSphere; }
};

// height includes both caps; direction is the local axis it lies along (0 x, 1 y, 2 z).
class CapsuleCollider : public Collider {
 public:
  float radius = 0.5f;
  float height = 2;
  int direction = 1;
  static void bind(ClassBuilder<CapsuleCollider>& b);
  Shape shape() const override { return Shape::kCapsule; }
};

// Triangles for terrain and scenery, shared between objects as a data asset.
class TriangleMesh : public Asset {
 public:
  std::vector<glm::vec3> vertices;
  std::vector<int> triangles;  // three vertex indices a triangle
  static void bind(ClassBuilder<TriangleMesh>& b);
};

// A static triangle mesh (never simulated: on a moving rigid body it is carried, not pushed).
// Triangles come from `mesh` when set, else from the inline vertices and triangles.
class MeshCollider : public Collider {
 public:
  TriangleMesh* mesh = nullptr;
  std::vector<glm::vec3> vertices;
  std::vector<int> triangles;
  static void bind(ClassBuilder<MeshCollider>& b);
  Shape shape() const override { return Shape::kMesh; }
  const std::vector<glm::vec3>& mesh_vertices() const { return mesh ? mesh->vertices : vertices; }
  const std::vector<int>& mesh_triangles() const { return mesh ? mesh->triangles : triangles; }
};

// What collision hooks receive: the other collider, its object and body, and one contact.
// The normal points from the other collider towards the receiver.
struct Collision {
  Collider* collider = nullptr;
  GameObject* game_object = nullptr;
  Rigidbody* rigidbody = nullptr;
  glm::vec3 point{0};
  glm::vec3 normal{0};
  glm::vec3 relative_velocity{0};  // receiver's velocity minus the other's
};

}  // namespace prairie
