/*
 * Runs the consent flow as a chain of callbacks: start() requests the player's consent
 * information, a successful update loads the form, and the loaded form is either shown or passed
 * over. Within the chain, ad start-up is reached from two points: a loaded form when consent is
 * not required, and the closing of a shown form. InitializeAds() is also bound as an operation, so
 * it can be called by name outside the chain.
 */
#include "game/services/gdpr_controller.h"

#include "game/services/single_instance.h"
#include "platform/base/log.h"
#include "platform/sdk/ad_network.h"

namespace prairie {

Handle<GDPRController> GDPRController::instance;

void GDPRController::bind(ClassBuilder<GDPRController>& b) {
  b.static_field("instance", &GDPRController::instance)
      .op("InitializeAds", &GDPRController::InitializeAds);
}
PRAIRIE_TYPE(GDPRController)

void GDPRController::awake() {
  duplicate_ = !keep_first_instance(instance, this);
}

void GDPRController::start() {
  if (duplicate_) return;
  ConsentRequestParameters params;
  params.tag_for_under_age_of_consent = false;
  // The callbacks capture a handle instead of this, so an answer that arrives after the controller
  // is gone resolves to null and is dropped.
  Handle<GDPRController> self(this);
  ConsentService::get().request_consent_info_update(params, [self](std::optional<FormError> error) {
    if (auto* c = self.get()) c->OnConsentInfoUpdated(std::move(error));
  });
}

void GDPRController::OnConsentInfoUpdated(std::optional<FormError> error) {
  if (error) {
    warn_log("Consent info update error: " + error->message);
    return;
  }
  ConsentService& consent = ConsentService::get();
  debug_log("Consent Status: " + std::string(consent_status_name(consent.consent_status())));
  if (!consent.is_consent_form_available()) return;
  Handle<GDPRController> self(this);
  consent.load_form([self](std::shared_ptr<ConsentForm> form, std::optional<FormError> err) {
    if (auto* c = self.get()) c->OnConsentFormLoaded(std::move(form), std::move(err));
  });
}

void GDPRController::OnConsentFormLoaded(std::shared_ptr<ConsentForm> form,
                                         std::optional<FormError> error) {
  if (error) {
    warn_log("Consent form load error: " + error->message);
    return;
  }
  // Held in a member so that the form is still owned after this callback returns, while it is on
  // screen.
  consentForm = std::move(form);
  // Only kRequired shows the form; with any other status the code falls through to ad start-up.
  if (ConsentService::get().consent_status() == ConsentStatus::kRequired) {
    Handle<GDPRController> self(this);
    consentForm->show([self](std::optional<FormError> err) {
      if (auto* c = self.get()) c->OnFormClosed(std::move(err));
    });
    return;
  }
  debug_log("Consent not required. Initializing Ads.");
  InitializeAds();
}

void GDPRController::OnFormClosed(std::optional<FormError> error) {
  // An error here is logged and does not stop the flow.
  if (error) warn_log("Consent form error: " + error->message);
  InitializeAds();
}

void GDPRController::InitializeAds() {
  AdNetwork& net = AdNetwork::get();
  // Set before initialize() so the delivery rule is already in place when the network starts
  // raising events.
  net.set_main_thread_delivery(true);
  net.initialize(
      [](const InitializationStatus&) { debug_log("Ad network initialized (consent flow)"); });
}

}  // namespace prairie
