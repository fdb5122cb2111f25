// The talk prompt and the search for the nearest character on small fixtures built in code.
#include "game/story/npc_interaction.h"

#include <gtest/gtest.h>

#include "game/story/dialog.h"
#include "game/story/level_manager.h"
#include "platform/core/engine.h"
#include "platform/test_support.h"
#include "platform/world/collider.h"

namespace prairie {
namespace {

using testing::bare_options;

// Members are built in the order they are declared, so the engine must stay first: the later
// initialisers create their objects in it. It is also destroyed last.
struct Town {
  Engine e{bare_options()};
  GameObject* player = e.create_object("Player");
  Rider* rider = player->add_component<Rider>();
  PlayerInteractable* finder = player->add_component<PlayerInteractable>();
  GameObject* horse = e.create_object("Horse");
  Mount* mount = horse->add_component<Mount>();
  GameObject* container = e.create_object("Prompt");
  GameObject* button = e.create_object("TalkButton", container);
  GameObject* info = e.create_object("MountedHint");
  GameObject* controller = e.create_object("StoryController");
  LevelManager* lm = nullptr;

  Town() {
    button->add_component<Button>();
    container->set_active(false);
    info->set_active(false);
    GameObject* ui = e.create_object("PromptLogic");
    // The object stays off until its references are set, so the prompt logic first runs with all
    // of them in place.
    ui->set_active(false);
    auto* p = ui->add_component<PlayerInteractUI>();
    // These three fields are reached by name through the type information, so renaming one in the
    // component means changing the string here as well.
    const TypeInfo& t = *p->type();
    t.find_field("containerObject")->set(p, Value(container->handle_id()));
    t.find_field("infoObject")->set(p, Value(info->handle_id()));
    t.find_field("playerInteract")->set(p, Value(finder->handle_id()));
    p->interactButton = Handle<Button>(button->get_component<Button>());
    ui->set_active(true);
    // The story controller is only asked whether a level runs: it stays switched off.
    controller->set_active(false);
    lm = controller->add_component<LevelManager>();
    // The instance is set by hand, as a switched-off controller is not counted on to register
    // itself.
    LevelManager::Instance = Handle<LevelManager>(lm);
    e.step(1.0f / 60);
  }
  // The three handles are static and outlive the town. Left set, they would carry over into the
  // next test, whose objects belong to another engine.
  ~Town() {
    LevelManager::Instance = {};
    PlayerInteractable::Instance = {};
    PlayerInteractUI::instance = {};
  }
  // With a radius of 0.3, a character at 2.5 ends at 2.2 and stays outside the two units; a much
  // wider one at the same place would still be found.
  GameObject* npc(const char* name, glm::vec3 at) {
    GameObject* g = e.create_object(name);
    g->set_position(at);
    // Slim: the search counts a collider whose surface reaches into the sphere.
    g->add_component<SphereCollider>()->radius = 0.3f;
    g->add_component<NPCInteractable>();
    return g;
  }
  void frame() { e.step(1.0f / 60); }
  // Both objects are needed: the container and the button are switched separately, and on
  // horseback it is the button that must be off.
  bool prompt() const { return container->active_self() && button->active_self(); }
};

// The crate at 0.2 is closer than both characters, so the search has to skip what cannot talk
// before it compares distances; then 1.0 beats 1.5.
TEST(PlayerInteractable, TheNearestTalkableCharacterWithinTwoUnits) {
  Town t;
  GameObject* far = t.npc("Far", {1.5f, 0, 0});
  GameObject* near = t.npc("Near", {0, 0, 1.0f});
  GameObject* crate = t.e.create_object("Crate");  // a collider that cannot talk
  crate->set_position({0.2f, 0, 0});
  crate->add_component<BoxCollider>();
  t.frame();
  Interactable* found = t.finder->GetInteractableObject();
  ASSERT_TRUE(found);
  EXPECT_EQ(found->GetTransform(), near);
  near->set_position({0, 0, 2.5f});
  far->set_position({2.5f, 0, 0});
  // The step lets the moved colliders take effect before the search asks for them.
  t.frame();
  EXPECT_EQ(t.finder->GetInteractableObject(), nullptr);
  t.frame();
  EXPECT_FALSE(t.prompt());
}

TEST(PlayerInteractUI, PromptOnFootHintOnHorsebackNothingWhileALevelRuns) {
  Town t;
  t.npc("Sheriff", {1, 0, 0});
  t.frame();
  EXPECT_TRUE(t.prompt());
  EXPECT_FALSE(t.info->active_self());

  // Mounting can fail, and the checks after it would then describe a player on foot, so its result
  // is asserted.
  ASSERT_TRUE(t.rider->mount_on(t.mount));
  t.frame();
  EXPECT_TRUE(t.info->active_self());
  EXPECT_FALSE(t.button->active_self());

  t.rider->dismount();
  t.frame();
  EXPECT_TRUE(t.prompt());
  EXPECT_FALSE(t.info->active_self());

  t.lm->isLevelStarted = true;
  t.frame();
  EXPECT_FALSE(t.container->active_self());
  EXPECT_FALSE(t.info->active_self());
  // Mounting again while the level runs tests the hint on its own: the check before it was made on
  // foot, where the hint is off anyway.
  ASSERT_TRUE(t.rider->mount_on(t.mount));
  t.frame();
  EXPECT_FALSE(t.container->active_self());
  EXPECT_FALSE(t.info->active_self()) << "no hint while a level runs either";
}

TEST(StoryTalkContent, TheSheriffTemplateTalksAndHisConversationsLoad) {
  EngineOptions o;
  o.content_dir = PRAIRIE_CONTENT_DIR;
  Engine e{o};
  GameObject* g = e.instantiate(*e.content().load<Template>("templates/story_npc_sheriff.json"));
  // The lookup asks for the base type, which is the type the nearest-character search returns, so
  // any kind of talkable component satisfies it.
  EXPECT_TRUE(g->get_component<Interactable>());
  for (const char* path :
       {"data/story_talk/sheriff_first.json", "data/story_talk/sheriff_later.json"})
    EXPECT_FALSE(e.content().load<Conversation>(path)->sentences.empty()) << path;
}

}  // namespace
}  // namespace prairie
