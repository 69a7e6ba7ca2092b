// The network demos: the client's and the server's steps against a scripted driver, then the
// two programs as processes talking over the loopback address, each test on a port of its own.
#include <arpa/inet.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <sstream>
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
// The question as the programs show it: the zero that ends it as a C text is not shown.
const std::string kShownQuestion = kQuestionLine;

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
  // One a call: 0 takes a client, anything else fails with it; no client waiting when empty.
  std::deque<int> acceptResults;
  std::deque<Result> receiveResults;  // one a call; "nothing yet" when empty
  // For the endpoints named by their number: one a call on that endpoint, taken before the
  // shared ones above; "nothing yet" when empty.
  std::map<uintptr_t, std::deque<Result>> receiveResultsOf;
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
    const int error = acceptResults.empty() ? EWOULDBLOCK : acceptResults.front();
    if (!acceptResults.empty()) acceptResults.pop_front();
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
    const auto own = receiveResultsOf.find(reinterpret_cast<uintptr_t>(endpoint));
    std::deque<Result>& results = own != receiveResultsOf.end() ? own->second : receiveResults;
    if (results.empty()) return Fail(EWOULDBLOCK);
    const Result result = results.front();
    results.pop_front();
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
  const struct {
    std::string bytes;
    std::string text;
  } cases[] = {
      {"", "\n"},
      {"W", "W\n"},
      {"hello", "hello\n"},
      {kQuestion, kShownQuestion},
      {std::string("two\nlines\n", 10), "two\nlines\n"},
      // Nothing reaches the terminal raw, and a zero byte inside hides nothing after it.
      {std::string("a\0b\x1b[31m\\\r\t\x7f\xff", 13), "a\\x00b\\x1B[31m\\\\\\x0D\\x09\\x7F\\xFF\n"},
      // A zero byte at the end is shown as well, but for the one that ends a line as a C text.
      {std::string("hello\0", 6), "hello\\x00\n"},
      {std::string("end\0\0", 5), "end\\x00\\x00\n"},
      {std::string("end\n\0", 5), "end\n"},
      {std::string("end\n\0\0", 6), "end\n\\x00\\x00\n"},
      {std::string("\n\0", 2), "\n"},
      {std::string("\0", 1), "\\x00\n"},
      // Past the buffer of one receive, every byte still.
      {std::string(1500, 'a') + "\n", std::string(1500, 'a') + "\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.text, nxNetDemo::PrintableText(c.bytes)) << c.bytes;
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
      // A key without a value is no port, not the default one.
      {"[NetDemo]\nPORT =\n", false, 0,
       "Bad value '' for PORT in section NetDemo of 'ndrvdemo.cfg': not a port from 1 to 65535\n"},
      {"[NetDemo]\nPORT =   \n", false, 0, "Bad value '' for PORT"},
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

  // The echo may come in pieces: the client takes them until it is as long as the question.
  net.receiveResults.push_back(Reply(kQuestion.substr(0, 5)));
  EXPECT_EQ("", Printed([&] { client.Exchange(4005); }));
  EXPECT_FALSE(SystemShutdownFlag);
  net.receiveResults.push_back(Reply(kQuestion.substr(5)));
  EXPECT_EQ("Received: " + kShownQuestion, Printed([&] { client.Exchange(4006); }));
  EXPECT_EQ(Calls({"Receive #1 512", "Receive #1 512", "Disconnect #1"}), net.Take());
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
  net.receiveResults.push_back({ETIMEDOUT, "", 0});
  EXPECT_EQ("Receive error 110\n", Printed([&] { client.Exchange(2003); }));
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

TEST_F(NetDemoSteps, ServerEchoesEachClientOnTheConfiguredPort) {
  scratch.Write(kNetdemoConfig, "[NetDemo]\nPORT = 3333\n");
  nxConfigFile config(kNetdemoConfig, ';');
  SystemConfig = &config;
  nxNetDemoServer server;
  server.SetDriver(&net);
  server.StartEndpoint(0);
  EXPECT_EQ(Calls({"Spawn", "Listen #1 3333"}), net.Take());

  // Clients are looked for once more than a second has passed since the last look. No client
  // waiting is nothing to report; a failing accept is.
  net.acceptResults = {EWOULDBLOCK, EBADF};
  EXPECT_EQ("", Printed([&] { server.Exchange(1001); }));
  EXPECT_EQ("", Printed([&] { server.Exchange(2001); }));
  EXPECT_EQ("Accept error 9\n", Printed([&] { server.Exchange(2002); }));
  EXPECT_EQ(Calls({"Accept #1", "Accept #1"}), net.Take());

  // A client taken is asked at once, and every frame until its line has come.
  net.acceptResults = {0};
  EXPECT_EQ("Connection Accepted\n", Printed([&] { server.Exchange(3003); }));
  EXPECT_EQ(Calls({"Accept #1", "Accept #1", "Receive #2 512"}), net.Take());
  ASSERT_TRUE(server.IsConnected());
  EXPECT_EQ("", Printed([&] { server.Exchange(3004); }));
  net.receiveResults.push_back(Reply(kQuestion));
  EXPECT_EQ(kShownQuestion, Printed([&] { server.Exchange(3005); }));
  EXPECT_EQ(Calls({"Receive #2 512", "Receive #2 512", "Send #2 39", "Disconnect #2"}), net.Take());
  EXPECT_EQ(kQuestion, net.sent) << "the very bytes go back";
  EXPECT_FALSE(server.IsConnected());

  // The next client is looked for after the interval; text with a format in it is printed as
  // it came, and a length past the buffer is cut to it.
  net.acceptResults = {0};
  EXPECT_EQ("", Printed([&] { server.Exchange(4003); }));
  EXPECT_EQ(Calls(), net.Take());
  net.receiveResults.push_back({0, "%s%n%s" + std::string(505, 'x') + "\n", 600});
  const std::string printed = Printed([&] { server.Exchange(4004); });
  EXPECT_EQ("Connection Accepted\n%s%n%", printed.substr(0, 25)) << printed;
  EXPECT_EQ(Calls({"Accept #1", "Accept #1", "Receive #3 512", "Send #3 512", "Disconnect #3"}),
            net.Take());
  EXPECT_FALSE(SystemShutdownFlag) << "the server serves on";

  server.Finish();
  EXPECT_EQ(Calls({"Disconnect #1"}), net.Take());
}

TEST_F(NetDemoSteps, ServerGivesUpSilentAndBrokenClients) {
  nxNetDemoServer server;
  server.SetDriver(&net);
  server.StartEndpoint(0);
  net.acceptResults = {0};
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

  // Broken: one error line and the connection closed.
  net.acceptResults = {0};
  net.receiveResults.push_back({ECONNRESET, "", 0});
  EXPECT_EQ("Connection Accepted\nReceive error 104\n", Printed([&] { server.Exchange(7002); }));
  EXPECT_EQ(Calls({"Accept #1", "Accept #1", "Receive #3 512", "Disconnect #3"}), net.Take());
  EXPECT_FALSE(server.IsConnected());

  // A client that closes without a word is an empty exchange, not an error.
  net.acceptResults = {0};
  net.receiveResults.push_back(Reply(""));
  EXPECT_EQ("Connection Accepted\n\n", Printed([&] { server.Exchange(8003); }));
  EXPECT_EQ(Calls({"Accept #1", "Accept #1", "Receive #4 512", "Send #4 0", "Disconnect #4"}),
            net.Take());
}

// Every client held is asked each frame and none is waited for: one that is silent or slow
// holds no other, and others come, are answered, break and go while it waits.
TEST_F(NetDemoSteps, ServerServesEveryClientItHoldsAndNoneHoldsTheOthers) {
  nxNetDemoServer server;
  server.SetDriver(&net);
  server.StartEndpoint(0);
  net.Take();

  // Three clients waiting are taken at once: #2 stays silent, #3 asks in one piece, #4 in two.
  net.acceptResults = {0, 0, 0};
  net.receiveResultsOf[3] = {Reply("hi\n")};
  net.receiveResultsOf[4] = {Reply("hel")};
  EXPECT_EQ("Connection Accepted\nConnection Accepted\nConnection Accepted\nhi\n",
            Printed([&] { server.Exchange(1001); }));
  EXPECT_EQ(Calls({"Accept #1", "Accept #1", "Accept #1", "Accept #1", "Receive #2 512",
                   "Receive #3 512", "Send #3 3", "Disconnect #3", "Receive #4 512"}),
            net.Take());
  EXPECT_EQ(2, server.Clients());

  net.receiveResultsOf[4] = {Reply("lo\n")};
  EXPECT_EQ("hello\n", Printed([&] { server.Exchange(1002); }));
  EXPECT_EQ(Calls({"Receive #2 512", "Receive #4 512", "Send #4 6", "Disconnect #4"}), net.Take());
  EXPECT_EQ("hello\n", net.sent);

  // While the silent one waits, the next ones are taken; one that breaks goes alone.
  net.acceptResults = {0, 0, 0};
  net.receiveResultsOf[5] = {Reply("next\n")};
  net.receiveResultsOf[6] = {{ECONNRESET, "", 0}};
  net.receiveResultsOf[7] = {Reply("after\n")};
  EXPECT_EQ(
      "Connection Accepted\nConnection Accepted\nConnection Accepted\nnext\nReceive error "
      "104\nafter\n",
      Printed([&] { server.Exchange(2003); }));
  EXPECT_EQ(Calls({"Accept #1", "Accept #1", "Accept #1", "Accept #1", "Receive #2 512",
                   "Receive #5 512", "Send #5 5", "Disconnect #5", "Receive #6 512",
                   "Disconnect #6", "Receive #7 512", "Send #7 6", "Disconnect #7"}),
            net.Take());
  EXPECT_EQ(1, server.Clients());
  EXPECT_TRUE(server.IsConnected());

  // The silent one is closed at its own time.
  EXPECT_EQ("", Printed([&] { server.Exchange(6000); }));
  EXPECT_EQ("Nothing received for 5000 ms: connection closed\n",
            Printed([&] { server.Exchange(6001); }));
  EXPECT_EQ("Disconnect #2", net.Take().back());
  EXPECT_EQ(0, server.Clients());
  EXPECT_FALSE(server.IsConnected());
}

// The server holds at most kNetdemoClientsMax clients: the rest wait in the driver's queue and
// are looked for again once some have gone.
TEST_F(NetDemoSteps, ServerHoldsNoMoreClientsThanItsLimit) {
  nxNetDemoServer server;
  server.SetDriver(&net);
  server.StartEndpoint(0);
  net.Take();
  const auto accepts = [](const Calls& calls) {
    return std::count(calls.begin(), calls.end(), std::string("Accept #1"));
  };

  net.acceptResults.assign(kNetdemoClientsMax + 2, 0);
  EXPECT_EQ(kNetdemoClientsMax,
            CountOf(Printed([&] { server.Exchange(1001); }), "Connection Accepted\n"));
  EXPECT_EQ(kNetdemoClientsMax, accepts(net.Take()));
  EXPECT_EQ(kNetdemoClientsMax, server.Clients());

  // Full: nobody is looked for.
  EXPECT_EQ("", Printed([&] { server.Exchange(2002); }));
  EXPECT_EQ(0, accepts(net.Take()));

  // One leaves: the next look takes one more, and the last still waits.
  net.receiveResultsOf[2] = {Reply("bye\n")};
  EXPECT_EQ("bye\n", Printed([&] { server.Exchange(2003); }));
  EXPECT_EQ("Connection Accepted\n", Printed([&] { server.Exchange(3004); }));
  EXPECT_EQ(1, accepts(net.Take()));
  EXPECT_EQ(kNetdemoClientsMax, server.Clients());
  EXPECT_EQ(1u, net.acceptResults.size());

  server.Finish();
  EXPECT_EQ(kNetdemoClientsMax + 1, static_cast<int>(net.Take().size()));
  EXPECT_EQ(0, server.Clients());
}

// A question is a stream's bytes up to the end of its line: it may come in pieces over several
// frames, and a piece that fills the buffer has the next taken in the same frame.
TEST_F(NetDemoSteps, ServerTakesTheQuestionInPiecesUntilItsLineEnds) {
  const std::string full(kNetdemoBufferSize, 'a');
  const struct {
    const char* what;
    std::vector<std::vector<std::string>> frames;  // the pieces there for each frame
    Calls calls;                                   // from the first receive on
    std::string printed;                           // in the last frame
  } cases[] = {
      {"two parts, a frame apart",
       {{"hel"}, {}, {"lo\n"}},
       {"Receive #2 512", "Receive #2 512", "Receive #2 512", "Send #2 6", "Disconnect #2"},
       "hello\n"},
      {"pieces that fill the buffer, taken in one frame",
       {{full, full, "b\n"}},
       {"Receive #2 512", "Receive #2 512", "Receive #2 512", "Send #2 1026", "Disconnect #2"},
       full + full + "b\n"},
      {"a line end in the middle is not the end",
       {{"a\nb"}, {"\n"}},
       {"Receive #2 512", "Receive #2 512", "Send #2 4", "Disconnect #2"},
       "a\nb\n"},
      {"a line end alone ends the line",
       {{"hi\n"}},
       {"Receive #2 512", "Send #2 3", "Disconnect #2"},
       "hi\n"},
      {"the client closes after a line without an end",
       {{std::string("hello\0", 6)}, {""}},
       {"Receive #2 512", "Receive #2 512", "Send #2 6", "Disconnect #2"},
       "hello\\x00\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedNet driver;
    nxNetDemoServer server;
    server.SetDriver(&driver);
    server.StartEndpoint(0);
    driver.acceptResults = {0};
    Printed([&] { server.Exchange(1001); });
    driver.Take();
    std::string printed, bytes;
    for (size_t frame = 0; frame < c.frames.size(); frame++) {
      for (const std::string& piece : c.frames[frame]) {
        driver.receiveResults.push_back(Reply(piece));
        bytes += piece;
      }
      printed = Printed([&] { server.Exchange(1002 + static_cast<int>(frame)); });
      if (frame + 1 < c.frames.size()) {
        EXPECT_EQ("", printed) << frame;
      }
    }
    EXPECT_EQ(c.printed, printed);
    EXPECT_EQ(c.calls, driver.Take());
    EXPECT_EQ(bytes, driver.sent) << "every byte goes back";
    EXPECT_FALSE(server.IsConnected());
  }
}

TEST_F(NetDemoSteps, ServerAnswersAnUnendedLineAtTheLimitAndRefusesOneTooLong) {
  ScriptedNet driver;
  nxNetDemoServer server;
  server.SetDriver(&driver);
  server.StartEndpoint(0);
  driver.acceptResults = {0};
  Printed([&] { server.Exchange(1001); });

  // A line that never ends is answered with what came once the time is out.
  driver.receiveResults.push_back(Reply("hel"));
  EXPECT_EQ("", Printed([&] { server.Exchange(1002); }));
  EXPECT_EQ("", Printed([&] { server.Exchange(6000); }));
  EXPECT_TRUE(server.IsConnected());
  EXPECT_EQ("No line end within 5000 ms: answering what came\nhel\n",
            Printed([&] { server.Exchange(6001); }));
  EXPECT_EQ("hel", driver.sent);
  EXPECT_FALSE(server.IsConnected());

  // Past the longest question the client is refused, without an answer.
  driver.acceptResults = {0};
  Printed([&] { server.Exchange(7002); });
  driver.Take();
  const std::string full(kNetdemoBufferSize, 'a');
  for (int i = 0; i <= kNetdemoQuestionMax / kNetdemoBufferSize; i++)
    driver.receiveResults.push_back(Reply(full));
  EXPECT_EQ("More than 65536 bytes received without a line end: connection closed\n",
            Printed([&] { server.Exchange(7003); }));
  const Calls calls = driver.Take();
  EXPECT_EQ("Disconnect #3", calls.back());
  EXPECT_EQ(0, std::count_if(calls.begin(), calls.end(),
                             [](const std::string& call) { return call.rfind("Send", 0) == 0; }));
  EXPECT_FALSE(server.IsConnected());
}

// A client whose answer stops halfway shows what came and ends with 1.
TEST_F(NetDemoSteps, AClientWhoseAnswerStopsHalfwayEndsWithOne) {
  nxNetDemoClient client;
  client.SetDriver(&net);
  client.StartEndpoint(0);
  Printed([&] { client.Exchange(1001); });
  net.receiveResults.push_back(Reply("Where"));
  EXPECT_EQ("", Printed([&] { client.Exchange(1002); }));
  EXPECT_EQ("", Printed([&] { client.Exchange(11000); }));
  EXPECT_EQ("Received: Where\nOnly 5 of the 39 bytes of the answer came within 10000 ms\n",
            Printed([&] { client.Exchange(11001); }));
  EXPECT_EQ(1, client.ExitStatus());
  EXPECT_TRUE(SystemShutdownFlag);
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
  // A reset is the server's refusal as a close is: the program ends, the cause named, and the
  // question is not asked again on a new connection.
  for (const char* way :
       {"silent", "hangs up", "resets", "resets halfway", "resets at once", "resets in connect"}) {
    SCOPED_TRACE(way);
    const std::string how = way;
    const bool silent = how == "silent";
    SystemShutdownFlag = false;
    ScriptedNet driver;
    nxNetDemoClient client;
    client.SetDriver(&driver);
    client.StartEndpoint(0);
    if (how == "resets at once" || how == "resets in connect") {
      // The reset came before the question went: while it was sent, or (on a busy machine)
      // before the connect was seen to finish.
      const bool inConnect = how == "resets in connect";
      (inConnect ? driver.connectError : driver.sendError) = ECONNRESET;
      EXPECT_EQ(std::string(inConnect ? "Connect" : "Send") +
                    " error 104\nThe server reset the connection without answering (" +
                    std::string(std::strerror(ECONNRESET)) + ")\n",
                Printed([&] { client.Exchange(1001); }));
      EXPECT_EQ("Disconnect #1", driver.Take().back());
      EXPECT_EQ(1, client.ExitStatus());
      EXPECT_TRUE(SystemShutdownFlag);
      continue;
    }
    Printed([&] { client.Exchange(1001); });
    ASSERT_TRUE(client.IsConnected());
    driver.Take();
    if (how == "resets" || how == "resets halfway") {
      const std::string reset = std::string(" (") + std::strerror(ECONNRESET) + ")";
      if (how == "resets halfway") {
        driver.receiveResults.push_back(Reply("Where"));
        EXPECT_EQ("", Printed([&] { client.Exchange(1002); }));
        driver.receiveResults.push_back({ECONNRESET, "", 0});
        EXPECT_EQ(
            "Receive error 104\nReceived: Where\nThe server reset the connection after 5 "
            "bytes of its answer" +
                reset + ": the rest may be cut off\n",
            Printed([&] { client.Exchange(1003); }));
      } else {
        driver.receiveResults.push_back({ECONNRESET, "", 0});
        EXPECT_EQ(
            "Receive error 104\nThe server reset the connection without answering" + reset + "\n",
            Printed([&] { client.Exchange(1002); }));
      }
    } else if (silent) {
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

// Without a server the client tries once a second, and gives up with 1 after its last try;
// connections that break or take no question count as tries too.
TEST_F(NetDemoSteps, AClientThatFindsNoServerGivesUpAfterItsLastTry) {
  for (const char* way : {"refused", "broken"}) {
    SCOPED_TRACE(way);
    SystemShutdownFlag = false;
    ScriptedNet driver;
    nxNetDemoClient client;
    client.SetDriver(&driver);
    const bool refused = std::string(way) == "refused";
    if (refused) driver.connectError = ECONNREFUSED;
    client.StartEndpoint(0);
    std::string printed;
    int now = 0;
    for (int attempt = 1; attempt <= kNetdemoConnectTries; attempt++) {
      EXPECT_FALSE(SystemShutdownFlag) << attempt;
      now += kNetdemoRetryMs + 2;
      printed += Printed([&] { client.Exchange(now); });
      if (!refused) {
        driver.receiveResults.push_back({ETIMEDOUT, "", 0});
        printed += Printed([&] { client.Exchange(now + 1); });
      }
    }
    const std::string error = refused ? "Connect error 111\n" : "Receive error 110\n";
    EXPECT_EQ(kNetdemoConnectTries, CountOf(printed, error)) << printed;
    EXPECT_NE(std::string::npos,
              printed.find(error + "No answer from a server on port 2222 after 30 tries: giving "
                                   "up\n"))
        << printed;
    EXPECT_TRUE(SystemShutdownFlag);
    EXPECT_EQ(1, client.ExitStatus());
    EXPECT_FALSE(client.IsConnected());
  }
}

// The whole answer is printed however long it is and however it comes: an answer that is not
// the echo is whole once the server ends the stream; past the longest one the rest is cut off,
// and the client says so.
TEST_F(NetDemoSteps, AClientPrintsTheWholeAnswerOrSaysItCutIt) {
  using State = nxNetDemoClient::nxAnswerState;
  const std::string longest(kNetdemoQuestionMax, 'a');
  const struct {
    std::string bytes;
    bool ended;
    State state;
  } states[] = {
      {"", false, State::kComing},
      {"", true, State::kWhole},
      {kQuestion.substr(0, 38), false, State::kComing},
      {kQuestion, false, State::kWhole},
      {kQuestion + "more", false, State::kComing},
      {kQuestion + "more", true, State::kWhole},
      {std::string(600, 'x'), false, State::kComing},
      {longest, true, State::kWhole},
      {longest + "b", false, State::kTooLong},
      {longest + "b", true, State::kTooLong},
  };
  for (const auto& c : states)
    EXPECT_EQ(c.state, nxNetDemoClient::AnswerState(c.bytes, c.ended))
        << c.bytes.size() << (c.ended ? " ended" : "");

  std::string answer;
  for (int i = 0; answer.size() < 600; i++) answer += "line " + std::to_string(i) + "\n";
  answer.resize(600);
  answer.back() = '\n';
  const struct {
    std::vector<std::vector<std::string>> frames;  // the pieces there for each frame
    std::string printed;                           // in the last frame
    int status;
  } cases[] = {
      // 512 and 88 bytes, then the end of the stream.
      {{{answer.substr(0, 512), answer.substr(512)}, {""}}, "Received: " + answer, 0},
      // 30 bytes, then 570 in two pieces, then the end.
      {{{answer.substr(0, 30)}, {answer.substr(30, 512), answer.substr(542)}, {""}},
       "Received: " + answer,
       0},
      // Past the longest answer.
      {{std::vector<std::string>(kNetdemoQuestionMax / kNetdemoBufferSize + 1,
                                 std::string(kNetdemoBufferSize, 'a'))},
       "Received: " + longest + "\nThe answer is longer than 65536 bytes: the rest is cut off\n",
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.printed.substr(0, 40));
    SystemShutdownFlag = false;
    ScriptedNet driver;
    nxNetDemoClient client;
    client.SetDriver(&driver);
    client.StartEndpoint(0);
    Printed([&] { client.Exchange(1001); });
    ASSERT_TRUE(client.IsConnected());
    std::string printed;
    for (size_t frame = 0; frame < c.frames.size(); frame++) {
      for (const std::string& piece : c.frames[frame])
        driver.receiveResults.push_back(Reply(piece));
      printed = Printed([&] { client.Exchange(1002 + static_cast<int>(frame)); });
      if (frame + 1 < c.frames.size()) {
        EXPECT_EQ("", printed) << frame;
        EXPECT_FALSE(SystemShutdownFlag) << frame;
      }
    }
    EXPECT_EQ(c.printed, printed);
    EXPECT_EQ(c.status, client.ExitStatus());
    EXPECT_TRUE(SystemShutdownFlag);
    EXPECT_FALSE(client.IsConnected());
    EXPECT_EQ("Disconnect #1", driver.Take().back());
  }
}

// An answer that does not end in time is shown as far as it came, and the client says that
// the rest may be missing.
TEST_F(NetDemoSteps, AClientWhoseAnswerDoesNotEndSaysItMayBeCut) {
  nxNetDemoClient client;
  client.SetDriver(&net);
  client.StartEndpoint(0);
  Printed([&] { client.Exchange(1001); });
  net.receiveResults.push_back(Reply(std::string(100, 'z')));
  EXPECT_EQ("", Printed([&] { client.Exchange(1002); }));
  EXPECT_EQ("", Printed([&] { client.Exchange(11000); }));
  EXPECT_EQ("Received: " + std::string(100, 'z') +
                "\nThe answer had not ended after 10000 ms: 100 bytes came, the rest may be cut "
                "off\n",
            Printed([&] { client.Exchange(11001); }));
  EXPECT_EQ(1, client.ExitStatus());
  EXPECT_TRUE(SystemShutdownFlag);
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

// The bytes that the loopback socket from localPort to remotePort holds unread, as the kernel
// lists them; -1 while there is no such socket.
long UnreadBytes(const int localPort, const int remotePort) {
  // The kernel shows the address's bytes in network order read as a number of this machine.
  const unsigned loopback = htonl(INADDR_LOOPBACK);
  char local[32], remote[32];
  std::snprintf(local, sizeof(local), "%08X:%04X", loopback, localPort);
  std::snprintf(remote, sizeof(remote), "%08X:%04X", loopback, remotePort);
  std::ifstream table("/proc/net/tcp");
  std::string line;
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, from, to, state, queues;
    fields >> slot >> from >> to >> state >> queues;
    const size_t colon = queues.find(':');
    if (from == local && to == remote && colon != std::string::npos)
      return std::strtol(queues.c_str() + colon + 1, nullptr, 16);
  }
  return -1;
}

// Waits until something listens on the port of the loopback address, as the kernel lists its
// sockets; false when timeoutSeconds pass first.
bool WaitUntilListening(const int port) {
  char local[32];
  std::snprintf(local, sizeof(local), "%08X:%04X", htonl(INADDR_LOOPBACK), port);
  for (const time_t deadline = time(nullptr) + kWaitSeconds; time(nullptr) <= deadline;
       poll(nullptr, 0, 10)) {
    std::ifstream table("/proc/net/tcp");
    std::string line;
    while (std::getline(table, line)) {
      std::istringstream fields(line);
      std::string slot, from, to, state;
      fields >> slot >> from >> to >> state;
      if (from == local && state == "0A") return true;
    }
  }
  return false;
}

// Waits until the program at the other end of fd has read every byte sent on it: they have
// left fd's queue and its own socket holds none unread. What is sent next then reaches it as a
// piece of its own. False when the peer closes first.
bool WaitUntilPeerRead(const int fd) {
  sockaddr_in self = {}, peer = {};
  socklen_t size = sizeof(self);
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&self), &size)) return false;
  size = sizeof(peer);
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size)) return false;
  for (const time_t deadline = time(nullptr) + kWaitSeconds; time(nullptr) <= deadline;
       poll(nullptr, 0, 10)) {
    // A peer that has closed reads nothing more.
    pollfd closed = {fd, POLLRDHUP, 0};
    if (poll(&closed, 1, 0) != 0) return false;
    int unsent = -1;
    if (ioctl(fd, SIOCOUTQ, &unsent) == 0 && unsent == 0 &&
        UnreadBytes(ntohs(peer.sin_port), ntohs(self.sin_port)) == 0)
      return true;
  }
  return false;
}

// Everything that comes on fd until the other end closes.
std::string ReceiveAll(const int fd) {
  std::string received;
  char bytes[4096];
  for (;;) {
    pollfd data = {fd, POLLIN, 0};
    if (poll(&data, 1, kWaitSeconds * 1000) <= 0) break;
    const ssize_t got = recv(fd, bytes, sizeof(bytes), 0);
    if (got <= 0) break;
    received.append(bytes, static_cast<size_t>(got));
  }
  return received;
}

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
const std::string kReceivedLine = "Received: " + kShownQuestion;

TEST_F(NetDemoPrograms, ServerEchoesTheQuestionOfOneClientAfterAnother) {
  const int port = FreePort();
  ASSERT_GT(port, 0);
  Configure(port);
  nxBackgroundProgram server("server", {}, scratch.File("server.txt"));
  ASSERT_TRUE(server.Started());
  // The clients ask once it listens: they try for a limited time only, and a start on a busy
  // machine may take longer.
  ASSERT_TRUE(WaitUntilListening(port)) << server.Output();

  for (int i = 1; i <= 2; i++) {
    SCOPED_TRACE(i);
    const nxRunResult client = RunProgram("client", {}, kWaitSeconds);
    EXPECT_EQ(0, client.status) << client.output;
    EXPECT_EQ(1, CountOf(client.output, kSentLine)) << client.output;
    EXPECT_EQ(1, CountOf(client.output, kReceivedLine)) << client.output;
    EXPECT_EQ(0, CountOf(client.output, "\\x00")) << client.output;
    EXPECT_NE(std::string::npos, client.output.find("Nubrix Network Driver Demo: Client\n"));
    ASSERT_TRUE(server.WaitForOutput(kQuestionLine, i, kWaitSeconds)) << server.Output();
  }

  EXPECT_EQ(0, server.Stop(SIGTERM, kWaitSeconds)) << server.Output();
  const std::string output = server.Output();
  EXPECT_EQ(2, CountOf(output, "Connection Accepted\n")) << output;
  EXPECT_EQ(2, CountOf(output, "Connection Accepted\n" + std::string(kQuestionLine))) << output;
  EXPECT_EQ(0, CountOf(output, "\\x00")) << output;
  EXPECT_EQ(0, CountOf(output, "error")) << output;
  EXPECT_NE(std::string::npos, output.find("Nubrix Network Driver Demo: Server\n")) << output;
  EXPECT_NE(std::string::npos, output.find("Cleaning up...\n")) << output;
}

// Stopped by an interrupt or a request to end before any answer, the client has not done its
// work: it ends in order with 128 and the signal's number, as a shell reports such an end.
TEST_F(NetDemoPrograms, WithoutAServerTheClientRetriesUntilItIsEnded) {
  const int port = FreePort();
  ASSERT_GT(port, 0);
  Configure(port);
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(strsignal(signal));
    nxBackgroundProgram client("client", {}, scratch.File("client.txt"));
    ASSERT_TRUE(client.WaitForOutput("Connect error 111\n", 2, kWaitSeconds)) << client.Output();
    EXPECT_EQ(128 + signal, client.Stop(signal, kWaitSeconds)) << client.Output();
    EXPECT_EQ(0, CountOf(client.Output(), "Sent:")) << client.Output();
    EXPECT_NE(std::string::npos, client.Output().find("Cleaning up...\n")) << client.Output();
  }
}

// Without a server the client tries once a second and gives up after its last try, with 1 and
// the reason.
TEST_F(NetDemoPrograms, WithoutAServerTheClientGivesUpAfterItsLastTry) {
  const int port = FreePort();
  ASSERT_GT(port, 0);
  Configure(port);
  const nxRunResult client = RunProgram("client", {}, 2 * kWaitSeconds);
  EXPECT_EQ(1, client.status) << client.output;
  EXPECT_EQ(kNetdemoConnectTries, CountOf(client.output, "Connect error 111\n")) << client.output;
  EXPECT_NE(std::string::npos,
            client.output.find("Connect error 111\nNo answer from a server on port " +
                               std::to_string(port) + " after 30 tries: giving up\n"))
      << client.output;
  EXPECT_NE(std::string::npos, client.output.find("Cleaning up...\n")) << client.output;
  EXPECT_EQ(0, CountOf(client.output, "Sent:")) << client.output;
}

// How the test's server ends a connection: by closing it, or by resetting it (as a server
// does that refuses the client) at once or after the question.
enum class PeerEnd { kClose, kResetAtOnce, kResetAfterQuestion };

// A server of the test's own: it takes the question, sends the answer and closes, or (silent)
// answers nothing and waits until the client goes. An answer split at splitAt comes in two
// pieces: the second once the client has read the first.
class ShortAnswerServer {
 public:
  explicit ShortAnswerServer(const std::string& answer, const bool silent = false,
                             const size_t splitAt = 0, const PeerEnd end = PeerEnd::kClose) {
    listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof(address);
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) ||
        listen(listener, 4) || getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size))
      return;
    port = ntohs(address.sin_port);
    worker =
        std::thread([this, answer, silent, splitAt, end] { Serve(answer, silent, splitAt, end); });
  }
  ~ShortAnswerServer() {
    if (worker.joinable()) worker.join();
    if (listener >= 0) close(listener);
  }

  int port = 0;
  std::string received;  // once the worker is done
  bool split = false;    // whether the client had read the first piece before the second went

  void Join() {
    if (worker.joinable()) worker.join();
  }

 private:
  // Closed with a linger time of zero, the connection is reset, not ended.
  static void Reset(const int fd) {
    const linger abort = {1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof(abort));
    close(fd);
  }

  void Serve(const std::string& answer, const bool silent, const size_t splitAt,
             const PeerEnd end) {
    pollfd ready = {listener, POLLIN, 0};
    if (poll(&ready, 1, kWaitSeconds * 1000) <= 0) return;
    const int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    if (end == PeerEnd::kResetAtOnce) return Reset(fd);
    char bytes[64];
    // The question, then (silent) whatever comes until the client closes.
    while (silent || received.size() < kQuestion.size()) {
      pollfd data = {fd, POLLIN, 0};
      if (poll(&data, 1, kWaitSeconds * 1000) <= 0) break;
      const ssize_t got = recv(fd, bytes, sizeof(bytes), 0);
      if (got <= 0) break;
      received.append(bytes, static_cast<size_t>(got));
    }
    if (end == PeerEnd::kResetAfterQuestion) return Reset(fd);
    size_t sent = 0;
    if (splitAt > 0 && splitAt < answer.size()) {
      sent = std::max<ssize_t>(0, send(fd, answer.data(), splitAt, MSG_NOSIGNAL));
      split = sent == splitAt && WaitUntilPeerRead(fd);
    }
    if (answer.size() > sent) send(fd, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
    close(fd);
  }

  int listener = -1;
  std::thread worker;
};

// The client waits for the whole answer, however it comes and however long it is, and prints
// all of it; past the longest answer it says that it cut it. A server that hangs up or never
// answers ends the client with 1 and a reason; one byte and a close is an answer like any other.
TEST_F(NetDemoPrograms, ClientTakesTheWholeAnswerAndEndsWithOneWithoutOne) {
  std::string text;
  for (int i = 0; text.size() < 600; i++) text += "line " + std::to_string(i) + "\n";
  text.resize(600);
  text.back() = '\n';
  const std::string longest(kNetdemoQuestionMax, 'a');
  const struct {
    std::string answer;
    bool silent;
    size_t splitAt;
    int status;
    std::string line;
  } cases[] = {
      {kQuestion, false, 5, 0, "Received: " + kShownQuestion},
      {kQuestion, false, 38, 0, "Received: " + kShownQuestion},
      {"", false, 0, 1, "The server closed the connection without answering\n"},
      {"", true, 0, 1, "No answer from the server within 10000 ms\n"},
      {"W", false, 0, 0, "Received: W\n"},
      {text, false, 0, 0, "Received: " + text},
      {text, false, 30, 0, "Received: " + text},
      {longest + std::string(4000, 'b'), false, 0, 1,
       "Received: " + longest + "\nThe answer is longer than 65536 bytes: the rest is cut off\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line.substr(0, 80) + " split at " + std::to_string(c.splitAt));
    ShortAnswerServer fake(c.answer, c.silent, c.splitAt);
    ASSERT_GT(fake.port, 0);
    Configure(fake.port);
    const nxRunResult client = RunProgram("client", {}, kWaitSeconds);
    fake.Join();
    EXPECT_EQ(kQuestion, fake.received);
    const std::string shown = client.output.substr(0, 2000);
    EXPECT_EQ(c.status, client.status) << shown;
    EXPECT_EQ(1, CountOf(client.output, kSentLine + c.line)) << shown;
    EXPECT_EQ(c.line.rfind("Received:", 0) == 0 ? 1 : 0, CountOf(client.output, "Received:"))
        << shown;
    EXPECT_EQ(c.splitAt > 0, fake.split);
  }
}

// A server that takes the connection and resets it refuses the client as one that closes it
// does: the client ends with 1 at once and names the cause, and asks no more. The reset may
// reach the client's question or its wait for the answer.
TEST_F(NetDemoPrograms, AClientWhoseServerResetsTheConnectionEndsWithOneAndTheCause) {
  const std::string cause = "The server reset the connection without answering (" +
                            std::string(strerror(ECONNRESET)) + ")\n";
  for (const PeerEnd end : {PeerEnd::kResetAfterQuestion, PeerEnd::kResetAtOnce}) {
    const bool afterQuestion = end == PeerEnd::kResetAfterQuestion;
    SCOPED_TRACE(afterQuestion ? "after the question" : "at once");
    ShortAnswerServer fake("", false, 0, end);
    ASSERT_GT(fake.port, 0);
    Configure(fake.port);
    const nxRunResult client = RunProgram("client", {}, kWaitSeconds);
    fake.Join();
    EXPECT_EQ(1, client.status) << client.output;
    EXPECT_EQ(1, CountOf(client.output, cause)) << client.output;
    if (afterQuestion) {
      EXPECT_EQ(kQuestion, fake.received);
      EXPECT_EQ(1, CountOf(client.output, kSentLine + "Receive error 104\n" + cause))
          << client.output;
    }
    // One connection: none after the reset, which the server (gone) would refuse. On a busy
    // machine the reset may be what the connect itself reports.
    EXPECT_EQ(0, CountOf(client.output, "Connect error 111")) << client.output;
    EXPECT_GE(1, CountOf(client.output, "Connect error")) << client.output;
    EXPECT_EQ(0, CountOf(client.output, "giving up")) << client.output;
    EXPECT_NE(std::string::npos, client.output.find("Cleaning up...\n")) << client.output;
  }
}

// Clients of the test's own send what no question holds, in pieces or past the buffer of one
// receive, then end their line or close their side; the server prints each message whole, its
// last bytes too, as text that cannot reach the terminal raw, and echoes the very bytes.
TEST_F(NetDemoPrograms, ServerPrintsExactlyWhatAClientSent) {
  const int port = FreePort();
  ASSERT_GT(port, 0);
  Configure(port);
  nxBackgroundProgram server("server", {}, scratch.File("server.txt"));
  ASSERT_TRUE(server.Started());
  std::string digits;
  for (int i = 0; i < 150; i++) digits += "0123456789";
  const struct {
    std::vector<std::string> pieces;  // each sent once the server has read the one before
    bool closes;                      // the client closes its side after the last
    std::string line;
  } messages[] = {
      {{"hello"}, true, "hello\n"},
      {{"hi!\n"}, false, "hi!\n"},
      {{"hel", "lo\n"}, false, "hello\n"},
      {{"Where do ", "we want ", "you to go for today?\n"}, false, kQuestionLine},
      {{digits + "\n"}, false, digits + "\n"},
      {{std::string("hello\0", 6)}, true, "hello\\x00\n"},
      {{std::string("nul\0in the middle", 17)}, true, "nul\\x00in the middle\n"},
      {{"\x1b]0;title\x07\x1b[2J\r\\"}, true, "\\x1B]0;title\\x07\\x1B[2J\\x0D\\\\\n"},
      {{"%s%n %x"}, true, "%s%n %x\n"},
  };
  int served = 0;
  for (const auto& m : messages) {
    SCOPED_TRACE(m.line);
    int fd = -1;
    for (const time_t deadline = time(nullptr) + kWaitSeconds; fd < 0 && time(nullptr) <= deadline;)
      if ((fd = ConnectTo(port)) < 0) poll(nullptr, 0, 100);
    ASSERT_GE(fd, 0) << server.Output();
    std::string bytes;
    for (const std::string& piece : m.pieces) {
      if (!bytes.empty()) {
        EXPECT_TRUE(WaitUntilPeerRead(fd)) << server.Output();
      }
      EXPECT_EQ(static_cast<ssize_t>(piece.size()),
                send(fd, piece.data(), piece.size(), MSG_NOSIGNAL));
      bytes += piece;
    }
    if (m.closes) shutdown(fd, SHUT_WR);
    // The echo, up to the server's close.
    const std::string echo = ReceiveAll(fd);
    close(fd);
    EXPECT_EQ(bytes, echo);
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
      {"server", "[Network]\nNetDriver = nubrix.network.driver.socket\n[NetDemo]\nPORT =\n",
       "Bad value '' for PORT in section NetDemo of 'ndrvdemo.cfg': not a port from 1 to 65535\n"},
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

// Clients that stay silent, one that stops halfway through its line and one that goes away
// without a word are all ahead of a client that asks in the server's queue: that client is
// answered while the server still holds them all, and they are given up at their own time.
TEST_F(NetDemoPrograms, SilentAndSlowClientsDoNotKeepTheServerFromTheOthers) {
  const int port = FreePort();
  ASSERT_GT(port, 0);
  Configure(port);
  nxBackgroundProgram server("server", {}, scratch.File("server.txt"));
  ASSERT_TRUE(server.Started());
  ASSERT_TRUE(WaitUntilListening(port)) << server.Output();

  const int vanishing = ConnectTo(port);
  ASSERT_GE(vanishing, 0);
  close(vanishing);
  std::vector<int> silent;
  for (int i = 0; i < 2; i++) {
    silent.push_back(ConnectTo(port));
    ASSERT_GE(silent.back(), 0);
  }
  const int slow = ConnectTo(port);
  ASSERT_GE(slow, 0);
  const std::string half = "Where do ";
  ASSERT_EQ(static_cast<ssize_t>(half.size()), send(slow, half.data(), half.size(), MSG_NOSIGNAL));
  const int asking = ConnectTo(port);
  ASSERT_GE(asking, 0);
  ASSERT_EQ(static_cast<ssize_t>(kQuestion.size()),
            send(asking, kQuestion.data(), kQuestion.size(), MSG_NOSIGNAL));
  EXPECT_EQ(kQuestion, ReceiveAll(asking));
  close(asking);

  // The others are given up at their own time: the silent ones closed, the slow one answered
  // with what came.
  EXPECT_TRUE(
      server.WaitForOutput("Nothing received for 5000 ms: connection closed\n", 2, kWaitSeconds))
      << server.Output();
  EXPECT_EQ(half, ReceiveAll(slow));
  for (const int fd : silent) {
    EXPECT_EQ("", ReceiveAll(fd));
    close(fd);
  }
  close(slow);
  EXPECT_EQ(0, server.Stop(SIGTERM, kWaitSeconds)) << server.Output();

  const std::string output = server.Output();
  EXPECT_EQ(5, CountOf(output, "Connection Accepted\n")) << output;
  EXPECT_EQ(1, CountOf(output, kQuestionLine)) << output;
  // The question was answered before any of those ahead of it was given up.
  EXPECT_LT(output.find(kQuestionLine), output.find("Nothing received")) << output;
  EXPECT_LT(output.find(kQuestionLine), output.find("No line end")) << output;
  EXPECT_EQ(1, CountOf(output, "No line end within 5000 ms: answering what came\n" + half + "\n"))
      << output;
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
  // The first client starts once the server listens (a client tries for a limited time only).
  // Each Escape goes in once its program is where the test means it to be: the server once it
  // has answered the first client, the second client once it has found no server (its first
  // "Connect error" line), which it can from the moment the server has closed its listener and
  // says it is cleaning up. A program's window has its name before it is shown, and the focus
  // cannot go to a window that is not shown yet: typekeys looks among the shown ones only. The
  // second client starts once the first one's window has gone, so that only its own window has
  // its name. Bounded throughout: a window that never comes must not hang the test; the limits
  // leave room for a busy machine, where these programs run at idle priority and, in the
  // sanitizer's build, their start and the leak check at their end can each take a minute.
  scratch.Write(
      "keys.sh",
      std::string(nxtest::kShellWaitFunctions) +
          "bin=$1; port=$2; missed=0\n"
          "listening() {\n"
          "  grep -q \"^ *[0-9]*: 0100007F:$(printf %04X \"$port\") 00000000:0000 0A \" "
          "/proc/net/tcp\n"
          "}\n"
          "escape() {\n"
          "  typekeys \"$1\" Escape ||\n"
          "    { echo \"no Escape typed into $1\" >>xdotool.txt; missed=1; }\n"
          "}\n"
          "timeout 240 \"$bin/server\" -mode 320x240 >server.txt 2>&1 & server=$!\n"
          "waitfor \"listening || ! kill -0 $server 2>/dev/null\"\n"
          "timeout 200 \"$bin/client\" -mode 320x240 >client.txt 2>&1 & client=$!\n"
          "waitfor \"printed client.txt Received: || ! kill -0 $client 2>/dev/null\"\n"
          "escape 'Network Driver Demo: Server'\n"
          "waitfor \"printed server.txt 'Cleaning up...' || ! kill -0 $server 2>/dev/null\"\n"
          "waitfor \"! xdotool search --onlyvisible --name 'Network Driver Demo: Client' "
          ">/dev/null 2>&1\"\n"
          "timeout 200 \"$bin/client\" -mode 320x240 >waiting.txt 2>&1 & waiting=$!\n"
          "waitfor \"printed waiting.txt 'Connect error' || ! kill -0 $waiting 2>/dev/null\"\n"
          "escape 'Network Driver Demo: Client'\n"
          "wait $waiting; echo $? >waiting-status.txt\n"
          "wait $client; echo $? >client-status.txt\n"
          "wait $server; echo $? >server-status.txt\n"
          "exit $missed\n");
  const std::string script = "timeout 280 '" + std::string(nxtest::kXrun) +
                             "' sh keys.sh '" NX_BIN_DIR "' " + std::to_string(port) +
                             " >xrun.txt 2>&1";
  EXPECT_EQ(0, std::system(script.c_str()))
      << scratch.Read("xdotool.txt") << scratch.Read("xrun.txt");
  const std::string keys = scratch.Read("xdotool.txt");
  EXPECT_EQ("0\n", scratch.Read("client-status.txt")) << scratch.Read("client.txt");
  EXPECT_EQ(1, CountOf(scratch.Read("client.txt"), kReceivedLine)) << scratch.Read("client.txt");
  EXPECT_EQ("0\n", scratch.Read("server-status.txt")) << scratch.Read("server.txt") << keys;
  EXPECT_EQ(1, CountOf(scratch.Read("server.txt"), kQuestionLine)) << scratch.Read("server.txt");
  EXPECT_EQ("0\n", scratch.Read("waiting-status.txt")) << scratch.Read("waiting.txt") << keys;
  EXPECT_NE(std::string::npos, scratch.Read("waiting.txt").find("Connect error"))
      << scratch.Read("waiting.txt");
  EXPECT_EQ(0, CountOf(scratch.Read("waiting.txt"), "Received:")) << scratch.Read("waiting.txt");
}

}  // namespace
