#pragma once
// The kill loop of the store tests: a child process plays one step of the game and is killed
// by the store just before, then just after, its Nth write, for every write the step makes;
// the parent checks the books after each kill.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/base/progress_store.h"

namespace prairie::testing {

// `prepare()` runs in the parent before each child; `play(nth, fault)` runs in the child, which
// must arm the store with `inject_fault(nth, fault)` once its launch is done; `check()` runs in
// the parent after each child ends. Returns the number of kills (the loop for one fault stops
// at the first child that ends by itself, having made fewer writes than nth).
template <class Prepare, class Play, class Check>
int kill_at_each_write(Prepare prepare, Play play, Check check) {
  int kills = 0;
  for (auto fault : {ProgressStore::Fault::kill_before, ProgressStore::Fault::kill_after}) {
    for (int nth = 1;; ++nth) {
      if (nth > 40) {
        ADD_FAILURE() << "the step made more than 40 writes";
        return kills;
      }
      prepare();
      const pid_t pid = ::fork();
      if (pid < 0) {
        ADD_FAILURE() << "fork failed";
        return kills;
      }
      if (pid == 0) {
        ::alarm(20);
        try {
          play(nth, fault);
        } catch (...) {
          ::_exit(3);
        }
        ::_exit(0);
      }
      int status = 0;
      if (::waitpid(pid, &status, 0) != pid) {
        ADD_FAILURE() << "waitpid failed";
        return kills;
      }
      SCOPED_TRACE(::testing::Message()
                   << (fault == ProgressStore::Fault::kill_before ? "before" : "after") << " write "
                   << nth);
      check();
      if (WIFEXITED(status)) {
        EXPECT_EQ(WEXITSTATUS(status), 0);
        break;
      }
      EXPECT_EQ(WTERMSIG(status), SIGKILL);
      if (WTERMSIG(status) != SIGKILL) return kills;
      ++kills;
    }
  }
  return kills;
}

}  // namespace prairie::testing
