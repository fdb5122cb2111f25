/*
 * Loads, shows and replaces the game's ads from one controller that outlives scene loads. Starting
 * it initializes the ad network, whose callback requests the full-screen ads and the large banner;
 * the small banners wait for their own requests. Network callbacks may arrive on another thread,
 * so they go through a poster into an inbox that update() drains on the main thread. The
 * interstitial and both rewarded kinds request a successor when closed, while the app open ad does
 * not.
 */
#include "game/services/ads_controller.h"

#include <fmt/format.h>

#include "game/common/progress_keys.h"
#include "game/services/reward_dispatch.h"
#include "game/services/single_instance.h"
#include "platform/base/callbacks.h"
#include "platform/base/log.h"
#include "platform/core/engine.h"

namespace prairie {

// ---- main-thread hand-over ----------------------------------------------------------------

void MainThreadInbox::post(std::function<void()> fn) {
  // On the main thread the function runs at once, before post returns and ahead of anything still
  // queued. From other threads it waits for the next drain.
  if (std::this_thread::get_id() == main_) {
    fn();
    return;
  }
  std::lock_guard l(mu_);
  queue_.push_back(std::move(fn));
}

// The queue is swapped out under the lock and run after its release, so ad threads can keep
// posting meanwhile. What they add waits for the next drain.
void MainThreadInbox::drain() {
  std::vector<std::function<void()>> batch;
  {
    std::lock_guard l(mu_);
    batch.swap(queue_);
  }
  drain_callbacks(batch, "ad service");
}

size_t MainThreadInbox::queued() const {
  std::lock_guard l(mu_);
  return queue_.size();
}

void AdsController::Poster::operator()(std::function<void(AdsController&)> fn) const {
  // A callback can arrive after the controller and its inbox are gone; it is then dropped.
  auto inbox = inbox_.lock();
  if (!inbox) return;
  // The handle is resolved when the function runs, not when it is posted, because the controller
  // may be destroyed while the entry sits in the queue.
  inbox->post([self = self_, fn = std::move(fn)] {
    if (AdsController* c = self.get()) fn(*c);
  });
}

AdsController::Poster AdsController::poster() {
  Poster p;
  p.inbox_ = inbox_;
  p.self_ = Handle<AdsController>(this);
  return p;
}

// ---- the single instance ------------------------------------------------------------------

Handle<AdsController> AdsController::_instance;

void AdsController::bind(ClassBuilder<AdsController>& b) {
  b.field("adIds", &AdsController::adIds)
      .static_field("_instance", &AdsController::_instance)
      .field("reward", &AdsController::reward)
      .op("ShowPriorityInterstitialAds", &AdsController::ShowPriorityInterstitialAds)
      .op("ShowRewardedAd", &AdsController::ShowRewardedAd)
      .op("ShowRewardedInterstitialAd", &AdsController::ShowRewardedInterstitialAd)
      .op("ShowAppOpenAd", &AdsController::ShowAppOpenAd)
      .op("RequestSmallBanner", &AdsController::RequestSmallBanner)
      .op("RequestSmallBanner2", &AdsController::RequestSmallBanner2)
      .op("ShowSmallBanner", &AdsController::ShowSmallBanner)
      .op("ShowSmallBanner2", &AdsController::ShowSmallBanner2)
      .op("ShowLargeBanner", &AdsController::ShowLargeBanner)
      .op("HideSmallBanner", &AdsController::HideSmallBanner)
      .op("HideSmallBanner2", &AdsController::HideSmallBanner2)
      .op("HideLargeBanner", &AdsController::HideLargeBanner)
      .op("Destroybanner", &AdsController::DestroyBanner)
      .op("DestroyLargebanner", &AdsController::DestroyLargeBanner)
      .op("InitializeAllAds", &AdsController::InitializeAllAds)
      .op("RequestRewardedAd", &AdsController::RequestRewardedAd)
      .op("RequestRewardedInterstitialAd", &AdsController::RequestRewardedInterstitialAd);
}
PRAIRIE_TYPE(AdsController)

AdsController* AdsController::Instance() {
  // Callers must expect null, both without an engine and when no controller exists. One found by
  // the search is stored and kept across scene loads, so later calls take this short path.
  if (AdsController* c = _instance.get()) return c;
  if (!Engine::has_current()) return nullptr;
  AdsController* c = engine().find_first<AdsController>();
  if (c) {
    _instance = Handle<AdsController>(c);
    engine().keep_across_loads(c->owner());
  }
  return c;
}

// A copy brought by a scene loaded again goes away; the first instance keeps its ads.
void AdsController::awake() {
  // The flag makes start() and on_destroy() do nothing on a copy, so it neither initializes the
  // network nor touches ads.
  duplicate_ = !keep_first_instance(_instance, this);
}

void AdsController::start() {
  if (duplicate_) return;
  InitializeAllAds();
}

void AdsController::update() {
  // Ad callbacks posted from other threads take effect here, so rewards and reloads never run in
  // the middle of other main-thread game code.
  inbox_->drain();
}

void AdsController::on_destroy() {
  if (duplicate_) return;
  for (auto* banner : {&_smallBannerView, &_smallBannerView2, &_largeBannerView})
    if (*banner) (*banner)->destroy();
  if (appOpenAd) appOpenAd->destroy();
  if (interstitialMainAd) interstitialMainAd->destroy();
  if (rewardedAd) rewardedAd->destroy();
  if (rewardedInterstitialAd) rewardedInterstitialAd->destroy();
}

// ---- gates --------------------------------------------------------------------------------

bool AdsController::Connected() {
  return engine().device().reachable();
}

bool AdsController::AdsAllowed() const {
  // Only the exact text "0" turns ads off; an empty value allows them.
  return progress().get_string(keys::Allow_Ads) != "0";
}

// ---- queries ------------------------------------------------------------------------------

bool AdsController::IsInterstitialAvailable() const {
  return interstitialMainAd && interstitialMainAd->can_show();
}
bool AdsController::IsRewardedAdAvailable() const {
  return rewardedAd && rewardedAd->can_show();
}
bool AdsController::IsRewardedInterstitialAvailable() const {
  return rewardedInterstitialAd && rewardedInterstitialAd->can_show();
}

// ---- full-screen ads ----------------------------------------------------------------------

void AdsController::ShowPriorityInterstitialAds() {
  if (!Connected() || !interstitialMainAd || !interstitialMainAd->can_show()) return;
  interstitialMainAd->show();
}

void AdsController::ShowRewardedAd(std::string userreward) {
  if (!rewardedAd) return;
  reward = userreward;
  if (!rewardedAd->can_show()) return;
  // The callback keeps the name it was shown with, whatever `reward` holds when it pays.
  auto post = poster();
  // Payment happens only when the network reports the reward, not when the ad opens. It passes
  // through the poster so that dispatch_reward runs on the main thread.
  rewardedAd->show([post, name = std::move(userreward)](const Reward&) {
    post([name](AdsController&) { dispatch_reward(name); });
  });
}

void AdsController::ShowPriorityRewardedAds(std::function<void()> rewardedEvent) {
  if (!Connected()) return;
  // Stored before showing, because the reward callback does not carry the function itself:
  // OncompleteRewarded reads it from this member.
  rewardedFunction = std::move(rewardedEvent);
  auto post = poster();
  auto earned = [post](const Reward&) { post([](AdsController& c) { c.OncompleteRewarded(); }); };
  // The rewarded interstitial goes first, with the rewarded video as fallback. With neither ready,
  // nothing is shown.
  if (IsRewardedInterstitialAvailable())
    rewardedInterstitialAd->show(earned);
  else if (IsRewardedAdAvailable())
    rewardedAd->show(earned);
}

void AdsController::ShowRewardedInterstitialAd() {
  if (!Connected() || !IsRewardedInterstitialAvailable()) return;
  auto post = poster();
  rewardedInterstitialAd->show(
      [post](const Reward&) { post([](AdsController& c) { c.OncompleteRewarded(); }); });
}

void AdsController::ShowAppOpenAd() {
  if (!Connected() || !appOpenAd || !appOpenAd->can_show()) return;
  appOpenAd->show();
}

void AdsController::OncompleteRewarded() {
  debug_log("Rewards here");
  if (rewardedFunction) rewardedFunction();  // kept: it runs again on every later reward
}

// ---- banners ------------------------------------------------------------------------------

std::shared_ptr<BannerView> AdsController::MakeBanner(const std::string& unit, AdSize size,
                                                      const AdPosition& pos) {
  auto view = AdNetwork::get().create_banner(unit, size, pos.value);
  view->set_events(BannerEvents{});  // nothing to do on any banner event
  // The view starts loading here and is returned without waiting for the result.
  view->load(CreateAdRequest());
  return view;
}

void AdsController::RequestSmallBanner() {
  if (!Connected() || !adIds) return;
  // The old view is destroyed explicitly before its pointer is replaced, so that two banners do
  // not end up stacked at one position.
  if (_smallBannerView) _smallBannerView->destroy();
  _smallBannerView = MakeBanner(adIds->smallBannerId, AdSize::Banner(), adIds->smallBannerPosition);
}

void AdsController::RequestSmallBanner2() {
  if (!AdsAllowed() || !Connected() || !adIds) return;
  if (_smallBannerView2) _smallBannerView2->destroy();
  _smallBannerView2 =
      MakeBanner(adIds->smallBannerId2, AdSize::Banner(), adIds->smallBannerPosition2);
}

void AdsController::RequestLargeBanner() {
  if (!Connected() || !adIds) return;
  if (_largeBannerView) _largeBannerView->destroy();
  _largeBannerView =
      MakeBanner(adIds->largeBannerId, AdSize::MediumRectangle(), adIds->largeBannerPosition);
  _largeBannerView->hide();  // shown only through ShowLargeBanner
}

void AdsController::ShowSmallBanner() {
  // Showing does not request a banner: without an earlier request the view is null and the call
  // does nothing.
  if (Connected() && _smallBannerView) _smallBannerView->show();
}
void AdsController::ShowSmallBanner2() {
  if (Connected() && _smallBannerView2) _smallBannerView2->show();
}
void AdsController::ShowLargeBanner() {
  if (Connected() && _largeBannerView) _largeBannerView->show();
}
void AdsController::HideSmallBanner() {
  // Hiding does not ask for a connection, so a banner can still be taken off the screen after the
  // network drops.
  if (_smallBannerView) _smallBannerView->hide();
}
void AdsController::HideSmallBanner2() {
  if (_smallBannerView2) _smallBannerView2->hide();
}
void AdsController::HideLargeBanner() {
  if (_largeBannerView) _largeBannerView->hide();
}

void AdsController::DestroyBanner() {
  if (_smallBannerView) {
    _smallBannerView->destroy();
    _smallBannerView.reset();
  } else if (_smallBannerView2) {
    _smallBannerView2->destroy();
    _smallBannerView2.reset();
  }
}

void AdsController::DestroyLargeBanner() {
  if (!_largeBannerView) return;
  _largeBannerView->destroy();
  // With the pointer cleared, later show and hide calls do nothing until RequestLargeBanner makes
  // a new view.
  _largeBannerView.reset();
}

// ---- loading ------------------------------------------------------------------------------

void AdsController::InitializeAllAds() {
  if (!Connected()) {
    debug_log("No internet connection: ads are not loaded in this run");
    return;
  }
  auto post = poster();
  // The requests sit inside the callback because they must wait for the network to finish
  // initializing. The inner post brings them to the main thread, where the ad slots are changed.
  AdNetwork::get().initialize([post](const InitializationStatus&) {
    post([](AdsController& c) {
      debug_log("Ad network initialized: loading ads");
      c.RequestAppOpenAd();
      c.RequestLargeBanner();
      c.RequestInterstitialMainAd();
      c.RequestRewardedAd();
      c.RequestRewardedInterstitialAd();
    });
  });
}

FullScreenAdEvents AdsController::ReloadOnClose(void (AdsController::*request)()) {
  FullScreenAdEvents ev;
  auto post = poster();
  // Closing an ad calls its request method again, which destroys the used ad and loads the next.
  // The method pointer lets one helper serve several kinds.
  ev.closed = [post, request] { post([request](AdsController& c) { (c.*request)(); }); };
  return ev;
}

// The four full-screen kinds load alike; they differ in their gate (kept by the callers), their
// log lines and what is done with a loaded ad (`ready`).
template <class Ad, class Ready>
void AdsController::LoadFullScreen(std::shared_ptr<Ad> AdsController::*slot,
                                   const std::string& unit, FullScreenLoader<Ad> load,
                                   std::string (*failed)(const std::optional<AdError>&),
                                   const char* loaded, Ready ready) {
  // The slot is emptied before loading, so the availability queries answer false until the new ad
  // arrives. `slot` is a pointer to member, which lets the callback reach the same slot through
  // whichever controller the poster resolves.
  if (this->*slot) (this->*slot)->destroy();
  (this->*slot).reset();
  auto post = poster();
  (AdNetwork::get().*load)(
      unit, CreateAdRequest(),
      [post, slot, failed, loaded, ready](std::shared_ptr<Ad> ad, std::optional<AdError> err) {
        post([ad, err, slot, failed, loaded, ready](AdsController& c) {
          // A missing ad counts as a failure even without an error, which is why the message
          // builders accept an empty error. The slot then stays empty.
          if (err || !ad) {
            warn_log(failed(err));
            return;
          }
          if (loaded) debug_log(loaded + ad->response_info());
          // Two overlapping requests both find the slot empty and both load. The second to arrive
          // destroys the first one's ad here before taking its place.
          if (c.*slot) (c.*slot)->destroy();
          c.*slot = ad;
          // Runs last, once the ad is in its slot, since the app open version schedules a show
          // that reads the slot.
          ready(c, *ad);
        });
      });
}

namespace {

std::string app_open_failed(const std::optional<AdError>& err) {
  return "app open ad failed to load an ad with error : " +
         (err ? err->text() : std::string("none"));
}

std::string interstitial_failed(const std::optional<AdError>& err) {
  return err ? "Interstitial ad failed to load with error: " + err->message
             : std::string("Interstitial ad failed to load.");
}

std::string rewarded_failed(const std::optional<AdError>& err) {
  return "Rewarded ad failed to load an ad with error : " +
         (err ? err->text() : std::string("none"));
}

}  // namespace

void AdsController::RequestAppOpenAd() {
  if (!AdsAllowed() || !Connected() || !adIds) return;
  LoadFullScreen(&AdsController::appOpenAd, adIds->appOpenId, &AdNetwork::load_app_open,
                 app_open_failed,
                 "App open ad loaded with response : ", [](AdsController& c, AppOpenAd& ad) {
                   // The show comes half a second after loading and checks connection and
                   // readiness again, as either may have changed by then.
                   c.call_later(&AdsController::ShowAppOpenAd, 0.5f);
                   ad.set_events(FullScreenAdEvents{});  // not reloaded: shown at most once a run
                 });
}

void AdsController::RequestInterstitialMainAd() {
  if (!AdsAllowed() || !adIds) return;
  // The null argument means a successful load writes no log line for this kind.
  LoadFullScreen(&AdsController::interstitialMainAd, adIds->interstitialMainId,
                 &AdNetwork::load_interstitial, interstitial_failed, nullptr,
                 [](AdsController& c, InterstitialAd& ad) {
                   // Events belong to one ad object, so each newly loaded ad needs them set again;
                   // otherwise the chain of reloads would end after the first close.
                   ad.set_events(c.ReloadOnClose(&AdsController::RequestInterstitialMainAd));
                 });
}

void AdsController::RequestRewardedAd() {
  if (!AdsAllowed() || !adIds) return;
  LoadFullScreen(&AdsController::rewardedAd, adIds->rewardedVideoId, &AdNetwork::load_rewarded,
                 rewarded_failed,
                 "Rewarded ad loaded with response : ", [](AdsController& c, RewardedAd& ad) {
                   // Keeps a rewarded video in stock: closing one starts loading the next, whether
                   // or not the reward was earned.
                   ad.set_events(c.ReloadOnClose(&AdsController::RequestRewardedAd));
                 });
}

void AdsController::RequestRewardedInterstitialAd() {
  if (!AdsAllowed() || !adIds) return;
  // Shares its failure and success messages with the rewarded video, so the log text alone does
  // not tell the two kinds apart.
  LoadFullScreen(
      &AdsController::rewardedInterstitialAd, adIds->interstitialRewardedId,
      &AdNetwork::load_rewarded_interstitial, rewarded_failed,
      "Rewarded ad loaded with response : ", [](AdsController& c, RewardedInterstitialAd& ad) {
        ad.set_events(c.ReloadOnClose(&AdsController::RequestRewardedInterstitialAd));
      });
}

}  // namespace prairie
