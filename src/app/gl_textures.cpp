/*
 * Uploads content pictures to GL textures on first use and hands out the cached id by asset path
 * afterwards. get() reads and flips the PNG and passes it to upload(); missing or unreadable
 * pictures share the one texture from white(). All of it, the destructor included, needs the GL
 * context current.
 */
#include "app/gl_textures.h"

#include <spdlog/spdlog.h>

#include "app/gl_api.h"
#include "platform/base/png_codec.h"
#include "platform/core/asset.h"

namespace prairie {

TextureCache::~TextureCache() {
  if (!gl::DeleteTextures) return;
  // Failed pictures are stored under the white texture's id, so it is skipped here and deleted
  // once below.
  for (auto& [p, id] : by_path_)
    if (id != white_) gl::DeleteTextures(1, &id);
  if (white_) gl::DeleteTextures(1, &white_);
}

unsigned TextureCache::upload(int w, int h, const unsigned char* rgba, bool mipmaps) {
  GLuint id = 0;
  gl::GenTextures(1, &id);
  gl::BindTexture(GL_TEXTURE_2D, id);
  gl::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
  gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // GL's default minifying filter expects mipmaps; a texture without them would be incomplete and
  // not sample properly.
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
  if (mipmaps) gl::GenerateMipmap(GL_TEXTURE_2D);
  return id;
}

unsigned TextureCache::white() {
  if (!white_) {
    const unsigned char px[4] = {255, 255, 255, 255};
    white_ = upload(1, 1, px, false);
  }
  return white_;
}

unsigned TextureCache::get(const Asset* picture) {
  if (!picture) return white();
  auto it = by_path_.find(picture->path());
  if (it != by_path_.end()) return it->second;
  RgbaImage img;
  std::string why;
  unsigned id = 0;
  if (read_png(root_ + "/" + picture->path(), img, &why)) {
    // Pictures are stored top row first; GL wants the bottom row first for uv (0,0) at the
    // bottom left, as content uvs are written.
    std::vector<uint8_t> flipped(img.pixels.size());
    // Row y lands at height - 1 - y: in a picture 3 rows high, row 0 goes to row 2.
    size_t stride = static_cast<size_t>(img.width) * 4;
    for (int y = 0; y < img.height; ++y)
      std::copy_n(&img.pixels[y * stride], stride, &flipped[(img.height - 1 - y) * stride]);
    id = upload(img.width, img.height, flipped.data(), true);
  } else {
    spdlog::warn("cannot read the picture {}: {}; drawing it white", picture->path(), why);
    id = white();
  }
  // Failures are cached too, so the file isn't read again each time it is drawn.
  by_path_[picture->path()] = id;
  return id;
}

}  // namespace prairie
