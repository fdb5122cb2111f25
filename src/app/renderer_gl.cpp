#include "app/renderer_gl.h"

#include <algorithm>
#include <vector>

#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "app/gl_api.h"
#include "app/navmesh_view.h"
#include "platform/core/engine.h"
#include "platform/media/renderer.h"
#include "platform/world/camera.h"
#include "platform/world/collider.h"
#include "platform/world/navigation.h"

namespace prairie {

namespace {

const char* kVertex = R"(#version 330 core
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
uniform mat4 u_model;
uniform mat4 u_view_proj;
uniform mat3 u_normal_mat;
uniform vec2 u_uv_offset;
uniform vec2 u_uv_scale;
out vec3 v_normal;
out vec2 v_uv;
out vec3 v_world;
void main() {
  vec4 w = u_model * vec4(a_pos, 1.0);
  v_world = w.xyz;
  v_normal = u_normal_mat * a_normal;
  v_uv = a_uv * u_uv_scale + u_uv_offset;
  gl_Position = u_view_proj * w;
}
)";

const char* kFragment = R"(#version 330 core
in vec3 v_normal;
in vec2 v_uv;
in vec3 v_world;
uniform vec4 u_color;
uniform sampler2D u_tex;
uniform int u_lit;
uniform vec3 u_light_dir;
uniform vec3 u_light_color;
uniform vec3 u_ambient;
uniform vec3 u_eye;
uniform vec3 u_fog_color;
uniform vec2 u_fog_range;
out vec4 o_color;
void main() {
  vec4 c = u_color * texture(u_tex, v_uv);
  vec3 rgb = c.rgb;
  if (u_lit == 1) {
    vec3 n = normalize(v_normal);
    if (!gl_FrontFacing) n = -n;
    rgb *= u_ambient + u_light_color * max(dot(n, -u_light_dir), 0.0);
  }
  float d = length(v_world - u_eye);
  float f = clamp((d - u_fog_range.x) / max(u_fog_range.y - u_fog_range.x, 0.001), 0.0, 1.0);
  o_color = vec4(mix(rgb, u_fog_color, f), c.a);
}
)";

unsigned compile(GLenum kind, const char* src, std::string* error) {
  GLuint s = gl::CreateShader(kind);
  gl::ShaderSource(s, 1, &src, nullptr);
  gl::CompileShader(s);
  GLint ok = 0;
  gl::GetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    gl::GetShaderInfoLog(s, sizeof log, nullptr, log);
    if (error) *error = std::string("shader: ") + log;
    gl::DeleteShader(s);
    return 0;
  }
  return s;
}

}  // namespace

struct WorldRenderer::Item {
  const GpuMesh* mesh;
  glm::mat4 model;
  glm::vec4 color;
  const Material* material;
  float distance;
};

WorldRenderer::~WorldRenderer() {
  if (!gl::DeleteBuffers) return;
  auto drop = [](GpuMesh& m) {
    gl::DeleteBuffers(1, &m.vbo);
    gl::DeleteBuffers(1, &m.ibo);
    gl::DeleteVertexArrays(1, &m.vao);
  };
  for (auto& [k, m] : builtin_) drop(m);
  for (auto& [k, m] : assets_) drop(m);
  if (navmesh_.vao) drop(navmesh_);
  if (program_) gl::DeleteProgram(program_);
}

bool WorldRenderer::init(std::string* error) {
  unsigned vs = compile(GL_VERTEX_SHADER, kVertex, error);
  if (!vs) return false;
  unsigned fs = compile(GL_FRAGMENT_SHADER, kFragment, error);
  if (!fs) return false;
  program_ = gl::CreateProgram();
  gl::AttachShader(program_, vs);
  gl::AttachShader(program_, fs);
  gl::LinkProgram(program_);
  gl::DeleteShader(vs);
  gl::DeleteShader(fs);
  GLint ok = 0;
  gl::GetProgramiv(program_, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    gl::GetProgramInfoLog(program_, sizeof log, nullptr, log);
    if (error) *error = std::string("shader link: ") + log;
    return false;
  }
  return true;
}

int WorldRenderer::uniform(const char* name) {
  auto it = uniforms_.find(name);
  if (it != uniforms_.end()) return it->second;
  int loc = gl::GetUniformLocation(program_, name);
  uniforms_[name] = loc;
  return loc;
}

WorldRenderer::GpuMesh WorldRenderer::upload(const MeshData& m) {
  GpuMesh g;
  gl::GenVertexArrays(1, &g.vao);
  gl::BindVertexArray(g.vao);
  gl::GenBuffers(1, &g.vbo);
  gl::BindBuffer(GL_ARRAY_BUFFER, g.vbo);
  gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.vertices.size() * sizeof(MeshVertex)),
                 m.vertices.data(), GL_STATIC_DRAW);
  gl::GenBuffers(1, &g.ibo);
  gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
  gl::BufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(m.indices.size() * sizeof(uint32_t)), m.indices.data(),
                 GL_STATIC_DRAW);
  const GLsizei stride = sizeof(MeshVertex);
  gl::EnableVertexAttribArray(0);
  gl::VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(MeshVertex, position)));
  gl::EnableVertexAttribArray(1);
  gl::VertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
  gl::EnableVertexAttribArray(2);
  gl::VertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(MeshVertex, uv)));
  gl::BindVertexArray(0);
  g.count = static_cast<int>(m.indices.size());
  return g;
}

const WorldRenderer::GpuMesh* WorldRenderer::gpu_mesh(const std::string& builtin,
                                                      const Mesh* asset) {
  if (asset) {
    auto it = assets_.find(asset);
    if (it == assets_.end()) it = assets_.emplace(asset, upload(mesh_from_asset(*asset))).first;
    return &it->second;
  }
  auto it = builtin_.find(builtin);
  if (it == builtin_.end()) {
    MeshData d = builtin_mesh(builtin);
    if (d.indices.empty()) return nullptr;
    it = builtin_.emplace(builtin, upload(d)).first;
  }
  return &it->second;
}

// Expects the debug state set by draw(): lines, unlit, white texture.
void WorldRenderer::draw_navmesh(Engine& e) {
  auto* nav = e.system<NavigationSystem>();
  const NavMesh* mesh = nav ? nav->mesh() : nullptr;
  std::vector<glm::vec3> tris = mesh ? navmesh_triangles(*mesh) : std::vector<glm::vec3>{};
  std::vector<float> key;
  key.reserve(tris.size() * 3);
  for (auto& p : tris) key.insert(key.end(), {p.x, p.y, p.z});
  if (key != navmesh_key_) {
    if (navmesh_.vao) {
      gl::DeleteBuffers(1, &navmesh_.vbo);
      gl::DeleteBuffers(1, &navmesh_.ibo);
      gl::DeleteVertexArrays(1, &navmesh_.vao);
      navmesh_ = {};
    }
    navmesh_key_ = std::move(key);
    if (!tris.empty()) {
      MeshData d;
      for (auto& p : tris) {
        d.indices.push_back(static_cast<uint32_t>(d.vertices.size()));
        d.vertices.push_back({p, glm::vec3(0, 1, 0), glm::vec2(0)});
      }
      navmesh_ = upload(d);
    }
  }
  if (!navmesh_.vao) return;
  // Lifted a little so the lines are not lost in the ground they lie on.
  glm::mat4 model = glm::translate(glm::mat4(1), glm::vec3(0, 0.05f, 0));
  const glm::vec4 orange(1, 0.55f, 0.1f, 1);
  gl::UniformMatrix4fv(uniform("u_model"), 1, GL_FALSE, glm::value_ptr(model));
  gl::Uniform4fv(uniform("u_color"), 1, glm::value_ptr(orange));
  gl::BindVertexArray(navmesh_.vao);
  gl::DrawElements(GL_TRIANGLES, navmesh_.count, GL_UNSIGNED_INT, nullptr);
}

int WorldRenderer::draw(Engine& e, int width, int height, bool show_colliders) {
  gl::Viewport(0, 0, width, height);
  Camera* cam = Camera::main();
  glm::vec4 sky = cam ? cam->background : glm::vec4(0.05f, 0.05f, 0.05f, 1);
  gl::ClearColor(sky.r, sky.g, sky.b, 1);
  gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (!cam || width <= 0 || height <= 0) return 0;

  glm::mat4 view_proj = cam->projection_matrix(float(width) / float(height)) * cam->view_matrix();
  glm::vec3 eye = cam->game_object().position();

  // The light is the first object with a component named Light, else a morning sun.
  glm::vec3 light_dir = quat_from_euler_deg({50, -30, 0}) * glm::vec3(0, 0, 1);
  if (const TypeInfo* lt = TypeRegistry::get().find("Light"))
    for (Component* c : e.find_all_of(*lt))
      if (c->is_active_and_enabled()) {
        light_dir = c->game_object().forward();
        break;
      }

  std::vector<Item> items;
  for (MeshRenderer* r : e.find_all<MeshRenderer>()) {
    if (!r->is_active_and_enabled()) continue;
    const GpuMesh* m = gpu_mesh(r->mesh, r->mesh_asset());
    if (!m || m->count == 0) continue;
    const Material* mat = r->drawn_material(0);
    glm::mat4 model = r->game_object().local_to_world();
    items.push_back(
        {m, model, mat ? mat->color : glm::vec4(1), mat, glm::length(glm::vec3(model[3]) - eye)});
  }
  // Opaque first, then see-through ones far to near.
  std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
    bool ta = a.color.a < 0.999f, tb = b.color.a < 0.999f;
    if (ta != tb) return !ta;
    return ta && a.distance > b.distance;
  });

  gl::UseProgram(program_);
  gl::UniformMatrix4fv(uniform("u_view_proj"), 1, GL_FALSE, glm::value_ptr(view_proj));
  gl::Uniform3fv(uniform("u_light_dir"), 1, glm::value_ptr(glm::normalize(light_dir)));
  const glm::vec3 light_color(0.8f), ambient(0.4f);
  gl::Uniform3fv(uniform("u_light_color"), 1, glm::value_ptr(light_color));
  gl::Uniform3fv(uniform("u_ambient"), 1, glm::value_ptr(ambient));
  gl::Uniform3fv(uniform("u_eye"), 1, glm::value_ptr(eye));
  glm::vec3 fog(sky);
  gl::Uniform3fv(uniform("u_fog_color"), 1, glm::value_ptr(fog));
  glm::vec2 fog_range(cam->far_clip * 0.5f, cam->far_clip);
  gl::Uniform2fv(uniform("u_fog_range"), 1, glm::value_ptr(fog_range));
  gl::Uniform1i(uniform("u_tex"), 0);
  gl::ActiveTexture(GL_TEXTURE0);
  gl::Enable(GL_DEPTH_TEST);
  gl::Disable(GL_CULL_FACE);

  int drawn = 0;
  bool blending = false;
  for (const Item& it : items) {
    const GpuMesh* m = it.mesh;
    bool see_through = it.color.a < 0.999f;
    if (see_through && !blending) {
      gl::Enable(GL_BLEND);
      gl::BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      gl::DepthMask(GL_FALSE);
      blending = true;
    }
    glm::mat3 nm = glm::inverseTranspose(glm::mat3(it.model));
    gl::UniformMatrix4fv(uniform("u_model"), 1, GL_FALSE, glm::value_ptr(it.model));
    gl::UniformMatrix3fv(uniform("u_normal_mat"), 1, GL_FALSE, glm::value_ptr(nm));
    gl::Uniform4fv(uniform("u_color"), 1, glm::value_ptr(it.color));
    glm::vec2 off = it.material ? it.material->mainTextureOffset : glm::vec2(0);
    glm::vec2 sc = it.material ? it.material->mainTextureScale : glm::vec2(1);
    gl::Uniform2fv(uniform("u_uv_offset"), 1, glm::value_ptr(off));
    gl::Uniform2fv(uniform("u_uv_scale"), 1, glm::value_ptr(sc));
    gl::Uniform1i(uniform("u_lit"), 1);
    gl::BindTexture(GL_TEXTURE_2D, textures_.get(it.material ? it.material->mainTexture : nullptr));
    gl::BindVertexArray(m->vao);
    gl::DrawElements(GL_TRIANGLES, m->count, GL_UNSIGNED_INT, nullptr);
    ++drawn;
  }
  if (blending) {
    gl::DepthMask(GL_TRUE);
    gl::Disable(GL_BLEND);
  }

  if (show_colliders) {
    gl::PolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    gl::Uniform1i(uniform("u_lit"), 0);
    gl::BindTexture(GL_TEXTURE_2D, textures_.white());
    const glm::vec2 no_off(0), one(1);
    gl::Uniform2fv(uniform("u_uv_offset"), 1, glm::value_ptr(no_off));
    gl::Uniform2fv(uniform("u_uv_scale"), 1, glm::value_ptr(one));
    for (Collider* c : e.find_all<Collider>()) {
      if (!c->is_active_and_enabled()) continue;
      glm::mat4 base = glm::translate(c->game_object().local_to_world(), c->center);
      glm::mat4 model;
      const GpuMesh* m = nullptr;
      if (auto* b = dynamic_cast<BoxCollider*>(c)) {
        model = glm::scale(base, b->size);
        m = gpu_mesh("box", nullptr);
      } else if (auto* s = dynamic_cast<SphereCollider*>(c)) {
        model = glm::scale(base, glm::vec3(s->radius * 2));
        m = gpu_mesh("sphere", nullptr);
      } else if (auto* cap = dynamic_cast<CapsuleCollider*>(c)) {
        glm::mat4 turn(1);
        if (cap->direction == 0) turn = glm::rotate(turn, glm::radians(90.0f), glm::vec3(0, 0, 1));
        if (cap->direction == 2) turn = glm::rotate(turn, glm::radians(90.0f), glm::vec3(1, 0, 0));
        model =
            glm::scale(base * turn, glm::vec3(cap->radius * 2, cap->height / 2, cap->radius * 2));
        m = gpu_mesh("capsule", nullptr);
      } else {
        continue;  // mesh colliders are the scenery itself
      }
      glm::vec4 col = c->is_trigger ? glm::vec4(0.2f, 1, 0.3f, 1) : glm::vec4(0.3f, 0.5f, 1, 1);
      gl::UniformMatrix4fv(uniform("u_model"), 1, GL_FALSE, glm::value_ptr(model));
      gl::Uniform4fv(uniform("u_color"), 1, glm::value_ptr(col));
      gl::BindVertexArray(m->vao);
      gl::DrawElements(GL_TRIANGLES, m->count, GL_UNSIGNED_INT, nullptr);
    }
    draw_navmesh(e);
    gl::PolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  }
  gl::BindVertexArray(0);
  gl::UseProgram(0);
  gl::Disable(GL_DEPTH_TEST);
  return drawn;
}

}  // namespace prairie
