/*
 * Reaches the fields, operations and sequences of C++ objects by name, and fills objects from
 * JSON. Registration appends type-erased members to a TypeInfo and enters it in the one
 * TypeRegistry; the finders then walk from a type up through its bases and report which type owns
 * the member, so that type's cast can give the right address. Loading goes from
 * TypeInfo::load_fields through FieldInfo::load to the field's codec, while the load_value
 * overloads check the kind and range of a JSON value before storing it. References between objects
 * need the ids of the whole file, so LoadContext queues them and resolve_all must run afterwards.
 */
#include "platform/core/reflection.h"

#include <cxxabi.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <ostream>
#include <utility>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/core/content.h"

namespace prairie {

// ---- TypeInfo -------------------------------------------------------------------------------

const FieldInfo* TypeInfo::find_field(std::string_view n, const TypeInfo** owner) const {
  // The search starts at the most derived type, so a field there hides a base's field of the same
  // name. On a miss, owner is left as the caller set it.
  for (const TypeInfo* t = this; t; t = t->base)
    for (auto& f : t->fields)
      if (f.name == n) {
        if (owner) *owner = t;
        return &f;
      }
  return nullptr;
}

const OpInfo* TypeInfo::find_op(std::string_view n, const TypeInfo** owner) const {
  for (const TypeInfo* t = this; t; t = t->base)
    for (auto& o : t->ops)
      if (o.name == n) {
        if (owner) *owner = t;
        return &o;
      }
  return nullptr;
}

const SequenceInfo* TypeInfo::find_sequence(std::string_view n, const TypeInfo** owner) const {
  for (const TypeInfo* t = this; t; t = t->base)
    for (auto& s : t->sequences)
      if (s.name == n) {
        if (owner) *owner = t;
        return &s;
      }
  return nullptr;
}

// Goes from the C++ function itself to its registered operation, where the overload above starts
// from a name. The type of the member goes with its address because the address alone is an
// untyped pointer.
const OpInfo* TypeInfo::find_op(const std::type_info& member_type, const void* member,
                                const TypeInfo** owner) const {
  for (const TypeInfo* t = this; t; t = t->base)
    for (auto& o : t->ops)
      if (o.is_member(member_type, member)) {
        if (owner) *owner = t;
        return &o;
      }
  return nullptr;
}

const SequenceInfo* TypeInfo::find_sequence(const std::type_info& member_type, const void* member,
                                            const TypeInfo** owner) const {
  for (const TypeInfo* t = this; t; t = t->base)
    for (auto& s : t->sequences)
      if (s.is_member(member_type, member)) {
        if (owner) *owner = t;
        return &s;
      }
  return nullptr;
}

// Compares addresses, so it relies on there being one TypeInfo for a type. A type counts as being
// itself.
bool TypeInfo::is_a(const TypeInfo& other) const {
  for (const TypeInfo* t = this; t; t = t->base)
    if (t == &other) return true;
  return false;
}

// ---- fields, operations and sequences --------------------------------------------------------

void set_field_minimum(FieldInfo& f, double lo) {
  // The limit is inclusive, and a separate flag marks it as set because zero and negative numbers
  // are limits too. load and set enforce it; get reports whatever the member holds.
  f.has_minimum = true;
  f.minimum = lo;
}

void FieldInfo::load(void* self, const json& j, LoadContext& ctx, const std::string& path) const {
  if (has_minimum) {
    // Written as a negated >= so that NaN, which compares false with everything, is refused as
    // well. Values that are not numbers pass through, leaving the codec to judge them.
    auto check = [&](const json& v, const std::string& at) {
      if (v.is_number() && !(v.get<double>() >= minimum))
        ctx.fail(at, fmt::format("expected a number of at least {:g}, got {}", minimum, v.dump()));
    };
    // For an array the limit holds for each element, and the error names the one at fault: with a
    // minimum of 0, [1, -2] at path p fails at p/1. All of this happens before the codec writes
    // anything.
    if (j.is_array())
      for (size_t i = 0; i < j.size(); ++i) check(j[i], path + "/" + std::to_string(i));
    else
      check(j, path);
  }
  codec->load(locate(member, self), j, ctx, path);
}

Value FieldInfo::get(const void* self) const {
  // locate has one signature for reading and writing, which is why the const is cast away here.
  return codec->get(locate(member, const_cast<void*>(self)));
}

// Unlike load, a number below the minimum gives false, not a failure with a path, and the member
// keeps its value.
bool FieldInfo::set(void* self, const Value& v) const {
  if (has_minimum && v.is_number() && !(v.as_double() >= minimum)) return false;
  return codec->set(locate(member, self), v);
}

size_t FieldInfo::size(const void* self) const {
  return codec->size(locate(member, const_cast<void*>(self)));
}

Value FieldInfo::at(const void* self, size_t i) const {
  return codec->at(locate(member, const_cast<void*>(self)), i);
}

// kind, codec and locate are where the member's real type survives: the rest of FieldInfo sees an
// ErasedMember. They must therefore be made for the same type as member.
void add_field(TypeInfo& t, const char* name, bool is_static, std::string (*kind)(),
               const FieldCodec* codec, void* (*locate)(const ErasedMember&, void*),
               ErasedMember member) {
  FieldInfo f;
  f.name = name;
  f.is_static = is_static;
  f.kind = kind;
  f.codec = codec;
  f.locate = locate;
  f.member = member;
  t.fields.push_back(std::move(f));
}

// invoke must be made for the function type held in fn, since it is what turns the erased bytes
// back into a call. same serves the lookup by member, and is_static tells call_op to pass no
// object.
void add_op(TypeInfo& t, const char* name, ArgKind arg, bool is_static,
            void (*invoke)(const ErasedMember&, void*, const Value&), SameMember same,
            ErasedMember fn) {
  OpInfo o;
  o.name = name;
  o.arg = arg;
  o.is_static = is_static;
  o.invoke = invoke;
  o.same = same;
  o.fn = fn;
  t.ops.push_back(std::move(o));
}

void add_sequence(TypeInfo& t, const char* name, Task (*start)(const ErasedMember&, void*),
                  SameMember same, ErasedMember fn) {
  SequenceInfo q;
  q.name = name;
  q.start = start;
  q.same = same;
  q.fn = fn;
  t.sequences.push_back(std::move(q));
}

// For a static field the erased member holds the variable's address itself, so the object pointer
// is ignored and may be null.
void* locate_static(const ErasedMember& member, void*) {
  return member.as<void*>();
}

// The stored function must be exactly void(); calling it through another type would be undefined.
// The argument is dropped.
void invoke_static_op(const ErasedMember& fn, void*, const Value&) {
  fn.as<void (*)()>()();
}

void TypeInfo::load_fields(void* self, const json& j, LoadContext& ctx, const std::string& path,
                           Object* obj) const {
  if (!j.is_object()) ctx.fail(path, "expected an object of fields");
  // Only keys present in the JSON are visited, so a field that is not mentioned keeps the value it
  // had, normally its default.
  for (auto& [key, val] : j.items()) {
    const TypeInfo* owner = nullptr;
    const FieldInfo* f = find_field(key, &owner);
    std::string p = path + "/" + key;
    // An unknown key is an error, so a misspelt field name cannot pass unnoticed.
    if (!f) ctx.fail(p, fmt::format("{} has no field '{}'", name, key));
    // A base's field is reached through that base's cast; plain structs share their address.
    void* target = (owner != this && obj && owner->cast) ? owner->cast(obj) : self;
    f->load(f->is_static ? nullptr : target, val, ctx, p);
  }
}

// ---- registry -------------------------------------------------------------------------------

TypeRegistry& TypeRegistry::get() {
  // Built at first use, so registrations that run during the static initialisation of other source
  // files find it ready.
  static TypeRegistry r;
  return r;
}

// Returns nothing on success and the message to report on a clash; a clash changes neither index.
// Repeating a registration with the same type, name and file is accepted.
std::optional<std::string> TypeRegistry::add(TypeInfo* t, std::string_view name,
                                             std::string_view file) {
  if (auto it = by_name_.find(name); it != by_name_.end()) {
    if (it->second == t && t->file == file) return std::nullopt;  // the same registration again
    return fmt::format("the type name '{}' is registered twice: by {} and by {}", name,
                       it->second->file, file);
  }
  // A non-empty file is the mark of a registered type, and print_types reads it the same way.
  // Getting here with one means the type already has another name.
  if (!t->file.empty())
    return fmt::format("one type is registered under two names: '{}' by {} and '{}' by {}", t->name,
                       t->file, name, file);
  t->name = std::string(name);
  t->file = std::string(file);
  by_name_[t->name] = t;
  by_cpp_[t->cpp->name()] = t;
  return std::nullopt;
}

const TypeInfo* TypeRegistry::find(std::string_view name) const {
  auto it = by_name_.find(name);
  return it == by_name_.end() ? nullptr : it->second;
}

const TypeInfo* TypeRegistry::find(const std::type_info& cpp) const {
  auto it = by_cpp_.find(cpp.name());
  return it == by_cpp_.end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> TypeRegistry::all() const {
  std::vector<const TypeInfo*> out;
  for (auto& [n, t] : by_name_) out.push_back(t);
  return out;
}

// Callers get the list itself and can add to it. Like the registry it is built at first use, so it
// works before main starts.
std::vector<std::string>& registration_clashes() {
  static std::vector<std::string> clashes;
  return clashes;
}

// These are the words print_types puts between an operation's parentheses, so kNone gives an empty
// pair.
std::string_view arg_kind_name(ArgKind k) {
  switch (k) {
    case ArgKind::kNone:
      return "";
    case ArgKind::kBool:
      return "bool";
    case ArgKind::kInt:
      return "int";
    case ArgKind::kFloat:
      return "float";
    case ArgKind::kString:
      return "string";
    case ArgKind::kHandle:
      return "object";
    case ArgKind::kVec3:
      return "vec3";
  }
  return "";
}

std::string cpp_type_name(const std::type_info& t) {
  // The registered name wins; demangling is the fallback for types the registry does not know.
  if (const TypeInfo* r = TypeRegistry::get().find(t)) return r->name;
  int status = 0;
  // __cxa_demangle returns a buffer from malloc, so it must go back through std::free and not
  // delete.
  std::unique_ptr<char, void (*)(void*)> d(abi::__cxa_demangle(t.name(), nullptr, nullptr, &status),
                                           std::free);
  std::string n = status == 0 && d ? d.get() : t.name();
  // Nine characters is the length of the prefix. Only a leading one goes: a namespace inside
  // template arguments stays.
  if (n.starts_with("prairie::")) n.erase(0, 9);
  return n;
}

void print_types(std::ostream& out) {
  // Indexed by TypeInfo's kind, so the order here must follow that enum's values.
  static constexpr const char* kKinds[] = {"component", "asset", "struct"};
  auto members = [&out](const TypeInfo& t) {
    for (auto& f : t.fields)
      out << "  field " << f.name << (f.is_static ? " (static)" : "") << ": "
          << (f.kind ? f.kind() : std::string("?")) << "\n";
    for (auto& o : t.ops)
      out << "  op " << o.name << "(" << arg_kind_name(o.arg) << ")"
          << (o.is_static ? " (static)" : "") << "\n";
    for (auto& s : t.sequences) out << "  sequence " << s.name << "\n";
  };
  for (const TypeInfo* t : TypeRegistry::get().all()) {
    // Members of unregistered bases are listed with the type; a registered base has its own.
    const TypeInfo* b = t->base;
    while (b && b->file.empty()) b = b->base;
    // Files from the source tree's top (src/..., tests/...): where this file's own path ends
    // in src/platform/core/reflection.cpp, whatever folders the checkout lies in.
    static const std::string_view kTop = [] {
      // A __FILE__ of /work/src/platform/core/reflection.cpp gives /work/, which is then cut from
      // the front of the other files' paths. A relative path gives an empty prefix, and cutting
      // that changes nothing.
      std::string_view self = __FILE__, tail = "src/platform/core/reflection.cpp";
      return self.ends_with(tail) ? self.substr(0, self.size() - tail.size()) : std::string_view{};
    }();
    std::string_view file = t->file;
    if (file.starts_with(kTop)) file.remove_prefix(kTop.size());
    out << t->name << " (" << kKinds[t->kind] << (b ? ", from " + b->name : "") << "; " << file
        << ")\n";
    // Stops short of the nearest registered base. If T derives from an unregistered M and M from a
    // registered R, T's entry says "from R" and lists the members of T and M. With no registered
    // base, b is null and the walk runs to the end of the chain.
    for (const TypeInfo* m = t; m != b; m = m->base) members(*m);
  }
}

const TypeInfo* type_info_of_cpp(const std::type_info& t) {
  return TypeRegistry::get().find(t);
}

// Null when the type is not registered. A component answers with the type stored when it was
// added, which add_component_to can also leave null, so callers must check.
const TypeInfo* type_of(const Object& o) {
  if (auto* c = dynamic_cast<const Component*>(&o)) return c->type();
  if (dynamic_cast<const GameObject*>(&o)) return &type_info<GameObject>();
  return TypeRegistry::get().find(typeid(o));
}

// ---- object-level access --------------------------------------------------------------------

namespace {

// The part of an object that declares a member need not start at the Object's own address, so the
// pointer has to go through the owner's cast before a member is located in it.
void* cast_for(const TypeInfo* owner, Object& o) {
  return owner->cast ? owner->cast(&o) : nullptr;
}

}  // namespace

Value get_field(Object& o, std::string_view field) {
  const TypeInfo* t = type_of(o);
  if (!t) throw std::runtime_error(fmt::format("{} has no reflected type", o.describe()));
  const TypeInfo* owner = nullptr;
  const FieldInfo* f = t->find_field(field, &owner);
  if (!f) throw std::runtime_error(fmt::format("{} has no field '{}'", t->name, field));
  // The cast belongs to owner, the type that declares the field, and not to the object's most
  // derived type t.
  return f->get(f->is_static ? nullptr : cast_for(owner, o));
}

// An object without a reflected type or a name that is not found throws; a value that is refused
// returns false. Callers need to handle both.
bool set_field(Object& o, std::string_view field, const Value& v) {
  const TypeInfo* t = type_of(o);
  if (!t) throw std::runtime_error(fmt::format("{} has no reflected type", o.describe()));
  const TypeInfo* owner = nullptr;
  const FieldInfo* f = t->find_field(field, &owner);
  if (!f) throw std::runtime_error(fmt::format("{} has no field '{}'", t->name, field));
  return f->set(f->is_static ? nullptr : cast_for(owner, o), v);
}

void call_op(Object& o, std::string_view op, const Value& arg) {
  const TypeInfo* t = type_of(o);
  if (!t) throw std::runtime_error(fmt::format("{} has no reflected type", o.describe()));
  const TypeInfo* owner = nullptr;
  const OpInfo* f = t->find_op(op, &owner);
  if (!f) throw std::runtime_error(fmt::format("{} has no operation '{}'", t->name, op));
  f->call(f->is_static ? nullptr : cast_for(owner, o), arg);
}

void throw_bad_argument(const Value& v, bool whole, double lo, double hi) {
  // Whole limits are printed in full because {:g} keeps six digits: 2147483647 would read as
  // 2.14748e+09.
  if (whole)
    throw std::out_of_range(fmt::format(
        "the argument {} is not a whole number from {:.0f} to {:.0f}", v.describe(), lo, hi));
  throw std::out_of_range(
      fmt::format("the argument {} is not a number from {:g} to {:g}", v.describe(), lo, hi));
}

// ---- field codecs ---------------------------------------------------------------------------

namespace {

// Whole numbers within the field's range: 4294967296 in an int is an error, not 0.
template <class T>
void load_integral(T& m, const json& j, LoadContext& ctx, const std::string& path) {
  // A number written with a fraction or exponent, such as 3.0, is a float to the JSON library and
  // is refused even when its value is whole.
  if (!j.is_number_integer()) ctx.fail(path, "expected an integer");
  // The library keeps signed and unsigned integers apart. Reading an unsigned one as int64_t would
  // spoil values above 9223372036854775807, and std::in_range compares without sign conversion, so
  // -1 does not fit an unsigned field.
  bool fits = j.is_number_unsigned() ? std::in_range<T>(j.get<uint64_t>())
                                     : std::in_range<T>(j.get<int64_t>());
  if (!fits)
    ctx.fail(path, fmt::format("expected an integer from {} to {}, got {}",
                               std::numeric_limits<T>::lowest(), std::numeric_limits<T>::max(),
                               j.dump()));
  m = j.is_number_unsigned() ? static_cast<T>(j.get<uint64_t>()) : static_cast<T>(j.get<int64_t>());
}

// Numbers within the field's range: -1e39 in a float is an error, not minus infinity.
template <class T>
void load_floating(T& m, const json& j, LoadContext& ctx, const std::string& path) {
  if (!j.is_number()) ctx.fail(path, "expected a number");
  double d = j.get<double>();
  // The check is made in double, before narrowing, against the largest finite T. The negated form
  // refuses NaN too.
  if (!(std::fabs(d) <= static_cast<double>(std::numeric_limits<T>::max())))
    ctx.fail(path, fmt::format("{} is past the range of this number (-{:g} to {:g})", j.dump(),
                               static_cast<double>(std::numeric_limits<T>::max()),
                               static_cast<double>(std::numeric_limits<T>::max())));
  m = static_cast<T>(d);
}

// Writes N floats in a row from out, so callers pass the first component of a vector whose
// components lie side by side. Elements are stored as they are read: if the third is bad, the
// first two have already changed.
template <int N>
void load_floats(float* out, const json& j, LoadContext& ctx, const std::string& path) {
  if (!j.is_array() || j.size() != N)
    ctx.fail(path, "expected an array of " + std::to_string(N) + " numbers");
  for (int i = 0; i < N; ++i) load_floating(out[i], j[i], ctx, path + "/" + std::to_string(i));
}

}  // namespace

void load_value(bool& m, const json& j, LoadContext& ctx, const std::string& path) {
  if (!j.is_boolean()) ctx.fail(path, "expected true or false");
  m = j.get<bool>();
}
// long and long long are distinct types even where they have the same width, so each standard
// integer type needs its own overload for calls to resolve without ambiguity.
void load_value(int& m, const json& j, LoadContext& ctx, const std::string& path) {
  load_integral(m, j, ctx, path);
}
void load_value(unsigned& m, const json& j, LoadContext& ctx, const std::string& path) {
  load_integral(m, j, ctx, path);
}
void load_value(long& m, const json& j, LoadContext& ctx, const std::string& path) {
  load_integral(m, j, ctx, path);
}
void load_value(unsigned long& m, const json& j, LoadContext& ctx, const std::string& path) {
  load_integral(m, j, ctx, path);
}
void load_value(long long& m, const json& j, LoadContext& ctx, const std::string& path) {
  load_integral(m, j, ctx, path);
}
void load_value(unsigned long long& m, const json& j, LoadContext& ctx, const std::string& path) {
  load_integral(m, j, ctx, path);
}
void load_value(float& m, const json& j, LoadContext& ctx, const std::string& path) {
  load_floating(m, j, ctx, path);
}
void load_value(double& m, const json& j, LoadContext& ctx, const std::string& path) {
  load_floating(m, j, ctx, path);
}

void load_value(std::string& m, const json& j, LoadContext& ctx, const std::string& path) {
  if (!j.is_string()) ctx.fail(path, "expected a string");
  m = j.get<std::string>();
}

void load_value(Text16& m, const json& j, LoadContext& ctx, const std::string& path) {
  if (!j.is_string()) ctx.fail(path, "expected a string");
  m = Text16::from_utf8(j.get<std::string>());
}

void load_value(glm::vec2& m, const json& j, LoadContext& ctx, const std::string& path) {
  load_floats<2>(&m.x, j, ctx, path);
}

void load_value(glm::vec3& m, const json& j, LoadContext& ctx, const std::string& path) {
  load_floats<3>(&m.x, j, ctx, path);
}

// A colour comes as hex text or as an array of numbers. The array form is not clamped to 0..1, so
// brighter values pass through.
void load_value(glm::vec4& m, const json& j, LoadContext& ctx, const std::string& path) {
  if (j.is_string()) {
    std::string s = j.get<std::string>();
    unsigned v = 0;
    // Length, hash sign and digits are all checked first because std::stoul would accept a sign, a
    // 0x prefix or trailing text.
    bool ok = s.size() == 7 || s.size() == 9;
    ok = ok && s[0] == '#';
    for (size_t i = 1; ok && i < s.size(); ++i)
      ok = std::isxdigit(static_cast<unsigned char>(s[i]));
    if (!ok) ctx.fail(path, "expected a colour \"#rrggbb\" or \"#rrggbbaa\"");
    v = static_cast<unsigned>(std::stoul(s.substr(1), nullptr, 16));
    // Six digits get an opaque alpha, so both forms unpack alike: "#ff8000" becomes 0xff8000ff,
    // which is (1, 0.502, 0, 1).
    if (s.size() == 7) v = (v << 8) | 0xFF;
    m = glm::vec4(((v >> 24) & 0xFF) / 255.0f, ((v >> 16) & 0xFF) / 255.0f,
                  ((v >> 8) & 0xFF) / 255.0f, (v & 0xFF) / 255.0f);
    return;
  }
  if (!j.is_array() || (j.size() != 3 && j.size() != 4))
    ctx.fail(path, "expected a colour [r, g, b] or [r, g, b, a]");
  // Alpha starts at 1 for three-element arrays. Reading into a local array leaves m untouched if
  // an element fails.
  float c[4] = {0, 0, 0, 1};
  for (size_t i = 0; i < j.size(); ++i)
    load_floating(c[i], j[i], ctx, path + "/" + std::to_string(i));
  m = glm::vec4(c[0], c[1], c[2], c[3]);
}

// Rotations are written as three Euler angles in degrees, not as four quaternion components: [0,
// 90, 0] is a yaw of 90 degrees.
void load_value(glm::quat& m, const json& j, LoadContext& ctx, const std::string& path) {
  glm::vec3 e;
  load_floats<3>(&e.x, j, ctx, path);
  m = quat_from_euler_deg(e);
}

// Returns the reference as text without looking it up, and null as no reference. The "#id" form is
// checked later, in LoadContext::resolve.
std::optional<std::string> load_reference(const json& j, LoadContext& ctx,
                                          const std::string& path) {
  if (j.is_null()) return std::nullopt;
  if (!j.is_string()) ctx.fail(path, "expected a reference \"#id\" or null");
  return j.get<std::string>();
}

Asset* load_asset_ref(const json& j, const std::type_info& want, LoadContext& ctx,
                      const std::string& path) {
  if (j.is_null()) return nullptr;
  if (!j.is_string()) ctx.fail(path, "expected an asset path or null");
  return ctx.load_asset(j.get<std::string>(), want, path);
}

size_t expect_array(const json& j, LoadContext& ctx, const std::string& path) {
  if (!j.is_array()) ctx.fail(path, "expected an array");
  return j.size();
}

const json& element_of(const json& array, size_t i) {
  // The library's const operator[] does not check the range, so i must be below the size that
  // expect_array returned.
  return array[i];
}

void expect_object(const json& j, LoadContext& ctx, const std::string& path) {
  if (!j.is_object()) ctx.fail(path, "expected an object");
}

// ---- content helpers ------------------------------------------------------------------------

Object* LoadContext::resolve(const std::string& ref, const std::string& path) const {
  // The shortest valid reference is the hash sign and one character. ids holds names without the
  // sign, so "#door" is looked up as "door".
  if (ref.size() < 2 || ref[0] != '#')
    fail(path, "expected a reference \"#id\", got \"" + ref + "\"");
  auto it = ids.find(ref.substr(1));
  if (it == ids.end())
    fail(path, "dangling reference " + ref + ": no object or component has that id in this file");
  // Safe to dereference only because fail does not return; the same holds for the type checks in
  // the loaders above.
  return it->second;
}

void LoadContext::defer_reference(void* target, AssignReference assign, std::string ref,
                                  std::string path) {
  // The queued call outlives this one, so it owns its ref and path. It keeps bare pointers to the
  // context and to target, so both must stay at their addresses until resolve_all has run: a
  // target inside a vector that grows in between would dangle.
  fixups.push_back([this, target, assign, ref = std::move(ref), path = std::move(path)] {
    assign(target, resolve(ref, path), *this, ref, path);
  });
}

// Call this once the objects and components of the file are in ids, since a reference to an id
// that is still absent fails.
void LoadContext::resolve_all() {
  // Fix-ups may add more (a template loaded while resolving); run until none are left.
  for (size_t i = 0; i < fixups.size(); ++i) fixups[i]();
  fixups.clear();
}

Asset* LoadContext::load_asset(const std::string& asset_path, const std::type_info& want,
                               const std::string& path) {
  // A context can exist without a content store; plain values and references still load then, but
  // an asset path is an error.
  if (!content) fail(path, "assets cannot be loaded here");
  return content->load_asset_in(asset_path, want, file, path);
}

}  // namespace prairie
