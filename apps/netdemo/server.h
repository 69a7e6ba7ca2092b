// The server: listens on the configured port, accepts one client at a time (at most one accept
// a second), echoes what the client sends, prints it and closes the connection.
#ifndef NX_APPS_NETDEMO_SERVER_H
#define NX_APPS_NETDEMO_SERVER_H

#include "netdemo/netdemo.h"

class nxNetDemoServer : public nxNetDemo {
 public:
  const char* Title() const override { return "Nubrix Network Driver Demo: Server"; }
  // Makes the listening endpoint; when it cannot listen the program fails.
  void StartEndpoint(int now) override;
  // While connected, serves the client; else accepts the next one once the interval is over.
  void Exchange(int now) override;
  void Finish() override;

  void AcceptClient(int now);
  // Echoes and prints what the client sent, then closes the connection. A broken connection,
  // or a client silent for kNetdemoSilenceMs, is closed as well.
  void ReceiveAnswer(int now);

 private:
  nxNetEndpoint* connection = nullptr;
  int acceptTime = 0;
};

#endif
