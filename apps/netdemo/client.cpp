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
  sentTime = lastTry;
}

void nxNetDemoClient::ReceiveAnswer(const int now) {
  int length = kNetdemoBufferSize;
  if (!net || net->Receive(endpoint, &length, buffer) != kNetOk) {
    // The server answers after its own accept interval; until then there is nothing to read.
    if (NothingYet()) {
      if (Elapsed(sentTime, now) < kNetdemoAnswerMs) return;
      Close(endpoint);
      connected = false;
      Fail("No answer from the server within %i ms\n", kNetdemoAnswerMs);
      return;
    }
    ReportError("Receive");
    // The connection is broken: it cannot bring the answer any more.
    Close(endpoint);
    connected = false;
    lastTry = now;
    return;
  }
  Close(endpoint);
  connected = false;
  // The end of the stream before any byte: the server hung up without a word.
  if (length <= 0) {
    Fail("The server closed the connection without answering\n");
    return;
  }
  PrintText("Received: " + PrintableText(buffer, length));
  SystemShutdownFlag = true;
}

void nxNetDemoClient::Finish() { Close(endpoint); }
