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

// A built program running in the background (bin/<program> of the build, in the current
// directory and environment), its standard output and error written to a file.
class nxBackgroundProgram {
 public:
  nxBackgroundProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& outputFile);
  // Kills the program when it still runs.
  ~nxBackgroundProgram();
  nxBackgroundProgram(const nxBackgroundProgram&) = delete;
  nxBackgroundProgram& operator=(const nxBackgroundProgram&) = delete;

  bool Started() const { return pid > 0; }
  std::string Output() const;
  // Waits until the output holds the text at least count times; false when timeoutSeconds
  // pass first or the program ends without it.
  bool WaitForOutput(const std::string& text, int count, int timeoutSeconds);
  // Sends the signal and waits for the end: the exit status, or -1 when the program did not
  // end by itself within timeoutSeconds (it is killed then) or the signal ended it.
  int Stop(int signal, int timeoutSeconds);

 private:
  int pid = -1;
  std::string outputFile;
};

// The number of times text occurs in output.
int CountOf(const std::string& output, const std::string& text);

#endif
