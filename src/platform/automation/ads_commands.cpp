// Script commands for the ad network, consent, push messages and analytics events.
// docs/script-ads.md describes each.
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

AdFormat format_arg(ScriptRunner& r, const ScriptToken& t) {
  auto f = parse_ad_format(t.text);
  if (!f)
    r.syntax("unknown ad format '" + t.text +
             "' (app_open, banner, interstitial, rewarded, rewarded_interstitial)");
  return *f;
}

int count_arg(ScriptRunner& r, const ScriptToken& t) {
  Value v = r.parse_value(t);
  if (!std::holds_alternative<int64_t>(v.v) || v.as_int() < 0)
    r.syntax("expected a count, got '" + t.text + "'");
  return static_cast<int>(v.as_int());
}

void ads(ScriptRunner& r, const Args& a) {
  const char* usage =
      "usage: ads FORMAT on|off | ads latency SECONDS | ads fail FORMAT \"ERROR\" | ads finish "
      "earn|skip";
  if (a.size() < 3) r.syntax(usage);
  const std::string& what = a[1].text;
  Settings& st = r.engine().settings();
  if (what == "latency") {
    if (a.size() != 3) r.syntax(usage);
    Value v = r.parse_value(a[2]);
    if (!v.is_number() || v.as_double() < 0)
      r.syntax("the latency is a number of seconds, 0 or more");
    st.set("ads_latency_seconds", v.as_double());
  } else if (what == "fail") {
    if (a.size() != 4 || !a[3].quoted) r.syntax(usage);
    AdNetwork::get().fail_next_load(format_arg(r, a[2]), a[3].text);
  } else if (what == "finish") {
    if (a.size() != 3 || (a[2].text != "earn" && a[2].text != "skip")) r.syntax(usage);
    bool watched = a[2].text == "earn";
    auto shown = AdNetwork::get().overlay();
    if (!shown) r.fail("no full-screen ad is on screen");
    r.note("ads", fmt::format("the player {} the {} ad{}", watched ? "watches" : "closes",
                              ad_format_name(shown->format), watched ? " to the end" : " early"));
    AdNetwork::get().finish_overlay(watched);
  } else {
    if (a.size() != 3 || (a[2].text != "on" && a[2].text != "off")) r.syntax(usage);
    AdFormat f = format_arg(r, a[1]);
    st.set("ads_fill_" + std::string(ad_format_name(f)), a[2].text == "on");
  }
}

void consent(ScriptRunner& r, const Args& a) {
  const char* usage =
      "usage: consent STATUS [form|noform] | consent error [update|load|show] \"TEXT\" | consent "
      "dismiss";
  if (a.size() < 2) r.syntax(usage);
  Settings& st = r.engine().settings();
  const std::string& what = a[1].text;
  if (what == "dismiss") {
    if (a.size() != 2) r.syntax(usage);
    if (!ConsentService::get().dismiss_form()) r.fail("no consent form is on screen");
  } else if (what == "error") {
    std::string stage = "update";
    size_t text_at = 2;
    if (a.size() == 4) {
      stage = a[2].text;
      text_at = 3;
      if (stage != "update" && stage != "load" && stage != "show") r.syntax(usage);
    } else if (a.size() != 3) {
      r.syntax(usage);
    }
    if (!a[text_at].quoted) r.syntax("the error text must be quoted");
    st.set("consent_" + stage + "_error", a[text_at].text);
  } else {
    if (a.size() > 3) r.syntax(usage);
    if (!parse_consent_status(what))
      r.syntax("unknown consent status '" + what + "' (required, not-required, obtained, unknown)");
    st.set("consent_status", what);
    if (a.size() == 3) {
      if (a[2].text != "form" && a[2].text != "noform") r.syntax(usage);
      st.set("consent_form_available", a[2].text == "form");
    }
  }
}

void push(ScriptRunner& r, const Args& a) {
  if (a.size() != 2 || !a[1].quoted) r.syntax("usage: push \"SENDER\"");
  PushMessagingService::get().inject_message(a[1].text);
}

void expect_ad(ScriptRunner& r, const Args& a) {
  if (a.size() != 3 && a.size() != 4) r.syntax("usage: expect ad FORMAT [COUNT]");
  AdFormat f = format_arg(r, a[2]);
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
  if (a.size() != 3) r.syntax("usage: expect overlay FORMAT|none");
  auto shown = AdNetwork::get().overlay();
  if (a[2].text == "none") {
    if (shown) r.fail(fmt::format("a {} ad is on screen", ad_format_name(shown->format)));
    return;
  }
  AdFormat f = format_arg(r, a[2]);
  if (!shown) r.fail("no full-screen ad is on screen");
  if (shown->format != f)
    r.fail(fmt::format("a {} ad is on screen", ad_format_name(shown->format)));
}

void expect_event(ScriptRunner& r, const Args& a) {
  if (a.size() != 3 && a.size() != 4) r.syntax("usage: expect event NAME [COUNT]");
  int have = Analytics::get().count(a[2].text);
  if (a.size() == 4) {
    int want = count_arg(r, a[3]);
    if (have != want) r.fail(fmt::format("{} logged {} times", a[2].text, have));
  } else if (have == 0) {
    r.fail(fmt::format("{} was not logged", a[2].text));
  }
}

void expect_consent_form(ScriptRunner& r, const Args& a) {
  if (a.size() != 3 || (a[2].text != "shown" && a[2].text != "hidden"))
    r.syntax("usage: expect consent-form shown|hidden");
  bool showing = ConsentService::get().form_showing();
  if (showing != (a[2].text == "shown"))
    r.fail(showing ? "the consent form is on screen" : "no consent form is on screen");
}

[[maybe_unused]] const bool ads_commands_registered = [] {
  ScriptRunner::add_command("ads", ads, true);
  ScriptRunner::add_command("consent", consent, true);
  ScriptRunner::add_command("push", push, true);
  ScriptRunner::add_expect("ad", expect_ad, true);
  ScriptRunner::add_expect("overlay", expect_overlay, true);
  ScriptRunner::add_expect("event", expect_event, true);
  ScriptRunner::add_expect("consent-form", expect_consent_form, true);
  return true;
}();

}  // namespace
}  // namespace prairie
