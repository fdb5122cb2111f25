// The story's trigger volumes and scripted events over the real story scene: each zone tag's
// dispatch, the doors, the buggy hand-over, the timed completions, the race, checkpoints,
// wrong-way arrows and the level number on the complete panel.
#include "game/story/player_triggers.h"

#include "game/story/finish_trigger.h"
#include "game/story/story_fixture.h"
#include "platform/media/animation.h"
#include "platform/packages/riding.h"
#include "platform/packages/waypoint.h"
#include "platform/world/collider.h"

namespace prairie {
namespace {

// Crossings are made by handing a collider straight to the trigger methods, so nothing has to be
// moved and the result can be read in the same frame. Time passes only where a test plays it.
class StoryTriggers : public testing::StoryFixture {
 protected:
  LevelManager* lm = nullptr;
  Player* player = nullptr;
  // The count runs on through several begin calls in one test, so the 1 in the door test covers
  // both its walk and its ride.
  int dismounts = 0;

  // Both pointers are fetched anew on every call, so after a second begin use these and none kept
  // from before. The listener is added to the manager of the current start.
  LevelManager& begin(int level, int stage) {
    lm = &start(level, stage);
    GameObject* p = lm->Player.get();
    player = p->get_component<Player>();
    if (!player) player = p->add_component<Player>();
    lm->Dismount.add_listener([this] { ++dismounts; });
    return *lm;
  }
  // The tag alone selects what the player does with the volume; the object's name serves only for
  // reading.
  Collider* volume(const char* tag) {
    GameObject* g = e->create_object(std::string(tag) + "Volume");
    g->set_tag(tag);
    auto* c = g->add_component<BoxCollider>();
    c->is_trigger = true;
    return c;
  }
  Rider* rider() { return lm->Player.get()->get_component<Rider>(); }
  // False means that the rider or the mount was not there, or that mounting failed. Callers assert
  // it, since a test of riding would otherwise go on with a player on foot.
  bool ride() {
    Mount* m = lm->brownhorse.get()->get_component<Mount>();
    return rider() && m && rider()->mount_on(m);
  }
  // The doors on the story's door controller, whose four triggers the door zone sets.
  void story_doors() {
    auto* c = e->content().load<AnimatorController>("models/door_animator.json");
    // The manager's own door handles are replaced, so the zone's code acts on these two animators.
    // Each door stays off until its controller is assigned and so starts with it.
    for (Handle<Animator>* d : {&lm->Leftdoor, &lm->Rightdoor}) {
      GameObject* g = e->create_object("Door");
      g->set_active(false);
      auto* a = g->add_component<Animator>();
      a->controller = c;
      g->set_active(true);
      *d = Handle<Animator>(a);
    }
  }
  // A trigger set on a door this frame (the door's controller uses it up in its own step).
  static bool door_trigger(const Handle<Animator>& door, const char* name) {
    // A door that is not set also reads as false, so story_doors has to run before a test that
    // expects no trigger.
    return door.get() && door.get()->get_bool(name);
  }
};

TEST_F(StoryTriggers, EachZoneTagReachesItsOperationAndSpendsItsVolume) {
  struct Case {
    const char* tag;
    int level;
    bool stays;
  };
  for (const Case& c :
       {Case{"Zone", 0, false}, Case{"RoundZoneRed", 10, false}, Case{"BuggyParked", 3, false},
        Case{"bearZone", 3, false}, Case{"Train1Zone", 4, false}, Case{"Woodenbridge", 7, false},
        Case{"Zone1", 0, true}, Case{"Untagged", 0, true}}) {
    SCOPED_TRACE(c.tag);
    begin(c.level, 3);
    Collider* v = volume(c.tag);
    // The zones are indexed by level, so the RoundZoneRed case works on the zone of level 10.
    GameObject* zone = lm->LevelZone[static_cast<size_t>(c.level)].get();
    if (std::string(c.tag) == "RoundZoneRed") {
      // Both children are switched on first, so finding them off afterwards can only come from the
      // crossing.
      zone->child(0)->set_active(true);
      zone->child(1)->set_active(true);
    }
    // The cutscene routine switches this canvas off. Putting it on beforehand makes the check
    // below depend on the crossing and not on how the scene was saved.
    set_active(lm->canvas2, true);
    player->on_trigger_enter(*v);
    // A volume that has done its work is switched off so that it cannot fire again. The door zone
    // stays for the next visit, and a tag without an operation leaves its volume alone.
    EXPECT_EQ(v->owner()->active_self(), c.stays);
    std::string tag = c.tag;
    if (tag == "Zone" || tag == "RoundZoneRed" || tag == "Train1Zone") {
      EXPECT_FALSE(lm->canvas2.get()->active_self()) << "the level's cutscene routine started";
    }
    if (tag == "RoundZoneRed") {
      EXPECT_FALSE(zone->child(0)->active_self());
      EXPECT_FALSE(zone->child(1)->active_self());
    }
    if (tag == "BuggyParked") {
      EXPECT_EQ(stored(keys::switchscene), 1);
      EXPECT_TRUE(lm->buggyhasbeenParkedinfo.get()->active_self());
    }
  }
}

TEST_F(StoryTriggers, RidingIntoAZoneRaisesTheDismountFirst) {
  begin(0, 3);
  ASSERT_TRUE(ride());
  player->on_trigger_enter(*volume("Zone"));
  // One crossing raises exactly one dismount and still goes on to the cutscene, which the canvas
  // going off shows.
  EXPECT_EQ(dismounts, 1);
  EXPECT_FALSE(lm->canvas2.get()->active_self());
}

TEST_F(StoryTriggers, AZoneWithoutAStoryControllerDoesNothingAndStays) {
  e->load_scene_now(2);
  e->step(1.0f / 60);
  // Scene 2 has no story controller, and the static instance must not still lead to one from an
  // earlier story scene. The player is made by hand because begin needs a manager.
  ASSERT_FALSE(LevelManager::Instance.get());
  GameObject* p = e->create_object("Player");
  auto* pl = p->add_component<Player>();
  Collider* v = volume("Zone");
  pl->on_trigger_enter(*v);
  // The volume is not spent, as no operation was carried out for it.
  EXPECT_TRUE(v->owner()->active_self());
}

TEST_F(StoryTriggers, TheDoorZoneOpensOnFootClosesOnLeavingAndWarnsOnHorseback) {
  begin(0, 3);
  story_doors();
  Collider* door = volume("Zone1");
  player->on_trigger_enter(*door);
  EXPECT_TRUE(door_trigger(lm->Leftdoor, "DoorLeftOpen"));
  EXPECT_TRUE(door_trigger(lm->Rightdoor, "RightOpenDoor"));
  EXPECT_FALSE(lm->infomessage.get()->active_self());
  // The exit comes without a step in between, so the closing triggers are seen before the
  // controllers can use them up.
  player->on_trigger_exit(*door);
  EXPECT_TRUE(door_trigger(lm->Leftdoor, "DoorLeftClose"));
  EXPECT_TRUE(door_trigger(lm->Rightdoor, "RightCloseDoor"));

  // The second half starts anew with fresh doors, because the open triggers set above could still
  // be pending and would spoil the checks for false.
  begin(0, 3);
  story_doors();
  ASSERT_TRUE(ride());
  player->on_trigger_enter(*volume("Zone1"));
  EXPECT_EQ(dismounts, 1);
  EXPECT_TRUE(lm->infomessage.get()->active_self());
  EXPECT_FALSE(door_trigger(lm->Leftdoor, "DoorLeftOpen"));
  EXPECT_FALSE(door_trigger(lm->Rightdoor, "RightOpenDoor"));
}

// Counted from the parking, the message gives way to the loading screen between 3.9 s and 4.1 s,
// and by 7.1 s the screen is gone and the 250 coins are paid.
TEST_F(StoryTriggers, ParkingTheBuggyAtLevelThreeHandsOverToTheMissions) {
  begin(3, 3);
  int coins = this->coins();
  player->on_trigger_enter(*volume("BuggyParked"));
  // The hand-over is stored at once, long before the payment, and is still set when the OK button
  // is pressed.
  EXPECT_EQ(stored(keys::switchscene), 1);
  play(3.9);
  EXPECT_TRUE(lm->buggyhasbeenParkedinfo.get()->active_self());
  play(0.2);
  EXPECT_FALSE(lm->buggyhasbeenParkedinfo.get()->active_self());
  EXPECT_TRUE(lm->horseLoadingScreen.get()->active_self());
  EXPECT_EQ(this->coins(), coins);
  play(3.0);
  EXPECT_FALSE(lm->horseLoadingScreen.get()->active_self());
  EXPECT_EQ(this->coins(), coins + 250);
  // The level goes from 3 straight to 5, and the stage is stored as 5 with it.
  EXPECT_EQ(stored(keys::LevelNumber), 5);
  EXPECT_EQ(stored(keys::LevelRestart), 5);
  EXPECT_EQ(stored(keys::switchscene), 1);
  EXPECT_EQ(events("Level_9_completed"), 1);
  EXPECT_TRUE(lm->LevelCompletePanel.get()->active_self());
  lm->LevelCompleteOkBtn();
  play(0.1);
  EXPECT_EQ(e->active_scene()->build_index(), 2) << "the OK goes to the mission scene";
}

// All three operations share one timetable: the loading screen appears about 2 s after the call,
// and the payment comes at about 5 s, between the plays ending at 4.9 s and 5.1 s. Level 4 pays
// its 200 but keeps its level and stage and logs nothing.
TEST_F(StoryTriggers, TimedCompletionsOfLevelsFourToSix) {
  struct Case {
    int level;
    const char* op;
    int paid, level_after, stage_after;
    const char* event;
    bool shop;
  };
  for (const Case& c : {Case{4, "fithcomplete", 200, 4, 3, nullptr, false},
                        Case{5, "sixthcomlete", 250, 6, 4, "Level_10_completed", true},
                        Case{6, "seventhcomplete", 300, 7, 4, "Level_11_completed", false}}) {
    SCOPED_TRACE(c.op);
    begin(c.level, 3);
    e->store().set_int(keys::LevelNumber, c.level);  // the stage set-up of level 4 raises it
    // The three objects are switched off first, so that each one found on later was shown by this
    // operation and not by the set-up.
    set_active(lm->horseLoadingScreen, false);
    set_active(lm->LevelCompletePanel, false);
    set_active(lm->ShopPanel, false);
    int coins = this->coins();
    call_op(*lm, c.op);
    play(1.9);
    EXPECT_FALSE(lm->horseLoadingScreen.get()->active_self());
    play(0.2);
    EXPECT_TRUE(lm->horseLoadingScreen.get()->active_self());
    play(2.8);
    EXPECT_EQ(this->coins(), coins);
    play(0.2);
    EXPECT_FALSE(lm->horseLoadingScreen.get()->active_self());
    EXPECT_EQ(this->coins(), coins + c.paid);
    EXPECT_EQ(stored(keys::LevelNumber), c.level_after);
    EXPECT_EQ(stored(keys::LevelRestart), c.stage_after);
    // Level 4 carries a null event name, which must not be looked up.
    if (c.event) {
      EXPECT_EQ(events(c.event), 1);
    }
    EXPECT_TRUE(lm->LevelCompletePanel.get()->active_self());
    EXPECT_EQ(lm->ShopPanel.get()->active_self(), c.shop);
  }
}

// Three racers are lined up on level 17. The tags tell them apart at the line: Animal is the
// player's own horse and Enemy is a rival.
class Race : public StoryTriggers {
 protected:
  FinishTrigger* finish = nullptr;
  GameObject *mine = nullptr, *rival1 = nullptr, *rival2 = nullptr;
  void SetUp() override {
    // The base set-up has to come first, because begin and the objects made after it use what it
    // prepares.
    StoryTriggers::SetUp();
    begin(17, 3);
    finish = e->create_object("Finish")->add_component<FinishTrigger>();
    mine = racer("MyHorse", "Animal");
    rival1 = racer("Rival1", "Enemy");
    rival2 = racer("Rival2", "Enemy");
    set_active(lm->LevelCompletePanel, false);
    set_active(lm->level11Failed, false);
  }
  // The body is the only child, so a test can reach the rider's collider as child 0 and cross the
  // line with it.
  GameObject* racer(const char* name, const char* tag) {
    GameObject* g = e->create_object(name);
    g->set_tag(tag);
    g->add_component<CapsuleCollider>();
    // A rider's collider below the horse belongs to the same racer.
    e->create_object("Body", g)->add_component<BoxCollider>();
    return g;
  }
  void cross(GameObject* g) { finish->on_trigger_enter(*g->get_component<Collider>()); }
};

// The result is fixed by who crosses first but settled only at the third crossing: 17 times 50
// makes the 850 coins, paid in that same call, while the panel waits for 2 s.
TEST_F(Race, FirstOverTheLineWinsAndThePanelShowsTwoSecondsAfterTheThird) {
  int coins = this->coins();
  cross(mine);
  cross(rival1);
  EXPECT_EQ(this->coins(), coins);
  cross(rival2);
  EXPECT_EQ(this->coins(), coins + 850) << "paid at once";
  EXPECT_TRUE(lm->islevelwin);
  play(1.9);
  EXPECT_FALSE(lm->LevelCompletePanel.get()->active_self());
  play(0.2);
  EXPECT_TRUE(lm->LevelCompletePanel.get()->active_self());
  // The label shows the new total, old coins plus 850, although its name speaks of failing.
  EXPECT_EQ(lm->TotalGameCoinsFailed.get()->utf8(), std::to_string(coins + 850));
  EXPECT_FALSE(lm->level11Failed.get()->active_self());

  // A fourth finisher changes nothing, nor does anything that is no racer crossing the line
  // once the race is decided (the rider on foot walking back over it): no second payment.
  GameObject* walker = e->create_object("Walker");
  walker->add_component<CapsuleCollider>();
  cross(walker);
  EXPECT_EQ(lm->horsecount, 3);
  GameObject* late = racer("Late", "Enemy");
  cross(late);
  // A late rival is still counted, so the count may go above three; the result must hang on
  // reaching the third and not on every crossing after it.
  EXPECT_EQ(lm->horsecount, 4);
  // Three seconds is longer than the 2 s delay, so a second result started by the late crossing
  // would have shown by now.
  play(3);
  EXPECT_EQ(this->coins(), coins + 850);
  EXPECT_FALSE(lm->level11Failed.get()->active_self());
}

TEST_F(Race, ARivalFirstLosesItAndOneRacerCountsOnce) {
  int coins = this->coins();
  cross(rival1);
  // The child's collider has to be traced back to its horse. Counted on its own it would make 2
  // here, and the race would be decided one racer too early.
  finish->on_trigger_enter(*rival1->child(0)->get_component<Collider>());  // its rider
  cross(rival1);                                                           // and again
  EXPECT_EQ(lm->horsecount, 1);
  cross(mine);
  EXPECT_EQ(lm->horsecount, 2);
  // The player crossed second, so the win is already out of reach before the last rival arrives.
  EXPECT_FALSE(lm->islevelwin);
  cross(rival2);
  play(2.1);
  EXPECT_TRUE(lm->level11Failed.get()->active_self());
  EXPECT_FALSE(lm->LevelCompletePanel.get()->active_self());
  EXPECT_EQ(this->coins(), coins);
}

TEST_F(Race, TheStartButtonSetsRaceAndSendsTheRivalsTwice) {
  std::vector<PathFollower*> followers;
  // Children 1 and 2 of the level 17 zone are the rivals. Their followers are switched off
  // beforehand, so only the button can have started them.
  for (size_t i : {1u, 2u}) {
    GameObject* r = lm->LevelZone[17].get()->child(i);
    ASSERT_TRUE(r);
    PathFollower* f = r->get_component<PathFollower>();
    if (!f) f = r->add_component<PathFollower>();
    f->set_enabled(false);
    followers.push_back(f);
  }
  lm->level8startokbtn();
  EXPECT_EQ(stored(keys::Race), 1);
  for (PathFollower* f : followers) EXPECT_TRUE(f->enabled());
  // A second press must leave the same state: the button sets its values and does not toggle them.
  lm->level8startokbtn();
  EXPECT_EQ(stored(keys::Race), 1);
  for (PathFollower* f : followers) EXPECT_TRUE(f->enabled());
}

TEST_F(StoryTriggers, CheckpointsArrowsAndTheLevelNumberOnTheCompletePanel) {
  begin(1, 1);
  GameObject* next = e->create_object("NextPoint");
  next->set_active(false);
  GameObject* cp = e->create_object("Checkpoint");
  auto* th = cp->add_component<TriggerHandler>();
  th->someMinimapRoutes = lm->someMinimapRoutes;
  th->levelRoute = Handle<GameObject>(next);
  Collider* enemy = volume("Enemy");
  // The enemy tries first, while the checkpoint is still on, because the player's pass switches it
  // off.
  th->on_trigger_enter(*enemy);
  EXPECT_TRUE(cp->active_self()) << "only the player passes a checkpoint";
  Collider* me = lm->Player.get()->get_component<Collider>();
  ASSERT_TRUE(me);
  // One pass does three things: it shows the next point, makes it the destination of the minimap
  // route, and switches the checkpoint off.
  th->on_trigger_enter(*me);
  EXPECT_TRUE(next->active_self());
  EXPECT_EQ(lm->someMinimapRoutes.get()->destination_point.get(), next);
  EXPECT_FALSE(cp->active_self());

  GameObject* arrow = e->create_object("Arrow");
  arrow->set_active(false);
  GameObject* wrong = e->create_object("WrongWay");
  auto* wd = wrong->add_component<WrongDirection>();
  wd->DirectionPointer = Handle<GameObject>(arrow);
  wd->on_trigger_enter(*me);
  EXPECT_TRUE(arrow->active_self());
  // Leaving hides the arrow and then the volume itself, so the same wrong turn does not warn
  // again.
  wd->on_trigger_exit(*me);
  EXPECT_FALSE(arrow->active_self());
  EXPECT_FALSE(wrong->active_self()) << "each volume warns once";

  e->store().set_int(keys::SavedLevelNumber, 4);
  GameObject* panel = e->create_object("CompletePanelNumber");
  // The panel is off while its handler is added, so the first raise comes from the loop and not
  // from the set-up.
  panel->set_active(false);
  panel->add_component<LevelNumberHandler>();
  // Each showing raises the stored number by one and prints it: 4 becomes 5, then 6. The panel is
  // switched off in between because only a fresh activation counts.
  for (int shown : {5, 6}) {
    panel->set_active(true);
    EXPECT_EQ(lm->CompleteLevelNumber.get()->utf8(), std::to_string(shown));
    EXPECT_EQ(stored(keys::SavedLevelNumber), shown);
    panel->set_active(false);
  }
}

}  // namespace
}  // namespace prairie
