#include "game/economy/shop_manager.h"

#include <string>

#include "game/common/coin_wallet.h"
#include "game/common/player_shop_manager.h"
#include "game/common/progress_keys.h"
#include "game/common/reward_names.h"
#include "game/services/ads_controller.h"
#include "platform/core/engine.h"
#include "platform/media/ui.h"

namespace prairie {

Handle<ShopManager> ShopManager::instance;

void ShopManager::bind(ClassBuilder<ShopManager>& b) {
  b.static_field("instance", &ShopManager::instance)
      .field("RewardPrices", &ShopManager::RewardPrices)
      .at_least(0)
      .field("RewardButtons", &ShopManager::RewardButtons)
      .field("InsufficientCurrencyPanel", &ShopManager::InsufficientCurrencyPanel)
      .field("currentIndex", &ShopManager::currentIndex)
      .field("panel", &ShopManager::panel)
      .op("CheckAndBuyReward", &ShopManager::CheckAndBuyReward)
      .op("UnlockOnAd", &ShopManager::UnlockOnAd)
      .op("UnlockReward", &ShopManager::UnlockReward)
      .op("AddCoins", &ShopManager::AddCoins)
      .op("LockedButton", &ShopManager::LockedButton)
      .op("Watch100CoinsAd", &ShopManager::Watch100CoinsAd)
      .op("Watch200CoinsAd", &ShopManager::Watch200CoinsAd);
}
PRAIRIE_TYPE(ShopManager)

namespace {
bool is_hat(int slot) {
  return slot == 0 || slot == 5;
}

void offer_rewarded(const char* reward) {
  AdsController* ads = AdsController::Instance();
  if (ads && ads->IsRewardedAdAvailable()) ads->ShowRewardedAd(reward);
}
}  // namespace

void ShopManager::awake() {
  instance = Handle<ShopManager>(this);
}

ShopManager::Grant ShopManager::grant_of(int slot) {
  Grant g;
  if (slot < 0 || slot >= kSlotCount) return g;
  g.worn = keys::OutfitItems[static_cast<size_t>(slot)];
  if (is_hat(slot)) {
    g.cleared.push_back(slot == 0 ? keys::blackhat : keys::Hat);  // the other hat only
    return g;
  }
  for (int s = 0; s < kSlotCount; ++s)
    if (s != slot) g.cleared.push_back(keys::OutfitItems[static_cast<size_t>(s)]);
  return g;
}

bool ShopManager::apply_grant(int slot) {
  Grant g = grant_of(slot);
  if (g.worn.empty()) return true;
  ProgressStore& store = progress();
  StoreTransaction txn(store);
  bool ok = store.set_int(g.worn, 1);
  for (auto key : g.cleared) ok = ok && store.set_int(key, 0);
  return ok && txn.commit();
}

void ShopManager::CheckAndBuyReward(int index) {
  // The item already worn is not sold again: the tap charges nothing, offers no ad and
  // changes nothing.
  if (index >= 0 && index < kSlotCount &&
      progress().get_int(keys::OutfitItems[static_cast<size_t>(index)]) == 1)
    return;
  currentIndex = index;  // kept even if the buy fails: a following ad grants this slot
  // An item without a price or a slot cannot be sold; selling it for nothing would be worse.
  if (index < 0 || index >= kSlotCount || static_cast<size_t>(index) >= RewardPrices.size()) {
    warn_log("ShopManager: no item in slot " + std::to_string(index));
    return;
  }
  int price = RewardPrices[static_cast<size_t>(index)];
  Purchase bought = buy_with_coins(
      price,
      std::string("the outfit item ") + std::string(keys::OutfitItems[static_cast<size_t>(index)]),
      [&](ProgressStore&) { return apply_grant(index); });
  if (bought == Purchase::too_few_coins) {
    set_active(InsufficientCurrencyPanel, true);
    return;
  }
  if (bought != Purchase::bought) return;  // nothing changed; the wallet said why
  show_grant();
  refresh_level_coin_texts();
  set_active(panel, false);
}

void ShopManager::refresh_level_coin_texts() {
  // The shop panel also sits in the story and mission scenes; their controllers show coins in
  // a text field of the same name, reached by name so the shop does not depend on them.
  Text16 shown = Text16::from_utf8(std::to_string(progress().get_int(keys::Coins)));
  for (const char* controller : {"LevelManager", "LevelManagerMode2"}) {
    const TypeInfo* t = TypeRegistry::get().find(controller);
    if (!t || !t->find_field("TotalGameCoins")) continue;
    for (Component* c : engine().find_all_of(*t)) {
      Value v = get_field(*c, "TotalGameCoins");
      if (!v.is_handle()) continue;
      Object* o = HandleTable::lookup(v.as_handle());
      Text* label = dynamic_cast<Text*>(o);
      if (!label)
        if (auto* g = dynamic_cast<GameObject*>(o)) label = g->get_component<Text>();
      if (label) label->set_text(shown);
    }
  }
}

void ShopManager::UnlockOnAd() {
  offer_rewarded(rewards::unlockshopreward);
}
void ShopManager::Watch100CoinsAd() {
  offer_rewarded(rewards::Shop100coins);
}
void ShopManager::Watch200CoinsAd() {
  offer_rewarded(rewards::Shop200coins);
}

void ShopManager::UnlockReward() {
  if (!apply_grant(currentIndex)) {
    error_log("ShopManager: the outfit item in slot " + std::to_string(currentIndex) +
              " could not be saved");
    return;
  }
  show_grant();
}

void ShopManager::show_grant() {
  // The cowboy in the shop (and the player in play) wears what was just granted.
  if (PlayerShopManager* look = PlayerShopManager::instance.get()) look->UpdateChanges();
  set_active(InsufficientCurrencyPanel, false);
  if (currentIndex >= 0 && static_cast<size_t>(currentIndex) < RewardButtons.size())
    if (GameObject* button = RewardButtons[static_cast<size_t>(currentIndex)].get())
      if (GameObject* marker = button->child(1)) marker->set_active(true);
}

void ShopManager::AddCoins(int add) {
  add_to_coins(add);
}

void ShopManager::LockedButton() {
  for (int s = 0; s < kSlotCount; ++s) {
    if (progress().get_int(keys::OutfitItems[static_cast<size_t>(s)]) != 1) continue;
    if (static_cast<size_t>(s) < RewardButtons.size())
      if (GameObject* button = RewardButtons[static_cast<size_t>(s)].get())
        if (GameObject* marker = button->child(1)) marker->set_active(true);
    return;
  }
}

}  // namespace prairie
