// Commands run as a user runs them, from a shell (Linux test programs only).
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace orvel::testing {

struct CommandRun {
  int exit_code = -1;
  std::string output;  // standard output and standard error together
};

inline CommandRun RunCommand(const std::string& command) {
  CommandRun run;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.output.append(buffer, got);
  const int status = pclose(pipe);
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// The command-line tool of this build with `arguments`.
inline CommandRun RunTool(const std::string& arguments) {
  return RunCommand(std::string(ORVEL_TOOL_PATH) + " " + arguments);
}

}  // namespace orvel::testing
