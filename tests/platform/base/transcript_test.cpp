// Transcript notes stay one printable line whatever text they carry.
#include "platform/base/transcript.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace prairie {
namespace {

TEST(Transcript, ControlCharactersAreWrittenAsEscapes) {
  struct Case {
    std::string text, printed;
  };
  for (const Case& c :
       {Case{"Calamity", "Calamity"}, Case{"A\x1b[31mB", "A\\x1b[31mB"},
        Case{"one\ntwo\tthree", "one\\ntwo\\tthree"}, Case{std::string("N\0L", 3), "N\\x00L"},
        Case{"del\x7f", "del\\x7f"}, Case{"c1\xC2\x9B", "c1\\u009b"},
        Case{"horse \xF0\x9F\x90\xB4 \xC3\xA9", "horse \xF0\x9F\x90\xB4 \xC3\xA9"}}) {
    SCOPED_TRACE(c.printed);
    EXPECT_EQ(printable(c.text), c.printed);
  }
  std::vector<std::string> seen;
  set_transcript_listener([&](std::string_view, std::string_view t) { seen.emplace_back(t); });
  transcript_note("store", "Username = \"A\x1b[2JB\"");
  // The listener holds `seen` by reference, so it is taken off before that vector goes away.
  set_transcript_listener(nullptr);
  EXPECT_EQ(seen, std::vector<std::string>{"Username = \"A\\x1b[2JB\""});
}

}  // namespace
}  // namespace prairie
