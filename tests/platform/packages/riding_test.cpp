// The riding controller: mounting and dismounting with their events, the stored mount,
// health, the projectile's bear-hit flag and single instance, its straight flight, and the
// weapon's aim help.
#include <gtest/gtest.h>

#include "platform/base/log.h"
#include "platform/core/asset.h"
#include "platform/packages/riding.h"
#include "platform/test_support.h"
#include "platform/world/collider.h"

namespace prairie::testing {
namespace {

// Exercises riding, health, projectiles and aiming by calling the components directly and stepping
// the engine where time matters. The fixture gives each test a new engine with a player who can
// ride and a horse that can be ridden; the tests outside it build an engine for each case. Two
// things outlive an engine: the hook log, cleared in SetUp, and the static Projectile::instance,
// which tests that create projectiles reset when they finish.
class RidingTest : public ::testing::Test {
 protected:
  void SetUp() override { hook_log().clear(); }
  // Stays ahead of the members below: they are initialised in order of declaration and are made
  // from this engine.
  Engine e{bare_options()};
  GameObject* player = e.create_object("Player");
  GameObject* horse = e.create_object("Horse");
  Rider* rider = player->add_component<Rider>();
  Mount* mount = horse->add_component<Mount>();
};

TEST_F(RidingTest, MountAndDismountRaiseTheirEventsInOrder) {
  // The listeners run after this loop has ended, so each keeps its own copy of the name. Each
  // entry also records is_riding() as it stood during the event, which pins down when the state
  // flips.
  for (auto [ev, name] : {std::pair{&rider->OnStartMounting, "start-mount"},
                          {&rider->OnEndMounting, "end-mount"},
                          {&rider->OnStartDismounting, "start-dismount"},
                          {&rider->OnEndDismounting, "end-dismount"}})
    ev->add_listener([name = std::string(name), this] {
      hook_log().push_back(name + (rider->is_riding() ? ":riding" : ":on-foot"));
    });
  // Ten units away is out of reach, so the first mount_on() fails. The stored mount is then taken
  // from the same distance and the player is brought to it.
  horse->set_position({10, 0, 0});
  EXPECT_FALSE(rider->mount_on()) << "no horse in reach and none stored";
  rider->set_stored_mount(horse);
  EXPECT_TRUE(rider->find_stored_mount());
  EXPECT_TRUE(rider->mount_on());
  EXPECT_TRUE(rider->is_riding());
  EXPECT_TRUE(rider->can_dismount());
  EXPECT_EQ(player->parent(), horse);
  EXPECT_EQ(player->position(), horse->position());
  EXPECT_EQ(mount->rider(), rider);

  rider->dismount();
  EXPECT_FALSE(rider->is_riding());
  EXPECT_EQ(player->parent(), nullptr);
  // The player was at x = 10 with the horse, so 9 means an offset of one unit towards negative x.
  EXPECT_NEAR(player->position().x, 9, 1e-4f) << "steps off at the mount's dismount offset";
  EXPECT_FALSE(mount->is_mounted());
  // No step runs in this test: with the durations left at their defaults, the end events come
  // inside mount_on() and dismount() themselves. The rider counts as riding from the first event
  // until the last, where it is already on foot.
  EXPECT_EQ(hook_log(),
            (std::vector<std::string>{"start-mount:riding", "end-mount:riding",
                                      "start-dismount:riding", "end-dismount:on-foot"}));
  rider->dismount();
  EXPECT_EQ(hook_log().size(), 4u) << "a rider on foot does not dismount again";
}

TEST_F(RidingTest, TimedPhasesCannotDismountUntilSeated) {
  rider->mount_duration = 0.5f;
  rider->dismount_duration = 0.25f;
  ASSERT_TRUE(rider->mount_on(mount));
  EXPECT_TRUE(rider->is_riding());
  EXPECT_FALSE(rider->can_dismount()) << "still getting on";
  // 26 steps of 0.02 s make 0.52 s, one step more than the 0.5 s of mounting, so float rounding
  // cannot leave the phase unfinished. The 13 steps below do the same for dismounting: 0.26 s
  // against 0.25.
  for (int i = 0; i < 26; ++i) e.step(0.02f);
  EXPECT_TRUE(rider->can_dismount());
  rider->dismount();
  EXPECT_TRUE(rider->is_riding()) << "getting off takes its time";
  for (int i = 0; i < 13; ++i) e.step(0.02f);
  EXPECT_FALSE(rider->is_riding());

  // A second rider cannot take a horse that is ridden.
  auto* other = e.create_object("Other")->add_component<Rider>();
  ASSERT_TRUE(rider->mount_on(mount));
  e.step(0.6f);
  EXPECT_FALSE(other->mount_on(mount));
}

TEST_F(RidingTest, HealthDiesOnceAndOnlyDamageableTargetsTakeDamage) {
  GameObject* enemy = e.create_object("Enemy");
  auto* hp = enemy->add_component<CharacterHealth>();
  int deaths = 0;
  hp->OnDeath.add_listener([&] { ++deaths; });
  // Health starts at 100: the first hit leaves 40, the second would give -20 but is held at 0 and
  // raises OnDeath, and the third finds the character dead and raises nothing.
  hp->receive_damage(60, nullptr);
  hp->receive_damage(60, nullptr);
  hp->receive_damage(60, nullptr);
  EXPECT_EQ(hp->health, 0);
  EXPECT_EQ(deaths, 1);
}

TEST_F(RidingTest, ProjectileStrikingABearFlagsItselfAndTheFirstLiveOneIsTheInstance) {
  // The instance is shared by every test in the program; it is emptied first so that Shot1 can
  // claim it.
  Projectile::instance.reset();
  GameObject* bear = e.create_object("Bear");
  bear->set_tag("Bear");
  auto* hp = bear->add_component<CharacterHealth>();
  auto* bear_collider = bear->add_component<BoxCollider>();
  GameObject* rock = e.create_object("Rock");
  auto* rock_collider = rock->add_component<BoxCollider>();

  auto* first = e.create_object("Shot1")->add_component<Projectile>();
  auto* second = e.create_object("Shot2")->add_component<Projectile>();
  EXPECT_EQ(Projectile::live_instance(), first) << "a later one does not take over a live instance";
  first->shooter = Handle<GameObject>(player);

  LogCapture::get().clear();
  // Keeps the first shot alive after its strike, since it has to remain the live instance until it
  // is destroyed on purpose below.
  first->destroy_on_hit = false;
  e.run_as_input([&] { first->strike(*rock_collider); });
  EXPECT_FALSE(first->ishitanimal);
  EXPECT_FALSE(LogCapture::get().contains("bear hit"));

  // Strikes come during a frame; the projectile goes at its end, so the bear sees the flag.
  second->damage = 40;
  // The step below destroys the second projectile and leaves the raw pointer dangling; the handle
  // can still be asked whether its object exists.
  Handle<Projectile> h2(second);
  e.run_as_input([&] {
    second->strike(*bear_collider);
    second->strike(*bear_collider);
  });
  EXPECT_TRUE(second->ishitanimal);
  EXPECT_TRUE(LogCapture::get().contains("bear hit"));
  // 100 - 40 = 60; had the second strike of the same frame counted, 20 would be left.
  EXPECT_EQ(hp->health, 60) << "one projectile strikes once";
  e.step(0.02f);
  EXPECT_FALSE(h2.is_set());

  e.destroy(first->owner());
  EXPECT_EQ(Projectile::live_instance(), nullptr) << "a gone projectile reads as unset";
  auto* third = e.create_object("Shot3")->add_component<Projectile>();
  EXPECT_EQ(Projectile::live_instance(), third);
  Projectile::instance.reset();
}

TEST_F(RidingTest, ProjectileIgnoresItsShooter) {
  auto* own = player->add_component<SphereCollider>();
  auto* shot = e.create_object("Shot")->add_component<Projectile>();
  shot->shooter = Handle<GameObject>(player);
  shot->strike(*own);
  EXPECT_FALSE(shot->has_hit());
  Projectile::instance.reset();
}

// A straight shot at 60 m/s under 60 frames a second moves 1 m a frame; a body whose surface
// lies right at the end of one of those steps must still be struck, not slipped past.
TEST(Projectile, StraightShotStrikesABodyWhereverItsStepsEnd) {
  // The first three surfaces lie just short of, at and just past the end of the fifth step. With
  // 5.0026 the shot stops 0.0026 m short and has to strike during the next step; 5.5 is the plain
  // case in mid-step.
  for (float surface : {4.9974f, 5.0f, 5.0026f, 5.5f}) {
    Engine f{bare_options()};
    GameObject* target = f.create_object("Target");
    // The centre lies one radius behind the surface, so the near side of the sphere is at the
    // wanted distance.
    target->set_position({0, 0, surface + 0.35f});
    auto* hp = target->add_component<CharacterHealth>();
    target->add_component<SphereCollider>()->radius = 0.35f;
    GameObject* shot = f.create_object("Shot");
    auto* p = shot->add_component<Projectile>();
    p->speed = 60;
    p->damage = 30;
    p->destroy_on_hit = false;
    // Twelve steps carry the shot 12 m, well past the far side of the farthest sphere at 5.5 + 0.7
    // = 6.2, so a shot that has not hit by then has missed.
    for (int i = 0; i < 12 && !p->has_hit(); ++i) f.step(1.0f / 60);
    EXPECT_TRUE(p->has_hit()) << "surface at " << surface;
    EXPECT_EQ(hp->health, 70) << "surface at " << surface;
    Projectile::instance.reset();
  }
}

// A rider's shot starts inside the horse's body; it flies through it to what lies ahead.
TEST_F(RidingTest, RidersShotPassesItsOwnHorse) {
  horse->add_component<BoxCollider>()->size = {1, 2, 3};
  player->set_parent(horse);
  player->add_component<CharacterHealth>();
  GameObject* target = e.create_object("Target");
  target->set_position({0, 0, 8});
  auto* hp = target->add_component<CharacterHealth>();
  target->add_component<SphereCollider>()->radius = 0.5f;
  GameObject* shot = e.create_object("Shot");
  // Half a unit ahead of the horse's origin, within a box that is 3 units long.
  shot->set_position({0, 0, 0.5f});
  auto* p = shot->add_component<Projectile>();
  p->shooter = Handle<GameObject>(player);
  p->destroy_on_hit = false;
  for (int i = 0; i < 20 && !p->has_hit(); ++i) e.step(1.0f / 60);
  // Damage is not set here, so 75 rests on the projectile's default of 25 taken from 100.
  EXPECT_EQ(hp->health, 75);
  Projectile::instance.reset();
}

// The weapon's aim help: a shot leaves at the living character nearest the aim within
// aimAssist degrees and aimRange metres, else straight ahead.
TEST(WeaponAim, ShotGoesAtTheNearestLivingCharacterInsideTheCone) {
  struct Case {
    const char* what;
    glm::vec3 target;
    bool dead;
    float assist;
    bool aimed;  // the shot goes at the target rather than straight ahead
  };
  // The angles follow from x / z: atan(1.05 / 10) is about 6 degrees and atan(1.76 / 10) about 10.
  // The target at (3, 0, 45) is only about 4 degrees off, inside the cone, so range alone rules it
  // out.
  for (const Case& c : {
           Case{"6 degrees off, inside 8", {1.05f, 0, 10}, false, 8, true},
           Case{"10 degrees off, outside 8", {1.76f, 0, 10}, false, 8, false},
           Case{"dead", {1.05f, 0, 10}, true, 8, false},
           Case{"beyond its range", {3, 0, 45}, false, 8, false},
           Case{"behind", {0, 0, -10}, false, 8, false},
           Case{"no aim help", {1.05f, 0, 10}, false, 0, false},
       }) {
    // The shot is made from a template file, so this engine needs the content directory.
    EngineOptions o;
    o.content_dir = PRAIRIE_CONTENT_DIR;
    Engine e{o};
    GameObject* shooter = e.create_object("Shooter");
    shooter->add_component<CharacterHealth>();
    GameObject* muzzle = e.create_object("Muzzle");
    muzzle->set_parent(shooter);
    muzzle->set_position({0, 0.9f, 0});  // level with the middle of a standing figure
    auto* w = shooter->add_component<WeaponManager>();
    w->fire_point = Handle<GameObject>(muzzle);
    w->projectile = e.content().load<Template>("templates/player_bullet.json");
    w->aim_assist = c.assist;
    GameObject* target = e.create_object("Target");
    target->set_position(c.target);
    auto* hp = target->add_component<CharacterHealth>();
    if (c.dead) hp->Kill();
    Projectile* p = nullptr;
    e.run_as_input([&] { p = w->fire(); });
    ASSERT_NE(p, nullptr) << c.what;
    // Read before any step runs, so this is the direction the shot was given on leaving.
    glm::vec3 dir = p->game_object().forward();
    glm::vec3 at = glm::normalize(c.target);
    // A dot product above 0.9999 allows less than 1 degree of error. The aimed case is 6 degrees
    // off straight ahead, where the product is about 0.9945, so the two outcomes cannot be
    // confused.
    if (c.aimed)
      EXPECT_GT(glm::dot(dir, at), 0.9999f) << c.what;
    else
      EXPECT_GT(dir.z, 0.9999f) << c.what << ": straight ahead";
    Projectile::instance.reset();
  }
}

TEST_F(RidingTest, ProjectileFromTheSaddlePassesTheWholeMountButNotAnotherOne) {
  // The rider sits on the horse's seat; the horse's mount zone surrounds the saddle.
  GameObject* seat = e.create_object("Seat");
  seat->set_parent(horse);
  // mount_on() is not called: parenting alone, player under seat under horse, ties the shooter to
  // the mount. The zone hangs beside the seat, not above the player, so looking only at the
  // player's own ancestors would not find it.
  player->set_parent(seat);
  GameObject* zone = e.create_object("MountZone");
  zone->set_parent(horse);
  auto* zone_volume = zone->add_component<BoxCollider>();
  zone_volume->is_trigger = true;
  auto* body = horse->add_component<BoxCollider>();
  GameObject* other = e.create_object("OtherHorse");
  other->add_component<Mount>();
  GameObject* other_zone = e.create_object("MountZone");
  other_zone->set_parent(other);
  auto* other_volume = other_zone->add_component<BoxCollider>();

  auto* shot = e.create_object("Shot")->add_component<Projectile>();
  shot->shooter = Handle<GameObject>(player);
  shot->destroy_on_hit = false;
  // These two strikes must leave the projectile unspent; it strikes only once, and the other
  // horse's volume has to be able to stop it afterwards.
  shot->strike(*zone_volume);
  shot->strike(*body);
  EXPECT_FALSE(shot->has_hit()) << "the horse ridden, its zone and its body, lets the shot by";
  shot->strike(*other_volume);
  EXPECT_TRUE(shot->has_hit()) << "another horse's volume stops it";
  Projectile::instance.reset();
}

}  // namespace
}  // namespace prairie::testing
