#include "netdemo/server.h"

#include "system/system.h"

void nxNetDemoServer::StartEndpoint(const int now) {
  lastTry = now;
  connected = false;
  if (!net || net->Spawn(&endpoint, 0) != kNetOk) {
    endpoint = nullptr;
    ReportError("Spawn");
    Fail("Cannot make a network endpoint: %s\n", LastErrorText().c_str());
    return;
  }
  // The address bytes are left to the driver, which listens where its configuration says.
  nxNetListenAddress address = {};
  address.port = static_cast<uint32_t>(port);
  if (net->SetListenState(endpoint, &address) != kNetOk) {
    ReportError("SetListenState");
    // Without a listener no client can ever come: trying to accept would only fail forever.
    Fail("Cannot listen on port %i: %s\n", port, LastErrorText().c_str());
  }
}

void nxNetDemoServer::Exchange(const int now) {
  if (connected) {
    ReceiveAnswer(now);
  } else if (TimeToTry(now)) {
    lastTry = now;
    AcceptClient(now);
  }
}

void nxNetDemoServer::AcceptClient(const int now) {
  if (!net) return;
  nxNetAcceptAddress peer = {};
  if (net->Accept(endpoint, &connection, &peer) != kNetOk) {
    connection = nullptr;
    // No client waiting is the usual state of a server, not an error.
    if (!NothingYet()) ReportError("Accept");
    return;
  }
  connected = true;
  acceptTime = now;
  SystemPrintf(kMsgInitialization, "Connection Accepted\n");
}

void nxNetDemoServer::ReceiveAnswer(const int now) {
  int length = kNetdemoBufferSize;
  if (!net || net->Receive(connection, &length, buffer) != kNetOk) {
    if (NothingYet()) {
      if (Elapsed(acceptTime, now) < kNetdemoSilenceMs) return;
      SystemPrintf(kMsgInitialization, "Nothing received for %i ms: connection closed\n",
                   kNetdemoSilenceMs);
    } else {
      ReportError("Receive");
    }
    // Whatever the client does next, this connection brings nothing more: listen again.
    Close(connection);
    connected = false;
    return;
  }
  if (length > kNetdemoBufferSize) length = kNetdemoBufferSize;
  if (length < 0) length = 0;
  net->Send(connection, length, buffer);
  Close(connection);
  // Every byte the client sent, shown as text (never used as a format).
  PrintText(PrintableText(buffer, length));
  connected = false;
}

void nxNetDemoServer::Finish() {
  Close(connection);
  connected = false;
  Close(endpoint);
}
