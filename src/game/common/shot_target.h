#pragma once
// What a gun's shot does to a target of another mode (the challenge's bottles): the gun
// (combat) hits it through this and knows no mode.
namespace prairie {

class ShotTarget {
 public:
  virtual void hit_by_shot() = 0;

 protected:
  ~ShotTarget() = default;
};

}  // namespace prairie
