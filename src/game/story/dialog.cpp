/*
 * Types story text letter by letter and hides timed messages. In the dialog box, a conversation
 * number and a sentence number pick the current sentence; a typing sequence appends its letters,
 * the per-frame update shows the continue button once the text is complete, and NextSentence moves
 * on or closes the box. Captions type by the same append-and-wait loop but start when their object
 * is enabled.
 */
#include "game/story/dialog.h"

#include "game/story/npc_interaction.h"
#include "platform/core/engine.h"

namespace prairie {

Handle<Dialog> Dialog::Instance;

void Conversation::bind(ClassBuilder<Conversation>& b) {
  b.field("sentences", &Conversation::sentences);
}
PRAIRIE_TYPE(Conversation)

void Dialog::bind(ClassBuilder<Dialog>& b) {
  b.field("textDisplay", &Dialog::textDisplay)
      .field("conversation", &Dialog::conversation)
      .field("index", &Dialog::index)
      .field("convoIndex", &Dialog::convoIndex)
      .field("typingSpeed", &Dialog::typingSpeed)
      .at_least(0)
      .field("continueButton", &Dialog::continueButton)
      .field("DialogueContainer", &Dialog::DialogueContainer)
      .static_field("Instance", &Dialog::Instance)
      .op("StartDialog", &Dialog::StartDialog)
      .op("NextSentence", &Dialog::NextSentence)
      .sequence("TypingDialog", &Dialog::TypingDialog);
}
PRAIRIE_TYPE(Dialog)

void Dialog::awake() {
  // The first box to wake keeps the role; a later one takes it only if the handle no longer finds
  // an object.
  if (!Instance.get()) Instance = Handle<Dialog>(this);
}

// Gives null for an index out of range on either level and for an empty conversation slot, so
// callers need just one test.
const Text16* Dialog::current_sentence() const {
  if (convoIndex < 0 || static_cast<size_t>(convoIndex) >= conversation.size()) return nullptr;
  const Conversation* c = conversation[static_cast<size_t>(convoIndex)];
  if (!c || index < 0 || static_cast<size_t>(index) >= c->sentences.size()) return nullptr;
  return &c->sentences[static_cast<size_t>(index)];
}

void Dialog::update() {
  const Text16* sentence = current_sentence();
  if (!sentence) return;
  // Completion is read from the label itself, not from the typing sequence: with "Hel" of "Hello"
  // shown the button stays hidden. Any extra text in the label would also keep it hidden.
  if (Text* t = textDisplay.get(); t && t->equals(*sentence)) set_active(continueButton, true);
}

void Dialog::StartDialog() {
  set_active(DialogueContainer, true);
}

Task Dialog::TypingDialog() {
  const Text16* found = current_sentence();
  if (!found) co_return;
  // A copy: the conversation list may be edited while the letters run.
  Text16 sentence = *found;
  for (size_t i = 0; i < sentence.length(); ++i) {
    // The label is looked up again for each letter, because it may disappear during a wait.
    if (Text* t = textDisplay.get()) t->append(sentence[i]);
    co_await wait(typingSpeed);
  }
}

void Dialog::NextSentence() {
  set_active(continueButton, false);
  const Conversation* c = convoIndex >= 0 && static_cast<size_t>(convoIndex) < conversation.size()
                              ? conversation[static_cast<size_t>(convoIndex)]
                              : nullptr;
  // With 3 sentences, indices 0 and 1 move on to the next one, and index 2 falls through to
  // closing the box.
  if (c && static_cast<size_t>(index) + 1 < c->sentences.size()) {
    ++index;
    // Typing only appends, so without this the new sentence would follow the old one and never
    // equal the expected text.
    if (Text* t = textDisplay.get()) t->clear();
    start_sequence(TypingDialog());
    return;
  }
  if (Text* t = textDisplay.get()) t->clear();
  set_active(DialogueContainer, false);
  if (PlayerInteractUI* ui = PlayerInteractUI::instance.get()) set_active(ui->PlayerControls, true);
  // Prepares the next talk at its first sentence. After the last conversation this passes the end
  // of the list, which is what makes all_played true.
  ++convoIndex;
  index = 0;
}

// ---- captions

void CutSceneText::bind(ClassBuilder<CutSceneText>& b) {
  b.field("convoText", &CutSceneText::convoText)
      .field("typingSpeed", &CutSceneText::typingSpeed)
      .at_least(0)
      .field("textDisplay", &CutSceneText::textDisplay)
      .sequence("TypingDialog", &CutSceneText::TypingDialog);
}
PRAIRIE_TYPE(CutSceneText)

void CutSceneText::on_enable() {
  for (size_t i = 0; i < convoText.length(); ++i) dialogue.push_back(convoText[i]);
  start_sequence(&CutSceneText::TypingDialog);
}

Task CutSceneText::TypingDialog() {
  // The label is not cleared and the letters are taken from the front of the list, so a caption
  // shown again is typed once more behind the first copy.
  for (size_t i = 0; i < convoText.length() && i < dialogue.size(); ++i) {
    if (Text* t = textDisplay.get()) t->append(dialogue[i]);
    co_await wait(typingSpeed);
  }
}

// ---- self-hiding messages

void TurnOffMessages::bind(ClassBuilder<TurnOffMessages>& b) {
  b.op("TurnOfMessage", &TurnOffMessages::TurnOffMessage);
}
// Registered with one f, as is its operation "TurnOfMessage", while the C++ names have two.
PRAIRIE_TYPE_NAMED(TurnOffMessages, "TurnOfMessages")

void TurnOffMessages::on_enable() {
  // A message hidden early and shown again gets its full time: the earlier activation's call
  // would otherwise hide the new one before its 6 s are up.
  cancel_call(&TurnOffMessages::TurnOffMessage);
  call_later(&TurnOffMessages::TurnOffMessage, kShownFor);
}

// Switches off the whole object, so showing it again runs on_enable and starts a new 6 seconds.
void TurnOffMessages::TurnOffMessage() {
  game_object().set_active(false);
}

}  // namespace prairie
