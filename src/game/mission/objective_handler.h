#pragma once
// The objective of a level, typed out letter by letter with a tick: the mission twin reads the
// mission handler's objectives by "CompletedLevelIndex", the story twin the story controller's
// by "LevelNumber". The intro panel shows a mission message over a paused game.
#include <vector>

#include "platform/base/text16.h"
#include "platform/core/behaviour.h"
#include "platform/media/audio.h"
#include "platform/media/ui.h"

namespace prairie {

// What both twins share: the typing and its restart.
class ObjectiveTyper : public Behaviour {
 public:
  Handle<Text> objectiveText;
  Handle<AudioSource> tickSound;
  float typingSpeed = 0.05f;

  void on_enable() override;
  void ShowObjectiveForLevel(int levelIndex);

  static inline const char* const kFallback = "Complete the mission!";

 protected:
  template <class T>
  static void bind_common(ClassBuilder<T>& b) {
    b.field("objectiveText", &T::objectiveText)
        .field("tickSound", &T::tickSound)
        .field("typingSpeed", &T::typingSpeed)
        .op("ShowObjectiveForLevel", &T::ShowObjectiveForLevel);
  }
  virtual int stored_level() const = 0;
  virtual std::vector<Text16> objectives() const = 0;

 private:
  Task TypeText(Text16 text);
  SequenceHandle typingCoroutine;
};

class ObjectiveHandler : public ObjectiveTyper {
 public:
  static void bind(ClassBuilder<ObjectiveHandler>& b) { bind_common(b); }

 protected:
  int stored_level() const override;
  std::vector<Text16> objectives() const override;
};

// The story controller is reached by name through the registry ("LevelManager", its field
// "LevelcompleteDescription"), so this twin needs nothing of the story's code.
class ObjectiveManager : public ObjectiveTyper {
 public:
  static void bind(ClassBuilder<ObjectiveManager>& b) { bind_common(b); }

 protected:
  int stored_level() const override;
  std::vector<Text16> objectives() const override;
};

class ObjectiveIntroPanel : public Behaviour {
 public:
  static Handle<ObjectiveIntroPanel> Instance;
  Handle<GameObject> panel;
  Handle<Text> objectiveText;
  Handle<AudioSource> audioSource;
  AudioClip* missionClip = nullptr;
  float autoCloseDelay = 3;

  static void bind(ClassBuilder<ObjectiveIntroPanel>& b);
  void awake() override;
  void Show(std::string missionMessage, AudioClip* clip);
  void ShowMessage(std::string missionMessage) { Show(std::move(missionMessage), nullptr); }
  void Hide();

 private:
  Task CloseLater();
  SequenceHandle closing_;
};

}  // namespace prairie
