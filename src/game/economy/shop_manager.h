#pragma once
// The outfit shop: eleven items bought with coins or a rewarded ad. Each item is one store
// key; 1 means worn. Hats replace each other; a body item or the pistol finish replaces all.
#include <array>
#include <string_view>
#include <vector>

#include "platform/core/behaviour.h"

namespace prairie {

class ShopManager : public Behaviour {
 public:
  static constexpr int kSlotCount = 11;

  static Handle<ShopManager> instance;
  std::vector<int> RewardPrices;
  std::vector<Handle<GameObject>> RewardButtons;
  Handle<GameObject> InsufficientCurrencyPanel;
  int currentIndex = 0;
  Handle<GameObject> panel;

  static void bind(ClassBuilder<ShopManager>& b);
  void awake() override;
  void start() override { LockedButton(); }

  void CheckAndBuyReward(int index);
  void UnlockOnAd();
  void UnlockReward();
  void AddCoins(int add);
  void LockedButton();
  // Shop controls that offer free coins for a rewarded ad.
  void Watch100CoinsAd();
  void Watch200CoinsAd();

  // The keys a grant of `slot` writes: first the one set to 1, then those set to 0.
  struct Grant {
    std::string_view worn;
    std::vector<std::string_view> cleared;
  };
  static Grant grant_of(int slot);  // empty `worn` for a slot outside 0 to 10
  // Writes a grant's keys as one transaction; returns whether they landed.
  static bool apply_grant(int slot);

 private:
  void show_grant();  // the worn look and marker of a grant that landed
  void refresh_level_coin_texts();
};

}  // namespace prairie
