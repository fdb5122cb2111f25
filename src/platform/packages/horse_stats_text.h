#pragma once
// Shows a horse's riding stats from the horse catalogue on a Text, so the horse screens tell
// what the riding will feel: the horse a field of a screen's component names (the one being
// browsed), else the one a store key holds (the one ridden). Optional bars (filled Images) show
// top speed, acceleration and handling (how hard it brakes) against the best of the catalogue.
#include <string>

#include "platform/core/behaviour.h"

namespace prairie {

class HorseCatalog;
class Image;
class Text;

class HorseStatsText : public Behaviour {
 public:
  HorseCatalog* catalog = nullptr;
  Handle<Component> source;  // e.g. the horse shop
  std::string index_field;   // its int field naming the horse ("currentIndex")
  std::string horse_key = "CurrentHorse";
  Handle<Text> nameText;
  Handle<Image> topSpeedBar, accelerationBar, handlingBar;
  static void bind(ClassBuilder<HorseStatsText>& b);
  void update() override;

  // The horse shown now, or -1 when neither the source nor the store names one.
  int horse_index() const;
  // "Bay: top speed 12 m/s, gets there at 3.5 m/s a second"
  std::string line(int index) const;
  struct Bars {
    float top_speed = 0, acceleration = 0, handling = 0;  // 0 to 1
  };
  // Each stat over the catalogue's best of it; all zero for no horse.
  Bars bars(int index) const;

 private:
  int shown_ = -2;
};

// Gives its object's model the look of the horse a store key holds (the one the player rides),
// from the horse catalogue, its head lowered to graze and bobbing a little.
class ChosenHorseLook : public Behaviour {
 public:
  HorseCatalog* catalog = nullptr;
  std::string horse_key = "CurrentHorse";
  float grazeDegrees = 70;  // how far the neck bends down
  static void bind(ClassBuilder<ChosenHorseLook>& b);
  void start() override;
  void update() override;

 private:
  float time_ = 0;
};

}  // namespace prairie
