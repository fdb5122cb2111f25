#pragma once
// A content file as its author wrote it: the JSON values together with the layout around them
// (whitespace, comments, key order, numbers as written), so that a scene written back gives
// the same bytes where nothing changed and a small diff where something did.
//
// A loaded scene keeps its file as a ContentDocument in a SceneSource, with the place in it
// of every object and component the file itself writes (plain objects, instances, the
// template objects an instance's overrides reach, added components). An edit names a live
// component and a field; the source writes the value where that component is written, or as
// an override of the instance that brought it, and the scene saves with only that changed.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/core/handle.h"

namespace prairie {

class Component;
class Content;
class GameObject;

class ContentDocument {
 public:
  // Throws JsonTextError for text that is not JSON (comments allowed) or nests too deep.
  static ContentDocument parse(std::string_view text);
  ContentDocument();
  ContentDocument(ContentDocument&&) noexcept;
  ContentDocument& operator=(ContentDocument&&) noexcept;
  ~ContentDocument();

  // The text: the parsed bytes where nothing was set.
  std::string write() const;
  // The value at a JSON pointer ("/objects/3/name"); null when nothing is there.
  bool has(std::string_view pointer) const;
  nlohmann::json value(std::string_view pointer) const;
  // Sets the value at the pointer. A value that is there is replaced where it stands; a key
  // its object lacks is added after the object's last key, laid out like that key (an
  // element at an array's size likewise). Throws std::invalid_argument for a pointer whose
  // parent is missing or not a container.
  void set(std::string_view pointer, const nlohmann::json& v);

  struct Node;

 private:
  std::unique_ptr<Node> root_;
  std::string lead_, tail_;  // around the root value
};

// A key as one step of a JSON pointer ("~" and "/" escaped).
std::string pointer_step(const std::string& key);

// Where a loaded scene's objects and components are written in its file.
class SceneSource {
 public:
  enum class Kind {
    kObject,     // a plain object of the file: its node has "components" and "children"
    kInstance,   // a template instance, or a template's object reached by an override
    kComponent,  // a component written in full (of a plain object, or added to an instance)
    kOverride,   // an entry of an instance's or override's "components"
  };
  struct Place {
    Kind kind;
    std::string pointer;
  };

  // The file's text as loaded; it is parsed into a document the first time one is needed.
  SceneSource(std::string file, std::string text)
      : file_(std::move(file)), text_(std::move(text)) {}
  const std::string& file() const { return file_; }
  ContentDocument& document();
  // The scene's file as it stands now, its edits made.
  std::string write() { return document().write(); }

  void record(const Object& o, Kind kind, std::string pointer);
  const Place* place_of(const Object& o) const;

  // Sets a field of a live component and writes it into the document: where the component
  // is written, else as an override at the nearest instance above it (its object reached by
  // name path). The value is loaded as content is, "#id" values excepted (a reference field
  // is not set here). Throws ContentError naming the file and path for a value that does not
  // fit, std::invalid_argument for a component the scene's file does not bring.
  void set_field(Content& content, Component& c, const std::string& field,
                 const nlohmann::json& value);

 private:
  // Where the component's fields are written (made there when `create`).
  std::string override_pointer(const Component& c, bool create);
  std::string file_;
  std::string text_;
  std::unique_ptr<ContentDocument> doc_;
  std::vector<std::pair<Handle<Object>, Place>> places_;
};

}  // namespace prairie
