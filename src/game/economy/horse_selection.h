#pragma once
// The horse picker: four horses in a fixed cycle, each with a picture, a stats card,
// a model and lock badges. The chosen horse goes straight to "CurrentHorse"; unlocks by ad are
// one "Horse<n>" key per horse.
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/media/audio.h"
#include "platform/media/ui.h"

namespace prairie {

struct Horse {
  int indexNumber = 0;
  Handle<Image> horseImg, horseSpecsImg;
  static void bind(ClassBuilder<Horse>& b);
};

struct HorseLockingCheck {
  int horseindex = 0;
  bool islocked = false;
  Handle<Image> lockedImage, AdsImg;
  static void bind(ClassBuilder<HorseLockingCheck>& b);
};

class HorseSelection : public Behaviour {
 public:
  static constexpr int kHorseCount = 4;

  std::vector<Horse> horseSelection;
  std::vector<Handle<GameObject>> horseModels;
  static int indexSelectedHorse;
  Handle<AudioSource> selectedHorseClip;
  AudioClip* audioClip = nullptr;  // the field "AudioClip"
  Handle<Button> horseSelectButton;
  Handle<Text> adPrompt;  // asks for a second tap before a locked horse's ad starts
  static Handle<HorseSelection> instance;

  static void bind(ClassBuilder<HorseSelection>& b);
  void awake() override;
  void start() override;

  void CurrentHorse(int i);
  void NextButton();
  void PrevButton();
  void GrantRewardedAdReward();
  void CheckingUnlockHorses();
  void CurrentHorseStatus(int index);
  // Shows the stored unlocks and choice again, after the shop bought or unlocked a horse.
  void Refresh();

  bool is_locked(int horse) const;
  int current_reward_id() const { return CurrentRewardId; }

  // Whether the last "UnlockHorse" ad was asked for by this picker (the horse shop asks under
  // the same name), so the reward reaches the horse it was watched for.
  static bool picker_awaits_reward() { return picker_awaits_reward_; }
  static void set_picker_awaits_reward(bool on) { picker_awaits_reward_ = on; }

 private:
  void show_horse(int k);
  void set_entry_visible(size_t j, bool on);

  std::vector<HorseLockingCheck> horseChecking;
  int CurrentRewardId = 0;
  int ad_asked_for_ = -1;  // the locked horse whose ad waits for a confirming tap
  void set_ad_prompt(int horse);
  static bool picker_awaits_reward_;
};

}  // namespace prairie
