#pragma once
// The consent flow: asks the consent service for the player's status, shows the consent form
// when consent is required, then starts the ad network with its events on the main thread.
// It lives for the whole run, so a form still open when the boot scene moves on is still
// answered.
#include <memory>
#include <optional>

#include "platform/core/behaviour.h"
#include "platform/sdk/consent.h"

namespace prairie {

class GDPRController : public Behaviour {
 public:
  std::shared_ptr<ConsentForm> consentForm;
  static Handle<GDPRController> instance;

  static void bind(ClassBuilder<GDPRController>& b);
  void awake() override;
  void start() override;
  void OnConsentInfoUpdated(std::optional<FormError> error);
  void OnConsentFormLoaded(std::shared_ptr<ConsentForm> form, std::optional<FormError> error);
  void OnFormClosed(std::optional<FormError> error);
  void InitializeAds();

 private:
  bool duplicate_ = false;
};

}  // namespace prairie
