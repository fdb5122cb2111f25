// The horse screens' display pieces: the turntable's own turning against a drag by hand, and
// the stat bars' shares of the catalogue's best.
#include <gtest/gtest.h>

#include "platform/packages/horse_stats_text.h"
#include "platform/packages/locomotion.h"
#include "platform/packages/turntable.h"
#include "platform/test_support.h"

namespace prairie::testing {
namespace {

TEST(TurntableTest, TurnsByItselfUntilHeldAndFollowsADrag) {
  Turntable t;
  t.degreesPerSecond = 20;
  t.dragDegrees = 5;
  struct Case {
    float dt;
    bool held;
    float mouse_x;
    float want;
  } cases[] = {
      {0.5f, false, 0, 10},   // on its own
      {0.5f, false, 3, 10},   // a pointer moving without a press does not turn it
      {0.5f, true, 0, 0},     // held still
      {0.5f, true, -2, -10},  // dragged left
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(t.turn(c.dt, c.held, c.mouse_x), c.want)
        << "held " << c.held << " mouse x " << c.mouse_x;
}

TEST(HorseStatBarsTest, BarsShareTheCataloguesBest) {
  Engine e{bare_options()};
  HorseCatalog c;
  c.horses.resize(2);
  c.horses[0] = {};
  c.horses[0].name = "Slow";
  c.horses[0].top_speed = 10;
  c.horses[0].acceleration = 2;
  c.horses[0].brake = 8;
  c.horses[1].name = "Fast";
  c.horses[1].top_speed = 20;
  c.horses[1].acceleration = 4;
  c.horses[1].brake = 8;
  GameObject* card = e.create_object("Card");
  auto* stats = card->add_component<HorseStatsText>();
  stats->catalog = &c;

  HorseStatsText::Bars b = stats->bars(0);
  EXPECT_FLOAT_EQ(b.top_speed, 0.5f);
  EXPECT_FLOAT_EQ(b.acceleration, 0.5f);
  EXPECT_FLOAT_EQ(b.handling, 1.0f);
  b = stats->bars(1);
  EXPECT_FLOAT_EQ(b.top_speed, 1.0f);
  b = stats->bars(5);  // no such horse: empty bars, not the last horse's
  EXPECT_EQ(b.top_speed, 0);
  stats->catalog = nullptr;
  EXPECT_EQ(stats->bars(0).handling, 0);
}

}  // namespace
}  // namespace prairie::testing
