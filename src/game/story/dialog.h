#pragma once
// Typed text of the story: the dialog box that plays a character's conversations sentence by
// sentence, the captions typed over cutscenes, and messages that hide themselves.
#include <vector>

#include "platform/base/text16.h"
#include "platform/core/asset.h"
#include "platform/core/behaviour.h"
#include "platform/media/ui.h"

namespace prairie {

// One talk with a character: its sentences, shown in order.
class Conversation : public Asset {
 public:
  std::vector<Text16> sentences;
  static void bind(ClassBuilder<Conversation>& b);
};

// The dialog box, one per story scene. Each talk plays the next conversation of the list;
// letters appear one per `typingSpeed` seconds of game time, and the continue button shows once
// the whole sentence stands in the box.
class Dialog : public Behaviour {
 public:
  Handle<Text> textDisplay;
  std::vector<Conversation*> conversation;

 private:
  int index = 0;
  int convoIndex = 0;

 public:
  float typingSpeed = 0.05f;
  Handle<GameObject> continueButton;
  Handle<GameObject> DialogueContainer;

  static Handle<Dialog> Instance;

  static void bind(ClassBuilder<Dialog>& b);
  void awake() override;
  void update() override;

  void StartDialog();
  // Types the current sentence; run as a timed sequence of whoever starts it (the character
  // for the first sentence, the box for the later ones).
  Task TypingDialog();
  void NextSentence();

  int sentence_index() const { return index; }
  int conversation_index() const { return convoIndex; }
  // Every conversation has been played: a further talk has nothing to say.
  bool all_played() const { return !current_sentence(); }

 private:
  // The sentence being shown, or null once every conversation has been played.
  const Text16* current_sentence() const;
};

// A caption typed letter by letter each time its object is switched on.
class CutSceneText : public Behaviour {
 public:
  Text16 convoText;
  float typingSpeed = 0.05f;
  Handle<Text> textDisplay;
  std::vector<char16_t> dialogue;

  static void bind(ClassBuilder<CutSceneText>& b);
  void on_enable() override;
  Task TypingDialog();
};

// A message that hides its own object 6 s after each time it is shown.
class TurnOffMessages : public Behaviour {
 public:
  static constexpr float kShownFor = 6;
  static void bind(ClassBuilder<TurnOffMessages>& b);
  void on_enable() override;
  void TurnOffMessage();
};

}  // namespace prairie
