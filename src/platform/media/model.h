#pragma once
// Models: a tree of named parts, each a shape made here (box, sphere, capsule, cylinder, cone,
// lathe, extrusion) with a colour or a material, and the renderer that shows one on an object.
//
// A model asset:
//   {"type": "Model", "fields": {"parts": [
//     {"name": "Body", "shape": "box", "size": [0.5, 0.7, 0.3], "position": [0, 1.2, 0],
//      "color": [0.6, 0.3, 0.2, 1]},
//     {"name": "Head", "parent": "Body", "shape": "sphere", "size": [0.3, 0.3, 0.3],
//      "position": [0, 0.5, 0], "material": "materials/player_body.json"},
//     {"name": "Leg", "parent": "Body", "shape": "cylinder", "position": [0.1, -0.35, 0],
//      "center": [0, -0.4, 0], "size": [0.15, 0.8, 0.15], "segments": 6}]}}
// A part's position, rotation (Euler degrees) and scale place its pivot in its parent's space;
// its shape is turned by `shapeRotation` (Euler degrees; the children do not follow) and centred
// on `center` around that pivot, so a leg turns at the hip. A parent is named before its
// children. Shapes and their fields:
//   box, sphere, capsule, cylinder, cone: `size` (full extents; a cone's tip points up);
//   lathe: `profile` [[radius, y], ...] turned about the y axis;
//   extrusion: `outline` [[x, y], ...] (a simple polygon) pushed `size.z` deep along z.
//   `segments` sets the roundness of the round ones (low for the low-poly look).
// Faces are flat shaded. Mesh generation is plain vertex data, so it is tested headless.
#include <cstdint>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "platform/core/asset.h"
#include "platform/core/behaviour.h"

namespace prairie {

class Material;
class MeshRenderer;

enum class PartShape { kBox, kSphere, kCapsule, kCylinder, kCone, kLathe, kExtrusion };

// Triangles with one normal per face corner, ready to upload.
struct PartMeshData {
  std::vector<glm::vec3> positions;
  std::vector<glm::vec3> normals;
  std::vector<glm::vec2> uvs;
  std::vector<uint32_t> indices;
};

struct ModelPart {
  std::string name;
  std::string parent;  // empty for a part on the model's root
  std::string shape = "box";
  glm::vec3 position{0};
  glm::quat rotation{1, 0, 0, 0};
  glm::vec3 scale{1};
  glm::vec3 center{0};
  glm::quat shapeRotation{1, 0, 0, 0};  // turns the shape alone, not the children
  glm::vec3 size{1};
  int segments = 8;
  std::vector<glm::vec2> profile;
  std::vector<glm::vec2> outline;
  glm::vec4 color{1, 1, 1, 1};
  Material* material = nullptr;
  static void bind(ClassBuilder<ModelPart>& b);
};

class Model : public Asset {
 public:
  std::vector<ModelPart> parts;
  static void bind(ClassBuilder<Model>& b);
  // Checks shapes, names and parents; works out the shapes' geometry.
  void after_load(LoadContext& ctx) override;
  // Code-built models call this instead of loading; throws ContentError like a load.
  void prepare();

  int part_index(std::string_view name) const;  // -1 when absent
  // Loaded or prepared, with as many parts as when it was; a model that is not is drawn and
  // posed as nothing.
  bool ready() const { return meshes_.size() == parts.size() && parents_.size() == parts.size(); }
  // The parent's index, or -1 for a part on the root; parents come before their children.
  int parent_of(size_t part) const { return parents_[part]; }
  PartShape shape_of(size_t part) const { return shapes_[part]; }
  // The part's triangles in its own space (around its pivot, shape centre applied).
  const PartMeshData& mesh(size_t part) const { return meshes_[part]; }
  // The bounds of every part at rest, in model space.
  glm::vec3 bounds_min() const { return min_; }
  glm::vec3 bounds_max() const { return max_; }

 private:
  void check(LoadContext& ctx);
  std::vector<int> parents_;
  std::vector<PartShape> shapes_;
  std::vector<PartMeshData> meshes_;
  glm::vec3 min_{0}, max_{0};
};

// The geometry of one part, on its own; an empty mesh for outlines or profiles too small to
// make one.
PartMeshData make_part_mesh(PartShape shape, const ModelPart& part);
// "box", ...; false for an unknown name.
bool parse_part_shape(std::string_view name, PartShape* out);

// A change to a part's rest transform, set by animation tracks: the offset is added to the
// position, the turn applied after the rest rotation, the scale multiplied.
struct PartPose {
  glm::vec3 offset{0};
  glm::quat turn{1, 0, 0, 0};
  glm::vec3 scale{1};
};

// Shows a model on its object. A part named like the object of a renderer in `partRenderers`,
// or drawn in that renderer's shared content material, draws with the renderer's material (so
// what changes the renderer's material, an outfit shop, shows on those parts), and a part is
// hidden while the object of the renderer named like it is inactive; leave those renderers
// disabled so they do not draw too.
//   {"type": "ModelRenderer", "fields": {"model": "models/cowboy.json",
//                                        "partRenderers": ["#body", "#hat"]}}
class ModelRenderer : public Component {
 public:
  Model* model = nullptr;
  std::vector<Handle<MeshRenderer>> partRenderers;
  bool castShadows = true;

  static void bind(ClassBuilder<ModelRenderer>& b);

  // Poses, one per part of the model (sized on first use); animation writes them.
  PartPose* pose(std::string_view part);
  void reset_pose();
  const std::vector<PartPose>& poses() const { return poses_; }
  // Each part's transform in model space with its pose applied, parents first.
  void part_transforms(std::vector<glm::mat4>& out) const;
  // The material a part draws with: its renderer's drawn material, else the part's own.
  const Material* part_material(size_t part) const;
  // False while the object of the renderer named like the part is inactive (a hat taken off);
  // the parts below it are not drawn either.
  bool part_shown(size_t part) const;

 private:
  void fit_poses();
  std::vector<PartPose> poses_;
  const Model* posed_for_ = nullptr;
};

// A picture of a model, or of one part with the parts below it, shown by its object's Image in
// place of the sprite: the window draws it once, when it first shows the Image, lit from the
// front-left on a clear ground, seen turned by `yaw` and tipped by `pitch` (degrees). A
// texture or material given here dresses every part in it, as an outfit item would.
//   {"type": "ModelPicture", "fields": {"model": "models/cowboy.json", "part": "Hat",
//                                        "texture": "textures/player_body_7_black_hat.png"}}
class ModelPicture : public Component {
 public:
  Model* model = nullptr;
  std::string part;  // empty: the whole model
  Texture* texture = nullptr;
  Material* material = nullptr;
  float yaw = 30, pitch = 15;
  unsigned rendered = 0;  // the window's GPU copy of the picture; 0 until drawn
  static void bind(ClassBuilder<ModelPicture>& b);
};

}  // namespace prairie
