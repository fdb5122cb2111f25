// Script expectations about the ad service's banner slots; the README describes them under
// "Script commands: ads, consent, push messages and analytics".
#include <fmt/format.h>

#include "game/services/ads_controller.h"
#include "platform/automation/automation.h"

namespace prairie {
namespace {

// shown: the slot's banner has loaded and is on screen; hidden: the slot holds a banner that
// is not on screen (hidden, still loading or failed); none: the slot is empty or destroyed.
void expect_banner(ScriptRunner& r, const ScriptRunner::Args& a) {
  if (a.size() != 4 || (a[3].text != "shown" && a[3].text != "hidden" && a[3].text != "none"))
    r.bad_usage();
  AdsController* ads = AdsController::Instance();
  if (!ads) r.fail("there is no ad service");
  const std::string& slot = a[2].text;
  std::shared_ptr<BannerView> view;
  if (slot == "small1")
    view = ads->_smallBannerView;
  else if (slot == "small2")
    view = ads->_smallBannerView2;
  else if (slot == "large")
    view = ads->_largeBannerView;
  else
    r.syntax("unknown banner slot '" + slot + "' (small1, small2, large)");
  std::string have = !view || view->destroyed() ? "none" : view->on_screen() ? "shown" : "hidden";
  if (have != a[3].text) r.fail(fmt::format("found the {} banner {}", slot, have));
}

[[maybe_unused]] const bool registered = [] {
  ScriptRunner::add_command("expect banner", expect_banner,
                            {{"expect banner SLOT shown|hidden|none", "small1, small2, large"}});
  return true;
}();

}  // namespace
}  // namespace prairie
