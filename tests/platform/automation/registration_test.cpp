// Script commands: a name registered twice is refused, naming both files.
#include <gtest/gtest.h>

#include "platform/automation/automation.h"

namespace prairie {
namespace {

TEST(ScriptCommands, ACommandRegisteredTwiceIsAClashNamingBothFiles) {
  auto noop = [](ScriptRunner&, const ScriptRunner::Args&) {};
  const size_t before = registration_clashes().size();
  ScriptRunner::add_command("registration-test-twice", noop,
                            {{"registration-test-twice", "a test command"}});
  EXPECT_EQ(registration_clashes().size(), before);
  ScriptRunner::add_command("registration-test-twice", noop,
                            {{"registration-test-twice", "a test command"}});
  // The runtime's own commands are registered by their files before main.
  ScriptRunner::add_command("load scene", noop, {{"load scene X", "again"}});
  ASSERT_EQ(registration_clashes().size(), before + 2);
  const std::string here = __FILE__;
  EXPECT_EQ(registration_clashes()[before],
            "the script command 'registration-test-twice' is registered twice: by " + here +
                " and by " + here);
  EXPECT_NE(registration_clashes()[before + 1].find("world_commands.cpp and by " + here),
            std::string::npos)
      << registration_clashes()[before + 1];
  registration_clashes().resize(before);
}

}  // namespace
}  // namespace prairie
