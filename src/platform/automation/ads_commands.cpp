// Script commands for the ad network, consent, push messages and analytics events. The README
// describes each under "Script commands: ads, consent, push messages and analytics".
#include <limits>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/automation/automation.h"
#include "platform/sdk/ad_network.h"
#include "platform/sdk/analytics.h"
#include "platform/sdk/consent.h"
#include "platform/sdk/push_messaging.h"

namespace prairie {
namespace {

using Args = ScriptRunner::Args;

// Turns a script word into an ad format. The dereference at the end is unchecked, so it relies on
// syntax() not returning.
AdFormat format_arg(ScriptRunner& r, const ScriptToken& t) {
  auto f = parse_ad_format(t.text);
  if (!f)
    r.syntax("unknown ad format '" + t.text +
             "' (app_open, banner, interstitial, rewarded, rewarded_interstitial)");
  return *f;
}

// The upper limit is the largest int, so the narrowing cast cannot change the value. Zero is
// accepted, which lets a script assert that something did not happen.
int count_arg(ScriptRunner& r, const ScriptToken& t) {
  return static_cast<int>(r.whole_arg(t, 0, std::numeric_limits<int>::max()));
}

// Token 0 is the command word and token 1 picks the form; a word other than latency, fail or
// finish is read as an ad format. Each form checks its own token count before it reads further.
void ads(ScriptRunner& r, const Args& a) {
  if (a.size() < 3) r.bad_usage();
  const std::string& what = a[1].text;
  Settings& st = r.engine().settings();
  if (what == "latency") {
    if (a.size() != 3) r.bad_usage();
    st.set("ads_latency_seconds", r.seconds_arg(a[2]));
  } else if (what == "fail") {
    // The error text must be a quoted token, so a bare word there is a usage error.
    if (a.size() != 4 || !a[3].quoted) r.bad_usage();
    AdNetwork::get().fail_next_load(format_arg(r, a[2]), a[3].text);
  } else if (what == "finish") {
    if (a.size() != 3 || (a[2].text != "earn" && a[2].text != "skip")) r.bad_usage();
    bool watched = a[2].text == "earn";
    auto shown = AdNetwork::get().overlay();
    // Must come before the note, which reads the format through shown.
    if (!shown) r.fail("no full-screen ad is on screen");
    // Noted before the overlay is finished, so the note comes ahead of anything that the ending
    // sets off.
    r.note("ads", fmt::format("the player {} the {} ad{}", watched ? "watches" : "closes",
                              ad_format_name(shown->format), watched ? " to the end" : " early"));
    AdNetwork::get().finish_overlay(watched);
  } else {
    if (a.size() != 3 || (a[2].text != "on" && a[2].text != "off")) r.bad_usage();
    AdFormat f = format_arg(r, a[1]);
    // One setting per format, its key built from the format's name: "ads rewarded off" stores
    // false for rewarded and leaves the other formats alone.
    st.set("ads_fill_" + std::string(ad_format_name(f)), a[2].text == "on");
  }
}

// "dismiss" and "error" are tested first; any other word is taken as a consent status.
void consent(ScriptRunner& r, const Args& a) {
  if (a.size() < 2) r.bad_usage();
  Settings& st = r.engine().settings();
  const std::string& what = a[1].text;
  if (what == "dismiss") {
    if (a.size() != 2) r.bad_usage();
    // The dismissal itself reports whether a form was there, so a script that dismisses too early
    // fails here instead of passing unnoticed.
    if (!ConsentService::get().dismiss_form()) r.fail("no consent form is on screen");
  } else if (what == "error") {
    // Defaults for the short form: three tokens mean stage "update" with the text at index 2. With
    // four, as in consent error load "x", the stage is token 2, the text moves to index 3 and the
    // key becomes consent_load_error.
    std::string stage = "update";
    size_t text_at = 2;
    if (a.size() == 4) {
      stage = a[2].text;
      text_at = 3;
      if (stage != "update" && stage != "load" && stage != "show") r.bad_usage();
    } else if (a.size() != 3) {
      r.bad_usage();
    }
    if (!a[text_at].quoted) r.syntax("the error text must be quoted");
    st.set("consent_" + stage + "_error", a[text_at].text);
  } else {
    if (a.size() > 3) r.bad_usage();
    // Parsed only to reject unknown words; what gets stored is the word as typed.
    if (!parse_consent_status(what))
      r.syntax("unknown consent status '" + what + "' (required, not-required, obtained, unknown)");
    st.set("consent_status", what);
    // When form or noform is left out, the availability set earlier stays in force.
    if (a.size() == 3) {
      if (a[2].text != "form" && a[2].text != "noform") r.bad_usage();
      st.set("consent_form_available", a[2].text == "form");
    }
  }
}

// The sender must be quoted and is passed on as the whole message argument.
void push(ScriptRunner& r, const Args& a) {
  if (a.size() != 2 || !a[1].quoted) r.bad_usage();
  PushMessagingService::get().inject_message(a[1].text);
}

// The tokens include both command words, so the format is token 2 and the optional count token 3.
// A given count must match exactly; without one, any number above zero passes. "expect ad rewarded
// 0" therefore asserts that none was shown.
void expect_ad(ScriptRunner& r, const Args& a) {
  if (a.size() != 3 && a.size() != 4) r.bad_usage();
  AdFormat f = format_arg(r, a[2]);
  // Banners are turned away with a pointer to the command that does check them, since this one
  // counts full-screen ads.
  if (f == AdFormat::kBanner)
    r.syntax("banners are not full-screen ads: use expect banner SLOT shown|hidden|none");
  int have = AdNetwork::get().shown_count(f);
  if (a.size() == 4) {
    int want = count_arg(r, a[3]);
    if (have != want) r.fail(fmt::format("{} {} ads shown", have, a[2].text));
  } else if (have == 0) {
    r.fail(fmt::format("no {} ad shown", a[2].text));
  }
}

void expect_overlay(ScriptRunner& r, const Args& a) {
  if (a.size() != 3) r.bad_usage();
  auto shown = AdNetwork::get().overlay();
  // Handled before the format is parsed, because "none" is not a format name.
  if (a[2].text == "none") {
    if (shown) r.fail(fmt::format("a {} ad is on screen", ad_format_name(shown->format)));
    return;
  }
  // Parsed before the screen is looked at, so a misspelt format is reported as such even when no
  // ad is showing.
  AdFormat f = format_arg(r, a[2]);
  // Relies on fail() not returning, as the next line reads through shown.
  if (!shown) r.fail("no full-screen ad is on screen");
  if (shown->format != f)
    r.fail(fmt::format("a {} ad is on screen", ad_format_name(shown->format)));
}

// Follows the same count rule as expect ad: exact with a count, at least one without. The name is
// not checked against a list, so a misspelt one simply has a count of its own.
void expect_event(ScriptRunner& r, const Args& a) {
  if (a.size() != 3 && a.size() != 4) r.bad_usage();
  int have = Analytics::get().count(a[2].text);
  if (a.size() == 4) {
    int want = count_arg(r, a[3]);
    if (have != want) r.fail(fmt::format("{} logged {} times", a[2].text, have));
  } else if (have == 0) {
    r.fail(fmt::format("{} was not logged", a[2].text));
  }
}

void expect_consent_form(ScriptRunner& r, const Args& a) {
  if (a.size() != 3 || (a[2].text != "shown" && a[2].text != "hidden")) r.bad_usage();
  bool showing = ConsentService::get().form_showing();
  // Compares the real state with the wanted one. The message tells the real state, which on a
  // mismatch is the opposite of what the script asked for.
  if (showing != (a[2].text == "shown"))
    r.fail(showing ? "the consent form is on screen" : "no consent form is on screen");
}

// The initializer runs during static initialization and registers the commands as a side effect;
// the constant itself is never read, hence maybe_unused. The object file has to be linked into the
// program for this to happen.
[[maybe_unused]] const bool ads_commands_registered = [] {
  constexpr bool kPre = ScriptRunner::kPreScene;
  // Each entry pairs a usage line with its description. These texts are separate from the parsing
  // above, so a change to a handler's forms needs the same change here.
  ScriptRunner::add_command(
      "ads", ads,
      {{"ads FORMAT on|off",
        "fill of app_open, banner, interstitial, rewarded, rewarded_interstitial"},
       {"ads latency S", "load latency in seconds of real time"},
       {"ads fail FORMAT \"ERROR\"", "the next load of FORMAT fails with ERROR"},
       {"ads finish earn|skip",
        "the full-screen ad on screen ends, watched to the end or closed early"}},
      kPre);
  ScriptRunner::add_command(
      "consent", consent,
      {{"consent STATUS [form|noform]", "required, not-required, obtained, unknown"},
       {"consent error [update|load|show] \"TEXT\"",
        "the consent step fails with TEXT (update when omitted)"},
       {"consent dismiss", "the player closes the consent form on screen"}},
      kPre);
  ScriptRunner::add_command("push", push,
                            {{"push \"SENDER\"", "a push message from SENDER arrives"}}, kPre);
  // A two-word name takes up tokens 0 and 1, which is why the expect handlers start reading at
  // token 2.
  ScriptRunner::add_command(
      "expect ad", expect_ad,
      {{"expect ad FORMAT [COUNT]", "full-screen ads of FORMAT shown since start"}}, kPre);
  ScriptRunner::add_command(
      "expect overlay", expect_overlay,
      {{"expect overlay FORMAT|none", "the full-screen ad covering the game now"}}, kPre);
  ScriptRunner::add_command("expect event", expect_event,
                            {{"expect event NAME [COUNT]", "analytics events of this run"}}, kPre);
  ScriptRunner::add_command("expect consent-form", expect_consent_form,
                            {{"expect consent-form shown|hidden", "the consent form on screen"}},
                            kPre);
  return true;
}();

}  // namespace
}  // namespace prairie
