#pragma once
// The ad network: our own stand-in for the outside ad SDK, with the operations the game uses.
// It is simulated but behaves like the real thing:
// - loads take a latency of real (unscaled) time: the wall clock in the window, the script's
//   clock headless; they fail when the device cannot reach the network, when a format's fill
//   is off, or with an injected error text;
// - its callbacks (start, loads, ad events, rewards) run on a background thread of its own,
//   unless main-thread delivery is set; callers must pass them to the main thread before they
//   touch game state. Callbacks are released once a frame, at the input step, and the frame
//   waits until the background thread has run them, so a run with the same input plays the
//   same;
// - a shown full-screen ad covers the game (overlay(): the window draws it) until it is
//   closed; a rewarded ad pays only once it has played to the end.
//
// Settings (engine().settings(), read when they are needed; defaults in content/settings.json):
//   ads_fill_<format>            bool    fill of app_open, banner, interstitial, rewarded,
//                                        rewarded_interstitial (default true)
//   ads_fail_<format>            string  every load of the format fails with this text ("")
//   ads_latency_seconds          number  load and start latency (0.5)
//   ads_fullscreen_seconds       number  length of app-open and interstitial ads (3)
//   ads_rewarded_seconds         number  length of rewarded formats (5)
//   ads_main_thread_delivery     bool    force main-thread delivery from the start (false)
//   ads_headless_auto_close      bool    headless: close an ad once it has played to the end,
//                                        as a player would (true)
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/core/engine.h"

namespace prairie {

struct LoadContext;

enum class AdFormat { kAppOpen, kBanner, kInterstitial, kRewarded, kRewardedInterstitial };
inline constexpr std::array<AdFormat, 5> kAdFormats = {AdFormat::kAppOpen, AdFormat::kBanner,
                                                       AdFormat::kInterstitial, AdFormat::kRewarded,
                                                       AdFormat::kRewardedInterstitial};
// "app_open", "banner", "interstitial", "rewarded", "rewarded_interstitial".
std::string_view ad_format_name(AdFormat f);
std::optional<AdFormat> parse_ad_format(std::string_view name);

struct AdError {
  int code = 0;  // 0 internal, 1 invalid request, 2 network, 3 no fill
  std::string message;
  std::string text() const;  // "Code: 3, Message: No fill."
};

// A request for an ad; the game sends it empty (no keywords, no extras).
struct AdRequest {};

struct AdSize {
  int width = 320, height = 50;
  static AdSize Banner() { return {320, 50}; }
  static AdSize MediumRectangle() { return {300, 250}; }
};

enum class BannerPosition {
  kTop,
  kBottom,
  kTopLeft,
  kTopRight,
  kBottomLeft,
  kBottomRight,
  kCenter
};
// "Top", "Bottom", "TopLeft", "TopRight", "BottomLeft", "BottomRight", "Center".
std::string_view banner_position_name(BannerPosition p);
std::optional<BannerPosition> parse_banner_position(std::string_view name);

// A banner position as content writes it: one of the names above.
struct AdPosition {
  BannerPosition value = BannerPosition::kBottom;
  static void load_field(AdPosition& m, const nlohmann::json& j, LoadContext& ctx,
                         const std::string& path);
};

struct AdValue {
  int64_t micros = 0;
  std::string currency_code = "USD";
};

struct Reward {
  std::string type = "coins";
  double amount = 1;
};

struct AdNetworkState;

// Events of a loaded full-screen ad. Each runs on the network's delivery thread.
struct FullScreenAdEvents {
  std::function<void()> opened, closed, impression, clicked;
  std::function<void(const AdError&)> failed_to_show;
  std::function<void(const AdValue&)> paid;
};

class FullScreenAd {
 public:
  FullScreenAd(std::shared_ptr<AdNetworkState> s, AdFormat f, std::string unit,
               std::string response);
  virtual ~FullScreenAd() = default;
  FullScreenAd(const FullScreenAd&) = delete;
  FullScreenAd& operator=(const FullScreenAd&) = delete;

  AdFormat format() const { return format_; }
  const std::string& ad_unit_id() const { return unit_; }
  const std::string& response_info() const { return response_; }
  // Loaded, not shown yet and not destroyed: a full-screen ad plays once.
  bool can_show() const;
  void destroy();
  bool destroyed() const;
  void set_events(FullScreenAdEvents ev);

 protected:
  void show_ad(std::function<void(const Reward&)> on_earned);

 private:
  friend class AdNetwork;
  std::shared_ptr<AdNetworkState> s_;
  AdFormat format_;
  std::string unit_, response_;
  // Guarded by the network's lock.
  bool shown_ = false, destroyed_ = false;
  FullScreenAdEvents events_;
};

class AppOpenAd : public FullScreenAd {
 public:
  using FullScreenAd::FullScreenAd;
  void show() { show_ad(nullptr); }
};
class InterstitialAd : public FullScreenAd {
 public:
  using FullScreenAd::FullScreenAd;
  void show() { show_ad(nullptr); }
};
class RewardedAd : public FullScreenAd {
 public:
  using FullScreenAd::FullScreenAd;
  // on_earned runs when the ad has played to the end, never when it is closed before.
  void show(std::function<void(const Reward&)> on_earned) { show_ad(std::move(on_earned)); }
};
class RewardedInterstitialAd : public FullScreenAd {
 public:
  using FullScreenAd::FullScreenAd;
  void show(std::function<void(const Reward&)> on_earned) { show_ad(std::move(on_earned)); }
};

struct BannerEvents {
  std::function<void()> loaded, impression, clicked, opened, closed;
  std::function<void(const AdError&)> load_failed;
  std::function<void(const AdValue&)> paid;
};

// A banner view: displayed once it has loaded, unless it is hidden.
class BannerView : public std::enable_shared_from_this<BannerView> {
 public:
  BannerView(std::shared_ptr<AdNetworkState> s, std::string unit, AdSize size, BannerPosition pos);
  BannerView(const BannerView&) = delete;
  BannerView& operator=(const BannerView&) = delete;

  const std::string& ad_unit_id() const { return unit_; }
  AdSize size() const { return size_; }
  BannerPosition position() const { return pos_; }
  void set_events(BannerEvents ev);
  void load(const AdRequest& request);
  void show();
  void hide();
  void destroy();
  bool loaded() const;
  bool hidden() const;
  bool destroyed() const;
  bool on_screen() const;  // loaded, not hidden, not destroyed

 private:
  friend class AdNetwork;
  std::shared_ptr<AdNetworkState> s_;
  std::string unit_;
  AdSize size_;
  BannerPosition pos_;
  // Guarded by the network's lock.
  bool loaded_ = false, hidden_ = false, destroyed_ = false, impression_ = false;
  BannerEvents events_;
};

// The full-screen ad covering the game, for the window to draw and the script to end.
struct AdOverlay {
  AdFormat format = AdFormat::kInterstitial;
  std::string ad_unit_id;
  double seconds_left = 0;     // until it has played to the end
  bool close_enabled = false;  // the close button works once it has played to the end
  bool rewarded = false;       // closing a rewarded ad before the end forfeits the reward
  bool reward_earned = false;
};

struct BannerOnScreen {
  std::string ad_unit_id;
  AdSize size;
  BannerPosition position;
};

enum class AdapterState { kNotReady, kReady };
struct InitializationStatus {
  AdapterState state = AdapterState::kReady;
};

template <class Ad>
using AdLoadCallback = std::function<void(std::shared_ptr<Ad> ad, std::optional<AdError> error)>;

class AdNetwork : public EngineSystem {
 public:
  explicit AdNetwork(Engine& e);
  ~AdNetwork() override;
  // The current engine's network.
  static AdNetwork& get();

  // ---- the SDK's operations
  // Ad events, loads and rewards are delivered on the main thread from now on.
  void set_main_thread_delivery(bool on);
  bool main_thread_delivery() const;
  void initialize(std::function<void(const InitializationStatus&)> done);
  bool initialized() const;
  void load_app_open(const std::string& unit, const AdRequest& r, AdLoadCallback<AppOpenAd> cb);
  void load_interstitial(const std::string& unit, const AdRequest& r,
                         AdLoadCallback<InterstitialAd> cb);
  void load_rewarded(const std::string& unit, const AdRequest& r, AdLoadCallback<RewardedAd> cb);
  void load_rewarded_interstitial(const std::string& unit, const AdRequest& r,
                                  AdLoadCallback<RewardedInterstitialAd> cb);
  std::shared_ptr<BannerView> create_banner(const std::string& unit, AdSize size,
                                            BannerPosition pos);

  // ---- what the window draws and the player does
  std::optional<AdOverlay> overlay() const;
  // The overlay's close button: closes once the ad has played to the end; a rewarded ad can
  // be closed before, forfeiting the reward. Returns whether it closed.
  bool close_overlay();
  std::vector<BannerOnScreen> banners_on_screen() const;

  // ---- the script and tests
  // Ends the ad on screen: watched to the end (a rewarded ad pays) or closed at once. Returns
  // false when no ad is on screen.
  bool finish_overlay(bool watched_to_end);
  void fail_next_load(AdFormat f, std::string error);  // the next load of f fails with error
  int shown_count(AdFormat f) const;                   // full-screen ads shown since start
  int pending_loads() const;
  std::thread::id delivery_thread_id() const;

  // ---- frame
  void input_step() override;

 private:
  template <class Ad>
  void load_full_screen(AdFormat f, const std::string& unit, AdLoadCallback<Ad> cb);
  Engine& e_;
  std::shared_ptr<AdNetworkState> s_;
};

}  // namespace prairie
