#include "netdemo/server.h"

#include <string>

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
  // TCP carries a stream: a question may come in several pieces, over several frames. A piece
  // that fills the buffer has more behind it, taken at once.
  int length = kNetdemoBufferSize;
  while (length == kNetdemoBufferSize) {
    if (!ReceivePiece(connection, question, length)) {
      if (NothingYet()) break;
      ReportError("Receive");
      // Whatever the client does next, this connection brings nothing more: listen again.
      EndConnection();
      return;
    }
    if (question.size() > static_cast<size_t>(kNetdemoQuestionMax)) {
      SystemPrintf(kMsgInitialization,
                   "More than %i bytes received without a line end: connection closed\n",
                   kNetdemoQuestionMax);
      EndConnection();
      return;
    }
    // The line has ended, or the stream has (the client has said all it will say).
    if (length == 0 || EndsLine(question)) {
      Answer();
      return;
    }
  }
  if (Elapsed(acceptTime, now) < kNetdemoSilenceMs) return;
  if (question.empty()) {
    SystemPrintf(kMsgInitialization, "Nothing received for %i ms: connection closed\n",
                 kNetdemoSilenceMs);
    EndConnection();
    return;
  }
  SystemPrintf(kMsgInitialization, "No line end within %i ms: answering what came\n",
               kNetdemoSilenceMs);
  Answer();
}

void nxNetDemoServer::Answer() {
  if (!net || net->Send(connection, static_cast<int>(question.size()), question.data()) != kNetOk)
    ReportError("Send");
  const std::string text = PrintableText(question);
  EndConnection();
  // Every byte the client sent, shown as text (never used as a format).
  PrintText(text);
}

void nxNetDemoServer::EndConnection() {
  Close(connection);
  connected = false;
  question.clear();
}

void nxNetDemoServer::Finish() {
  EndConnection();
  Close(endpoint);
}
