// The socket network driver, loaded through the registry file as programs load it, talking to
// itself over 127.0.0.1.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "system/comreg.h"
#include "system/iface/netdriver.h"
#include "system/iface/pluginfactory.h"
#include "system/iface/systeminterface.h"
#include "engine/fake_system.h"

namespace {

// Answers the one configuration key the driver reads.
class FakeSystem final : public nxFakeSystem {
 public:
  // Borrowed, not copied: the tests point it at string literals, and may change it between driver
  // calls.
  const char* listenAddress = nullptr;  // null: the key is absent

  // An absent key is not an error: the caller gets its own defaultValue back and kOk, so the
  // driver can't tell from the result whether the key was set.
  nxResult ConfigGetStr(const char* section, const char* key, const char** value,
                        const char* defaultValue) override {
    const bool present =
        listenAddress && std::string(section) == "Network" && std::string(key) == "ListenAddress";
    *value = present ? listenAddress : defaultValue;
    return kOk;
  }
};

// A port nothing listens on at the moment: the kernel picks it, the probe lets it go again.
uint32_t FreePort() {
  // The zeroed sin_port asks bind for any free port, and getsockname then reads back which one it
  // was. No listen is called, so the port has only been reserved for the moment.
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in local = {};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof(local);
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&local), &size) != 0) {
    // The message is built before close, which could overwrite errno. The 0 returned below is a
    // port the driver refuses with EINVAL, so callers fail visibly too.
    ADD_FAILURE() << "no free port: " << std::strerror(errno);
    if (fd >= 0) close(fd);
    return 0;
  }
  close(fd);
  // sin_port is in network byte order while the records hold a plain number. Port 8080 is stored
  // as the bytes 1F 90; without ntohs a little-endian machine would read 36895.
  return ntohs(local.sin_port);
}

nxNetListenAddress ListenRecord(uint32_t port) {
  nxNetListenAddress record;
  // Programs leave the address bytes unset; the driver must not read them.
  std::memset(record.address, 0xA5, sizeof(record.address));
  // The field is wider than 16 bits, so 70000 reaches the driver as it is; cut to 16 bits it would
  // pass as port 4464.
  record.port = port;
  return record;
}

nxNetConnectAddress ConnectRecord(const char* host, uint32_t port) {
  nxNetConnectAddress record = {};
  // At most size - 1 bytes are copied into a zeroed record, so the host is terminated even when
  // the name is cut. A test that needs an unterminated host must fill the record by hand.
  std::strncpy(record.host, host, sizeof(record.host) - 1);
  record.port = port;
  return record;
}

// Gives each test a freshly made, opened driver and checks afterwards that nothing still refers to
// it or to the system. Tests may leave endpoints open: the Close in TearDown has to cope with
// them.
class NetDriverSocket : public ::testing::Test {
 protected:
  void SetUp() override {
    // NX_COM names the registry file, so without it the class lookup below has nothing to go by.
    ASSERT_NE(nullptr, std::getenv("NX_COM"));
    nxComRegistry::Init();
    nxCLSID clsid;
    ASSERT_EQ(kOk, nxComRegistry::ClassIdFromName("nubrix.network.driver.socket", &clsid));
    void* factory = nullptr;
    ASSERT_EQ(kOk,
              nxComRegistry::GetClassObject(clsid, 1, nullptr, IID_nxNetDriverFactory, &factory));
    void* driver = nullptr;
    // EXPECT rather than ASSERT: a failure must still reach the factory's Release below. The null
    // check on net then ends the setup.
    EXPECT_EQ(kOk, static_cast<nxPluginFactory*>(factory)->CreateDriver(IID_nxNetDriver, &system,
                                                                        &driver));
    static_cast<nxPluginFactory*>(factory)->Release();
    net = static_cast<nxNetDriver*>(driver);
    ASSERT_NE(nullptr, net);
    ASSERT_EQ(kOk, net->Open());
  }
  void TearDown() override {
    // googletest runs TearDown even after a fatal failure in SetUp, when net may still be null.
    if (net) {
      // Must succeed on a driver that a test has already closed, as
      // DisconnectTwiceAndCloseForgetEndpoints does.
      EXPECT_EQ(kOk, net->Close());
      // Release returns the references left, so 0 shows the test held the last one. Only after it
      // can the system's own count be expected to be back at 0.
      EXPECT_EQ(0u, net->Release());
    }
    EXPECT_EQ(0, system.references);
    nxComRegistry::Uninit();
  }

  // The ASSERT macros return without a value and can't be used here, so a failed spawn is recorded
  // and null goes back to the caller.
  nxNetEndpoint* Spawn() {
    nxNetEndpoint* endpoint = nullptr;
    EXPECT_EQ(kNetOk, net->Spawn(&endpoint, 0));
    EXPECT_NE(nullptr, endpoint);
    return endpoint;
  }

  // A listener on a free port; port receives it.
  nxNetEndpoint* Listen(uint32_t* port) {
    *port = FreePort();
    nxNetEndpoint* const listener = Spawn();
    const nxNetListenAddress record = ListenRecord(*port);
    EXPECT_EQ(kNetOk, net->SetListenState(listener, &record)) << net->GetLastError();
    return listener;
  }

  // A connected pair: the client's endpoint and the listener's accepted one.
  void Pair(nxNetEndpoint** client, nxNetEndpoint** server, nxNetAcceptAddress* peer = nullptr,
            const char* host = "127.0.0.1") {
    uint32_t port = 0;
    nxNetEndpoint* const listener = Listen(&port);
    *client = Spawn();
    const nxNetConnectAddress record = ConnectRecord(host, port);
    // One thread can do both ends: the kernel completes the handshake for a listening socket and
    // queues the connection, so Connect returns before Accept is called. A failed ASSERT leaves
    // only Pair, not the test that called it.
    ASSERT_EQ(kNetOk, net->Connect(*client, &record)) << net->GetLastError();
    nxNetAcceptAddress scratch;
    ASSERT_EQ(kNetOk, net->Accept(listener, server, peer ? peer : &scratch)) << net->GetLastError();
    ASSERT_NE(nullptr, *server);
    // The accepted connection has a socket of its own and outlives its listener.
    EXPECT_EQ(kNetOk, net->Disconnect(listener));
  }

  // A receive that is asked again while nothing has come yet (a receive never waits), up to a
  // bound that only a lost byte reaches.
  nxResult ReceiveOnceThere(nxNetEndpoint* endpoint, int* length, void* buffer) {
    // Receive overwrites length, with 0 when it finds nothing. Without restoring the room before
    // each try, the second one would ask for no bytes.
    const int room = *length;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
      *length = room;
      const nxResult result = net->Receive(endpoint, length, buffer);
      // The last error is looked at only after a failure. When the deadline passes, the caller
      // gets the ordinary kNetFailed with EWOULDBLOCK and reports it.
      if (result == kNetOk || net->GetLastError() != EWOULDBLOCK ||
          std::chrono::steady_clock::now() > deadline)
        return result;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  // Receives until count bytes came or the stream ended or failed.
  std::vector<char> ReceiveAll(nxNetEndpoint* endpoint, size_t count) {
    std::vector<char> got;
    char buffer[4096];
    // One receive may bring any part of what was sent, so pieces are appended until count is
    // reached. Each asks for a full buffer, so the result can be longer than count if the peer
    // sent more.
    while (got.size() < count) {
      int length = sizeof(buffer);
      if (ReceiveOnceThere(endpoint, &length, buffer) != kNetOk) {
        ADD_FAILURE() << "receive error " << net->GetLastError() << " after " << got.size();
        break;
      }
      // Success with length 0 is the end of the stream; going on would loop forever, since no more
      // bytes can come.
      if (length == 0) break;
      got.insert(got.end(), buffer, buffer + length);
    }
    return got;
  }

  // The driver holds references to it, so it must outlive the driver; TearDown releases that
  // before the members are destroyed.
  FakeSystem system;
  nxNetDriver* net = nullptr;
};

TEST_F(NetDriverSocket, CarriesBytesBothWaysAndReportsThePeer) {
  // A numeric address and a name that has to be resolved must both lead to the same numeric peer
  // host.
  for (const char* host : {"127.0.0.1", "localhost"}) {
    SCOPED_TRACE(host);
    nxNetEndpoint* client = nullptr;
    nxNetEndpoint* server = nullptr;
    nxNetAcceptAddress peer;
    // The fill makes each byte the driver leaves unwritten show up in the zero checks below.
    std::memset(&peer, 0x5A, sizeof(peer));
    Pair(&client, &server, &peer, host);
    // Stops here because a fatal failure inside Pair doesn't end the test, and the endpoints may
    // be null.
    if (HasFatalFailure()) return;

    nxNetPeerAddress record;
    // The accept record is read as a peer record byte for byte, so it must be at least as large
    // and begin with the same layout.
    std::memcpy(&record, &peer, sizeof(record));
    EXPECT_STREQ("127.0.0.1", record.host);
    EXPECT_GE(record.port, 1u);
    EXPECT_LE(record.port, 65535u);
    for (uint8_t byte : record.reserved) EXPECT_EQ(0, byte);
    // The host field is zero after its text, not left as it was.
    for (size_t i = std::strlen(record.host); i < sizeof(record.host); ++i)
      ASSERT_EQ(0, record.host[i]) << i;

    const char question[] = "Where do we want you to go for today?\n";
    // sizeof counts the terminating zero, so a zero byte travels too and must not cut the data
    // short.
    ASSERT_EQ(kNetOk, net->Send(client, sizeof(question), question));
    const std::vector<char> asked = ReceiveAll(server, sizeof(question));
    EXPECT_EQ(std::string(question, sizeof(question)), std::string(asked.begin(), asked.end()));

    // More than a socket buffer holds: the send must drain it in parts, the receiver collect
    // them in order.
    std::vector<char> answer(3 * 1024 * 1024);
    // i * 7 alone repeats every 256 bytes, which would hide a lost or swapped block. The second
    // term shifts it: byte 0 is 0, but byte 256 is 1792 + 1, which is 1 in the low eight bits.
    for (size_t i = 0; i < answer.size(); ++i) answer[i] = static_cast<char>(i * 7 + i / 251);
    std::vector<char> got;
    // The receiver has to run beside the send: with nobody reading, the buffers fill and the send
    // can't finish. got belongs to this thread until the join.
    std::thread reader([&] { got = ReceiveAll(client, answer.size()); });
    EXPECT_EQ(kNetOk, net->Send(server, static_cast<int>(answer.size()), answer.data()))
        << net->GetLastError();
    reader.join();
    // Compared as a bool so that a mismatch prints the two sizes instead of the contents.
    EXPECT_TRUE(got == answer) << got.size() << " bytes came of " << answer.size();

    // The end of the stream is a success of length 0.
    EXPECT_EQ(kNetOk, net->Disconnect(client));
    char buffer[16];
    int length = sizeof(buffer);
    EXPECT_EQ(kNetOk, ReceiveOnceThere(server, &length, buffer));
    EXPECT_EQ(0, length);
    EXPECT_EQ(kNetOk, net->Disconnect(server));
  }
}

TEST_F(NetDriverSocket, ConnectRetriesOnTheSameEndpointUntilAListenerComes) {
  const uint32_t port = FreePort();
  nxNetEndpoint* const client = Spawn();
  const nxNetConnectAddress address = ConnectRecord("127.0.0.1", port);
  // The refusal must not use up the endpoint: the same handle connects further down, once a
  // listener is there.
  EXPECT_EQ(kNetFailed, net->Connect(client, &address));
  EXPECT_EQ(ECONNREFUSED, net->GetLastError());

  nxNetEndpoint* const listener = Spawn();
  const nxNetListenAddress record = ListenRecord(port);
  ASSERT_EQ(kNetOk, net->SetListenState(listener, &record)) << net->GetLastError();
  EXPECT_EQ(kNetOk, net->Connect(client, &address)) << net->GetLastError();
  nxNetEndpoint* server = nullptr;
  EXPECT_EQ(kNetOk, net->Accept(listener, &server, nullptr));
  const char byte = 'x';
  EXPECT_EQ(kNetOk, net->Send(server, 1, &byte));
  char got = 0;
  int length = 1;
  EXPECT_EQ(kNetOk, ReceiveOnceThere(client, &length, &got));
  EXPECT_EQ(1, length);
  EXPECT_EQ('x', got);
  // A connected endpoint does not connect again.
  EXPECT_EQ(kNetFailed, net->Connect(client, &address));
  EXPECT_EQ(EISCONN, net->GetLastError());
}

// Nothing there yet is a failure with EWOULDBLOCK, given at once: a program asks every connection
// it serves each frame.
TEST_F(NetDriverSocket, NothingYetIsWouldBlock) {
  uint32_t port = 0;
  nxNetEndpoint* const listener = Listen(&port);
  // Starts as a valid handle so that the null check shows the failed Accept cleared it.
  nxNetEndpoint* connection = Spawn();
  EXPECT_EQ(kNetFailed, net->Accept(listener, &connection, nullptr));
  EXPECT_EQ(EWOULDBLOCK, net->GetLastError());
  EXPECT_EQ(nullptr, connection);

  nxNetEndpoint* client = nullptr;
  nxNetEndpoint* server = nullptr;
  Pair(&client, &server);
  char buffer[8];
  int length = sizeof(buffer);
  EXPECT_EQ(kNetFailed, net->Receive(server, &length, buffer));
  EXPECT_EQ(EWOULDBLOCK, net->GetLastError());
  EXPECT_EQ(0, length);
  // The endpoint is still good after a receive that found nothing.
  EXPECT_EQ(kNetOk, net->Send(client, 3, "abc"));
  length = sizeof(buffer);
  EXPECT_EQ(kNetOk, ReceiveOnceThere(server, &length, buffer));
  EXPECT_EQ("abc", std::string(buffer, length));
}

TEST_F(NetDriverSocket, SendToAPeerThatHasGoneFailsWithoutEndingTheProgram) {
  nxNetEndpoint* client = nullptr;
  nxNetEndpoint* server = nullptr;
  Pair(&client, &server);
  ASSERT_EQ(kNetOk, net->Disconnect(server));
  // The first send may still be taken by the kernel; the peer's reset makes a later one fail.
  // Without MSG_NOSIGNAL that failure is a SIGPIPE and this test never returns.
  const char data[1024] = {};
  bool failed = false;
  // Gives the reset up to 200 tries of 5 ms, about one second, to arrive. Stopping at the first
  // failure keeps the last error that of the failed send.
  for (int i = 0; i < 200 && !failed; ++i) {
    failed = net->Send(client, sizeof(data), data) == kNetFailed;
    if (!failed) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(failed);
  const int error = net->GetLastError();
  EXPECT_TRUE(error == EPIPE || error == ECONNRESET) << error;
  EXPECT_EQ(kNetOk, net->Disconnect(client));
}

TEST_F(NetDriverSocket, RefusesBadRecordsAndUnknownEndpoints) {
  uint32_t port = 0;
  nxNetEndpoint* const listener = Listen(&port);
  nxNetEndpoint* const fresh = Spawn();
  nxNetEndpoint* const gone = Spawn();
  ASSERT_EQ(kNetOk, net->Disconnect(gone));
  // A value no Spawn returned. The driver has to look handles up by value; reading through this
  // one would likely crash.
  nxNetEndpoint* const unknown = reinterpret_cast<nxNetEndpoint*>(uintptr_t{0x7fff1234});

  nxNetConnectAddress unterminated;
  std::memset(unterminated.host, 'a', sizeof(unterminated.host));
  unterminated.port = port;
  const nxNetConnectAddress empty = ConnectRecord("", port);
  const nxNetConnectAddress port0 = ConnectRecord("127.0.0.1", 0);
  const nxNetConnectAddress port70000 = ConnectRecord("127.0.0.1", 70000);
  const nxNetConnectAddress good = ConnectRecord("127.0.0.1", port);
  const nxNetListenAddress listen0 = ListenRecord(0);
  const nxNetListenAddress listen70000 = ListenRecord(70000);
  const nxNetListenAddress taken = ListenRecord(port);
  char buffer[8] = {};
  nxNetEndpoint* out = nullptr;

  struct Case {
    const char* what;
    nxResult result;
    // The error the driver gave, not the expected one.
    int error;
  };
  // Each call runs as the table is built; the last error is read right after each one.
  std::vector<Case> cases;
  // The driver call is an argument, so it has finished before the body reads the last error. No
  // other driver call may come between them.
  auto run = [&](const char* what, nxResult result, int error) {
    cases.push_back({what, result, net->GetLastError()});
    EXPECT_EQ(kNetFailed, result) << what;
    EXPECT_EQ(error, cases.back().error) << what;
  };
  int length = sizeof(buffer);
  run("connect, unterminated host", net->Connect(fresh, &unterminated), EINVAL);
  run("connect, empty host", net->Connect(fresh, &empty), EINVAL);
  run("connect, port 0", net->Connect(fresh, &port0), EINVAL);
  run("connect, port 70000", net->Connect(fresh, &port70000), EINVAL);
  run("connect, no record", net->Connect(fresh, nullptr), EINVAL);
  run("connect, listener", net->Connect(listener, &good), EINVAL);
  run("listen, port 0", net->SetListenState(fresh, &listen0), EINVAL);
  run("listen, port 70000", net->SetListenState(fresh, &listen70000), EINVAL);
  run("listen, no record", net->SetListenState(fresh, nullptr), EINVAL);
  // The failed listen must leave nothing behind on fresh, which still has to connect at the end of
  // the test.
  run("listen, port in use", net->SetListenState(fresh, &taken), EADDRINUSE);
  run("accept, not listening", net->Accept(fresh, &out, nullptr), EINVAL);
  run("accept, no out pointer", net->Accept(listener, nullptr, nullptr), EINVAL);
  run("send, not connected", net->Send(fresh, 1, buffer), ENOTCONN);
  // fresh isn't connected either, so EINVAL here rather than ENOTCONN shows that the length is
  // checked before the connection.
  run("send, negative length", net->Send(fresh, -1, buffer), EINVAL);
  run("receive, not connected", net->Receive(fresh, &length, buffer), ENOTCONN);
  length = -5;
  run("receive, negative length", net->Receive(fresh, &length, buffer), EINVAL);
  run("receive, no length", net->Receive(fresh, nullptr, buffer), EINVAL);
  run("spawn, no out pointer", net->Spawn(nullptr, 0), EINVAL);
  for (nxNetEndpoint* endpoint : {unknown, gone, static_cast<nxNetEndpoint*>(nullptr)}) {
    SCOPED_TRACE(reinterpret_cast<uintptr_t>(endpoint));
    // Set again on each round, because the refused receive below leaves 0 in it.
    length = sizeof(buffer);
    run("listen, unknown", net->SetListenState(endpoint, &taken), EBADF);
    run("accept, unknown", net->Accept(endpoint, &out, nullptr), EBADF);
    run("connect, unknown", net->Connect(endpoint, &good), EBADF);
    run("send, unknown", net->Send(endpoint, 1, buffer), EBADF);
    run("receive, unknown", net->Receive(endpoint, &length, buffer), EBADF);
    EXPECT_EQ(0, length);
    run("disconnect, unknown", net->Disconnect(endpoint), EBADF);
  }
  EXPECT_EQ(nullptr, out);

  // The endpoints the bad calls were made on still work.
  EXPECT_EQ(kNetOk, net->Connect(fresh, &good)) << net->GetLastError();
  EXPECT_EQ(kNetOk, net->Accept(listener, &out, nullptr)) << net->GetLastError();
}

TEST_F(NetDriverSocket, DisconnectTwiceAndCloseForgetEndpoints) {
  nxNetEndpoint* client = nullptr;
  nxNetEndpoint* server = nullptr;
  Pair(&client, &server);
  EXPECT_EQ(kNetOk, net->Disconnect(server));
  EXPECT_EQ(kNetFailed, net->Disconnect(server));
  EXPECT_EQ(EBADF, net->GetLastError());
  // A new endpoint never takes the handle of one that went.
  nxNetEndpoint* const next = Spawn();
  // If a handle were reused, someone still holding the old one would reach a stranger's connection
  // instead of getting EBADF.
  EXPECT_NE(server, next);

  // Close drops both a connected endpoint and one that was only spawned; their handles are unknown
  // from then on.
  EXPECT_EQ(kOk, net->Close());
  EXPECT_EQ(kNetFailed, net->Send(client, 1, "x"));
  EXPECT_EQ(EBADF, net->GetLastError());
  EXPECT_EQ(kNetFailed, net->Disconnect(next));
}

TEST_F(NetDriverSocket, ListensWhereTheConfigurationSays) {
  // Set after SetUp has opened the driver, and changed again below, so the driver must read the
  // key when it starts listening and not keep an earlier value.
  system.listenAddress = "127.0.0.1";
  nxNetEndpoint* client = nullptr;
  nxNetEndpoint* server = nullptr;
  Pair(&client, &server);

  system.listenAddress = "not-an-address";
  nxNetEndpoint* const listener = Spawn();
  const nxNetListenAddress record = ListenRecord(FreePort());
  EXPECT_EQ(kNetFailed, net->SetListenState(listener, &record));
  EXPECT_EQ(EADDRNOTAVAIL, net->GetLastError());
  // The driver's message must name both the bad value, in quotes, and the key, so that a user can
  // find the setting.
  EXPECT_NE(std::string::npos, system.Text().find("'not-an-address'")) << system.Text();
  EXPECT_NE(std::string::npos, system.Text().find("ListenAddress")) << system.Text();
}

}  // namespace
