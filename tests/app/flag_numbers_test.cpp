// Whole-number flags out of range are bad flags (status 2) naming the flag and the value,
// never a wrapped or truncated number.
#include <gtest/gtest.h>

#include "app/run_game.h"

namespace prairie::testing {
namespace {

TEST(FlagNumbers, OutOfRangeSeedAndResolutionAreBadFlags) {
  struct Case {
    const char* flags;
    const char* expect;
  };
  for (const Case& c :
       {Case{"--seed 1e20", "--seed: expected a whole number"},
        Case{"--seed 18446744073709551616", "--seed"}, Case{"--seed -1", "--seed"},
        Case{"--seed 1.5", "'1.5'"}, Case{"--resolution 1e10x1e10", "--resolution width"},
        Case{"--resolution 1280x99999999999", "--resolution height"},
        Case{"--resolution 100x100", "from 320 to 16384, got '100'"},
        Case{"--resolution 1280x720.5", "got '720.5'"}}) {
    SCOPED_TRACE(c.flags);
    GameRun r = run_game(std::string("--headless --data-dir /nonexistent/never ") + c.flags);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find(c.expect), std::string::npos) << r.err;
  }
}

}  // namespace
}  // namespace prairie::testing
