#pragma once
// The reflection registry: each game type names its fields and operations here, and content
// loading, delayed calls, buttons, scene events, animation events and the automation script
// find them by those names.
//
//   void LoadingScript::bind(ClassBuilder<LoadingScript>& b) {
//     b.field("loadingImg", &LoadingScript::loadingImg).op("continuebtn",
//     &LoadingScript::continuebtn);
//   }
//   PRAIRIE_TYPE(LoadingScript)   // in the .cpp
#include <array>
#include <cstddef>
#include <cstring>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <nlohmann/json_fwd.hpp>

#include "platform/base/text16.h"
#include "platform/core/object.h"
#include "platform/core/sequence.h"
#include "platform/core/value.h"

namespace prairie {

using json = nlohmann::json;
class Asset;
class Content;

// A content author's mistake: names the file and the JSON path.
class ContentError : public std::runtime_error {
 public:
  ContentError(const std::string& file, const std::string& path, const std::string& msg)
      : std::runtime_error(file + ": " + (path.empty() ? "/" : path) + ": " + msg),
        file_(file),
        path_(path) {}
  const std::string& file() const { return file_; }
  const std::string& json_path() const { return path_; }

 private:
  std::string file_, path_;
};

// State of loading one content file: its "#id" table and the references still to resolve.
struct LoadContext {
  std::string file;
  Content* content = nullptr;
  std::map<std::string, Object*> ids;
  std::vector<std::function<void()>> fixups;
  [[noreturn]] void fail(const std::string& path, const std::string& msg) const {
    throw ContentError(file, path, msg);
  }
  Object* resolve(const std::string& ref, const std::string& path) const;  // "#id"
  void resolve_all();
  Asset* load_asset(const std::string& asset_path, const std::type_info& want,
                    const std::string& path);
  // Resolves `ref` once the file is read and hands the object to `assign` with `target` (a
  // reference field of the type `assign` was made for).
  using AssignReference = void (*)(void* target, Object* o, const LoadContext& ctx,
                                   const std::string& ref, const std::string& path);
  void defer_reference(void* target, AssignReference assign, std::string ref, std::string path);
};

// A bound member kept by value with its type erased: a pointer to a data member or the address
// of a static (fields), a pointer to a member function or a function (operations, sequences).
// Only the functions the builder instantiated for its type read it back. Binding a member costs
// one entry in a table, not a set of closures.
struct ErasedMember {
  alignas(void*) unsigned char bytes[2 * sizeof(void*)] = {};

  template <class P>
  static ErasedMember of(P p) {
    static_assert(sizeof(P) <= sizeof(bytes) && std::is_trivially_copyable_v<P>);
    ErasedMember m;
    std::memcpy(m.bytes, &p, sizeof p);
    return m;
  }
  template <class P>
  P as() const {
    P p;
    std::memcpy(&p, bytes, sizeof p);
    return p;
  }
};

// What the registry does with a field of one C++ type (FieldTraits<M> on the member's address):
// one table for each type, shared by every field of that type.
struct FieldCodec {
  void (*load)(void* m, const json& j, LoadContext& ctx, const std::string& path);
  Value (*get)(const void* m);
  bool (*set)(void* m, const Value& v);
  size_t (*size)(const void* m);         // lists only
  Value (*at)(const void* m, size_t i);  // lists only
};

struct FieldInfo {
  std::string name;
  bool is_static = false;
  std::string (*kind)() = nullptr;  // what content writes for it: "int", "#id of Button", ...
  const FieldCodec* codec = nullptr;
  // The field's address in the object `self` (a static ignores it).
  void* (*locate)(const ErasedMember& member, void* self) = nullptr;
  ErasedMember member;
  bool has_minimum = false;  // see ClassBuilder::at_least
  double minimum = 0;

  void load(void* self, const json& j, LoadContext& ctx, const std::string& path) const;
  Value get(const void* self) const;
  bool set(void* self, const Value& v) const;  // false when the value does not fit
  bool is_list() const { return codec->size != nullptr; }
  size_t size(const void* self) const;         // lists only
  Value at(const void* self, size_t i) const;  // lists only
};

enum class ArgKind { kNone, kBool, kInt, kFloat, kString, kHandle, kVec3 };
std::string_view arg_kind_name(ArgKind k);  // "", "bool", "int", "float", "string", ...

// Whether the erased member function `fn` is the one given: code that names an operation or a
// sequence by its member (call_later(&T::Close, 3)) finds its entry, and so its name, with it.
// The member is passed as its type and a pointer to the member pointer.
using SameMember = bool (*)(const ErasedMember& fn, const std::type_info& member_type,
                            const void* member);
template <class M>
bool same_member(const ErasedMember& fn, const std::type_info& member_type, const void* member) {
  return member_type == typeid(M) && fn.as<M>() == *static_cast<const M*>(member);
}

struct OpInfo {
  std::string name;
  ArgKind arg = ArgKind::kNone;
  bool is_static = false;
  void (*invoke)(const ErasedMember& fn, void* self, const Value& arg) = nullptr;
  SameMember same = nullptr;  // null for static operations
  ErasedMember fn;

  void call(void* self, const Value& a) const { invoke(fn, self, a); }
  bool is_member(const std::type_info& member_type, const void* member) const {
    return same && same(fn, member_type, member);
  }
};

struct SequenceInfo {
  std::string name;
  Task (*start)(const ErasedMember& fn, void* self) = nullptr;
  SameMember same = nullptr;
  ErasedMember fn;

  Task make(void* self) const { return start(fn, self); }
  bool is_member(const std::type_info& member_type, const void* member) const {
    return same && same(fn, member_type, member);
  }
};

struct TypeInfo {
  enum Kind { kComponent, kAsset, kStruct };
  std::string name;
  std::string file;  // the source file that registered it
  Kind kind = kStruct;
  const TypeInfo* base = nullptr;
  const std::type_info* cpp = nullptr;
  void* (*cast)(Object*) = nullptr;             // Object* to this type, or null; not for structs
  Component* (*add_to)(GameObject&) = nullptr;  // components
  std::unique_ptr<Asset> (*make_asset)() = nullptr;  // data assets
  std::vector<FieldInfo> fields;
  std::vector<OpInfo> ops;
  std::vector<SequenceInfo> sequences;

  // Lookups walk the base types. Each returns the type that declares the member, whose cast
  // turns an object into the pointer the member expects.
  const FieldInfo* find_field(std::string_view n, const TypeInfo** owner = nullptr) const;
  const OpInfo* find_op(std::string_view n, const TypeInfo** owner = nullptr) const;
  const SequenceInfo* find_sequence(std::string_view n, const TypeInfo** owner = nullptr) const;
  // By member function (see MemberMatch); null when the binding table does not list it.
  const OpInfo* find_op(const std::type_info& member_type, const void* member,
                        const TypeInfo** owner = nullptr) const;
  const SequenceInfo* find_sequence(const std::type_info& member_type, const void* member,
                                    const TypeInfo** owner = nullptr) const;
  bool is_a(const TypeInfo& other) const;
  void load_fields(void* self, const json& j, LoadContext& ctx, const std::string& path,
                   Object* obj = nullptr) const;
};

class TypeRegistry {
 public:
  static TypeRegistry& get();
  // Registers t under `name`, from `file`. A name already taken, or a second name for a type
  // that has one, is refused: the message naming both files is returned instead, and the
  // first registration stands.
  std::optional<std::string> add(TypeInfo* t, std::string_view name, std::string_view file);
  const TypeInfo* find(std::string_view name) const;
  const TypeInfo* find(const std::type_info& cpp) const;
  std::vector<const TypeInfo*> all() const;

 private:
  std::map<std::string, TypeInfo*, std::less<>> by_name_;
  std::map<std::string, TypeInfo*> by_cpp_;
};

// Names given twice at registration (types, script commands). Registrations run before main,
// where nothing can be reported, so each clash is kept here and the engine refuses to start
// while any is listed.
std::vector<std::string>& registration_clashes();

// Every registered type with its fields, operations and sequences, one type a paragraph.
void print_types(std::ostream& out);

// Object-level helpers over the registry: the operations the automation script, scene events
// and delayed calls use. Each throws std::runtime_error with a clear message on a bad name.
Value get_field(Object& o, std::string_view field);
bool set_field(Object& o, std::string_view field, const Value& v);
void call_op(Object& o, std::string_view op, const Value& arg = {});
const TypeInfo* type_of(const Object& o);

void set_field_minimum(FieldInfo& f, double lo);  // see ClassBuilder::at_least

// The builder's entries, added out of line so that binding a member instantiates no container
// code. A static field's or operation's `locate`/`invoke` ignores its object.
void add_field(TypeInfo& t, const char* name, bool is_static, std::string (*kind)(),
               const FieldCodec* codec, void* (*locate)(const ErasedMember&, void*),
               ErasedMember member);
void add_op(TypeInfo& t, const char* name, ArgKind arg, bool is_static,
            void (*invoke)(const ErasedMember&, void*, const Value&), SameMember same,
            ErasedMember fn);
void add_sequence(TypeInfo& t, const char* name, Task (*start)(const ErasedMember&, void*),
                  SameMember same, ErasedMember fn);
void* locate_static(const ErasedMember& member, void* self);
void invoke_static_op(const ErasedMember& fn, void* self, const Value& arg);

// ---- field codecs ---------------------------------------------------------------------------

template <class T, class = void>
struct FieldTraits;  // unsupported field types fail to compile here

template <class T>
const TypeInfo& type_info();  // the TypeInfo of T, built from T::bind on first use

template <class T>
concept CustomField = requires(T& t, const json& j, LoadContext& c, const std::string& p) {
  T::load_field(t, j, c, p);
};

// Each value type has one function that turns content JSON into it, defined out of line (in
// reflection.cpp, the only place that reads JSON for them) so headers need only json_fwd.hpp.
// A value that does not fit fails through ctx, naming the path.
void load_value(bool& m, const json& j, LoadContext& ctx, const std::string& path);
void load_value(int& m, const json& j, LoadContext& ctx, const std::string& path);
void load_value(unsigned& m, const json& j, LoadContext& ctx, const std::string& path);
void load_value(long& m, const json& j, LoadContext& ctx, const std::string& path);
void load_value(unsigned long& m, const json& j, LoadContext& ctx, const std::string& path);
void load_value(long long& m, const json& j, LoadContext& ctx, const std::string& path);
void load_value(unsigned long long& m, const json& j, LoadContext& ctx, const std::string& path);
void load_value(float& m, const json& j, LoadContext& ctx, const std::string& path);
void load_value(double& m, const json& j, LoadContext& ctx, const std::string& path);
void load_value(std::string& m, const json& j, LoadContext& ctx, const std::string& path);
void load_value(Text16& m, const json& j, LoadContext& ctx, const std::string& path);
void load_value(glm::vec2& m, const json& j, LoadContext& ctx, const std::string& path);
void load_value(glm::vec3& m, const json& j, LoadContext& ctx, const std::string& path);
// Colours are vec4 (r, g, b, a); content writes [r, g, b, a], [r, g, b] or "#rrggbb[aa]".
void load_value(glm::vec4& m, const json& j, LoadContext& ctx, const std::string& path);
// Rotations are written as Euler angles in degrees.
void load_value(glm::quat& m, const json& j, LoadContext& ctx, const std::string& path);

// The JSON shapes the generic codecs below need, without the JSON library in this header.
// A reference "#id" or null (nullopt); anything else fails.
std::optional<std::string> load_reference(const json& j, LoadContext& ctx, const std::string& path);
// An asset path or null (nullptr); loads the asset as `want`.
Asset* load_asset_ref(const json& j, const std::type_info& want, LoadContext& ctx,
                      const std::string& path);
size_t expect_array(const json& j, LoadContext& ctx, const std::string& path);  // its size
const json& element_of(const json& array, size_t i);
void expect_object(const json& j, LoadContext& ctx, const std::string& path);

template <class T>
struct NumberTraits {
  static void load(T& m, const json& j, LoadContext& ctx, const std::string& path) {
    load_value(m, j, ctx, path);
  }
  static Value get(const T& m) {
    if constexpr (std::is_same_v<T, bool>)
      return Value(m);
    else if constexpr (std::is_integral_v<T>)
      return Value(static_cast<int64_t>(m));
    else
      return Value(static_cast<double>(m));
  }
  static bool set(T& m, const Value& v) {
    if (!v.is_number() && !std::holds_alternative<bool>(v.v)) return false;
    if constexpr (std::is_same_v<T, bool>) {
      m = v.as_bool();
    } else {
      std::optional<T> n = number_as<T>(v);
      if (!n) return false;  // out of range, or a fraction for a whole number
      m = *n;
    }
    return true;
  }
};
template <class T>
struct FieldTraits<T, std::enable_if_t<std::is_arithmetic_v<T>>> : NumberTraits<T> {};

// Enums are written as their integer value.
template <class T>
struct FieldTraits<T, std::enable_if_t<std::is_enum_v<T>>> {
  static void load(T& m, const json& j, LoadContext& ctx, const std::string& path) {
    int i = 0;
    load_value(i, j, ctx, path);
    m = static_cast<T>(i);
  }
  static Value get(const T& m) { return Value(static_cast<int64_t>(m)); }
  static bool set(T& m, const Value& v) {
    if (!v.is_number()) return false;
    std::optional<int> n = number_as<int>(v);
    if (!n) return false;
    m = static_cast<T>(*n);
    return true;
  }
};

template <>
struct FieldTraits<std::string> {
  static void load(std::string& m, const json& j, LoadContext& ctx, const std::string& path) {
    load_value(m, j, ctx, path);
  }
  static Value get(const std::string& m) { return Value(m); }
  static bool set(std::string& m, const Value& v) {
    if (!v.is_string()) return false;
    m = v.as_string();
    return true;
  }
};

template <>
struct FieldTraits<Text16> {
  static void load(Text16& m, const json& j, LoadContext& ctx, const std::string& path) {
    load_value(m, j, ctx, path);
  }
  static Value get(const Text16& m) { return Value(m.utf8()); }
  static bool set(Text16& m, const Value& v) {
    if (!v.is_string()) return false;
    m = Text16::from_utf8(v.as_string());
    return true;
  }
};

template <>
struct FieldTraits<glm::vec2> {
  static void load(glm::vec2& m, const json& j, LoadContext& c, const std::string& p) {
    load_value(m, j, c, p);
  }
  static Value get(const glm::vec2& m) { return Value(glm::vec3(m, 0)); }
  static bool set(glm::vec2& m, const Value& v) {
    auto p = std::get_if<glm::vec3>(&v.v);
    if (!p) return false;
    m = glm::vec2(*p);
    return true;
  }
};

template <>
struct FieldTraits<glm::vec3> {
  static void load(glm::vec3& m, const json& j, LoadContext& c, const std::string& p) {
    load_value(m, j, c, p);
  }
  static Value get(const glm::vec3& m) { return Value(m); }
  static bool set(glm::vec3& m, const Value& v) {
    auto p = std::get_if<glm::vec3>(&v.v);
    if (!p) return false;
    m = *p;
    return true;
  }
};

template <>
struct FieldTraits<glm::vec4> {
  static void load(glm::vec4& m, const json& j, LoadContext& c, const std::string& p) {
    load_value(m, j, c, p);
  }
  static Value get(const glm::vec4& m) { return Value(glm::vec3(m)); }
  static bool set(glm::vec4&, const Value&) { return false; }
};

template <>
struct FieldTraits<glm::quat> {
  static void load(glm::quat& m, const json& j, LoadContext& c, const std::string& p) {
    load_value(m, j, c, p);
  }
  static Value get(const glm::quat& m) { return Value(euler_deg_from_quat(m)); }
  static bool set(glm::quat& m, const Value& v) {
    auto p = std::get_if<glm::vec3>(&v.v);
    if (!p) return false;
    m = quat_from_euler_deg(*p);
    return true;
  }
};

// References to objects or components in the same file: "#id", or null for unset.
template <class U>
struct FieldTraits<Handle<U>> {
  static void load(Handle<U>& m, const json& j, LoadContext& ctx, const std::string& path) {
    std::optional<std::string> r = load_reference(j, ctx, path);
    if (!r) {
      m.reset();
      return;
    }
    ctx.defer_reference(&m, &assign, std::move(*r), path);
  }
  static void assign(void* target, Object* o, const LoadContext& ctx, const std::string& ref,
                     const std::string& path) {
    U* u = dynamic_cast<U*>(o);
    if constexpr (std::is_base_of_v<Component, U>) {
      if (!u)
        if (auto* g = dynamic_cast<GameObject*>(o)) u = g->get_component<U>();
    } else if constexpr (std::is_same_v<U, GameObject>) {
      if (!u)
        if (auto* c = dynamic_cast<Component*>(o)) u = c->owner();
    }
    if (!u) ctx.fail(path, ref + " is not a " + std::string(type_name_for<U>()));
    *static_cast<Handle<U>*>(target) = Handle<U>(u);
  }
  static Value get(const Handle<U>& m) { return m ? Value(m.id()) : Value(); }
  static bool set(Handle<U>& m, const Value& v) {
    if (v.is_none()) {
      m.reset();
      return true;
    }
    if (!v.is_handle()) return false;
    m = Handle<Object>(v.as_handle()).template as<U>();
    return true;
  }
  template <class X>
  static std::string_view type_name_for() {
    if constexpr (std::is_same_v<X, GameObject>)
      return "object";
    else if (auto* t = TypeRegistry::get().find(typeid(X)))
      return t->name;
    else
      return "component of the right type";
  }
};

// Assets by path, relative to the content folder.
template <class U>
struct FieldTraits<U*, std::enable_if_t<std::is_base_of_v<Asset, U>>> {
  static void load(U*& m, const json& j, LoadContext& ctx, const std::string& path) {
    m = static_cast<U*>(load_asset_ref(j, typeid(U), ctx, path));
  }
  static Value get(U* const& m) {
    return m ? Value(reinterpret_cast<const Object*>(m)->handle_id()) : Value();
  }
  static bool set(U*& m, const Value& v) {
    if (v.is_none()) {
      m = nullptr;
      return true;
    }
    auto* u = dynamic_cast<U*>(HandleTable::lookup(v.as_handle()));
    if (!u) return false;
    m = u;
    return true;
  }
};

template <class X>
struct FieldTraits<std::vector<X>> {
  static void load(std::vector<X>& m, const json& j, LoadContext& ctx, const std::string& path) {
    const size_t n = expect_array(j, ctx, path);
    m.clear();
    m.resize(n);  // sized once, so references taken by fix-ups stay valid
    for (size_t i = 0; i < n; ++i)
      FieldTraits<X>::load(m[i], element_of(j, i), ctx, path + "/" + std::to_string(i));
  }
  static Value get(const std::vector<X>& m) { return Value(static_cast<int64_t>(m.size())); }
  static bool set(std::vector<X>&, const Value&) { return false; }
  static size_t size(const std::vector<X>& m) { return m.size(); }
  static Value at(const std::vector<X>& m, size_t i) {
    if constexpr (requires(const X& x) { FieldTraits<X>::get(x); })
      return FieldTraits<X>::get(m[i]);
    else
      return Value();
  }
};

// Types with their own content format (scene events, curves, ...).
template <CustomField T>
struct FieldTraits<T> {
  static void load(T& m, const json& j, LoadContext& ctx, const std::string& path) {
    T::load_field(m, j, ctx, path);
  }
  static Value get(const T&) { return Value(); }
  static bool set(T&, const Value&) { return false; }
};

// Plain structs with a bind(): loaded field by field.
template <class T>
concept BoundStruct =
    !std::is_base_of_v<Object, T> && !CustomField<T> && requires(ClassBuilder<T> & b) {
  T::bind(b);
};
template <BoundStruct T>
struct FieldTraits<T> {
  static void load(T& m, const json& j, LoadContext& ctx, const std::string& path) {
    expect_object(j, ctx, path);
    type_info<T>().load_fields(&m, j, ctx, path);
  }
  static Value get(const T&) { return Value(); }
  static bool set(T&, const Value&) { return false; }
};

// ---- operation arguments --------------------------------------------------------------------

// An operation's argument as its parameter type; one that does not fit (1e308 for an int, a
// fraction for a whole number) is an error naming the value, never a wrapped number.
[[noreturn]] void throw_bad_argument(const Value& v, bool whole, double lo, double hi);
template <class T>
T checked_argument(const Value& v) {
  if (std::optional<T> n = number_as<T>(v)) return *n;
  throw_bad_argument(v, std::is_integral_v<T>,
                     static_cast<double>(std::numeric_limits<T>::lowest()),
                     static_cast<double>(std::numeric_limits<T>::max()));
}

template <class A>
struct ArgTraits;
template <>
struct ArgTraits<bool> {
  static constexpr ArgKind kind = ArgKind::kBool;
  static bool from(const Value& v) { return v.as_bool(); }
};
template <>
struct ArgTraits<int> {
  static constexpr ArgKind kind = ArgKind::kInt;
  static int from(const Value& v) { return checked_argument<int>(v); }
};
template <>
struct ArgTraits<float> {
  static constexpr ArgKind kind = ArgKind::kFloat;
  static float from(const Value& v) { return checked_argument<float>(v); }
};
template <>
struct ArgTraits<std::string> {
  static constexpr ArgKind kind = ArgKind::kString;
  static std::string from(const Value& v) { return v.as_string(); }
};
template <class U>
struct ArgTraits<Handle<U>> {
  static constexpr ArgKind kind = ArgKind::kHandle;
  static Handle<U> from(const Value& v) { return Handle<Object>(v.as_handle()).template as<U>(); }
};
template <class U>
struct ArgTraits<U*> {
  static constexpr ArgKind kind = ArgKind::kHandle;
  static U* from(const Value& v) { return dynamic_cast<U*>(HandleTable::lookup(v.as_handle())); }
};

// ---- field kinds, for the type list ---------------------------------------------------------

template <class M>
struct IsHandle : std::false_type {};
template <class U>
struct IsHandle<Handle<U>> : std::true_type {
  using target = U;
};
template <class M>
struct IsVector : std::false_type {};
template <class X>
struct IsVector<std::vector<X>> : std::true_type {};

std::string cpp_type_name(const std::type_info& t);  // registered name, else the C++ name

// Asked when the list is printed, once every type has its registered name.
template <class M>
std::string field_kind() {
  if constexpr (std::is_same_v<M, bool>)
    return "bool";
  else if constexpr (std::is_integral_v<M> || std::is_enum_v<M>)
    return "int";
  else if constexpr (std::is_floating_point_v<M>)
    return "number";
  else if constexpr (std::is_same_v<M, std::string> || std::is_same_v<M, Text16>)
    return "string";
  else if constexpr (std::is_same_v<M, glm::vec2>)
    return "[x, y]";
  else if constexpr (std::is_same_v<M, glm::vec3>)
    return "[x, y, z]";
  else if constexpr (std::is_same_v<M, glm::vec4>)
    return "colour";
  else if constexpr (std::is_same_v<M, glm::quat>)
    return "rotation [x, y, z] in degrees";
  else if constexpr (IsHandle<M>::value)
    return "#id of " +
           std::string(FieldTraits<M>::template type_name_for<typename IsHandle<M>::target>());
  else if constexpr (std::is_pointer_v<M>)
    return "asset path of " + cpp_type_name(typeid(std::remove_pointer_t<M>));
  else if constexpr (IsVector<M>::value)
    return "list of " + field_kind<typename M::value_type>();
  else if constexpr (BoundStruct<M>) {
    std::string out = "{";
    for (auto& f : type_info<M>().fields) out += (out.size() > 1 ? ", " : "") + f.name;
    return out + "}";
  } else
    return cpp_type_name(typeid(M)) + " (its own format)";
}

// ---- the builder ----------------------------------------------------------------------------

// The codec of one field type: FieldTraits<M> on the member's address.
template <class M>
void codec_load(void* m, const json& j, LoadContext& ctx, const std::string& path) {
  FieldTraits<M>::load(*static_cast<M*>(m), j, ctx, path);
}
template <class M>
Value codec_get(const void* m) {
  return FieldTraits<M>::get(*static_cast<const M*>(m));
}
template <class M>
bool codec_set(void* m, const Value& v) {
  return FieldTraits<M>::set(*static_cast<M*>(m), v);
}
template <class M>
size_t codec_size(const void* m) {
  return FieldTraits<M>::size(*static_cast<const M*>(m));
}
template <class M>
Value codec_at(const void* m, size_t i) {
  return FieldTraits<M>::at(*static_cast<const M*>(m), i);
}
template <class M>
constexpr FieldCodec make_field_codec() {
  FieldCodec c{&codec_load<M>, &codec_get<M>, &codec_set<M>, nullptr, nullptr};
  if constexpr (requires(const M& m) { FieldTraits<M>::size(m); }) {
    c.size = &codec_size<M>;
    c.at = &codec_at<M>;
  }
  return c;
}
template <class M>
inline constexpr FieldCodec field_codec = make_field_codec<M>();

// The address of the member `M C::*` (erased in `member`) in the object of type T at `self`.
template <class T, class C, class M>
void* locate_member(const ErasedMember& member, void* self) {
  return &(static_cast<T*>(self)->*member.as<M C::*>());
}

template <class T, class C>
void invoke_op(const ErasedMember& fn, void* self, const Value&) {
  (static_cast<T*>(self)->*fn.as<void (C::*)()>())();
}
template <class T, class C, class A>
void invoke_op_with(const ErasedMember& fn, void* self, const Value& v) {
  (static_cast<T*>(self)->*fn.as<void (C::*)(A)>())(ArgTraits<std::remove_cvref_t<A>>::from(v));
}
template <class T, class C>
Task start_sequence_of(const ErasedMember& fn, void* self) {
  return (static_cast<T*>(self)->*fn.as<Task (C::*)()>())();
}

template <class T>
class ClassBuilder {
 public:
  explicit ClassBuilder(TypeInfo& t) : t_(t) {}

  template <class B>
  ClassBuilder& base() {
    static_assert(std::is_base_of_v<B, T>);
    t_.base = &type_info<B>();
    return *this;
  }

  template <class C, class M>
  requires std::is_base_of_v<C, T> ClassBuilder& field(const char* name, M C::*member) {
    add_field(t_, name, false, &field_kind<M>, &field_codec<M>, &locate_member<T, C, M>,
              ErasedMember::of(member));
    return *this;
  }

  // The field just added takes no number below `lo` (a price, a count): content or a script
  // that gives one is told so. On a list it holds for every element.
  ClassBuilder& at_least(double lo) {
    set_field_minimum(t_.fields.back(), lo);
    return *this;
  }

  template <class M>
  ClassBuilder& static_field(const char* name, M* ptr) {
    add_field(t_, name, true, &field_kind<M>, &field_codec<M>, &locate_static,
              ErasedMember::of(static_cast<void*>(ptr)));
    return *this;
  }

  template <class C>
  requires std::is_base_of_v<C, T> ClassBuilder& op(const char* name, void (C::*fn)()) {
    add_op(t_, name, ArgKind::kNone, false, &invoke_op<T, C>, &same_member<void (C::*)()>,
           ErasedMember::of(fn));
    return *this;
  }

  template <class C, class A>
  requires std::is_base_of_v<C, T> ClassBuilder& op(const char* name, void (C::*fn)(A)) {
    add_op(t_, name, ArgTraits<std::remove_cvref_t<A>>::kind, false, &invoke_op_with<T, C, A>,
           &same_member<void (C::*)(A)>, ErasedMember::of(fn));
    return *this;
  }

  ClassBuilder& static_op(const char* name, void (*fn)()) {
    add_op(t_, name, ArgKind::kNone, true, &invoke_static_op, nullptr, ErasedMember::of(fn));
    return *this;
  }

  template <class C>
  requires std::is_base_of_v<C, T> ClassBuilder& sequence(const char* name, Task (C::*fn)()) {
    add_sequence(t_, name, &start_sequence_of<T, C>, &same_member<Task (C::*)()>,
                 ErasedMember::of(fn));
    return *this;
  }

 private:
  TypeInfo& t_;
};

template <class T>
void* cast_object(Object* o) {
  return dynamic_cast<T*>(o);
}
template <class T>
Component* add_component_of(GameObject& g) {
  return add_component_to<T>(g, &type_info<T>());
}
template <class T>
std::unique_ptr<Asset> make_asset_of() {
  return std::unique_ptr<Asset>(new T());
}

template <class T>
const TypeInfo& type_info() {
  static TypeInfo* info = [] {
    auto* t = new TypeInfo();  // lives for the whole program, like the registry
    t->cpp = &typeid(T);
    t->name = typeid(T).name();
    if constexpr (std::is_base_of_v<Object, T>) t->cast = &cast_object<T>;
    if constexpr (std::is_base_of_v<Component, T>) {
      t->kind = TypeInfo::kComponent;
      if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
        t->add_to = &add_component_of<T>;
    } else if constexpr (std::is_base_of_v<Asset, T>) {
      t->kind = TypeInfo::kAsset;
      if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
        t->make_asset = &make_asset_of<T>;
    }
    if constexpr (requires(ClassBuilder<T> & b) { T::bind(b); }) {
      ClassBuilder<T> b(*t);
      T::bind(b);
    }
    return t;
  }();
  return *info;
}

// Runs before main (see PRAIRIE_TYPE): a clash is kept in registration_clashes().
template <class T>
const TypeInfo& register_type(const char* name, const char* file) {
  auto& t = const_cast<TypeInfo&>(type_info<T>());
  if (auto clash = TypeRegistry::get().add(&t, name, file))
    registration_clashes().push_back(std::move(*clash));
  return t;
}

#define PRAIRIE_CAT2(a, b) a##b
#define PRAIRIE_CAT(a, b) PRAIRIE_CAT2(a, b)
// Registers a type under its C++ name. Place once, in the type's .cpp file.
#define PRAIRIE_TYPE(T)                                                                        \
  [[maybe_unused]] static const ::prairie::TypeInfo& PRAIRIE_CAT(prairie_type_, __COUNTER__) = \
      ::prairie::register_type<T>(#T, __FILE__);
#define PRAIRIE_TYPE_NAMED(T, NAME)                                                            \
  [[maybe_unused]] static const ::prairie::TypeInfo& PRAIRIE_CAT(prairie_type_, __COUNTER__) = \
      ::prairie::register_type<T>(NAME, __FILE__);

}  // namespace prairie
