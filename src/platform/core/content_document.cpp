/*
 * Parses JSON text with comments into a tree that keeps the layout around its values, and turns
 * edits of live components into changes of that tree. Parser builds the tree in one forward pass,
 * write_node turns it back into text and node_value into plain JSON, while pointer lookups go
 * through pointer_steps and find_item. SceneSource records as pointers where the scene's objects
 * stand in the file and parses the text on first need. An edit loads the value into the component
 * first, then writes it at the component's recorded place or in an override entry.
 */
#include "platform/core/content_document.h"

#include <stdexcept>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/base/json_read.h"
#include "platform/core/content.h"
#include "platform/core/object.h"
#include "platform/core/reflection.h"

namespace prairie {

// A value with its layout. `before` is the text between the opening bracket or the comma and
// the item (its key for an object); `colon` the text from the key to the value; `after` the
// text from the value to the comma or the closing bracket.
struct ContentDocument::Node {
  enum Kind { kScalar, kArray, kObject } kind = kScalar;
  std::string text;   // a scalar as written
  std::string inner;  // between the brackets of an empty array or object
  struct Item {
    std::string before;
    std::string key_text;  // as written, with its quotes
    std::string key;       // what it says
    std::string colon;
    std::unique_ptr<Node> value;
    std::string after;
  };
  std::vector<Item> items;
};

namespace {

using Node = ContentDocument::Node;

class Parser {
 public:
  explicit Parser(std::string_view t) : t_(t) {}

  // Skips whitespace and both comment styles and returns them as written, possibly empty. It loops
  // because the two may alternate; a line comment stops before its newline, which the next round
  // takes as whitespace.
  std::string trivia() {
    size_t start = i_;
    for (;;) {
      while (i_ < t_.size() &&
             (t_[i_] == ' ' || t_[i_] == '\t' || t_[i_] == '\n' || t_[i_] == '\r'))
        ++i_;
      if (t_.substr(i_, 2) == "//") {
        while (i_ < t_.size() && t_[i_] != '\n') ++i_;
      } else if (t_.substr(i_, 2) == "/*") {
        size_t end = t_.find("*/", i_ + 2);
        if (end == std::string_view::npos) fail("a comment that is not closed");
        i_ = end + 2;
      } else {
        break;
      }
    }
    return std::string(t_.substr(start, i_ - start));
  }

  // Reads one value at the cursor and leaves the cursor right behind it; the trivia on both sides
  // is the caller's. depth starts at 1 for the root and bounds the recursion.
  std::unique_ptr<Node> value(int depth) {
    if (depth > kMaxJsonDepth) fail("nested too deep");
    if (i_ >= t_.size()) fail("the text ends where a value should be");
    auto n = std::make_unique<Node>();
    char c = t_[i_];
    if (c == '{' || c == '[') {
      n->kind = c == '{' ? Node::kObject : Node::kArray;
      char close = c == '{' ? '}' : ']';
      ++i_;
      std::string lead = trivia();
      if (peek() == close) {
        n->inner = lead;
        ++i_;
        return n;
      }
      for (;;) {
        Node::Item item;
        item.before = std::move(lead);
        if (n->kind == Node::kObject) {
          if (peek() != '"') fail("expected a key");
          item.key_text = string_text();
          // Lookups compare the decoded key, while key_text is what is written back: "a\/b" in the
          // file is found as a/b and keeps its backslash.
          item.key = nlohmann::json::parse(item.key_text).get<std::string>();
          size_t start = i_;
          trivia();
          if (peek() != ':') fail("expected ':'");
          ++i_;
          trivia();
          item.colon = std::string(t_.substr(start, i_ - start));
        }
        item.value = value(depth + 1);
        item.after = trivia();
        n->items.push_back(std::move(item));
        if (peek() == ',') {
          ++i_;
          // After a comma another item must follow: a closing bracket here fails in the next
          // round, as a missing key in an object or a missing value in an array.
          lead = trivia();
          continue;
        }
        if (peek() != close) fail(fmt::format("expected ',' or '{}'", close));
        ++i_;
        return n;
      }
    }
    size_t start = i_;
    if (c == '"') {
      string_text();
    } else {
      while (i_ < t_.size() && (std::isalnum(static_cast<unsigned char>(t_[i_])) || t_[i_] == '-' ||
                                t_[i_] == '+' || t_[i_] == '.'))
        ++i_;
      if (i_ == start) fail("expected a value");
    }
    n->text = std::string(t_.substr(start, i_ - start));
    return n;
  }

  bool at_end() const { return i_ == t_.size(); }

 private:
  char peek() const { return i_ < t_.size() ? t_[i_] : '\0'; }
  std::string string_text() {
    size_t start = i_++;
    while (i_ < t_.size() && t_[i_] != '"') i_ += t_[i_] == '\\' ? 2 : 1;
    // A backslash as the last character moves the cursor one past the size, so the test cannot be
    // for equality.
    if (i_ >= t_.size()) fail("a string that is not closed");
    ++i_;
    return std::string(t_.substr(start, i_ - start));
  }
  [[noreturn]] void fail(const std::string& what) const {
    size_t line = 1, col = 1;
    for (size_t k = 0; k < i_ && k < t_.size(); ++k) {
      if (t_[k] == '\n') {
        ++line;
        col = 1;
      } else {
        ++col;
      }
    }
    throw JsonTextError("",
                        fmt::format("not valid JSON at line {}, column {}: {}", line, col, what));
  }
  std::string_view t_;
  size_t i_ = 0;
};

void write_node(const Node& n, std::string& out) {
  if (n.kind == Node::kScalar) {
    out += n.text;
    return;
  }
  out += n.kind == Node::kObject ? '{' : '[';
  if (n.items.empty()) out += n.inner;
  for (size_t i = 0; i < n.items.size(); ++i) {
    const auto& item = n.items[i];
    out += item.before;
    out += item.key_text;
    out += item.colon;
    write_node(*item.value, out);
    out += item.after;
    if (i + 1 < n.items.size()) out += ',';
  }
  out += n.kind == Node::kObject ? '}' : ']';
}

// Builds the value without its layout. A key written twice is assigned twice, so the last one
// stays, the same one that find_item picks.
nlohmann::json node_value(const Node& n) {
  if (n.kind == Node::kScalar) return nlohmann::json::parse(n.text);
  nlohmann::json j = n.kind == Node::kObject ? nlohmann::json::object() : nlohmann::json::array();
  for (const auto& item : n.items) {
    if (n.kind == Node::kObject)
      j[item.key] = node_value(*item.value);
    else
      j.push_back(node_value(*item.value));
  }
  return j;
}

// A new value, on one line: [1, 2], {"a": 1, "b": "x"}.
std::unique_ptr<Node> make_node(const nlohmann::json& v) {
  auto n = std::make_unique<Node>();
  if (v.is_object()) {
    n->kind = Node::kObject;
    for (auto& [k, e] : v.items()) {
      Node::Item item;
      item.before = n->items.empty() ? "" : " ";
      item.key = k;
      item.key_text = nlohmann::json(k).dump();
      item.colon = ": ";
      item.value = make_node(e);
      n->items.push_back(std::move(item));
    }
  } else if (v.is_array()) {
    n->kind = Node::kArray;
    for (auto& e : v) {
      Node::Item item;
      item.before = n->items.empty() ? "" : " ";
      item.value = make_node(e);
      n->items.push_back(std::move(item));
    }
  } else {
    n->text = v.dump();
  }
  return n;
}

// Splits a JSON pointer and undoes its escapes: "/objects/3/name" gives objects, 3 and name, and
// "/a~1b" gives the single step a/b. An empty pointer gives no steps and means the root, while "/"
// gives one empty step.
std::vector<std::string> pointer_steps(std::string_view pointer) {
  std::vector<std::string> steps;
  if (pointer.empty()) return steps;
  if (pointer[0] != '/') throw std::invalid_argument("a JSON pointer starts with '/'");
  size_t i = 1;
  for (;;) {
    size_t slash = pointer.find('/', i);
    std::string_view raw = pointer.substr(i, slash == std::string_view::npos ? slash : slash - i);
    std::string step;
    for (size_t k = 0; k < raw.size(); ++k) {
      if (raw[k] == '~' && k + 1 < raw.size()) {
        step += raw[k + 1] == '1' ? '/' : '~';
        ++k;
      } else {
        step += raw[k];
      }
    }
    steps.push_back(std::move(step));
    if (slash == std::string_view::npos) break;
    i = slash + 1;
  }
  return steps;
}

// Goes one step down; null for a missing key, an index past the end or a step into a scalar. The
// result points into items, so it must not be used after an item is added there.
Node::Item* find_item(Node& n, const std::string& step) {
  if (n.kind == Node::kObject) {
    // The last of a key written twice is the one the loader sees.
    for (size_t i = n.items.size(); i-- > 0;)
      if (n.items[i].key == step) return &n.items[i];
  } else if (n.kind == Node::kArray && !step.empty() &&
             step.find_first_not_of("0123456789") == std::string::npos && step.size() < 10) {
    // At most nine digits get here, so stoul cannot overflow.
    size_t i = std::stoul(step);
    if (i < n.items.size()) return &n.items[i];
  }
  return nullptr;
}

Node* find_node(Node* root, std::string_view pointer) {
  Node* at = root;
  for (const auto& step : pointer_steps(pointer)) {
    if (!at) return nullptr;
    Node::Item* item = find_item(*at, step);
    at = item ? item->value.get() : nullptr;
  }
  return at;
}

}  // namespace

ContentDocument::ContentDocument() : root_(std::make_unique<Node>()) {
  root_->kind = Node::kObject;
}
// Defaulted here and not in the header, where Node is only declared: destroying the unique_ptr to
// it needs the full type.
ContentDocument::ContentDocument(ContentDocument&&) noexcept = default;
ContentDocument& ContentDocument::operator=(ContentDocument&&) noexcept = default;
ContentDocument::~ContentDocument() = default;

ContentDocument ContentDocument::parse(std::string_view text) {
  ContentDocument d;
  Parser p(text);
  d.lead_ = p.trivia();
  d.root_ = p.value(1);
  d.tail_ = p.trivia();
  if (!p.at_end()) throw JsonTextError("", "not valid JSON: text after the value");
  return d;
}

std::string ContentDocument::write() const {
  std::string out = lead_;
  write_node(*root_, out);
  out += tail_;
  return out;
}

bool ContentDocument::has(std::string_view pointer) const {
  return find_node(root_.get(), pointer) != nullptr;
}

nlohmann::json ContentDocument::value(std::string_view pointer) const {
  const Node* n = find_node(root_.get(), pointer);
  return n ? node_value(*n) : nlohmann::json();
}

// Walks to the parent of the last step, then replaces the value there or appends an item. Missing
// parents are not created, so a caller that wants /a/b sets /a first. An empty pointer replaces
// the root and keeps the text around it.
void ContentDocument::set(std::string_view pointer, const nlohmann::json& v) {
  std::vector<std::string> steps = pointer_steps(pointer);
  if (steps.empty()) {
    root_ = make_node(v);
    return;
  }
  Node* parent = root_.get();
  for (size_t i = 0; i + 1 < steps.size(); ++i) {
    Node::Item* item = parent ? find_item(*parent, steps[i]) : nullptr;
    parent = item ? item->value.get() : nullptr;
  }
  if (!parent || parent->kind == Node::kScalar)
    throw std::invalid_argument(fmt::format("{}: no object or list to set it in", pointer));
  const std::string& last = steps.back();
  if (Node::Item* item = find_item(*parent, last)) {
    item->value = make_node(v);
    return;
  }
  if (parent->kind == Node::kArray && last != std::to_string(parent->items.size()))
    throw std::invalid_argument(fmt::format("{}: past the end of the list", pointer));
  Node::Item item;
  if (parent->kind == Node::kObject) {
    item.key = last;
    item.key_text = nlohmann::json(last).dump();
    item.colon = ": ";
  }
  item.value = make_node(v);
  if (!parent->items.empty()) {
    // Laid out like the item before it: the old last item's text up to the closing bracket
    // moves to the new one, and the old one takes its predecessor's text up to a comma.
    Node::Item& prev = parent->items.back();
    // The first item's lead follows the bracket: on one line it is no separator to copy.
    const std::string& lead = prev.before;
    // In {"a": 1} the item has an empty lead, so a new b gets one space: {"a": 1, "b": 2}. Where
    // the lead is a newline and two spaces, b takes the same and stands on its own line.
    item.before = parent->items.size() > 1 || lead.find('\n') != std::string::npos ? lead : " ";
    if (!prev.colon.empty()) item.colon = prev.colon;
    item.after = std::move(prev.after);
    prev.after = parent->items.size() > 1 ? parent->items[parent->items.size() - 2].after : "";
  }
  // This comes last because the push may move the items that prev and lead refer to.
  parent->items.push_back(std::move(item));
}

// ---- scene source ---------------------------------------------------------------------------

ContentDocument& SceneSource::document() {
  if (!doc_) {
    try {
      doc_ = std::make_unique<ContentDocument>(ContentDocument::parse(text_));
    } catch (const JsonTextError& e) {
      throw ContentError(file_, e.pointer(), e.what());
    }
    text_.clear();
    text_.shrink_to_fit();
  }
  return *doc_;
}

void SceneSource::record(const Object& o, Kind kind, std::string pointer) {
  places_.emplace_back(Handle<Object>(&o), Place{kind, std::move(pointer)});
}

// The handle of a destroyed object gives null, so a new object at the same address does not
// inherit its place.
const SceneSource::Place* SceneSource::place_of(const Object& o) const {
  // The last record wins: an override reaching a template's object comes after its instance.
  for (size_t i = places_.size(); i-- > 0;)
    if (places_[i].first.get() == &o) return &places_[i].second;
  return nullptr;
}

std::string pointer_step(const std::string& key) {
  std::string out;
  for (char ch : key) {
    if (ch == '~')
      out += "~0";
    else if (ch == '/')
      out += "~1";
    else
      out += ch;
  }
  return out;
}

namespace {

// One step of a name path from a parent to its child: NAME, or NAME[N] among namesakes.
std::string name_step(const GameObject& child) {
  // The child must have a parent; override_pointer leaves its loop before it would ask for a
  // root's step. Of two children named Leg the second gives Leg[1], while a single one gives plain
  // Leg.
  const GameObject* parent = child.parent();
  size_t same = 0, nth = 0;
  for (auto& c : parent->children()) {
    if (c.get() == &child) nth = same;
    if (c->name() == child.name()) ++same;
  }
  return same > 1 ? fmt::format("{}[{}]", child.name(), nth) : child.name();
}
}  // namespace

// Finds where the component's entry stands in the file. With create false it works out the place a
// new entry would take and adds nothing; with create true it also makes the missing nodes. Both
// must give the same pointer.
std::string SceneSource::override_pointer(const Component& c, bool create) {
  if (const Place* p = place_of(c)) return p->pointer;
  ContentDocument& doc = document();
  // The nearest object above (or at) the component's that the file writes as an instance or
  // an override; the component's object is reached from there by name path.
  const GameObject* at = c.owner();
  std::string path;
  const Place* base = nullptr;
  // The path grows at its front while climbing: for Hand below Arm below an instance it is Hand,
  // then Arm/Hand. A root without a record ends the climb with base null.
  for (; at; at = at->parent()) {
    base = place_of(*at);
    if (base || !at->parent()) break;
    path = path.empty() ? name_step(*at) : name_step(*at) + "/" + path;
  }
  if (!base || base->kind == Kind::kObject)
    throw std::invalid_argument(
        fmt::format("{}: {} is not written in this scene's file", file_, c.describe()));
  std::string node = base->pointer;
  if (!path.empty()) {
    if (create && !doc.has(node + "/children"))
      doc.set(node + "/children", nlohmann::json::object());
    // The whole name path is one key: Arm/Hand becomes Arm~1Hand, so that its slash does not split
    // the pointer.
    node += "/children/" + pointer_step(path);
    if (create && !doc.has(node)) doc.set(node, nlohmann::json::object());
  }
  // Which of its type the component is: the override names it by type and index.
  std::string type(c.type_name());
  int index = 0;
  for (auto& other : c.owner()->components()) {
    if (other.get() == &c) break;
    if (other->type_name() == type) ++index;
  }
  // A missing list reads as null, whose size is 0: the loop is skipped and the new entry becomes
  // element 0.
  nlohmann::json list = doc.value(node + "/components");
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].is_object() && list[i].value("type", "") == type &&
        list[i].value("index", 0) == index)
      return node + "/components/" + std::to_string(i);
  std::string p = node + "/components/" + std::to_string(list.size());
  if (create) {
    if (!doc.has(node + "/components")) doc.set(node + "/components", nlohmann::json::array());
    doc.set(p, nlohmann::json{{"type", type}});
    // Index 0 is left out, which the search above reads as its default.
    if (index) doc.set(p + "/index", index);
  }
  return p;
}

void SceneSource::set_field(Content& content, Component& c, const std::string& field,
                            const nlohmann::json& value) {
  const TypeInfo* t = type_of(c);
  if (!t || !t->find_field(field))
    throw std::invalid_argument(
        fmt::format("{} has no field '{}'", t ? t->name : std::string(c.type_name()), field));
  std::string at = override_pointer(c, false);
  std::string pointer = at + "/fields/" + pointer_step(field);
  // Loaded first: a value that does not fit leaves the document as it was.
  LoadContext ctx;
  ctx.file = file_;
  ctx.content = &content;
  t->load_fields(t->cast(&c), nlohmann::json{{field, value}}, ctx, at + "/fields", &c);
  if (!ctx.fixups.empty())
    throw ContentError(file_, pointer, "a reference is not set through an edit");
  // This second call makes the nodes. The value below is written under the pointer from the first
  // call, so the two must agree.
  if (override_pointer(c, true) != at) throw std::logic_error("the override moved");
  ContentDocument& doc = document();
  if (!doc.has(at + "/fields")) doc.set(at + "/fields", nlohmann::json::object());
  doc.set(pointer, value);
}

}  // namespace prairie
