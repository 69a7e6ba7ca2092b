#include "apps/apps_helpers.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

nxRunResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                       const int timeoutSeconds) {
  nxRunResult result = {-1, ""};
  const std::string path = std::string(NX_BIN_DIR) + "/" + program;
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(path.c_str()));
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return result;
  const pid_t child = fork();
  if (child < 0) {
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    return result;
  }
  if (child == 0) {
    dup2(pipeEnds[1], 1);
    dup2(pipeEnds[1], 2);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    execv(path.c_str(), argv.data());
    _exit(127);
  }
  close(pipeEnds[1]);
  const time_t deadline = time(nullptr) + timeoutSeconds;
  bool killed = false;
  for (;;) {
    pollfd ready = {pipeEnds[0], POLLIN, 0};
    if (poll(&ready, 1, 200) > 0) {
      char buffer[4096];
      const ssize_t got = read(pipeEnds[0], buffer, sizeof(buffer));
      if (got <= 0) break;
      result.output.append(buffer, static_cast<size_t>(got));
    }
    if (!killed && time(nullptr) > deadline) {
      kill(child, SIGKILL);
      killed = true;
    }
  }
  close(pipeEnds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!killed && WIFEXITED(status)) result.status = WEXITSTATUS(status);
  return result;
}
