/*
 * Types a level's objective into a text field one character at a time, and shows a mission message
 * over a stopped game. Enabling a typer reads the stored level number and the objective list
 * through two virtual calls, so the twins differ only in where those come from. A missing source
 * yields an empty list, which ends in the fallback sentence. The intro panel works apart from the
 * typers: it sets the time scale to 0 when shown and back to 1 when hidden, by itself after a
 * delay.
 */
#include "game/mission/objective_handler.h"

#include "game/common/progress_keys.h"
#include "game/mission/level_handler.h"
#include "platform/core/engine.h"

namespace prairie {

Handle<ObjectiveIntroPanel> ObjectiveIntroPanel::Instance;

PRAIRIE_TYPE(ObjectiveHandler)
PRAIRIE_TYPE(ObjectiveManager)

void ObjectiveIntroPanel::bind(ClassBuilder<ObjectiveIntroPanel>& b) {
  // The bound name "Show" leads to the one-argument ShowMessage, so a call through it plays no
  // clip.
  b.static_field("Instance", &ObjectiveIntroPanel::Instance)
      .field("panel", &ObjectiveIntroPanel::panel)
      .field("objectiveText", &ObjectiveIntroPanel::objectiveText)
      .field("audioSource", &ObjectiveIntroPanel::audioSource)
      .field("missionClip", &ObjectiveIntroPanel::missionClip)
      .field("autoCloseDelay", &ObjectiveIntroPanel::autoCloseDelay)
      .op("Show", &ObjectiveIntroPanel::ShowMessage)
      .op("Hide", &ObjectiveIntroPanel::Hide);
}
PRAIRIE_TYPE(ObjectiveIntroPanel)

// ---- typing

void ObjectiveTyper::on_enable() {
  ShowObjectiveForLevel(stored_level());
}

// An index outside the list gets the fallback text: with three objectives, index 2 types the last
// one, while 3 or -1 types the fallback.
void ObjectiveTyper::ShowObjectiveForLevel(int levelIndex) {
  // Without this stop, an earlier run would go on appending its letters between those of the new
  // one.
  if (typingCoroutine) stop_sequence(typingCoroutine);
  typingCoroutine = {};
  std::vector<Text16> texts = objectives();
  Text16 objective = levelIndex < 0 || static_cast<size_t>(levelIndex) >= texts.size()
                         ? Text16::from_utf8(kFallback)
                         : texts[static_cast<size_t>(levelIndex)];
  typingCoroutine = start_sequence(TypeText(std::move(objective)));
}

// The text is taken by value because the sequence outlives the call that started it. Both handles
// are looked up again after a wait, since the objects may be gone by then.
Task ObjectiveTyper::TypeText(Text16 text) {
  Text* out = objectiveText.get();
  if (out) out->clear();
  for (size_t i = 0; i < text.length(); ++i) {
    if ((out = objectiveText.get())) out->append(text[i]);
    AudioSource* tick = tickSound.get();
    // A tick source after the typer on the same object is switched on only after the typer's
    // enable, which types the first character: give it the frame so that character ticks too.
    if (i == 0 && tick && !tick->is_active_and_enabled()) {
      co_await next_frame();
      tick = tickSound.get();
    }
    if (tick) tick->play();
    co_await wait(typingSpeed);
  }
  // Cuts off a tick still sounding once the last character's wait is over.
  if (AudioSource* tick = tickSound.get(); tick && tick->is_playing()) tick->stop();
}

int ObjectiveHandler::stored_level() const {
  return progress().get_int(keys::CompletedLevelIndex);
}

std::vector<Text16> ObjectiveHandler::objectives() const {
  LevelHandler* h = LevelHandler::Instance.get();
  return h ? h->Objectives : std::vector<Text16>{};
}

int ObjectiveManager::stored_level() const {
  return progress().get_int(keys::LevelNumber);
}

// Walks the registry step by step: type, live object, list field, then the pointer the field
// accessors need. A miss at any step returns the empty list, so the typer falls back instead of
// failing.
std::vector<Text16> ObjectiveManager::objectives() const {
  std::vector<Text16> out;
  const TypeInfo* type = TypeRegistry::get().find("LevelManager");
  if (!type) return out;
  auto live = engine().find_all_of(*type, true);
  if (live.empty()) return out;
  const FieldInfo* field = type->find_field("LevelcompleteDescription");
  if (!field || !field->is_list()) return out;
  void* self = type->cast ? type->cast(live.front()) : nullptr;
  if (!self) return out;
  for (size_t i = 0, n = field->size(self); i < n; ++i)
    out.push_back(Text16::from_utf8(field->at(self, i).as_string()));
  return out;
}

// ---- intro panel

void ObjectiveIntroPanel::awake() {
  // Fills only an empty handle, so a second panel waking up does not displace the first.
  if (!Instance.get()) Instance = Handle<ObjectiveIntroPanel>(this);
}

void ObjectiveIntroPanel::Show(std::string missionMessage, AudioClip* clip) {
  engine().set_time_scale(0);
  set_active(panel, true);
  if (Text* t = objectiveText.get()) t->set_text_utf8(missionMessage);
  if (AudioSource* s = audioSource.get(); s && clip) {
    s->clip = clip;
    s->play();
  }
  // Real time: the panel itself holds the game at a standstill, so a delay on game time would
  // never run out and the panel would never close by itself.
  if (closing_) stop_sequence(closing_);
  // A repeated Show restarts the countdown: with a delay of 3, calls at 0 and 2 seconds close the
  // panel at 5.
  closing_ = start_sequence(CloseLater());
}

Task ObjectiveIntroPanel::CloseLater() {
  co_await wait_real(autoCloseDelay);
  // Cleared before hiding, so a later Show does not try to stop a sequence that has already run
  // out.
  closing_ = {};
  Hide();
}

void ObjectiveIntroPanel::Hide() {
  set_active(panel, false);
  engine().set_time_scale(1);
}

}  // namespace prairie
