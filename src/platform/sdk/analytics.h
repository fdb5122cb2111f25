#pragma once
// The analytics service: our own stand-in for the outside analytics SDK. Events are logged by
// name alone; each goes to DATA_DIR/analytics.jsonl (one JSON object a line: "time" in UTC,
// "name") and to the transcript (category "event"). Without a data directory (unit tests)
// events are kept in memory only.
//
// The dependency check, shared with the push-messaging service (one services SDK), answers on
// the main thread at the next frame's input step with the status named by the setting
// services_dependency_status ("Available"). While the last answer was not Available, events
// fail inside the service: they are dropped with a warning.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/engine.h"

namespace prairie {

enum class DependencyStatus {
  kAvailable,
  kUnavailableDisabled,
  kUnavailableInvalid,
  kUnavailableMissing,
  kUnavailablePermission,
  kUnavailableUpdateRequired,
  kUnavailableUpdating,
  kUnavailableOther,
};
// "Available", "UnavailableDisabled", ... "UnavailableOther".
std::string_view dependency_status_name(DependencyStatus s);
std::optional<DependencyStatus> parse_dependency_status(std::string_view name);

// The services SDK's default application instance.
struct ServicesApp {
  std::string name = "[DEFAULT]";
};

struct AnalyticsEvent {
  std::string time;  // UTC, ISO 8601 with milliseconds
  std::string name;
};

class Analytics : public EngineSystem {
 public:
  explicit Analytics(Engine& e) : e_(e) {}
  static Analytics& get();

  void check_and_fix_dependencies(std::function<void(DependencyStatus)> done);
  const ServicesApp& default_instance() const { return app_; }
  void log_event(std::string_view name);

  // Events logged in this run, oldest first.
  const std::vector<AnalyticsEvent>& events() const { return events_; }
  int count(std::string_view name) const;
  const std::string& file_path() const { return path_; }  // "" without a data directory

  void input_step() override;

 private:
  Engine& e_;
  ServicesApp app_;
  std::optional<DependencyStatus> last_check_;
  std::vector<AnalyticsEvent> events_;
  std::vector<std::function<void()>> pending_;
  std::string path_;
  bool path_known_ = false;
};

// The check as both services ask it: the answer comes at the next frame.
DependencyStatus configured_dependency_status(const Settings& st);

}  // namespace prairie
