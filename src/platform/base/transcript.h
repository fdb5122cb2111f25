#pragma once
// A run's transcript: what happened that a tester reads (scene loads, store writes, links,
// analytics events, sounds...). Services note lines here; the headless runner prints them.
#include <functional>
#include <string>
#include <string_view>

namespace prairie {

void transcript_note(std::string_view category, std::string_view text);
// The text with control characters escaped ("\\n", "\\x1b"), as every note is written.
std::string printable(std::string_view text);
void set_transcript_listener(
    std::function<void(std::string_view category, std::string_view text)> fn);

}  // namespace prairie
