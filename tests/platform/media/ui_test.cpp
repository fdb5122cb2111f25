// Interface controls: 16-bit text units, buttons wired from content and from code, and pointer
// down and up for hold buttons.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/media/ui.h"
#include "platform/test_support.h"

namespace prairie::testing {
namespace {

// Exercises text, buttons and pointer triggers on objects under one live canvas. Controls are
// mostly built from inline JSON, whose listeners point at a Recorder beside them; a click or a
// press then shows up in the Recorder's fired total and in the shared hook log. The log outlives a
// single test, so it is emptied before each one.
class UiTest : public ::testing::Test {
 protected:
  void SetUp() override { hook_log().clear(); }
  // Builds objects from inline content under a live root.
  GameObject* build(const json& j) {
    LoadContext ctx;
    ctx.file = "inline";
    ctx.content = &e.content();
    auto go = e.content().build_object(j, ctx, "");
    // References such as \"#rec\" are resolved once the whole object is built and before it joins
    // the live tree, so listeners have their targets by then.
    ctx.resolve_all();
    return root->add_child(std::move(go));
  }
  Engine e{bare_options()};
  GameObject* root = e.create_object("Canvas");
};

TEST_F(UiTest, TextCountsSixteenBitUnitsAndConvertsAtTheEdges) {
  auto* t = root->add_component<Text>();
  t->set_text_utf8("Hi ");
  t->append_utf8("\xF0\x9F\x90\x8E");  // a horse, outside the basic plane
  t->append(u'!');
  // Three units for \"Hi \", two for the horse and one for the mark make six, though the UTF-8
  // form is eight bytes long.
  EXPECT_EQ(t->length(), 6u) << "the horse counts two units";
  EXPECT_EQ(t->utf8(), "Hi \xF0\x9F\x90\x8E!");
  EXPECT_TRUE(t->equals(Text16::from_utf8("Hi \xF0\x9F\x90\x8E!")));
  // Four units end between the horse's two halves, so the cut counts units and not whole
  // characters.
  EXPECT_EQ(t->text.substr(0, 4).length(), 4u);
  t->clear();
  EXPECT_EQ(t->length(), 0u);
}

TEST_F(UiTest, ButtonRunsContentListenersThenCodeListenersOnlyWhenInteractable) {
  GameObject* g = build(json::parse(R"({
    "name": "Ok",
    "components": [
      {"type": "Recorder", "id": "rec", "fields": {"label": "ok"}},
      {"type": "Button", "fields": {"onClick": [{"target": "#rec", "call": "Recorder.FireWith", "arg": 2}]}}]})"));
  auto* b = g->get_component<Button>();
  auto* r = g->get_component<Recorder>();
  b->onClick.add_listener([&] { hook_log().push_back("code"); });
  // Drops whatever was logged during the build, leaving only the click to compare.
  hook_log().clear();
  EXPECT_TRUE(b->click());
  EXPECT_EQ(hook_log(), (std::vector<std::string>{"ok:call2", "code"}));
  b->interactable = false;
  EXPECT_FALSE(b->click());
  // FireWith added its argument 2 once; the refused click added nothing.
  EXPECT_EQ(r->fired, 2);
}

TEST_F(UiTest, PointerDownAndUpReachEventTriggersAndHoldBehaviours) {
  GameObject* g = build(json::parse(R"({
    "name": "Hold",
    "components": [
      {"type": "Recorder", "id": "rec"},
      {"type": "EventTrigger", "fields": {
        "onPointerDown": [{"target": "#rec", "call": "Recorder.Fire"}],
        "onPointerUp": [{"target": "#rec", "call": "Recorder.FireWith", "arg": 10}]}}]})"));
  auto* trig = g->get_component<EventTrigger>();
  auto* r = g->get_component<Recorder>();
  send_pointer_down(*g);
  EXPECT_TRUE(trig->held());
  EXPECT_EQ(r->fired, 1);
  send_pointer_up(*g);
  // 1 from the press plus 10 from the release.
  EXPECT_EQ(r->fired, 11);
  send_pointer_up(*g);
  EXPECT_EQ(r->fired, 11) << "a release without a press does nothing";

  // A press that began still ends when the control was switched off meanwhile.
  send_pointer_down(*g);
  trig->set_enabled(false);
  send_pointer_up(*g);
  // The second pair adds 1 and 10 again: 11 + 11 = 22.
  EXPECT_EQ(r->fired, 22);
  EXPECT_FALSE(trig->held());
  send_pointer_down(*g);
  EXPECT_EQ(r->fired, 22) << "a switched-off control takes no press";
}

}  // namespace
}  // namespace prairie::testing
