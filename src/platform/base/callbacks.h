#pragma once
// Callbacks queued for later, run in batches: by the services' input steps, their delivery
// thread and the game's main-thread hand-over.
#include <functional>
#include <string_view>
#include <vector>

namespace prairie {

// Runs fn; an exception it throws is logged as "WHO: a callback failed: WHAT" instead of
// escaping, so one failing callback cannot lose the others of its batch.
void run_guarded(const std::function<void()>& fn, std::string_view who);

// Empties queue and runs what it held, in order, each guarded as above. Callbacks that queue
// more while it runs are left for the next drain.
void drain_callbacks(std::vector<std::function<void()>>& queue, std::string_view who);

}  // namespace prairie
