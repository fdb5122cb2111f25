// The bear (content/templates/bear.json with its controller) and a wandering animal on small
// fixtures: the ranges, the damage paths, the health bar and the death timeline that ends the
// story level; and a wanderer that walks its clip to its point and grazes there until the timer
// picks the next, on a baked ground.
#include "game/combat/bear.h"

#include <gtest/gtest.h>

#include <glm/trigonometric.hpp>

#include "game/combat/creature_fixture.h"

#include "game/common/progress_keys.h"
#include "game/story/level_manager.h"
#include "platform/core/engine.h"
#include "platform/world/collider.h"
#include "platform/world/rigidbody.h"

namespace prairie {
namespace {

using testing::game_content;

struct BearFight {
  explicit BearFight(const EngineOptions& o = game_content()) : e(o) { set_up(); }
  Engine e;
  GameObject* player = e.create_object("Player");
  GameObject* bear = e.instantiate(*e.content().load<Template>("templates/bear.json"));
  GameObject* bar = e.create_object("HealthBar");
  BasicAI* ai = bear->get_component<BasicAI>();
  BearDamaged* hurt = bear->get_component<BearDamaged>();
  Animator* anim = bear->get_component<Animator>();
  void set_up() {
    player->set_tag("Player");
    player->set_position({0, 0, 100});
    ai->target = Handle<GameObject>(player);
    hurt->filler = Handle<Image>(bar->add_component<Image>());
    frames(1);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) e.step(testing::kCreatureStep);
  }
  void run(double seconds) {
    double end = e.time() + seconds;
    while (e.time() < end - 1e-6) e.step(testing::kCreatureStep);
  }
  // A player's projectile striking the bear's collider, as physics reports it.
  void projectile_hit() {
    GameObject* shot = e.create_object("Shot");
    auto* p = shot->add_component<Projectile>();
    frames(1);  // it is the live projectile now, if none was
    // Inside a frame, as physics strikes: the shot goes at the frame's end, after the bear's
    // update has seen its flag.
    e.run_as_input([&] { p->strike(*bear->get_component<BoxCollider>()); });
    frames(1);
  }
  float fill() const { return bar->get_component<Image>()->fill_amount; }
};

TEST(Bear, RangesPickAttackChaseOrWander) {
  struct Case {
    float distance;
    bool run, walk, attack, wander;
  };
  for (const Case& c :
       {Case{5, false, false, true, false}, Case{5.01f, true, false, false, false},
        Case{55, true, false, false, false}, Case{55.01f, false, true, false, true}}) {
    // No mesh here: beyond 55 the wander point is the bear's own spot, reached at once, so
    // wandering shows as "Walk" and a fresh point every other frame.
    BearFight f;
    f.player->set_position(f.bear->position() + glm::vec3(0, 0, c.distance));
    f.frames(1);
    EXPECT_EQ(f.ai->dis, c.distance) << c.distance;
    EXPECT_EQ(f.anim->get_bool("Run"), c.run) << c.distance;
    EXPECT_EQ(f.anim->get_bool("Walk"), c.walk) << c.distance;
    EXPECT_EQ(f.anim->get_bool("Attack"), c.attack) << c.distance;
    if (!c.wander) {
      EXPECT_FALSE(f.ai->wander) << c.distance;
    }
    if (!c.wander) {
      EXPECT_EQ(f.bear->get_component<NavAgent>()->destination, f.player->position());
    }
  }
}

TEST(Bear, TwoProjectileHitsKillItAndTheBarShowsHalfAfterOne) {
  BearFight f;
  f.projectile_hit();
  EXPECT_EQ(f.hurt->Health, 50);
  EXPECT_FLOAT_EQ(f.fill(), 0.5f);
  EXPECT_FALSE(Projectile::live_instance() && Projectile::live_instance()->ishitanimal)
      << "the flag is cleared once the damage is taken";
  EXPECT_FALSE(f.hurt->is_dead());
  f.projectile_hit();
  EXPECT_EQ(f.hurt->Health, 0);
  EXPECT_TRUE(f.hurt->is_dead()) << "health 0 counts as dead";
  EXPECT_EQ(f.fill(), 0);
}

// The player's gun as the story arms the rider: its shots fly straight and strike in their own
// update, and a miss keeps flying for its lifetime while the next shot strikes.
TEST(Bear, GunShotsCountWhileAnEarlierMissIsStillFlying) {
  BearFight f;
  f.ai->set_enabled(false);  // standing at its spot
  GameObject* gun = f.e.create_object("Gun");
  gun->set_position({0, 0.8f, -20});
  auto* w = gun->add_component<WeaponManager>();
  w->projectile = f.e.content().load<Template>("templates/player_bullet.json");
  gun->set_rotation(glm::vec3(0, glm::radians(180.0f), 0));  // away from the bear
  f.frames(1);
  w->fire();
  f.frames(2);
  ASSERT_TRUE(Projectile::live_instance()) << "the miss holds the live place";
  gun->set_rotation(glm::vec3(0));
  for (int shot = 1; shot <= 2; ++shot) {
    w->fire();
    f.run(0.5);  // 20 m at 60 m/s; the miss is still flying
    EXPECT_EQ(f.hurt->Health, 100 - 50 * shot) << "shot " << shot;
  }
  EXPECT_TRUE(f.hurt->is_dead());
}

// The rider's gun helps his aim at the bear as at a bandit, and not at a dead one.
TEST(Bear, TheGunsAimHelpFindsTheBearWhileItLives) {
  BearFight f;
  f.ai->set_enabled(false);
  GameObject* gun = f.e.create_object("Gun");
  gun->set_position({0, 0.8f, -20});
  gun->set_rotation(glm::vec3(0, glm::radians(6.0f), 0));  // 2 m wide of the bear at 20 m
  auto* w = gun->add_component<WeaponManager>();
  w->projectile = f.e.content().load<Template>("templates/player_bullet.json");
  f.frames(1);
  auto shot_direction = [&] { return w->fire()->game_object().forward(); };
  const glm::vec3 at_bear = glm::normalize(glm::vec3(0, 0, 20));
  EXPECT_LT(glm::dot(shot_direction(), at_bear), 0.999f) << "no help asked for";
  f.run(0.5);
  EXPECT_EQ(f.hurt->Health, 100);
  w->aim_assist = 8;
  EXPECT_GT(glm::dot(shot_direction(), at_bear), 0.9999f);
  f.run(0.5);
  EXPECT_EQ(f.hurt->Health, 50);
  f.hurt->takedamage(50);
  EXPECT_LT(glm::dot(shot_direction(), at_bear), 0.999f) << "a dead bear is not aimed at";
}

TEST(Bear, FiveContactHitsKillIt) {
  BearFight f;
  GameObject* spurs = f.e.create_object("Spurs");
  spurs->add_component<DamagedFromPlayer>();
  Collider& body = *f.bear->get_component<BoxCollider>();
  Collider& paw = *f.bear->find("LeftPaw")->get_component<Collider>();
  auto* relay = spurs->get_component<DamagedFromPlayer>();
  relay->on_trigger_enter(paw);
  EXPECT_EQ(f.hurt->Health, 100) << "only the object carrying BearDamaged is hurt";
  for (int i = 0; i < 4; ++i) relay->on_trigger_enter(body);
  EXPECT_EQ(f.hurt->Health, 20);
  EXPECT_FALSE(f.hurt->is_dead());
  relay->on_trigger_enter(body);
  EXPECT_TRUE(f.hurt->is_dead());
}

TEST(Bear, HitReactionThenDeathFromThirty) {
  BearFight f;
  f.ai->set_enabled(false);  // so the parameters show what the hit reaction sets
  f.hurt->takedamage(70);    // a hit, not death
  EXPECT_EQ(f.hurt->Health, 30);
  EXPECT_TRUE(f.anim->get_bool("Hit"));
  f.frames(1);
  EXPECT_EQ(f.anim->current_state_name(), "Hit");
  f.run(0.6);
  EXPECT_TRUE(f.anim->get_bool("Run")) << "Finishhit at the clip's end";
  EXPECT_FALSE(f.anim->get_bool("Hit"));

  f.projectile_hit();
  EXPECT_EQ(f.hurt->Health, -20);
  EXPECT_EQ(f.fill(), 0) << "the bar is empty";
  EXPECT_TRUE(f.hurt->is_dead());
  EXPECT_EQ(f.anim->current_state_name(), "Die");
  f.hurt->takedamage(50);
  EXPECT_EQ(f.hurt->Health, -20) << "damage after death is ignored";
}

TEST(Bear, DeathCompletesTheStoryLevelOnItsTimeline) {
  testing::TempDataDir data;  // the reward goes into the store
  BearFight f(data.options());
  GameObject* story = f.e.create_object("Story");
  auto* lm = story->add_component<LevelManager>();
  GameObject* loading = f.e.create_object("Loading");
  GameObject* panel = f.e.create_object("LevelComplete");
  loading->set_active(false);
  panel->set_active(false);
  lm->horseLoadingScreen = Handle<GameObject>(loading);
  lm->LevelCompletePanel = Handle<GameObject>(panel);
  f.frames(1);
  f.e.store().set_int(keys::LevelNumber, 3);  // after the controller's own set-up
  int coins = f.e.store().get_int(keys::Coins);

  f.hurt->takedamage(100);
  double death = f.e.time();
  EXPECT_FALSE(f.bear->get_component<BoxCollider>()->enabled());
  EXPECT_FALSE(f.bear->get_component<NavAgent>()->enabled());
  EXPECT_FALSE(f.ai->enabled());
  f.hurt->takedamage(20);  // a late hit does not start the timeline again

  // Each step lands on the first frame at or after its time (frames of 0.02 s).
  auto at = [&](double t) { f.run(death + t - f.e.time()); };
  at(2.97);
  EXPECT_FALSE(loading->active_self());
  at(3.05);
  EXPECT_TRUE(loading->active_self());
  EXPECT_TRUE(f.hurt->is_call_pending("loadingoff"));
  at(5.47);
  EXPECT_FALSE(panel->active_self());
  EXPECT_EQ(f.e.store().get_int(keys::Coins), coins);
  at(5.55);
  EXPECT_FALSE(loading->active_self());
  EXPECT_TRUE(panel->active_self());
  EXPECT_EQ(f.e.store().get_int(keys::Coins), coins + 3 * 50) << "the level reward, once";
  at(9.97);
  EXPECT_TRUE(f.bear->active_self());
  at(10.05);
  EXPECT_FALSE(f.bear->active_self());
  f.run(6);
  EXPECT_EQ(f.e.store().get_int(keys::Coins), coins + 3 * 50);
}

TEST(Bear, HitVolumesStartOffAndFollowTheirEvents) {
  BearFight f;
  GameObject* paw = f.bear->find("LeftPaw");
  EXPECT_FALSE(paw->get_component<Collider>()->enabled());
  EXPECT_FALSE(paw->get_component<TriggerRelay>()->enabled());
  call_op(*f.hurt, "leftPawstart");
  EXPECT_TRUE(paw->get_component<Collider>()->enabled());
  EXPECT_TRUE(paw->get_component<TriggerRelay>()->enabled());
  call_op(*f.hurt, "leftpawfinish");
  EXPECT_FALSE(paw->get_component<Collider>()->enabled());
  // The swipe clip of the controller switches the paw on and off by itself.
  f.player->set_position(f.bear->position() + glm::vec3(0, 0, 3));
  bool seen_on = false;
  for (int i = 0; i < 60; ++i) {
    f.frames(1);
    seen_on = seen_on || paw->get_component<Collider>()->enabled();
  }
  EXPECT_EQ(f.anim->current_state_name(), "Attack");
  EXPECT_TRUE(seen_on);
}

TEST(Wander, AnAnimalWaitsAtItsPointForTheTimer) {
  Engine e{game_content()};
  GameObject* ground = e.create_object("Ground");
  ground->add_component<BoxCollider>()->size = glm::vec3(60, 1, 60);
  ground->set_position({0, -0.5f, 0});
  ground->add_component<NavSurface>();
  e.system<NavigationSystem>()->set_cache_dir("");
  ASSERT_TRUE(e.system<NavigationSystem>()->rebuild());
  GameObject* deer = e.instantiate(*e.content().load<Template>("templates/deer.json"));
  auto* agent = deer->get_component<NavAgent>();
  agent->speed = 20;  // reaches any point within 10 in well under the 5 s
  auto* w = deer->get_component<WanderNPC>();
  e.step(testing::kCreatureStep);
  glm::vec3 first = agent->destination;
  EXPECT_EQ(w->timer, 0) << "the first point is chosen in the first frame";
  EXPECT_LE(glm::distance(first, glm::vec3(0)), 2 * w->wanderRadius);
  auto* anim = deer->get_component<Animator>();
  for (int i = 0; i < 25; ++i) e.step(testing::kCreatureStep);
  EXPECT_GT(anim->get_float("Speed"), 0.2f) << "its gait follows the agent";
  EXPECT_EQ(anim->current_state_name(), "Walk");
  for (int i = 0; i < 125; ++i) e.step(testing::kCreatureStep);  // 3 s
  EXPECT_EQ(anim->get_float("Speed"), 0);
  EXPECT_EQ(anim->current_state_name(), "Graze");
  EXPECT_LT(glm::distance(deer->position() * glm::vec3(1, 0, 1), first * glm::vec3(1, 0, 1)), 0.5f)
      << "it reached its point";
  glm::vec3 waited = deer->position();
  for (int i = 0; i < 90; ++i) e.step(testing::kCreatureStep);  // 4.8 s
  EXPECT_EQ(agent->destination, first);
  EXPECT_LT(glm::distance(deer->position(), waited), 1e-3f) << "it waits there";
  for (int i = 0; i < 15; ++i) e.step(testing::kCreatureStep);  // past 5 s
  EXPECT_NE(agent->destination, first) << "the timer chose a new point";
}

// Far from the player on a baked ground the bear walks to its wander point and, once there,
// picks another one instead of walking on the spot.
TEST(Bear, AWanderingBearPicksANewPointOnceItArrives) {
  Engine e{game_content()};
  GameObject* ground = e.create_object("Ground");
  ground->add_component<BoxCollider>()->size = glm::vec3(80, 1, 80);
  ground->set_position({0, -0.5f, 0});
  ground->add_component<NavSurface>();
  e.system<NavigationSystem>()->set_cache_dir("");
  ASSERT_TRUE(e.system<NavigationSystem>()->rebuild());
  GameObject* player = e.create_object("Player");
  player->set_position({0, 0, 300});
  GameObject* bear = e.instantiate(*e.content().load<Template>("templates/bear.json"));
  auto* ai = bear->get_component<BasicAI>();
  ai->target = Handle<GameObject>(player);
  auto* agent = bear->get_component<NavAgent>();
  agent->speed = 20;
  e.step(testing::kCreatureStep);
  ASSERT_TRUE(ai->wander);
  glm::vec3 first = ai->randomPoint;
  bool arrived = false;
  for (int i = 0; i < 500 && ai->randomPoint == first; ++i) {
    e.step(testing::kCreatureStep);
    arrived = arrived ||
              glm::distance(bear->position() * glm::vec3(1, 0, 1), first * glm::vec3(1, 0, 1)) <
                  agent->stopping_distance + 0.1f;
  }
  EXPECT_TRUE(arrived) << "it walked to its first point, up to its stopping distance";
  EXPECT_NE(ai->randomPoint, first) << "and then chose the next";
}

TEST(Wander, AFailedSampleKeepsTheDestination) {
  Engine e{game_content()};  // no walkable ground: every sample fails
  GameObject* cow = e.instantiate(*e.content().load<Template>("templates/cattle.json"));
  auto* agent = cow->get_component<NavAgent>();
  agent->destination = glm::vec3(4, 0, 4);
  cow->set_position({50, 0, 0});
  for (int i = 0; i < 300; ++i) e.step(testing::kCreatureStep);
  EXPECT_EQ(agent->destination, glm::vec3(4, 0, 4));
  EXPECT_EQ(BasicAI::GetRandomNavPoint({7, 1, 2}, 20), glm::vec3(7, 1, 2))
      << "the bear's own sampling falls back to its origin";
}

}  // namespace
}  // namespace prairie
