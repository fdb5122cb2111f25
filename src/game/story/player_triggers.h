#pragma once
// What the player rides into in the story scene: the scripted zones (handed to the story
// controller by their tag), route checkpoints and wrong-way arrows; and two small behaviours
// of the level-complete panel.
#include "platform/core/behaviour.h"
#include "platform/packages/minimap.h"

namespace prairie {

class Collider;

// On the player character: dispatches the story's trigger volumes by tag.
class Player : public Behaviour {
 public:
  static void bind(ClassBuilder<Player>& b);
  void on_trigger_enter(Collider& other) override;
  void on_trigger_exit(Collider& other) override;
};

// A route checkpoint: the player passing it moves the minimap route on to the next point.
class TriggerHandler : public Behaviour {
 public:
  Handle<RouteGuide> someMinimapRoutes;
  Handle<GameObject> levelRoute;
  static void bind(ClassBuilder<TriggerHandler>& b);
  void on_trigger_enter(Collider& other) override;
};

// A wrong-way volume: shows its arrow while the player is inside, once.
class WrongDirection : public Behaviour {
 public:
  Handle<GameObject> DirectionPointer;
  static void bind(ClassBuilder<WrongDirection>& b);
  void on_trigger_enter(Collider& other) override;
  void on_trigger_exit(Collider& other) override;
};

// On the level-complete panel: each showing displays the next level number and counts it.
class LevelNumberHandler : public Behaviour {
 public:
  static void bind(ClassBuilder<LevelNumberHandler>& b);
  void on_enable() override;
};

// The hat panel's watch button.
class LevelRewardManager : public Behaviour {
 public:
  bool ishat1_half = false, ishat1_full = false, ishat2_half = false, ishat2_full = false,
       ishat3_half = false, ishat3_full = false;
  bool iswatchedhat1_half = false, iswatchedhat1_full = false, iswatchedhat2_half = false,
       iswatchedhat2_full = false, iswatchedhat3_half = false, iswatchedhat3_full = false;
  static Handle<LevelRewardManager> Instance;

  static void bind(ClassBuilder<LevelRewardManager>& b);
  void awake() override;
  void OnWatchvideounlockhat();
  void Onunlockhats() {}
};

}  // namespace prairie
