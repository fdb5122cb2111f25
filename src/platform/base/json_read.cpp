/*
 * Parses JSON text while a callback keeps a stack of the open arrays and objects, so that one
 * opened past the depth limit stops the parse and is named by its path. Depth and parser failures
 * both leave as JsonTextError.
 */
#include "json_read.h"

#include <vector>

namespace prairie {

namespace {

struct PathFrame {
  bool array = false;
  size_t index = 0;
  std::string key;
};

// Escaped as a JSON Pointer: key a/b under the root gives /a~1b.
std::string pointer_of(const std::vector<PathFrame>& frames) {
  std::string p;
  for (auto& f : frames) {
    p += '/';
    if (f.array) {
      p += std::to_string(f.index);
      continue;
    }
    for (char c : f.key) {
      if (c == '~')
        p += "~0";
      else if (c == '/')
        p += "~1";
      else
        p += c;
    }
  }
  return p;
}

std::string line_and_column(const std::string& text, size_t byte) {
  size_t line = 1, col = 1;
  for (size_t i = 0; i + 1 < byte && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      col = 1;
    } else {
      ++col;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(col);
}

}  // namespace

nlohmann::json parse_json_text(const std::string& text, int max_depth) {
  using Event = nlohmann::json::parse_event_t;
  // The parser itself keeps its own stack; the callback follows where it is so that a value
  // nested too deep is named by its path, and stops the parse there.
  std::vector<PathFrame> frames;
  auto follow = [&](int depth, Event ev, nlohmann::json& parsed) {
    switch (ev) {
      case Event::object_start:
      case Event::array_start:
        // depth is the number of containers already open: with max_depth 2, the third bracket of
        // [[[ arrives as 2 and throws with path /0/0.
        if (depth + 1 > max_depth)
          throw JsonTextError(pointer_of(frames),
                              "nested deeper than " + std::to_string(max_depth) + " levels");
        frames.push_back({ev == Event::array_start, 0, {}});
        break;
      case Event::key:
        if (!frames.empty() && parsed.is_string()) frames.back().key = parsed.get<std::string>();
        break;
      case Event::object_end:
      case Event::array_end:
        if (!frames.empty()) frames.pop_back();
        // A closed container is itself an element of the array around it, and gets no value event
        // of its own.
        if (!frames.empty() && frames.back().array) ++frames.back().index;
        break;
      case Event::value:
        if (!frames.empty() && frames.back().array) ++frames.back().index;
        break;
    }
    return true;
  };
  // The callback's JsonTextError is no nlohmann exception, so it passes both handlers with its
  // path intact.
  try {
    return nlohmann::json::parse(text, follow, true, /*ignore_comments=*/true);
  } catch (const nlohmann::json::parse_error& e) {
    throw JsonTextError("", "not valid JSON at " + line_and_column(text, e.byte) + ": " + e.what());
  } catch (const nlohmann::json::exception& e) {
    // A number past the range of a double, for one.
    throw JsonTextError("", std::string("not valid JSON: ") + e.what());
  }
}

}  // namespace prairie
