// Runs the built host program as a person runs it from a shell.
#pragma once

#include <cstdio>
#include <string>
#include <sys/wait.h>

struct TRunResult {
  int Status;
  std::string Out; // standard output and error, in that order of arrival
};

// A shell command's standard output and exit status.
inline TRunResult RunPipe(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  TRunResult run{-1, {}};
  if (pipe == nullptr)
    return run;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
    run.Out.append(buffer, n);
  const int status = pclose(pipe);
  run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// The program with the arguments (shell words: redirections may follow); its standard error is
// read too when WithErrors is set, else dropped.
inline TRunResult RunHost(const std::string& arguments, bool withErrors = false) {
  return RunPipe(std::string(ORBISK_HOST_PROGRAM) + " " + arguments +
                 (withErrors ? " 2>&1" : " 2>/dev/null"));
}
