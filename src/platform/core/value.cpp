/*
 * Converts a Value to the type a caller asks for, falling back to a zero or empty result where
 * there is no sensible conversion, and compares two values loosely. Handles are looked up in the
 * HandleTable at the time of the call, so the truth, text and equality of a handle change once its
 * object is gone.
 */
#include "platform/core/value.h"

#include <cmath>

#include <fmt/format.h>

#include "platform/base/parse_number.h"
#include "platform/core/object.h"

namespace prairie {

std::optional<Value> number_in_text(const std::string& text) {
  // Integers are tried first, so "12" becomes an int64 and keeps full precision, while "-0.5"
  // falls through to the double.
  if (auto i = scan_int64(text)) return Value(*i);
  if (auto d = scan_double(text)) return Value(*d);
  return std::nullopt;
}

int64_t Value::as_int() const {
  if (auto p = std::get_if<int64_t>(&v)) return *p;
  // Saturated: a double past the range of an int64 has no value there.
  if (auto p = std::get_if<double>(&v)) {
    // Only NaN differs from itself. The upper test uses 2^63, which a double holds exactly, unlike
    // the int64 maximum; -2^63 is itself a valid int64, hence the strict comparison below.
    if (!(*p == *p)) return 0;
    if (*p >= 0x1p63) return std::numeric_limits<int64_t>::max();
    if (*p < -0x1p63) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(*p);
  }
  if (auto p = std::get_if<bool>(&v)) return *p ? 1 : 0;
  if (auto p = std::get_if<std::string>(&v)) {
    try {
      // std::stoll reads leading digits, so "12abc" gives 12; text without a number or out of
      // range throws and gives 0.
      return std::stoll(*p);
    } catch (...) {
      return 0;
    }
  }
  return 0;
}

double Value::as_double() const {
  if (auto p = std::get_if<double>(&v)) return *p;
  if (auto p = std::get_if<int64_t>(&v)) return static_cast<double>(*p);
  if (auto p = std::get_if<bool>(&v)) return *p ? 1.0 : 0.0;
  return 0.0;
}

bool Value::as_bool() const {
  if (auto p = std::get_if<bool>(&v)) return *p;
  if (is_number()) return as_double() != 0.0;
  if (auto p = std::get_if<HandleId>(&v)) return HandleTable::lookup(*p) != nullptr;
  return false;
}

std::string Value::as_string() const {
  if (auto p = std::get_if<std::string>(&v)) return *p;
  if (is_none()) return "";
  return describe();
}

HandleId Value::as_handle() const {
  if (auto p = std::get_if<HandleId>(&v)) return *p;
  return {};
}

std::string Value::describe() const {
  struct V {
    std::string operator()(std::monostate) const { return "none"; }
    std::string operator()(bool b) const { return b ? "true" : "false"; }
    std::string operator()(int64_t i) const { return std::to_string(i); }
    std::string operator()(double d) const { return fmt::format("{:g}", d); }
    std::string operator()(const std::string& s) const { return "\"" + s + "\""; }
    std::string operator()(HandleId h) const {
      Object* o = HandleTable::lookup(h);
      return o ? o->describe() : "none";
    }
    std::string operator()(glm::vec3 p) const {
      return fmt::format("({:g}, {:g}, {:g})", p.x, p.y, p.z);
    }
  };
  return std::visit(V{}, v);
}

bool values_equal(const Value& a, const Value& b) {
  auto unset = [](const Value& x) {
    return x.is_none() || (x.is_handle() && HandleTable::lookup(x.as_handle()) == nullptr);
  };
  // A handle to a destroyed object counts as unset, so it equals none and other dead handles.
  if (unset(a) || unset(b)) return unset(a) && unset(b);
  if (a.is_number() && b.is_number()) return std::fabs(a.as_double() - b.as_double()) <= 1e-4;
  if (std::holds_alternative<bool>(a.v) || std::holds_alternative<bool>(b.v)) {
    if (a.is_string() || b.is_string()) return false;
    // Against a bool, a number counts by its truth: true equals 5, and false equals 0.
    return a.as_bool() == b.as_bool();
  }
  if (a.is_string() && b.is_string()) return a.as_string() == b.as_string();
  if (a.is_handle() && b.is_handle()) return a.as_handle() == b.as_handle();
  if (auto pa = std::get_if<glm::vec3>(&a.v)) {
    if (auto pb = std::get_if<glm::vec3>(&b.v)) {
      return std::fabs(pa->x - pb->x) <= 1e-4 && std::fabs(pa->y - pb->y) <= 1e-4 &&
             std::fabs(pa->z - pb->z) <= 1e-4;
    }
  }
  return false;
}

}  // namespace prairie
