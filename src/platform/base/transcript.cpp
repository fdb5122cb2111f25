#include "transcript.h"

#include <fmt/format.h>

namespace prairie {
namespace {
std::function<void(std::string_view, std::string_view)>& listener() {
  static std::function<void(std::string_view, std::string_view)> l;
  return l;
}
}  // namespace

// One line per note: control characters (a typed ESC or newline, a NUL) are written as
// escapes, so text from a player or a file cannot break the line or drive the terminal.
std::string printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    unsigned char next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7F) {
      out += fmt::format("\\x{:02x}", c);
    } else if (c == 0xC2 && next >= 0x80 && next <= 0x9F) {  // a C1 control in UTF-8
      out += fmt::format("\\u{:04x}", next);
      ++i;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

void transcript_note(std::string_view category, std::string_view text) {
  if (auto& l = listener()) l(category, printable(text));
}

void set_transcript_listener(std::function<void(std::string_view, std::string_view)> fn) {
  listener() = std::move(fn);
}

}  // namespace prairie
