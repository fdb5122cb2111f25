#pragma once
// Draws the world: every active mesh renderer at its world transform, through the scene's
// main camera, with one directional light, distance fog and the camera's sky colour. A debug
// view outlines the colliders (trigger volumes green, solid ones blue) and the navigation
// mesh (orange).
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/gl_textures.h"
#include "app/mesh_geometry.h"

namespace prairie {

class Engine;
class Mesh;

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

 private:
  struct GpuMesh {
    unsigned vao = 0, vbo = 0, ibo = 0;
    int count = 0;
  };
  const GpuMesh* gpu_mesh(const std::string& builtin, const Mesh* asset);
  GpuMesh upload(const MeshData& m);
  struct Item;
  void draw_navmesh(Engine& e);

  unsigned program_ = 0;
  std::map<std::string, int> uniforms_;
  int uniform(const char* name);
  std::map<std::string, GpuMesh> builtin_;
  std::map<const Mesh*, GpuMesh> assets_;
  GpuMesh navmesh_;
  std::vector<float> navmesh_key_;  // the triangles uploaded, to notice a rebuilt mesh
  TextureCache textures_;
};

}  // namespace prairie
