// The server: listens on the configured port, accepts one client at a time (at most one accept
// a second), echoes the client's question, prints it and closes the connection.
#ifndef NX_APPS_NETDEMO_SERVER_H
#define NX_APPS_NETDEMO_SERVER_H

#include <string>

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
  // Takes what the client sent so far. Once its line ends (a line end, with or without a zero
  // byte after it), the client closes or kNetdemoSilenceMs pass, echoes and prints every byte
  // and closes the connection. A broken connection, a silent client or a question longer than
  // kNetdemoQuestionMax is closed without an answer.
  void ReceiveAnswer(int now);

 private:
  // Sends the question back, prints it and closes the connection.
  void Answer();
  // Closes the connection and forgets its question: the next client is accepted.
  void EndConnection();

  std::string question;  // what the connected client sent so far
  nxNetEndpoint* connection = nullptr;
  int acceptTime = 0;
};

#endif
