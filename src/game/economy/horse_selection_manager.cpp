/*
 * Sells horses for coins or a rewarded ad and keeps the shop's unlock list in step with the
 * stable's per-horse keys. stored_unlocked merges both records and unlock_everywhere writes both;
 * unlockedHorse is the in-memory copy, re-read from the store after each successful unlock.
 * Whatever changes currentIndex or that copy then calls UpdateHorseDisplay, which redraws the
 * horse, its price and the buttons. After an unlock the picker is refreshed too, since it holds
 * lock flags of its own.
 */
#include "game/economy/horse_selection_manager.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "game/common/coin_wallet.h"
#include "game/common/progress_keys.h"
#include "game/common/reward_names.h"
#include "game/common/scene_map.h"
#include "game/economy/horse_selection.h"
#include "game/services/ads_controller.h"
#include "platform/core/engine.h"

namespace prairie {

Handle<HorseSelectionManager> HorseSelectionManager::instance;

// Some operations are registered under names other than their methods': "CheckAndBuyCar" runs
// CheckAndBuyHorse and "OnWatchvideo" runs OnWatchVideo.
void HorseSelectionManager::bind(ClassBuilder<HorseSelectionManager>& b) {
  b.static_field("instance", &HorseSelectionManager::instance)
      .field("AllHorse", &HorseSelectionManager::AllHorse)
      .field("SelectBtn", &HorseSelectionManager::SelectBtn)
      .field("HorseLoading", &HorseSelectionManager::HorseLoading)
      .field("PriceBar", &HorseSelectionManager::PriceBar)
      .field("CoinsBuyButton", &HorseSelectionManager::CoinsBuyButton)
      .field("WatchADButton", &HorseSelectionManager::WatchADButton)
      .field("InsufficientCurrencyPanel", &HorseSelectionManager::InsufficientCurrencyPanel)
      .field("CoinsPrice", &HorseSelectionManager::CoinsPrice)
      .field("CoinText", &HorseSelectionManager::CoinText)
      .field("HorsePrices", &HorseSelectionManager::HorsePrices)
      .at_least(0)
      .field("currentIndex", &HorseSelectionManager::currentIndex)
      .op("LeftButton", &HorseSelectionManager::LeftButton)
      .op("RightButton", &HorseSelectionManager::RightButton)
      .op("SelectHorse", &HorseSelectionManager::SelectHorse)
      .op("CheckAndBuyCar", &HorseSelectionManager::CheckAndBuyHorse)
      .op("OnWatchvideo", &HorseSelectionManager::OnWatchVideo)
      .op("OnAdRewardGranted", &HorseSelectionManager::OnAdRewardGranted)
      .op("OnNextButton", &HorseSelectionManager::OnNextButton);
}
PRAIRIE_TYPE(HorseSelectionManager)

std::vector<int> HorseSelectionManager::parse_unlocked(std::string_view text) {
  // Cuts the text at each comma and keeps a piece only if it parses as a number to its last
  // character. "0,2,x,2" gives 0 and 2: "x" does not parse and the second 2 is already there.
  // Negative numbers pass, so callers check the range where it matters.
  std::vector<int> out;
  while (true) {
    size_t comma = text.find(',');
    // Without a comma, substr takes the whole rest, which makes this the last piece.
    std::string_view piece = text.substr(0, comma);
    int n = 0;
    auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), n);
    // Comparing end with the end of the piece rejects "2x", where from_chars would stop happily
    // after the 2.
    if (!piece.empty() && ec == std::errc() && end == piece.data() + piece.size() &&
        std::find(out.begin(), out.end(), n) == out.end())
      out.push_back(n);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return out;
}

// Starts from the merged set, so rewriting the list also keeps horses known only by their stable
// key. The two writes can fail separately, and false may mean the list was written but the key was
// not; the caller must then leave its transaction uncommitted.
bool HorseSelectionManager::unlock_everywhere(ProgressStore& store, int horse) {
  std::vector<int> with = stored_unlocked(store);
  if (std::find(with.begin(), with.end(), horse) == with.end()) with.push_back(horse);
  bool ok = store.set_string(keys::UnlockedCars, unlocked_text(with));
  // Horse 0 is free in the stable and has no unlock of its own there.
  if (horse >= 1 && horse < HorseSelection::kHorseCount)
    ok = ok && store.set_int(keys::Horse(horse), 1);
  return ok;
}

// The shop's list comes first in its stored order, then stable horses it lacks: "0,2" with the key
// of horse 3 at 1 gives 0, 2, 3.
std::vector<int> HorseSelectionManager::stored_unlocked(ProgressStore& store) {
  std::vector<int> out;
  if (store.has(keys::UnlockedCars)) out = parse_unlocked(store.get_string(keys::UnlockedCars));
  for (int i = 1; i < HorseSelection::kHorseCount; ++i)
    if (store.get_int(keys::Horse(i)) == 1 && std::find(out.begin(), out.end(), i) == out.end())
      out.push_back(i);
  return out;
}

namespace {
void refresh_picker() {
  if (HorseSelection* picker = HorseSelection::instance.get()) picker->Refresh();
}
}  // namespace

void HorseSelectionManager::Refresh() {
  LoadUnlockedCars();
  UpdateHorseDisplay();
}

void HorseSelectionManager::awake() {
  // The shop that woke last takes the slot, even if another already held it.
  instance = Handle<HorseSelectionManager>(this);
}

void HorseSelectionManager::start() {
  currentIndex = progress().get_int(keys::SelectedCar, 0);
  LoadUnlockedCars();
  UpdateHorseDisplay();
}

bool HorseSelectionManager::is_unlocked(int horse) const {
  return std::find(unlockedHorse.begin(), unlockedHorse.end(), horse) != unlockedHorse.end();
}

void HorseSelectionManager::LoadUnlockedCars() {
  unlockedHorse = stored_unlocked(progress());
  // The stored text differs from the rebuilt one when a stable unlock was merged in, but also when
  // the text held duplicates or unreadable pieces; either way the tidy list is saved. The check
  // runs before horse 0 is added, so that case sets the flag itself.
  bool stable_only = progress().get_string(keys::UnlockedCars) != unlocked_text(unlockedHorse);
  if (!is_unlocked(0)) {
    unlockedHorse.push_back(0);  // the first horse is always free
    stable_only = true;
  }
  if (stable_only) SaveUnlockedCars();  // horses unlocked in the stable join the shop's list
}

// Writes the form parse_unlocked reads, with no spaces, because a piece with a leading space would
// be skipped there.
std::string HorseSelectionManager::unlocked_text(const std::vector<int>& horses) {
  std::string text;
  for (size_t i = 0; i < horses.size(); ++i) {
    if (i) text += ',';
    text += std::to_string(horses[i]);
  }
  return text;
}

void HorseSelectionManager::SaveUnlockedCars() {
  progress().set_string(keys::UnlockedCars, unlocked_text(unlockedHorse));
  progress().flush();
}

// Hides every horse before showing one, so it need not know which was shown before. The horse and
// its price are range-checked apart because the two lists may differ in length.
void HorseSelectionManager::UpdateHorseDisplay() {
  for (auto& h : AllHorse) set_active(h, false);
  if (currentIndex >= 0 && static_cast<size_t>(currentIndex) < AllHorse.size())
    set_active(AllHorse[static_cast<size_t>(currentIndex)], true);
  if (Text* t = CoinsPrice.get();
      t && currentIndex >= 0 && static_cast<size_t>(currentIndex) < HorsePrices.size())
    t->set_text(Text16::from_utf8(std::to_string(HorsePrices[static_cast<size_t>(currentIndex)])));
  CheckCarLockStatus();
}

void HorseSelectionManager::CheckCarLockStatus() {
  // Selecting and buying exclude each other: an owned horse shows only SelectBtn, any other the
  // price and both ways to get it.
  bool owned = is_unlocked(currentIndex);
  set_active(SelectBtn, owned);
  set_active(CoinsBuyButton, !owned);
  set_active(WatchADButton, !owned);
  set_active(PriceBar, !owned);
}

void HorseSelectionManager::LeftButton() {
  int n = static_cast<int>(AllHorse.size());
  // With no horses the wrap below would set the index to -1.
  if (n == 0) return;
  currentIndex = currentIndex - 1 < 0 ? n - 1 : currentIndex - 1;
  UpdateHorseDisplay();
}

void HorseSelectionManager::RightButton() {
  int n = static_cast<int>(AllHorse.size());
  if (n == 0) return;
  // With four horses, 3 steps to 0.
  currentIndex = currentIndex + 1 >= n ? 0 : currentIndex + 1;
  UpdateHorseDisplay();
}

void HorseSelectionManager::SelectHorse(int carIndex) {
  if (carIndex < 0 || carIndex >= static_cast<int>(AllHorse.size())) return;
  currentIndex = carIndex;
  UpdateHorseDisplay();
}

void HorseSelectionManager::CheckAndBuyHorse() {
  // A horse without a price cannot be sold; selling it for nothing would be worse.
  if (currentIndex < 0 || static_cast<size_t>(currentIndex) >= HorsePrices.size()) {
    warn_log("HorseSelectionManager: horse " + std::to_string(currentIndex) + " has no price");
    return;
  }
  int price = HorsePrices[static_cast<size_t>(currentIndex)];
  // The horse joins the set shown only once its payment and its save have landed together.
  // The horse bought is the horse ridden: unlocked in the stable too and chosen there.
  int horse = currentIndex;
  // The unlock and the stable's choice are written by the callback, which reports failure if
  // either write fails. The horse is held in a local, so the price, the unlock and the choice all
  // concern the same one.
  Purchase bought =
      buy_with_coins(price, "horse " + std::to_string(horse), [&](ProgressStore& store) {
        return unlock_everywhere(store, horse) && store.set_int(keys::CurrentHorse, horse);
      });
  // Of the failures, only this one opens a panel for the player.
  if (bought == Purchase::too_few_coins) {
    set_active(InsufficientCurrencyPanel, true);
    return;
  }
  if (bought != Purchase::bought) return;  // nothing changed; the wallet said why
  unlockedHorse = stored_unlocked(progress());
  progress().flush();
  UpdateHorseDisplay();
  refresh_picker();
  debug_log("Horse Unlocked!");
}

// Unlike a purchase, this leaves the stable's chosen horse alone. The in-memory list, the display
// and the picker change only after the commit, so a failed save leaves the horse shown as locked.
void HorseSelectionManager::UnlockCar(int index) {
  StoreTransaction txn(progress());
  if (!unlock_everywhere(progress(), index) || !txn.commit()) {
    error_log("HorseSelectionManager: the unlock of horse " + std::to_string(index) +
              " could not be saved");
    return;
  }
  unlockedHorse = stored_unlocked(progress());
  progress().flush();
  UpdateHorseDisplay();
  refresh_picker();
}

void HorseSelectionManager::OnWatchVideo() {
  AdsController* ads = AdsController::Instance();
  if (!ads || !ads->IsRewardedAdAvailable()) return;
  // Clears a request the picker may have left behind when its ad gave no reward; otherwise this
  // shop's reward would go to the picker's horse.
  HorseSelection::set_picker_awaits_reward(false);
  ads->ShowRewardedAd(rewards::UnlockHorse);
}

void HorseSelectionManager::OnAdRewardGranted() {
  // One reward name serves both horse screens: a reward asked for on the picker unlocks the
  // picker's horse, not the one this shop happens to show.
  if (HorseSelection::picker_awaits_reward()) {
    // Lowered before the grant, so one request takes one reward. If the picker is gone by now, the
    // reward falls through to the horse shown here.
    HorseSelection::set_picker_awaits_reward(false);
    if (HorseSelection* picker = HorseSelection::instance.get()) {
      // The picker's grant refreshes this shop itself, so no unlock of its own follows.
      picker->GrantRewardedAdReward();
      return;
    }
  }
  UnlockCar(currentIndex);
}

void HorseSelectionManager::OnNextButton() {
  set_active(HorseLoading, true);
  // Past the last mission the mission scene has no level to build; the ride goes on where the
  // last mission leads: the bottle range right after it, the story once that is behind.
  int index = progress().get_int(keys::CompletedLevelIndex);
  // Indexes 0 to 3 load the mission scene, 4 the bottle range, and 5 or more the story.
  if (index < kMissionCount)
    engine().load_scene(scenes::Mission);
  else
    engine().load_scene(index == kMissionCount ? scenes::Bottle : scenes::Story);
}

}  // namespace prairie
