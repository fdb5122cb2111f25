#pragma once
// The consent service: our own stand-in for the outside consent SDK. It answers a consent
// information update with a status and whether a form is available, loads the form and shows
// it (the window draws it as a panel; the script dismisses it headless). Its callbacks arrive
// on the main thread at the next frame's input step, as the real one calls back later.
//
// Settings (read when the update or the form is asked for):
//   consent_status          "unknown", "required", "not-required", "obtained" ("not-required")
//   consent_form_available  bool (true)
//   consent_update_error    text: the update fails with it ("")
//   consent_load_error      text: loading the form fails with it ("")
//   consent_show_error      text: showing the form fails with it; it is dismissed at once ("")
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/engine.h"

namespace prairie {

enum class ConsentStatus { kUnknown, kRequired, kNotRequired, kObtained };
// The status names as the service reports them: "Unknown", "Required", "NotRequired", "Obtained".
std::string_view consent_status_name(ConsentStatus s);
// The settings' and script's spelling: "unknown", "required", "not-required", "obtained".
std::optional<ConsentStatus> parse_consent_status(std::string_view text);

struct ConsentRequestParameters {
  bool tag_for_under_age_of_consent = false;
};

struct FormError {
  int code = 0;
  std::string message;
};

using ConsentDone = std::function<void(std::optional<FormError>)>;

class ConsentService;

class ConsentForm {
 public:
  explicit ConsentForm(ConsentService& owner) : owner_(&owner) {}
  // Shows the form; on_dismissed runs when the player has closed it, or at once with an error
  // when it cannot be shown.
  void show(ConsentDone on_dismissed);

 private:
  ConsentService* owner_;
};

class ConsentService : public EngineSystem {
 public:
  explicit ConsentService(Engine& e) : e_(e) {}
  static ConsentService& get();

  void request_consent_info_update(const ConsentRequestParameters& params, ConsentDone done);
  ConsentStatus consent_status() const { return status_; }
  bool is_consent_form_available() const { return form_available_; }
  void load_form(std::function<void(std::shared_ptr<ConsentForm>, std::optional<FormError>)> done);

  // ---- the window and the script
  bool form_showing() const { return static_cast<bool>(dismissed_); }
  // The player closes the form having chosen: consent counts as obtained.
  bool dismiss_form();
  int forms_shown() const { return forms_shown_; }
  int updates_requested() const { return updates_; }

  void input_step() override;

 private:
  friend class ConsentForm;
  void show_form(ConsentDone on_dismissed);
  void later(std::function<void()> fn) { pending_.push_back(std::move(fn)); }

  Engine& e_;
  ConsentStatus status_ = ConsentStatus::kUnknown;
  bool form_available_ = false;
  ConsentDone dismissed_;  // set while the form is on screen
  int forms_shown_ = 0, updates_ = 0;
  std::vector<std::function<void()>> pending_;
};

}  // namespace prairie
