/*
 * Runs built programs as child processes: either to their end, with the output collected through a
 * pipe, or in the background, with the output in a file that can be read meanwhile. Both ways
 * start the child through the same fork and exec step. A background program's pid drops to -1 once
 * its end has been collected, so later calls neither signal nor wait for it.
 */
#include "apps/apps_helpers.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

namespace {

// Starts bin/<program> with its standard output and error on outputFd; the process id, or -1.
pid_t StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                   const int outputFd, const int otherFd) {
  const std::string path = std::string(NX_BIN_DIR) + "/" + program;
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(path.c_str()));
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    dup2(outputFd, 1);
    dup2(outputFd, 2);
    close(outputFd);
    if (otherFd >= 0) close(otherFd);
    execv(path.c_str(), argv.data());
    // _exit skips the exit handlers and stdio buffers copied from the parent; a program that
    // cannot be executed shows up as status 127.
    _exit(127);
  }
  return child;
}

// Waits for the child until the deadline: true with its wait status when it ended.
bool WaitUntil(const pid_t child, const time_t deadline, int& status) {
  for (;;) {
    const pid_t ended = waitpid(child, &status, WNOHANG);
    if (ended == child) return true;
    if (ended < 0 || time(nullptr) > deadline) return false;
    poll(nullptr, 0, 50);
  }
}

}  // namespace

nxRunResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                       const int timeoutSeconds) {
  nxRunResult result = {-1, ""};
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return result;
  const pid_t child = StartProgram(program, arguments, pipeEnds[1], pipeEnds[0]);
  // While the parent held this write end, read would never report end of file.
  close(pipeEnds[1]);
  if (child < 0) {
    close(pipeEnds[0]);
    return result;
  }
  const time_t deadline = time(nullptr) + timeoutSeconds;
  bool killed = false;
  for (;;) {
    pollfd ready = {pipeEnds[0], POLLIN, 0};
    if (poll(&ready, 1, 200) > 0) {
      char buffer[4096];
      const ssize_t got = read(pipeEnds[0], buffer, sizeof(buffer));
      // End of file ends the loop, not the child's exit, so output still in the pipe is collected.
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

nxBackgroundProgram::nxBackgroundProgram(const std::string& program,
                                         const std::vector<std::string>& arguments,
                                         const std::string& output)
    : outputFile(output) {
  // O_CLOEXEC does not carry over to the dup2 copies, so the program keeps only descriptors 1 and
  // 2.
  const int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  pid = StartProgram(program, arguments, fd, -1);
  close(fd);
}

nxBackgroundProgram::~nxBackgroundProgram() {
  // kill with -1 would signal every process it may reach.
  if (pid <= 0) return;
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
}

std::string nxBackgroundProgram::Output() const {
  std::ifstream in(outputFile, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool nxBackgroundProgram::WaitForOutput(const std::string& text, const int count,
                                        const int timeoutSeconds) {
  const time_t deadline = time(nullptr) + timeoutSeconds;
  for (;;) {
    // The whole file is counted each time, so count is a total since the start, not since the last
    // call.
    if (CountOf(Output(), text) >= count) return true;
    if (pid <= 0 || time(nullptr) > deadline) return false;
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      pid = -1;
      // Read again, as the text may have come between the last look and the end.
      return CountOf(Output(), text) >= count;
    }
    poll(nullptr, 0, 50);
  }
}

int nxBackgroundProgram::Stop(const int signal, const int timeoutSeconds) {
  if (pid <= 0) return -1;
  kill(pid, signal);
  int status = 0;
  const bool ended = WaitUntil(pid, time(nullptr) + timeoutSeconds, status);
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  pid = -1;
  return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int CountOf(const std::string& output, const std::string& text) {
  int count = 0;
  // An empty text matches everywhere and would never advance. Matches do not overlap: "aa" occurs
  // once in "aaa".
  for (size_t at = output.find(text); !text.empty() && at != std::string::npos;
       at = output.find(text, at + text.size()))
    count++;
  return count;
}
