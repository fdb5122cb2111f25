/*
 * Plays a consent flow from settings: an update delivers a status and whether a form exists,
 * load_form hands out a form object, and showing it holds the caller's callback until
 * dismiss_form. Answers are queued through later() and run from input_step. The held callback,
 * dismissed_, doubles as the mark that a form is on screen.
 */
#include "platform/sdk/consent.h"

#include <spdlog/spdlog.h>

#include "platform/base/callbacks.h"
#include "platform/base/transcript.h"

namespace prairie {

namespace {
// Used for parsing alone; consent_status_name spells differently, so "not-required" is read as a
// status reported as "NotRequired".
constexpr std::pair<ConsentStatus, std::string_view> kNames[] = {
    {ConsentStatus::kUnknown, "unknown"},
    {ConsentStatus::kRequired, "required"},
    {ConsentStatus::kNotRequired, "not-required"},
    {ConsentStatus::kObtained, "obtained"},
};
}  // namespace

std::string_view consent_status_name(ConsentStatus s) {
  switch (s) {
    case ConsentStatus::kUnknown:
      return "Unknown";
    case ConsentStatus::kRequired:
      return "Required";
    case ConsentStatus::kNotRequired:
      return "NotRequired";
    case ConsentStatus::kObtained:
      return "Obtained";
  }
  return "?";
}

std::optional<ConsentStatus> parse_consent_status(std::string_view text) {
  for (auto& [s, n] : kNames)
    if (n == text) return s;
  return std::nullopt;
}

ConsentService& ConsentService::get() {
  auto* c = engine().system<ConsentService>();
  if (!c) throw std::logic_error("the engine has no consent service");
  return *c;
}

void ConsentService::request_consent_info_update(const ConsentRequestParameters&,
                                                 ConsentDone done) {
  // Counted before the error check, so failed updates count too.
  ++updates_;
  const Settings& st = e_.settings();
  std::string error = st.get_string("consent_update_error");
  // A failed update leaves the earlier status and form availability as they were.
  if (!error.empty()) {
    later([done, error] {
      if (done) done(FormError{1, error});
    });
    return;
  }
  std::string name = st.get_string("consent_status", "not-required");
  auto status = parse_consent_status(name);
  if (!status) {
    spdlog::warn("consent: unknown consent_status '{}'; reporting unknown", name);
    status = ConsentStatus::kUnknown;
  }
  bool form = st.get_bool("consent_form_available", true);
  // The settings are read now but applied at the input step, just before done runs, so done sees
  // the new values and code running earlier still sees the old ones.
  later([this, done, s = *status, form] {
    status_ = s;
    form_available_ = form;
    if (done) done(std::nullopt);
  });
}

void ConsentService::load_form(
    std::function<void(std::shared_ptr<ConsentForm>, std::optional<FormError>)> done) {
  std::string error = e_.settings().get_string("consent_load_error");
  // Availability comes from the last delivered update and starts out false, so load_form belongs
  // in or after the update's callback. The configured error text wins over this one.
  if (error.empty() && !form_available_) error = "No consent form is available.";
  later([this, done, error] {
    if (!done) return;
    if (!error.empty())
      done(nullptr, FormError{2, error});
    else
      done(std::make_shared<ConsentForm>(*this), std::nullopt);
  });
}

// The form holds nothing but a plain pointer to its service: it must not be shown once the service
// is gone, and it can be shown again after a dismissal.
void ConsentForm::show(ConsentDone on_dismissed) {
  owner_->show_form(std::move(on_dismissed));
}

void ConsentService::show_form(ConsentDone on_dismissed) {
  std::string error = e_.settings().get_string("consent_show_error");
  if (!error.empty()) {
    later([on_dismissed, error] {
      if (on_dismissed) on_dismissed(FormError{3, error});
    });
    return;
  }
  // A second form is refused with code 4, and the first one's callback stays in place.
  if (dismissed_) {
    later([on_dismissed] {
      if (on_dismissed) on_dismissed(FormError{4, "The consent form is already showing."});
    });
    return;
  }
  ++forms_shown_;
  // An empty callback is replaced by one that does nothing, since an empty dismissed_ would mean
  // that no form is showing.
  dismissed_ = on_dismissed ? std::move(on_dismissed) : [](std::optional<FormError>) {};
  transcript_note("consent", "consent form shown");
}

bool ConsentService::dismiss_form() {
  if (!dismissed_) return false;
  auto done = std::move(dismissed_);
  // A moved-from std::function is not guaranteed to be empty, so it is cleared for form_showing()
  // to turn false.
  dismissed_ = nullptr;
  // The status changes at once, while the callback waits for the input step.
  status_ = ConsentStatus::kObtained;
  transcript_note("consent", "consent form dismissed");
  later([done] { done(std::nullopt); });
  return true;
}

void ConsentService::input_step() {
  drain_callbacks(pending_, "consent");
}

PRAIRIE_SYSTEM(ConsentService)

}  // namespace prairie
