#include "system_helpers.h"
#include "system/console.h"

#include <sys/stat.h>

#include <algorithm>
#include <cfenv>
#include <cstdint>
#include <filesystem>
#include <cstdarg>
#include <type_traits>

#include "system/iface/systeminterface.h"
#include "util/message.h"

namespace {

// A message's type is one of the names: each output takes an nxMessageType (these pointers take
// nothing else), and a bare number does not convert to one.
static_assert(!std::is_convertible_v<int, nxMessageType>);
[[maybe_unused]] void (*const kSystemPrintf)(nxMessageType, const char*, ...) = SystemPrintf;
[[maybe_unused]] void (*const kSystemFail)(nxMessageType, const char*, ...) = SystemFail;
[[maybe_unused]] void (*const kUtilPrintf)(nxMessageType, const char*, ...) = UtilPrintf;
[[maybe_unused]] nxResult (nxSystemInterface::*const kPrint)(nxMessageType, const char*) =
    &nxSystemInterface::Print;

using Messages = SystemTest;

// Records what the system driver's output hooks receive.
class RoutingSystem : public TestSystem {
 public:
  std::string log;
  void Alert(const char* text) override { log += std::string("Alert:") + text; }
  void Warn(const char* text) override { log += std::string("Warn:") + text; }
  void ConsoleOut(const char* text) override { log += std::string("ConsoleOut:") + text; }
};

class LogConsole : public nxConsole {
 public:
  std::string& log;
  explicit LogConsole(std::string& sink) : log(sink) {}
  void Show() override {}
  void Hide() override {}
  void PutText(const char* format, ...) override {
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    log += std::string("PutText:") + text;
  }
  void ExecuteCommand(const char*) override {}
  void Draw(nxIntRect*) override {}
  bool IsActive() override { return true; }
  void Clear() override {}
};

struct Route {
  int type;  // the number a plug-in passes on, unknown ones (0, 13) included
  int verbosity;
  bool notices;
  bool withSystem;
  bool withConsole;
  const char* toStdout;  // expected output, "m" standing for the message
  const char* toStderr;
  const char* debug;
  const char* hooks;  // what the system's hooks and the console received
};

std::string Expand(const char* pattern, const std::string& message) {
  std::string text;
  for (const char* p = pattern; *p; p++) text += *p == 'm' ? message : std::string(1, *p);
  return text;
}

TEST_F(Messages, RoutingByType) {
  const Route routes[] = {
      // type verb. notices system console  stdout stderr debug hooks
      {1, 0, false, false, false, "", "m", "m", ""},
      {2, 0, false, false, false, "", "m", "m", ""},
      {3, 0, false, false, false, "", "m", "m", ""},
      {4, 0, false, false, false, "m", "", "m", ""},
      {5, 0, false, false, false, "m", "", "", ""},
      {6, 0, false, false, false, "m", "", "", ""},
      {7, 0, false, false, false, "", "", "m", ""},
      {8, 0, false, false, false, "", "", "", ""},
      {8, 1, false, true, false, "", "", "m", ""},
      {9, 1, false, true, false, "", "", "", ""},
      {9, 2, false, true, false, "", "", "m", ""},
      {10, 0, false, false, false, "", "", "m", ""},
      {11, 0, false, false, false, "", "", "", ""},
      {11, 1, false, true, false, "", "", "m", ""},
      {12, 1, false, true, false, "", "", "", ""},
      {12, 2, false, true, false, "", "", "m", ""},
      {0, 2, false, true, false, "", "", "", ""},
      {13, 2, false, true, false, "", "", "", ""},
      {1, 0, false, true, false, "", "", "", "Alert:m"},
      {2, 0, false, true, false, "", "", "", "Alert:m"},
      {3, 0, false, true, false, "", "", "", "Warn:m"},
      {4, 0, false, true, false, "m", "", "m", ""},
      {4, 0, true, true, false, "m", "", "m", "ConsoleOut:m"},
      {5, 0, false, true, false, "m", "", "", ""},
      {5, 0, false, true, true, "", "", "", "PutText:m"},
  };
  for (const Route& r : routes) {
    SCOPED_TRACE(testing::Message()
                 << "type " << r.type << " verbosity " << r.verbosity
                 << (r.withSystem ? " with system" : "") << (r.withConsole ? " with console" : ""));
    std::string hooks;
    RoutingSystem* system = nullptr;
    if (r.withSystem) {
      system = new RoutingSystem;
      if (r.withConsole) system->console = std::make_unique<LogConsole>(hooks);
    }
    // Without a driver the verbosity is 0 and notices stay off the console.
    if (system) {
      system->SystemVerbosity = r.verbosity;
      system->SystemShowNotices = r.notices;
    }
    SystemCloseDebugFile();
    std::remove("debug.txt");

    // A message with a percent sign: the text is never used as a format again.
    const std::string message = "msg 100% %s\n";
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    SystemPrintf(static_cast<nxMessageType>(r.type), "msg %d%% %%s\n", 100);
    const std::string errors = testing::internal::GetCapturedStderr();
    const std::string printed = testing::internal::GetCapturedStdout();
    SystemCloseDebugFile();

    EXPECT_EQ(Expand(r.toStdout, message), printed);
    EXPECT_EQ(Expand(r.toStderr, message), errors);
    EXPECT_EQ(Expand(r.debug, message), scratch.Read("debug.txt"));
    if (system) hooks = system->log + hooks;
    EXPECT_EQ(Expand(r.hooks, message), hooks);
    delete system;
  }
}

TEST_F(Messages, DebugFileIsAppended) {
  scratch.Write("debug.txt", "old\n");
  DebugPrintf(false, "one %d\n", 1);
  SystemPrintf(kMsgDebug0F, "two\n");
  SystemCloseDebugFile();
  EXPECT_EQ("old\none 1\ntwo\n", scratch.Read("debug.txt"));
}

// Appended to, the file never grows past its bound: once the next message would take it
// past, it starts afresh with a line that says so, at the start of a run or within one.
TEST_F(Messages, DebugFileStartsAfreshRatherThanGrowPastItsBound) {
  const std::string note = "(debug.txt started afresh: it had passed 1048576 bytes)\n";
  // Filled up to the bound by the message.
  const std::string full = std::string(kSystemDebugFileMax - 5, 'o') + "\n";
  scratch.Write("debug.txt", full);
  DebugPrintf(false, "one\n");
  SystemCloseDebugFile();
  EXPECT_TRUE(full + "one\n" == scratch.Read("debug.txt")) << "a message that fits is appended";
  DebugPrintf(false, "two\n");
  SystemCloseDebugFile();
  EXPECT_EQ(note + "two\n", scratch.Read("debug.txt"));

  const std::string line = std::string(99, 'x') + "\n";
  uintmax_t largest = 0, last = 0;
  int afresh = 0;
  for (int i = 0; i < 25000; i++) {
    SystemPrintf(kMsgDebug0F, "%s", line.c_str());
    const uintmax_t size = std::filesystem::file_size(scratch.File("debug.txt"));
    largest = std::max(largest, size);
    afresh += size < last;
    last = size;
  }
  SystemCloseDebugFile();
  const std::string text = scratch.Read("debug.txt");
  EXPECT_LE(largest, kSystemDebugFileMax);
  EXPECT_LE(text.size(), kSystemDebugFileMax);
  EXPECT_EQ(0u, text.find(note + line));
  EXPECT_EQ(2, afresh) << "2.5 MB of messages start it afresh twice";
}

TEST_F(Messages, UnopenableDebugFileDropsOutputQuietly) {
  // A directory of that name cannot be opened as a file.
  ASSERT_EQ(0, mkdir(scratch.File("debug.txt").c_str(), 0700));
  testing::internal::CaptureStderr();
  SystemPrintf(kMsgFatalError, "still printed\n");
  DebugPrintf(true, "dropped\n");
  EXPECT_EQ("still printed\n", testing::internal::GetCapturedStderr());
}

TEST_F(Messages, BytesThatDoNotPrintAreEscapedInErrorsAndWarnings) {
  const struct {
    const char* text;
    const char* shown;
  } cases[] = {
      {"Token 'a\x01\x7f' here\n", "Token 'a\\x01\\x7f' here\n"},
      {"bell\a\ttab\r", "bell\\x07\ttab\\x0d"},
      {"caf\xc3\xa9 \xe2\x82\xac", "caf\xc3\xa9 \xe2\x82\xac"},  // whole UTF-8 characters stay
      {"bad \xff\xfe \xc3(", "bad \\xff\\xfe \\xc3("},           // stray bytes are escaped
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    for (const nxMessageType type : {kMsgFatalError, kMsgWarning}) {
      testing::internal::CaptureStderr();
      SystemPrintf(type, "%s", c.text);
      EXPECT_EQ(c.shown, testing::internal::GetCapturedStderr());
    }
  }
  // A text that does not fit is cut before an escape, never inside one.
  char out[8];
  EXPECT_EQ(7u, SystemEscapeText("abc\x01\x02", out, sizeof(out)));
  EXPECT_STREQ("abc\\x01", out);
}

TEST_F(Messages, LongMessagesAreCut) {
  const std::string longText(3000, 'x');
  testing::internal::CaptureStdout();
  SystemPrintf(kMsgStdout, "%s", longText.c_str());
  const int count = StdoutPrintf("%s", longText.c_str());
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(std::string(2 * kSystemMessageMax, 'x'), printed);
  EXPECT_EQ(kSystemMessageMax, count);
}

TEST_F(Messages, SystemLifetimeFlags) {
  {
    TestSystem system;
    EXPECT_EQ(&system, System);
    EXPECT_TRUE(system.SystemAlive);
    ClearSystemAliveFlag();
    EXPECT_FALSE(system.SystemAlive);
  }
  EXPECT_EQ(nullptr, System);
  ClearSystemAliveFlag();  // no driver: nothing to clear
}

TEST(SystemClock, InjectedClockAndRealClock) {
  SystemSetClock([]() -> uint32_t { return 0xFFFFFFFFu; });
  EXPECT_EQ(-1, SystemGetTime());
  SystemSetClock(nullptr);
  const uint32_t a = static_cast<uint32_t>(SystemGetTime());
  const uint32_t b = static_cast<uint32_t>(SystemGetTime());
  EXPECT_GE(static_cast<int32_t>(b - a), 0);  // monotonic
}

// The library never ends the process: no hook is set until someone sets one, a call without
// one returns whatever it is given, and the caller's result tells the program what happened.
TEST(SystemFatal, NoHookUntilOneIsSet) {
  EXPECT_EQ(nullptr, FatalErrorHandler);
  for (const int code : {0, 1, 3}) {
    CallFatalErrorHandler(code, false);
    CallFatalErrorHandler(code, true);
  }
  SUCCEED() << "still running";
}

// A library's failure prints its message with its type, then hands the hook code 0 and "may
// not return"; with no hook set the message is still printed and the caller goes on.
TEST(SystemFatal, FailPrintsThenCallsTheHookWhenOneIsSet) {
  static std::vector<std::pair<int, bool>> calls;
  calls.clear();
  const nxFatalErrorFunc record = [](int code, bool mayReturn) {
    calls.emplace_back(code, mayReturn);
  };
  const nxFatalErrorFunc saved = FatalErrorHandler;
  for (const nxFatalErrorFunc hook : {record, nxFatalErrorFunc(nullptr)}) {
    SCOPED_TRACE(hook ? "hook" : "no hook");
    FatalErrorHandler = hook;
    testing::internal::CaptureStdout();
    SystemFail(kMsgStdout, "Cannot use '%s' (%d)\n", "name", 7);
    CallFatalErrorHandler(3, true);
    EXPECT_EQ("Cannot use 'name' (7)\n", testing::internal::GetCapturedStdout());
  }
  FatalErrorHandler = saved;
  const std::vector<std::pair<int, bool>> expected = {{0, false}, {3, true}};
  EXPECT_EQ(expected, calls);
}

}  // namespace

namespace {

TEST(SystemFloatingPoint, MaskingTurnsTrapsOff) {
  feenableexcept(FE_DIVBYZERO | FE_OVERFLOW);
  SystemMaskFPExceptions();
  EXPECT_EQ(0, fegetexcept());
}

}  // namespace
