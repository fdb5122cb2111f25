// The ad network stand-in: latency in real time, failures, the delivery thread, full-screen
// ads that cover the game and pay only when played to the end, and banner views.
#include "platform/sdk/ad_network.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <thread>

#include "platform/core/engine.h"

namespace prairie {
namespace {

// Runs the ad network inside an engine without content and moves time forward by stepping. A
// typical test changes settings, starts a load with a callback that fills local variables, plays
// long enough for the answer, then checks what arrived. Full-screen ads go on from there: show()
// puts up an overlay that the test plays out, closes or cuts short. Settings such as the latency
// are read at the start of a frame, so a step must come between changing them and the load they
// should affect.
class AdNetworkTest : public ::testing::Test {
 protected:
  AdNetworkTest() : e(bare()), net(*e.system<AdNetwork>()) {}
  static EngineOptions bare() {
    EngineOptions o;
    o.content_dir = "";
    return o;
  }
  // Rounds to the nearest number of steps. 0.9 / 0.05f comes out just below 18, because the float
  // is slightly more than 0.05; without the added 0.5 the cast would give 17.
  void play(double s, float dt = 0.05f) {
    for (int i = 0; i < static_cast<int>(s / dt + 0.5); ++i) e.step(dt);
  }
  // What a load callback delivered, and on which thread. The thread id starts as that of no
  // thread, so it equals no running thread's id until a callback has set it.
  template <class Ad>
  struct Got {
    int calls = 0;
    std::shared_ptr<Ad> ad;
    std::optional<AdError> err;
    std::thread::id thread;
  };
  // Gives null if the load fails; the error is dropped. The callback writes into a local, so the
  // second played here must be longer than the latency, or the answer would come after the local
  // is gone.
  std::shared_ptr<RewardedAd> load_rewarded_now() {
    Got<RewardedAd> got;
    net.load_rewarded("unit", {},
                      [&](std::shared_ptr<RewardedAd> ad, std::optional<AdError>) { got.ad = ad; });
    play(1);
    return got.ad;
  }
  Engine e;
  // Refers to a system of e, so it is declared after e and initialised from it.
  AdNetwork& net;
};

FullScreenAdEvents on_closed(std::function<void()> fn) {
  FullScreenAdEvents ev;
  ev.closed = std::move(fn);
  return ev;
}

TEST_F(AdNetworkTest, LoadsTakeTheirLatencyAndCallBackOnTheDeliveryThread) {
  e.settings().set("ads_latency_seconds", 1.0);
  e.step(0.05f);  // the network reads its settings at the start of a frame
  Got<InterstitialAd> got;
  net.load_interstitial("inter", {},
                        [&](std::shared_ptr<InterstitialAd> ad, std::optional<AdError> err) {
                          ++got.calls;
                          got.ad = ad;
                          got.err = err;
                          got.thread = std::this_thread::get_id();
                        });
  // 0.9 s stays below the latency of 1 s; the next 0.2 brings the total to 1.1 and the answer is
  // due.
  play(0.9);
  EXPECT_EQ(got.calls, 0) << "not before its latency";
  play(0.2);
  ASSERT_EQ(got.calls, 1);
  ASSERT_TRUE(got.ad);
  EXPECT_FALSE(got.err);
  EXPECT_TRUE(got.ad->can_show());
  EXPECT_NE(got.thread, std::this_thread::get_id());
  EXPECT_EQ(got.thread, net.delivery_thread_id());
  EXPECT_NE(got.ad->response_info().find("inter"), std::string::npos);

  // From here on callbacks run on the thread that steps the engine, which is the test's own.
  net.set_main_thread_delivery(true);
  Got<InterstitialAd> again;
  net.load_interstitial("inter", {}, [&](std::shared_ptr<InterstitialAd>, std::optional<AdError>) {
    again.thread = std::this_thread::get_id();
  });
  play(1.1);
  EXPECT_EQ(again.thread, std::this_thread::get_id());
}

TEST_F(AdNetworkTest, SettingsChangedInPlayAreReadAtTheNextFrame) {
  play(0.1);  // the network has read the settings it starts with
  e.settings().set("ads_latency_seconds", 2.0);
  e.step(0.05f);
  int calls = 0;
  net.load_interstitial("inter", {},
                        [&](std::shared_ptr<InterstitialAd>, std::optional<AdError>) { ++calls; });
  // 1.5 s would be enough for a shorter latency but not for 2; with 0.6 more the total is 2.1.
  play(1.5);
  EXPECT_EQ(calls, 0) << "the new latency, not the one read at start";
  play(0.6);
  EXPECT_EQ(calls, 1);
}

TEST_F(AdNetworkTest, LoadFailures) {
  struct Case {
    const char* name;
    std::function<void(Engine&, AdNetwork&)> arrange;
    int code;
    std::string message;
  };
  // Each case arranges one cause of failure. Lack of fill and lack of network have their own codes
  // and fixed messages; the two forced failures give code 0 and pass on the text they were set up
  // with.
  std::vector<Case> cases = {
      {"fill off", [](Engine& en, AdNetwork&) { en.settings().set("ads_fill_rewarded", false); }, 3,
       "No fill."},
      {"offline", [](Engine& en, AdNetwork&) { en.device().set_reachable(false); }, 2,
       "Network error: the network cannot be reached."},
      {"next load", [](Engine&, AdNetwork& n) { n.fail_next_load(AdFormat::kRewarded, "boom"); }, 0,
       "boom"},
      {"every load", [](Engine& en, AdNetwork&) { en.settings().set("ads_fail_rewarded", "down"); },
       0, "down"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange(e, net);
    std::optional<AdError> err;
    // Starts as true, so a callback that never comes fails the check below.
    bool got_ad = true;
    net.load_rewarded("r", {}, [&](std::shared_ptr<RewardedAd> ad, std::optional<AdError> er) {
      got_ad = ad != nullptr;
      err = er;
    });
    play(1);
    EXPECT_FALSE(got_ad);
    ASSERT_TRUE(err);
    EXPECT_EQ(err->code, c.code);
    EXPECT_EQ(err->message, c.message);
    // Put things back: the next load of the format fills.
    e.settings().set("ads_fill_rewarded", true);
    e.settings().set("ads_fail_rewarded", "");
    e.device().set_reachable(true);
    // fail_next_load() has no setting to put back: the one failed load uses it up, and this load
    // shows that.
    EXPECT_TRUE(load_rewarded_now());
  }
  // Other formats are not touched by a format's failure.
  net.fail_next_load(AdFormat::kInterstitial, "only this");
  EXPECT_TRUE(load_rewarded_now());
}

TEST_F(AdNetworkTest, RewardedAdPaysOnlyWhenPlayedToTheEnd) {
  e.settings().set("ads_rewarded_seconds", 2.0);
  // With automatic closing on, the headless player would close the finished ad and the overlay
  // expected below would be gone.
  e.settings().set("ads_headless_auto_close", false);
  int rewards = 0, closed = 0;
  auto first = load_rewarded_now();
  ASSERT_TRUE(first);
  first->set_events(on_closed([&] { ++closed; }));
  first->show([&](const Reward&) { ++rewards; });
  play(1);
  ASSERT_TRUE(net.overlay());
  EXPECT_FALSE(net.overlay()->close_enabled);
  // Ends the ad after 1 of its 2 seconds although closing is not enabled yet; false marks it as
  // not played out, so closed is raised without a reward.
  EXPECT_TRUE(net.finish_overlay(false));
  play(0.1);
  EXPECT_EQ(rewards, 0) << "closed before the end";
  EXPECT_EQ(closed, 1);
  EXPECT_FALSE(first->can_show()) << "a full-screen ad plays once";

  auto second = load_rewarded_now();
  second->set_events(on_closed([&] { ++closed; }));
  second->show([&](const Reward&) { ++rewards; });
  play(2.2);
  // The reward comes when the 2 seconds are up, while the overlay still stands. Closing it
  // afterwards raises closed but pays nothing more.
  EXPECT_EQ(rewards, 1) << "played to the end";
  ASSERT_TRUE(net.overlay()) << "it waits for the player to close it";
  EXPECT_TRUE(net.overlay()->close_enabled);
  EXPECT_TRUE(net.close_overlay());
  play(0.1);
  EXPECT_EQ(closed, 2);
  EXPECT_EQ(rewards, 1);
  // The ad that was cut short counts as shown too.
  EXPECT_EQ(net.shown_count(AdFormat::kRewarded), 2);
}

TEST_F(AdNetworkTest, OneFullScreenAdAtATimeAndHeadlessAutoClose) {
  Got<InterstitialAd> a, b;
  net.load_interstitial(
      "a", {}, [&](std::shared_ptr<InterstitialAd> ad, std::optional<AdError>) { a.ad = ad; });
  net.load_interstitial(
      "b", {}, [&](std::shared_ptr<InterstitialAd> ad, std::optional<AdError>) { b.ad = ad; });
  play(1);
  ASSERT_TRUE(a.ad && b.ad);
  std::string failure;
  FullScreenAdEvents ev;
  ev.failed_to_show = [&](const AdError& er) { failure = er.message; };
  b.ad->set_events(ev);
  a.ad->show();
  EXPECT_FALSE(net.close_overlay()) << "an interstitial cannot be closed before its end";
  // The first ad's overlay is still up, so this show fails: the reason goes to failed_to_show, and
  // the count of shown ads stays at 1.
  b.ad->show();
  play(0.1);
  EXPECT_EQ(failure, "Another full-screen ad is showing.");
  EXPECT_EQ(net.shown_count(AdFormat::kInterstitial), 1);
  EXPECT_TRUE(b.ad->can_show()) << "a failed show leaves the ad ready";
  play(3.1);  // headless, the player closes it once it has played
  EXPECT_FALSE(net.overlay());
}

TEST_F(AdNetworkTest, BannersShowOnceLoadedUnlessHidden) {
  int loaded = 0;
  auto top = net.create_banner("top", AdSize::Banner(), BannerPosition::kTop);
  auto mrec = net.create_banner("mrec", AdSize::MediumRectangle(), BannerPosition::kCenter);
  auto gone = net.create_banner("gone", AdSize::Banner(), BannerPosition::kBottom);
  for (auto* v : {&top, &mrec, &gone}) {
    BannerEvents ev;
    ev.loaded = [&] { ++loaded; };
    (*v)->set_events(ev);
    (*v)->load({});
  }
  // Hiding does not stop the load: mrec still reports loaded and only stays off the screen. That
  // makes two reports, top and mrec.
  mrec->hide();
  gone->destroy();
  EXPECT_FALSE(top->on_screen()) << "still loading";
  play(1);
  EXPECT_EQ(loaded, 2) << "a destroyed view's load reports nothing";
  EXPECT_TRUE(top->on_screen());
  EXPECT_TRUE(mrec->loaded());
  EXPECT_FALSE(mrec->on_screen());
  auto shown = net.banners_on_screen();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].ad_unit_id, "top");
  mrec->show();
  // No step is needed: a loaded banner is on screen as soon as it is shown.
  EXPECT_EQ(net.banners_on_screen().size(), 2u);
  EXPECT_EQ(mrec->size().width, 300);
}

TEST(AdNames, FormatsAndPositionsRoundTrip) {
  for (AdFormat f : kAdFormats) EXPECT_EQ(parse_ad_format(ad_format_name(f)), f);
  // Names must match exactly, case included, and the two sets differ in style: positions are
  // capitalised, as in BottomLeft, while a capitalised format name is refused.
  EXPECT_FALSE(parse_ad_format("Rewarded"));
  EXPECT_EQ(parse_banner_position("BottomLeft"), BannerPosition::kBottomLeft);
  EXPECT_FALSE(parse_banner_position("bottom"));
}

}  // namespace
}  // namespace prairie
