#pragma once
// Runs the game's executable as a player would, for the tests of what it says and its exit
// status.
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace prairie::testing {

struct GameRun {
  int status = -1;  // the exit status, or 128 + the signal that ended it
  std::string err;  // what it wrote to stderr
};

// ARGS go to the shell as written; PREFIX runs before the game in the same shell (a limit, or
// variables for it); WRAPPER is a command the game runs under (a virtual display).
// Standard error comes back through a pipe, which no file size limit of the game applies to.
inline GameRun run_game(const std::string& args, const std::string& prefix = "",
                        const std::string& wrapper = "") {
  std::string cmd = prefix + " exec " + wrapper + " " + std::string(PRAIRIE_EXE) + " " + args +
                    " 2>&1 >/dev/null </dev/null";
  GameRun r;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.err.append(buf, n);
  int st = ::pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  return r;
}

}  // namespace prairie::testing
