/*
 * Runs queued callbacks batch by batch, logging the standard exceptions they throw.
 */
#include "callbacks.h"

#include <exception>
#include <string>
#include <utility>

#include "log.h"

namespace prairie {

void run_guarded(const std::function<void()>& fn, std::string_view who) {
  try {
    fn();
  } catch (const std::exception& e) {
    error_log(std::string(who) + ": a callback failed: " + e.what());
  }
}

void drain_callbacks(std::vector<std::function<void()>>& queue, std::string_view who) {
  if (queue.empty()) return;
  // Moved out first: a callback may push to queue, which could invalidate this loop's iterators.
  auto batch = std::move(queue);
  queue.clear();
  for (auto& fn : batch) run_guarded(fn, who);
}

}  // namespace prairie
