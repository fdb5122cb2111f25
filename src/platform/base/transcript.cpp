#include "platform/base/transcript.h"

namespace prairie {
namespace {
std::function<void(std::string_view, std::string_view)>& listener() {
  static std::function<void(std::string_view, std::string_view)> l;
  return l;
}
}  // namespace

void transcript_note(std::string_view category, std::string_view text) {
  if (auto& l = listener()) l(category, text);
}

void set_transcript_listener(std::function<void(std::string_view, std::string_view)> fn) {
  listener() = std::move(fn);
}

}  // namespace prairie
