#include "netdemo/client.h"

#include <cstdio>
#include <string>

#include "system/system.h"

const char* const kNetdemoHost = "127.0.0.1";

void nxNetDemoClient::StartEndpoint(const int now) {
  lastTry = now;
  connected = false;
  if (!Spawn()) Fail("Cannot make a network endpoint: %s\n", LastErrorText().c_str());
}

bool nxNetDemoClient::Spawn() {
  endpoint = nullptr;
  if (!net) return false;
  if (net->Spawn(&endpoint, 0) == kNetOk) return true;
  endpoint = nullptr;
  ReportError("Spawn");
  return false;
}

void nxNetDemoClient::Exchange(const int now) {
  if (connected) {
    ReceiveAnswer(now);
  } else if (TimeToTry(now)) {
    lastTry = now;
    ConnectAndSend();
  }
}

void nxNetDemoClient::ConnectAndSend() {
  if (!net) return;
  // An endpoint given up after a failed exchange is made anew.
  if (!endpoint && !Spawn()) return;
  nxNetConnectAddress address = {};
  std::snprintf(address.host, sizeof(address.host), "%s", kNetdemoHost);
  address.port = static_cast<uint32_t>(port);
  if (net->Connect(endpoint, &address) != kNetOk) {
    ReportError("Connect");
    return;
  }
  if (net->Send(endpoint, sizeof(kNetdemoQuestion), kNetdemoQuestion) != kNetOk) {
    ReportError("Send");
    // Nothing was asked, so no answer will come: the next attempt starts on a new connection.
    Close(endpoint);
    return;
  }
  SystemPrintf(kMsgInitialization, "Sent: %s", kNetdemoQuestion);
  connected = true;
  answer.clear();
  sentTime = lastTry;
}

void nxNetDemoClient::ReceiveAnswer(const int now) {
  int length = 0;
  if (!ReceivePiece(endpoint, answer, length)) {
    // The server answers after its own accept interval; until then there is nothing to read.
    if (NothingYet()) {
      if (Elapsed(sentTime, now) < kNetdemoAnswerMs) return;
      Close(endpoint);
      connected = false;
      if (answer.empty()) {
        Fail("No answer from the server within %i ms\n", kNetdemoAnswerMs);
        return;
      }
      PrintText("Received: " + PrintableText(answer));
      Fail("Only %zu of the %zu bytes of the answer came within %i ms\n", answer.size(),
           sizeof(kNetdemoQuestion), kNetdemoAnswerMs);
      return;
    }
    ReportError("Receive");
    // The connection is broken: it cannot bring the answer any more.
    Close(endpoint);
    connected = false;
    lastTry = now;
    return;
  }
  // The echo comes as a stream: it may arrive in pieces, until it is as long as the question.
  if (length > 0 && answer.size() < sizeof(kNetdemoQuestion)) return;
  Close(endpoint);
  connected = false;
  // The end of the stream before any byte: the server hung up without a word.
  if (answer.empty()) {
    Fail("The server closed the connection without answering\n");
    return;
  }
  PrintText("Received: " + PrintableText(answer));
  SystemShutdownFlag = true;
}

void nxNetDemoClient::Finish() { Close(endpoint); }
