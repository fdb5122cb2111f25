#pragma once
// Renderers and their materials. A renderer draws a mesh (a built-in shape or a mesh asset)
// with its shared materials; material() gives the renderer its own copy, so a change made
// through it touches this renderer only.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "platform/core/asset.h"
#include "platform/core/behaviour.h"

namespace prairie {

// A surface look. The main texture is the property "_MainTex"; other named texture
// properties are kept for the window to bind by name.
class Material : public Asset {
 public:
  static constexpr std::string_view kMainTex = "_MainTex";

  glm::vec4 color{1, 1, 1, 1};
  Texture* mainTexture = nullptr;
  glm::vec2 mainTextureOffset{0, 0};
  glm::vec2 mainTextureScale{1, 1};

  static void bind(ClassBuilder<Material>& b);
  std::string describe() const override;

  // Named texture properties. Unknown names read as no texture, offset 0 and scale 1.
  Texture* texture(std::string_view property) const;
  void set_texture(std::string_view property, Texture* t);
  glm::vec2 texture_offset(std::string_view property) const;
  void set_texture_offset(std::string_view property, glm::vec2 offset);
  glm::vec2 texture_scale(std::string_view property) const;
  void set_texture_scale(std::string_view property, glm::vec2 scale);
  bool has_texture_property(std::string_view property) const;

  // Copies every value from another material (the renderer's own copies start this way).
  void copy_from(const Material& other);
  // The material this one was copied from, or null for a content material.
  const Material* source() const { return source_; }

 private:
  struct Slot {
    Texture* texture = nullptr;
    glm::vec2 offset{0, 0};
    glm::vec2 scale{1, 1};
  };
  std::map<std::string, Slot, std::less<>> extra_;
  const Material* source_ = nullptr;
};

// Geometry as content: {"type": "Mesh", "fields": {"vertices": [[x,y,z], ...],
// "indices": [0, 1, 2, ...], "uvs": [[u,v], ...]}}.
class Mesh : public Asset {
 public:
  std::vector<glm::vec3> vertices;
  std::vector<int> indices;
  std::vector<glm::vec2> uvs;
  static void bind(ClassBuilder<Mesh>& b);
};

class MeshRenderer : public Component {
 public:
  // "box", "sphere", "capsule", "cylinder", "plane", or the content path of a Mesh asset.
  std::string mesh = "box";
  std::vector<Material*> sharedMaterials;

  MeshRenderer();
  ~MeshRenderer() override;
  static void bind(ClassBuilder<MeshRenderer>& b);

  static bool is_builtin_mesh(std::string_view name);
  // The mesh asset named by `mesh`, loaded on first use; null for a built-in shape or when
  // there is no engine.
  const Mesh* mesh_asset();

  Material* shared_material() const {
    return sharedMaterials.empty() ? nullptr : sharedMaterials[0];
  }
  // Replaces the first shared material and drops this renderer's own copy.
  void set_shared_material(Material* m);
  void set_material(Material* m) { set_shared_material(m); }
  // This renderer's own copy of its first material, made on first use.
  Material& material();
  bool has_material_instance() const { return instance_ != nullptr; }
  // What the window draws in slot i: the own copy for slot 0 once there is one.
  const Material* drawn_material(size_t i) const;
  size_t material_count() const {
    return sharedMaterials.empty() ? (instance_ ? 1 : 0) : sharedMaterials.size();
  }

 private:
  std::unique_ptr<Material> instance_;
  const Mesh* mesh_cache_ = nullptr;
  std::string mesh_cache_name_;
};

// A renderer whose mesh follows a skeleton in the window; headless it is a mesh renderer.
class SkinnedMeshRenderer : public MeshRenderer {
 public:
  static void bind(ClassBuilder<SkinnedMeshRenderer>& b);
};

}  // namespace prairie
