#pragma once
// The ad service: the only place that talks to the ad network. It survives every scene change;
// other behaviours reach it through AdsController::Instance(). It shows full-screen ads when
// they are ready, dispatches rewards by name (reward_dispatch.h), shows and hides banners, and
// loads and reloads the ads named in its AdIds asset.
//
// The network may call back on a thread of its own; every callback is passed to the main
// thread before it touches the slots or the game.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "game/services/ad_ids.h"
#include "platform/core/behaviour.h"
#include "platform/sdk/ad_network.h"

namespace prairie {

// Work handed over from other threads, run on the main thread by its owner.
class MainThreadInbox {
 public:
  MainThreadInbox() : main_(std::this_thread::get_id()) {}
  // Runs fn at once on the main thread; from any other thread queues it.
  void post(std::function<void()> fn);
  void drain();  // main thread only
  size_t queued() const;

 private:
  std::thread::id main_;
  mutable std::mutex mu_;
  std::vector<std::function<void()>> queue_;
};

class AdsController : public Behaviour {
 public:
  AdIds* adIds = nullptr;
  static Handle<AdsController> _instance;
  std::shared_ptr<AppOpenAd> appOpenAd;
  std::shared_ptr<BannerView> _smallBannerView;
  std::shared_ptr<BannerView> _smallBannerView2;
  std::shared_ptr<BannerView> _largeBannerView;
  std::shared_ptr<InterstitialAd> interstitialMainAd;
  std::shared_ptr<RewardedAd> rewardedAd;
  std::shared_ptr<RewardedInterstitialAd> rewardedInterstitialAd;
  std::function<void()> rewardedFunction;
  std::string reward;

  static void bind(ClassBuilder<AdsController>& b);
  // The single instance: the registered one, else the first in the loaded scenes (which is
  // then registered and kept across scene changes); null when there is none.
  static AdsController* Instance();

  void awake() override;
  void start() override;
  void update() override;
  void on_destroy() override;

  // ---- queries
  bool IsInterstitialAvailable() const;
  bool IsRewardedAdAvailable() const;
  bool IsRewardedInterstitialAvailable() const;

  // ---- full-screen ads
  void ShowPriorityInterstitialAds();
  void ShowRewardedAd(std::string userreward);
  void ShowPriorityRewardedAds(std::function<void()> rewardedEvent);
  void ShowRewardedInterstitialAd();
  void ShowAppOpenAd();

  // ---- banners
  void RequestSmallBanner();
  void RequestSmallBanner2();
  void ShowSmallBanner();
  void ShowSmallBanner2();
  void ShowLargeBanner();
  void HideSmallBanner();
  void HideSmallBanner2();
  void HideLargeBanner();
  void DestroyBanner();
  void DestroyLargeBanner();

  // ---- loading
  void InitializeAllAds();
  void RequestRewardedAd();
  void RequestRewardedInterstitialAd();

  // Hands fn to the main thread, to run against this controller if it still exists. Safe to
  // copy to and call from any thread.
  class Poster {
   public:
    void operator()(std::function<void(AdsController&)> fn) const;

   private:
    friend class AdsController;
    std::weak_ptr<MainThreadInbox> inbox_;
    Handle<AdsController> self_;
  };
  Poster poster();
  const MainThreadInbox& inbox() const { return *inbox_; }

 private:
  void RequestAppOpenAd();
  void RequestLargeBanner();
  void RequestInterstitialMainAd();
  AdRequest CreateAdRequest() const { return AdRequest{}; }
  void OncompleteRewarded();
  bool AdsAllowed() const;
  static bool Connected();
  std::shared_ptr<BannerView> MakeBanner(const std::string& unit, AdSize size,
                                         const AdPosition& pos);
  FullScreenAdEvents ReloadOnClose(void (AdsController::*request)());
  template <class Ad>
  using FullScreenLoader = void (AdNetwork::*)(const std::string&, const AdRequest&,
                                               AdLoadCallback<Ad>);
  template <class Ad, class Ready>
  void LoadFullScreen(std::shared_ptr<Ad> AdsController::*slot, const std::string& unit,
                      FullScreenLoader<Ad> load,
                      std::string (*failed)(const std::optional<AdError>&), const char* loaded,
                      Ready ready);

  std::shared_ptr<MainThreadInbox> inbox_ = std::make_shared<MainThreadInbox>();
  bool duplicate_ = false;
};

}  // namespace prairie
