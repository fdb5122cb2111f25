#pragma once
// Assets: things content refers to by path (object templates, data assets, sprites, clips).
// They live as long as the content that loaded them, so fields hold plain pointers.
#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "platform/core/object.h"

namespace prairie {

struct LoadContext;

class Asset : public Object {
 public:
  const std::string& path() const { return path_; }
  std::string describe() const override { return "asset " + path_; }
  // Called once after construction for assets backed by a file other than JSON.
  virtual void load_file(const std::string& /*full_path*/) {}
  // Called once after a JSON data asset's fields are loaded and resolved, to check what the
  // fields mean together; report mistakes with ctx.fail.
  virtual void after_load(LoadContext& /*ctx*/) {}

 private:
  friend class Content;
  std::string path_;
};

// An object template: a subtree of objects that instantiate copies.
class Template : public Asset {
 public:
  const nlohmann::json& root() const;  // null until loaded

 private:
  friend class Content;
  // Held by pointer so this header needs only the JSON library's declarations.
  std::shared_ptr<const nlohmann::json> root_;
};

// Images for interface and world. The pixels are read by the window; headless needs the name.
class Sprite : public Asset {};
class Texture : public Asset {};

}  // namespace prairie
