/*
 * Browses the horses and unlocks locked ones through a rewarded ad. CheckingUnlockHorses turns the
 * stored unlocks into islocked flags, and CurrentHorseStatus turns one horse's flag into its
 * select button and badges, so the unlocks have to be read first. A tap enters at CurrentHorse,
 * which either stores the choice or leads towards an ad; GrantRewardedAdReward later saves the
 * unlock for the coin shop as well. Taps and arrows share show_horse for the display.
 */
#include "game/economy/horse_selection.h"

#include <exception>
#include <string>

#include "game/common/progress_keys.h"
#include "game/common/reward_names.h"
#include "game/economy/horse_selection_manager.h"
#include "game/services/ads_controller.h"
#include "platform/core/engine.h"

namespace prairie {

int HorseSelection::indexSelectedHorse = 0;
Handle<HorseSelection> HorseSelection::instance;
// Raised when this picker starts an ad; the shop lowers it when the reward arrives or when it
// starts an ad of its own.
bool HorseSelection::picker_awaits_reward_ = false;

void Horse::bind(ClassBuilder<Horse>& b) {
  b.field("indexNumber", &Horse::indexNumber)
      .field("horseImg", &Horse::horseImg)
      .field("horseSpecsImg", &Horse::horseSpecsImg);
}

void HorseLockingCheck::bind(ClassBuilder<HorseLockingCheck>& b) {
  b.field("horseindex", &HorseLockingCheck::horseindex)
      .field("islocked", &HorseLockingCheck::islocked)
      .field("lockedImage", &HorseLockingCheck::lockedImage)
      .field("AdsImg", &HorseLockingCheck::AdsImg);
}

// Two registered names differ in case from their members: "horsechecking" is horseChecking and
// "AudioClip" is audioClip.
void HorseSelection::bind(ClassBuilder<HorseSelection>& b) {
  b.field("horseSelection", &HorseSelection::horseSelection)
      .field("horseModels", &HorseSelection::horseModels)
      .field("horsechecking", &HorseSelection::horseChecking)
      .static_field("indexSelectedHorse", &HorseSelection::indexSelectedHorse)
      .field("selectedHorseClip", &HorseSelection::selectedHorseClip)
      .field("AudioClip", &HorseSelection::audioClip)
      .field("horseSelectButton", &HorseSelection::horseSelectButton)
      .field("adPrompt", &HorseSelection::adPrompt)
      .static_field("instance", &HorseSelection::instance)
      .field("CurrentRewardId", &HorseSelection::CurrentRewardId)
      .op("CurrentHorse", &HorseSelection::CurrentHorse)
      .op("NextButton", &HorseSelection::NextButton)
      .op("PrevButton", &HorseSelection::PrevButton)
      .op("GrantRewardedAdReward", &HorseSelection::GrantRewardedAdReward)
      .op("CheckingUnlockHorses", &HorseSelection::CheckingUnlockHorses)
      .op("CurrentHorseStatus", &HorseSelection::CurrentHorseStatus);
}
PRAIRIE_TYPE(HorseSelection)

namespace {
void set_image_active(const Handle<Image>& h, bool on) {
  if (Image* i = h.get()) i->game_object().set_active(on);
}
}  // namespace

void HorseSelection::awake() {
  // The first picker keeps the slot while its handle still resolves; a later one does not replace
  // it.
  if (!instance.get()) instance = Handle<HorseSelection>(this);
}

void HorseSelection::start() {
  if (!progress().has(keys::CurrentHorse)) progress().set_int(keys::CurrentHorse, 0);
  // Has to run before CurrentHorseStatus below, which reads the islocked flags set here.
  CheckingUnlockHorses();
  int k = progress().get_int(keys::CurrentHorse);
  indexSelectedHorse = k;
  if (k >= 0) set_entry_visible(static_cast<size_t>(k), true);
  CurrentHorseStatus(k);
}

bool HorseSelection::is_locked(int horse) const {
  // A horse without a lock entry counts as locked, so a tap on it cannot store it as the choice.
  if (horse < 0 || static_cast<size_t>(horse) >= horseChecking.size()) return true;
  return horseChecking[static_cast<size_t>(horse)].islocked;
}

// Each list is checked on its own, so a horse may have a picture but no model, or the reverse.
void HorseSelection::set_entry_visible(size_t j, bool on) {
  if (j < horseSelection.size()) {
    set_image_active(horseSelection[j].horseImg, on);
    set_image_active(horseSelection[j].horseSpecsImg, on);
  }
  if (j < horseModels.size()) set_active(horseModels[j], on);
}

// Works in three passes: missing keys become 0, the shop's unlocks are copied in, then flags and
// badges are cleared. The copy comes before the last pass so that a horse sold by the shop opens
// in the same call: a stored "0,2" sets the key of horse 2 to 1, and the last pass then unlocks
// it.
void HorseSelection::CheckingUnlockHorses() {
  ProgressStore& store = progress();
  for (size_t i = 0; i < horseChecking.size(); ++i)
    if (!store.has(keys::Horse(static_cast<int>(i))))
      store.set_int(keys::Horse(static_cast<int>(i)), 0);
  // A horse the coin shop sold is unlocked here as well.
  for (int horse : HorseSelectionManager::stored_unlocked(store))
    if (horse >= 1 && horse < kHorseCount && store.get_int(keys::Horse(horse)) != 1)
      store.set_int(keys::Horse(horse), 1);
  for (size_t i = 0; i < horseChecking.size(); ++i) {
    if (store.get_int(keys::Horse(static_cast<int>(i))) != 1) continue;
    HorseLockingCheck& c = horseChecking[i];
    c.islocked = false;  // never locked again, whatever the key says later
    set_image_active(c.lockedImage, false);
    set_image_active(c.AdsImg, false);
  }
}

void HorseSelection::CurrentHorseStatus(int index) {
  if (index < 0 || static_cast<size_t>(index) >= horseChecking.size()) return;
  HorseLockingCheck& c = horseChecking[static_cast<size_t>(index)];
  if (Button* b = horseSelectButton.get()) b->interactable = !c.islocked;
  set_image_active(c.lockedImage, c.islocked);
  set_image_active(c.AdsImg, c.islocked);
}

void HorseSelection::show_horse(int k) {
  if (k >= 0) set_entry_visible(static_cast<size_t>(k), true);
  if (AudioSource* s = selectedHorseClip.get(); s && audioClip) s->play_one_shot(audioClip);
  CurrentHorseStatus(k);
  for (size_t j = 0; j < horseSelection.size(); ++j)
    if (static_cast<int>(j) != k) set_entry_visible(j, false);
}

// A horse number arms the second tap and shows the prompt; -1 disarms and hides it. The number is
// recorded before the label is looked up, so the two-tap rule holds even without a label.
void HorseSelection::set_ad_prompt(int horse) {
  ad_asked_for_ = horse;
  Text* t = adPrompt.get();
  if (!t) return;
  if (horse >= 0) t->set_text_utf8("Tap the horse again to watch an ad and unlock it");
  t->game_object().set_active(horse >= 0);
}

void HorseSelection::Refresh() {
  CheckingUnlockHorses();
  int k = progress().get_int(keys::CurrentHorse);
  // An out-of-range stored choice leaves the shown horse as it is, though the unlocks above have
  // been read.
  if (k < 0 || k >= kHorseCount) return;
  indexSelectedHorse = k;
  for (size_t j = 0; j < horseSelection.size(); ++j) set_entry_visible(j, static_cast<int>(j) == k);
  CurrentHorseStatus(k);
  set_ad_prompt(-1);
}

void HorseSelection::CurrentHorse(int i) {
  if (i < 0 || static_cast<size_t>(i) >= horseSelection.size()) return;
  // The argument is a position in horseSelection; from here on the entry's indexNumber identifies
  // the horse.
  int k = horseSelection[static_cast<size_t>(i)].indexNumber;
  indexSelectedHorse = k;
  CurrentRewardId = k;
  if (!is_locked(k)) {
    set_ad_prompt(-1);
    progress().set_int(keys::CurrentHorse, k);
    show_horse(k);
    return;
  }
  // An ad is the player's time: the first tap on a locked horse only asks, the second starts it.
  if (ad_asked_for_ != k) {
    set_ad_prompt(k);
    return;
  }
  // Disarmed before the ad is tried, so if none is available the next tap asks again. For horse 2,
  // the first tap moves ad_asked_for_ from -1 to 2 and the second gets here; a tap on locked horse
  // 3 in between would ask for 3 instead.
  set_ad_prompt(-1);
  AdsController* ads = AdsController::Instance();
  if (ads && ads->IsRewardedAdAvailable()) {
    // Set before the ad starts, so the flag is already up whenever the reward comes.
    picker_awaits_reward_ = true;
    ads->ShowRewardedAd(rewards::UnlockHorse);
  }
}

void HorseSelection::NextButton() {
  set_ad_prompt(-1);
  // Wraps at the end: from horse 3, 3 + 1 reaches kHorseCount and gives 0.
  int k = indexSelectedHorse + 1 >= kHorseCount ? 0 : indexSelectedHorse + 1;
  indexSelectedHorse = k;
  progress().set_int(keys::CurrentHorse, k);
  show_horse(k);
}

void HorseSelection::PrevButton() {
  set_ad_prompt(-1);
  // Wraps at the start: from horse 0, -1 becomes 3.
  int k = indexSelectedHorse - 1 < 0 ? kHorseCount - 1 : indexSelectedHorse - 1;
  indexSelectedHorse = k;
  progress().set_int(keys::CurrentHorse, k);
  show_horse(k);
}

void HorseSelection::GrantRewardedAdReward() {
  try {
    // Horse 0 has no unlock key of its own, so only 1 to 3 can be granted.
    if (CurrentRewardId < 1 || CurrentRewardId > 3) return;
    StoreTransaction txn(progress());
    // Both unlock records are written inside one transaction, and the commit is tried only if
    // every write succeeded.
    if (!HorseSelectionManager::unlock_everywhere(progress(), CurrentRewardId) || !txn.commit()) {
      error_log("HorseSelection: the unlock of horse " + std::to_string(CurrentRewardId) +
                " could not be saved");
      return;
    }
    CheckingUnlockHorses();
    // The shop keeps its own copy of the unlocks and would go on offering this horse for sale
    // without a re-read.
    if (HorseSelectionManager* shop = HorseSelectionManager::instance.get()) shop->Refresh();
  } catch (const std::exception& e) {
    error_log(std::string("HorseSelection: the horse reward failed: ") + e.what());
  }
}

}  // namespace prairie
