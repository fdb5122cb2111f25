/*
 * Turns JSON under one root folder into scenes, object trees and cached assets, reporting bad
 * input by file and JSON path. load_scene and build_from_template each create a LoadContext, send
 * JSON through the recursive build_object, and resolve references once the tree exists. An object
 * naming a template passes through load_asset_in, build_from_template and apply_overrides, so
 * these functions call one another as deep as the nesting goes. The build budget, the stack of
 * loading assets and the recording target are shared across that recursion and put back by
 * destructors. load_build_list must run before scenes that use layer names from build.json.
 */
#include "platform/core/content.h"

#include <filesystem>
#include <set>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/base/file_read.h"
#include "platform/base/json_read.h"
#include "platform/core/content_document.h"
#include "platform/core/parse_cache.h"

namespace prairie {

PRAIRIE_TYPE(Template)
PRAIRIE_TYPE(Sprite)
PRAIRIE_TYPE(Texture)

const nlohmann::json& Template::root() const {
  // A Template without JSON yields a shared null value, so the returned reference is valid either
  // way; build_object then rejects the null because it is not an object.
  static const nlohmann::json none;
  return root_ ? *root_ : none;
}

// ---- layers ---------------------------------------------------------------------------------

LayerTable::LayerTable() : names_(32) {
  names_[0] = "Default";
}

// Unused slots hold empty strings, and the emptiness test keeps an empty name from matching the
// first of them. If two slots share a name, the lower index wins.
int LayerTable::index_of(std::string_view name) const {
  for (size_t i = 0; i < names_.size(); ++i)
    if (!names_[i].empty() && names_[i] == name) return static_cast<int>(i);
  return -1;
}

// An index outside 0 to 31 gives the empty string, just as an unnamed layer does. The result is a
// reference, so a later set on the same index changes what it reads.
const std::string& LayerTable::name_of(int index) const {
  static const std::string none;
  return index >= 0 && index < 32 ? names_[index] : none;
}

// An index out of range is ignored without an error, so load_build_list checks the range itself
// before calling.
void LayerTable::set(int index, std::string name) {
  if (index >= 0 && index < 32) names_[index] = std::move(name);
}

// Sets bit i for the layer at index i: "Default" alone gives 1, and with a layer at index 5 it
// gives 1 | 32 = 33. Unknown names add no bit, so a list of only unknown names gives 0.
uint32_t LayerTable::mask(std::initializer_list<std::string_view> names) const {
  uint32_t m = 0;
  for (auto n : names)
    if (int i = index_of(n); i >= 0) m |= 1u << i;
  return m;
}

namespace {

// A whole number within [lo, hi]: no wrapping of 2^32 to 0, no truncating of 0.5 to 0.
bool int_in_range(const nlohmann::json& j, int lo, int hi, int& out) {
  // Unsigned values must be tested first, because is_number_integer is true for them too.
  // Comparing as uint64_t keeps a value such as 2^63 from turning negative in an int64_t. hi must
  // not be negative, as the cast would make it huge.
  if (j.is_number_unsigned()) {
    uint64_t u = j.get<uint64_t>();
    if (u > static_cast<uint64_t>(hi) || (lo > 0 && u < static_cast<uint64_t>(lo))) return false;
  } else if (j.is_number_integer()) {
    if (j.get<int64_t>() < lo || j.get<int64_t>() > hi) return false;
  } else {
    return false;
  }
  // The value is known to lie in [lo, hi] here, so narrowing loses nothing. On failure out is left
  // untouched and keeps the caller's initial value.
  out = static_cast<int>(j.get<int64_t>());
  return true;
}

}  // namespace

// ---- files ----------------------------------------------------------------------------------

Content::Content(std::string root) : root_(std::move(root)) {}

std::string Content::full_path(const std::string& rel) const {
  return root_ + "/" + rel;
}

namespace {
// Far more than any content file; bounds a file that was replaced by something huge.
constexpr size_t kMaxContentFileBytes = size_t{64} << 20;
}  // namespace

// Every failure becomes a ContentError carrying the relative path: a missing file also names the
// root folder, another read failure gives its reason, and a JsonTextError passes on its own
// pointer and message.
nlohmann::json Content::read_json(const std::string& rel) const {
  FileRead f = read_regular_file(full_path(rel), kMaxContentFileBytes);
  if (f.status == FileRead::kMissing)
    throw ContentError(rel, "", "cannot read the file (looked in " + root_ + ")");
  if (!f.ok()) throw ContentError(rel, "", "cannot read the file: " + f.reason);
  try {
    return parse_json_text(f.bytes);
  } catch (const JsonTextError& e) {
    throw ContentError(rel, e.pointer(), e.what());
  }
}

void Content::load_build_list() {
  const std::string file = "build.json";
  nlohmann::json j = read_json(file);
  LoadContext ctx;
  ctx.file = file;
  if (!j.is_object() || !j.contains("scenes") || !j["scenes"].is_array())
    ctx.fail("", "expected {\"scenes\": [...]}");
  // A second call replaces the scene list but only overwrites the layers that the file names.
  // Pointers obtained earlier from scene_by_index or scene_by_name do not survive it.
  build_.clear();
  std::set<int> indices;
  std::set<std::string> names;
  for (size_t i = 0; i < j["scenes"].size(); ++i) {
    const auto& s = j["scenes"][i];
    std::string p = "/scenes/" + std::to_string(i);
    if (!s.is_object() || !s.contains("name") || !s["name"].is_string() || !s.contains("file") ||
        !s["file"].is_string())
      ctx.fail(p, "expected {\"index\": N, \"name\": \"...\", \"file\": \"scenes/x.json\"}");
    BuildEntry e;
    // An entry without "index" keeps the -1 that BuildEntry starts with, the same as writing -1.
    if (s.contains("index") && !int_in_range(s["index"], -1, kMaxBuildIndex, e.index))
      ctx.fail(p + "/index", fmt::format("expected a whole number 0-{} (-1 for none), got {}",
                                         kMaxBuildIndex, s["index"].dump()));
    e.name = s["name"].get<std::string>();
    e.file = s["file"].get<std::string>();
    // -1 is exempt from the duplicate test, so several scenes may go without a number. Names have
    // no such exemption, since scene_by_name returns the first match.
    if (e.index >= 0 && !indices.insert(e.index).second) ctx.fail(p + "/index", "index used twice");
    if (!names.insert(e.name).second) ctx.fail(p + "/name", "name used twice");
    build_.push_back(e);
  }
  if (j.contains("layers")) {
    const auto& l = j["layers"];
    if (!l.is_object()) ctx.fail("/layers", "expected {\"0\": \"Default\", ...}");
    for (auto& [k, v] : l.items()) {
      int idx = -1;
      // The digits are checked before stoi, which would throw on an empty key and read "5x" as 5.
      // "07" is accepted as 7, while "32" passes here and fails the range test below.
      if (!k.empty() && k.size() <= 2 && k.find_first_not_of("0123456789") == std::string::npos)
        idx = std::stoi(k);
      if (idx < 0 || idx > 31 || !v.is_string())
        ctx.fail("/layers/" + k, "expected a layer index 0-31 with a name");
      layers_.set(idx, v.get<std::string>());
    }
  }
}

// Returns a pointer into build_, or nullptr when nothing matches; callers must not hold it across
// another load_build_list.
const BuildEntry* Content::scene_by_index(int i) const {
  for (auto& e : build_)
    if (e.index == i) return &e;
  return nullptr;
}

const BuildEntry* Content::scene_by_name(std::string_view name) const {
  for (auto& e : build_)
    if (e.name == name) return &e;
  return nullptr;
}

// ---- objects --------------------------------------------------------------------------------

namespace {
// Keys outside these sets are errors, so a misspelled key is reported instead of being ignored. A
// new object property has to be listed here and in kOverrideKeys, and read in apply_properties.
const std::set<std::string> kObjectKeys{"name",       "id",       "active",   "tag",
                                        "layer",      "position", "rotation", "scale",
                                        "components", "children", "template"};
// What an instance says about the template's root, and an override about an object under it.
const std::set<std::string> kOverrideKeys{
    "name",     "id",    "active",     "tag",           "layer",    "position",
    "rotation", "scale", "components", "addComponents", "children", "addChildren"};
const std::set<std::string> kComponentKeys{"type", "id", "enabled", "fields"};
// Differs from kComponentKeys by "index", which has a meaning only where a component already
// exists and must be picked out.
const std::set<std::string> kComponentOverrideKeys{"type", "index", "id", "enabled", "fields"};

// One scene or one template instance builds at most this many objects: a few templates that
// each hold two of the next would otherwise multiply into millions.
constexpr size_t kMaxObjectsPerBuild = 100000;
// Objects nest at most this deep, counting the objects of nested templates, so that every
// recursive walk of the tree stays within the stack.
constexpr int kMaxObjectDepth = 128;

glm::vec3 read_vec3(const nlohmann::json& j, LoadContext& ctx, const std::string& path) {
  glm::vec3 v;
  load_value(v, j, ctx, path);
  return v;
}

// The id map belongs to one LoadContext. Each template build has its own, so two instances of one
// template can register the same ids without clashing.
void register_id(const nlohmann::json& j, Object* o, LoadContext& ctx, const std::string& path) {
  if (!j.is_string()) ctx.fail(path, "expected a string");
  std::string id = j.get<std::string>();
  if (!ctx.ids.emplace(id, o).second) ctx.fail(path, "id '" + id + "' used twice in this file");
}

// The object a name path ("Body/Hat", "Wheel[1]" for the second child named Wheel) reaches
// from `from`, or a failure naming the step that reaches nothing.
GameObject* follow_name_path(GameObject& from, const std::string& key, LoadContext& ctx,
                             const std::string& path) {
  if (key.empty()) ctx.fail(path, "an empty name path");
  GameObject* at = &from;
  size_t begin = 0;
  // The <= gives a key that ends in a slash one more pass: after "Body/" begin is 5, equal to the
  // size, and the empty step is rejected below instead of being dropped.
  while (begin <= key.size()) {
    size_t slash = key.find('/', begin);
    std::string step =
        key.substr(begin, slash == std::string::npos ? std::string::npos : slash - begin);
    std::string name = step;
    size_t nth = 0;
    bool indexed = false;
    // For "Wheel[1]" the bracket is at 5 and the length is 8, so digits is substr(6, 1) = "1",
    // name becomes "Wheel" and nth becomes 1.
    if (!step.empty() && step.back() == ']') {
      size_t open = step.rfind('[');
      std::string digits =
          open == std::string::npos ? "" : step.substr(open + 1, step.size() - open - 2);
      // A step with no opening bracket has empty digits and fails here, so open is a real position
      // afterwards. The limit of six digits keeps stoul from overflowing.
      if (digits.empty() || digits.size() > 6 ||
          digits.find_first_not_of("0123456789") != std::string::npos)
        ctx.fail(path, "'" + step + "': expected NAME[N] with a whole number N");
      name = step.substr(0, open);
      nth = std::stoul(digits);
      indexed = true;
    }
    if (name.empty()) ctx.fail(path, "an empty step in the name path '" + key + "'");
    // Gathered in child order, so N counts only children of that name: among Door, Wheel, Lamp,
    // Wheel, the step "Wheel[1]" reaches the fourth child.
    std::vector<GameObject*> named;
    for (auto& c : at->children())
      if (c->name() == name) named.push_back(c.get());
    if (named.empty())
      ctx.fail(path,
               fmt::format("'{}' has no child named '{}' (name path '{}')", at->name(), name, key));
    // A bare name is accepted only when it is unique; nth is then 0 and always in range.
    if (!indexed && named.size() > 1)
      ctx.fail(path, fmt::format("'{}' has {} children named '{}'; write '{}[N]' for the one "
                                 "meant (0 is the first)",
                                 at->name(), named.size(), name, name));
    if (nth >= named.size())
      ctx.fail(path, fmt::format("'{}' has {} children named '{}', so no '{}'", at->name(),
                                 named.size(), name, step));
    at = named[nth];
    if (slash == std::string::npos) break;
    begin = slash + 1;
  }
  return at;
}
}  // namespace

// Records only what is written in the scene file itself. Objects made inside a template build
// carry another LoadContext, and their paths would point into the template's file. The kind
// travels as an int because the header only forward-declares SceneSource, so its nested enum
// cannot be named there.
void Content::record(const Object& o, int kind, const LoadContext& ctx, const std::string& path) {
  if (recording_ && &ctx == recording_ctx_)
    recording_->record(o, static_cast<SceneSource::Kind>(kind), path);
}

// Serves both plain objects and overrides: an absent key leaves the current value, be it the
// constructor's or the template's. Unknown keys are not looked for here; callers check them first.
void Content::apply_properties(GameObject& go, const nlohmann::json& j, LoadContext& ctx,
                               const std::string& path) {
  if (j.contains("name")) {
    if (!j["name"].is_string()) ctx.fail(path + "/name", "expected a string");
    go.set_name(j["name"].get<std::string>());
  }
  if (j.contains("id")) register_id(j["id"], &go, ctx, path + "/id");
  if (j.contains("active")) {
    if (!j["active"].is_boolean()) ctx.fail(path + "/active", "expected true or false");
    go.set_active(j["active"].get<bool>());
  }
  if (j.contains("tag")) {
    if (!j["tag"].is_string()) ctx.fail(path + "/tag", "expected a string");
    go.set_tag(j["tag"].get<std::string>());
  }
  if (j.contains("layer")) {
    const auto& l = j["layer"];
    // Names and numbers both end up in idx, with -1 standing for failure, so the one test below
    // catches an unknown name, a number such as 32 and a value of the wrong type.
    int idx = -1;
    if (l.is_string())
      idx = layers_.index_of(l.get<std::string>());
    else if (!int_in_range(l, 0, 31, idx))
      idx = -1;
    if (idx < 0 || idx > 31)
      ctx.fail(path + "/layer", "unknown layer " + l.dump() + " (layers are named in build.json)");
    go.set_layer(idx);
  }
  if (j.contains("position"))
    go.set_local_position(read_vec3(j["position"], ctx, path + "/position"));
  if (j.contains("rotation"))
    go.set_local_euler_angles(read_vec3(j["rotation"], ctx, path + "/rotation"));
  if (j.contains("scale")) go.set_local_scale(read_vec3(j["scale"], ctx, path + "/scale"));
}

// Components are added in list order, and that order is what "index" counts when an instance later
// overrides one of several components of the same type.
void Content::add_components(GameObject& go, const nlohmann::json& cs, LoadContext& ctx,
                             const std::string& path) {
  if (!cs.is_array()) ctx.fail(path, "expected a list of components");
  for (size_t i = 0; i < cs.size(); ++i) {
    const auto& c = cs[i];
    std::string p = path + "/" + std::to_string(i);
    if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
      ctx.fail(p, "expected {\"type\": \"Name\", \"fields\": {...}}");
    for (auto& [k, v] : c.items())
      if (!kComponentKeys.count(k)) ctx.fail(p + "/" + k, "unknown key '" + k + "' of a component");
    std::string tn = c["type"].get<std::string>();
    const TypeInfo* t = TypeRegistry::get().find(tn);
    if (!t) ctx.fail(p + "/type", "unknown type '" + tn + "'");
    // The registry also holds types that are not components, such as assets, so finding the name
    // is not enough to attach it.
    if (t->kind != TypeInfo::kComponent || !t->add_to)
      ctx.fail(p + "/type", "'" + tn + "' is not a component");
    Component* comp = go.add_component(*t);
    record(*comp, static_cast<int>(SceneSource::Kind::kComponent), ctx, p);
    if (c.contains("id")) register_id(c["id"], comp, ctx, p + "/id");
    if (c.contains("enabled")) {
      if (!c["enabled"].is_boolean()) ctx.fail(p + "/enabled", "expected true or false");
      comp->set_enabled(c["enabled"].get<bool>());
    }
    if (c.contains("fields")) t->load_fields(t->cast(comp), c["fields"], ctx, p + "/fields", comp);
  }
}

// Existing components are changed before addComponents runs, and existing children before
// addChildren. Within one set of overrides, an index or a name path therefore counts only what was
// there before its additions.
void Content::apply_overrides(GameObject& go, const nlohmann::json& j, LoadContext& ctx,
                              const std::string& path) {
  apply_properties(go, j, ctx, path);
  if (j.contains("components")) {
    const auto& cs = j["components"];
    if (!cs.is_array())
      ctx.fail(path + "/components", "expected a list of overrides of the template's components");
    for (size_t i = 0; i < cs.size(); ++i) {
      const auto& c = cs[i];
      std::string p = path + "/components/" + std::to_string(i);
      if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
        ctx.fail(p, "expected {\"type\": \"Name\", \"fields\": {...}}");
      for (auto& [k, v] : c.items())
        if (!kComponentOverrideKeys.count(k))
          ctx.fail(p + "/" + k, "unknown key '" + k + "' of a component override");
      std::string tn = c["type"].get<std::string>();
      int index = 0;
      if (c.contains("index") && !int_in_range(c["index"], 0, 9999, index))
        ctx.fail(p + "/index",
                 "expected a whole number from 0 (which of the components of this "
                 "type, 0 the first)");
      // The index counts among components of this type alone: with Collider, Mesh, Collider, index
      // 1 picks the third component.
      std::vector<Component*> of_type;
      for (auto& comp : go.components())
        if (comp->type_name() == tn) of_type.push_back(comp.get());
      if (of_type.empty())
        ctx.fail(p + "/type", fmt::format("'{}' has no '{}' component to override (list a new "
                                          "one under \"addComponents\")",
                                          go.name(), tn));
      if (static_cast<size_t>(index) >= of_type.size())
        ctx.fail(p + "/index",
                 fmt::format("'{}' has {} '{}' component{}, so no index {}", go.name(),
                             of_type.size(), tn, of_type.size() == 1 ? "" : "s", index));
      Component* comp = of_type[static_cast<size_t>(index)];
      record(*comp, static_cast<int>(SceneSource::Kind::kOverride), ctx, p);
      const TypeInfo* t = type_of(*comp);
      if (c.contains("id")) register_id(c["id"], comp, ctx, p + "/id");
      if (c.contains("enabled")) {
        if (!c["enabled"].is_boolean()) ctx.fail(p + "/enabled", "expected true or false");
        comp->set_enabled(c["enabled"].get<bool>());
      }
      if (c.contains("fields"))
        t->load_fields(t->cast(comp), c["fields"], ctx, p + "/fields", comp);
    }
  }
  if (j.contains("addComponents"))
    add_components(go, j["addComponents"], ctx, path + "/addComponents");
  if (j.contains("children")) {
    const auto& ch = j["children"];
    if (!ch.is_object())
      ctx.fail(path + "/children",
               "expected {\"NAME/PATH\": {...}}, overrides of the template's objects by name path "
               "(new objects go under \"addChildren\")");
    // Every path is followed before any override applies, so a path names the objects as the
    // template names them, whatever an override renames.
    std::vector<std::pair<GameObject*, std::string>> targets;
    for (auto& [key, node] : ch.items()) {
      std::string p = path + "/children/" + pointer_step(key);
      targets.emplace_back(follow_name_path(go, key, ctx, p), p);
      if (!node.is_object()) ctx.fail(p, "expected an object of overrides");
      for (auto& [k, v] : node.items())
        if (!kOverrideKeys.count(k))
          ctx.fail(p + "/" + k, "unknown key '" + k + "' of an override");
    }
    // Iterating the same unchanged JSON gives the same order, so i pairs each node with the target
    // found in the first pass. The stored pointers stay good because overrides add and change
    // objects but remove none.
    size_t i = 0;
    for (auto& [key, node] : ch.items()) {
      record(*targets[i].first, static_cast<int>(SceneSource::Kind::kInstance), ctx,
             targets[i].second);
      apply_overrides(*targets[i].first, node, ctx, targets[i].second);
      ++i;
    }
  }
  if (j.contains("addChildren")) {
    const auto& ch = j["addChildren"];
    if (!ch.is_array()) ctx.fail(path + "/addChildren", "expected a list of objects");
    for (size_t i = 0; i < ch.size(); ++i)
      go.add_child(build_object(ch[i], ctx, path + "/addChildren/" + std::to_string(i)));
  }
}

// Builds a detached tree owned by the caller. With "template" the object is a copy of that
// template plus overrides; otherwise it is built here from its own keys. The path grows with each
// level so that an error names the exact spot.
std::unique_ptr<GameObject> Content::build_object(const nlohmann::json& j, LoadContext& ctx,
                                                  const std::string& path) {
  if (!j.is_object()) ctx.fail(path, "expected an object");
  bool instance = j.contains("template");
  for (auto& [k, v] : j.items())
    if (instance ? k != "template" && !kOverrideKeys.count(k) : !kObjectKeys.count(k))
      ctx.fail(path + "/" + k,
               "unknown key '" + k + (instance ? "' of a template instance" : "' of an object"));
  // A template instance is its template's root object: that build counts the level.
  if (!instance && object_depth_ >= kMaxObjectDepth)
    ctx.fail(path, fmt::format("objects nested deeper than {} levels (counting the objects of "
                               "nested templates)",
                               kMaxObjectDepth));
  // Holds this object's level while its children are built and gives it back on every exit, throws
  // included. At object_depth_ 127 an object is accepted as level 128, and a plain child of it
  // then fails the check above. An instance passes null and leaves the count alone.
  struct Level {
    int* d;
    ~Level() {
      if (d) --*d;
    }
  } level{instance ? nullptr : &++object_depth_};
  if (instance) {
    if (!j["template"].is_string()) ctx.fail(path + "/template", "expected a template path");
    // Asking for typeid(Template) is what makes the static_cast valid, as load_asset_in fails on
    // an asset of another type.
    auto* t = static_cast<Template*>(load_asset_in(j["template"].get<std::string>(),
                                                   typeid(Template), ctx.file, path + "/template"));
    // The template resolves its own "#id" references inside this call, with its own context. The
    // overrides come after it with the outer ctx, so their ids and references belong to the
    // instancing file.
    std::unique_ptr<GameObject> go = build_from_template(*t);
    record(*go, static_cast<int>(SceneSource::Kind::kInstance), ctx, path);
    apply_overrides(*go, j, ctx, path);
    return go;
  }
  // Only plain objects are counted. An instance's root is counted when the template's object
  // passes through here, so an instance of a three-object template adds 3, not 4.
  if (++built_objects_ > kMaxObjectsPerBuild)
    ctx.fail(path, fmt::format("more than {} objects in one scene or template instance "
                               "(count the objects its templates hold)",
                               kMaxObjectsPerBuild));
  auto go = std::make_unique<GameObject>("GameObject");
  record(*go, static_cast<int>(SceneSource::Kind::kObject), ctx, path);
  apply_properties(*go, j, ctx, path);
  if (j.contains("components")) add_components(*go, j["components"], ctx, path + "/components");
  if (j.contains("children")) {
    const auto& ch = j["children"];
    if (!ch.is_array()) ctx.fail(path + "/children", "expected a list of objects");
    for (size_t i = 0; i < ch.size(); ++i)
      go->add_child(build_object(ch[i], ctx, path + "/children/" + std::to_string(i)));
  }
  return go;
}

std::unique_ptr<Scene> Content::load_scene(const BuildEntry& entry) {
  // A scene is loaded again and again (restarts, returns to the menu): its parse is kept.
  FileRead f = read_regular_file(full_path(entry.file), kMaxContentFileBytes);
  if (f.status == FileRead::kMissing)
    throw ContentError(entry.file, "", "cannot read the file (looked in " + root_ + ")");
  if (!f.ok()) throw ContentError(entry.file, "", "cannot read the file: " + f.reason);
  // Must come before the parse, which moves f.bytes away.
  auto source = std::make_shared<SceneSource>(entry.file, f.bytes);
  std::shared_ptr<const nlohmann::json> parsed;
  try {
    parsed =
        ParseCache::scenes().get(full_path(entry.file), std::move(f.bytes),
                                 [](const std::string& text) { return parse_json_text(text); });
  } catch (const JsonTextError& e) {
    throw ContentError(entry.file, e.pointer(), e.what());
  }
  const nlohmann::json& j = *parsed;
  LoadContext ctx;
  ctx.file = entry.file;
  ctx.content = this;
  // A fresh budget starts every scene from zero, even if another build is under way.
  BuildBudget budget(*this, true);
  // The recording members point at this call's source and ctx, which a throw would destroy.
  // Restoring the former values on every exit keeps them from dangling.
  struct Recording {
    Content& c;
    SceneSource* s;
    const LoadContext* ctx;
    ~Recording() {
      c.recording_ = s;
      c.recording_ctx_ = ctx;
    }
  } restore{*this, recording_, recording_ctx_};
  recording_ = source.get();
  recording_ctx_ = &ctx;
  if (!j.is_object()) ctx.fail("", "expected {\"objects\": [...]}");
  for (auto& [k, v] : j.items())
    if (k != "objects") ctx.fail("/" + k, "unknown key '" + k + "' of a scene");
  auto scene = std::make_unique<Scene>(entry.name, entry.index);
  if (j.contains("objects")) {
    const nlohmann::json& objects = j.at("objects");
    if (!objects.is_array()) ctx.fail("/objects", "expected a list of objects");
    for (size_t i = 0; i < objects.size(); ++i)
      scene->add_root(build_object(objects[i], ctx, "/objects/" + std::to_string(i)));
  }
  // Runs after the last root is built, so a reference may point to an object that appears later in
  // the file or under another root.
  ctx.resolve_all();
  scene->set_source(std::move(source));
  return scene;
}

// Gives the copy an id map of its own, and counts its objects against the build in progress, or
// against a new budget when there is none.
std::unique_ptr<GameObject> Content::build_from_template(const Template& t) {
  LoadContext ctx;
  ctx.file = t.path();
  ctx.content = this;
  BuildBudget budget(*this, false);
  auto go = build_object(t.root(), ctx, "/object");
  ctx.resolve_all();
  return go;
}

// Saves the running counts, and zeroes them only for a fresh budget. If a scene has built 10
// objects and instances a loaded template of 5, the budget is shared and the count goes on to 15.
// builds_ is read before it is raised, so the outermost build is always fresh.
Content::BuildBudget::BuildBudget(Content& c, bool fresh)
    : c_(c), objects_(c.built_objects_), depth_(c.object_depth_), fresh_(fresh || c.builds_ == 0) {
  if (fresh_) {
    c.built_objects_ = 0;
    c.object_depth_ = 0;
  }
  ++c.builds_;
}

// Only a fresh budget puts the saved counts back. A shared one leaves its objects counted, so that
// sibling instances add up towards the limit.
Content::BuildBudget::~BuildBudget() {
  --c_.builds_;
  if (fresh_) {
    c_.built_objects_ = objects_;
    c_.object_depth_ = depth_;
  }
}

// ---- assets ---------------------------------------------------------------------------------

Asset* Content::load_asset(const std::string& rel, const std::type_info& want) {
  // There is no referring file here, so reference errors name the asset itself with an empty JSON
  // path.
  return load_asset_in(rel, want, rel, "");
}

// from_file and from_path say where the reference is written, for errors about the reference;
// errors in the asset's own content name rel. Content owns the result through assets_, so callers
// must not delete it.
Asset* Content::load_asset_in(const std::string& rel, const std::type_info& want,
                              const std::string& from_file, const std::string& from_path) {
  const TypeInfo* want_t = TypeRegistry::get().find(want);
  auto fits = [&](Asset* a) {
    // A request for plain Asset accepts anything cached. Other requests compare the asset's
    // dynamic type, so an asset of a derived type fits too.
    if (want == typeid(Asset)) return true;
    const TypeInfo* have = TypeRegistry::get().find(typeid(*a));
    return have && want_t && have->is_a(*want_t);
  };
  // Checked before the cache: a template is cached while its first copy is built, and a
  // reference back to it from there must not be taken for a finished template.
  for (size_t i = 0; i < loading_.size(); ++i) {
    // The chain starts at the first occurrence: with x, a, b loading and a requested again, the
    // message reads "a -> b -> a" and leaves out x.
    if (loading_[i] != rel) continue;
    std::string chain;
    for (size_t k = i; k < loading_.size(); ++k) chain += loading_[k] + " -> ";
    throw ContentError(from_file, from_path,
                       "asset " + rel + " refers back to itself: " + chain + rel);
  }
  if (auto it = assets_.find(rel); it != assets_.end()) {
    if (!fits(it->second.get()))
      throw ContentError(
          from_file, from_path,
          fmt::format("{} is not a {}", rel, want_t ? want_t->name : "fitting asset"));
    return it->second.get();
  }
  // The empty test comes first because rel[0] is read last. Two dots are refused anywhere in the
  // path, even within a name such as "a..b.json".
  if (rel.empty() || rel.find("..") != std::string::npos || rel[0] == '/')
    throw ContentError(from_file, from_path,
                       "asset paths are relative to the content folder: \"" + rel + "\"");
  if (!std::filesystem::exists(full_path(rel)))
    throw ContentError(from_file, from_path, "missing asset file " + rel);
  loading_.push_back(rel);
  // Keeps rel on the stack for the whole load, nested loads included, and removes it on a throw
  // too; a leftover entry would make the next request look like a cycle.
  struct Pop {
    std::vector<std::string>& v;
    ~Pop() { v.pop_back(); }
  } pop{loading_};

  std::unique_ptr<Asset> asset;
  bool is_json = rel.size() > 5 && rel.compare(rel.size() - 5, 5, ".json") == 0;
  // JSON is taken as a template only when a Template is asked for; any other request reads the
  // file as a data asset, which must have a "type".
  if (is_json && want == typeid(Template)) {
    nlohmann::json j = read_json(rel);
    if (!j.is_object() || !j.contains("object"))
      throw ContentError(rel, "", "expected {\"object\": {...}} in a template");
    auto t = std::make_unique<Template>();
    // Keeps the parsed object for the life of the Template, so later instances are built from it
    // without reading the file again.
    t->root_ = std::make_shared<const nlohmann::json>(j["object"]);
    asset = std::move(t);
    asset->path_ = rel;
    // Build one copy now so that a broken template is reported where it is, at load time. It
    // has a budget of its own, and a broken one is not kept.
    Asset* raw = asset.get();
    assets_[rel] = std::move(asset);
    try {
      BuildBudget budget(*this, true);
      // The copy is discarded at once; only its errors matter. Its nested templates and assets are
      // loaded, and so cached, along the way.
      build_from_template(*static_cast<Template*>(raw));
    } catch (...) {
      assets_.erase(rel);
      throw;
    }
    return raw;
  }
  if (is_json) {
    nlohmann::json j = read_json(rel);
    LoadContext ctx;
    ctx.file = rel;
    ctx.content = this;
    if (!j.is_object() || !j.contains("type") || !j["type"].is_string())
      throw ContentError(from_file, from_path, rel + " is not a data asset (it has no \"type\")");
    for (auto& [k, v] : j.items())
      if (k != "type" && k != "fields")
        ctx.fail("/" + k, "unknown key '" + k + "' of a data asset");
    std::string tn = j["type"].get<std::string>();
    const TypeInfo* t = TypeRegistry::get().find(tn);
    if (!t || t->kind != TypeInfo::kAsset || !t->make_asset)
      ctx.fail("/type", "unknown data asset type '" + tn + "'");
    // Checked before the asset is made, and reported at the reference, since the file may be right
    // and the request wrong.
    if (want_t && want != typeid(Asset) && !t->is_a(*want_t))
      throw ContentError(from_file, from_path,
                         fmt::format("{} holds a {}, not a {}", rel, tn, want_t->name));
    asset = t->make_asset();
    asset->path_ = rel;
    if (j.contains("fields"))
      t->load_fields(t->cast(asset.get()), j["fields"], ctx, "/fields", asset.get());
    // References are resolved before after_load runs, so that hook comes once the fields and their
    // references have been dealt with.
    ctx.resolve_all();
    asset->after_load(ctx);
  } else {
    // Here the type to create comes from the request alone, so the wanted type must be registered
    // and able to make an asset.
    if (!want_t || !want_t->make_asset)
      throw ContentError(from_file, from_path, "cannot load " + rel + " as this kind of asset");
    asset = want_t->make_asset();
    asset->path_ = rel;
    asset->load_file(full_path(rel));
  }
  Asset* raw = asset.get();
  // Stored only once loading has succeeded: after a throw nothing is cached, and the next request
  // starts over.
  assets_[rel] = std::move(asset);
  return raw;
}

}  // namespace prairie
