#include "netdemo/server.h"

#include <string>
#include <utility>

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
  if (TimeToTry(now)) {
    lastTry = now;
    AcceptClient(now);
  }
  ReceiveAnswer(now);
}

void nxNetDemoServer::AcceptClient(const int now) {
  if (!net) return;
  while (clients.size() < static_cast<size_t>(kNetdemoClientsMax)) {
    nxNetAcceptAddress peer = {};
    nxNetEndpoint* connection = nullptr;
    if (net->Accept(endpoint, &connection, &peer) != kNetOk) {
      // No client waiting is the usual state of a server, not an error.
      if (!NothingYet()) ReportError("Accept");
      break;
    }
    clients.push_back({connection, std::string(), now});
    SystemPrintf(kMsgInitialization, "Connection Accepted\n");
  }
  connected = !clients.empty();
}

namespace {

// Whether the bytes end at a line end: a line feed, or one with the zero byte that ends a C
// text after it (the demo's own client sends its question so).
bool EndsLine(const std::string& bytes) {
  const size_t size = bytes.size();
  return (size >= 1 && bytes[size - 1] == '\n') ||
         (size >= 2 && bytes[size - 2] == '\n' && bytes[size - 1] == 0);
}

}  // namespace

void nxNetDemoServer::ReceiveAnswer(const int now) {
  // Every client in the order they came; one that is done with leaves the others in it.
  size_t kept = 0;
  for (size_t i = 0; i < clients.size(); i++) {
    if (!Serve(clients[i], now)) continue;
    if (kept != i) clients[kept] = std::move(clients[i]);
    kept++;
  }
  clients.resize(kept);
  connected = !clients.empty();
}

bool nxNetDemoServer::Serve(Client& client, const int now) {
  // TCP carries a stream: a question may come in several pieces, over several frames. A piece
  // that fills the buffer has more behind it, taken at once.
  int length = kNetdemoBufferSize;
  while (length == kNetdemoBufferSize) {
    if (!ReceivePiece(client.connection, client.question, length)) {
      if (NothingYet()) break;
      ReportError("Receive");
      // Whatever the client does next, this connection brings nothing more.
      Close(client.connection);
      return false;
    }
    if (client.question.size() > static_cast<size_t>(kNetdemoQuestionMax)) {
      SystemPrintf(kMsgInitialization,
                   "More than %i bytes received without a line end: connection closed\n",
                   kNetdemoQuestionMax);
      Close(client.connection);
      return false;
    }
    // The line has ended, or the stream has (the client has said all it will say).
    if (length == 0 || EndsLine(client.question)) {
      Answer(client);
      return false;
    }
  }
  if (Elapsed(client.acceptTime, now) < kNetdemoSilenceMs) return true;
  if (client.question.empty()) {
    SystemPrintf(kMsgInitialization, "Nothing received for %i ms: connection closed\n",
                 kNetdemoSilenceMs);
    Close(client.connection);
    return false;
  }
  SystemPrintf(kMsgInitialization, "No line end within %i ms: answering what came\n",
               kNetdemoSilenceMs);
  Answer(client);
  return false;
}

void nxNetDemoServer::Answer(Client& client) {
  const std::string& question = client.question;
  if (!net ||
      net->Send(client.connection, static_cast<int>(question.size()), question.data()) != kNetOk)
    ReportError("Send");
  Close(client.connection);
  // Every byte the client sent, shown as text (never used as a format).
  PrintText(PrintableText(question));
}

void nxNetDemoServer::Finish() {
  for (Client& client : clients) Close(client.connection);
  clients.clear();
  connected = false;
  Close(endpoint);
}
