// The ad service: start and loading, gates, the slots around a show, banners, the priority
// rewarded call, the single instance and the hand-over of callbacks to the main thread.
#include "game/services/ads_controller.h"

#include <thread>

#include <nlohmann/json.hpp>

#include "game/common/progress_keys.h"
#include "game/services/ads_fixture.h"
#include "platform/base/log.h"

namespace prairie {
namespace {

using testing::AdsFixture;
using AdsControllerTest = AdsFixture;

TEST_F(AdsControllerTest, StartLoadsEveryFormatButTheSmallBanners) {
  // The fixture turns the app-open ad off so that it does not take the screen; this test needs it
  // back. The setting has to be in place before the service starts.
  e->settings().set("ads_fill_app_open", true);
  // The captured log is shared by the process, so lines from earlier tests are cleared before this
  // one looks for its own.
  LogCapture::get().clear();
  AdsController* ads = add_ads();
  play(1.1);
  EXPECT_TRUE(ads->IsInterstitialAvailable());
  EXPECT_TRUE(ads->IsRewardedAdAvailable());
  EXPECT_TRUE(ads->IsRewardedInterstitialAvailable());
  ASSERT_TRUE(ads->appOpenAd);
  ASSERT_TRUE(ads->_largeBannerView);
  EXPECT_TRUE(ads->_largeBannerView->loaded());
  EXPECT_FALSE(ads->_largeBannerView->on_screen())
      << "the large banner is hidden after its request";
  EXPECT_FALSE(ads->_smallBannerView);
  EXPECT_FALSE(ads->_smallBannerView2);
  EXPECT_TRUE(LogCapture::get().contains("App open ad loaded with response : "));
  EXPECT_TRUE(LogCapture::get().contains("Rewarded ad loaded with response : "));
  // The app-open ad shows 0.5 s of game time after it has loaded.
  EXPECT_FALSE(net().overlay());
  play(0.5);
  ASSERT_TRUE(net().overlay());
  EXPECT_EQ(net().overlay()->format, AdFormat::kAppOpen);
}

TEST_F(AdsControllerTest, NoConnectionAtStartLoadsNothingButLevelStartsStillGetSmallBanners) {
  e->device().set_reachable(false);
  AdsController* ads = add_ads();
  play(0.1);
  e->device().set_reachable(true);  // back again: the start is not repeated
  play(2);
  EXPECT_FALSE(ads->IsInterstitialAvailable());
  EXPECT_FALSE(ads->IsRewardedAdAvailable());
  EXPECT_FALSE(ads->_largeBannerView);
  EXPECT_FALSE(net().initialized());
  // Small banners are requested separately from the start-up load, so they work although the
  // network was never initialised by the start.
  ads->RequestSmallBanner();
  ads->RequestSmallBanner2();
  play(1);
  ASSERT_TRUE(ads->_smallBannerView && ads->_smallBannerView2);
  EXPECT_TRUE(ads->_smallBannerView->on_screen())
      << "a small banner shows as soon as it has loaded";
  EXPECT_TRUE(ads->_smallBannerView2->on_screen());
  ads->ShowLargeBanner();  // never created: nothing to show
  EXPECT_TRUE(net().banners_on_screen().size() == 2);
}

TEST_F(AdsControllerTest, AllowAdsZeroStopsTheGatedRequestsOnly) {
  struct Case {
    // An unset optional leaves the key unwritten, so the absent case is tested separately from the
    // stored values.
    std::optional<std::string> value;
    bool gated_load;
  };
  for (const Case& c :
       {Case{"0", false}, Case{"1", true}, Case{"", true}, Case{std::nullopt, true}}) {
    SCOPED_TRACE(c.value ? "\"" + *c.value + "\"" : "absent");
    // Each case needs a new engine and store, so the fixture is rebuilt by hand. The framework's
    // own SetUp and TearDown still come before the first case and after the last, and they pair up
    // with these calls.
    TearDown();
    SetUp();
    e->settings().set("ads_fill_app_open", true);
    e->settings().set("ads_rewarded_seconds", 1.0);
    if (c.value) e->store().set_string(keys::Allow_Ads, *c.value);
    AdsController* ads = add_ads();
    play(1.1);
    ads->RequestSmallBanner();
    ads->RequestSmallBanner2();
    play(1);
    EXPECT_EQ(ads->IsInterstitialAvailable(), c.gated_load);
    EXPECT_EQ(ads->IsRewardedAdAvailable(), c.gated_load);
    EXPECT_EQ(ads->IsRewardedInterstitialAvailable(), c.gated_load);
    EXPECT_EQ(static_cast<bool>(ads->appOpenAd), c.gated_load);
    // Only the second small banner follows the gate. The first one and the large banner load in
    // all four cases.
    EXPECT_EQ(static_cast<bool>(ads->_smallBannerView2), c.gated_load);
    EXPECT_TRUE(ads->_smallBannerView && ads->_smallBannerView->on_screen());
    EXPECT_TRUE(ads->_largeBannerView && ads->_largeBannerView->loaded());
  }
}

TEST_F(AdsControllerTest, ShowRewardedAdGates) {
  AdsController* ads = add_ads();
  ads->reward = "before";
  // No frame has been played, so the rewarded slot is empty and the call returns before it touches
  // the reward name.
  ads->ShowRewardedAd("Freecoins");
  EXPECT_EQ(ads->reward, "before") << "no rewarded ad loaded: returns at once";
  play(1.1);
  ads->ShowRewardedAd("Freecoins");
  EXPECT_EQ(ads->reward, "Freecoins");
  EXPECT_EQ(net().shown_count(AdFormat::kRewarded), 1);
  // The ad is on screen and so no longer showable: the name is taken, nothing is shown.
  ads->ShowRewardedAd("doublecoins");
  EXPECT_EQ(ads->reward, "doublecoins");
  EXPECT_EQ(net().shown_count(AdFormat::kRewarded), 1);
  // The ad on screen pays under the name it was shown with.
  LogCapture::get().clear();
  // Passing true ends the ad with its reward earned. The field now says doublecoins, but the
  // payout uses the name captured when the ad was shown, Freecoins.
  net().finish_overlay(true);
  play(0.1);
  EXPECT_TRUE(LogCapture::get().contains("reward Freecoins: "));
  EXPECT_FALSE(LogCapture::get().contains("reward doublecoins: "));
  // The connection gates the other shows, not this one.
  play(1);
  // Both ads were loaded while online, so a refusal from here on comes from the connection check
  // and not from an empty slot.
  e->device().set_reachable(false);
  ads->ShowPriorityInterstitialAds();
  EXPECT_EQ(net().shown_count(AdFormat::kInterstitial), 0);
  ads->ShowRewardedAd("Freecoins");
  EXPECT_EQ(net().shown_count(AdFormat::kRewarded), 2);
}

TEST_F(AdsControllerTest, AfterCloseTheSlotIsEmptyUntilTheReloadHasLoaded) {
  // A full second of load time makes the gap between closing an ad and having the next one long
  // enough to observe.
  e->settings().set("ads_latency_seconds", 1.0);
  AdsController* ads = add_ads();
  play(2.1);
  ASSERT_TRUE(ads->IsRewardedAdAvailable() && ads->IsInterstitialAvailable());
  ads->ShowRewardedAd("nothing");
  EXPECT_FALSE(ads->IsRewardedAdAvailable()) << "shown, so not showable";
  net().finish_overlay(true);
  play(0.1);
  // Checks the slot itself, which says more than the availability test: a shown ad still in the
  // slot would also be unavailable.
  EXPECT_FALSE(ads->rewardedAd) << "the reload cleared the slot";
  // 0.8 s after closing, the one-second reload is still under way; the 0.4 s played next carry it
  // to 1.2 s, past its end.
  play(0.7);
  EXPECT_FALSE(ads->IsRewardedAdAvailable());
  play(0.4);
  EXPECT_TRUE(ads->IsRewardedAdAvailable());

  ads->ShowPriorityInterstitialAds();
  net().finish_overlay(true);
  play(0.1);
  EXPECT_FALSE(ads->IsInterstitialAvailable());
  play(1.1);
  EXPECT_TRUE(ads->IsInterstitialAvailable());
}

TEST_F(AdsControllerTest, AFailedLoadIsNotRetried) {
  // Only the next rewarded load fails. The three seconds that follow would leave time for a retry
  // to succeed, so an empty slot shows that none was made.
  net().fail_next_load(AdFormat::kRewarded, "out of ads");
  LogCapture::get().clear();
  AdsController* ads = add_ads();
  play(3);
  EXPECT_FALSE(ads->rewardedAd);
  EXPECT_TRUE(LogCapture::get().contains(
      "Rewarded ad failed to load an ad with error : Code: 0, Message: out of ads"));
  // A new request made by hand loads normally: the earlier failure does not block the slot.
  ads->RequestRewardedAd();
  play(1);
  EXPECT_TRUE(ads->IsRewardedAdAvailable());
}

TEST_F(AdsControllerTest, PriorityRewardedPrefersTheRewardedInterstitialAndKeepsItsAction) {
  AdsController* ads = add_ads();
  int runs = 0;
  ads->ShowPriorityRewardedAds([&] { ++runs; });  // nothing ready: stored, nothing shown
  EXPECT_FALSE(net().overlay());
  play(1.1);
  ads->ShowRewardedInterstitialAd();
  ASSERT_TRUE(net().overlay());
  net().finish_overlay(true);
  play(0.1);
  EXPECT_EQ(runs, 1) << "the stored action runs on a later reward";

  play(1);
  // The new action replaces the stored one and is not added to it: the count goes from 1 to 11,
  // where running both would give 12.
  ads->ShowPriorityRewardedAds([&] { runs += 10; });
  ASSERT_TRUE(net().overlay());
  EXPECT_EQ(net().overlay()->format, AdFormat::kRewardedInterstitial);
  net().finish_overlay(true);
  play(1);
  EXPECT_EQ(runs, 11);
  ads->ShowRewardedInterstitialAd();
  net().finish_overlay(true);
  play(0.1);
  EXPECT_EQ(runs, 21) << "never cleared: it runs again";
  // Closed early: no reward, no action.
  play(1);
  ads->ShowRewardedInterstitialAd();
  // Passing false closes the ad without a reward, so the count stays at 21.
  net().finish_overlay(false);
  play(0.1);
  EXPECT_EQ(runs, 21);

  e->device().set_reachable(false);
  // Offline, the call returns before it stores anything. The action that adds 10 therefore stays
  // in place, and the next reward takes the count from 21 to 31 and not to -1.
  ads->ShowPriorityRewardedAds([&] { runs = -1; });
  e->device().set_reachable(true);
  play(1);
  ads->ShowRewardedInterstitialAd();
  net().finish_overlay(true);
  play(0.1);
  EXPECT_EQ(runs, 31) << "offline, the new action was not stored";
}

TEST_F(AdsControllerTest, SmallBannersAreRecreatedAtEachLevelStart) {
  AdsController* ads = add_ads();
  play(0.1);
  ads->RequestSmallBanner();
  ads->RequestSmallBanner2();
  play(1);
  // The old views are kept here so that they can still be asked whether they were destroyed once
  // the controller has put new ones in their place.
  auto first1 = ads->_smallBannerView, first2 = ads->_smallBannerView2;
  ads->RequestSmallBanner();
  ads->RequestSmallBanner2();
  EXPECT_TRUE(first1->destroyed() && first2->destroyed());
  EXPECT_NE(ads->_smallBannerView, first1);
  play(1);
  EXPECT_EQ(net().banners_on_screen().size(), 2u) << "one view per slot";

  // With both banners present, the first call removes banner 1 alone; it takes a second call to
  // reach banner 2.
  ads->DestroyBanner();
  EXPECT_FALSE(ads->_smallBannerView);
  EXPECT_TRUE(ads->_smallBannerView2) << "one banner per call, small banner 1 first";
  ads->DestroyBanner();
  EXPECT_FALSE(ads->_smallBannerView2);
}

TEST_F(AdsControllerTest, TheLargeBannerIsHiddenAfterEachRequest) {
  AdsController* ads = add_ads();
  play(1.1);
  ads->ShowLargeBanner();
  EXPECT_TRUE(ads->_largeBannerView->on_screen());
  ads->HideLargeBanner();
  EXPECT_TRUE(ads->_largeBannerView->loaded()) << "hidden, still loaded";
  // The banner is on screen when the new request goes out, so finding it hidden afterwards is the
  // work of that request.
  ads->ShowLargeBanner();
  ads->InitializeAllAds();  // requests the large banner again
  play(1.1);
  ASSERT_TRUE(ads->_largeBannerView);
  EXPECT_FALSE(ads->_largeBannerView->on_screen());
  e->device().set_reachable(false);
  ads->ShowLargeBanner();
  EXPECT_FALSE(ads->_largeBannerView->on_screen()) << "no connection: not shown";
  ads->DestroyLargeBanner();
  EXPECT_FALSE(ads->_largeBannerView);
}

TEST_F(AdsControllerTest, ASecondCopyDestroysItselfAndTheFirstKeepsItsAds) {
  AdsController* first = add_ads("First");
  play(1.1);
  ASSERT_EQ(AdsController::Instance(), first);
  ASSERT_TRUE(first->IsRewardedAdAvailable());
  Handle<GameObject> copy(add_ads("Copy")->owner());
  play(0.1);
  EXPECT_FALSE(copy.get());
  EXPECT_EQ(AdsController::Instance(), first);
  EXPECT_TRUE(first->IsRewardedAdAvailable());
  // The surviving controller's object has been moved to the engine's persistent scene, apart from
  // the scenes that are loaded and replaced in play.
  EXPECT_EQ(first->owner()->scene(), &e->persistent_scene());
  EXPECT_EQ(e->find_all<AdsController>().size(), 1u);
}

TEST_F(AdsControllerTest, InstanceFindsAnUnregisteredController) {
  EXPECT_EQ(AdsController::Instance(), nullptr);
  AdsController* ads = add_ads();
  // Clears the registered instance before any further frame, so Instance has to search the
  // engine's objects and then store what it finds.
  AdsController::_instance.reset();
  EXPECT_EQ(AdsController::Instance(), ads);
  EXPECT_EQ(AdsController::_instance.get(), ads);
}

TEST(MainThreadInbox, WorkFromAnotherThreadWaitsForTheMainThread) {
  MainThreadInbox inbox;
  std::thread::id ran_on;
  int runs = 0;
  inbox.post([&] { ++runs; });
  EXPECT_EQ(runs, 1) << "on the main thread it runs at once";
  std::thread other([&] { inbox.post([&] { ran_on = std::this_thread::get_id(), ++runs; }); });
  // Joining first means the other thread has finished posting, so the counter and the queue can be
  // read without a race.
  other.join();
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(inbox.queued(), 1u);
  // Queued work runs on the thread that calls drain, which is why the recorded id is the main
  // thread's.
  inbox.drain();
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(ran_on, std::this_thread::get_id());
}

TEST_F(AdsControllerTest, ACallbackFromAnotherThreadReachesTheControllerOnTheMainThread) {
  AdsController* ads = add_ads();
  play(0.1);
  auto post = ads->poster();
  std::thread::id seen;
  std::thread other([&] {
    post([&](AdsController& c) { seen = std::this_thread::get_id(), c.reward = "marshalled"; });
  });
  other.join();
  // The post has returned, but the controller is unchanged until the main thread plays a frame.
  EXPECT_EQ(ads->reward, "");
  play(0.05);
  EXPECT_EQ(ads->reward, "marshalled");
  EXPECT_EQ(seen, std::this_thread::get_id());
  // A callback for a controller that has gone is dropped.
  e->destroy(ads->owner());
  // The poster outlives its controller. There is no value to compare here: the test passes if the
  // late post and the frames after it run without reaching the destroyed object.
  std::thread late([&] { post([](AdsController& c) { c.reward = "too late"; }); });
  late.join();
  play(0.05);
}

}  // namespace
}  // namespace prairie
