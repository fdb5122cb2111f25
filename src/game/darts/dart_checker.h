#pragma once
// The darts level's win: once every target on the list is down (knocked out by a bullet, or
// destroyed), the complete panel and the darts reward.
#include <vector>

#include "platform/core/behaviour.h"

namespace prairie {

class DartChecker : public Behaviour {
 public:
  static constexpr float kCheckEvery = 0.5f;

  static Handle<DartChecker> instance;  // the last checker created
  std::vector<Handle<GameObject>> objectsToCheck;
  Handle<GameObject> LevelComplete;
  Handle<GameObject> ShopPanel;
  std::vector<Handle<GameObject>> particles;  // not read

  static void bind(ClassBuilder<DartChecker>& b);
  void awake() override;
  void start() override;

  // Gone, or switched off itself.
  static bool is_down(const Handle<GameObject>& target);

  Task CheckObjects();
  void CompleteDarts();

 private:
  bool levelCompleted = false;  // never set: the check runs until the targets are gone
};

}  // namespace prairie
