/*
 * Feeds key, pointer and scroll events to an Input and checks what can be read after each
 * begin_frame(). Press and release edges last one frame, while the held state stays until a
 * release is taken in. A press and release queued together are spread over two frames, so the
 * press can still be seen.
 */
#include "platform/base/input.h"

#include <gtest/gtest.h>

namespace prairie {
namespace {

TEST(InputTest, KeysArePressedOnceHeldAndReleased) {
  Input in;
  in.queue_key("space", true);
  in.begin_frame();
  EXPECT_TRUE(in.get_key_down("space"));
  EXPECT_TRUE(in.get_key("space"));
  in.begin_frame();
  EXPECT_FALSE(in.get_key_down("space"));
  EXPECT_TRUE(in.get_key("space"));
  in.queue_key("space", false);
  in.begin_frame();
  EXPECT_TRUE(in.get_key_up("space"));
  EXPECT_FALSE(in.get_key("space"));
  // A tap is seen held for exactly one frame, then released.
  in.queue_key_tap("e");
  in.begin_frame();
  EXPECT_TRUE(in.get_key_down("e") && in.get_key("e"));
  in.begin_frame();
  EXPECT_TRUE(in.get_key_up("e"));
  EXPECT_FALSE(in.get_key("e"));
}

TEST(InputTest, PointerPressInOneFeedIsSeenForAFrameAndReported) {
  Input in;
  std::vector<glm::vec2> presses;
  in.set_press_listener([&](glm::vec2 p) { presses.push_back(p); });
  in.queue_pointer({10, 20}, true);
  in.queue_pointer({10, 20}, false);
  in.begin_frame();
  EXPECT_TRUE(in.pointer_pressed() && in.pointer_held());
  EXPECT_FALSE(in.pointer_released());
  in.begin_frame();
  EXPECT_TRUE(in.pointer_released());
  EXPECT_FALSE(in.pointer_held() || in.pointer_pressed());
  in.begin_frame();
  EXPECT_FALSE(in.pointer_released());
  // The listener ran once for the whole click, with the position of the press; the release did not
  // call it.
  EXPECT_EQ(presses, (std::vector<glm::vec2>{{10, 20}}));
  // Holding does not press again.
  in.queue_pointer({1, 1}, true);
  in.begin_frame();
  in.queue_pointer_move({5, 5});
  in.begin_frame();
  EXPECT_EQ(presses.size(), 2u);
  EXPECT_TRUE(in.pointer_held());
}

TEST(InputTest, AxesFollowPointerMotionAndScrollLastsOneFrame) {
  Input in;
  // The first move sets the position that the next one is measured from.
  in.queue_pointer_move({100, 100});
  in.begin_frame();
  in.queue_pointer_move({130, 80});
  in.queue_scroll(1.5f);
  in.begin_frame();
  // The axis is a tenth of the motion: 130 - 100 = 30 gives 3, and 80 - 100 = -20 gives -2.
  EXPECT_FLOAT_EQ(in.get_axis("Mouse X"), 3.0f);
  EXPECT_FLOAT_EQ(in.get_axis("Mouse Y"), -2.0f);
  EXPECT_FLOAT_EQ(in.get_axis("Mouse ScrollWheel"), 1.5f);
  in.begin_frame();
  EXPECT_FLOAT_EQ(in.get_axis("Mouse X"), 0.0f);
  EXPECT_FLOAT_EQ(in.get_axis("Mouse ScrollWheel"), 0.0f);
  EXPECT_FLOAT_EQ(in.get_axis("Unknown"), 0.0f);
}

}  // namespace
}  // namespace prairie
