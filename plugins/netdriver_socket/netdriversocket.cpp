// The network driver on TCP sockets. Programs call it from their frame loop, so every socket is
// non-blocking and the only waits are bounded ones: a connect and a send that has to drain. A
// receive never waits: a program that serves many connections asks each one every frame, and a
// wait on one that has nothing to say would hold all the others. Endpoints are handles into a
// table, never pointers the caller could make dangle: a handle that is unknown, or already
// disconnected, fails with EBADF.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>

#include "system/iface/netdriver.h"
#include "system/pluginkit/plugin.h"

namespace {

// {99e9e81d-3ba4-4284-8a65-1381433bfd24}
constexpr nxCLSID CLSID_nxSocketNetDriver = {
    0x99e9e81d, 0x3ba4, 0x4284, {0x8a, 0x65, 0x13, 0x81, 0x43, 0x3b, 0xfd, 0x24}};

// Long enough for a peer on another machine of the same network, short enough that a frame
// loop calling Connect on an absent host stays responsive.
constexpr int kConnectWaitMs = 2000;
// A send waits this long for room in a full socket buffer; the wait starts over whenever the
// peer takes some bytes, so only a stalled peer makes a large send fail.
constexpr int kSendWaitMs = 2000;
// Connections the kernel completes and holds until the program accepts them: room for a burst
// of clients started at once, taken when the program next accepts (the kernel may cap it lower).
constexpr int kBacklog = 256;

const char* const kLoopback = "127.0.0.1";

class nxSocketNetDriver final : public nxPluginDriver<nxNetDriver, IID_nxNetDriver> {
 public:
  explicit nxSocketNetDriver(nxSystemInterface* system) : nxPluginDriver(system), system(system) {}

  nxResult Open() override { return kOk; }
  nxResult Close() override {
    for (auto& entry : endpoints)
      if (entry.second.fd >= 0) close(entry.second.fd);
    endpoints.clear();
    return kOk;
  }

  nxResult Spawn(nxNetEndpoint** endpoint, int) override {
    if (!endpoint) return Fail(EINVAL);
    *endpoint = nullptr;
    const uintptr_t handle = nextHandle++;
    endpoints[handle] = Endpoint();
    *endpoint = reinterpret_cast<nxNetEndpoint*>(handle);
    return kNetOk;
  }

  nxResult SetListenState(nxNetEndpoint* endpoint, const nxNetListenAddress* address) override {
    Endpoint* const found = Find(endpoint);
    if (!found) return Fail(EBADF);
    if (!address || address->port < 1 || address->port > 65535) return Fail(EINVAL);
    if (found->state != Endpoint::kFresh) return Fail(EISCONN);
    sockaddr_in local = {};
    local.sin_family = AF_INET;
    local.sin_port = htons(static_cast<uint16_t>(address->port));
    // The record's address bytes are not ours to trust (programs leave them unset): where to
    // listen is the configuration's choice, the loopback address unless it names another.
    const char* host = ListenHost();
    if (inet_pton(AF_INET, host, &local.sin_addr) != 1) {
      if (system) {
        char message[160];
        std::snprintf(message, sizeof(message),
                      "Bad value '%.64s' for ListenAddress in section Network: not an IPv4 "
                      "address\n",
                      host);
        system->Print(kMsgWarning, message);
      }
      return Fail(EADDRNOTAVAIL);
    }
    const int fd = NewSocket();
    if (fd < 0) return Fail(errno);
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0 ||
        listen(fd, kBacklog) != 0) {
      const int error = errno;
      close(fd);
      return Fail(error);
    }
    found->fd = fd;
    found->state = Endpoint::kListening;
    return kNetOk;
  }

  nxResult Accept(nxNetEndpoint* listener, nxNetEndpoint** connection,
                  nxNetAcceptAddress* peer) override {
    if (connection) *connection = nullptr;
    Endpoint* const found = Find(listener);
    if (!found) return Fail(EBADF);
    if (!connection) return Fail(EINVAL);
    if (found->state != Endpoint::kListening) return Fail(EINVAL);
    sockaddr_in remote = {};
    socklen_t size = sizeof(remote);
    const int fd = accept4(found->fd, reinterpret_cast<sockaddr*>(&remote), &size,
                           SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return Fail(errno == EAGAIN ? EWOULDBLOCK : errno);
    if (peer) {
      nxNetPeerAddress record = {};
      inet_ntop(AF_INET, &remote.sin_addr, record.host, sizeof(record.host));
      record.port = ntohs(remote.sin_port);
      std::memcpy(peer, &record, sizeof(record));
    }
    const uintptr_t handle = nextHandle++;
    Endpoint& made = endpoints[handle];
    made.fd = fd;
    made.state = Endpoint::kConnected;
    *connection = reinterpret_cast<nxNetEndpoint*>(handle);
    return kNetOk;
  }

  nxResult Connect(nxNetEndpoint* endpoint, const nxNetConnectAddress* address) override {
    Endpoint* const found = Find(endpoint);
    if (!found) return Fail(EBADF);
    if (!address || !std::memchr(address->host, 0, sizeof(address->host)) || !address->host[0] ||
        address->port < 1 || address->port > 65535)
      return Fail(EINVAL);
    if (found->state == Endpoint::kConnected) return Fail(EISCONN);
    if (found->state == Endpoint::kListening) return Fail(EINVAL);

    addrinfo hints = {};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (getaddrinfo(address->host, nullptr, &hints, &list) != 0 || !list) {
      if (list) freeaddrinfo(list);
      return Fail(EHOSTUNREACH);
    }
    sockaddr_in remote;
    std::memcpy(&remote, list->ai_addr, sizeof(remote));
    freeaddrinfo(list);
    remote.sin_port = htons(static_cast<uint16_t>(address->port));

    // A socket whose connect failed is not reused: each attempt starts on a fresh one, so a
    // program may keep calling Connect on the same endpoint until the peer is there.
    const int fd = NewSocket();
    if (fd < 0) return Fail(errno);
    int error = 0;
    if (connect(fd, reinterpret_cast<sockaddr*>(&remote), sizeof(remote)) != 0) {
      error = errno;
      if (error == EINPROGRESS) {
        error = Wait(fd, POLLOUT, kConnectWaitMs);
        if (error == 0) {
          socklen_t size = sizeof(error);
          if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) error = errno;
        } else if (error == EWOULDBLOCK) {
          error = ETIMEDOUT;
        }
      }
    }
    if (error != 0) {
      close(fd);
      return Fail(error);
    }
    found->fd = fd;
    found->state = Endpoint::kConnected;
    return kNetOk;
  }

  nxResult Send(nxNetEndpoint* endpoint, int length, const void* data) override {
    Endpoint* const found = Find(endpoint);
    if (!found) return Fail(EBADF);
    if (length < 0 || (length > 0 && !data)) return Fail(EINVAL);
    if (found->state != Endpoint::kConnected) return Fail(ENOTCONN);
    const char* bytes = static_cast<const char*>(data);
    while (length > 0) {
      // A peer that has gone must give an error here, never the signal that ends the program.
      const ssize_t sent = send(found->fd, bytes, static_cast<size_t>(length), MSG_NOSIGNAL);
      if (sent > 0) {
        bytes += sent;
        length -= static_cast<int>(sent);
        continue;
      }
      if (sent < 0 && errno == EINTR) continue;
      if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return Fail(errno);
      const int error = Wait(found->fd, POLLOUT, kSendWaitMs);
      if (error != 0) return Fail(error);
    }
    return kNetOk;
  }

  nxResult Receive(nxNetEndpoint* endpoint, int* length, void* buffer) override {
    const int room = length ? *length : 0;
    if (length) *length = 0;
    Endpoint* const found = Find(endpoint);
    if (!found) return Fail(EBADF);
    if (!length || room < 0 || (room > 0 && !buffer)) return Fail(EINVAL);
    if (found->state != Endpoint::kConnected) return Fail(ENOTCONN);
    if (room == 0) return kNetOk;
    for (;;) {
      // Zero bytes is the end of the stream: a success the caller tells by the length.
      const ssize_t got = recv(found->fd, buffer, static_cast<size_t>(room), 0);
      if (got >= 0) {
        *length = static_cast<int>(got);
        return kNetOk;
      }
      if (errno == EINTR) continue;
      return Fail(errno == EAGAIN ? EWOULDBLOCK : errno);
    }
  }

  nxResult Disconnect(nxNetEndpoint* endpoint) override {
    const auto found = endpoints.find(reinterpret_cast<uintptr_t>(endpoint));
    if (found == endpoints.end()) return Fail(EBADF);
    if (found->second.fd >= 0) close(found->second.fd);
    endpoints.erase(found);
    return kNetOk;
  }

  nxResult GetLastError() override { return lastError; }

 private:
  using Clock = std::chrono::steady_clock;

  struct Endpoint {
    enum State { kFresh, kListening, kConnected };
    int fd = -1;
    State state = kFresh;
  };

  ~nxSocketNetDriver() override { Close(); }

  nxResult Fail(int error) {
    lastError = error;
    return kNetFailed;
  }

  Endpoint* Find(nxNetEndpoint* endpoint) {
    const auto found = endpoints.find(reinterpret_cast<uintptr_t>(endpoint));
    return found == endpoints.end() ? nullptr : &found->second;
  }

  static int NewSocket() { return socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0); }

  static int LeftMs(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
  }

  // 0 once the socket is ready for events (or has an error or hang-up to report),
  // EWOULDBLOCK when the time ran out, or the error of poll.
  static int Wait(int fd, short events, int ms) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      pollfd entry = {fd, events, 0};
      const int ready = poll(&entry, 1, LeftMs(deadline));
      if (ready > 0) return 0;
      if (ready == 0) return EWOULDBLOCK;
      if (errno != EINTR) return errno;
    }
  }

  const char* ListenHost() {
    const char* host = kLoopback;
    if (!system || system->ConfigGetStr("Network", "ListenAddress", &host, kLoopback) < 0 ||
        !host || !*host)
      host = kLoopback;
    return host;
  }

  nxSystemInterface* const system;
  std::map<uintptr_t, Endpoint> endpoints;
  // Handles are never reused, so a stale one stays unknown.
  uintptr_t nextHandle = 1;
  int lastError = 0;
};

const nxPluginClass kPluginClass = {&CLSID_nxSocketNetDriver, "nubrix.network.driver.socket",
                                    "Socket network driver", &IID_nxNetDriverFactory,
                                    nxCreatePluginDriver<nxSocketNetDriver>};
nxPluginClassFactory factory(kPluginClass);

}  // namespace

NX_PLUGIN_ENTRY_POINTS(factory)
