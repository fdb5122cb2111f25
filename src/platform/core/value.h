#pragma once
// A loosely typed value: what operations take as their optional argument and what the
// automation script reads and writes through reflected fields.
#include <cstdint>
#include <string>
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

// Equality as the automation script means it: numbers within 1e-4, a none value equals an
// unset handle.
bool values_equal(const Value& a, const Value& b);

}  // namespace prairie
