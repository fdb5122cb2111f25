#pragma once
// The menu scene's controller: starting coins on the first visit, coin labels, the play
// routing (profile on the very first play), the horse screen and its loading covers, credits,
// quit, the outside links and double coins for a rewarded ad.
#include <cstdint>

#include "platform/core/behaviour.h"
#include "platform/media/ui.h"

namespace prairie {

class MainMenuManager : public Behaviour {
 public:
  Handle<GameObject> CreditsPanel, quitPanel;
  Handle<GameObject> newGamePanel;  // asks before a new game resets the story
  Handle<GameObject> horseScreenLoading, horseBackScreenLoading;
  Handle<GameObject> ProfilePanel, horseCanvas, mainMenuCanvas;
  Handle<Text> MenuCoinsText, ShopCoinsText, DailyrewardCoinsText, HorseCoinsText, ProfileCoinsText;

  static Handle<MainMenuManager> Instance;

  static void bind(ClassBuilder<MainMenuManager>& b);
  void awake() override;
  void on_destroy() override;
  void start() override;

  void ContinueGameButton() { LoadScene(); }
  void LoadScene();
  void NewGameButton();
  void OpenNewGamePanel();
  void CloseNewGamePanel();
  void HorseSelectionPanel();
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

  static constexpr float kHorseLoadingSeconds = 3;

 private:
  void open_horse_screen();
};

}  // namespace prairie
