#pragma once
// The menu's sound switch: two buttons that set the game's listener volume to 1 or 0, with a
// marker on the active choice. The choice is saved, so it holds after a restart.
#include "platform/core/behaviour.h"
#include "platform/media/ui.h"

namespace prairie {

class SoundHandler : public Behaviour {
 public:
  Handle<Button> soundOnButton, soundOffButton;

  static void bind(ClassBuilder<SoundHandler>& b);
  void start() override;
  void TurnSoundOn();
  void TurnSoundOff();

 private:
  void show_choice(bool on);
};

}  // namespace prairie
