// The script runner: one registry of commands, the README's lists held to it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/automation/automation.h"
#include "platform/test_support.h"

namespace prairie {
namespace {

// Drops leading and trailing spaces and squeezes each inner run to one, so "  a   b " becomes "a
// b". The help and the README may therefore wrap or align their text differently and still compare
// equal. Tabs are kept as they are.
std::string collapse_spaces(const std::string& s) {
  std::string out;
  for (char c : s) {
    // An empty result counts as if a space had just been written, which is what removes the
    // leading spaces.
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
  // The form last seen is remembered across lines, because a continuation line carries only text
  // and belongs to the form above it.
  std::string form;
  for (const std::string& line : lines) {
    // A blank line is skipped without forgetting the form, so an indented line after it still
    // continues the same text.
    if (line.find_first_not_of(' ') == std::string::npos) continue;
    if (line[0] == ' ') {
      // An indented line before any form has nothing to join and is dropped.
      if (!form.empty()) out[form] = collapse_spaces(out[form] + " " + line);
      continue;
    }
    // The first double space ends the form, so single spaces inside it survive: "move REF to REF
    // walks there" splits into "move REF to REF" and "walks there". Without a double space the
    // whole line is the form and its text is empty.
    size_t gap = line.find("  ");
    form = line.substr(0, gap);
    // Assignment, not appending: when a form occurs twice, the later line's text replaces the
    // earlier one.
    out[form] = gap == std::string::npos ? "" : collapse_spaces(line.substr(gap));
    if (!out[form].empty() && out[form][0] == ' ') out[form].erase(0, 1);
  }
  return out;
}

// Gathers the lines of every script-commands block into one list, in file order. An unreadable
// README gives an empty list, which the size check in the comparing test turns into a failure.
std::vector<std::string> readme_command_lines() {
  std::ifstream in(std::string(PRAIRIE_CONTENT_DIR) + "/../README.md");
  std::vector<std::string> lines;
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    // The opening fence must match the whole line, so blocks in other languages are ignored, while
    // any line starting with three backticks closes the block.
    if (!inside && line == "```script-commands")
      inside = true;
    else if (inside && line.rfind("```", 0) == 0)
      inside = false;
    else if (inside)
      lines.push_back(line);
  }
  return lines;
}

// Runs the real executable instead of asking the registry in this process, since the two may hold
// different commands. If the process cannot be started the list is empty, and the caller's size
// check fails.
std::vector<std::string> help_lines() {
  std::vector<std::string> lines;
  FILE* p = ::popen((std::string(PRAIRIE_EXE) + " --script-help").c_str(), "r");
  if (!p) return lines;
  std::string all;
  char buf[4096];
  while (size_t n = std::fread(buf, 1, sizeof buf, p)) all.append(buf, n);
  // The output is read to its end before the close, so the child is never cut off while writing. A
  // non-zero exit is reported, but the lines read so far are still returned.
  EXPECT_EQ(::pclose(p), 0);
  std::istringstream in(all);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The executable's help, which holds the window's commands too, is what the README must list.
TEST(ScriptCommands, ReadmeListsExactlyTheRegistry) {
  auto registry = parse_usage_lines(help_lines());
  auto readme = parse_usage_lines(readme_command_lines());
  // Two empty maps would agree with each other, so both sides must first prove that they were
  // really read.
  ASSERT_GT(registry.size(), 40u);
  ASSERT_GT(readme.size(), 40u);
  // The comparison runs both ways: this loop finds commands the README lacks or words differently,
  // the next one finds README entries that no command backs.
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
  // Comparing with an empty vector, rather than checking the size, makes a failure print the
  // problems themselves.
  EXPECT_EQ(ScriptCommands::global().problems(), std::vector<std::string>{});
  ASSERT_NE(ScriptCommands::global().find("advance"), nullptr);
  // Names may be more than one word, and the lookup takes the full name.
  ASSERT_NE(ScriptCommands::global().find("expect store"), nullptr);
}

TEST(ScriptCommands, ANameTakenTwiceOrAUsageOfAnotherNameIsReportedWithTheFiles) {
  // A registry of its own keeps these deliberate mistakes out of the global one, which the test
  // above expects to be free of problems.
  ScriptCommands reg;
  auto none = [](ScriptRunner&, const ScriptRunner::Args&) {};
  reg.add("net", none, {{"net on|off", "first"}}, false);
  reg.add("net", none, {{"net on|off", "second"}}, false, SourcePlace::current());
  // "expect nearby" begins with the letters of "expect near", so a plain prefix comparison would
  // accept this usage. The name has to match up to the end of a word.
  reg.add("expect near", none, {{"expect nearby REF", "typo"}}, false);
  // A command with no usage line at all counts as a problem too.
  reg.add("hold action", none, {}, false);
  ASSERT_EQ(reg.problems().size(), 3u);
  EXPECT_NE(reg.problems()[0].find("'net' is registered twice"), std::string::npos);
  EXPECT_NE(reg.problems()[0].find("automation_test.cpp and by"), std::string::npos)
      << reg.problems()[0];
  EXPECT_NE(reg.problems()[1].find("'expect nearby REF'"), std::string::npos);
  EXPECT_NE(reg.problems()[2].find("'hold action'"), std::string::npos);
  EXPECT_EQ(reg.find("net")->usage[0].does, "first") << "the first registration stays";
  // A family is found by its whole first word: "expect" finds "expect near", which stays
  // registered despite its bad usage, while "exp" finds nothing.
  ASSERT_EQ(reg.family("expect").size(), 1u);
  EXPECT_TRUE(reg.family("exp").empty());
}

// ---- malformed lines and bad flags ------------------------------------------------------------

namespace fs = std::filesystem;

// The process id in the name keeps parallel test runs apart, and removing the folder first clears
// what an earlier run with the same id may have left.
fs::path fresh_dir(const std::string& name) {
  fs::path d =
      fs::temp_directory_path() / ("prairie_script_" + name + "_" + std::to_string(::getpid()));
  fs::remove_all(d);
  fs::create_directories(d);
  return d;
}

// One row for both tables below: the line is a script line in the first and command-line flags in
// the second.
struct ScriptCase {
  std::string line;
  // 2 for a line or flag that is malformed, 1 for a well-formed line that fails when it is carried
  // out.
  int rc;
  std::string message;  // a part of the error message
};

TEST(ScriptValues, OutOfRangeWrongKindAndHugeValuesAreMalformedLinesNamingTheValue) {
  fs::path data = fresh_dir("values");
  EngineOptions eo = testing::fixture_options();
  eo.data_dir = data.string();
  Engine e(eo);
  // Long enough to show that an error quotes only the start of a value and gives its full length
  // instead of repeating it.
  const std::string digits(50000, '7'), letters(100000, 'A');
  // Many values sit just past a limit: 2147483648 is one above the largest 32-bit integer,
  // 4294967297 would turn into 1 if cut to 32 bits, 1e39 is too big for a float and 1e400 for a
  // double. Quoted numbers are text and must be refused where a number is expected.
  const ScriptCase cases[] = {
      {"frames 2147483648", 2, "expected a whole number from 0 to 10000000, got '2147483648'"},
      {"frames -5", 2, "expected a whole number from 0 to 10000000, got '-5'"},
      {"frames 1.5", 2, "expected a whole number from 0 to 10000000, got '1.5'"},
      {"frames \"3\"", 2, "expected a whole number, got the text \"3\""},
      {"advance 1e19", 2, "expected a number from 0 to 86400, got '1e19'"},
      {"advance nan", 2, "expected a number from 0 to 86400, got 'nan'"},
      {"advance inf", 2, "got 'inf'"},
      {"advance -1", 2, "got '-1'"},
      {"advance \"1\"", 2, "expected a number, got the text \"1\""},
      {"hold /Thing 1e19", 2, "expected a number from 0 to 86400, got '1e19'"},
      {"set timescale \"x\"", 2, "expected a number, got the text \"x\""},
      {"set timescale -1", 2, "expected a number from 0 to 100, got '-1'"},
      {"set store Coins 4294967297", 2,
       "expected a whole number from -2147483648 to 2147483647, got '4294967297'"},
      {"set store Ratio 1e39", 2, "got '1e39'"},
      {"set store Coins true", 2, "a store value is an integer, a number or \"text\""},
      {"expect vibrations 1.5", 2, "got '1.5'"},
      {"expect scene 99999999999", 2, "from 0 to 2147483647, got '99999999999'"},
      {"load scene 99999999999", 2, "from 0 to 2147483647, got '99999999999'"},
      {"expect store Coins == 1e400", 2, "expected a number, got '1e400'"},
      {"expect store Coins == " + digits, 2,
       "got '7777777777777777777777777777777777777777...' (50000 characters)"},
      {"expect field " + letters + " == 1", 2,
       "expected TYPE.FIELD or TYPE.FIELD[i], got 'AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA...' "
       "(100000 characters)"},
      {"expect field " + letters + ".x == 1", 1,
       "no type named 'AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA...' (100000 characters)"},
      {"expect field Recorder.label[" + digits + "] == 1", 1, "is out of range"},
      {"expect field Recorder.label[-1] == 1", 2, "expected TYPE.FIELD or TYPE.FIELD[i]"},
      {"advance", 2, "usage: advance S"},
      {"move /Thing", 2, "usage: move REF to REF | move REF by X Y Z"},
      {"set colour 1", 2, "usage: set field TYPE.FIELD VALUE | set setting KEY VALUE"},
      {"expect", 2, "usage: expect ... (prairie --script-help lists them)"},
      {"expect colour", 2, "unknown expectation 'colour'"},
      {"gallop", 2, "unknown command 'gallop'"},
      {"\"advance\" 1", 2, "unknown command 'advance'"},
      {"key spacebar", 2, "no key named 'spacebar' (keys: a, b, "},
      {"key Space", 2, "no key named 'Space'"},
      {"key left shift", 2, "usage: key NAME"},
      {"key \"\"", 2, "no key named ''"},
  };
  for (const ScriptCase& c : cases) {
    // A new runner for each case keeps one case's error out of the next; the engine is shared by
    // all of them.
    ScriptRunner r(e, {});
    EXPECT_EQ(r.run(c.line + "\n", "t.txt"), c.rc) << c.line.substr(0, 80) << "\n"
                                                   << r.error_message().substr(0, 300);
    std::string head = c.rc == 2 ? "t.txt:1: malformed line: " : "t.txt:1: ";
    EXPECT_EQ(r.error_message().rfind(head, 0), 0u) << r.error_message().substr(0, 300);
    EXPECT_NE(r.error_message().find(c.message), std::string::npos)
        << "for " << c.line.substr(0, 80) << "\n"
        << r.error_message().substr(0, 300);
    EXPECT_LT(r.error_message().size(), 700u) << "a huge line is quoted short";
  }

  // The edges of the ranges still hold.
  ScriptRunner r(e, {});
  // The integer limits are read back after being stored, to show that they survive unchanged.
  // "left shift" needs its quotes, since without them it would be two arguments, which the table
  // above expects to be refused.
  EXPECT_EQ(r.run("frames 0\nadvance 0\nadvance 0.05\nset timescale 100\nset timescale 1\n"
                  "set store Coins 2147483647\nexpect store Coins == 2147483647\n"
                  "set store Debt -2147483648\nexpect store Debt == -2147483648\n"
                  "expect active /Thing\nexpect scene 0\n"
                  "key space\nkey \"left shift\"\nkey f12\nkey ;\n",
                  "t.txt"),
            0)
      << r.error_message();
  fs::remove_all(data);
}

TEST(ScriptValues, AFrameBudgetBoundsTheWholeRun) {
  Engine e(testing::fixture_options());
  ScriptRunner::Options o;
  o.frame_budget = 10;
  ScriptRunner r(e, o);
  // Four frames plus the six that 0.1 seconds takes at 60 frames a second use up the budget of 10
  // exactly, which is still allowed.
  EXPECT_EQ(r.run("frames 4\nadvance 0.1\n", "t.txt"), 0) << r.error_message();
  uint64_t before = e.frame_count();
  // The same runner is used again, so the count carries over from the earlier call. The line
  // itself is well formed, hence 1 and not 2.
  EXPECT_EQ(r.run("frames 1\n", "t.txt"), 1);
  EXPECT_NE(r.error_message().find("1 more frames would pass the budget of 10 for the run"),
            std::string::npos)
      << r.error_message();
  EXPECT_EQ(e.frame_count(), before) << "no frame of the refused line is played";
}

TEST(ScriptValues, OneAdvanceMayNotAskForMoreThanTenMillionFrames) {
  Engine e(testing::fixture_options());
  ScriptRunner::Options o;
  // 86400 seconds is a permitted time, but at this step it would need 864 million frames, so the
  // limit has to be checked on the quotient as well as on the value.
  o.dt = 1e-4f;
  ScriptRunner r(e, o);
  EXPECT_EQ(r.run("advance 86400\n", "t.txt"), 2);
  EXPECT_NE(r.error_message().find("more than 10000000 at once"), std::string::npos)
      << r.error_message();
  // About a hundred frames at the same step: the refusal leaves the runner usable.
  EXPECT_EQ(r.run("advance 0.01\n", "t.txt"), 0) << r.error_message();
}

// Runs the executable, returning its exit status and what it wrote to stderr.
std::pair<int, std::string> run_prairie(const std::string& args) {
  fs::path err = fs::temp_directory_path() / ("prairie_flags_" + std::to_string(::getpid()));
  // The command goes through the shell, so the arguments may hold a redirection such as "<
  // /dev/zero". Normal output is thrown away and only the error stream is kept.
  int status = std::system(
      (std::string(PRAIRIE_EXE) + " " + args + " >/dev/null 2>" + err.string()).c_str());
  std::ifstream in(err);
  std::stringstream ss;
  ss << in.rdbuf();
  fs::remove(err);
  // An abnormal end gives -1, which equals no code the tables expect.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ss.str()};
}

TEST(ScriptFlags, BadTimesAndScriptsThatAreNoFilesAreBadFlags) {
  fs::path dir = fresh_dir("flags");
  std::string data = " --headless --data-dir " + (dir / "data").string();
  // One byte over the limit. The temporary stream closes at the end of this statement, so the file
  // is complete before the executable reads it.
  std::ofstream(dir / "big.txt") << std::string(ScriptRunner::kMaxScriptBytes + 1, '#');
  // /dev/zero never ends, so as a named script it must be refused by its kind, and as standard
  // input the reading must stop at the size limit. The row with --dt and --seconds has two valid
  // values whose quotient, 864 million frames, is too large.
  const ScriptCase cases[] = {
      {"--seconds nan", 2, "prairie: --seconds: expected a number from 0 to 86400, got 'nan'"},
      {"--seconds inf", 2, "prairie: --seconds: expected a number from 0 to 86400, got 'inf'"},
      {"--seconds 1e19", 2, "got '1e19'"},
      {"--seconds -1", 2, "got '-1'"},
      {"--dt 1e-45", 2, "prairie: --dt: expected a number from 0.0001 to 1, got '1e-45'"},
      {"--dt nan", 2, "got 'nan'"},
      {"--dt 0.0001 --seconds 86400", 2, "more than 10000000 (give a longer --dt)"},
      {"--screenshot-after nan shot.png", 2, "--screenshot-after: expected a number"},
      {"--script " + dir.string(), 2, "prairie: --script: " + dir.string() + " is a folder"},
      {"--script /dev/zero", 2, "prairie: --script: /dev/zero is not a regular file"},
      {"--script " + (dir / "missing.txt").string(), 2, "cannot read"},
      {"--script " + (dir / "big.txt").string(), 2, "is larger than a script may be"},
      {"--script - < /dev/zero", 2, "standard input is larger than a script may be"},
  };
  for (const ScriptCase& c : cases) {
    // The data flags come after the case's own text; the shell still passes them on when that text
    // ends in a redirection.
    auto [rc, err] = run_prairie(c.line + data);
    EXPECT_EQ(rc, c.rc) << c.line << ": " << err;
    EXPECT_NE(err.find(c.message), std::string::npos) << c.line << ": " << err;
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace prairie
