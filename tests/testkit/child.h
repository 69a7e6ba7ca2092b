// Code run in a child process that the test can end, for code that, when broken, would wait for
// ever (on a named pipe, say): the test then fails instead of hanging.
#ifndef NX_TESTS_TESTKIT_CHILD_H
#define NX_TESTS_TESTKIT_CHILD_H

#include <functional>

namespace nxtest {

// Runs body in a child process and gives its exit code, or -1 when it did not end within
// seconds (it is killed then) or ended otherwise.
int ExitCodeOfChild(const std::function<int()>& body, int seconds = 60);

}  // namespace nxtest

#endif
