#pragma once
// Draws the world through the scene's main camera: a sky gradient with the sun, the mesh
// renderers and the models' parts lit by the sun (the first Light, else a morning sun) with a
// shadow map around the player (else around where the camera looks), a sky and ground
// ambient, and distance fog in the horizon's colour. A debug view outlines the colliders
// (trigger volumes green, solid ones blue) and the navigation mesh (orange).
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <glm/mat4x4.hpp>

#include "app/gl_textures.h"
#include "app/mesh_geometry.h"

namespace prairie {

class Engine;
class Material;
class Mesh;
class Model;
class ModelPicture;

class WorldRenderer {
 public:
  WorldRenderer() = default;
  WorldRenderer(const WorldRenderer&) = delete;
  WorldRenderer& operator=(const WorldRenderer&) = delete;
  ~WorldRenderer();

  // Compiles the shaders; needs a current GL context with its functions loaded.
  bool init(std::string* error);
  // Clears to the sky and draws the world into the current framebuffer. Returns the number
  // of meshes drawn.
  int draw(Engine& e, int width, int height, bool show_colliders);
  TextureCache& textures() { return textures_; }
  // Draws the pictures of the scene's ModelPictures not drawn yet (each look once a window,
  // kept for the next scene that shows it); call outside draw().
  void draw_model_pictures(Engine& e);

 private:
  struct GpuMesh {
    unsigned vao = 0, vbo = 0, ibo = 0;
    int count = 0;
  };
  struct Item {
    const GpuMesh* mesh;
    glm::mat4 model;
    glm::vec4 color;
    const Material* material;
    float distance;
    bool casts_shadow;  // and near enough the shadow map's middle to matter
    bool in_view;
  };
  const GpuMesh* gpu_mesh(const std::string& builtin, const Mesh* asset);
  const std::vector<GpuMesh>& gpu_model(const Model& m);
  GpuMesh upload(const MeshData& m);
  static void drop(GpuMesh& m);
  void gather(Engine& e, glm::vec3 eye, const glm::mat4& view_proj, glm::vec3 focus);
  void gather_terrain(Engine& e, glm::vec3 eye, const glm::mat4& view_proj);
  void draw_shadows(const glm::mat4& light_view_proj);
  void draw_sky(const glm::mat4& view_proj, glm::vec3 zenith, glm::vec3 horizon, glm::vec3 sun);
  void draw_navmesh(Engine& e);
  bool ensure_shadow_map();
  unsigned model_picture(const ModelPicture& p);

  struct Program {
    unsigned id = 0;
    std::map<std::string, int> uniforms;
    int uniform(const char* name);
  };
  Program lit_, depth_, sky_;
  int uniform(const char* name) { return lit_.uniform(name); }
  std::map<std::string, GpuMesh> builtin_;
  std::map<const Mesh*, GpuMesh> assets_;
  std::map<const Model*, std::vector<GpuMesh>> models_;
  // A terrain's chunks, each at the detail it was last drawn with; dropped when the terrain
  // is built again.
  struct TerrainChunk {
    GpuMesh mesh;
    int step = 0;
    glm::vec3 lo{0}, hi{0};
  };
  struct TerrainCache {
    uint64_t revision = 0;
    glm::vec3 origin{0};
    std::vector<TerrainChunk> chunks;
  };
  std::map<const void*, TerrainCache> terrains_;
  std::vector<Item> items_;
  std::vector<glm::mat4> part_xf_;
  std::vector<uint8_t> hidden_;  // parts not drawn, with everything below them
  unsigned sky_vao_ = 0;
  unsigned shadow_fbo_ = 0, shadow_tex_ = 0;
  bool shadow_ok_ = false;
  GpuMesh navmesh_;
  std::vector<float> navmesh_key_;  // the triangles uploaded, to notice a rebuilt mesh
  TextureCache textures_;
  struct PictureKey {
    const void *model, *texture, *material;
    std::string part;
    float yaw, pitch;
    bool operator<(const PictureKey& o) const {
      return std::tie(model, texture, material, part, yaw, pitch) <
             std::tie(o.model, o.texture, o.material, o.part, o.yaw, o.pitch);
    }
  };
  std::map<PictureKey, unsigned> pictures_;
  unsigned picture_fbo_ = 0, picture_depth_ = 0;
};

}  // namespace prairie
