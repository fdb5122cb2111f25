// The dialog box, cutscene captions and self-hiding messages on small fixtures built in code.
#include "game/story/dialog.h"

#include <gtest/gtest.h>

#include <memory>

#include "game/story/npc_interaction.h"
#include "platform/core/engine.h"
#include "platform/test_support.h"

namespace prairie {
namespace {

using testing::bare_options;

// Runs the dialog box, the cutscene captions and the self-hiding messages by stepping a bare
// engine by hand. DialogBox builds the box, its label and continue button, the player controls, a
// character to talk to and one Conversation per inner list. Interact() on the character opens the
// box, frames type the letters, and NextSentence() moves on or closes the box.
struct DialogBox {
  // Declared first because the initializers below create objects in it; for the same reason it is
  // destroyed last.
  Engine e{bare_options()};
  GameObject* box = e.create_object("DialogueContainer");
  GameObject* label = e.create_object("Text", box);
  GameObject* cont = e.create_object("Continue", box);
  GameObject* controls = e.create_object("PlayerControls");
  GameObject* npc = e.create_object("Sheriff");
  Dialog* dialog = nullptr;
  NPCInteractable* talker = npc->add_component<NPCInteractable>();
  std::vector<std::unique_ptr<Conversation>> convos;

  explicit DialogBox(std::vector<std::vector<const char*>> talks) {
    // The box, the button and the controls start hidden, so a test that finds one active knows the
    // dialog switched it on.
    box->set_active(false);
    cont->set_active(false);
    controls->set_active(false);
    label->add_component<Text>();
    GameObject* holder = e.create_object("Dialog");
    dialog = holder->add_component<Dialog>();
    dialog->textDisplay = Handle<Text>(label->get_component<Text>());
    dialog->continueButton = Handle<GameObject>(cont);
    dialog->DialogueContainer = Handle<GameObject>(box);
    dialog->typingSpeed = 0.05f;
    for (auto& sentences : talks) {
      // Each conversation has its own allocation, so the pointer handed to the dialog stays valid
      // when this vector grows.
      convos.push_back(std::make_unique<Conversation>());
      for (const char* s : sentences) convos.back()->sentences.push_back(Text16::from_utf8(s));
      dialog->conversation.push_back(convos.back().get());
    }
    GameObject* ui = e.create_object("Prompt");
    ui->add_component<PlayerInteractUI>()->PlayerControls = Handle<GameObject>(controls);
    e.step(0.01f);
  }
  ~DialogBox() {
    // These static handles outlive the fixture. They are cleared while the engine still exists, so
    // the next test does not find objects of a destroyed one.
    Dialog::Instance = {};
    PlayerInteractUI::instance = {};
  }
  std::string shown() const { return label->get_component<Text>()->utf8(); }
  void frames(int n, float dt = 0.01f) {
    for (int i = 0; i < n; ++i) e.step(dt);
  }
  // Steps until the continue button shows; the number of frames it took.
  int until_continue(int limit = 1000) {
    // The count starts at 1, and reaching the limit gives -1, so callers that assert a result
    // above 0 fail instead of looping forever.
    for (int i = 1; i <= limit; ++i) {
      e.step(0.01f);
      if (cont->active_self()) return i;
    }
    return -1;
  }
};

TEST(Dialog, LettersComeOnePerTypingSpeedOfGameTimeAndTheButtonOnceTheSentenceStands) {
  DialogBox d({{"Howdy, pal"}});  // 10 letters
  d.talker->Interact({});
  EXPECT_TRUE(d.box->active_self());
  EXPECT_EQ(d.shown(), "H") << "the first letter at once";
  // Frames of 0.025 s, exactly two per letter: the tenth letter lands at 0.45 s (frame 18)
  // and the next frame's check shows the button, not earlier.
  d.frames(17, 0.025f);
  EXPECT_EQ(d.shown(), "Howdy, pa");
  EXPECT_FALSE(d.cont->active_self());
  int frame_text = -1, frame_button = -1;
  // The loop runs a few frames past the expected one, so a late letter or button is reported with
  // its frame number.
  for (int i = 18; i <= 22; ++i) {
    d.e.step(0.025f);
    if (frame_text < 0 && d.shown() == "Howdy, pal") frame_text = i;
    if (frame_button < 0 && d.cont->active_self()) frame_button = i;
  }
  EXPECT_EQ(frame_text, 18);
  EXPECT_EQ(frame_button, frame_text + 1);
}

TEST(Dialog, AGameTimeScaleOfZeroFreezesTheTyping) {
  DialogBox f({{"Stop the clock"}});
  f.e.set_time_scale(0);
  f.talker->Interact({});
  // These 300 frames add up to 3 s of steps, far more than the 0.65 s the 13 remaining letters
  // need at normal speed. Once the scale is back at 1, 100 frames are enough.
  f.frames(300);
  EXPECT_EQ(f.shown(), "S");
  f.e.set_time_scale(1);
  f.frames(100);
  EXPECT_EQ(f.shown(), "Stop the clock");
}

TEST(Dialog, SentencesThenTheNextConversationOnTheNextTalkAndNothingAfterTheLast) {
  DialogBox d({{"Hi", "Go west"}, {"Back again?"}});
  d.talker->Interact({});
  ASSERT_GT(d.until_continue(), 0);
  d.dialog->NextSentence();
  EXPECT_FALSE(d.cont->active_self());
  EXPECT_EQ(d.shown(), "G") << "cleared, then the second sentence typed";
  ASSERT_GT(d.until_continue(), 0);
  EXPECT_EQ(d.shown(), "Go west");
  d.dialog->NextSentence();
  EXPECT_FALSE(d.box->active_self());
  EXPECT_TRUE(d.controls->active_self()) << "the controls come back";
  EXPECT_EQ(d.shown(), "");
  // Closing after the last sentence moves on to the next conversation and sets the sentence back
  // to 0, ready for the next talk.
  EXPECT_EQ(d.dialog->conversation_index(), 1);
  EXPECT_EQ(d.dialog->sentence_index(), 0);

  d.talker->Interact({});
  ASSERT_GT(d.until_continue(), 0);
  EXPECT_EQ(d.shown(), "Back again?");
  d.dialog->NextSentence();

  // An empty box would have no continue button to close it: the talk opens nothing and gives
  // back the controls a talk button may have hidden.
  d.controls->set_active(false);
  d.talker->Interact({});
  EXPECT_FALSE(d.box->active_self());
  EXPECT_TRUE(d.controls->active_self());
  d.frames(100);
  EXPECT_EQ(d.shown(), "");
  EXPECT_FALSE(d.cont->active_self());
}

TEST(Dialog, ASecondTapWhileTheBoxIsOpenDoesNotTypeTheSentenceTwice) {
  DialogBox d({{"One line"}});
  d.talker->Interact({});
  // Three frames are 0.03 s, less than one typing interval, so the second tap arrives while the
  // sentence is still being typed. A second typing run would mix extra letters into it.
  d.frames(3);
  d.talker->Interact({});
  ASSERT_GT(d.until_continue(), 0) << "the sentence still completes";
  EXPECT_EQ(d.shown(), "One line");
}

TEST(Dialog, TypingOnTheCharacterStopsWhenTheCharacterIsSwitchedOff) {
  DialogBox d({{"Long sentence"}});
  d.talker->Interact({});
  // A tenth of a second is too short for the 13 letters, so the character is switched off in the
  // middle of the sentence.
  d.frames(10);
  std::string before = d.shown();
  d.npc->set_active(false);
  d.frames(100);
  EXPECT_EQ(d.shown(), before);
}

TEST(CutSceneText, TypesItsCaptionOnEachActivationBehindTheLastOne) {
  Engine e{bare_options()};
  GameObject* label = e.create_object("Caption");
  Text* text = label->add_component<Text>();
  GameObject* g = e.create_object("CaptionTyper");
  // The object stays off while its fields are filled in, because activation starts the typing at
  // once: the first letter is there before any frame is stepped.
  g->set_active(false);
  auto* c = g->add_component<CutSceneText>();
  c->convoText = Text16::from_utf8("Run!");
  c->typingSpeed = 0.1f;
  c->textDisplay = Handle<Text>(text);
  g->set_active(true);
  EXPECT_EQ(text->utf8(), "R");
  for (int i = 0; i < 50; ++i) e.step(0.01f);
  EXPECT_EQ(text->utf8(), "Run!");
  // Switching it off and on types the caption again without clearing the label, so four letters
  // become eight.
  g->set_active(false);
  g->set_active(true);
  for (int i = 0; i < 50; ++i) e.step(0.01f);
  EXPECT_EQ(text->utf8(), "Run!Run!");
  EXPECT_EQ(c->dialogue.size(), 8u);
}

TEST(TurnOffMessages, HidesItsObjectSixSecondsAfterEachActivation) {
  Engine e{bare_options()};
  GameObject* msg = e.create_object("Message");
  msg->set_active(false);
  msg->add_component<TurnOffMessages>();
  msg->set_active(true);
  // 590 frames are 5.9 s, just short of the limit; the next 20 bring it to 6.1 s.
  for (int i = 0; i < 590; ++i) e.step(0.01f);
  EXPECT_TRUE(msg->active_self());
  for (int i = 0; i < 20; ++i) e.step(0.01f);
  EXPECT_FALSE(msg->active_self());

  // Hidden early and shown again at 4 s: it stays its full 6 s from the second showing.
  msg->set_active(true);
  // The message is shown for 1 s and hidden for 3 s before its second showing. After 500 more
  // frames the clock stands at 9 s, past the 6 s at which the first call was due but before the
  // second one at 10 s. The last 110 frames pass that point.
  for (int i = 0; i < 100; ++i) e.step(0.01f);
  msg->set_active(false);
  for (int i = 0; i < 300; ++i) e.step(0.01f);
  msg->set_active(true);
  for (int i = 0; i < 500; ++i) e.step(0.01f);
  EXPECT_TRUE(msg->active_self()) << "the first showing's call was dropped";
  for (int i = 0; i < 110; ++i) e.step(0.01f);
  EXPECT_FALSE(msg->active_self());
}

}  // namespace
}  // namespace prairie
