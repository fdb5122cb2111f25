/*
 * Runs the menu scene by switching panels, reading saved progress to choose which scene the play
 * button loads, and keeping five coin labels equal to the stored purse. On waking it publishes its
 * instance and listens for coin changes; start then settles first-visit values and owed rewards
 * before the labels are drawn, and destruction takes the listener away. The horse screen changes
 * work in pairs: a loading cover goes up at once and a delayed call takes it down.
 */
#include "game/shell/main_menu_manager.h"

#include <string>

#include "game/common/coin_wallet.h"
#include "game/common/outside_links.h"
#include "game/common/progress_keys.h"
#include "game/common/reward_names.h"
#include "game/common/scene_map.h"
#include "game/services/ads_controller.h"
#include "platform/core/engine.h"

namespace prairie {

Handle<MainMenuManager> MainMenuManager::Instance;

void MainMenuManager::bind(ClassBuilder<MainMenuManager>& b) {
  // The text names are separate from the C++ ones: "HorseSelectionPanell" is bound to
  // HorseSelectionPanel. Renaming a method here leaves its text name as it was.
  b.field("CreditsPanel", &MainMenuManager::CreditsPanel)
      .field("quitPanel", &MainMenuManager::quitPanel)
      .field("newGamePanel", &MainMenuManager::newGamePanel)
      .field("horseScreenLoading", &MainMenuManager::horseScreenLoading)
      .field("horseBackScreenLoading", &MainMenuManager::horseBackScreenLoading)
      .field("ProfilePanel", &MainMenuManager::ProfilePanel)
      .field("horseCanvas", &MainMenuManager::horseCanvas)
      .field("mainMenuCanvas", &MainMenuManager::mainMenuCanvas)
      .field("MenuCoinsText", &MainMenuManager::MenuCoinsText)
      .field("ShopCoinsText", &MainMenuManager::ShopCoinsText)
      .field("DailyrewardCoinsText", &MainMenuManager::DailyrewardCoinsText)
      .field("HorseCoinsText", &MainMenuManager::HorseCoinsText)
      .field("ProfileCoinsText", &MainMenuManager::ProfileCoinsText)
      .static_field("Instance", &MainMenuManager::Instance)
      .op("ContinueGameButton", &MainMenuManager::ContinueGameButton)
      .op("LoadScene", &MainMenuManager::LoadScene)
      .op("NewGameButton", &MainMenuManager::NewGameButton)
      .op("HorseSelectionPanell", &MainMenuManager::HorseSelectionPanel)
      .op("BackFromHorseSelection", &MainMenuManager::BackFromHorseSelection)
      .op("CloseHorseLoading", &MainMenuManager::CloseHorseLoading)
      .op("CloseHorseLoadingBack", &MainMenuManager::CloseHorseLoadingBack)
      .op("TurnOnCreditPanel", &MainMenuManager::TurnOnCreditPanel)
      .op("CloseCreditBtn", &MainMenuManager::CloseCreditBtn)
      .op("OpenQuitPanel", &MainMenuManager::OpenQuitPanel)
      .op("OpenNewGamePanel", &MainMenuManager::OpenNewGamePanel)
      .op("CloseNewGamePanel", &MainMenuManager::CloseNewGamePanel)
      .op("CloseQuitPanel", &MainMenuManager::CloseQuitPanel)
      .op("QuitApp", &MainMenuManager::QuitApp)
      .op("PrivacyPolicy", &MainMenuManager::PrivacyPolicy)
      .op("MoreGames", &MainMenuManager::MoreGames)
      .op("RateUs", &MainMenuManager::RateUs)
      .op("DoubleReward", &MainMenuManager::DoubleReward)
      .op("DoubleRewardOnAd", &MainMenuManager::DoubleRewardOnAd)
      .op("UpdateCash", &MainMenuManager::UpdateCash);
}
PRAIRIE_TYPE(MainMenuManager)

void MainMenuManager::awake() {
  // The listener below captures nothing and finds the menu through this handle, so the handle is
  // set first. A null result just skips the label update.
  Instance = Handle<MainMenuManager>(this);
  // Coins paid or charged anywhere in the menu (the shops, the daily reward) show at once.
  watch_coins([] {
    if (MainMenuManager* menu = Instance.get()) menu->UpdateCash();
  });
}

void MainMenuManager::on_destroy() {
  // An empty callback takes the place of the one given in awake, since the menu it would update is
  // going away.
  watch_coins({});
}

void MainMenuManager::start() {
  ProgressStore& store = progress();
  // A missing key becomes 0, so a fresh store and a stored 0 take the same first-visit path below.
  if (!store.has(keys::FirstTime)) store.set_int(keys::FirstTime, 0);
  if (store.get_int(keys::FirstTime) == 0) {
    store.set_int(keys::Coins, 100);  // a set, not an addition: the starting purse
    // Raised in the same branch as the purse, so later visits skip it and keep the coins the
    // player has earned.
    store.set_int(keys::FirstTime, 1);
    UpdateCash();
  }
  // Must come after the starting purse, which would overwrite the reward, and before the labels
  // are refreshed.
  pay_owed_level_reward();  // a won level's reward the game was left before showing
  UpdateCash();
  // Written on each start of the menu, so LoadScene ends at the story unless an earlier test there
  // applies or Mode1 changes while the menu is open.
  store.set_int(keys::Mode1, 1);
}

// The tests run in order of priority and the first match decides. With CompletedLevelIndex at 4
// and switchscene at 1, for example, the Bottle scene loads, not Mission.
void MainMenuManager::LoadScene() {
  ProgressStore& store = progress();
  if (store.get_int(keys::FirstRun) == 0) {
    // The very first play: offer the profile instead of starting a level.
    set_active(ProfilePanel, true);
    // Saved as the panel opens, not when it is confirmed, so the next press goes on to a level
    // whatever the player did with the profile.
    store.set_int(keys::FirstRun, 1);
    return;
  }
  // The enemy script's mission rule stores index + 1 after winning at index 3, which gives the 4
  // tested here.
  if (store.get_int(keys::CompletedLevelIndex) == 4) {
    engine().load_scene(scenes::Bottle);
    return;
  }
  // While the story's hand-over is in progress (the buggy parked, the missions not yet done)
  // the player belongs in the missions: the story's start would jump past them for good.
  if (store.get_int(keys::switchscene) == 1) {
    engine().load_scene(scenes::Mission);
    return;
  }
  engine().load_scene(store.get_int(keys::Mode1) == 1 ? scenes::Story : scenes::Mission);
}

// Leaves the cover up, so each caller must also schedule CloseHorseLoading or the horse screen
// stays hidden behind it.
void MainMenuManager::open_horse_screen() {
  set_active(mainMenuCanvas, false);
  set_active(horseCanvas, true);
  set_active(horseScreenLoading, true);
}

void MainMenuManager::OpenNewGamePanel() {
  // Without a panel to ask on, the button starts the new game as before.
  if (!newGamePanel.get()) {
    NewGameButton();
    return;
  }
  set_active(newGamePanel, true);
}

void MainMenuManager::CloseNewGamePanel() {
  set_active(newGamePanel, false);
}

void MainMenuManager::NewGameButton() {
  set_active(newGamePanel, false);
  open_horse_screen();
  progress().set_int(keys::LevelNumber, 0);  // coins, completed levels, horses and outfits stay
  // The ads controller may be absent; the new game then goes ahead without a banner.
  if (AdsController* ads = AdsController::Instance()) ads->ShowLargeBanner();
  // The cover comes down 3 seconds after the press; the delay is fixed and does not wait for any
  // loading to finish.
  call_later(&MainMenuManager::CloseHorseLoading, kHorseLoadingSeconds);
}

void MainMenuManager::HorseSelectionPanel() {
  open_horse_screen();
  call_later(&MainMenuManager::CloseHorseLoading, kHorseLoadingSeconds);
}

void MainMenuManager::BackFromHorseSelection() {
  // The way back has its own cover, with its own closing call, so it does not depend on the one
  // used on the way in.
  set_active(horseBackScreenLoading, true);
  set_active(mainMenuCanvas, true);
  set_active(horseCanvas, false);
  call_later(&MainMenuManager::CloseHorseLoadingBack, kHorseLoadingSeconds);
}

void MainMenuManager::CloseHorseLoading() {
  set_active(horseScreenLoading, false);
}
void MainMenuManager::CloseHorseLoadingBack() {
  set_active(horseBackScreenLoading, false);
}
void MainMenuManager::TurnOnCreditPanel() {
  set_active(CreditsPanel, true);
}
void MainMenuManager::CloseCreditBtn() {
  set_active(CreditsPanel, false);
}
void MainMenuManager::OpenQuitPanel() {
  set_active(quitPanel, true);
}
void MainMenuManager::CloseQuitPanel() {
  set_active(quitPanel, false);
}
void MainMenuManager::QuitApp() {
  engine().device().quit();
}

void MainMenuManager::PrivacyPolicy() {
  // The address is read from the settings at each press, so it can change without touching this
  // code.
  engine().device().open_url(engine().settings().get_string(links::kPrivacyPolicyUrlSetting));
}
void MainMenuManager::MoreGames() {
  engine().device().open_url(engine().settings().get_string(links::kDeveloperPageUrlSetting));
}
void MainMenuManager::RateUs() {
  engine().device().open_url(engine().settings().get_string(links::kStorePageUrlSetting));
}

void MainMenuManager::DoubleReward() {
  AdsController* ads = AdsController::Instance();
  // This only requests the ad, and does nothing when none is ready. The coins are added in
  // DoubleRewardOnAd.
  if (ads && ads->IsRewardedAdAvailable()) ads->ShowRewardedAd(rewards::doublecoins);
}

void MainMenuManager::DoubleRewardOnAd() {
  // A flat amount, not a doubling of the purse: 250 coins become 350.
  add_to_coins(100);
  UpdateCash();
}

void MainMenuManager::UpdateCash() {
  // Built once from the stored count and shared by the labels, so they cannot disagree. A label
  // that is not set is skipped.
  Text16 shown = Text16::from_utf8(std::to_string(progress().get_int(keys::Coins)));
  for (const Handle<Text>* label :
       {&ShopCoinsText, &DailyrewardCoinsText, &HorseCoinsText, &ProfileCoinsText, &MenuCoinsText})
    if (Text* t = label->get()) t->set_text(shown);
}

}  // namespace prairie
