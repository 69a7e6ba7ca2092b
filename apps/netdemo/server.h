// The server: listens on the configured port and serves every client it holds at once: it
// echoes each client's question, prints it and closes that client's connection. Waiting clients
// are taken once a second, all of them, up to kNetdemoClientsMax held at once.
#ifndef NX_APPS_NETDEMO_SERVER_H
#define NX_APPS_NETDEMO_SERVER_H

#include <string>
#include <vector>

#include "netdemo/netdemo.h"

class nxNetDemoServer : public nxNetDemo {
 public:
  const char* Title() const override { return "Nubrix Network Driver Demo: Server"; }
  // Makes the listening endpoint; when it cannot listen the program fails.
  void StartEndpoint(int now) override;
  // Takes the clients waiting once the interval is over, then serves every client held.
  void Exchange(int now) override;
  void Finish() override;

  // Takes every client waiting, as long as fewer than kNetdemoClientsMax are held; the rest
  // wait in the driver's queue until some are done.
  void AcceptClient(int now);
  // Takes what each client sent so far, none waited for. Once a client's line ends (a line end,
  // with or without a zero byte after it), it closes its side or kNetdemoSilenceMs pass since
  // it was taken, echoes and prints every byte and closes its connection. A broken connection,
  // a silent client or a question longer than kNetdemoQuestionMax is closed without an answer.
  void ReceiveAnswer(int now);
  // The clients held just now.
  int Clients() const { return static_cast<int>(clients.size()); }

 private:
  struct Client {
    nxNetEndpoint* connection;
    std::string question;  // what it sent so far
    int acceptTime;
  };

  // Serves one client; false once it is done with (answered or closed).
  bool Serve(Client& client, int now);
  // Sends the question back, closes the connection and prints the question.
  void Answer(Client& client);

  std::vector<Client> clients;
};

#endif
