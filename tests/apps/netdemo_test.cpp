// The network demos: the client's and the server's steps against a scripted driver, then the
// two programs as processes talking over the loopback address, each test on a port of its own.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include "apps/apps_helpers.h"
#include "netdemo/client.h"
#include "netdemo/server.h"
#include "system/system.h"
#include "testkit/scratch.h"
#include "util/cfgfile.h"

namespace {

const std::string kQuestion(kNetdemoQuestion, sizeof(kNetdemoQuestion));
const char* const kQuestionLine = "Where do we want you to go for today?\n";

// A driver whose results the test sets; it logs every call.
class ScriptedNet : public nxNetDriver {
 public:
  struct Result {
    int error;  // 0: success
    std::string bytes;
    int length;  // what Receive reports
  };

  std::vector<std::string> calls;
  int spawnError = 0, listenError = 0, connectError = 0, sendError = 0;
  std::deque<int> acceptErrors;       // one a call; success when empty
  std::deque<Result> receiveResults;  // one a call; "nothing yet" when empty
  std::string sent;

  nxResult QueryInterface(const nxIID&, void**) override { return kEFail; }
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  nxResult Open() override { return kOk; }
  nxResult Close() override { return kOk; }
  nxResult Spawn(nxNetEndpoint** endpoint, int) override {
    calls.push_back("Spawn");
    if (spawnError) return Fail(spawnError);
    *endpoint = NewHandle();
    return kNetOk;
  }
  nxResult SetListenState(nxNetEndpoint* endpoint, const nxNetListenAddress* address) override {
    calls.push_back("Listen " + Name(endpoint) + " " + std::to_string(address->port));
    return listenError ? Fail(listenError) : kNetOk;
  }
  nxResult Accept(nxNetEndpoint* listener, nxNetEndpoint** connection,
                  nxNetAcceptAddress*) override {
    calls.push_back("Accept " + Name(listener));
    const int error = acceptErrors.empty() ? 0 : acceptErrors.front();
    if (!acceptErrors.empty()) acceptErrors.pop_front();
    if (error) return Fail(error);
    *connection = NewHandle();
    return kNetOk;
  }
  nxResult Connect(nxNetEndpoint* endpoint, const nxNetConnectAddress* address) override {
    calls.push_back("Connect " + Name(endpoint) + " " + address->host + ":" +
                    std::to_string(address->port));
    return connectError ? Fail(connectError) : kNetOk;
  }
  nxResult Send(nxNetEndpoint* endpoint, int length, const void* data) override {
    calls.push_back("Send " + Name(endpoint) + " " + std::to_string(length));
    if (sendError) return Fail(sendError);
    sent.assign(static_cast<const char*>(data), static_cast<size_t>(length));
    return kNetOk;
  }
  nxResult Receive(nxNetEndpoint* endpoint, int* length, void* buffer) override {
    calls.push_back("Receive " + Name(endpoint) + " " + std::to_string(*length));
    if (receiveResults.empty()) return Fail(EWOULDBLOCK);
    const Result result = receiveResults.front();
    receiveResults.pop_front();
    if (result.error) return Fail(result.error);
    // The bytes themselves always fit: only the reported length may be wrong.
    std::memcpy(buffer, result.bytes.data(), std::min<size_t>(result.bytes.size(), *length));
    *length = result.length;
    return kNetOk;
  }
  nxResult Disconnect(nxNetEndpoint* endpoint) override {
    calls.push_back("Disconnect " + Name(endpoint));
    return kNetOk;
  }
  nxResult GetLastError() override { return lastError; }

  // The calls since the last look.
  std::vector<std::string> Take() {
    std::vector<std::string> taken;
    taken.swap(calls);
    return taken;
  }

 private:
  nxResult Fail(const int error) {
    lastError = error;
    return kNetFailed;
  }
  nxNetEndpoint* NewHandle() { return reinterpret_cast<nxNetEndpoint*>(++handles); }
  static std::string Name(nxNetEndpoint* endpoint) {
    return "#" + std::to_string(reinterpret_cast<uintptr_t>(endpoint));
  }

  uintptr_t handles = 0;
  int lastError = 0;
};

using Calls = std::vector<std::string>;

ScriptedNet::Result Reply(const std::string& bytes) {
  return {0, bytes, static_cast<int>(bytes.size())};
}

// The client and server steps in this process, their messages taken from standard output.
class NetDemoSteps : public nxtest::ScratchTest {
 protected:
  void SetUp() override { SystemShutdownFlag = false; }
  void TearDown() override {
    SystemShutdownFlag = false;
    SystemConfig = nullptr;
  }

  // Runs a step and returns what it printed (on standard output, then on standard error).
  template <typename Step>
  std::string Printed(Step step) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    step();
    const std::string errors = testing::internal::GetCapturedStderr();
    return testing::internal::GetCapturedStdout() + errors;
  }

  ScriptedNet net;
};

TEST_F(NetDemoSteps, ReceivedBytesAreShownEveryOneAsALineOfText) {
  const std::string longReply(600, 'a');
  const struct {
    std::string bytes;
    int length;
    std::string text;
  } cases[] = {
      {"", 0, "\n"},
      {"W", 1, "W\n"},
      {"hello", 5, "hello\n"},
      {kQuestion, 39, kQuestionLine},
      {std::string("two\nlines\n", 10), 10, "two\nlines\n"},
      // Nothing reaches the terminal raw, and a zero byte inside hides nothing after it.
      {std::string("a\0b\x1b[31m\\\r\t\x7f\xff", 13), 13,
       "a\\x00b\\x1B[31m\\\\\\x0D\\x09\\x7F\\xFF\n"},
      // Only one zero byte at the very end is the sender's end of text.
      {std::string("end\0\0", 5), 5, "end\\x00\n"},
      {"ok", -7, "\n"},
      // A driver that reports more than the buffer holds: the text ends with the buffer.
      {longReply.substr(0, 512), 600, std::string(512, 'a') + "\n"},
  };
  for (const auto& c : cases) {
    char buffer[kNetdemoBufferSize + 8];
    std::memset(buffer, '#', sizeof(buffer));
    std::memcpy(buffer, c.bytes.data(), c.bytes.size());
    EXPECT_EQ(c.text, nxNetDemo::PrintableText(buffer, c.length)) << c.length;
  }
}

TEST_F(NetDemoSteps, TheConfigurationMustBeThereWholeWithADriverAndAPort) {
  const char* const driver = "[Network]\nNetDriver = nubrix.network.driver.socket\n";
  const struct {
    const char* text;  // null: no file
    bool usable;
    int port;  // 0: not a port
    std::string message;
  } cases[] = {
      {nullptr, false, 2222,
       "Cannot read the configuration file 'ndrvdemo.cfg': No such file or directory\n"},
      {"\x7f"
       "ELF\x02\x01\x01\0\0\0\n\x03\0>\0",
       false, 2222,
       "Line 1 of 'ndrvdemo.cfg' is neither a section, a key nor a comment: it is no "
       "configuration file\n"},
      {"; only the port\n[NetDemo]\nPORT = 4000\n", false, 4000,
       "'ndrvdemo.cfg' names no network driver (key NetDriver in section Network)\n"},
      {"", true, 2222, ""},
      {"[NetDemo]\nPORT = 40123\n", true, 40123, ""},
      {"[NetDemo]\nPORT = 0\n", false, 0, "Bad value '0' for PORT"},
      {"[NetDemo]\nPORT = 65536\n", false, 0, "Bad value '65536' for PORT"},
      {"[NetDemo]\nPORT = 99999999999999999999\n", false, 0,
       "Bad value '99999999999999999999' for PORT"},
      {"[NetDemo]\nPORT = 12ab\n", false, 0, "Bad value '12ab' for PORT"},
      {"[NetDemo]\nPORT = many\n", false, 0,
       "Bad value 'many' for PORT in section NetDemo of 'ndrvdemo.cfg': not a port from 1 to "
       "65535\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(no file)");
    std::remove(scratch.File(kNetdemoConfig).c_str());
    if (c.text) {
      const std::string text = c.text;
      // Every case but the garbage and the one without a driver names the driver.
      const bool named = text.empty() || text[0] == '[';
      scratch.Write(kNetdemoConfig, (named ? std::string(driver) : std::string()) +
                                        (text[0] == 0x7f ? std::string(c.text, 16) : text));
    }
    nxNetDemoConfig config(kNetdemoConfig);
    SystemConfig = &config;
    bool usable = false;
    const std::string printed =
        Printed([&] { usable = nxNetDemo::CheckConfig(config, kNetdemoConfig); });
    EXPECT_EQ(c.usable, usable);
    EXPECT_EQ(c.port, nxNetDemo::ConfiguredPort());
    if (c.message.empty()) EXPECT_EQ("", printed);
    else EXPECT_EQ(0u, printed.rfind(c.message, 0)) << printed;
    SystemConfig = nullptr;
  }
}

TEST_F(NetDemoSteps, ClientTriesOnceASecondThenAsksAndPrintsTheAnswer) {
  nxNetDemoClient client;
  client.SetDriver(&net);
  net.connectError = ECONNREFUSED;
  client.StartEndpoint(1000);
  EXPECT_EQ(Calls({"Spawn"}), net.Take());

  // Attempts come only once more than a second has passed since the last.
  const struct {
    int now;
    bool attempt;
  } frames[] = {{1500, false}, {2000, false}, {2001, true}, {2900, false}, {3002, true}};
  for (const auto& f : frames) {
    const std::string printed = Printed([&] { client.Exchange(f.now); });
    if (f.attempt) {
      EXPECT_EQ(Calls({"Connect #1 127.0.0.1:2222"}), net.Take()) << f.now;
      EXPECT_EQ("Connect error 111\n", printed) << f.now;
    } else {
      EXPECT_EQ(Calls(), net.Take()) << f.now;
      EXPECT_EQ("", printed) << f.now;
    }
  }

  net.connectError = 0;
  EXPECT_EQ(std::string("Sent: ") + kQuestionLine, Printed([&] { client.Exchange(4003); }));
  EXPECT_EQ(Calls({"Connect #1 127.0.0.1:2222", "Send #1 39"}), net.Take());
  EXPECT_EQ(kQuestion, net.sent) << "the question goes with its terminating zero";
  EXPECT_TRUE(client.IsConnected());

  // Until the answer is there the client waits quietly, a receive a frame.
  EXPECT_EQ("", Printed([&] { client.Exchange(4004); }));
  EXPECT_EQ(Calls({"Receive #1 512"}), net.Take());
  EXPECT_FALSE(SystemShutdownFlag);

  net.receiveResults.push_back(Reply(kQuestion));
  EXPECT_EQ(std::string("Received: ") + kQuestionLine, Printed([&] { client.Exchange(4005); }));
  EXPECT_EQ(Calls({"Receive #1 512", "Disconnect #1"}), net.Take());
  EXPECT_FALSE(client.IsConnected());
  EXPECT_TRUE(SystemShutdownFlag) << "the client ends after the answer";
}

TEST_F(NetDemoSteps, ClientAsksAgainOnANewConnectionAfterAFailedSendOrABrokenOne) {
  nxNetDemoClient client;
  client.SetDriver(&net);
  client.StartEndpoint(0);
  net.Take();

  net.sendError = EPIPE;
  EXPECT_EQ("Send error 32\n", Printed([&] { client.Exchange(1001); }));
  EXPECT_EQ(Calls({"Connect #1 127.0.0.1:2222", "Send #1 39", "Disconnect #1"}), net.Take());
  EXPECT_FALSE(client.IsConnected()) << "no answer is waited for after a failed send";
  EXPECT_EQ("", Printed([&] { client.Exchange(1500); }));
  EXPECT_EQ(Calls(), net.Take());

  net.sendError = 0;
  Printed([&] { client.Exchange(2002); });
  EXPECT_EQ(Calls({"Spawn", "Connect #2 127.0.0.1:2222", "Send #2 39"}), net.Take());
  ASSERT_TRUE(client.IsConnected());

  // A broken connection is reported once, not every frame, and the question asked anew.
  net.receiveResults.push_back({ECONNRESET, "", 0});
  EXPECT_EQ("Receive error 104\n", Printed([&] { client.Exchange(2003); }));
  EXPECT_EQ(Calls({"Receive #2 512", "Disconnect #2"}), net.Take());
  EXPECT_FALSE(client.IsConnected());
  EXPECT_EQ("", Printed([&] { client.Exchange(2500); }));
  EXPECT_EQ(Calls(), net.Take());
  Printed([&] { client.Exchange(3004); });
  EXPECT_EQ(Calls({"Spawn", "Connect #3 127.0.0.1:2222", "Send #3 39"}), net.Take());
  EXPECT_FALSE(SystemShutdownFlag);

  client.Finish();
  EXPECT_EQ(Calls({"Disconnect #3"}), net.Take());
}

TEST_F(NetDemoSteps, ServerEchoesOneClientAtATimeOnTheConfiguredPort) {
  scratch.Write(kNetdemoConfig, "[NetDemo]\nPORT = 3333\n");
  nxConfigFile config(kNetdemoConfig, ';');
  SystemConfig = &config;
  nxNetDemoServer server;
  server.SetDriver(&net);
  server.StartEndpoint(0);
  EXPECT_EQ(Calls({"Spawn", "Listen #1 3333"}), net.Take());

  // No client waiting is nothing to report; a failing accept is.
  net.acceptErrors = {EWOULDBLOCK, EBADF};
  EXPECT_EQ("", Printed([&] { server.Exchange(1001); }));
  EXPECT_EQ("", Printed([&] { server.Exchange(2001); }));
  EXPECT_EQ("Accept error 9\n", Printed([&] { server.Exchange(2002); }));
  EXPECT_EQ(Calls({"Accept #1", "Accept #1"}), net.Take());

  EXPECT_EQ("Connection Accepted\n", Printed([&] { server.Exchange(3003); }));
  EXPECT_EQ(Calls({"Accept #1"}), net.Take());
  ASSERT_TRUE(server.IsConnected());
  EXPECT_EQ("", Printed([&] { server.Exchange(3004); }));
  net.receiveResults.push_back(Reply(kQuestion));
  EXPECT_EQ(kQuestionLine, Printed([&] { server.Exchange(3005); }));
  EXPECT_EQ(Calls({"Receive #2 512", "Receive #2 512", "Send #2 39", "Disconnect #2"}), net.Take());
  EXPECT_EQ(kQuestion, net.sent) << "the very bytes go back";
  EXPECT_FALSE(server.IsConnected());

  // The next client is accepted after the interval; text with a format in it is printed as
  // it came, and a length past the buffer is cut to it.
  EXPECT_EQ("", Printed([&] { server.Exchange(4003); }));
  EXPECT_EQ(Calls(), net.Take());
  Printed([&] { server.Exchange(4004); });
  net.receiveResults.push_back({0, "%s%n%s\n", 600});
  const std::string printed = Printed([&] { server.Exchange(4005); });
  EXPECT_EQ(0, printed.compare(0, 5, "%s%n%")) << printed;
  EXPECT_EQ(Calls({"Accept #1", "Receive #3 512", "Send #3 512", "Disconnect #3"}), net.Take());
  EXPECT_FALSE(SystemShutdownFlag) << "the server serves on";

  server.Finish();
  EXPECT_EQ(Calls({"Disconnect #1"}), net.Take());
}

TEST_F(NetDemoSteps, ServerGivesUpSilentAndBrokenClientsAndListensAgain) {
  nxNetDemoServer server;
  server.SetDriver(&net);
  server.StartEndpoint(0);
  Printed([&] { server.Exchange(1001); });
  net.Take();

  // Silent: waited for quietly, then closed once.
  std::string printed;
  for (int now = 1002; now <= 6000; now += 250) printed += Printed([&] { server.Exchange(now); });
  EXPECT_EQ("", printed);
  EXPECT_TRUE(server.IsConnected());
  EXPECT_EQ("Nothing received for 5000 ms: connection closed\n",
            Printed([&] { server.Exchange(6001); }));
  EXPECT_FALSE(server.IsConnected());
  EXPECT_EQ("Disconnect #2", net.Take().back());

  // Broken: one error line, the connection closed, the next client accepted.
  Printed([&] { server.Exchange(7002); });
  net.receiveResults.push_back({ECONNRESET, "", 0});
  EXPECT_EQ("Receive error 104\n", Printed([&] { server.Exchange(7003); }));
  EXPECT_EQ(Calls({"Accept #1", "Receive #3 512", "Disconnect #3"}), net.Take());
  EXPECT_EQ("Connection Accepted\n", Printed([&] { server.Exchange(8004); }));

  // A client that closes without a word is an empty exchange, not an error.
  net.receiveResults.push_back(Reply(""));
  EXPECT_EQ("\n", Printed([&] { server.Exchange(8005); }));
  EXPECT_EQ(Calls({"Accept #1", "Receive #4 512", "Send #4 0", "Disconnect #4"}), net.Take());
}

// Without a listener no client can come: the server says why and ends with 1, as does a
// client that cannot make its endpoint.
TEST_F(NetDemoSteps, EndpointsThatCannotBeMadeEndTheProgram) {
  const struct {
    bool server;
    int spawnError, listenError;
    std::string printed;
  } cases[] = {
      {true, EMFILE, 0, "Spawn error 24\nCannot make a network endpoint: Too many open files\n"},
      {true, 0, EADDRINUSE,
       "SetListenState error 98\nCannot listen on port 2222: Address already in use\n"},
      {true, 0, EADDRNOTAVAIL,
       "SetListenState error 99\nCannot listen on port 2222: Cannot assign requested address\n"},
      {false, ENETDOWN, 0, "Spawn error 100\nCannot make a network endpoint: Network is down\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.printed);
    SystemShutdownFlag = false;
    ScriptedNet driver;
    driver.spawnError = c.spawnError;
    driver.listenError = c.listenError;
    nxNetDemoServer server;
    nxNetDemoClient client;
    nxNetDemo& demo = c.server ? static_cast<nxNetDemo&>(server) : client;
    demo.SetDriver(&driver);
    EXPECT_EQ(c.printed, Printed([&] { demo.StartEndpoint(0); }));
    EXPECT_EQ(1, demo.ExitStatus());
    EXPECT_TRUE(SystemShutdownFlag);
  }
}

TEST_F(NetDemoSteps, AClientWhoseServerHangsUpOrStaysSilentEndsWithOne) {
  for (const bool silent : {true, false}) {
    SCOPED_TRACE(silent ? "silent" : "hangs up");
    SystemShutdownFlag = false;
    ScriptedNet driver;
    nxNetDemoClient client;
    client.SetDriver(&driver);
    client.StartEndpoint(0);
    Printed([&] { client.Exchange(1001); });
    ASSERT_TRUE(client.IsConnected());
    driver.Take();
    if (silent) {
      // Waited for quietly up to the bound, then given up once.
      std::string printed;
      for (int now = 1002; now < 11001; now += 500)
        printed += Printed([&] { client.Exchange(now); });
      EXPECT_EQ("", printed);
      EXPECT_FALSE(SystemShutdownFlag);
      EXPECT_EQ("No answer from the server within 10000 ms\n",
                Printed([&] { client.Exchange(11001); }));
    } else {
      driver.receiveResults.push_back(Reply(""));
      EXPECT_EQ("The server closed the connection without answering\n",
                Printed([&] { client.Exchange(1002); }));
    }
    EXPECT_EQ("Disconnect #1", driver.Take().back());
    EXPECT_EQ(1, client.ExitStatus());
    EXPECT_TRUE(SystemShutdownFlag);
    EXPECT_FALSE(client.IsConnected());
  }
}

// --- the programs ---------------------------------------------------------------------------

// A port nothing listens on just now: the kernel's pick for a socket bound to port 0.
int FreePort() {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof(address);
  int port = 0;
  if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
    port = ntohs(address.sin_port);
  if (fd >= 0) close(fd);
  return port;
}

// Connects to the port on the loopback address; -1 when nothing listens there.
int ConnectTo(const int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0)
    return fd;
  if (fd >= 0) close(fd);
  return -1;
}

// Generous: the programs run sanitized, at idle priority, on a busy machine.
const int kWaitSeconds = 120;

// The programs run headless in a scratch directory, with the configuration the build ships
// (which names the socket driver) set to a port of the test's own.
class NetDemoPrograms : public nxtest::ScratchTest {
 protected:
  void SetUp() override {
    env.Set("NX_COM", NX_BIN_DIR "/nxCOM.cfg");
    env.Set("NX_HEADLESS", "1");
  }

  void Configure(const int port) {
    nxConfigFile config(NX_SOURCE_DIR "/apps/netdemo/ndrvdemo.cfg", ';');
    ASSERT_STREQ("nubrix.network.driver.socket", config.GetStr("Network", "NetDriver", ""));
    ASSERT_EQ(2222, config.GetInt("NetDemo", "PORT", 0));
    config.SetStr("NetDemo", "PORT", std::to_string(port).c_str());
    ASSERT_TRUE(config.Save(scratch.File(kNetdemoConfig).c_str()));
  }
};

const std::string kSentLine = std::string("Sent: ") + kQuestionLine;
const std::string kReceivedLine = std::string("Received: ") + kQuestionLine;

TEST_F(NetDemoPrograms, ServerEchoesTheQuestionOfOneClientAfterAnother) {
  const int port = FreePort();
  ASSERT_GT(port, 0);
  Configure(port);
  nxBackgroundProgram server("server", {}, scratch.File("server.txt"));
  ASSERT_TRUE(server.Started());

  // The client keeps trying until the server listens: no need to wait for it here.
  for (int i = 1; i <= 2; i++) {
    SCOPED_TRACE(i);
    const nxRunResult client = RunProgram("client", {}, kWaitSeconds);
    EXPECT_EQ(0, client.status) << client.output;
    EXPECT_EQ(1, CountOf(client.output, kSentLine)) << client.output;
    EXPECT_EQ(1, CountOf(client.output, kReceivedLine)) << client.output;
    EXPECT_NE(std::string::npos, client.output.find("Nubrix Network Driver Demo: Client\n"));
    ASSERT_TRUE(server.WaitForOutput(kQuestionLine, i, kWaitSeconds)) << server.Output();
  }

  EXPECT_EQ(0, server.Stop(SIGTERM, kWaitSeconds)) << server.Output();
  const std::string output = server.Output();
  EXPECT_EQ(2, CountOf(output, "Connection Accepted\n")) << output;
  EXPECT_EQ(0, CountOf(output, "error")) << output;
  EXPECT_NE(std::string::npos, output.find("Nubrix Network Driver Demo: Server\n")) << output;
  EXPECT_NE(std::string::npos, output.find("Cleaning up...\n")) << output;
}

TEST_F(NetDemoPrograms, WithoutAServerTheClientRetriesUntilItIsEnded) {
  const int port = FreePort();
  ASSERT_GT(port, 0);
  Configure(port);
  nxBackgroundProgram client("client", {}, scratch.File("client.txt"));
  ASSERT_TRUE(client.WaitForOutput("Connect error 111\n", 2, kWaitSeconds)) << client.Output();
  EXPECT_EQ(0, client.Stop(SIGINT, kWaitSeconds)) << client.Output();
  EXPECT_EQ(0, CountOf(client.Output(), "Sent:")) << client.Output();
}

// A server of the test's own: it takes the question, answers with its first bytes and closes,
// or (silent) answers nothing and waits until the client goes.
class ShortAnswerServer {
 public:
  explicit ShortAnswerServer(const size_t answerBytes, const bool silent = false) {
    listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof(address);
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) ||
        listen(listener, 4) || getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size))
      return;
    port = ntohs(address.sin_port);
    worker = std::thread([this, answerBytes, silent] { Serve(answerBytes, silent); });
  }
  ~ShortAnswerServer() {
    if (worker.joinable()) worker.join();
    if (listener >= 0) close(listener);
  }

  int port = 0;
  std::string received;  // once the worker is done

  void Join() {
    if (worker.joinable()) worker.join();
  }

 private:
  void Serve(const size_t answerBytes, const bool silent) {
    pollfd ready = {listener, POLLIN, 0};
    if (poll(&ready, 1, kWaitSeconds * 1000) <= 0) return;
    const int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    char bytes[64];
    // The question, then (silent) whatever comes until the client closes.
    while (silent || received.size() < kQuestion.size()) {
      pollfd data = {fd, POLLIN, 0};
      if (poll(&data, 1, kWaitSeconds * 1000) <= 0) break;
      const ssize_t got = recv(fd, bytes, sizeof(bytes), 0);
      if (got <= 0) break;
      received.append(bytes, static_cast<size_t>(got));
    }
    if (answerBytes > 0) send(fd, kQuestion.data(), answerBytes, MSG_NOSIGNAL);
    close(fd);
  }

  int listener = -1;
  std::thread worker;
};

// A server that hangs up or never answers ends the client with 1 and a reason; one byte is an
// answer like any other.
TEST_F(NetDemoPrograms, ClientEndsWithOneWhenTheServerHangsUpOrStaysSilent) {
  const struct {
    size_t bytes;
    bool silent;
    int status;
    std::string line;
  } cases[] = {
      {0, false, 1, "The server closed the connection without answering\n"},
      {0, true, 1, "No answer from the server within 10000 ms\n"},
      {1, false, 0, "Received: W\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    ShortAnswerServer fake(c.bytes, c.silent);
    ASSERT_GT(fake.port, 0);
    Configure(fake.port);
    const nxRunResult client = RunProgram("client", {}, kWaitSeconds);
    fake.Join();
    EXPECT_EQ(kQuestion, fake.received);
    EXPECT_EQ(c.status, client.status) << client.output;
    EXPECT_EQ(1, CountOf(client.output, kSentLine + c.line)) << client.output;
    EXPECT_EQ(c.status ? 0 : 1, CountOf(client.output, "Received:")) << client.output;
  }
}

// Clients of the test's own send what no question holds; the server prints each message whole,
// its last bytes too, as text that cannot reach the terminal raw, and echoes the very bytes.
TEST_F(NetDemoPrograms, ServerPrintsExactlyWhatAClientSent) {
  const int port = FreePort();
  ASSERT_GT(port, 0);
  Configure(port);
  nxBackgroundProgram server("server", {}, scratch.File("server.txt"));
  ASSERT_TRUE(server.Started());
  const struct {
    std::string bytes, line;
  } messages[] = {
      {"hello", "hello\n"},
      {"hi!\n", "hi!\n"},
      {std::string("nul\0in the middle", 17), "nul\\x00in the middle\n"},
      {"\x1b]0;title\x07\x1b[2J\r\\", "\\x1B]0;title\\x07\\x1B[2J\\x0D\\\\\n"},
      {"%s%n %x", "%s%n %x\n"},
  };
  int served = 0;
  for (const auto& m : messages) {
    SCOPED_TRACE(m.line);
    int fd = -1;
    for (const time_t deadline = time(nullptr) + kWaitSeconds; fd < 0 && time(nullptr) <= deadline;)
      if ((fd = ConnectTo(port)) < 0) poll(nullptr, 0, 100);
    ASSERT_GE(fd, 0) << server.Output();
    ASSERT_EQ(static_cast<ssize_t>(m.bytes.size()),
              send(fd, m.bytes.data(), m.bytes.size(), MSG_NOSIGNAL));
    // The echo, up to the server's close.
    std::string echo;
    char bytes[600];
    for (;;) {
      pollfd data = {fd, POLLIN, 0};
      if (poll(&data, 1, kWaitSeconds * 1000) <= 0) break;
      const ssize_t got = recv(fd, bytes, sizeof(bytes), 0);
      if (got <= 0) break;
      echo.append(bytes, static_cast<size_t>(got));
    }
    close(fd);
    EXPECT_EQ(m.bytes, echo);
    ASSERT_TRUE(server.WaitForOutput("Connection Accepted\n" + m.line, 1, kWaitSeconds))
        << server.Output();
    served++;
  }
  EXPECT_EQ(0, server.Stop(SIGTERM, kWaitSeconds)) << server.Output();
  EXPECT_EQ(served, CountOf(server.Output(), "Connection Accepted\n"));
}

// Each way the exchange cannot be set up ends the program by itself, with 1 and the cause in
// words, before any window matters.
TEST_F(NetDemoPrograms, SetupFailuresEndWithOneAndTheirCause) {
  // A port taken by a listener of the test's own.
  const int taken = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof(address);
  ASSERT_EQ(0, bind(taken, reinterpret_cast<sockaddr*>(&address), sizeof(address)));
  ASSERT_EQ(0, listen(taken, 1));
  ASSERT_EQ(0, getsockname(taken, reinterpret_cast<sockaddr*>(&address), &size));
  const std::string takenPort = std::to_string(ntohs(address.sin_port));
  const std::string socketDriver = "[Network]\nNetDriver = nubrix.network.driver.socket\n";

  const struct {
    const char* program;
    const char* config;  // null: none
    std::string cause;
  } cases[] = {
      {"server", nullptr,
       "Cannot read the configuration file 'ndrvdemo.cfg': No such file or directory\n"},
      {"client", nullptr,
       "Cannot read the configuration file 'ndrvdemo.cfg': No such file or directory\n"},
      {"server", "\x89PNG\r\n\x1a\n", "Line 1 of 'ndrvdemo.cfg' is neither a section"},
      {"server", "[NetDemo]\nPORT = 2222\n", "'ndrvdemo.cfg' names no network driver"},
      {"client", "[Network]\nNetDriver = nubrix.network.driver.socket\n[NetDemo]\nPORT = x\n",
       "Bad value 'x' for PORT"},
      {"server", "[Network]\nNetDriver = nubrix.network.driver.null\n",
       "Spawn error 100\nCannot make a network endpoint: Network is down\n"},
      {"client", "[Network]\nNetDriver = nubrix.network.driver.null\n",
       "Spawn error 100\nCannot make a network endpoint: Network is down\n"},
      {"server", "PORT",
       "SetListenState error 98\nCannot listen on port " + takenPort +
           ": Address already in use\n"},
      {"server", "[Network]\nNetDriver = nubrix.network.driver.socket\nListenAddress = here\n",
       "Bad value 'here' for ListenAddress in section Network: not an IPv4 address\n"
       "SetListenState error 99\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.program) + ": " + c.cause);
    std::remove(scratch.File(kNetdemoConfig).c_str());
    if (c.config && std::string(c.config) == "PORT")
      scratch.Write(kNetdemoConfig, socketDriver + "[NetDemo]\nPORT = " + takenPort + "\n");
    else if (c.config) scratch.Write(kNetdemoConfig, c.config);
    const nxRunResult run = RunProgram(c.program, {}, kWaitSeconds);
    EXPECT_EQ(1, run.status) << run.output;
    EXPECT_NE(std::string::npos, run.output.find(c.cause)) << run.output;
    EXPECT_EQ(0, CountOf(run.output, "Accept error")) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("Cleaning up...\n")) << run.output;
  }
  close(taken);
}

TEST_F(NetDemoPrograms, SilentAndVanishingClientsDoNotKeepTheServerFromTheNext) {
  const int port = FreePort();
  ASSERT_GT(port, 0);
  Configure(port);
  nxBackgroundProgram server("server", {}, scratch.File("server.txt"));
  ASSERT_TRUE(server.Started());

  // Waiting in the server's queue: one that goes away without a word, one that never speaks.
  int vanishing = -1;
  for (const time_t deadline = time(nullptr) + kWaitSeconds;
       vanishing < 0 && time(nullptr) <= deadline;)
    if ((vanishing = ConnectTo(port)) < 0) poll(nullptr, 0, 100);
  ASSERT_GE(vanishing, 0) << server.Output();
  close(vanishing);
  const int silent = ConnectTo(port);
  ASSERT_GE(silent, 0);
  // The client asks only once the server holds the silent one: from then on the client waits at
  // most the silence and one accept interval, whatever the machine's load was before.
  ASSERT_TRUE(server.WaitForOutput("Connection Accepted\n", 2, kWaitSeconds)) << server.Output();

  const nxRunResult client = RunProgram("client", {}, kWaitSeconds);
  close(silent);
  EXPECT_EQ(0, client.status) << client.output;
  EXPECT_EQ(1, CountOf(client.output, kReceivedLine)) << client.output;
  ASSERT_TRUE(server.WaitForOutput(kQuestionLine, 1, kWaitSeconds)) << server.Output();
  EXPECT_EQ(0, server.Stop(SIGTERM, kWaitSeconds)) << server.Output();

  const std::string output = server.Output();
  EXPECT_EQ(3, CountOf(output, "Connection Accepted\n")) << output;
  EXPECT_EQ(1, CountOf(output, "Nothing received for 5000 ms: connection closed\n")) << output;
  EXPECT_EQ(0, CountOf(output, "error")) << output;
}

TEST_F(NetDemoPrograms, HelpAndBadOptionsEndTheProgramsAsTheyShould) {
  for (const char* program : {"client", "server"}) {
    SCOPED_TRACE(program);
    nxRunResult run = RunProgram(program, {"-help"});
    EXPECT_EQ(0, run.status) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("  -help              this help\n"));

    run = RunProgram(program, {"-nosuchoption"});
    EXPECT_EQ(1, run.status) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("Unknown commandline parameter '-nosuchoption'!"))
        << run.output;
  }
}

// In real windows on a virtual display the window's keys reach the programs: a client gets its
// answer and ends, Esc ends the server, and Esc ends a client that finds no server.
TEST_F(NetDemoPrograms, InWindowsEscEndsTheServerAndAWaitingClient) {
  const int port = FreePort();
  ASSERT_GT(port, 0);
  Configure(port);
  env.UseRealWindow();
  // Bounded throughout: a window that never comes must not hang the test.
  const std::string script =
      "timeout 280 '" + std::string(nxtest::kXrun) +
      "' sh -c '"
      "timeout 120 \"$0/server\" -mode 320x240 >server.txt 2>&1 & server=$!; "
      "timeout 120 \"$0/client\" -mode 320x240 >client.txt 2>&1; echo $? >client-status.txt; "
      "timeout 60 xdotool search --sync --name \"Network Driver Demo: Server\" "
      "windowfocus --sync key Escape >xdotool.txt 2>&1; "
      "wait $server; echo $? >server-status.txt; "
      "timeout 120 \"$0/client\" -mode 320x240 >waiting.txt 2>&1 & client=$!; "
      "timeout 60 xdotool search --sync --name \"Network Driver Demo: Client\" "
      "windowfocus --sync key Escape >>xdotool.txt 2>&1; "
      "wait $client; echo $? >waiting-status.txt' " NX_BIN_DIR;
  ASSERT_EQ(0, std::system(script.c_str())) << scratch.Read("xdotool.txt");
  EXPECT_EQ("0\n", scratch.Read("client-status.txt")) << scratch.Read("client.txt");
  EXPECT_EQ(1, CountOf(scratch.Read("client.txt"), kReceivedLine)) << scratch.Read("client.txt");
  EXPECT_EQ("0\n", scratch.Read("server-status.txt")) << scratch.Read("server.txt");
  EXPECT_EQ(1, CountOf(scratch.Read("server.txt"), kQuestionLine)) << scratch.Read("server.txt");
  EXPECT_EQ("0\n", scratch.Read("waiting-status.txt")) << scratch.Read("waiting.txt");
  EXPECT_EQ(0, CountOf(scratch.Read("waiting.txt"), "Received:")) << scratch.Read("waiting.txt");
}

}  // namespace
