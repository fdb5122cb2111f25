#pragma once
// The menu scene's controller: starting coins on the first visit, coin labels, the play
// routing (profile on the very first play), the horse screen and its loading covers, credits,
// quit, the outside links and double coins for a rewarded ad.
#include <cstdint>

#include "platform/core/behaviour.h"
#include "platform/media/ui.h"

namespace prairie {

// Adds `delta` to "Coins" (absent counts as 0) and returns the new balance. The balance is
// kept within 0 and the largest 32-bit value, so no grant can wrap it negative and no spending
// can take it below zero.
int32_t add_to_coins(int64_t delta);

class MainMenuManager : public Behaviour {
 public:
  Handle<GameObject> CreditsPanel, quitPanel;
  Handle<GameObject> horseScreenLoading, horseBackScreenLoading;
  Handle<GameObject> ProfilePanel, horseCanvas, mainMenuCanvas;
  Handle<Text> MenuCoinsText, ShopCoinsText, DailyrewardCoinsText, HorseCoinsText, ProfileCoinsText;

  static Handle<MainMenuManager> Instance;

  static void bind(ClassBuilder<MainMenuManager>& b);
  void awake() override;
  void start() override;

  void ContinueGameButton() { LoadScene(); }
  void LoadScene();
  void NewGameButton();
  void HorseSelectionPanell();
  void BackFromHorseSelection();
  void CloseHorseLoading();
  void CloseHorseLoadingBack();
  void TurnOnCreditPanel();
  void CloseCreditBtn();
  void OpenQuitPanel();
  void CloseQuitPanel();
  void QuitApp();
  void PrivacyPolicy();
  void MoreGames();
  void RateUs();
  void DoubleReward();
  void DoubleRewardOnAd();
  void UpdateCash();

  static constexpr const char* kPrivacyPolicyUrlSetting = "privacy_policy_url";
  static constexpr const char* kDeveloperPageUrlSetting = "developer_page_url";
  static constexpr const char* kStorePageUrlSetting = "store_page_url";
  static constexpr float kHorseLoadingSeconds = 3;

 private:
  void open_horse_screen();
};

}  // namespace prairie
