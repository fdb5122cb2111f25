/*
 * Simulates an ad network: nothing is fetched, and loads succeed or fail by settings, queued
 * failures and whether the device is reachable. A load or initialize call queues a job with a due
 * time; AdNetwork::input_step completes the due jobs, which put the caller's callbacks in an
 * outbox. The same step counts down the full-screen ad, then releases the outbox on the main
 * thread or a delivery thread. Ads, banners and the network share one AdNetworkState by
 * shared_ptr. Its mutex is not recursive: functions ending in _locked expect it held, while note,
 * job completions and user callbacks must run without it.
 */
#include "platform/sdk/ad_network.h"

#include <algorithm>
#include <condition_variable>
#include <iterator>
#include <mutex>

#include <fmt/format.h>
#include <spdlog/spdlog.h>
#include <nlohmann/json.hpp>

#include "platform/base/callbacks.h"
#include "platform/base/transcript.h"
#include "platform/core/reflection.h"

namespace prairie {

namespace {
// The value doubles as an index into shown and fail_next, so AdFormat values must start at 0 and
// stay below kAdFormats.size().
constexpr size_t index_of(AdFormat f) {
  return static_cast<size_t>(f);
}
}  // namespace

// Everything the network's objects share. One lock guards it all, and the objects' own state.
struct AdNetworkState {
  // complete is handed the state as an argument because a closure holding a shared_ptr to the very
  // state that stores it would keep that state alive.
  struct Job {
    uint64_t seq = 0;
    double due = 0;
    AdFormat format = AdFormat::kBanner;
    bool needs_network = true;  // starting the network works offline
    std::function<void(const std::shared_ptr<AdNetworkState>&, std::optional<AdError>)> complete;
  };
  // Copies of what the ad had when it was shown, so the overlay does not depend on the ad object
  // staying alive.
  struct Showing {
    AdOverlay view;
    FullScreenAdEvents events;
    std::function<void(const Reward&)> on_earned;
  };

  std::mutex mu;
  // Taken from the thread that creates the state, so the network must be constructed on the main
  // thread for note to tell the threads apart.
  std::thread::id main_id = std::this_thread::get_id();
  bool main_delivery = false;
  bool initialized = false;
  double now = 0;  // real time at the last frame
  // Settings as of the last frame, so calls from any thread can use them.
  double latency = 0.5, fullscreen_seconds = 3, rewarded_seconds = 5;
  bool auto_close = false;
  // Starts at the largest value so that the first frame sees a different version and reads the
  // settings.
  uint64_t settings_version = ~uint64_t(0);  // of the settings last read; main thread only

  std::vector<Job> jobs;
  uint64_t next_seq = 1;
  std::vector<std::function<void()>> outbox;  // released at the next frame's input step
  std::vector<std::string> notes;             // transcript lines made off the main thread
  std::optional<Showing> showing;
  std::array<int, kAdFormats.size()> shown{};
  std::array<std::vector<std::string>, kAdFormats.size()> fail_next;
  // Weak, so the list does not keep a view alive: a banner its owner lets go of drops out of
  // banners_on_screen.
  std::vector<std::weak_ptr<BannerView>> banners;

  // The delivery thread.
  std::thread worker;
  std::condition_variable work_cv, idle_cv;
  std::vector<std::function<void()>> work;
  // busy marks a batch already taken out of work whose callbacks are still running; an empty work
  // list alone does not mean the thread is idle.
  bool busy = false, stop = false;

  void post_locked(std::function<void()> fn) { outbox.push_back(std::move(fn)); }
  // The due time counts from the last frame's clock, not from the moment of the call: with now at
  // 10.0 and latency 0.5 the job falls due at 10.5. With latency 0 it completes in the next
  // input_step. A later change of latency leaves queued jobs as they are.
  void add_job_locked(
      AdFormat f, bool needs_network,
      std::function<void(const std::shared_ptr<AdNetworkState>&, std::optional<AdError>)> done) {
    jobs.push_back({next_seq++, now + latency, f, needs_network, std::move(done)});
  }
  // Transcript lines go out on the main thread only.
  void note(std::string text) {
    if (std::this_thread::get_id() == main_id) {
      transcript_note("ad", text);
    } else {
      // Only this branch locks, so a caller that still holds mu would get by on the main thread
      // and lock it twice on any other.
      std::lock_guard l(mu);
      notes.push_back(std::move(text));
    }
  }
};

namespace {

// The bare pointer holds because ~AdNetwork joins this thread while it still owns the state.
void worker_loop(AdNetworkState* s) {
  std::unique_lock l(s->mu);
  for (;;) {
    s->work_cv.wait(l, [&] { return s->stop || !s->work.empty(); });
    // The wait ends on stop or on work, so an empty list means stop; work queued before the stop
    // is still run first.
    if (s->work.empty()) return;  // stopping
    auto batch = std::move(s->work);
    s->work.clear();
    s->busy = true;
    // Callbacks may call back into ads and the network, which lock mu.
    l.unlock();
    drain_callbacks(batch, "ad network");
    l.lock();
    s->busy = false;
    s->idle_cv.notify_all();
  }
}

std::string response_text(uint64_t seq, AdFormat f, const std::string& unit) {
  // For seq 3, a rewarded ad and unit "u1" this gives {response id: sim-3, format: rewarded, ad
  // unit: u1, adapter: simulated}; the doubled braces print as single ones.
  return fmt::format("{{response id: sim-{}, format: {}, ad unit: {}, adapter: simulated}}", seq,
                     ad_format_name(f), unit);
}

}  // namespace

// ---- names ------------------------------------------------------------------------------------

std::string_view ad_format_name(AdFormat f) {
  switch (f) {
    case AdFormat::kAppOpen:
      return "app_open";
    case AdFormat::kBanner:
      return "banner";
    case AdFormat::kInterstitial:
      return "interstitial";
    case AdFormat::kRewarded:
      return "rewarded";
    case AdFormat::kRewardedInterstitial:
      return "rewarded_interstitial";
  }
  return "?";
}

std::optional<AdFormat> parse_ad_format(std::string_view name) {
  for (AdFormat f : kAdFormats)
    if (ad_format_name(f) == name) return f;
  return std::nullopt;
}

std::string AdError::text() const {
  return fmt::format("Code: {}, Message: {}", code, message);
}

namespace {
// Serves both directions of the name lookup. The error text in load_field lists the names by hand,
// so a new position has to be added there too.
constexpr std::array<std::pair<BannerPosition, std::string_view>, 7> kPositions = {{
    {BannerPosition::kTop, "Top"},
    {BannerPosition::kBottom, "Bottom"},
    {BannerPosition::kTopLeft, "TopLeft"},
    {BannerPosition::kTopRight, "TopRight"},
    {BannerPosition::kBottomLeft, "BottomLeft"},
    {BannerPosition::kBottomRight, "BottomRight"},
    {BannerPosition::kCenter, "Center"},
}};
}  // namespace

std::string_view banner_position_name(BannerPosition p) {
  for (auto& [v, n] : kPositions)
    if (v == p) return n;
  return "?";
}

std::optional<BannerPosition> parse_banner_position(std::string_view name) {
  for (auto& [v, n] : kPositions)
    if (n == name) return v;
  return std::nullopt;
}

void AdPosition::load_field(AdPosition& m, const nlohmann::json& j, LoadContext& ctx,
                            const std::string& path) {
  if (!j.is_string()) ctx.fail(path, "expected a banner position name");
  auto p = parse_banner_position(j.get<std::string>());
  if (!p)
    ctx.fail(path, "unknown banner position '" + j.get<std::string>() +
                       "' (Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight, Center)");
  // Depends on ctx.fail not returning, since p is empty for an unknown name.
  m.value = *p;
}

// ---- full-screen ads --------------------------------------------------------------------------

FullScreenAd::FullScreenAd(std::shared_ptr<AdNetworkState> s, AdFormat f, std::string unit,
                           std::string response)
    : s_(std::move(s)), format_(f), unit_(std::move(unit)), response_(std::move(response)) {}

// Speaks for this ad alone: show_ad still refuses while another full-screen ad is up.
bool FullScreenAd::can_show() const {
  std::lock_guard l(s_->mu);
  return !shown_ && !destroyed_;
}

void FullScreenAd::destroy() {
  std::lock_guard l(s_->mu);
  destroyed_ = true;
  // Callbacks already in the outbox, and the copy held by a showing in progress, are not affected.
  events_ = {};
}

bool FullScreenAd::destroyed() const {
  std::lock_guard l(s_->mu);
  return destroyed_;
}

void FullScreenAd::set_events(FullScreenAdEvents ev) {
  std::lock_guard l(s_->mu);
  if (!destroyed_) events_ = std::move(ev);
}

// An ad can be shown once, and one full-screen ad can be up at a time. A refusal because another
// is up leaves shown_ false, so this ad can be tried again later. The failure is posted, not
// called from here, so it arrives with the next release.
void FullScreenAd::show_ad(std::function<void(const Reward&)> on_earned) {
  AdNetworkState& s = *s_;
  std::string line;
  {
    std::lock_guard l(s.mu);
    const char* why = destroyed_  ? "The ad has been destroyed."
                      : shown_    ? "The ad has already been shown."
                      : s.showing ? "Another full-screen ad is showing."
                                  : nullptr;
    if (why) {
      if (auto f = events_.failed_to_show) s.post_locked([f, e = AdError{0, why}] { f(e); });
      line = fmt::format("{} failed to show: {}", ad_format_name(format_), why);
    } else {
      shown_ = true;
      bool rewarded = format_ == AdFormat::kRewarded || format_ == AdFormat::kRewardedInterstitial;
      AdNetworkState::Showing sh;
      sh.view.format = format_;
      sh.view.ad_unit_id = unit_;
      sh.view.rewarded = rewarded;
      // Fixed at this point: a later change of the settings affects the next ad, not the one on
      // screen.
      sh.view.seconds_left = rewarded ? s.rewarded_seconds : s.fullscreen_seconds;
      sh.events = events_;
      sh.on_earned = std::move(on_earned);
      s.showing = std::move(sh);
      ++s.shown[index_of(format_)];
      // Queued in the order opened, impression, paid, all ahead of a later reward or closed.
      if (auto f = events_.opened) s.post_locked(f);
      if (auto f = events_.impression) s.post_locked(f);
      if (auto f = events_.paid) s.post_locked([f] { f(AdValue{1500, "USD"}); });
      line = fmt::format("{} shown", ad_format_name(format_));
    }
  }
  s.note(line);
}

// ---- banners ------------------------------------------------------------------------------

BannerView::BannerView(std::shared_ptr<AdNetworkState> s, std::string unit, AdSize size,
                       BannerPosition pos)
    : s_(std::move(s)), unit_(std::move(unit)), size_(size), pos_(pos) {}

void BannerView::set_events(BannerEvents ev) {
  std::lock_guard l(s_->mu);
  if (!destroyed_) events_ = std::move(ev);
}

void BannerView::load(const AdRequest&) {
  // Held weakly so a pending load does not keep a dropped banner alive; its completion then does
  // nothing. weak_from_this needs the view to be owned by a shared_ptr, as create_banner makes it.
  std::weak_ptr<BannerView> self = weak_from_this();
  std::lock_guard l(s_->mu);
  if (destroyed_) return;
  s_->add_job_locked(AdFormat::kBanner, true,
                     [self](const std::shared_ptr<AdNetworkState>& s, std::optional<AdError> err) {
                       auto v = self.lock();
                       if (!v) return;
                       std::lock_guard l2(s->mu);
                       // destroy may have come between the request and this completion; going on
                       // would mark a destroyed view as loaded.
                       if (v->destroyed_) return;
                       if (err) {
                         // A failed reload also takes a banner that was loaded before off the
                         // screen.
                         v->loaded_ = false;
                         if (auto f = v->events_.load_failed)
                           s->post_locked([f, e = *err] { f(e); });
                         return;
                       }
                       v->loaded_ = true;
                       if (auto f = v->events_.loaded) s->post_locked(f);
                       // The impression counts once per view, not per load, since a reload does
                       // not clear impression_. A banner that finishes loading while hidden gets
                       // it from show() instead.
                       if (!v->hidden_ && !v->impression_) {
                         v->impression_ = true;
                         if (auto f = v->events_.impression) s->post_locked(f);
                       }
                     });
}

void BannerView::show() {
  std::lock_guard l(s_->mu);
  if (destroyed_) return;
  hidden_ = false;
  if (loaded_ && !impression_) {
    impression_ = true;
    if (auto f = events_.impression) s_->post_locked(f);
  }
}

void BannerView::hide() {
  std::lock_guard l(s_->mu);
  hidden_ = true;
}

void BannerView::destroy() {
  std::lock_guard l(s_->mu);
  destroyed_ = true;
  loaded_ = false;
  events_ = {};
}

bool BannerView::loaded() const {
  std::lock_guard l(s_->mu);
  return loaded_;
}
bool BannerView::hidden() const {
  std::lock_guard l(s_->mu);
  return hidden_;
}
bool BannerView::destroyed() const {
  std::lock_guard l(s_->mu);
  return destroyed_;
}
bool BannerView::on_screen() const {
  std::lock_guard l(s_->mu);
  return loaded_ && !hidden_ && !destroyed_;
}

// ---- the network --------------------------------------------------------------------------

AdNetwork::AdNetwork(Engine& e) : e_(e), s_(std::make_shared<AdNetworkState>()) {
  s_->main_delivery = e_.settings().get_bool("ads_main_thread_delivery", false);
}

AdNetwork::~AdNetwork() {
  {
    std::lock_guard l(s_->mu);
    s_->stop = true;
    // Queued load callbacks hold their ads, and the ads hold the state, so leaving them here would
    // form a cycle that is never freed. Dropped jobs and callbacks get no final call.
    s_->outbox.clear();
    s_->jobs.clear();
  }
  s_->work_cv.notify_all();
  // Waits for callbacks that are running or already handed to the worker.
  if (s_->worker.joinable()) s_->worker.join();
}

AdNetwork& AdNetwork::get() {
  auto* n = engine().system<AdNetwork>();
  if (!n) throw std::logic_error("the engine has no ad network");
  return *n;
}

void AdNetwork::set_main_thread_delivery(bool on) {
  std::lock_guard l(s_->mu);
  s_->main_delivery = on;
}

bool AdNetwork::main_thread_delivery() const {
  std::lock_guard l(s_->mu);
  return s_->main_delivery;
}

void AdNetwork::initialize(std::function<void(const InitializationStatus&)> done) {
  std::lock_guard l(s_->mu);
  // The format is only a filler here. With needs_network false, input_step skips the failure
  // checks and the transcript line, and pending_loads leaves the job out.
  s_->add_job_locked(AdFormat::kBanner, false,
                     [done](const std::shared_ptr<AdNetworkState>& s, std::optional<AdError>) {
                       std::lock_guard l2(s->mu);
                       s->initialized = true;
                       if (done) s->post_locked([done] { done(InitializationStatus{}); });
                     });
}

bool AdNetwork::initialized() const {
  std::lock_guard l(s_->mu);
  return s_->initialized;
}

template <class Ad>
void AdNetwork::load_full_screen(AdFormat f, const std::string& unit, AdLoadCallback<Ad> cb) {
  std::lock_guard l(s_->mu);
  // Read under the same lock just before add_job_locked advances it, so the response id is this
  // job's own number. All jobs share the count: after one initialize, the first ad loaded is
  // sim-2.
  uint64_t seq = s_->next_seq;
  s_->add_job_locked(
      f, true,
      [f, unit, cb, seq](const std::shared_ptr<AdNetworkState>& s, std::optional<AdError> err) {
        // Stays null on failure, so cb gets either an ad or an error.
        std::shared_ptr<Ad> ad;
        if (!err) ad = std::make_shared<Ad>(s, f, unit, response_text(seq, f, unit));
        std::lock_guard l2(s->mu);
        if (cb) s->post_locked([cb, ad, err] { cb(ad, err); });
      });
}

void AdNetwork::load_app_open(const std::string& unit, const AdRequest&,
                              AdLoadCallback<AppOpenAd> cb) {
  load_full_screen<AppOpenAd>(AdFormat::kAppOpen, unit, std::move(cb));
}
void AdNetwork::load_interstitial(const std::string& unit, const AdRequest&,
                                  AdLoadCallback<InterstitialAd> cb) {
  load_full_screen<InterstitialAd>(AdFormat::kInterstitial, unit, std::move(cb));
}
void AdNetwork::load_rewarded(const std::string& unit, const AdRequest&,
                              AdLoadCallback<RewardedAd> cb) {
  load_full_screen<RewardedAd>(AdFormat::kRewarded, unit, std::move(cb));
}
void AdNetwork::load_rewarded_interstitial(const std::string& unit, const AdRequest&,
                                           AdLoadCallback<RewardedInterstitialAd> cb) {
  load_full_screen<RewardedInterstitialAd>(AdFormat::kRewardedInterstitial, unit, std::move(cb));
}

std::shared_ptr<BannerView> AdNetwork::create_banner(const std::string& unit, AdSize size,
                                                     BannerPosition pos) {
  auto v = std::make_shared<BannerView>(s_, unit, size, pos);
  std::lock_guard l(s_->mu);
  // Clears out entries whose views are gone, so the list does not grow with every banner ever
  // made.
  std::erase_if(s_->banners, [](auto& w) { return w.expired(); });
  s_->banners.push_back(v);
  return v;
}

std::optional<AdOverlay> AdNetwork::overlay() const {
  std::lock_guard l(s_->mu);
  if (!s_->showing) return std::nullopt;
  return s_->showing->view;
}

namespace {
// Closes the ad on screen; the lock is held.
std::string close_locked(AdNetworkState& s) {
  // Needs showing to be set. The events are copied first because the reset destroys them.
  auto events = s.showing->events;
  std::string line = fmt::format("{} closed", ad_format_name(s.showing->view.format));
  s.showing.reset();
  if (auto f = events.closed) s.post_locked(f);
  return line;
}
// Posts the reward at most once per showing and does nothing for formats without one, so callers
// need not check first.
void earn_locked(AdNetworkState& s) {
  auto& sh = *s.showing;
  if (!sh.view.rewarded || sh.view.reward_earned) return;
  sh.view.reward_earned = true;
  if (auto f = sh.on_earned) s.post_locked([f] { f(Reward{}); });
}
}  // namespace

bool AdNetwork::close_overlay() {
  std::string line;
  {
    std::lock_guard l(s_->mu);
    if (!s_->showing) return false;
    // A rewarded ad may be closed early, giving up a reward not yet earned; the others must wait
    // until the countdown enables closing.
    if (!s_->showing->view.close_enabled && !s_->showing->view.rewarded) return false;
    line = close_locked(*s_);
  }
  s_->note(line);
  return true;
}

// Ends the showing whatever the countdown says. With watched_to_end false it only closes the ad,
// and no reward is posted.
bool AdNetwork::finish_overlay(bool watched_to_end) {
  std::vector<std::string> lines;
  {
    std::lock_guard l(s_->mu);
    if (!s_->showing) return false;
    if (watched_to_end) {
      s_->showing->view.seconds_left = 0;
      s_->showing->view.close_enabled = true;
      if (s_->showing->view.rewarded && !s_->showing->view.reward_earned)
        lines.push_back(fmt::format("{} played to the end: reward earned",
                                    ad_format_name(s_->showing->view.format)));
      earn_locked(*s_);
    }
    lines.push_back(close_locked(*s_));
  }
  for (auto& line : lines) s_->note(line);
  return true;
}

std::vector<BannerOnScreen> AdNetwork::banners_on_screen() const {
  std::vector<BannerOnScreen> out;
  std::lock_guard l(s_->mu);
  // Tests the fields directly because on_screen() would lock mu a second time.
  for (auto& w : s_->banners)
    if (auto v = w.lock(); v && v->loaded_ && !v->hidden_ && !v->destroyed_)
      out.push_back({v->unit_, v->size_, v->pos_});
  return out;
}

// Failures queue up: two calls fail two loads of that format, in order. They are used when a load
// completes, so one already pending is hit as well.
void AdNetwork::fail_next_load(AdFormat f, std::string error) {
  std::lock_guard l(s_->mu);
  s_->fail_next[index_of(f)].push_back(std::move(error));
}

int AdNetwork::shown_count(AdFormat f) const {
  std::lock_guard l(s_->mu);
  return s_->shown[index_of(f)];
}

int AdNetwork::pending_loads() const {
  std::lock_guard l(s_->mu);
  return static_cast<int>(
      std::count_if(s_->jobs.begin(), s_->jobs.end(), [](auto& j) { return j.needs_network; }));
}

// Until the first release that uses the delivery thread has started it, this is the default id
// that stands for no thread.
std::thread::id AdNetwork::delivery_thread_id() const {
  std::lock_guard l(s_->mu);
  return s_->worker.get_id();
}

void AdNetwork::input_step() {
  AdNetworkState& s = *s_;
  const Settings& st = e_.settings();
  const double now = e_.real_time();
  const float dt = e_.unscaled_delta_time();
  std::vector<AdNetworkState::Job> due;
  std::vector<std::string> lines;
  {
    std::lock_guard l(s.mu);
    s.now = now;
    if (s.settings_version != st.version()) {  // read by name only when they changed
      s.settings_version = st.version();
      // Negative settings count as 0.
      s.latency = std::max(0.0, st.get_number("ads_latency_seconds", 0.5));
      s.fullscreen_seconds = std::max(0.0, st.get_number("ads_fullscreen_seconds", 3));
      s.rewarded_seconds = std::max(0.0, st.get_number("ads_rewarded_seconds", 5));
      s.auto_close = e_.device().headless() && st.get_bool("ads_headless_auto_close", true);
      // The setting can only switch main thread delivery on here; otherwise its default of false
      // would undo set_main_thread_delivery(true).
      if (st.get_bool("ads_main_thread_delivery", false)) s.main_delivery = true;
    }
    // Moves due jobs behind the waiting ones, keeping request order in both groups. The 1e-9
    // absorbs rounding: a due time computed as 0.1 + 0.2 lands just above 0.3 but still counts as
    // reached at 0.3.
    auto first_due = std::stable_partition(s.jobs.begin(), s.jobs.end(),
                                           [&](auto& j) { return j.due > now + 1e-9; });
    std::move(first_due, s.jobs.end(), std::back_inserter(due));
    s.jobs.erase(first_due, s.jobs.end());
    // Due order can differ from request order once latency drops: a job asked for at 1.0 with
    // latency 3 is due at 4.0, one asked for at 2.0 with latency 0.5 at 2.5. Ties keep request
    // order.
    std::stable_sort(due.begin(), due.end(), [](auto& a, auto& b) { return a.due < b.due; });
  }
  const bool reachable = due.empty() || e_.device().reachable();
  for (auto& j : due) {
    std::optional<AdError> err;
    if (j.needs_network) {
      std::string name(ad_format_name(j.format));
      {
        std::lock_guard l(s.mu);
        auto& q = s.fail_next[index_of(j.format)];
        // A queued failure wins and is used up even if the load would have failed anyway. The
        // ads_fail_ setting, reachability and the ads_fill_ setting follow, and the first that
        // applies gives the error.
        if (!q.empty()) {
          err = AdError{0, q.front()};
          q.erase(q.begin());
        }
      }
      if (!err)
        if (auto text = st.get_string("ads_fail_" + name); !text.empty()) err = AdError{0, text};
      if (!err && !reachable) err = AdError{2, "Network error: the network cannot be reached."};
      if (!err && !st.get_bool("ads_fill_" + name, true)) err = AdError{3, "No fill."};
      lines.push_back(err ? fmt::format("{} load failed: {}", name, err->message)
                          : fmt::format("{} loaded", name));
    }
    j.complete(s_, err);
  }
  // The ad on screen plays on in real time.
  {
    std::lock_guard l(s.mu);
    if (s.showing) {
      auto& v = s.showing->view;
      v.seconds_left = std::max(0.0, v.seconds_left - dt);
      // close_enabled also records that the end was handled, so this runs once per showing
      // although seconds_left stays at 0. An ad of 3 seconds with frames of 0.5 s gets here on the
      // sixth.
      if (v.seconds_left <= 0 && !v.close_enabled) {
        v.close_enabled = true;
        if (v.rewarded)
          lines.push_back(
              fmt::format("{} played to the end: reward earned", ad_format_name(v.format)));
        // Has to come before close_locked, which destroys the showing; it also queues the reward
        // ahead of closed.
        earn_locked(s);
        if (s.auto_close) lines.push_back(close_locked(s));
      }
    }
    for (auto& n : s.notes) lines.push_back(std::move(n));
    s.notes.clear();
  }
  for (auto& line : lines) transcript_note("ad", line);

  // Release this frame's callbacks, on the main thread or on the delivery thread.
  std::unique_lock l(s.mu);
  if (s.outbox.empty()) return;
  // Emptied before the callbacks run, so whatever they post goes out at the next step and not in
  // this batch.
  auto out = std::move(s.outbox);
  s.outbox.clear();
  if (s.main_delivery) {
    l.unlock();
    drain_callbacks(out, "ad network");
    return;
  }
  // The new thread blocks on mu until the wait below releases it.
  if (!s.worker.joinable()) s.worker = std::thread(worker_loop, s_.get());
  // Appended, since after a wait that timed out an earlier frame's work may still be queued.
  for (auto& fn : out) s.work.push_back(std::move(fn));
  s.work_cv.notify_all();
  // Wait for the delivery thread, so each frame sees the same callbacks whatever the timing.
  if (!s.idle_cv.wait_for(l, std::chrono::seconds(5), [&] { return s.work.empty() && !s.busy; }))
    spdlog::warn("ad network: callbacks still running after 5 s; the frame goes on");
}

PRAIRIE_SYSTEM(AdNetwork)

}  // namespace prairie
