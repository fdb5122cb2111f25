// The callback drain the services share: a failing callback is logged and the rest still run;
// what a callback queues while the batch runs waits for the next drain.
#include "platform/base/callbacks.h"

#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "platform/base/log.h"

namespace prairie {
namespace {

TEST(DrainCallbacks, RunsTheBatchInOrderPastAFailureAndLeavesLaterOnesQueued) {
  LogCapture::ensure_installed();
  uint64_t mark = LogCapture::get().mark();
  std::vector<std::function<void()>> queue;
  std::string ran;
  queue.push_back([&] { ran += "a"; });
  queue.push_back([&] { throw std::runtime_error("out of film"); });
  queue.push_back([&] {
    ran += "c";
    queue.push_back([&] { ran += "d"; });  // queued during the drain
  });

  drain_callbacks(queue, "camera");
  EXPECT_EQ(ran, "ac");
  auto errors = LogCapture::get().errors_since(mark);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].text, "camera: a callback failed: out of film");
  ASSERT_EQ(queue.size(), 1u);

  drain_callbacks(queue, "camera");
  EXPECT_EQ(ran, "acd");
  EXPECT_TRUE(queue.empty());
}

}  // namespace
}  // namespace prairie
