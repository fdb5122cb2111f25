/*
 * Runs one dependency check when the behaviour starts and logs the outcome, fetching the default
 * app only if the status is available. The callback captures nothing, so it does not rely on this
 * object still existing.
 */
#include "game/services/services_setup.h"

#include "platform/base/log.h"
#include "platform/sdk/analytics.h"

namespace prairie {

void ServicesSetup::bind(ClassBuilder<ServicesSetup>&) {}
PRAIRIE_TYPE(ServicesSetup)

void ServicesSetup::start() {
  Analytics::get().check_and_fix_dependencies([](DependencyStatus status) {
    if (status == DependencyStatus::kAvailable) {
      [[maybe_unused]] const ServicesApp& app = Analytics::get().default_instance();
      debug_log("Analytics is ready");
    } else {
      warn_log("Could not resolve all analytics dependencies: " +
               std::string(dependency_status_name(status)));
    }
  });
}

}  // namespace prairie
