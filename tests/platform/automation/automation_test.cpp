// The script runner: one registry of commands, the README's lists held to it.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/automation/automation.h"

namespace prairie {
namespace {

std::string collapse_spaces(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
    out += c;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// Usage lines as the help prints them and the README lists them: "FORM  DOES", the text
// after two or more spaces; a line that starts with spaces carries on the text above.
std::map<std::string, std::string> parse_usage_lines(const std::vector<std::string>& lines) {
  std::map<std::string, std::string> out;
  std::string form;
  for (const std::string& line : lines) {
    if (line.find_first_not_of(' ') == std::string::npos) continue;
    if (line[0] == ' ') {
      if (!form.empty()) out[form] = collapse_spaces(out[form] + " " + line);
      continue;
    }
    size_t gap = line.find("  ");
    form = line.substr(0, gap);
    out[form] = gap == std::string::npos ? "" : collapse_spaces(line.substr(gap));
    if (!out[form].empty() && out[form][0] == ' ') out[form].erase(0, 1);
  }
  return out;
}

std::vector<std::string> readme_command_lines() {
  std::ifstream in(std::string(PRAIRIE_CONTENT_DIR) + "/../README.md");
  std::vector<std::string> lines;
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    if (!inside && line == "```script-commands")
      inside = true;
    else if (inside && line.rfind("```", 0) == 0)
      inside = false;
    else if (inside)
      lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> help_lines() {
  std::vector<std::string> lines;
  FILE* p = ::popen((std::string(PRAIRIE_EXE) + " --script-help").c_str(), "r");
  if (!p) return lines;
  std::string all;
  char buf[4096];
  while (size_t n = std::fread(buf, 1, sizeof buf, p)) all.append(buf, n);
  EXPECT_EQ(::pclose(p), 0);
  std::istringstream in(all);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The executable's help, which holds the window's commands too, is what the README must list.
TEST(ScriptCommands, ReadmeListsExactlyTheRegistry) {
  auto registry = parse_usage_lines(help_lines());
  auto readme = parse_usage_lines(readme_command_lines());
  ASSERT_GT(registry.size(), 40u);
  ASSERT_GT(readme.size(), 40u);
  for (const auto& [form, does] : registry) {
    auto it = readme.find(form);
    if (it == readme.end())
      ADD_FAILURE() << "the README's script-commands blocks lack: " << form << "  " << does;
    else
      EXPECT_EQ(it->second, does) << "the README and the registry describe '" << form
                                  << "' differently";
  }
  for (const auto& [form, does] : readme)
    EXPECT_TRUE(registry.count(form))
        << "the README lists '" << form << "', which is no registered command";
}

TEST(ScriptCommands, EveryCommandOfTheProgramIsRegisteredOnceWithItsUsage) {
  EXPECT_EQ(ScriptCommands::global().problems(), std::vector<std::string>{});
  ASSERT_NE(ScriptCommands::global().find("advance"), nullptr);
  ASSERT_NE(ScriptCommands::global().find("expect store"), nullptr);
}

TEST(ScriptCommands, ANameTakenTwiceOrAUsageOfAnotherNameIsReportedWithTheFiles) {
  ScriptCommands reg;
  auto none = [](ScriptRunner&, const ScriptRunner::Args&) {};
  reg.add("net", none, {{"net on|off", "first"}}, false);
  reg.add("net", none, {{"net on|off", "second"}}, false, std::source_location::current());
  reg.add("expect near", none, {{"expect nearby REF", "typo"}}, false);
  reg.add("hold action", none, {}, false);
  ASSERT_EQ(reg.problems().size(), 3u);
  EXPECT_NE(reg.problems()[0].find("'net' is registered twice"), std::string::npos);
  EXPECT_NE(reg.problems()[0].find("automation_test.cpp and by"), std::string::npos)
      << reg.problems()[0];
  EXPECT_NE(reg.problems()[1].find("'expect nearby REF'"), std::string::npos);
  EXPECT_NE(reg.problems()[2].find("'hold action'"), std::string::npos);
  EXPECT_EQ(reg.find("net")->usage[0].does, "first") << "the first registration stays";
  ASSERT_EQ(reg.family("expect").size(), 1u);
  EXPECT_TRUE(reg.family("exp").empty());
}

}  // namespace
}  // namespace prairie
