#pragma once
// GPU copies of the content's pictures (sprites and textures are PNG files under content/),
// made on first use and kept while the window lives. A picture that cannot be read is drawn
// white, with one warning.
#include <map>
#include <string>

namespace prairie {

class Asset;

class TextureCache {
 public:
  TextureCache() = default;
  TextureCache(const TextureCache&) = delete;
  TextureCache& operator=(const TextureCache&) = delete;
  ~TextureCache();

  // The GL texture for a content picture (null: the white texture).
  unsigned get(const Asset* picture);
  unsigned white();
  // Content root, to find the file behind an asset's path.
  void set_content_root(std::string root) { root_ = std::move(root); }

 private:
  unsigned upload(int w, int h, const unsigned char* rgba, bool mipmaps);
  std::string root_;
  std::map<std::string, unsigned> by_path_;
  unsigned white_ = 0;
};

}  // namespace prairie
