/*
 * Answers what a renderer draws: which geometry and, for each slot, which material. Material keeps
 * its main texture in plain fields and other named textures in a map, and its accessors choose
 * between the two by property name. MeshRenderer hands out shared materials until material() is
 * called; from then on slot 0 comes from a private copy, until set_shared_material() drops it.
 * Mesh assets are loaded through the engine on demand and remembered by name.
 */
#include "platform/media/renderer.h"

#include <array>

#include "platform/core/engine.h"

namespace prairie {

// ---- Material -------------------------------------------------------------------------------

void Material::bind(ClassBuilder<Material>& b) {
  b.field("color", &Material::color)
      .field("mainTexture", &Material::mainTexture)
      .field("mainTextureOffset", &Material::mainTextureOffset)
      .field("mainTextureScale", &Material::mainTextureScale);
}
PRAIRIE_TYPE(Material)

std::string Material::describe() const {
  if (!path().empty()) return "material " + path();
  if (source_) return "material copy of " + source_->path();
  return "material";
}

bool Material::has_texture_property(std::string_view property) const {
  return property == kMainTex || extra_.find(property) != extra_.end();
}

Texture* Material::texture(std::string_view property) const {
  if (property == kMainTex) return mainTexture;
  auto it = extra_.find(property);
  return it == extra_.end() ? nullptr : it->second.texture;
}

// A new name gets a slot with offset 0 and scale 1. Setting null creates the slot too, so
// has_texture_property() then returns true.
void Material::set_texture(std::string_view property, Texture* t) {
  if (property == kMainTex)
    mainTexture = t;
  else
    extra_[std::string(property)].texture = t;
}

glm::vec2 Material::texture_offset(std::string_view property) const {
  if (property == kMainTex) return mainTextureOffset;
  auto it = extra_.find(property);
  return it == extra_.end() ? glm::vec2(0) : it->second.offset;
}

void Material::set_texture_offset(std::string_view property, glm::vec2 offset) {
  if (property == kMainTex)
    mainTextureOffset = offset;
  else
    extra_[std::string(property)].offset = offset;
}

glm::vec2 Material::texture_scale(std::string_view property) const {
  if (property == kMainTex) return mainTextureScale;
  auto it = extra_.find(property);
  return it == extra_.end() ? glm::vec2(1) : it->second.scale;
}

void Material::set_texture_scale(std::string_view property, glm::vec2 scale) {
  if (property == kMainTex)
    mainTextureScale = scale;
  else
    extra_[std::string(property)].scale = scale;
}

void Material::copy_from(const Material& other) {
  color = other.color;
  mainTexture = other.mainTexture;
  mainTextureOffset = other.mainTextureOffset;
  mainTextureScale = other.mainTextureScale;
  extra_ = other.extra_;
  // Copying a copy keeps the first origin: a copy made from a copy of "rock" still records "rock",
  // which describe() then reports.
  source_ = other.source_ ? other.source_ : &other;
}

// ---- Mesh -----------------------------------------------------------------------------------

void Mesh::bind(ClassBuilder<Mesh>& b) {
  b.field("vertices", &Mesh::vertices).field("indices", &Mesh::indices).field("uvs", &Mesh::uvs);
}
PRAIRIE_TYPE(Mesh)

// ---- MeshRenderer ---------------------------------------------------------------------------

MeshRenderer::MeshRenderer() = default;
MeshRenderer::~MeshRenderer() = default;

void MeshRenderer::bind(ClassBuilder<MeshRenderer>& b) {
  b.field("mesh", &MeshRenderer::mesh).field("sharedMaterials", &MeshRenderer::sharedMaterials);
}
PRAIRIE_TYPE(MeshRenderer)

bool MeshRenderer::is_builtin_mesh(std::string_view name) {
  static constexpr std::array<std::string_view, 5> kShapes = {"box", "sphere", "capsule",
                                                              "cylinder", "plane"};
  for (auto s : kShapes)
    if (s == name) return true;
  return false;
}

const Mesh* MeshRenderer::mesh_asset() {
  if (is_builtin_mesh(mesh) || mesh.empty() || !Engine::has_current()) return nullptr;
  // The name is stored whatever load() returned, so a null result is kept as well and not tried
  // again until mesh changes.
  if (mesh_cache_name_ != mesh) {
    mesh_cache_ = engine().content().load<Mesh>(mesh);
    mesh_cache_name_ = mesh;
  }
  return mesh_cache_;
}

void MeshRenderer::set_shared_material(Material* m) {
  if (sharedMaterials.empty())
    sharedMaterials.push_back(m);
  else
    sharedMaterials[0] = m;
  // The copy was made from the old material, so it goes; references handed out earlier by
  // material() dangle from here.
  instance_.reset();
}

Material& MeshRenderer::material() {
  if (!instance_) {
    instance_ = std::make_unique<Material>();
    // The copy is a snapshot: later changes to the shared material's values do not reach it. With
    // no shared material it keeps the defaults, white and untextured.
    if (Material* shared = shared_material()) instance_->copy_from(*shared);
  }
  return *instance_;
}

// With no shared materials, slot 0 still yields the own copy if there is one; a slot past the end
// gives null.
const Material* MeshRenderer::drawn_material(size_t i) const {
  if (i == 0 && instance_) return instance_.get();
  return i < sharedMaterials.size() ? sharedMaterials[i] : nullptr;
}

void SkinnedMeshRenderer::bind(ClassBuilder<SkinnedMeshRenderer>& b) {
  b.base<MeshRenderer>();
}
PRAIRIE_TYPE(SkinnedMeshRenderer)

}  // namespace prairie
