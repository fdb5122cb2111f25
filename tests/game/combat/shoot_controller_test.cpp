// The ray-cast gun, the darts bullet, the pointer aim and the hit-effect target on small
// fixtures built in code.
#include <gtest/gtest.h>

#include "game/bottle/bottle_breaker_script.h"
#include "game/combat/pointer_aim.h"
#include "game/combat/shoot_controller.h"
#include "platform/core/engine.h"
#include "platform/media/audio.h"
#include "platform/test_support.h"
#include "platform/world/collider.h"
#include "platform/world/physics.h"
#include "platform/world/rigidbody.h"

namespace prairie {
namespace {

using testing::bare_options;

void frames(Engine& e, int n) {
  for (int i = 0; i < n; ++i) e.step(1.0f / 60);
}

struct Range {
  Engine e{bare_options()};
  GameObject* gun = e.create_object("Gun");
  GameObject* fire_point = e.create_object("FirePoint", gun);
  GameObject* pointer = e.create_object("Pointer");
  ShootController* shooter = gun->add_component<ShootController>();
  Range() {
    shooter->firePoint = Handle<GameObject>(fire_point);
    shooter->aimPointer = Handle<GameObject>(pointer);
    shooter->raycastLayerMask.bits = 1u << 11;
    shooter->targetY = 1;
  }
  GameObject* box(const char* name, glm::vec3 at, int layer, const char* tag = "Untagged") {
    GameObject* g = e.create_object(name);
    g->set_position(at);
    g->set_layer(layer);
    g->set_tag(tag);
    g->add_component<BoxCollider>()->size = glm::vec3(0.5f);
    return g;
  }
  void fire() {
    e.input().queue_key_tap("space");
    frames(e, 1);
  }
};

TEST(ShootController, TheRayHitsOnlyItsMaskAndBreaksABottleOnce) {
  Range r;
  GameObject* outside = r.box("Outside", {0, 0, 3}, 0, "Bottle");  // not in the mask
  GameObject* bottle = r.box("Bottle", {0, 0, 8}, 11, "Bottle");
  GameObject* whole = r.e.create_object("Whole", bottle);
  GameObject* pieces = r.e.create_object("Pieces", bottle);
  pieces->set_active(false);
  auto* breaker = bottle->add_component<BottleBreakerScript>();
  breaker->wholeBottle = Handle<GameObject>(whole);
  breaker->piecesParent = Handle<GameObject>(pieces);
  frames(r.e, 1);
  EXPECT_NEAR(r.pointer->position().z, 7.75f, 1e-3);  // on the bottle's near face
  r.fire();
  EXPECT_TRUE(breaker->is_broken());
  EXPECT_FALSE(whole->active_self());
  EXPECT_TRUE(pieces->active_self());
  EXPECT_TRUE(outside->active_self());
  EXPECT_EQ(r.e.device().vibrations(), 1);
  // Its whole model switched on again: a second shot puts it back to pieces, uncounted.
  whole->set_active(true);
  pieces->set_active(false);
  r.fire();
  EXPECT_FALSE(whole->active_self());
  EXPECT_TRUE(pieces->active_self());
  EXPECT_EQ(r.e.device().vibrations(), 1);
}

TEST(ShootController, ABottleTagWithoutABreakerIsRemovedAndOtherTagsOnlyGetTheEffects) {
  Range r;
  GameObject* plain = r.box("Plain", {0, 0, 5}, 11);
  frames(r.e, 1);
  r.fire();
  EXPECT_NE(r.e.find("/Plain"), nullptr);
  plain->set_tag("Bottle");
  r.fire();
  frames(r.e, 1);
  EXPECT_EQ(r.e.find("/Plain"), nullptr);
}

TEST(ShootController, EveryShotSoundsAtTheMuzzleHitOrMiss) {
  EngineOptions o;
  o.content_dir = PRAIRIE_CONTENT_DIR;
  Engine e{o};
  GameObject* gun = e.create_object("Gun");
  GameObject* muzzle = e.create_object("FirePoint", gun);
  muzzle->set_position({1, 2, 3});
  auto* shooter = gun->add_component<ShootController>();
  shooter->firePoint = Handle<GameObject>(muzzle);
  frames(e, 1);
  for (int i = 0; i < 2; ++i) {  // nothing in its way
    e.input().queue_key_tap("space");
    frames(e, 1);
  }
  auto& played = e.system<AudioSystem>()->played();
  ASSERT_EQ(played.size(), 2u);
  EXPECT_NE(played[0].clip, played[1].clip) << "the two variants take turns";
  for (const auto& s : played) {
    EXPECT_EQ(s.clip.rfind("rifle_shot_", 0), 0u) << s.clip;
    EXPECT_EQ(s.position, glm::vec3(1, 2, 3));
  }
}

TEST(ShootController, OnAMissThePointerStaysInItsBox) {
  Range r;
  for (glm::vec3 euler : {glm::vec3(0, 0, 0), glm::vec3(0, 90, 0), glm::vec3(0, -90, 0),
                          glm::vec3(0, 180, 0), glm::vec3(-60, 30, 0), glm::vec3(45, 200, 0)}) {
    r.fire_point->set_euler_angles(euler);
    r.fire();  // nothing to hit: no effect, and the pointer kept in the box
    glm::vec3 p = r.pointer->local_position();
    EXPECT_GE(p.x, -1);
    EXPECT_LE(p.x, 2);
    EXPECT_GE(p.z, 6);
    EXPECT_LE(p.z, 6.5f);
    EXPECT_FLOAT_EQ(p.y, 1);
  }
  EXPECT_EQ(r.e.find("/Gun")->child_count(), 1u);
}

TEST(PlayEffects, AnyHitPlaysTheEffectOfTheFirstTargetStillThere) {
  Engine e(bare_options());
  GameObject* board = e.create_object("Board");
  board->add_component<BoxCollider>();
  auto* effects = board->add_component<PlayEffects>();
  std::vector<ParticleEffect*> played;
  for (int i = 0; i < 5; ++i) {
    GameObject* t = e.create_object("Target" + std::to_string(i));
    GameObject* fx = e.create_object("Effect" + std::to_string(i));
    fx->set_active(false);
    auto* p = fx->add_component<ParticleEffect>();
    p->play_on_awake = false;
    effects->Targets.emplace_back(t);
    effects->particles.emplace_back(p);
    played.push_back(p);
  }
  e.destroy(e.find("/Target0"));
  GameObject* ball = e.create_object("Ball");
  ball->set_position({0, 3, 0});
  ball->add_component<SphereCollider>()->radius = 0.2f;
  ball->add_component<Rigidbody>();
  frames(e, 60);
  EXPECT_EQ(played[0]->plays(), 0);
  EXPECT_EQ(played[1]->plays(), 1);
  EXPECT_TRUE(played[1]->game_object().active_self());
  // With none of the first four left, the fifth is never looked at.
  for (int i = 1; i < 4; ++i) e.destroy(e.find("/Target" + std::to_string(i)));
  effects->on_collision_enter(Collision{});
  EXPECT_EQ(played[4]->plays(), 0);
}

// A bullet flown by physics into a board: a dart is knocked out (switched off, not destroyed)
// and the bullet with it; anything else only deflects it, and both stay.
TEST(Bullet, KnocksOutADartAndGoesButAnythingElseLeavesBothStanding) {
  for (const char* tag : {"Dart", "Untagged", "Bottle"}) {
    SCOPED_TRACE(tag);
    Engine e(bare_options());
    GameObject* board = e.create_object("Board");
    board->set_position({0, 0, 5});
    board->set_tag(tag);
    board->add_component<BoxCollider>()->size = {1, 1, 0.5f};
    GameObject* shot = e.create_object("Shot");
    shot->set_active(false);  // set up as a template would be, before it enters the world
    shot->add_component<SphereCollider>()->radius = 0.1f;
    auto* rb = shot->add_component<Rigidbody>();
    rb->use_gravity = false;
    rb->velocity = {0, 0, 25};
    shot->add_component<Bullet>();
    shot->set_active(true);
    frames(e, 30);
    EXPECT_GT(shot->position().z, 3) << "it flew to the board";
    EXPECT_LT(shot->position().z, 5) << "and not through it";
    bool dart = std::string(tag) == "Dart";
    EXPECT_EQ(board->active_self(), !dart);
    EXPECT_EQ(shot->active_self(), !dart);
    EXPECT_NE(e.find("/Board"), nullptr) << "knocked out, not destroyed";
  }
}

// The pointer aim: a press turns the fire point at the spot under the pointer and leaves the
// marker there; a press on the aiming character itself changes nothing; a press on empty sky
// aims along the pointer's ray. No press fires anything.
TEST(PointerAim, APressAimsAtTheSpotUnderThePointerAndOnlyAims) {
  Engine e(bare_options());
  GameObject* cam = e.create_object("Camera");
  cam->set_tag("MainCamera");
  cam->set_position({0, 1.5f, -4});
  GameObject* shooter = e.create_object("Shooter");
  shooter->add_component<BoxCollider>()->size = {0.6f, 1.8f, 0.6f};
  GameObject* muzzle = e.create_object("Muzzle", shooter);
  muzzle->set_position({0.3f, 1.4f, 0.5f});
  GameObject* marker = e.create_object("Marker");
  auto* aim = shooter->add_component<PointerAim>();
  aim->firePoint = Handle<GameObject>(muzzle);
  aim->aimPointer = Handle<GameObject>(marker);
  GameObject* board = e.create_object("Board");
  board->set_position({3, 1, 12});
  board->add_component<BoxCollider>()->size = {1, 1, 0.5f};
  frames(e, 1);
  auto press_at = [&](glm::vec3 world) {
    auto px = main_camera_screen_point(world);
    ASSERT_TRUE(px.has_value());
    e.input().queue_pointer(*px, true);
    e.input().queue_pointer(*px, false);
    frames(e, 1);
  };
  auto aimed_at = [&](glm::vec3 p) {
    return glm::dot(muzzle->forward(), glm::normalize(p - muzzle->position()));
  };
  press_at(board->position());
  EXPECT_GT(aimed_at({3, 1, 11.75f}), 0.9999f);
  EXPECT_NEAR(glm::distance(marker->position(), glm::vec3(3, 1, 11.75f)), 0, 0.05f);
  EXPECT_EQ(e.find("/Board")->active_self(), true);
  glm::quat before = muzzle->rotation();
  press_at({0, 0.9f, 0});
  EXPECT_NEAR(glm::dot(before, muzzle->rotation()), 1, 1e-5) << "not at itself";
  press_at({-20, 30, 60});
  glm::vec3 ray = glm::normalize(glm::vec3(-20, 30, 60) - cam->position());
  EXPECT_GT(aimed_at(cam->position() + ray * aim->range), 0.9999f);
  EXPECT_EQ(e.active_scene()->roots().size(), 4u) << "aiming spawns nothing";
}

}  // namespace
}  // namespace prairie
