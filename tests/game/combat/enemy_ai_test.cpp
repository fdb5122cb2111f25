// The enemy's decisions through the real enemy controller (content/data/enemy_animator.json)
// on a small fixture without a navigation mesh: the player is moved by hand and the enemy stays
// where it is, so every distance is exact.
#include "game/combat/enemy_ai.h"

#include <gtest/gtest.h>

#include "game/combat/creature_fixture.h"

#include "platform/core/engine.h"
#include "platform/packages/riding.h"
#include "platform/packages/waypoint.h"
#include "platform/world/collider.h"
#include "platform/world/rigidbody.h"

namespace prairie {
namespace {

using testing::game_content;

struct Standoff {
  Engine e{game_content()};
  GameObject* player = e.create_object("Player");
  GameObject* enemy = e.instantiate(*e.content().load<Template>("templates/bandit_armed.json"));
  Animator* anim = enemy->get_component<Animator>();
  NavAgent* agent = enemy->get_component<NavAgent>();
  Standoff() {
    player->set_tag("Player");
    // The story's player behaviour is what the enemies look for first.
    if (const TypeInfo* t = TypeRegistry::get().find("Player")) player->add_component(*t);
  }
  // The player straight ahead of the enemy (which stands at the origin) at distance d.
  void player_at(float d, int frames = 1) {
    player->set_position({0, 0, d});
    for (int i = 0; i < frames; ++i) e.step(testing::kCreatureStep);
  }
  std::string state() const { return anim->current_state_name(); }
  size_t shots() const { return e.find_all<Projectile>().size(); }
};

TEST(EnemyAI, RangesAreStrictInEachDirection) {
  struct Case {
    const char* what;
    float from, to;  // distance the state is reached at, then the one tested
    const char* state;
    bool chasing, attacking;
  };
  for (const Case& c : {
           Case{"exactly the chase ShootRange keeps chasing", 12, 10, "Chase", true, false},
           Case{"inside it attacks", 12, 9.99f, "Attack", true, true},
           Case{"exactly the attack ShootRange keeps attacking", 5, 15, "Attack", true, true},
           Case{"beyond it chases again", 5, 15.01f, "Chase", true, false},
       }) {
    Standoff s;
    s.player_at(14, 2);  // the chase has started
    s.player_at(c.from, 3);
    s.player_at(c.to, 3);
    EXPECT_EQ(s.state(), c.state) << c.what;
    EXPECT_EQ(s.anim->get_bool("IsChasing"), c.chasing) << c.what;
    EXPECT_EQ(s.anim->get_bool("IsAttacking"), c.attacking) << c.what;
  }
  Standoff s;
  s.player_at(15, 5);
  EXPECT_EQ(s.state(), "Idle") << "exactly ChaseRange does not start the chase";
  EXPECT_FALSE(s.anim->get_bool("IsChasing"));
  s.player_at(14.99f, 2);
  EXPECT_EQ(s.state(), "Chase");
}

TEST(EnemyAI, TheAttackBandHoldsFromTenToFifteenAndFires) {
  Standoff s;
  s.player_at(20, 3);
  EXPECT_EQ(s.state(), "Idle");
  s.player_at(13, 2);
  EXPECT_EQ(s.state(), "Chase");
  EXPECT_EQ(s.agent->destination, glm::vec3(0, 0, 13)) << "the agent is sent at the player";
  s.player->set_position({1, 0, 12});
  s.e.step(testing::kCreatureStep);
  EXPECT_EQ(s.agent->destination, glm::vec3(1, 0, 12)) << "re-aimed every frame";
  s.player_at(8, 2);
  EXPECT_EQ(s.state(), "Attack");
  // Backing off to 12 keeps the enemy attacking; it faces the player, pitch included.
  s.player->set_position({0, 3, 12});
  s.e.step(testing::kCreatureStep);
  EXPECT_EQ(s.state(), "Attack");
  EXPECT_TRUE(s.anim->get_bool("IsAttacking"));
  glm::vec3 facing = s.enemy->forward();
  glm::vec3 want = glm::normalize(glm::vec3(0, 3, 12));
  EXPECT_NEAR(glm::dot(facing, want), 1, 1e-4);

  // The attack clip's Shoot event fires once a second, half-way through the loop.
  size_t before = s.shots();
  for (int i = 0; i < 50; ++i) s.e.step(testing::kCreatureStep);
  EXPECT_EQ(s.shots(), before + 1);
  Projectile* shot = s.e.find_all<Projectile>().back();
  EXPECT_EQ(shot->shooter.get(), s.enemy) << "a shot never strikes its shooter";

  s.player_at(16, 2);
  EXPECT_EQ(s.state(), "Chase");
  EXPECT_TRUE(s.anim->get_bool("IsChasing")) << "nothing clears IsChasing";
}

TEST(EnemyAI, EveryChaseAfterTheFirstRunsAtThree) {
  Standoff s;
  s.agent->speed = 7;
  s.player_at(14, 2);
  EXPECT_EQ(s.state(), "Chase");
  EXPECT_EQ(s.agent->speed, 7) << "the first chase runs at the configured speed";
  s.player_at(9, 2);
  EXPECT_EQ(s.state(), "Attack");
  EXPECT_EQ(s.agent->speed, ChaseState::kSpeedAfterChase);
  EXPECT_EQ(s.agent->destination, s.enemy->position()) << "leaving the chase stops the agent";
}

TEST(EnemyAI, WithoutAPlayerTheHooksLeaveEverythingAlone) {
  Standoff s;
  s.player->set_tag("Untagged");
  if (const TypeInfo* t = TypeRegistry::get().find("Player"))
    s.e.destroy_immediate(s.player->get_component(*t));
  for (int i = 0; i < 10; ++i) s.e.step(testing::kCreatureStep);
  EXPECT_EQ(s.state(), "Idle");
  auto* idle = dynamic_cast<IdleState*>(s.anim->hooks_of("Idle").front().get());
  ASSERT_TRUE(idle);
  EXPECT_FALSE(idle->myPlayer.get());
  EXPECT_FALSE(idle->myAgent.get()) << "the agent lookup comes after the failed player lookup";
  EXPECT_EQ(idle->distance, 0);
}

TEST(EnemyAI, ShootThrowsTheBulletInAnArc) {
  Standoff s;
  s.enemy->set_euler_angles({0, 90, 0});  // facing +x
  call_op(*s.enemy->get_component<EnemyShooting>(), "Shoot");
  auto shots = s.e.find_all<Projectile>();
  ASSERT_EQ(shots.size(), 1u);
  GameObject* b = shots[0]->owner();
  EXPECT_NEAR(glm::distance(b->position(), s.enemy->find("ShootPoint")->position()), 0, 1e-4);
  EXPECT_NEAR(glm::dot(b->rotation(), glm::quat(1, 0, 0, 0)), 1, 1e-6) << "no rotation";
  auto* rb = b->get_component<Rigidbody>();
  glm::vec3 v = rb->velocity * rb->mass;  // the impulses given
  EXPECT_NEAR(v.x, EnemyShooting::kForwardImpulse, 1e-3);
  EXPECT_NEAR(v.y, EnemyShooting::kUpImpulse, 1e-3);
  EXPECT_NEAR(v.z, 0, 1e-3);
}

// A standing rider inside the attack band is hit by a shot aimed at him. A zone volume between
// the two (a trigger that is no body) lets the shot through; a wall stops it.
TEST(EnemyAI, AnAimedShotStrikesAStandingRiderAcrossTheBand) {
  enum Between { kNothing, kZone, kWall };
  struct Case {
    float distance;
    Between between;
    float health_after;
  };
  for (Case c : {Case{5, kNothing, 90}, Case{10, kNothing, 90}, Case{12, kNothing, 90},
                 Case{15, kNothing, 90}, Case{12, kZone, 90}, Case{12, kWall, 100}}) {
    SCOPED_TRACE(::testing::Message() << c.distance << " m, between " << c.between);
    Standoff s;
    s.player->add_component<Rigidbody>()->is_kinematic = true;
    auto* body = s.player->add_component<CapsuleCollider>();
    body->radius = 0.35f;
    body->height = 1.8f;
    body->center = {0, 0.9f, 0};
    auto* health = s.player->add_component<CharacterHealth>();
    s.player->set_position({0, 0, c.distance});
    if (c.between != kNothing) {
      GameObject* block = s.e.create_object("Block");
      block->set_position({0, 0, c.distance / 2});
      auto* box = block->add_component<BoxCollider>();
      box->size = {8, 4, c.between == kZone ? 2.0f : 0.2f};
      box->center = {0, 2, 0};
      box->is_trigger = c.between == kZone;
    }
    s.anim->set_enabled(false);              // one shot, fired here
    s.enemy->look_at(s.player->position());  // as the attack state turns it
    call_op(*s.enemy->get_component<EnemyShooting>(), "Shoot");
    ASSERT_EQ(s.shots(), 1u);
    for (int i = 0; i < 75 && s.shots() > 0; ++i) s.e.step(testing::kCreatureStep);
    EXPECT_EQ(s.shots(), 0u) << "the shot struck something before its lifetime ran out";
    EXPECT_EQ(health->health, c.health_after);
  }
}

TEST(EnemyAI, AWalkerTakesItsSpeedFromAPlayingFollowerOnly) {
  Engine e{game_content()};
  GameObject* cart = e.create_object("Cart");
  auto* path = cart->add_component<WaypointPath>();
  path->positions = {{0, 0, 0}, {0, 0, 50}};
  auto* follower = cart->add_component<PathFollower>();
  follower->speed = 4;
  GameObject* rider = e.create_object("Walker", cart);
  auto* anim = rider->add_component<Animator>();
  anim->controller = e.content().load<AnimatorController>("models/person_animator.json");
  rider->add_component<ainationswitch>();
  GameObject* alone = e.create_object("Alone");
  auto* alone_anim = alone->add_component<Animator>();
  alone_anim->controller = anim->controller;
  alone->add_component<ainationswitch>();
  alone_anim->set_float("Speed", 2);

  e.step(testing::kCreatureStep);
  e.step(testing::kCreatureStep);
  EXPECT_EQ(anim->get_float("Speed"), 4);
  EXPECT_EQ(alone_anim->get_float("Speed"), 0) << "no follower on the parent";
  follower->pause();
  e.step(testing::kCreatureStep);
  EXPECT_EQ(anim->get_float("Speed"), 0) << "a paused follower stops the walk at once";
  follower->resume();
  e.step(testing::kCreatureStep);
  EXPECT_EQ(anim->get_float("Speed"), 4);
}

// A bandit shot down while firing lies still: it stops aiming and firing and clears both
// decisions (its controller has no way back to idling from the chase).
TEST(EnemyAI, AFallenEnemyNeitherChasesNorFires) {
  Standoff s;
  s.player_at(13, 2);
  s.player_at(8, 60);
  ASSERT_EQ(s.state(), "Attack");
  ASSERT_GT(s.shots(), 0u);
  s.enemy->get_component<CharacterHealth>()->Kill();
  s.player_at(8, 200);  // its last shots have gone by now (3 s each)
  EXPECT_EQ(s.shots(), 0u) << "no shot after the death";
  EXPECT_FALSE(s.anim->get_bool("IsChasing"));
  EXPECT_FALSE(s.anim->get_bool("IsAttacking"));
  EXPECT_NE(s.state(), "Attack");
  EXPECT_EQ(s.enemy->position(), glm::vec3(0)) << "it stays where it fell";
}

// With a flash set, each shot shows one at the muzzle for a few frames, which then goes.
TEST(EnemyAI, EachShotFlashesAtTheMuzzleForAMoment) {
  Standoff s;
  s.enemy->get_component<EnemyShooting>()->flash =
      s.e.content().load<Template>("templates/story_muzzle_flash.json");
  s.player_at(13, 2);
  s.player_at(8, 1);
  size_t before = s.shots();
  for (int i = 0; i < 100 && s.shots() == before; ++i) s.e.step(testing::kCreatureStep);
  ASSERT_GT(s.shots(), before);
  GameObject* flash = s.e.find("/MuzzleFlash");
  ASSERT_NE(flash, nullptr);
  Handle<GameObject> h(flash);
  for (int i = 0; i < 6; ++i) s.e.step(testing::kCreatureStep);
  EXPECT_FALSE(h.is_set()) << "gone after its 0.08 s";
}

}  // namespace
}  // namespace prairie
