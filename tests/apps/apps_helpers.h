// Runs a built program as a process of its own, in the current directory and environment.
#ifndef NX_TESTS_APPS_APPS_HELPERS_H
#define NX_TESTS_APPS_APPS_HELPERS_H

#include <string>
#include <vector>

struct nxRunResult {
  int status;          // the exit status; -1 when the program did not end by itself
  std::string output;  // standard output and standard error, as they came
};

// Runs bin/<program> of the build with the arguments; a program still running after
// timeoutSeconds is killed.
nxRunResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                       int timeoutSeconds = 60);

#endif
