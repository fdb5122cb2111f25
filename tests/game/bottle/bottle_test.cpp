// Bottles, the scope and the orbit camera on small fixtures built in code.
#include <gtest/gtest.h>

#include "game/bottle/bottle_breaker_script.h"
#include "game/bottle/camera_controls.h"
#include "platform/core/engine.h"
#include "platform/test_support.h"
#include "platform/world/camera.h"
#include "platform/world/rigidbody.h"

namespace prairie {
namespace {

using testing::bare_options;

// The easing checks below count on this step of 1/60 s.
void frames(Engine& e, int n) {
  for (int i = 0; i < n; ++i) e.step(1.0f / 60);
}

TEST(BrokenBottle, PiecesStartIntoThePositiveOctantScaledByTheMultiplier) {
  Engine e(bare_options());
  GameObject* copy = e.create_object("Broken");
  auto* broken = copy->add_component<BrokenBottle>();
  broken->velMultiplier = 3;
  std::vector<Rigidbody*> bodies;
  for (int i = 0; i < 40; ++i) {
    GameObject* piece = e.create_object("Piece", copy);
    bodies.push_back(piece->add_component<Rigidbody>());
    broken->pieces.emplace_back(piece);
  }
  // RandomVelocities has to pass over an entry without an object. The bodies list holds only the
  // 40 real pieces, so the checks below are unaffected.
  broken->pieces.insert(broken->pieces.begin() + 3, Handle<GameObject>());  // an unset entry
  broken->RandomVelocities();
  // Velocities of zero would also pass the range checks, so at least one component has to be above
  // it.
  bool some_not_zero = false;
  for (Rigidbody* b : bodies)
    for (int k = 0; k < 3; ++k) {
      EXPECT_GE(b->velocity[k], 0);
      EXPECT_LE(b->velocity[k], 3);
      some_not_zero |= b->velocity[k] > 0;
    }
  EXPECT_TRUE(some_not_zero);
}

TEST(BottleDamage, AKnockPastAHundredthOfAUnitShowsThePieces) {
  struct Case {
    float knock;
    bool pieces;
  };
  // Each knock gets a fresh engine, since breaking changes which objects are shown. The values lie
  // on both sides of 0.01, and the two frames before the knock run with the bottle at rest.
  for (Case c : {Case{0.005f, false}, Case{0.0099f, false}, Case{0.02f, true}}) {
    Engine e(bare_options());
    GameObject* bottle = e.create_object("Bottle");
    GameObject* whole = e.create_object("Whole", bottle);
    GameObject* pieces = e.create_object("Pieces", bottle);
    pieces->set_active(false);
    auto* damage = bottle->add_component<BottleDamage>();
    damage->parents = Handle<GameObject>(whole);
    damage->parentPieces = Handle<GameObject>(pieces);
    frames(e, 2);
    bottle->translate({c.knock, 0, 0});
    frames(e, 1);
    EXPECT_EQ(pieces->active_self(), c.pieces) << c.knock;
    EXPECT_EQ(whole->active_self(), !c.pieces) << c.knock;
  }
}

TEST(BottleDamage, DamageThrowsOffOneBrokenCopyOnly) {
  Engine e(bare_options());
  GameObject* bottle = e.create_object("Bottle");
  auto* damage = bottle->add_component<BottleDamage>();
  frames(e, 1);
  damage->ApplyDamage(1, {0, 0, 1}, false);
  EXPECT_TRUE(damage->is_destroyed());
  EXPECT_FALSE(bottle->active_self());
  // Showing the bottle again makes a second break visible: if ApplyDamage ran its course once
  // more, the bottle would be hidden again.
  bottle->set_active(true);
  damage->ApplyDamage(1, {0, 0, 1}, false);  // already destroyed: nothing more
  EXPECT_TRUE(bottle->active_self());
}

// Members are initialised in the order they are declared, so the engine must come first, and hand
// before gun, its child. The constructor links the component's handles before it runs a frame, so
// the first update already finds them.
struct ZoomRig {
  Engine e{bare_options()};
  GameObject* camera = e.create_object("Camera");
  GameObject* hand = e.create_object("Hand");
  GameObject* gun = e.create_object("Gun", hand);
  GameObject* fire = e.create_object("GunFire");
  GameObject* body = e.create_object("Body");
  SimpleCameraZoom* zoom = nullptr;
  Camera* cam = nullptr;
  ZoomRig() {
    camera->set_tag("MainCamera");
    camera->set_position({-20, 4, 30});
    cam = camera->add_component<Camera>();
    zoom = camera->add_component<SimpleCameraZoom>();
    zoom->gunModel = Handle<GameObject>(gun);
    zoom->gunFire = Handle<GameObject>(fire);
    zoom->Player = Handle<GameObject>(body);
    frames(e, 1);
  }
};

TEST(SimpleCameraZoom, ZoomInAndOutEasesTheViewAndPutsTheCameraBack) {
  ZoomRig r;
  EXPECT_FLOAT_EQ(r.cam->field_of_view, 60);
  EXPECT_FLOAT_EQ(r.camera->position().y, 1.5f);
  EXPECT_FLOAT_EQ(r.camera->position().z, 12.6f);  // start puts it at 12, the frame at 12.6
  EXPECT_FALSE(r.gun->active_self());
  r.zoom->ToggleZoom();
  EXPECT_EQ(r.gun->parent(), r.camera);
  EXPECT_TRUE(r.fire->active_self());
  EXPECT_FALSE(r.body->active_self());
  frames(r.e, 1);
  float first = r.cam->field_of_view;
  // The step covers 5/60 of the remaining 30 degrees: 60 - 2.5 = 57.5.
  EXPECT_NEAR(first, 60 - 30 * (5.0f / 60), 1e-3);  // one step of the easing
  frames(r.e, 120);
  // Each frame leaves 55/60 of the gap, so after 121 frames less than 0.001 of the 30 degrees
  // remains.
  EXPECT_NEAR(r.cam->field_of_view, 30, 0.01);
  EXPECT_FLOAT_EQ(r.camera->position().x, -34);  // into the scope's box
  EXPECT_FLOAT_EQ(r.camera->position().z, -10);
  r.zoom->ToggleZoom();
  frames(r.e, 1);
  // The position returns within one frame, while the field of view eases back over many.
  EXPECT_FLOAT_EQ(r.camera->position().z, 12.6f);
  EXPECT_FLOAT_EQ(r.camera->position().x, -34);  // x is left where it is
  EXPECT_NEAR(r.cam->field_of_view, 30 + 30 * (5.0f / 60), 0.02);
  frames(r.e, 120);
  EXPECT_NEAR(r.cam->field_of_view, 60, 0.01);
  EXPECT_EQ(r.gun->parent(), r.hand);
  EXPECT_TRUE(r.gun->active_self());  // the gun stays shown under its first parent
  EXPECT_FALSE(r.fire->active_self());
  EXPECT_TRUE(r.body->active_self());
}

TEST(CameraDragController, DraggingKeepsHeightAndYawInTheirRanges) {
  Engine e(bare_options());
  GameObject* target = e.create_object("Target");
  GameObject* cam = e.create_object("Camera");
  cam->set_position({0, 1, -20});  // 20 away: the distance clamps to 10
  cam->set_euler_angles({0, 350, 0});
  auto* drag = cam->add_component<CameraDragController>();
  drag->target = Handle<GameObject>(target);
  frames(e, 1);
  // Placed 10 degrees to the left, it starts there rather than at the right-hand limit.
  EXPECT_NEAR(get_field(*drag, "x").as_double(), -10, 1e-3);
  EXPECT_NEAR(drag->distance, 10, 1e-4);
  struct Drag {
    float mx, my;
    float want_x, want_y;
  };
  // The drags build on each other, since the camera is not reset between them. Height runs into
  // its limits 3 and 0.75, then yaw goes from -10 to its limits 50 and -50, while the height of
  // the earlier drag stays.
  for (Drag d : {Drag{0, 100, -10, 3}, Drag{0, -100, -10, 0.75f}, Drag{100, 0, 50, 0.75f},
                 Drag{-1000, 0, -50, 0.75f}}) {
    e.input().queue_pointer({0, 0}, true);
    e.input().queue_axis("Mouse X", d.mx);
    e.input().queue_axis("Mouse Y", d.my);
    frames(e, 1);
    EXPECT_NEAR(get_field(*drag, "x").as_double(), d.want_x, 1e-3);
    EXPECT_NEAR(get_field(*drag, "camY").as_double(), d.want_y, 1e-4);
    EXPECT_NEAR(cam->position().y, d.want_y, 1e-4);
    EXPECT_NEAR(cam->euler_angles().x, 0, 1e-3);  // yaw only
  }
  e.input().queue_pointer({0, 0}, false);
  // The pointer is up by now, so the scroll alone changes the distance. 50 is far more than the
  // way from 10 needs, and the distance stops at its lower limit 3.
  e.input().queue_scroll(50);
  frames(e, 1);
  EXPECT_NEAR(drag->distance, 3, 1e-4);
}

}  // namespace
}  // namespace prairie
