/*
 * Draws the 3D world through OpenGL: sky, shadow map, lit objects and, on request, collider and
 * navigation outlines, and also renders still pictures of models into textures. Each frame draw()
 * gathers terrain chunks, meshes and model parts into one sorted list, which the shadow pass and
 * the lit pass both walk, each skipping what it does not need. Geometry is uploaded on first use
 * and cached by name or by address, while terrain chunks are rebuilt as their detail changes.
 * init() must succeed before drawing starts, and the GL context must be current for every call,
 * the destructor included. Passes hand state to one another, so each must restore the depth
 * writes, viewport and framebuffer the next one counts on.
 */
#include "app/renderer_gl.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "app/gl_api.h"
#include "app/navmesh_view.h"
#include "platform/core/engine.h"
#include "platform/media/model.h"
#include "platform/media/renderer.h"
#include "platform/world/camera.h"
#include "platform/world/collider.h"
#include "platform/world/navigation.h"
#include "platform/world/terrain.h"

namespace prairie {

namespace {

// The attribute locations 0 to 3 must match the order upload() sets up: position, normal, texture
// coordinates, colour.
const char* kVertex = R"(#version 330 core
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 a_color;
uniform mat4 u_model;
uniform mat4 u_view_proj;
uniform mat4 u_light_view_proj;
uniform mat3 u_normal_mat;
uniform vec2 u_uv_offset;
uniform vec2 u_uv_scale;
out vec3 v_normal;
out vec2 v_uv;
out vec3 v_world;
out vec4 v_color;
out vec4 v_light;
void main() {
  vec4 w = u_model * vec4(a_pos, 1.0);
  v_world = w.xyz;
  v_normal = u_normal_mat * a_normal;
  v_uv = a_uv * u_uv_scale + u_uv_offset;
  v_color = a_color;
  // Pushed out along the normal a little, so a face does not shadow itself.
  v_light = u_light_view_proj * vec4(w.xyz + normalize(v_normal) * 0.04, 1.0);
  gl_Position = u_view_proj * w;
}
)";

// sun_seen() averages four shadow comparisons half a texel around the point to soften edges, and
// moves the depth 0.0015 nearer so a surface does not shade itself. Points outside the map count
// as sunlit. The ambient light blends from ground to sky by how far the normal points up, and fog
// grows with the square of the distance inside the exponential, so near things stay clear.
const char* kFragment = R"(#version 330 core
in vec3 v_normal;
in vec2 v_uv;
in vec3 v_world;
in vec4 v_color;
in vec4 v_light;
uniform vec4 u_color;
uniform sampler2D u_tex;
uniform sampler2DShadow u_shadow;
uniform int u_lit;
uniform int u_shadowed;
uniform vec3 u_light_dir;
uniform vec3 u_light_color;
uniform vec3 u_sky_ambient;
uniform vec3 u_ground_ambient;
uniform vec3 u_eye;
uniform vec3 u_fog_color;
uniform float u_fog_density;
uniform float u_far;
uniform vec2 u_shadow_texel;
out vec4 o_color;
float sun_seen() {
  if (u_shadowed == 0) return 1.0;
  vec3 p = v_light.xyz / v_light.w * 0.5 + 0.5;
  if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
  float z = p.z - 0.0015;
  float s = 0.0;
  s += texture(u_shadow, vec3(p.xy + vec2(-0.5, -0.5) * u_shadow_texel, z));
  s += texture(u_shadow, vec3(p.xy + vec2(0.5, -0.5) * u_shadow_texel, z));
  s += texture(u_shadow, vec3(p.xy + vec2(-0.5, 0.5) * u_shadow_texel, z));
  s += texture(u_shadow, vec3(p.xy + vec2(0.5, 0.5) * u_shadow_texel, z));
  return s * 0.25;
}
void main() {
  vec4 c = u_color * v_color * texture(u_tex, v_uv);
  vec3 rgb = c.rgb;
  // Sampled outside any branch: the software renderer gets it wrong inside one.
  float seen = sun_seen();
  if (u_lit == 1) {
    vec3 n = normalize(v_normal);
    // The inside of an open shape: the face turned towards the eye (the world is mirrored on
    // its way to the screen, so the winding cannot tell).
    if (dot(n, u_eye - v_world) < 0.0) n = -n;
    float sun = max(dot(n, -u_light_dir), 0.0) * seen;
    vec3 ambient = mix(u_ground_ambient, u_sky_ambient, n.y * 0.5 + 0.5);
    rgb *= ambient + u_light_color * sun;
  }
  float d = min(length(v_world - u_eye), u_far) * u_fog_density;
  float f = 1.0 - exp(-d * d);
  o_color = vec4(mix(rgb, u_fog_color, f), c.a);
}
)";

// Reads only location 0, so the vertex arrays made for the lit shader serve here too.
const char* kDepthVertex = R"(#version 330 core
layout(location = 0) in vec3 a_pos;
uniform mat4 u_model;
uniform mat4 u_light_view_proj;
void main() { gl_Position = u_light_view_proj * u_model * vec4(a_pos, 1.0); }
)";

// The shadow pass has no colour target; the depth is written without any output from here.
const char* kDepthFragment = R"(#version 330 core
void main() {}
)";

// One triangle over the whole screen; each pixel looks along its view ray.
const char* kSkyVertex = R"(#version 330 core
out vec2 v_ndc;
void main() {
  vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2) * 2.0 - 1.0;
  v_ndc = p;
  gl_Position = vec4(p, 0.0, 1.0);
}
)";

// Undoing the projection for a near and a far point gives each pixel's view ray. Below the horizon
// `up` is held at 0, so the plain horizon colour shows there. The sun is two powers of one cosine:
// 600 for a small bright disc, 12 for a faint wide glow. u_sun_dir is the way the light travels,
// hence the minus.
const char* kSkyFragment = R"(#version 330 core
in vec2 v_ndc;
uniform mat4 u_inv_view_proj;
uniform vec3 u_zenith;
uniform vec3 u_horizon;
uniform vec3 u_sun_dir;
uniform vec3 u_sun_color;
out vec4 o_color;
void main() {
  vec4 a = u_inv_view_proj * vec4(v_ndc, -1.0, 1.0);
  vec4 b = u_inv_view_proj * vec4(v_ndc, 1.0, 1.0);
  vec3 dir = normalize(b.xyz / b.w - a.xyz / a.w);
  float up = clamp(dir.y, 0.0, 1.0);
  vec3 sky = mix(u_horizon, u_zenith, sqrt(up));
  float s = max(dot(dir, -u_sun_dir), 0.0);
  sky += u_sun_color * (pow(s, 600.0) * 2.0 + pow(s, 12.0) * 0.12);
  o_color = vec4(sky, 1.0);
}
)";

// Over the 56 m square the map covers, one texel is about 2.7 cm.
constexpr int kShadowSize = 2048;
constexpr int kPictureW = 256, kPictureH = 192;  // a model picture's pixels
constexpr int kChunkCells = 64;                  // terrain cells a side of one drawn chunk

// False when the box is wholly outside one side of the view.
bool box_in_view(const glm::mat4& view_proj, glm::vec3 lo, glm::vec3 hi) {
  // Counts, for each of the six sides of the view, how many corners lie beyond it. Only all eight
  // beyond the same side rule the box out, so a box near a corner of the view may pass though
  // unseen; that costs a draw but loses nothing. The test is made before dividing by w, so corners
  // behind the eye need no special case.
  int outside[6] = {};
  // The bits of k choose the corner: k = 5 takes hi.x, lo.y, hi.z.
  for (int k = 0; k < 8; ++k) {
    glm::vec4 p =
        view_proj * glm::vec4(k & 1 ? hi.x : lo.x, k & 2 ? hi.y : lo.y, k & 4 ? hi.z : lo.z, 1);
    outside[0] += p.x < -p.w;
    outside[1] += p.x > p.w;
    outside[2] += p.y < -p.w;
    outside[3] += p.y > p.w;
    outside[4] += p.z < -p.w;
    outside[5] += p.z > p.w;
  }
  for (int n : outside)
    if (n == 8) return false;
  return true;
}

// A strip hanging `drop` metres down from the edges of a terrain chunk (its vertices a grid,
// row by row), so where a coarser neighbour's edge does not meet this one no sky shows through.
void add_skirt(MeshData& m, float drop) {
  // The grid's width is found by counting the leading vertices that share the first one's z. A
  // mesh that is not a full grid of at least 2 by 2 is left without a skirt.
  const size_t n = m.vertices.size();
  if (n < 4) return;
  size_t w = 1;
  while (w < n && m.vertices[w].position.z == m.vertices[0].position.z) ++w;
  const size_t h = n / w;
  if (w < 2 || h < 2 || w * h != n) return;
  // Adds one wall panel under the edge from vertex a to vertex b: two lowered copies and two
  // triangles. It takes indices rather than references because push_back may move the vertices.
  auto edge = [&](size_t a, size_t b) {
    auto base = static_cast<uint32_t>(m.vertices.size());
    for (size_t k : {a, b}) {
      // The copy keeps the normal and colour of the edge, so the skirt is shaded like the ground
      // above it.
      MeshVertex v = m.vertices[k];
      v.position.y -= drop;
      m.vertices.push_back(v);
    }
    m.indices.insert(m.indices.end(),
                     {uint32_t(a), uint32_t(b), base + 1, uint32_t(a), base + 1, base});
  };
  // A 3 by 3 grid has 8 edge pieces, so it gains 16 vertices and 48 indices.
  for (size_t i = 0; i + 1 < w; ++i) {
    edge(i, i + 1);                              // the -z edge
    edge((h - 1) * w + i, (h - 1) * w + i + 1);  // the +z edge
  }
  for (size_t j = 0; j + 1 < h; ++j) {
    edge(j * w, (j + 1) * w);                  // the -x edge
    edge(j * w + w - 1, (j + 1) * w + w - 1);  // the +x edge
  }
}

// The world bounds of a local box under a transform.
void world_box(const glm::mat4& m, glm::vec3 lo, glm::vec3 hi, glm::vec3& out_lo,
               glm::vec3& out_hi) {
  // All eight corners are transformed, since under a rotation any of them may be the extreme one.
  // The first corner starts both bounds, so the outputs need no initial value.
  for (int k = 0; k < 8; ++k) {
    glm::vec3 p(m * glm::vec4(k & 1 ? hi.x : lo.x, k & 2 ? hi.y : lo.y, k & 4 ? hi.z : lo.z, 1));
    out_lo = k ? glm::min(out_lo, p) : p;
    out_hi = k ? glm::max(out_hi, p) : p;
  }
}

// Whether something in the box can throw a shadow into the square the shadow map covers: near
// enough across the ground, a tall thing from a little farther.
bool near_shadows(glm::vec3 lo, glm::vec3 hi, glm::vec3 focus, float reach) {
  // With a reach of 28 m the margin is 12.6 m plus twice the height, so a box 5 m tall counts up
  // to 50.6 m away. The distance runs to the nearest ground point of the box, which is 0 when the
  // focus lies within it.
  float margin = reach * 0.45f + 2 * (hi.y - lo.y);
  glm::vec2 f(focus.x, focus.z);
  glm::vec2 nearest = glm::clamp(f, glm::vec2(lo.x, lo.z), glm::vec2(hi.x, hi.z));
  return glm::length(nearest - f) < reach + margin;
}
constexpr float kShadowReach = 28;  // metres from the player the shadow map covers

// Returns 0 on failure, with the driver's log in `error` and the shader already deleted. On
// success the caller owns the shader.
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

unsigned link(const char* vsrc, const char* fsrc, std::string* error) {
  unsigned vs = compile(GL_VERTEX_SHADER, vsrc, error);
  if (!vs) return 0;
  unsigned fs = compile(GL_FRAGMENT_SHADER, fsrc, error);
  if (!fs) {
    // The vertex shader did compile, so it has to be released on this way out.
    gl::DeleteShader(vs);
    return 0;
  }
  unsigned p = gl::CreateProgram();
  gl::AttachShader(p, vs);
  gl::AttachShader(p, fs);
  gl::LinkProgram(p);
  // GL keeps an attached shader until its program goes, so both can be given up here whether or
  // not the link worked.
  gl::DeleteShader(vs);
  gl::DeleteShader(fs);
  GLint ok = 0;
  gl::GetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    gl::GetProgramInfoLog(p, sizeof log, nullptr, log);
    if (error) *error = std::string("shader link: ") + log;
    gl::DeleteProgram(p);
    return 0;
  }
  return p;
}

}  // namespace

// Remembers each location, including the -1 for a name the program does not use, which GL ignores
// when a value is set. Each name is thus asked of the driver once per program.
int WorldRenderer::Program::uniform(const char* name) {
  auto it = uniforms.find(name);
  if (it != uniforms.end()) return it->second;
  int loc = gl::GetUniformLocation(id, name);
  uniforms[name] = loc;
  return loc;
}

// Clearing the handles afterwards lets callers test `vao` to see whether a mesh is held.
void WorldRenderer::drop(GpuMesh& m) {
  gl::DeleteBuffers(1, &m.vbo);
  gl::DeleteBuffers(1, &m.ibo);
  gl::DeleteVertexArrays(1, &m.vao);
  m = {};
}

WorldRenderer::~WorldRenderer() {
  // If the GL functions were never loaded, nothing can have been created and there is nothing to
  // call.
  if (!gl::DeleteBuffers) return;
  for (auto& [k, m] : builtin_) drop(m);
  for (auto& [k, m] : assets_) drop(m);
  for (auto& [k, parts] : models_)
    for (auto& m : parts) drop(m);
  for (auto& [k, t] : terrains_)
    for (auto& c : t.chunks)
      if (c.mesh.vao) drop(c.mesh);
  if (navmesh_.vao) drop(navmesh_);
  if (sky_vao_) gl::DeleteVertexArrays(1, &sky_vao_);
  if (shadow_fbo_) gl::DeleteFramebuffers(1, &shadow_fbo_);
  if (shadow_tex_) gl::DeleteTextures(1, &shadow_tex_);
  for (auto& [k, tex] : pictures_) gl::DeleteTextures(1, &tex);
  if (picture_fbo_) gl::DeleteFramebuffers(1, &picture_fbo_);
  if (picture_depth_) gl::DeleteTextures(1, &picture_depth_);
  for (Program* p : {&lit_, &depth_, &sky_})
    if (p->id) gl::DeleteProgram(p->id);
}

// Stops at the first program that fails. Those already linked stay in their members, and the
// destructor frees them.
bool WorldRenderer::init(std::string* error) {
  lit_.id = link(kVertex, kFragment, error);
  if (!lit_.id) return false;
  depth_.id = link(kDepthVertex, kDepthFragment, error);
  if (!depth_.id) return false;
  sky_.id = link(kSkyVertex, kSkyFragment, error);
  if (!sky_.id) return false;
  // The core profile refuses to draw without a vertex array bound, even for the sky, which has no
  // vertex data.
  gl::GenVertexArrays(1, &sky_vao_);
  return true;
}

// A depth texture the sun's view is drawn into; without one (a driver that refuses the
// format) the world is drawn unshadowed.
bool WorldRenderer::ensure_shadow_map() {
  // The framebuffer handle doubles as the mark that this was tried, so a refusal is remembered in
  // `shadow_ok_` and not tried again every frame.
  if (shadow_fbo_) return shadow_ok_;
  gl::GenTextures(1, &shadow_tex_);
  gl::BindTexture(GL_TEXTURE_2D, shadow_tex_);
  gl::TexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadowSize, kShadowSize, 0,
                 GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
  // A border of 1 is the farthest depth, so a sample taken past the edge compares as sunlit.
  const float border[4] = {1, 1, 1, 1};
  gl::TexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
  // Makes a texture read return the result of a depth comparison, which the shader's
  // sampler2DShadow requires.
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  gl::GenFramebuffers(1, &shadow_fbo_);
  gl::BindFramebuffer(GL_FRAMEBUFFER, shadow_fbo_);
  gl::FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadow_tex_, 0);
  // There is no colour attachment, so colour drawing and reading are switched off before the
  // completeness check.
  gl::DrawBuffer(GL_NONE);
  gl::ReadBuffer(GL_NONE);
  shadow_ok_ = gl::CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
  gl::DrawBuffer(GL_BACK);
  gl::ReadBuffer(GL_BACK);
  gl::BindTexture(GL_TEXTURE_2D, 0);
  return shadow_ok_;
}

// The vertex array must be bound first: it records the attribute layout and the index buffer
// binding, so drawing later needs only the array itself. The caller owns the handles and gives
// them back through drop().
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
  gl::EnableVertexAttribArray(3);
  gl::VertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(MeshVertex, color)));
  gl::BindVertexArray(0);
  g.count = static_cast<int>(m.indices.size());
  return g;
}

// An asset takes precedence over the name and is cached by its address, so it is uploaded once and
// later changes to its contents do not show. A name that yields no triangles returns null and is
// not cached.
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

// Keeps one entry per part, empty ones too, so that an index into the result is also an index into
// the model's parts.
const std::vector<WorldRenderer::GpuMesh>& WorldRenderer::gpu_model(const Model& m) {
  auto it = models_.find(&m);
  if (it == models_.end()) {
    std::vector<GpuMesh> parts;
    parts.reserve(m.parts.size());
    for (size_t i = 0; i < m.parts.size(); ++i) parts.push_back(upload(mesh_from_part(m.mesh(i))));
    it = models_.emplace(&m, std::move(parts)).first;
  }
  return it->second;
}

// Expects the debug state set by draw(): lines, unlit, white texture.
void WorldRenderer::draw_navmesh(Engine& e) {
  // Asks for the triangles on every call but uploads them only when their coordinates differ from
  // the last ones. Without a navigation mesh the list is empty, which drops the old upload and
  // draws nothing.
  auto* nav = e.system<NavigationSystem>();
  const NavMesh* mesh = nav ? nav->mesh() : nullptr;
  std::vector<glm::vec3> tris = mesh ? navmesh_triangles(*mesh) : std::vector<glm::vec3>{};
  std::vector<float> key;
  key.reserve(tris.size() * 3);
  for (auto& p : tris) key.insert(key.end(), {p.x, p.y, p.z});
  if (key != navmesh_key_) {
    if (navmesh_.vao) drop(navmesh_);
    navmesh_key_ = std::move(key);
    if (!tris.empty()) {
      MeshData d;
      for (auto& p : tris) {
        // Corners are not shared, so the indices simply count up. The normal and texture
        // coordinates are fillers, as the lines are drawn unlit with a white texture.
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

// Terrain chunks in view, finer near the eye: full detail within 150 m, then every second
// and every fourth sample.
void WorldRenderer::gather_terrain(Engine& e, glm::vec3 eye, const glm::mat4& view_proj) {
  // The terrain's colours are in its vertices, so the tint must be 1 to leave them as they are.
  static const glm::vec4 kWhite(1);
  for (Terrain* t : e.find_all<Terrain>()) {
    if (!t->is_active_and_enabled() || t->columns() < 2 || t->rows() < 2) continue;
    TerrainCache& cache = terrains_[t];
    const int cx = t->chunk_count_x(kChunkCells), cz = t->chunk_count_z(kChunkCells);
    // A new revision, origin or number of chunks throws the whole cache away. The GPU meshes are
    // freed first, because resetting the cache would lose their handles.
    if (cache.revision != t->revision() || cache.origin != t->origin() ||
        cache.chunks.size() != static_cast<size_t>(cx * cz)) {
      for (auto& c : cache.chunks)
        if (c.mesh.vao) drop(c.mesh);
      cache = {};
      cache.revision = t->revision();
      cache.origin = t->origin();
      cache.chunks.resize(static_cast<size_t>(cx * cz));
      const glm::vec3 o = t->origin();
      const glm::vec2 cell = t->cell();
      for (int j = 0; j < cz; ++j)
        for (int i = 0; i < cx; ++i) {
          TerrainChunk& c = cache.chunks[static_cast<size_t>(j * cx + i)];
          // Each box spans the lowest to the highest point of the whole terrain, which may keep a
          // hidden chunk but does not cull a visible one.
          c.lo = {o.x + i * kChunkCells * cell.x, o.y + t->min_height(),
                  o.z + j * kChunkCells * cell.y};
          // The last chunk stops at the last sample: with 100 columns of 1 m cells the second
          // would run from 64 to 128 and is cut at 99.
          c.hi = {std::min(c.lo.x + kChunkCells * cell.x, o.x + (t->columns() - 1) * cell.x),
                  o.y + t->max_height(),
                  std::min(c.lo.z + kChunkCells * cell.y, o.z + (t->rows() - 1) * cell.y)};
        }
    }
    for (int j = 0; j < cz; ++j)
      for (int i = 0; i < cx; ++i) {
        TerrainChunk& c = cache.chunks[static_cast<size_t>(j * cx + i)];
        if (!box_in_view(view_proj, c.lo, c.hi)) continue;
        // The distance runs to the nearest point of the box, so it is 0 with the eye inside. At
        // 149 m the step is 1, at 200 m it is 2, and from 300 m it is 4.
        glm::vec3 nearest = glm::clamp(eye, c.lo, c.hi);
        float d = glm::length(nearest - eye);
        int step = d < 150 ? 1 : d < 300 ? 2 : 4;
        // A chunk is rebuilt only while in view and only when its step changes; otherwise the mesh
        // from earlier frames is used.
        if (c.step != step) {
          if (c.mesh.vao) drop(c.mesh);
          TerrainMesh tm = t->build_chunk(i, j, kChunkCells, step);
          MeshData md;
          md.vertices.resize(tm.positions.size());
          // Positions are used as world coordinates, since the item's transform is the identity.
          // Texture coordinates are the ground position itself, so they run on across chunk
          // borders.
          for (size_t k = 0; k < tm.positions.size(); ++k)
            md.vertices[k] = {tm.positions[k], tm.normals[k],
                              glm::vec2(tm.positions[k].x, tm.positions[k].z), tm.colors[k]};
          md.indices = std::move(tm.indices);
          // The skirt deepens with the detail step, as coarser edges can miss by more: step 4 on 2
          // m cells hangs 5 m.
          add_skirt(md, 1.0f + 0.5f * step * std::max(t->cell().x, t->cell().y));
          c.mesh = upload(md);
          c.step = step;
        }
        // Terrain receives shadows but is not drawn into the shadow map. The item points into the
        // cached chunk, so the chunk list must not be resized until the frame is drawn.
        if (c.mesh.count > 0)
          items_.push_back({&c.mesh, glm::mat4(1), kWhite, nullptr, d, false, true});
      }
  }
}

// Fills `items_` for one frame. An object is kept if it is in view or may throw a shadow into
// view, and the two flags tell each pass which items to take. The items point at cached meshes and
// at materials, so the list is good only for the frame being drawn.
void WorldRenderer::gather(Engine& e, glm::vec3 eye, const glm::mat4& view_proj, glm::vec3 focus) {
  items_.clear();
  gather_terrain(e, eye, view_proj);
  glm::vec3 lo, hi;
  for (MeshRenderer* r : e.find_all<MeshRenderer>()) {
    if (!r->is_active_and_enabled()) continue;
    const Mesh* asset = r->mesh_asset();
    const GpuMesh* m = gpu_mesh(r->mesh, asset);
    if (!m || m->count == 0) continue;
    const Material* mat = r->drawn_material(0);
    glm::mat4 model = r->game_object().local_to_world();
    // A mesh asset gets no bounds test here, so it stays in both passes.
    bool in_view = true, casts = true;
    if (!asset) {  // the built-in shapes lie within a box 2 across (a plane, 10)
      glm::vec3 half = r->mesh == "plane" ? glm::vec3(5, 0.01f, 5) : glm::vec3(1);
      world_box(model, -half, half, lo, hi);
      in_view = box_in_view(view_proj, lo, hi);
      casts = near_shadows(lo, hi, focus, kShadowReach);
      if (!in_view && !casts) continue;
    }
    items_.push_back({m, model, mat ? mat->color : glm::vec4(1), mat,
                      glm::length(glm::vec3(model[3]) - eye), casts, in_view});
  }
  for (ModelRenderer* r : e.find_all<ModelRenderer>()) {
    if (!r->is_active_and_enabled() || !r->model || !r->model->ready()) continue;
    const Model& model = *r->model;
    glm::mat4 base = r->game_object().local_to_world();
    // Half a metre spare for parts that animation moves out of their rest bounds.
    world_box(base, model.bounds_min() - glm::vec3(0.5f), model.bounds_max() + glm::vec3(0.5f), lo,
              hi);
    bool in_view = box_in_view(view_proj, lo, hi);
    bool casts = r->castShadows && near_shadows(lo, hi, focus, kShadowReach);
    if (!in_view && !casts) continue;
    const std::vector<GpuMesh>& parts = gpu_model(model);
    // All parts share the object's distance, so the stable sort leaves them in the model's own
    // order.
    float distance = glm::length(glm::vec3(base[3]) - eye);
    r->part_transforms(part_xf_);
    // The loop below reads a parent's flag before its children's, which relies on parents coming
    // earlier in the part list.
    hidden_.assign(parts.size(), 0);
    for (size_t i = 0; i < parts.size() && i < part_xf_.size(); ++i) {
      int parent = model.parent_of(i);
      // Hiding a part hides everything below it, however deep, because the flag is handed down
      // from parent to child.
      hidden_[i] = !r->part_shown(i) || (parent >= 0 && hidden_[static_cast<size_t>(parent)]);
      if (parts[i].count == 0 || hidden_[i]) continue;
      const Material* mat = r->part_material(i);
      glm::vec4 color = model.parts[i].color * (mat ? mat->color : glm::vec4(1));
      items_.push_back({&parts[i], base * part_xf_[i], color, mat, distance, casts, in_view});
    }
  }
  // Opaque first, then see-through ones far to near.
  std::stable_sort(items_.begin(), items_.end(), [](const Item& a, const Item& b) {
    // 0.999 is the line between opaque and see-through here, in the shadow pass and in the lit
    // pass; the three must agree. Opaque items compare as equal and keep the order in which they
    // were gathered.
    bool ta = a.color.a < 0.999f, tb = b.color.a < 0.999f;
    if (ta != tb) return !ta;
    return ta && a.distance > b.distance;
  });
}

// Renders depth alone from the sun's side. ensure_shadow_map() must have succeeded first, and the
// viewport is left at the map's size for the caller to put back.
void WorldRenderer::draw_shadows(const glm::mat4& light_view_proj) {
  gl::BindFramebuffer(GL_FRAMEBUFFER, shadow_fbo_);
  gl::Viewport(0, 0, kShadowSize, kShadowSize);
  gl::Enable(GL_DEPTH_TEST);
  // Clearing the depth obeys the write mask, so the mask is switched on before the clear.
  gl::DepthMask(GL_TRUE);
  gl::Clear(GL_DEPTH_BUFFER_BIT);
  gl::UseProgram(depth_.id);
  gl::UniformMatrix4fv(depth_.uniform("u_light_view_proj"), 1, GL_FALSE,
                       glm::value_ptr(light_view_proj));
  gl::Enable(GL_POLYGON_OFFSET_FILL);
  // Pushes the stored depths back a little, more on slopes, so lit faces do not show stripes of
  // their own shadow.
  gl::PolygonOffset(1.5f, 2.0f);
  for (const Item& it : items_) {
    // See-through things throw no shadow, as the map could only make them fully dark.
    if (!it.casts_shadow || it.color.a < 0.999f) continue;
    gl::UniformMatrix4fv(depth_.uniform("u_model"), 1, GL_FALSE, glm::value_ptr(it.model));
    gl::BindVertexArray(it.mesh->vao);
    gl::DrawElements(GL_TRIANGLES, it.mesh->count, GL_UNSIGNED_INT, nullptr);
  }
  gl::Disable(GL_POLYGON_OFFSET_FILL);
  gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
}

void WorldRenderer::draw_sky(const glm::mat4& view_proj, glm::vec3 zenith, glm::vec3 horizon,
                             glm::vec3 sun) {
  // The sky goes first and neither tests nor writes depth, so whatever is drawn later covers it.
  gl::Disable(GL_DEPTH_TEST);
  gl::DepthMask(GL_FALSE);
  gl::UseProgram(sky_.id);
  glm::mat4 inv = glm::inverse(view_proj);
  gl::UniformMatrix4fv(sky_.uniform("u_inv_view_proj"), 1, GL_FALSE, glm::value_ptr(inv));
  gl::Uniform3fv(sky_.uniform("u_zenith"), 1, glm::value_ptr(zenith));
  gl::Uniform3fv(sky_.uniform("u_horizon"), 1, glm::value_ptr(horizon));
  gl::Uniform3fv(sky_.uniform("u_sun_dir"), 1, glm::value_ptr(sun));
  const glm::vec3 sun_color(1.0f, 0.93f, 0.8f);
  gl::Uniform3fv(sky_.uniform("u_sun_color"), 1, glm::value_ptr(sun_color));
  // This array holds no attributes; the shader makes the three corners from the vertex number.
  gl::BindVertexArray(sky_vao_);
  gl::DrawArrays(GL_TRIANGLES, 0, 3);
  // Depth writes must be on again for the world that follows.
  gl::DepthMask(GL_TRUE);
}

// Draws one frame into the default framebuffer and returns how many items the lit pass drew; sky,
// shadow draws and outlines are not counted. Without a camera or a usable size it clears the
// screen and returns 0. The order matters: sky first, then gathering, then the shadow map the lit
// pass reads, then the lit items, and the outlines on top.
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
  // The type is looked up by name, so an unregistered Light leaves the default direction standing.
  if (const TypeInfo* lt = TypeRegistry::get().find("Light"))
    for (Component* c : e.find_all_of(*lt))
      if (c->is_active_and_enabled()) {
        light_dir = c->game_object().forward();
        break;
      }
  light_dir = glm::normalize(light_dir);

  // The camera's colour is the sky overhead; the horizon is a dusty haze of it, and distant
  // things fade into that haze.
  const glm::vec3 zenith(sky);
  const glm::vec3 horizon = glm::mix(zenith, glm::vec3(0.93f, 0.86f, 0.74f), 0.55f);
  draw_sky(view_proj, zenith, horizon, light_dir);

  // The shadow map follows the player, else the point the camera looks at, snapped to whole
  // texels so the shadows' edges do not crawl as it moves.
  glm::vec3 focus = eye + cam->game_object().forward() * 15.0f;
  // The first active object with the tag is taken; if there is none, the point 15 m ahead of the
  // camera stays.
  for (GameObject* p : e.find_with_tag("Player"))
    if (p->active_in_hierarchy()) {
      focus = p->position();
      break;
    }
  gather(e, eye, view_proj, focus);
  // lookAt needs an up vector that is not parallel to the view, so a light from nearly straight
  // above uses z instead of y.
  glm::vec3 up = std::abs(light_dir.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
  // The light's eye stands 100 m back towards the sun. With the depth range of 1 to 250 below, the
  // map takes in casters up to 99 m on the sun's side of the focus and ground up to 150 m past it.
  glm::mat4 light_view = glm::lookAt(focus - light_dir * 100.0f, focus, up);
  const float texel = 2 * kShadowReach / kShadowSize;
  glm::vec4 fc = light_view * glm::vec4(focus, 1);
  glm::vec2 snap = glm::vec2(fc) - glm::floor(glm::vec2(fc) / texel) * texel;
  light_view = glm::translate(glm::mat4(1), glm::vec3(-snap, 0)) * light_view;
  glm::mat4 light_view_proj =
      glm::ortho(-kShadowReach, kShadowReach, -kShadowReach, kShadowReach, 1.0f, 250.0f) *
      light_view;
  // With nothing to draw, the shadow map is not even created.
  bool shadowed = !items_.empty() && ensure_shadow_map();
  if (shadowed) {
    draw_shadows(light_view_proj);
    // draw_shadows() left the viewport at the shadow map's size.
    gl::Viewport(0, 0, width, height);
  }

  gl::UseProgram(lit_.id);
  gl::UniformMatrix4fv(uniform("u_view_proj"), 1, GL_FALSE, glm::value_ptr(view_proj));
  gl::UniformMatrix4fv(uniform("u_light_view_proj"), 1, GL_FALSE, glm::value_ptr(light_view_proj));
  gl::Uniform3fv(uniform("u_light_dir"), 1, glm::value_ptr(light_dir));
  // The sun is weaker low in the sky.
  float height_of_sun = std::clamp(-light_dir.y, 0.0f, 1.0f);
  // A light 30 degrees below level has a height of 0.5 and a strength of 0.625; the range is 0.35
  // for a level light to 0.9 for one straight down.
  const glm::vec3 light_color = glm::vec3(1.0f, 0.94f, 0.82f) * (0.35f + 0.55f * height_of_sun);
  const glm::vec3 sky_ambient = glm::mix(glm::vec3(0.55f), zenith, 0.3f);
  const glm::vec3 ground_ambient(0.38f, 0.33f, 0.26f);
  gl::Uniform3fv(uniform("u_light_color"), 1, glm::value_ptr(light_color));
  gl::Uniform3fv(uniform("u_sky_ambient"), 1, glm::value_ptr(sky_ambient));
  gl::Uniform3fv(uniform("u_ground_ambient"), 1, glm::value_ptr(ground_ambient));
  gl::Uniform3fv(uniform("u_eye"), 1, glm::value_ptr(eye));
  gl::Uniform3fv(uniform("u_fog_color"), 1, glm::value_ptr(horizon));
  // Half faded at about half the camera's reach.
  gl::Uniform1f(uniform("u_fog_density"), 1.65f / std::max(cam->far_clip, 1.0f));
  // The shader holds the distance at this value. At half of it the fog is 1 - exp(-0.825 * 0.825),
  // about 0.49; at the full distance it is about 0.93, so the farthest things keep a trace of
  // their own colour.
  gl::Uniform1f(uniform("u_far"), cam->far_clip);
  const glm::vec2 shadow_texel(1.0f / kShadowSize);
  gl::Uniform2fv(uniform("u_shadow_texel"), 1, glm::value_ptr(shadow_texel));
  gl::Uniform1i(uniform("u_shadowed"), shadowed ? 1 : 0);
  gl::Uniform1i(uniform("u_tex"), 0);
  // The two samplers are of different types, and GL refuses a draw in which such samplers share a
  // texture unit.
  gl::Uniform1i(uniform("u_shadow"), 1);
  gl::ActiveTexture(GL_TEXTURE1);
  gl::BindTexture(GL_TEXTURE_2D, shadowed ? shadow_tex_ : 0);
  // The item textures are bound to the active unit, so unit 0 has to be selected again before the
  // loop.
  gl::ActiveTexture(GL_TEXTURE0);
  gl::Enable(GL_DEPTH_TEST);
  // Both sides of a face are drawn; the shader turns the normal towards the eye instead.
  gl::Disable(GL_CULL_FACE);

  int drawn = 0;
  bool blending = false;
  gl::Uniform1i(uniform("u_lit"), 1);
  for (const Item& it : items_) {
    // These items are in the list only for the shadow they throw.
    if (!it.in_view) continue;
    const GpuMesh* m = it.mesh;
    bool see_through = it.color.a < 0.999f;
    // Blending is switched on once, at the first see-through item, which works because the sort
    // put all of them last. They still test depth but do not write it, so one does not cut out
    // another drawn after it.
    if (see_through && !blending) {
      gl::Enable(GL_BLEND);
      gl::BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      gl::DepthMask(GL_FALSE);
      blending = true;
    }
    // The inverse transpose keeps normals at right angles to their surface when an object is
    // scaled unevenly.
    glm::mat3 nm = glm::inverseTranspose(glm::mat3(it.model));
    gl::UniformMatrix4fv(uniform("u_model"), 1, GL_FALSE, glm::value_ptr(it.model));
    gl::UniformMatrix3fv(uniform("u_normal_mat"), 1, GL_FALSE, glm::value_ptr(nm));
    gl::Uniform4fv(uniform("u_color"), 1, glm::value_ptr(it.color));
    glm::vec2 off = it.material ? it.material->mainTextureOffset : glm::vec2(0);
    glm::vec2 sc = it.material ? it.material->mainTextureScale : glm::vec2(1);
    gl::Uniform2fv(uniform("u_uv_offset"), 1, glm::value_ptr(off));
    gl::Uniform2fv(uniform("u_uv_scale"), 1, glm::value_ptr(sc));
    gl::BindTexture(GL_TEXTURE_2D, textures_.get(it.material ? it.material->mainTexture : nullptr));
    gl::BindVertexArray(m->vao);
    gl::DrawElements(GL_TRIANGLES, m->count, GL_UNSIGNED_INT, nullptr);
    ++drawn;
  }
  // Depth writes must be back on before the next frame, or its clear would leave the old depths in
  // place.
  if (blending) {
    gl::DepthMask(GL_TRUE);
    gl::Disable(GL_BLEND);
  }

  if (show_colliders) {
    // Draws triangles as lines until the mode is set back below; left on, it would turn everything
    // drawn afterwards into wireframe.
    gl::PolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    gl::Uniform1i(uniform("u_lit"), 0);
    gl::Uniform1i(uniform("u_shadowed"), 0);
    // With a white texture the line colour comes from u_color alone, apart from the mesh's vertex
    // colours and the fog.
    gl::BindTexture(GL_TEXTURE_2D, textures_.white());
    const glm::vec2 no_off(0), one(1);
    gl::Uniform2fv(uniform("u_uv_offset"), 1, glm::value_ptr(no_off));
    gl::Uniform2fv(uniform("u_uv_scale"), 1, glm::value_ptr(one));
    for (Collider* c : e.find_all<Collider>()) {
      if (!c->is_active_and_enabled()) continue;
      // The centre is applied on the object's side of the matrix, so it turns and scales with the
      // object.
      glm::mat4 base = glm::translate(c->game_object().local_to_world(), c->center);
      glm::mat4 model;
      const GpuMesh* m = nullptr;
      if (auto* b = dynamic_cast<BoxCollider*>(c)) {
        // The scales take the built-in box and sphere as 1 across and the capsule as 1 across and
        // 2 tall: a capsule of radius 0.5 and height 2 is drawn unscaled.
        model = glm::scale(base, b->size);
        m = gpu_mesh("box", nullptr);
      } else if (auto* s = dynamic_cast<SphereCollider*>(c)) {
        model = glm::scale(base, glm::vec3(s->radius * 2));
        m = gpu_mesh("sphere", nullptr);
      } else if (auto* cap = dynamic_cast<CapsuleCollider*>(c)) {
        glm::mat4 turn(1);
        // Direction 0 lays the capsule along x and 2 along z; any other value leaves it upright
        // along y.
        if (cap->direction == 0) turn = glm::rotate(turn, glm::radians(90.0f), glm::vec3(0, 0, 1));
        if (cap->direction == 2) turn = glm::rotate(turn, glm::radians(90.0f), glm::vec3(1, 0, 0));
        model =
            glm::scale(base * turn, glm::vec3(cap->radius * 2, cap->height / 2, cap->radius * 2));
        m = gpu_mesh("capsule", nullptr);
      } else {
        continue;  // mesh colliders are the scenery itself
      }
      // Triggers are green, solid colliders blue.
      glm::vec4 col = c->is_trigger ? glm::vec4(0.2f, 1, 0.3f, 1) : glm::vec4(0.3f, 0.5f, 1, 1);
      gl::UniformMatrix4fv(uniform("u_model"), 1, GL_FALSE, glm::value_ptr(model));
      gl::Uniform4fv(uniform("u_color"), 1, glm::value_ptr(col));
      gl::BindVertexArray(m->vao);
      gl::DrawElements(GL_TRIANGLES, m->count, GL_UNSIGNED_INT, nullptr);
    }
    // Runs while line mode, the unlit flag and the white texture are still in force, as it sets
    // none of them itself.
    draw_navmesh(e);
    gl::PolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  }
  gl::BindVertexArray(0);
  gl::UseProgram(0);
  gl::Disable(GL_DEPTH_TEST);
  return drawn;
}

void WorldRenderer::draw_model_pictures(Engine& e) {
  // A picture already rendered is passed over. One that failed stays at 0 and is asked for each
  // time, but the cached 0 answers at once and without a second warning.
  for (ModelPicture* p : e.find_all<ModelPicture>())
    if (!p->rendered && p->model && p->is_active_and_enabled()) p->rendered = model_picture(*p);
}

// The model (or the part and what hangs below it) at rest, fitted into the picture with an
// even margin, seen without perspective so a thumbnail shows the whole shape.
unsigned WorldRenderer::model_picture(const ModelPicture& p) {
  const Model& model = *p.model;
  // The key holds everything that changes the result, so requests that agree in all of it share
  // one texture. Model, texture and material count by address.
  PictureKey key{&model, p.texture, p.material, p.part, p.yaw, p.pitch};
  if (auto it = pictures_.find(key); it != pictures_.end()) return it->second;
  const int root = p.part.empty() ? -1 : model.part_index(p.part);
  // An unknown part is stored as 0, so the warning comes once for each key.
  if (!p.part.empty() && root < 0) {
    warn_log("ModelPicture: " + model.path() + " has no part '" + p.part + "'");
    return pictures_[key] = 0;
  }
  // Rest transforms, and which parts belong in the picture.
  std::vector<glm::mat4> xf(model.parts.size());
  std::vector<uint8_t> in(model.parts.size(), 0);
  // One pass is enough for both the transforms and the membership, provided that parents come
  // before their children. A part is in when the whole model is wanted, when it is the chosen one,
  // or when its parent is in.
  for (size_t i = 0; i < model.parts.size(); ++i) {
    const ModelPart& part = model.parts[i];
    // Read from the right: the part is scaled, then rotated, then moved into its parent's space.
    glm::mat4 local = glm::translate(glm::mat4(1), part.position) * glm::mat4_cast(part.rotation) *
                      glm::scale(glm::mat4(1), part.scale);
    int parent = model.parent_of(i);
    xf[i] = parent >= 0 ? xf[static_cast<size_t>(parent)] * local : local;
    in[i] =
        root < 0 || static_cast<int>(i) == root || (parent >= 0 && in[static_cast<size_t>(parent)]);
  }
  // The yaw acts first and the pitch tips the result, so the pitch is always about the picture's
  // own horizontal axis.
  glm::mat4 turn = glm::rotate(glm::mat4(1), glm::radians(p.pitch), glm::vec3(1, 0, 0)) *
                   glm::rotate(glm::mat4(1), glm::radians(p.yaw), glm::vec3(0, 1, 0));
  // The bounds start inside out, so the first vertex sets both; if they are still so after the
  // loop, there was nothing to draw.
  glm::vec3 lo(1e9f), hi(-1e9f);
  for (size_t i = 0; i < model.parts.size(); ++i) {
    if (!in[i]) continue;
    // Measures the turned vertices rather than a turned box, so the fit is tight at any angle.
    for (const glm::vec3& v : model.mesh(i).positions) {
      glm::vec3 q(turn * xf[i] * glm::vec4(v, 1));
      lo = glm::min(lo, q);
      hi = glm::max(hi, q);
    }
  }
  if (lo.x > hi.x) return pictures_[key] = 0;
  // The factor leaves 12 percent spare around the shape.
  glm::vec3 mid = (lo + hi) * 0.5f, half = (hi - lo) * 0.5f * 1.12f;
  const float aspect = float(kPictureW) / float(kPictureH);
  // Grows the smaller side to the picture's 4:3 shape. Half sizes of 1 by 1 become 1.33 by 1, and
  // 2 by 0.5 become 2 by 1.5, so nothing is cut off or stretched.
  float hx = std::max(half.x, half.y * aspect), hy = hx / aspect;
  // Twice the half diagonal puts the whole model between the near plane at 0 and the far plane at
  // 2 * depth, however it is turned. The floor keeps the range from closing up for a single point.
  float depth = std::max(glm::length(half), 0.01f) * 2;
  // Looking from +z at the model, as the menu camera looks at a horse facing it.
  glm::mat4 view = glm::translate(glm::mat4(1), glm::vec3(0, 0, -depth)) *
                   glm::scale(glm::mat4(1), glm::vec3(-1, 1, -1)) *  // half a turn: facing +z
                   glm::translate(glm::mat4(1), -mid) * turn;
  glm::mat4 proj = glm::ortho(-hx, hx, -hy, hy, 0.0f, depth * 2);
  glm::mat4 view_proj = proj * view;
  // The shader needs an eye position to turn normals outward, even though this projection has no
  // vanishing point. Undoing the view gives it in the model's own space, the same space v_world is
  // in here.
  glm::vec3 eye(glm::inverse(view) * glm::vec4(0, 0, 0, 1));

  unsigned tex = 0;
  gl::GenTextures(1, &tex);
  gl::BindTexture(GL_TEXTURE_2D, tex);
  gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kPictureW, kPictureH, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 nullptr);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // All pictures have one size, so they share a framebuffer and a depth texture, made with the
  // first; only the colour texture is new each time.
  if (!picture_fbo_) {
    gl::GenTextures(1, &picture_depth_);
    gl::BindTexture(GL_TEXTURE_2D, picture_depth_);
    gl::TexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kPictureW, kPictureH, 0,
                   GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl::GenFramebuffers(1, &picture_fbo_);
  }
  gl::BindFramebuffer(GL_FRAMEBUFFER, picture_fbo_);
  gl::FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
  gl::FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, picture_depth_, 0);
  gl::BindTexture(GL_TEXTURE_2D, 0);
  // The unused texture is released and 0 is cached, so this key is not tried again.
  if (gl::CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl::DeleteTextures(1, &tex);
    warn_log("ModelPicture: the driver cannot draw pictures of models; " + model.path() +
             " is left out");
    return pictures_[key] = 0;
  }
  gl::Viewport(0, 0, kPictureW, kPictureH);
  // Clearing to zero alpha leaves the background of the thumbnail transparent.
  gl::ClearColor(0, 0, 0, 0);
  gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  gl::Enable(GL_DEPTH_TEST);
  gl::DepthMask(GL_TRUE);
  gl::UseProgram(lit_.id);
  const glm::mat4 none(1);
  // The turn is part of the view, not of u_model, so this light is fixed to the model's axes and
  // goes round with it.
  const glm::vec3 light_dir = glm::normalize(glm::vec3(0.4f, -0.6f, -0.7f));
  const glm::vec3 light_color(0.85f, 0.8f, 0.72f), sky(0.55f, 0.55f, 0.6f),
      ground(0.35f, 0.32f, 0.28f);
  gl::UniformMatrix4fv(uniform("u_view_proj"), 1, GL_FALSE, glm::value_ptr(view_proj));
  gl::UniformMatrix4fv(uniform("u_light_view_proj"), 1, GL_FALSE, glm::value_ptr(none));
  gl::Uniform3fv(uniform("u_light_dir"), 1, glm::value_ptr(light_dir));
  gl::Uniform3fv(uniform("u_light_color"), 1, glm::value_ptr(light_color));
  gl::Uniform3fv(uniform("u_sky_ambient"), 1, glm::value_ptr(sky));
  gl::Uniform3fv(uniform("u_ground_ambient"), 1, glm::value_ptr(ground));
  gl::Uniform3fv(uniform("u_eye"), 1, glm::value_ptr(eye));
  gl::Uniform3fv(uniform("u_fog_color"), 1, glm::value_ptr(sky));
  // Zero density makes the fog term 0, so the fog colour and range set here have no effect.
  gl::Uniform1f(uniform("u_fog_density"), 0);
  gl::Uniform1f(uniform("u_far"), 1);
  gl::Uniform1i(uniform("u_shadowed"), 0);
  gl::Uniform1i(uniform("u_lit"), 1);
  gl::Uniform1i(uniform("u_tex"), 0);
  gl::ActiveTexture(GL_TEXTURE0);
  const std::vector<GpuMesh>& meshes = gpu_model(model);
  // Stays null when the whole model is pictured, and then the texture may go on any part whose
  // material has one.
  const Material* dressed = root >= 0 ? model.parts[static_cast<size_t>(root)].material : nullptr;
  for (size_t i = 0; i < meshes.size(); ++i) {
    if (!in[i] || meshes[i].count == 0) continue;
    // The override replaces colour and texture settings for every part, while the test below still
    // compares the part's own material.
    const Material* mat = p.material ? p.material : model.parts[i].material;
    glm::vec4 color = model.parts[i].color * (mat ? mat->color : glm::vec4(1));
    // A part whose material has no texture keeps its plain colour even when a texture was asked
    // for.
    const Asset* picture = mat ? mat->mainTexture : nullptr;
    // The texture dresses the parts that wear the pictured part's material (a waistcoat the
    // body, not the hat on it).
    if (p.texture && mat && mat->mainTexture && (!dressed || model.parts[i].material == dressed))
      picture = p.texture;
    glm::mat3 nm = glm::inverseTranspose(glm::mat3(xf[i]));
    glm::vec2 off = mat ? mat->mainTextureOffset : glm::vec2(0);
    glm::vec2 sc = mat ? mat->mainTextureScale : glm::vec2(1);
    gl::UniformMatrix4fv(uniform("u_model"), 1, GL_FALSE, glm::value_ptr(xf[i]));
    gl::UniformMatrix3fv(uniform("u_normal_mat"), 1, GL_FALSE, glm::value_ptr(nm));
    gl::Uniform4fv(uniform("u_color"), 1, glm::value_ptr(color));
    gl::Uniform2fv(uniform("u_uv_offset"), 1, glm::value_ptr(off));
    gl::Uniform2fv(uniform("u_uv_scale"), 1, glm::value_ptr(sc));
    gl::BindTexture(GL_TEXTURE_2D, textures_.get(picture));
    gl::BindVertexArray(meshes[i].vao);
    gl::DrawElements(GL_TRIANGLES, meshes[i].count, GL_UNSIGNED_INT, nullptr);
  }
  gl::BindVertexArray(0);
  gl::UseProgram(0);
  gl::Disable(GL_DEPTH_TEST);
  gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
  gl::DrawBuffer(GL_BACK);
  // The renderer owns the texture and frees it in the destructor; callers only borrow the handle.
  return pictures_[key] = tex;
}

}  // namespace prairie
