// The log capture: a bounded ring of recent lines, numbered from the start of the run, with
// error lines kept apart so a flood of ordinary lines cannot hide one.
#include "platform/base/log.h"

#include <gtest/gtest.h>

namespace prairie {
namespace {

TEST(LogCaptureTest, KeepsTheRecentLinesAndEveryRecentError) {
  LogCapture& c = LogCapture::get();
  c.clear();
  uint64_t start = c.mark();
  c.add({0, LogLevel::kError, "the early error"});
  for (size_t i = 0; i < LogCapture::kKeep + 10; ++i)
    c.add({0, LogLevel::kInfo, "line " + std::to_string(i)});
  EXPECT_EQ(c.lines().size(), LogCapture::kKeep) << "bounded";
  EXPECT_EQ(c.mark(), start + LogCapture::kKeep + 11);
  EXPECT_FALSE(c.contains("the early error")) << "pushed out of the ring";
  EXPECT_TRUE(c.contains("line " + std::to_string(LogCapture::kKeep + 9)));

  auto errors = c.errors_since(start);
  ASSERT_EQ(errors.size(), 1u) << "still there for the runner";
  EXPECT_EQ(errors[0].text, "the early error");
  EXPECT_TRUE(c.errors_since(start + 1).empty());

  uint64_t before = c.mark();
  c.add({0, LogLevel::kWarn, "after the mark"});
  auto since = c.lines_since(before);
  ASSERT_EQ(since.size(), 1u);
  EXPECT_EQ(since[0].text, "after the mark");
  EXPECT_EQ(c.lines_since(start).size(), LogCapture::kKeep) << "a mark older than the ring";
  c.clear();
  EXPECT_TRUE(c.lines_since(before).empty());
  EXPECT_EQ(c.mark(), before + 1) << "numbering goes on after a clear";
}

}  // namespace
}  // namespace prairie
