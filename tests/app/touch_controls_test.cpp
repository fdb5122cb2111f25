// Keys pressing the content's on-screen controls: which control an action's key finds, and
// what a press and release deliver to it.
#include <gtest/gtest.h>

#include "app/key_bindings.h"
#include "app/touch_controls.h"
#include "app/ui_layout.h"
#include "platform/media/ui.h"
#include "platform/test_support.h"

namespace prairie {
namespace {

class TouchControlsTest : public ::testing::Test {
 protected:
  GameObject* control(const char* name, GameObject* parent = nullptr) {
    GameObject* g = e.create_object(name, parent ? parent : canvas);
    g->add_component<RectTransform>();
    g->add_component<Image>();
    return g;
  }
  std::map<std::string, GameObject*> shown() {
    return touch_controls_on_screen(layout_canvases(e, {1280, 720}));
  }
  Engine e{testing::bare_options()};
  GameObject* canvas = [this] {
    GameObject* c = e.create_object("Canvas");
    c->add_component<Canvas>();
    return c;
  }();
};

TEST_F(TouchControlsTest, EachActionFindsTheControlThatIsShowing) {
  GameObject* inputs = e.create_object("mobileInputs", canvas);
  GameObject* foot_jump = control("playerjump", inputs);
  GameObject* horse_jump = control("Horsejump", inputs);
  GameObject* sprint = control("HorseSprintBtn", inputs);
  GameObject* dismount = control("mobiledismount", inputs);
  GameObject* call = control("HorseCalled", inputs);  // names compare without case
  control("kickpunchbtn", inputs);                    // no key of its own
  horse_jump->set_active(false);

  auto s = shown();
  EXPECT_EQ(s["jump"], foot_jump);
  EXPECT_EQ(s["sprint"], sprint);
  EXPECT_EQ(s["mount"], dismount);
  EXPECT_EQ(s["call_horse"], call);
  EXPECT_EQ(s.count("fire"), 0u);
  EXPECT_EQ(s.size(), 4u);

  // Riding: the game swaps the jump buttons.
  foot_jump->set_active(false);
  horse_jump->set_active(true);
  EXPECT_EQ(shown()["jump"], horse_jump);

  // With no jump control the jump key fires.
  horse_jump->set_active(false);
  GameObject* fire = control("firebutton", inputs);
  s = shown();
  EXPECT_EQ(s["fire"], fire);
  EXPECT_EQ(s["jump"], fire);

  // Next to a character the talk button takes the mount key, wherever it lies in the layout.
  GameObject* talk = control("TalkButton");
  EXPECT_EQ(shown()["mount"], talk);
  talk->set_active(false);
  EXPECT_EQ(shown()["mount"], dismount);

  inputs->set_active(false);
  EXPECT_TRUE(shown().empty()) << "hidden touch controls take no keys";
}

TEST_F(TouchControlsTest, AKeyTapsButtonsAndHoldsHoldButtons) {
  GameObject* fire = control("firebutton");
  int clicks = 0;
  fire->add_component<Button>()->onClick.add_listener([&] { ++clicks; });
  GameObject* sprint = control("playersprint");
  auto* hold = sprint->add_component<EventTrigger>();
  GameObject* mount = control("mobilemount");
  auto* locked = mount->add_component<Button>();
  locked->interactable = false;
  int mounts = 0;
  locked->onClick.add_listener([&] { ++mounts; });

  TouchControls t;
  t.update(layout_canvases(e, {1280, 720}));
  EXPECT_TRUE(t.press(e, "fire"));
  EXPECT_EQ(clicks, 1) << "the press is the tap";
  t.release(e, "fire");
  EXPECT_EQ(clicks, 1);

  EXPECT_TRUE(t.press(e, "sprint"));
  EXPECT_TRUE(hold->held());
  t.release(e, "sprint");
  EXPECT_FALSE(hold->held());

  EXPECT_TRUE(t.press(e, "mount")) << "the control takes the key even when it cannot be used";
  EXPECT_EQ(mounts, 0);
  EXPECT_FALSE(t.press(e, "call_horse")) << "no control: the key goes to the game";

  // A control switched off or destroyed after the frame that found it takes no key, and a
  // control let go of after it went away is no harm.
  EXPECT_TRUE(t.press(e, "sprint"));
  e.destroy(sprint);
  e.step(1.0f / 60);
  t.release_all(e);
  EXPECT_FALSE(t.press(e, "sprint"));
  fire->set_active(false);
  EXPECT_FALSE(t.press(e, "fire"));
  EXPECT_EQ(clicks, 1);
}

TEST(KeyBindingsActions, AKeyNamesTheActionBoundToIt) {
  KeyBindings b;
  EXPECT_EQ(b.actions_for_key("space"), std::vector<std::string>{"jump"});
  EXPECT_EQ(b.actions_for_key("e"), std::vector<std::string>{"mount"});
  ASSERT_TRUE(b.bind("call_horse", "e"));
  EXPECT_EQ(b.actions_for_key("e"), std::vector<std::string>{"call_horse"});
  EXPECT_EQ(b.actions_for_key("h"), std::vector<std::string>{"mount"}) << "the actions swapped";
  EXPECT_TRUE(b.actions_for_key("x").empty());
}

}  // namespace
}  // namespace prairie
