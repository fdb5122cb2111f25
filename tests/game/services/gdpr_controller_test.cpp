// The consent flow's paths: which ones show the form and which start the ad network.
#include "game/services/gdpr_controller.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/base/log.h"
#include "platform/sdk/ad_network.h"
#include "platform/sdk/consent.h"

namespace prairie {
namespace {

// Each row scripts the consent answers through settings, adds a GDPRController to a fresh engine
// and steps ten frames. The form, the ad network and the log are then compared with the row. Where
// the form stays on screen, the test dismisses it and expects the network to start after that.
struct Path {
  const char* name;
  const char* status;
  bool form_available;
  const char* update_error;
  const char* load_error;
  const char* show_error;
  bool form_shown;     // the form is on screen, waiting for the player
  // False covers two outcomes: the flow is waiting on the form, or it does not start the network
  // at all in these frames, as in RequiredNoForm, UpdateError and FormLoadError.
  bool starts_now;     // the flow starts the network without waiting
  const char* logged;  // a line the flow logs
};

class ConsentPaths : public ::testing::TestWithParam<Path> {};

TEST_P(ConsentPaths, FormAndStart) {
  const Path& p = GetParam();
  EngineOptions o;
  o.content_dir = "";
  Engine e(o);
  // The settings are written before the controller is added, so its first frame already finds the
  // row's values.
  e.settings().set("ads_latency_seconds", 0.0);
  e.settings().set("consent_status", p.status);
  e.settings().set("consent_form_available", p.form_available);
  e.settings().set("consent_update_error", p.update_error);
  e.settings().set("consent_load_error", p.load_error);
  e.settings().set("consent_show_error", p.show_error);
  // The capture is shared by all the rows in a process. Without the clear, "Consent Status:
  // Required" logged by one row could satisfy another.
  LogCapture::get().clear();
  e.create_object("GDPR")->add_component<GDPRController>();
  for (int i = 0; i < 10; ++i) e.step(0.05f);
  ConsentService& consent = *e.system<ConsentService>();
  AdNetwork& net = *e.system<AdNetwork>();
  EXPECT_EQ(consent.form_showing(), p.form_shown);
  EXPECT_EQ(net.initialized(), p.starts_now);
  EXPECT_EQ(net.main_thread_delivery(), p.starts_now);
  EXPECT_TRUE(LogCapture::get().contains(p.logged)) << p.logged;
  if (p.form_shown) {
    ASSERT_TRUE(consent.dismiss_form());
    for (int i = 0; i < 3; ++i) e.step(0.05f);
    EXPECT_TRUE(net.initialized()) << "started once the form is dismissed";
    EXPECT_TRUE(net.main_thread_delivery());
    EXPECT_EQ(consent.consent_status(), ConsentStatus::kObtained);
  }
}

// A form that fails to show still starts the network, while a failed update or a failed form load
// does not. The lambda turns each row's name into the test's suffix, so names must be unique and
// hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    All, ConsentPaths,
    ::testing::Values(Path{"RequiredWithForm", "required", true, "", "", "", true, false,
                           "Consent Status: Required"},
                      Path{"RequiredFormFailsToShow", "required", true, "", "", "no window", false,
                           true, "Consent form error: no window"},
                      Path{"NotRequiredWithForm", "not-required", true, "", "", "", false, true,
                           "Consent not required. Initializing Ads."},
                      Path{"ObtainedWithForm", "obtained", true, "", "", "", false, true,
                           "Consent Status: Obtained"},
                      Path{"RequiredNoForm", "required", false, "", "", "", false, false,
                           "Consent Status: Required"},
                      Path{"UpdateError", "required", true, "offline", "", "", false, false,
                           "Consent info update error: offline"},
                      Path{"FormLoadError", "required", true, "", "bad form", "", false, false,
                           "Consent form load error: bad form"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace prairie
