#pragma once
// A loosely typed value: what operations take as their optional argument and what the
// automation script reads and writes through reflected fields.
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include <glm/vec3.hpp>

#include "platform/core/handle.h"

namespace prairie {

struct Value {
  std::variant<std::monostate, bool, int64_t, double, std::string, HandleId, glm::vec3> v;

  Value() = default;
  Value(bool b) : v(b) {}
  Value(int i) : v(int64_t{i}) {}
  Value(int64_t i) : v(i) {}
  Value(float f) : v(double{f}) {}
  Value(double d) : v(d) {}
  Value(std::string s) : v(std::move(s)) {}
  Value(const char* s) : v(std::string(s)) {}
  Value(HandleId h) : v(h) {}
  Value(glm::vec3 p) : v(p) {}

  bool is_none() const { return v.index() == 0; }
  bool is_number() const {
    return std::holds_alternative<int64_t>(v) || std::holds_alternative<double>(v);
  }
  bool is_string() const { return std::holds_alternative<std::string>(v); }
  bool is_handle() const { return std::holds_alternative<HandleId>(v); }
  // Conversions used when an argument meets a typed parameter; a none value gives the zero.
  int64_t as_int() const;
  double as_double() const;
  bool as_bool() const;
  std::string as_string() const;
  HandleId as_handle() const;
  std::string describe() const;  // for messages and transcripts
};

// A number written as text ("12", "-0.5"), or nothing when the text is not one.
std::optional<Value> number_in_text(const std::string& text);

// The value as a T when it fits: for an integer type a whole number within its range (never
// wrapped, no fraction dropped), for a floating type a finite number within its range. True
// and false are 1 and 0, none is 0 and a text is read as a number.
template <class T>
requires std::is_arithmetic_v<T> &&
    (!std::is_same_v<T, bool>)std::optional<T> number_as(const Value& v) {
  if (auto p = std::get_if<bool>(&v.v)) return static_cast<T>(*p ? 1 : 0);
  if (v.is_none()) return T{};
  if (auto p = std::get_if<std::string>(&v.v)) {
    std::optional<Value> n = number_in_text(*p);
    if (!n) return std::nullopt;
    return number_as<T>(*n);
  }
  if (auto p = std::get_if<int64_t>(&v.v)) {
    if constexpr (std::is_integral_v<T>) {
      if (!std::in_range<T>(*p)) return std::nullopt;
    }
    return static_cast<T>(*p);
  }
  if (auto p = std::get_if<double>(&v.v)) {
    double d = *p;
    if (!std::isfinite(d)) return std::nullopt;
    if constexpr (std::is_integral_v<T>) {
      // Compared as doubles: the lowest value and 2^digits are exact in a double.
      if (d != std::trunc(d) || d < static_cast<double>(std::numeric_limits<T>::lowest()) ||
          d >= std::ldexp(1.0, std::numeric_limits<T>::digits))
        return std::nullopt;
    } else {
      if (std::fabs(d) > static_cast<double>(std::numeric_limits<T>::max())) return std::nullopt;
    }
    return static_cast<T>(d);
  }
  return std::nullopt;
}

// Equality as the automation script means it: numbers within 1e-4, a none value equals an
// unset handle.
bool values_equal(const Value& a, const Value& b);

}  // namespace prairie
