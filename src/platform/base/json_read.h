#pragma once
// Parsing JSON the game reads from files (content, settings): comments allowed, syntax errors
// placed at a line and column, and nesting bounded so that no later recursive copy, build or
// print of the value can run out of stack.
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

namespace prairie {

// Deep enough for any hand-written file, shallow enough for every recursive walk.
constexpr int kMaxJsonDepth = 256;

class JsonTextError : public std::runtime_error {
 public:
  JsonTextError(std::string pointer, const std::string& message)
      : std::runtime_error(message), pointer_(std::move(pointer)) {}
  // The JSON path of the value that goes too deep; empty for a syntax error.
  const std::string& pointer() const { return pointer_; }

 private:
  std::string pointer_;
};

// Throws JsonTextError for bad syntax ("not valid JSON at line L, column C: ...") and for
// arrays or objects nested deeper than max_depth.
nlohmann::json parse_json_text(const std::string& text, int max_depth = kMaxJsonDepth);

}  // namespace prairie
