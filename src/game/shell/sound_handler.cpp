/*
 * Connects the two sound buttons to handlers that set the listener volume, save the choice and
 * move the marker, and applies the saved choice at start through the same handlers.
 */
#include "game/shell/sound_handler.h"

#include "game/common/progress_keys.h"
#include "platform/core/engine.h"
#include "platform/media/audio.h"

namespace prairie {

void SoundHandler::bind(ClassBuilder<SoundHandler>& b) {
  b.field("soundOnButton", &SoundHandler::soundOnButton)
      .field("soundOffButton", &SoundHandler::soundOffButton)
      .op("TurnSoundOn", &SoundHandler::TurnSoundOn)
      .op("TurnSoundOff", &SoundHandler::TurnSoundOff);
}
PRAIRIE_TYPE(SoundHandler)

void SoundHandler::start() {
  // The click listeners hold a handle, so a click after this object is gone does nothing.
  Handle<SoundHandler> self(this);
  if (Button* on = soundOnButton.get())
    on->onClick.add_listener([self] {
      if (SoundHandler* s = self.get()) s->TurnSoundOn();
    });
  if (Button* off = soundOffButton.get())
    off->onClick.add_listener([self] {
      if (SoundHandler* s = self.get()) s->TurnSoundOff();
    });
  // With nothing saved the default of 1 applies, so a first run starts with sound on.
  if (progress().get_int(keys::SoundState, 1) == 1)
    TurnSoundOn();
  else
    TurnSoundOff();
}

// The marker is each button's first child, so the order of children matters. The two always get
// opposite states.
void SoundHandler::show_choice(bool on) {
  if (Button* b = soundOnButton.get())
    if (GameObject* marker = b->game_object().child(0)) marker->set_active(on);
  if (Button* b = soundOffButton.get())
    if (GameObject* marker = b->game_object().child(0)) marker->set_active(!on);
}

void SoundHandler::TurnSoundOn() {
  AudioListener::set_volume(1);
  progress().set_int(keys::SoundState, 1);
  show_choice(true);
}

void SoundHandler::TurnSoundOff() {
  AudioListener::set_volume(0);
  progress().set_int(keys::SoundState, 0);
  show_choice(false);
}

}  // namespace prairie
