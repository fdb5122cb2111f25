#pragma once
// The horse coin shop: browse the horses left and right, buy the shown one with coins or a
// rewarded ad, and ride out to the mission scene. Unlocks are saved as "UnlockedCars".
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/progress_store.h"
#include "platform/core/behaviour.h"
#include "platform/media/ui.h"

namespace prairie {

class HorseSelectionManager : public Behaviour {
 public:
  static Handle<HorseSelectionManager> instance;
  static constexpr int kMissionCount = 4;  // "CompletedLevelIndex" 0..3 are the missions
  std::vector<Handle<GameObject>> AllHorse;
  Handle<GameObject> SelectBtn, HorseLoading, PriceBar, CoinsBuyButton, WatchADButton,
      InsufficientCurrencyPanel;
  Handle<Text> CoinsPrice, CoinText;
  std::vector<int> HorsePrices;
  int currentIndex = 0;

  static void bind(ClassBuilder<HorseSelectionManager>& b);
  void awake() override;
  void start() override;

  void LeftButton();
  void RightButton();
  void SelectHorse(int carIndex);
  void CheckAndBuyHorse();
  void OnWatchVideo();
  void OnAdRewardGranted();
  void OnNextButton();

  bool is_unlocked(int horse) const;
  const std::vector<int>& unlocked() const { return unlockedHorse; }

  // The unlock list as stored: pieces that are not whole integers are skipped, duplicates
  // collapse, the stored order is kept.
  static std::vector<int> parse_unlocked(std::string_view text);
  static std::string unlocked_text(const std::vector<int>& horses);  // "0,2"
  // The shop's list and the stable's "Horse1".."Horse3" are two records of one stable: these
  // write a horse unlocked into both (in the caller's transaction), and read either as unlocked.
  static bool unlock_everywhere(ProgressStore& store, int horse);
  void Refresh();  // re-reads the stored unlocks, after the stable unlocked a horse
  static std::vector<int> stored_unlocked(ProgressStore& store);

 private:
  void UpdateHorseDisplay();
  void CheckCarLockStatus();
  void UnlockCar(int index);
  void LoadUnlockedCars();
  void SaveUnlockedCars();

  std::vector<int> unlockedHorse;  // a set kept in the order its members arrived
};

}  // namespace prairie
