#pragma once
// Content: the game's scenes, object templates and data assets, as JSON under one folder.
//
// A scene file:   {"objects": [OBJECT, ...]}
// An OBJECT:      {"name": "Panel", "id": "panel", "active": true, "tag": "Player", "layer": "UI",
//                  "position": [x,y,z], "rotation": [x,y,z] (degrees), "scale": [x,y,z],
//                  "components": [{"type": "Button", "id": "ok", "enabled": true,
//                                  "fields": {"interactable": true, "target": "#panel"}}],
//                  "children": [OBJECT, ...]}
//                 or an INSTANCE of a template.
// A template:     {"object": OBJECT}
// A data asset:   {"type": "Ad_Ids", "fields": {...}}
// Absent fields keep the constructor's value. "#id" refers to an object or component of the
// same file. Unknown types or fields, values of the wrong type and dangling references are
// errors naming the file and the JSON path.
//
// An INSTANCE is a copy of the template's object with OVERRIDES:
//   {"template": "templates/bandit.json", OVERRIDES}
// OVERRIDES, each key optional, say what differs from the template at one of its objects:
//   "name", "id", "active", "tag", "layer", "position", "rotation", "scale": as on an OBJECT;
//       an "id" names the template's object in the instancing file, for its "#id" references.
//   "components": [{"type": "Collider", "index": 1, "id": "c", "enabled": false,
//                   "fields": {"radius": 2}}, ...]
//       change components the template gives this object: the index-th (default 0) of those
//       whose type is "type". Each field named replaces the template's value (a list whole; a
//       struct of fields only in the members it names); the others keep the template's.
//       "#id" values refer to the instancing file's ids.
//   "addComponents": [COMPONENT, ...]   components the template does not have, after its own
//   "children": {"Body/Hat": {OVERRIDES}, "Wheel[1]": {OVERRIDES}, ...}
//       the template's objects below this one by name path: names of children joined by "/";
//       where siblings share a name, NAME[N] is the N-th of them (0 the first), and the bare
//       name is an error. Paths name the objects as the template (with its own overrides)
//       names them, whatever a rename beside them says. The OVERRIDES there take every key
//       listed here, recursively.
//   "addChildren": [OBJECT, ...]   objects added after the template's children of this one
// A template may instance other templates the same way. Overriding what the template does not
// have (a component type, an index, a child name) is an error naming the path in the
// instancing file; adding is always said with "addComponents" / "addChildren".
#include <map>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/core/asset.h"
#include "platform/core/reflection.h"
#include "platform/core/scene.h"

namespace prairie {

class SceneSource;

// Scenes are numbered 0 to this in build.json.
constexpr int kMaxBuildIndex = 9999;

struct BuildEntry {
  int index = -1;
  std::string name;
  std::string file;
};

// Named layers: index 0 to 31. "Default" is 0.
class LayerTable {
 public:
  LayerTable();
  int index_of(std::string_view name) const;  // -1 when unknown
  const std::string& name_of(int index) const;
  void set(int index, std::string name);
  uint32_t mask(std::initializer_list<std::string_view> names) const;

 private:
  std::vector<std::string> names_;
};

class Content {
 public:
  explicit Content(std::string root);
  const std::string& root() const { return root_; }
  std::string full_path(const std::string& rel) const;

  // Reads a JSON file (comments allowed); a parse error names the file, line and column.
  nlohmann::json read_json(const std::string& rel) const;

  // content/build.json: {"scenes": [{"index": 0, "name": "Boot", "file": "scenes/boot.json"}],
  //                      "layers": {"0": "Default", ...}}
  void load_build_list();
  const std::vector<BuildEntry>& build_list() const { return build_; }
  const BuildEntry* scene_by_index(int i) const;
  const BuildEntry* scene_by_name(std::string_view name) const;
  const LayerTable& layers() const { return layers_; }

  // Builds the objects of a scene file, detached and not yet live.
  std::unique_ptr<Scene> load_scene(const BuildEntry& entry);
  // Builds a copy of a template's objects, not yet live.
  std::unique_ptr<GameObject> build_from_template(const Template& t);

  // Loads (once) the asset at a content path as the wanted C++ type.
  Asset* load_asset(const std::string& rel, const std::type_info& want);
  template <class T>
  T* load(const std::string& rel) {
    return static_cast<T*>(load_asset(rel, typeid(T)));
  }

  std::unique_ptr<GameObject> build_object(const nlohmann::json& j, LoadContext& ctx,
                                           const std::string& path);

 private:
  void apply_properties(GameObject& go, const nlohmann::json& j, LoadContext& ctx,
                        const std::string& path);
  void add_components(GameObject& go, const nlohmann::json& list, LoadContext& ctx,
                      const std::string& path);
  void apply_overrides(GameObject& go, const nlohmann::json& j, LoadContext& ctx,
                       const std::string& path);
  // Notes where the scene being loaded writes an object (a SceneSource::Kind).
  void record(const Object& o, int kind, const LoadContext& ctx, const std::string& path);
  Asset* load_asset_in(const std::string& rel, const std::type_info& want,
                       const std::string& from_file, const std::string& from_path);
  friend struct LoadContext;
  // What one scene or template instance may build (objects, nesting), shared by the templates
  // it instantiates. `fresh` starts a budget of its own; otherwise an outermost build does.
  class BuildBudget {
   public:
    BuildBudget(Content& c, bool fresh);
    ~BuildBudget();
    BuildBudget(const BuildBudget&) = delete;
    BuildBudget& operator=(const BuildBudget&) = delete;

   private:
    Content& c_;
    size_t objects_;
    int depth_;
    bool fresh_;
  };
  int builds_ = 0;
  size_t built_objects_ = 0;
  int object_depth_ = 0;
  std::string root_;
  std::vector<BuildEntry> build_;
  LayerTable layers_;
  std::map<std::string, std::unique_ptr<Asset>> assets_;
  std::vector<std::string> loading_;  // asset paths being loaded, to report cycles
  SceneSource* recording_ = nullptr;  // of the scene file being loaded
  const LoadContext* recording_ctx_ = nullptr;
};

}  // namespace prairie
