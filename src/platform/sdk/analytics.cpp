/*
 * Keeps each logged event in memory, notes it in the transcript and, when the engine has a data
 * directory, appends it to a file as one JSON line. The dependency check reads its status when it
 * is asked for, but stores and reports it only from input_step; log_event then goes by the stored
 * status.
 */
#include "platform/sdk/analytics.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>

#include <unistd.h>

#include <fmt/format.h>
#include <spdlog/spdlog.h>
#include <nlohmann/json.hpp>

#include "platform/base/callbacks.h"
#include "platform/base/file_write.h"
#include "platform/base/transcript.h"

namespace prairie {

namespace {
constexpr std::pair<DependencyStatus, std::string_view> kStatusNames[] = {
    {DependencyStatus::kAvailable, "Available"},
    {DependencyStatus::kUnavailableDisabled, "UnavailableDisabled"},
    {DependencyStatus::kUnavailableInvalid, "UnavailableInvalid"},
    {DependencyStatus::kUnavailableMissing, "UnavailableMissing"},
    {DependencyStatus::kUnavailablePermission, "UnavailablePermission"},
    {DependencyStatus::kUnavailableUpdateRequired, "UnavailableUpdateRequired"},
    {DependencyStatus::kUnavailableUpdating, "UnavailableUpdating"},
    {DependencyStatus::kUnavailableOther, "UnavailableOther"},
};

// Both parts come from one clock reading, so the seconds and the fraction belong to the same
// moment. strftime writes nothing finer than seconds, hence the remainder: 1700000000042 ms leaves
// 42, printed as ".042Z".
std::string utc_now() {
  using namespace std::chrono;
  auto now = system_clock::now();
  std::time_t t = system_clock::to_time_t(now);
  auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
  return fmt::format("{}.{:03}Z", buf, ms);
}
}  // namespace

std::string_view dependency_status_name(DependencyStatus s) {
  for (auto& [v, n] : kStatusNames)
    if (v == s) return n;
  return "?";
}

std::optional<DependencyStatus> parse_dependency_status(std::string_view name) {
  for (auto& [v, n] : kStatusNames)
    if (n == name) return v;
  return std::nullopt;
}

// A misspelt setting counts as unavailable rather than Available, so once a check has delivered
// it, log_event drops events.
DependencyStatus configured_dependency_status(const Settings& st) {
  std::string name = st.get_string("services_dependency_status", "Available");
  if (auto s = parse_dependency_status(name)) return *s;
  spdlog::warn("services: unknown services_dependency_status '{}'; reporting UnavailableOther",
               name);
  return DependencyStatus::kUnavailableOther;
}

Analytics& Analytics::get() {
  auto* a = engine().system<Analytics>();
  if (!a) throw std::logic_error("the engine has no analytics service");
  return *a;
}

void Analytics::check_and_fix_dependencies(std::function<void(DependencyStatus)> done) {
  // The status is fixed here; a setting changed before the next input step does not alter this
  // answer.
  DependencyStatus s = configured_dependency_status(e_.settings());
  pending_.push_back([this, s, done] {
    // Stored before done runs, so an event logged inside done already meets the new status. It is
    // stored even when done is empty.
    last_check_ = s;
    if (done) done(s);
  });
}

void Analytics::log_event(std::string_view name) {
  // Until a first check has been delivered last_check_ is empty and events pass.
  if (last_check_ && *last_check_ != DependencyStatus::kAvailable) {
    spdlog::warn("analytics: event {} not sent: the services are not available ({})", name,
                 dependency_status_name(*last_check_));
    return;
  }
  AnalyticsEvent ev{utc_now(), std::string(name)};
  // Kept before the file is tried, so events() and count() include an event whose write fails.
  events_.push_back(ev);
  transcript_note("event", ev.name);
  // The first event to get this far settles the path for the rest of the run.
  if (!path_known_) {
    path_known_ = true;
    if (!e_.options().data_dir.empty()) path_ = e_.options().data_dir + "/analytics.jsonl";
  }
  if (path_.empty()) return;
  std::string why;
  int fd = open_for_append(path_, &why);
  if (fd >= 0) {
    // One write a line: O_APPEND keeps lines whole even if another writer appends too.
    std::string line = nlohmann::json{{"time", ev.time}, {"name", ev.name}}.dump() + '\n';
    // errno is turned into text here because the close that follows may overwrite it.
    if (!write_all(fd, line)) why = std::string("cannot write: ") + std::strerror(errno);
    ::close(fd);
    // A failed open and a failed write share the warning below; neither reaches the caller.
    if (why.empty()) return;
  }
  spdlog::warn("analytics: could not write to {}: {}", path_, why);
}

int Analytics::count(std::string_view name) const {
  int n = 0;
  for (auto& ev : events_)
    if (ev.name == name) ++n;
  return n;
}

void Analytics::input_step() {
  drain_callbacks(pending_, "analytics");
}

PRAIRIE_SYSTEM(Analytics)

}  // namespace prairie
