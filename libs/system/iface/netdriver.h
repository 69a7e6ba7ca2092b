// The network driver plug-in: endpoints that listen, accept, connect, send and receive.
#ifndef NX_SYSTEM_IFACE_NETDRIVER_H
#define NX_SYSTEM_IFACE_NETDRIVER_H

#include <cstddef>

#include "system/iface/base.h"

// {94454760-9F1A-11D2-811C-00606723088E}
constexpr nxIID IID_nxNetDriver = {
    0x94454760, 0x9F1A, 0x11D2, {0x81, 0x1C, 0x00, 0x60, 0x67, 0x23, 0x08, 0x8E}};
// The network driver plug-in's factory (an nxPluginFactory): {94454761-9F1A-11D2-811C-00606723088E}
constexpr nxIID IID_nxNetDriverFactory = {
    0x94454761, 0x9F1A, 0x11D2, {0x81, 0x1C, 0x00, 0x60, 0x67, 0x23, 0x08, 0x8E}};

// An endpoint of the driver; what it points to is the driver's.
struct nxNetEndpoint;

// Wire records of the driver interface.
struct nxNetConnectAddress {
  char host[512];  // zero-terminated host name
  uint32_t port;
};
static_assert(sizeof(nxNetConnectAddress) == 516, "connect address layout");

struct nxNetListenAddress {
  uint8_t address[128];
  uint32_t port;
};
static_assert(sizeof(nxNetListenAddress) == 132, "listen address layout");

// Receives the peer's address on Accept.
struct nxNetAcceptAddress {
  uint8_t data[524];
};
static_assert(sizeof(nxNetAcceptAddress) == 524, "accept address layout");

// What a driver writes into nxNetAcceptAddress: the peer's numeric host and port.
struct nxNetPeerAddress {
  char host[512];  // zero-terminated
  uint32_t port;
  uint8_t reserved[8];  // zeros
};
static_assert(sizeof(nxNetPeerAddress) == sizeof(nxNetAcceptAddress), "peer address layout");
static_assert(offsetof(nxNetPeerAddress, port) == 512, "peer address layout");

// Result of the operations that fail (they return kNetOk otherwise); GetLastError tells why.
const nxResult kNetOk = 0;
const nxResult kNetFailed = 1;

class nxNetDriver : public nxBase {
 public:
  virtual nxResult Open() = 0;
  virtual nxResult Close() = 0;
  virtual nxResult Spawn(nxNetEndpoint** endpoint, int flags) = 0;
  virtual nxResult SetListenState(nxNetEndpoint* endpoint, const nxNetListenAddress* address) = 0;
  // Takes one pending connection.
  virtual nxResult Accept(nxNetEndpoint* listener, nxNetEndpoint** connection,
                          nxNetAcceptAddress* peer) = 0;
  virtual nxResult Connect(nxNetEndpoint* endpoint, const nxNetConnectAddress* address) = 0;
  virtual nxResult Send(nxNetEndpoint* endpoint, int length, const void* data) = 0;
  // length: the buffer's size in, the bytes received out.
  virtual nxResult Receive(nxNetEndpoint* endpoint, int* length, void* buffer) = 0;
  // Closes the endpoint.
  virtual nxResult Disconnect(nxNetEndpoint* endpoint) = 0;
  // The error number of the last failed operation.
  virtual nxResult GetLastError() = 0;
};

#endif
